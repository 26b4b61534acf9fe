/*
 * Checks when the program keeps the PC awake, and how power events reach windows. The first tests
 * feed call, SMS, data and standby settings into CHostStatus, then compare the shell's stay-awake
 * request with what a recording inhibitor holds. The later ones call SetThreadExecutionState
 * directly and send power broadcasts to a small recording window. The execution state, the
 * inhibitor and the data state source outlive a single object, so the fixture sets them up and
 * clears them around each test.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <shell/power.h>
#include <shell/testing.h>

#include "LogCapture.h"
#include "common/HostStatus.h"

namespace {

DWORD g_dataState = 0;
DWORD DataState() { return g_dataState; }

class HostPower : public ::testing::Test {
protected:
    void SetUp() override {
        m_inhibitor = std::make_shared<shell::RecordingInhibitor>();
        shell::SetInhibitor(m_inhibitor);
        g_dataState = 0;
        CHostStatus::SetDataStateSource(&DataState);
    }
    // The order matters: the standing request is dropped while the recording inhibitor is still
    // installed, and only then is the inhibitor removed. Otherwise a request left by one test
    // would carry over into the next.
    void TearDown() override {
        CHostStatus::SetDataStateSource(nullptr);
        SetThreadExecutionState(ES_CONTINUOUS);
        shell::SetInhibitor(nullptr);
    }
    // Both sides must agree: the request made to the shell and the inhibitor really held. They can
    // differ when the inhibitor refuses.
    bool Awake() const { return shell::IsStayAwakeRequested() && m_inhibitor->Held(); }
    bool Asleep() const { return !shell::IsStayAwakeRequested() && !m_inhibitor->Held(); }

    std::shared_ptr<shell::RecordingInhibitor> m_inhibitor;
    LogCapture m_log;
};

struct PowerCase {
    DWORD allow, call, sms, data;
    bool awake;
};

std::ostream& operator<<(std::ostream& os, const PowerCase& c) {
    return os << "allow " << c.allow << " call " << c.call << " sms " << c.sms << " data " << c.data;
}

// HostPower already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class HostPowerTable : public HostPower, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(HostPowerTable, StateFollowsActivity) {
    const PowerCase& c = GetParam();
    CHostStatus host;
    g_dataState = c.data;
    host.SetCallStatus(c.call);
    host.SetSMSStatus(c.sms);
    // Comes last because the checks below read the newest log record, which has to be the one for
    // the standby choice.
    host.SetAllowStandby(c.allow);
    EXPECT_EQ(shell::IsStayAwakeRequested(), c.awake);
    EXPECT_EQ(m_inhibitor->Held(), c.awake);
    auto last = m_log.Records().back();
    EXPECT_EQ(last.text, c.awake ? "The user prevent auto standby" : "The user allow auto standby");
    EXPECT_EQ(last.n1, static_cast<long>(c.allow));
    EXPECT_EQ(last.module, 0);
    EXPECT_EQ(last.level, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostPowerTable,
    ::testing::Values(PowerCase{1, 0, 0, 0, false}, PowerCase{1, 0, 0, 4, false},   // disconnecting is idle
                      PowerCase{1, 1, 0, 0, true}, PowerCase{1, 0, 1, 0, true},
                      PowerCase{1, 2, 0, 0, true},                                   // any nonzero is busy
                      PowerCase{1, 0, 0, 3, true}, PowerCase{1, 0, 0, 1, true},      // connected, connecting
                      PowerCase{0, 0, 0, 0, true}, PowerCase{2, 0, 0, 0, true}));    // only exactly 1 allows

TEST_F(HostPower, PreventedUntilTheChoiceIsApplied) {
    CHostStatus host;
    // No standby choice has been made yet, so even an idle call status ends in a busy state.
    host.SetCallStatus(0);
    EXPECT_TRUE(Awake());
    EXPECT_EQ(m_log.Records().back().text, "Set Busy by Call Status");
}

TEST_F(HostPower, CallKeepsPcAwakeWhileItRuns) {
    CHostStatus host;
    host.SetAllowStandby(1);
    EXPECT_TRUE(Asleep());
    host.SetCallStatus(1);
    EXPECT_TRUE(Awake());
    EXPECT_FALSE(host.IsCallIdle());
    host.SetCallStatus(0);
    EXPECT_TRUE(Asleep());
    EXPECT_TRUE(host.IsCallIdle());
    ASSERT_EQ(m_log.Records().size(), 3u);
    EXPECT_EQ(m_log.Records()[1].text, "Set Busy by Call Status");
    EXPECT_EQ(m_log.Records()[2].text, "Set idle by Call Status");
    // Three status changes give just one acquire and one release: allowing standby at the start
    // found nothing held, so it released nothing.
    EXPECT_EQ(m_inhibitor->Calls(), (std::vector<std::string>{"acquire", "release"}));
}

TEST_F(HostPower, TransferKeepsPcAwake) {
    CHostStatus host;
    host.SetAllowStandby(1);
    host.SetSMSStatus(1);
    EXPECT_TRUE(Awake());
    EXPECT_FALSE(host.IsSMSIdle());
    EXPECT_EQ(m_log.Records().back().text, "Set Busy by SMS Status");
    host.SetSMSStatus(0);
    EXPECT_TRUE(Asleep());
    EXPECT_EQ(m_log.Records().back().text, "Set idle by SMS Status");
}

TEST_F(HostPower, EndOfCallWithStandbyPreventedStaysAwake) {
    CHostStatus host;
    host.SetAllowStandby(0);
    host.SetCallStatus(1);
    host.SetCallStatus(0);
    EXPECT_TRUE(Awake());
    // The text follows the resulting state and not the argument: status 0 still logs busy, because
    // standby is not allowed.
    EXPECT_EQ(m_log.Records().back().text, "Set Busy by Call Status");
}

TEST_F(HostPower, DataConnectionReappliesWhenTold) {
    CHostStatus host;
    host.SetAllowStandby(1);
    // Changing the source alone notifies nobody. IsDataIdle reads it at once, but the power state
    // waits for OnDataStateChanged.
    g_dataState = 3;
    EXPECT_FALSE(CHostStatus::IsDataIdle());
    EXPECT_TRUE(Asleep());   // nothing re-applied yet
    host.OnDataStateChanged();
    EXPECT_TRUE(Awake());
    g_dataState = 0;
    host.OnDataStateChanged();
    EXPECT_TRUE(Asleep());
}

TEST_F(HostPower, RefusedInhibitorKeepsTheRequest) {
    m_inhibitor->Refuse(true);
    CHostStatus host;
    host.SetCallStatus(1);
    EXPECT_TRUE(shell::IsStayAwakeRequested());
    EXPECT_FALSE(m_inhibitor->Held());
}

TEST(ExecutionState, ReturnsPreviousAndRejectsUnknownFlags) {
    auto inhibitor = std::make_shared<shell::RecordingInhibitor>();
    shell::SetInhibitor(inhibitor);
    // Starts from a known state, since each call returns the state before it and the next line
    // checks that value.
    SetThreadExecutionState(ES_CONTINUOUS);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), ES_CONTINUOUS);
    EXPECT_TRUE(inhibitor->Held());
    // Without ES_CONTINUOUS the standing state is left as it was, so the later reset still returns
    // both flags.
    EXPECT_EQ(SetThreadExecutionState(ES_SYSTEM_REQUIRED), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);   // one-off
    EXPECT_TRUE(inhibitor->Held());
    // Zero reports the failure; the standing request survives it, as the next line shows.
    EXPECT_EQ(SetThreadExecutionState(0x100), 0u);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_FALSE(inhibitor->Held());
    shell::SetInhibitor(nullptr);
}

}  // namespace

namespace {

// A window object that records the power events it gets. The window keeps a pointer to this
// struct, so an instance must stay at its address until the destructor destroys the window.
struct PowerWindow {
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_POWERBROADCAST) {
            auto* self = static_cast<PowerWindow*>(GetWindowObject(wnd));
            // Noted before the answer is chosen, so a denied query is counted as well.
            self->events.push_back(wParam);
            if (wParam == PBT_APMQUERYSUSPEND && self->deny) return BROADCAST_QUERY_DENY;
            return TRUE;
        }
        return DefWindowProc(wnd, msg, wParam, lParam);
    }
    PowerWindow() {
        WINDOWOBJECTDESC desc{};
        desc.proc = &Proc;
        desc.object = this;
        wnd = CreateWindowObject(&desc);
    }
    ~PowerWindow() { DestroyWindow(wnd); }
    HWND wnd;
    bool deny = false;
    std::vector<WPARAM> events;
};

TEST(PowerBroadcasts, ReachRegisteredWindows) {
    PowerWindow main;
    PowerRegisterWindow(main.wnd);
    EXPECT_TRUE(PowerBroadcast(PBT_APMQUERYSUSPEND));
    main.deny = true;
    EXPECT_FALSE(PowerBroadcast(PBT_APMQUERYSUSPEND));
    EXPECT_TRUE(PowerBroadcast(PBT_APMSUSPEND));          // posted
    // Only the two queries have arrived, as they need an answer at once. The suspend notice waits
    // in the queue until it is drained.
    EXPECT_EQ(main.events.size(), 2u);
    DrainThreadQueue(0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(main.events, (std::vector<WPARAM>{PBT_APMQUERYSUSPEND, PBT_APMQUERYSUSPEND, PBT_APMSUSPEND}));
    PowerUnregisterWindow(main.wnd);
    EXPECT_TRUE(PowerBroadcast(PBT_APMRESUMESUSPEND));
    DrainThreadQueue(0, nullptr, nullptr, nullptr, nullptr);
    // Still three after draining: the resume broadcast succeeds but no longer reaches the
    // unregistered window.
    EXPECT_EQ(main.events.size(), 3u);
}

}  // namespace
