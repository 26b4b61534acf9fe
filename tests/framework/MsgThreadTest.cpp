/*
 * Exercises the life of a message thread: stopping it unstarted, running and stuck, passing over
 * unhandled messages, and driving timers from its own tick. Most tests go through ThreadProbe,
 * which records packets on the thread and whose Flush waits until the queue has been worked
 * through; the stuck case builds its own handler and thread.
 */
#include "ThreadProbe.h"

#include "framework/IWinMsgHandler.h"
#include "framework/MsgThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

TEST(MsgThread, StopOnAThreadNeverStartedReturnsAtOnce)
{
    CMsgHandlerMgr mgr;
    CMsgThread thread(&mgr);
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(MsgThread, UnhandledMessagesAreDroppedAndLaterOnesStillHandled)
{
    ThreadProbe probe;
    ASSERT_TRUE(probe.Start());
    ::PostThreadMessage(probe.ThreadId(), WM_USER + 7, 1, 2);
    probe.PostPacket(100);
    ::PostThreadMessage(probe.ThreadId(), WM_USER + 8, 0, 0);
    probe.PostPacket(101);
    probe.Flush();
    EXPECT_EQ(probe.Ids(), (std::vector<DWORD>{100, 101}));
}

TEST(MsgThread, StopEndsTheThreadAndLaterPostsFail)
{
    ThreadProbe probe;
    ASSERT_TRUE(probe.Start());
    // Kept from before Stop, so the post below targets the thread that has ended.
    const DWORD id = probe.ThreadId();
    probe.Thread().Stop();
    EXPECT_FALSE(probe.Thread().IsRunning());
    QVMsg* p = QVMsg::Create(1, nullptr, 0);
    EXPECT_FALSE(QVMsg::PostToThread(p, id));
    QVMsg::Free(p);
}

// The thread's own tick drives the timers; a short tick makes seconds short.
TEST(MsgThread, OwnTickDrivesTimersAtAFastTimeScale)
{
    ThreadProbe probe(2);
    std::promise<void> fired;
    std::atomic<int> count{0};
    probe.onPacket = [&](DWORD id) {
        // With a period of 3, the second firing falls on tick 6. The promise may be fulfilled once
        // only, hence the test for exactly 2.
        if (id == 4013 && ++count == 2)
            fired.set_value();
    };
    probe.Timers().AddTimer(4013, 3);
    ASSERT_TRUE(probe.Start());
    EXPECT_EQ(fired.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

namespace {
// Blocks the thread inside a handler until released.
struct BlockingHandler : IWinMsgHandler {
    // Both events are manual-reset and stay signalled, so a signal set before the other side waits
    // is not lost.
    HANDLE entered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    BlockingHandler() : IWinMsgHandler(WM_USER + 50) {}
    ~BlockingHandler() override { CloseHandle(entered); CloseHandle(release); }
    int HandleMsg(MSG*) override
    {
        SetEvent(entered);
        WaitForSingleObject(release, INFINITE);
        return 0;
    }
};
}  // namespace

// A handler that never returns cannot hang the caller of Stop for good.
TEST(MsgThread, StopGivesUpOnAStuckHandler)
{
    BlockingHandler blocker;
    CMsgHandlerMgr mgr;
    mgr.AddHandler(&blocker);
    CMsgThread thread(&mgr);
    thread.SetTickPeriod(0);
    thread.SetStopTimeout(50);
    ASSERT_TRUE(thread.Start());
    ::PostThreadMessage(thread.GetThreadId(), WM_USER + 50, 0, 0);
    ASSERT_EQ(WaitForSingleObject(blocker.entered, 10000), WAIT_OBJECT_0);
    thread.Stop();
    // The 50 ms timeout has expired with the handler still blocked, so the thread must still count
    // as running; that lets the second Stop, after the release, finish the job.
    EXPECT_TRUE(thread.IsRunning());
    SetEvent(blocker.release);
    thread.SetStopTimeout(CMsgThread::STOP_TIMEOUT_MS);
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
}
