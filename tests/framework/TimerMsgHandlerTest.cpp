#include "ThreadProbe.h"

#include "framework/Messages.h"
#include "framework/QVMsg.h"
#include "framework/TimerMsgHandler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Ticks the handler on this thread and returns the tick numbers (1-based) on
// which timer `id` fired.
std::vector<int> FiringTicks(CTimerMsgHandler& timers, DWORD id, int ticks, int readdAfter = 0,
                             DWORD readdPeriod = 0)
{
    std::vector<int> fired;
    for (int t = 1; t <= ticks; ++t) {
        MSG tick{};
        tick.message = WM_TIMER;
        tick.wParam = 4029;
        timers.HandleMsg(&tick);
        MSG msg{};
        while (PeekMessage(&msg, nullptr, WM_QVMSG, WM_QVMSG, PM_REMOVE)) {
            auto* p = reinterpret_cast<QVMsg*>(msg.lParam);
            if (p->dwMsgId == id)
                fired.push_back(t);
            QVMsg::Free(p);
        }
        if (t == readdAfter)
            timers.AddTimer(id, readdPeriod);
    }
    return fired;
}

}  // namespace

TEST(TimerMsgHandler, FiresOnTheNthTickAfterBeingSet)
{
    struct Case { DWORD period; int ticks; int readdAfter; DWORD readdPeriod; std::vector<int> fired; };
    const Case cases[] = {
        {0, 4, 0, 0, {1, 2, 3, 4}},          // 0 and 1 fire on every tick
        {1, 4, 0, 0, {1, 2, 3, 4}},
        {2, 6, 0, 0, {2, 4, 6}},
        {120, 240, 0, 0, {120, 240}},
        {30, 70, 0, 0, {30, 60}},
        // Set again after tick 1 with another period: the count restarts, the period stays.
        {2, 7, 1, 5, {3, 5, 7}},
        // Restarted after 100 ticks, a 120 s timer fires 120 ticks after that.
        {120, 300, 100, 120, {220}},
    };
    for (const Case& c : cases) {
        CTimerMsgHandler timers;
        timers.AddTimer(77, c.period);
        EXPECT_EQ(FiringTicks(timers, 77, c.ticks, c.readdAfter, c.readdPeriod), c.fired)
            << "period " << c.period << " re-added after tick " << c.readdAfter;
    }
}

TEST(TimerMsgHandler, RemovedTimerStopsAndUnknownRemovalIsHarmless)
{
    CTimerMsgHandler timers;
    timers.AddTimer(5, 1);
    timers.AddTimer(6, 1);
    timers.RemoveTimer(5);
    timers.RemoveTimer(999);
    EXPECT_TRUE(FiringTicks(timers, 5, 3).empty());
    timers.AddTimer(5, 1);
    EXPECT_EQ(FiringTicks(timers, 5, 2), (std::vector<int>{1, 2}));
}

// On a message thread: removing the timer while its own packet is handled
// stops it; a packet already queued is still delivered. A WM_TIMER of any id
// ticks the timers.
TEST(TimerMsgHandler, RemovalInsideItsOwnPacket)
{
    ThreadProbe probe;
    probe.Timers().AddTimer(4030, 1);
    probe.onPacket = [&](DWORD id) {
        if (id == 4030)
            probe.Timers().RemoveTimer(4030);
    };
    ASSERT_TRUE(probe.Start());
    // Both ticks are queued before the first packet, so both post a packet.
    probe.PostTicks(2, 12345);
    probe.Flush();
    EXPECT_EQ(probe.Ids(), (std::vector<DWORD>{4030, 4030}));
    probe.PostTicks(3);
    probe.Flush();
    EXPECT_EQ(probe.Ids().size(), 2u);
}
