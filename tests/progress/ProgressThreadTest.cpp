// The progress thread's run protocol, with a scripted job.
#include "ProgressTestSupport.h"

#include "controls/AbsProgressStrategy.h"
#include "controls/ProgressThread.h"
#include "framework/Messages.h"

#include <atomic>
#include <string>

namespace {

// What a job saw, kept by the test (the job itself is deleted by the thread).
struct JobLog {
    // The worker thread writes these while the test thread polls them, hence the atomics.
    std::atomic<int> executed{0};
    std::atomic<int> ends{0};
    std::atomic<bool> deleted{false};
    std::atomic<DWORD> thread{0};
};

// A job whose steps are numbered from 0 by m_pos. failAt and stopAt name the step that fails or
// during which a stop request arrives; -1 matches no step, as First sets m_pos to 0 and Next only
// raises it.
class ScriptedJob : public CAbsProgressStrategy {
public:
    ScriptedJob(JobLog& log, int steps, BOOL first = TRUE, int failAt = -1, int stopAt = -1)
        : m_log(log), m_steps(steps), m_first(first), m_failAt(failAt), m_stopAt(stopAt) {}
    ~ScriptedJob() override { m_log.deleted = true; }
    BOOL First() override {
        m_pos = 0;
        return m_first;
    }
    void End() override { ++m_log.ends; }
    BOOL IsDone() override { return m_pos >= m_steps; }
    void Next() override { ++m_pos; }
    // Counts the current step as finished, so it has to be asked before Next: with 3 steps,
    // position 0 gives 1 * 100 / 3 = 33, then 66 and 100.
    int Progress() override { return (m_pos + 1) * 100 / m_steps; }
    int Execute() override {
        m_log.thread = GetCurrentThreadId();
        ++m_log.executed;
        // A stop request arriving while this step runs.
        if (m_pos == m_stopAt) PostThreadMessage(GetCurrentThreadId(), WM_PROGRESS_THREAD_STOP, 0, 0);
        // A result other than 0 reports the step as failed.
        return m_pos == m_failAt ? 1 : 0;
    }

private:
    JobLog& m_log;
    int m_steps;
    BOOL m_first;
    int m_failAt;
    int m_stopAt;
    int m_pos = 0;
};

class ProgressThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_progress.Make());
        ASSERT_TRUE(m_owner.Make());
    }
    // Runs the job to its end and gives the percentages the progress window got.
    std::vector<WPARAM> Run(ScriptedJob* job) {
        // Start takes over the job, so it must come from new and must not be touched through this
        // pointer afterwards.
        EXPECT_TRUE(m_thread.Start(&m_owner, &m_progress, job));
        // The flag is set by the job's destructor, after its last step and End. Stop then waits
        // for the thread itself, and the final pump delivers progress messages still in the queue.
        EXPECT_TRUE(PumpUntil([&] { return m_log.deleted.load(); }));
        m_thread.Stop();
        ui::testing::Pump();
        return m_progress.Params(WM_PROGRESS_POS);
    }
    OwnerWnd m_progress;
    OwnerWnd m_owner;
    CProgressThread m_thread;
    JobLog m_log;
};

// One scripted run and what it must leave behind: the number of executed steps and the exact
// percentages, in order.
struct RunCase {
    const char* name;
    int steps;
    BOOL first;
    int failAt;
    int stopAt;
    int executed;
    std::vector<WPARAM> percents;
};

class ProgressRunTest : public ProgressThreadTest, public ::testing::WithParamInterface<RunCase> {};

// A failed step reports no progress, while a stopped one does. With 4 steps and failAt 1, step 0
// gives 25 and step 1 ends the run: 2 executed, {25}. With stopAt 1 instead, step 1 still
// completes and gives 50 before the request is honoured: 2 executed, {25, 50}.
TEST_P(ProgressRunTest, StepsEndAndProgress) {
    const RunCase& c = GetParam();
    std::vector<WPARAM> percents = Run(new ScriptedJob(m_log, c.steps, c.first, c.failAt, c.stopAt));
    EXPECT_EQ(m_log.executed.load(), c.executed);
    EXPECT_EQ(m_log.ends.load(), 1);   // End runs once however the run ends
    EXPECT_TRUE(m_log.deleted.load());
    EXPECT_EQ(percents, c.percents);
    EXPECT_FALSE(m_thread.IsRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProgressRunTest,
    ::testing::Values(RunCase{"AllSteps", 3, TRUE, -1, -1, 3, {33, 66, 100}},
                      RunCase{"NothingToDo", 3, FALSE, -1, -1, 0, {}},
                      RunCase{"FailedStepEndsRun", 4, TRUE, 1, -1, 2, {25}},
                      RunCase{"StopDuringStepEndsAfterIt", 4, TRUE, -1, 1, 2, {25, 50}}),
    [](const ::testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

TEST_F(ProgressThreadTest, StepsRunOnTheWorkerThread) {
    Run(new ScriptedJob(m_log, 2));
    EXPECT_NE(m_log.thread.load(), 0u);
    EXPECT_NE(m_log.thread.load(), GetCurrentThreadId());
}

TEST_F(ProgressThreadTest, NoProgressWindowIsFine) {
    EXPECT_TRUE(m_thread.Start(&m_owner, nullptr, new ScriptedJob(m_log, 2)));
    EXPECT_TRUE(PumpUntil([&] { return m_log.deleted.load(); }));
    m_thread.Stop();
    EXPECT_EQ(m_log.executed.load(), 2);
}

TEST_F(ProgressThreadTest, StopWithoutThreadReturnsAtOnce) {
    m_thread.Stop();
    EXPECT_FALSE(m_thread.IsRunning());
}

TEST_F(ProgressThreadTest, JobRefusedWhileRunningIsDeletedAndTheFirstRunGoesOn) {
    // A job that does not finish before the second Start: its step waits for the test.
    HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Holds its single step at the gate, so the first run is certain to be alive when the second
    // Start comes.
    struct GatedJob : ScriptedJob {
        GatedJob(JobLog& log, HANDLE g) : ScriptedJob(log, 1), gate(g) {}
        int Execute() override {
            WaitForSingleObject(gate, INFINITE);
            return ScriptedJob::Execute();
        }
        HANDLE gate;
    };
    ASSERT_TRUE(m_thread.Start(&m_owner, &m_progress, new GatedJob(m_log, gate)));
    JobLog second;
    EXPECT_FALSE(m_thread.Start(&m_owner, &m_progress, new ScriptedJob(second, 1)));
    // Checked without pumping or waiting: the refused job is already deleted when Start returns,
    // so the caller must not delete it too.
    EXPECT_TRUE(second.deleted.load());
    EXPECT_EQ(second.executed.load(), 0);
    EXPECT_TRUE(m_thread.IsRunning());
    // The gate has to open before Stop, which waits for the running step; the other way round the
    // test would hang.
    SetEvent(gate);
    m_thread.Stop();
    EXPECT_TRUE(m_log.deleted.load());
    EXPECT_EQ(m_log.ends.load(), 1);
    EXPECT_FALSE(m_thread.IsRunning());
    // Closed only after Stop, because the job waits on this handle in the worker thread.
    CloseHandle(gate);
}

TEST_F(ProgressThreadTest, ObjectCanRunAnotherJobAfterOneEnded) {
    Run(new ScriptedJob(m_log, 1));
    // A separate log is needed, as `deleted` in m_log is already true from the first run and
    // waiting on it would return at once.
    JobLog second;
    EXPECT_TRUE(m_thread.Start(&m_owner, &m_progress, new ScriptedJob(second, 2)));
    EXPECT_TRUE(PumpUntil([&] { return second.deleted.load(); }));
    m_thread.Stop();
    EXPECT_EQ(second.executed.load(), 2);
}

TEST_F(ProgressThreadTest, NullJobIsRefused) { EXPECT_FALSE(m_thread.Start(&m_owner, &m_progress, nullptr)); }

}  // namespace
