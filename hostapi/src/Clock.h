// Virtual clock and timed tasks of the modem.
//
// Everything the modem does "later" (the far end answering, a send result,
// the signal drifting) is a task on this clock. The clock runs at a settable
// scale of real time, or stands still and moves only by Advance(), so tests
// never wait for real seconds.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace hostapi {

class Clock {
public:
    using Task = std::function<void()>;

    Clock();
    ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    void Start();
    void Stop();  // drops pending tasks; joins the thread

    // Virtual milliseconds since Start.
    uint64_t Now();
    // Runs task on the clock thread after delay virtual milliseconds.
    // Returns an id for Cancel.
    uint64_t After(uint64_t delayMs, Task task);
    void Cancel(uint64_t id);

    // Virtual ms per real ms; 0 stops the clock.
    void SetScale(double scale);
    double Scale();
    // Moves a stopped (or running) clock forward, running every task that
    // falls due on the way in order; returns when they have run.
    void Advance(uint64_t ms);
    // True when no task is due now and none is running.
    bool Idle();
    bool OnClockThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void Run();
    uint64_t NowLocked();
    void Rebase();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_doneCv;
    std::thread m_thread;
    bool m_running = false;
    bool m_busy = false;
    double m_scale = 1.0;
    uint64_t m_baseVirtual = 0;
    std::chrono::steady_clock::time_point m_baseReal;
    uint64_t m_advanceTarget = 0;  // virtual time a pending Advance wants reached
    uint64_t m_nextId = 1;
    // (due, id) -> task; ids keep tasks of the same due time in order.
    std::map<std::pair<uint64_t, uint64_t>, Task> m_tasks;
};

}  // namespace hostapi
