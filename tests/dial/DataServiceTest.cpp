// The data service dialling the virtual modem: connect, traffic, disconnect
// from either end, dial errors and the device restart, cancel, lost
// notifications and which connections count as the program's.
#include "DialFixture.h"

#include <serial/serial.h>

#include <cstring>

namespace dialtest {
namespace {

class DataService : public DialTest {
protected:
    static bool NoConnectionStands() {
        // RasEnumConnections needs dwSize in the first entry. The count starts at 9, so a zero
        // must have been written by the call. More than two connections do not fit, which makes
        // the call fail and the answer false.
        RASCONN c[2] = {};
        c[0].dwSize = sizeof(RASCONN);
        DWORD cb = sizeof c, n = 9;
        return RasEnumConnections(c, &cb, &n) == 0 && n == 0;
    }
    // The window is added before LazyInit, so a connection already standing at the start is
    // announced to the recorder too.
    void Start() {
        m_ds.AddNotifyWnd(m_rec.hwnd);
        m_ds.LazyInit();
    }
    bool WaitState(DWORD s, int limitMs = 8000) {
        return PumpUntil([&] { return m_ds.GetRasOpState() == s; }, limitMs);
    }
    // A failed ASSERT leaves only this helper and not the calling test, which goes on with its
    // next line.
    void ConnectNow() {
        ASSERT_EQ(m_ds.Dialer(TRUE), 0u);
        ASSERT_TRUE(WaitState(RASOP_Connected));
    }
    // Each dial event pairs the stage with an error code, and only the error is compared, whatever
    // stage it came in.
    bool SawDialError(DWORD error) {
        for (auto& e : m_rec.DialEvents())
            if (static_cast<DWORD>(e.second) == error) return true;
        return false;
    }
    Recorder m_rec;
    // Declared after the recorder and so destroyed before it. The window outlives the service that
    // sends to it.
    ProbeDataService m_ds;
};

TEST_F(DataService, ConnectCountsTrafficAndDisconnects) {
    Start();
    ASSERT_EQ(m_ds.Dialer(TRUE), 0u);
    // Read without pumping, so Dialer itself has already set the state before it returns.
    EXPECT_EQ(m_ds.GetRasOpState(), static_cast<DWORD>(RASOP_Connecting));
    EXPECT_TRUE(m_ds.IsConnecting());
    ASSERT_TRUE(WaitState(RASOP_Connected));
    EXPECT_EQ(DsState(), static_cast<uint32_t>(RZ_DS_STATE_CONNECTED));
    // The rate line went to the modem's port before the dial.
    EXPECT_NE(Command("port status").find("rate=230400"), std::string::npos);
    auto dial = m_rec.DialEvents();
    ASSERT_FALSE(dial.empty());
    // The first dial event reports the start of the dial, and error 0 says that it was accepted.
    EXPECT_EQ(dial.front(), std::make_pair(WPARAM(RAS_START_DIAL), LPARAM(0)));

    DSCurTraffic t{};
    // Waits for three things at once: bytes in the second direction, more than two seconds
    // connected and at least one update message. The structure is filled afresh on each pass.
    ASSERT_TRUE(PumpUntil([&] {
        m_ds.GetCurTraffic(&t);
        return t.qwBytesSecond > 0 && t.dwConnectedSeconds > 2 && m_rec.Count(WM_DS_TRAFFIC_UPDATE) > 0;
    }));
    EXPECT_EQ(uint64_t{t.qwBytesTotal}, uint64_t{t.qwBytesFirst} + uint64_t{t.qwBytesSecond});
    // The highest rate seen can never be below the present one.
    EXPECT_GE(DWORD{t.dwMaxRateSecond}, DWORD{t.dwRateSecond});

    EXPECT_EQ(m_ds.Dialer(FALSE), 0u);
    ASSERT_TRUE(WaitState(RASOP_Disconnected));
    EXPECT_EQ(DsState(), static_cast<uint32_t>(RZ_DS_STATE_IDLE));
    // The counters belong to one connection and read zero once it has ended.
    m_ds.GetCurTraffic(&t);
    EXPECT_EQ(uint64_t{t.qwBytesTotal}, 0u);
    auto states = m_rec.States();
    EXPECT_EQ(states.front(), WPARAM(RASOP_Connecting));
    // A hang-up asked for by the program passes through Disconnecting before Disconnected.
    EXPECT_NE(std::find(states.begin(), states.end(), WPARAM(RASOP_Disconnecting)), states.end());
    EXPECT_EQ(states.back(), WPARAM(RASOP_Disconnected));
}

TEST_F(DataService, FarEndEndsTheConnection) {
    Start();
    ConnectNow();
    // The drop comes from the modem's side; the program has not asked for a hang-up.
    EXPECT_EQ(Command("port drop"), "OK");
    EXPECT_TRUE(WaitState(RASOP_Disconnected));
    // Connect again: the modem takes the next call.
    ConnectNow();
}

// The device ends its data session (the network is lost): the program follows
// whichever word of it arrives first, the device's data state, the port's
// NO CARRIER or the status poll, and can dial again afterwards.
TEST_F(DataService, LinkEndedAtTheDeviceEndsTheConnection) {
    Start();
    for (const char* end : {"signal lost", "data down"}) {
        ConnectNow();
        // Forgets the messages of the connect, so States() below holds only what the loss brought.
        m_rec.all.clear();
        EXPECT_EQ(Command(end), "OK");
        EXPECT_TRUE(WaitState(RASOP_Disconnected)) << end;
        // Several sources may report the same end, but the windows are told once. There is no
        // Disconnecting, since the program did not hang up.
        EXPECT_EQ(m_rec.States(), std::vector<WPARAM>{RASOP_Disconnected}) << end;
        DSCurTraffic t{};
        m_ds.GetCurTraffic(&t);
        EXPECT_EQ(t.dwConnectedSeconds, 0u) << end;
        // The program's line is let go: nothing of it stands any more.
        EXPECT_TRUE(PumpUntil(NoConnectionStands)) << end;
        Command("signal back");
        // The next dial needs the device back in service. The blanks around the text keep it from
        // matching a longer value such as service=20.
        ASSERT_TRUE(PumpUntil([&] { return Command("status").find(" service=2 ") != std::string::npos; }));
    }
}

// A connection another program dialled on the modem is the modem's: the
// program shows it and follows its end, but leaves the hang-up to its owner.
TEST_F(DataService, AnotherProgramsConnectionOnTheModem) {
    CString modem;
    // The foreign connection is created with the modem's own device name, which is what makes the
    // service show it.
    ASSERT_TRUE(m_ds.GetModemName(&modem));
    for (bool deviceHeard : {true, false}) {
        ASSERT_EQ(Command("data up"), "OK");
        HRASCONN other = RasStandInAddExternal(_T("Work"), _T("modem"), modem);
        // Each round has its own recorder and service, created after the connection stands, so the
        // service finds it at its start.
        Recorder rec;
        ProbeDataService ds;
        ds.AddNotifyWnd(rec.hwnd);
        ds.LazyInit();
        EXPECT_EQ(ds.GetRasOpState(), static_cast<DWORD>(RASOP_Connected)) << deviceHeard;
        EXPECT_EQ(ds.Dialer(FALSE), static_cast<DWORD>(DS_ERR_RASCALL));  // not ours to end
        EXPECT_EQ(ds.GetRasOpState(), static_cast<DWORD>(RASOP_Connected));
        // The device ends the data session; only the status poll tells when its word is not heard.
        if (!deviceHeard) ds.LazyUninit();
        ASSERT_EQ(Command("data down"), "OK");
        EXPECT_TRUE(PumpUntil([&] { return ds.GetRasOpState() == RASOP_Disconnected; })) << deviceHeard;
        RASCONNSTATUS st{};
        st.dwSize = sizeof st;
        // A zero result means the handle still names a connection, so the service has only
        // followed the end and not hung up.
        EXPECT_EQ(RasGetConnectStatus(other, &st), 0u) << "another program's connection was hung up";
        // The service is shut down before the foreign connection goes, so this removal is not part
        // of what it follows.
        ds.Shutdown();
        RasStandInDropExternal(other);
    }
}

TEST_F(DataService, DialErrorsEndDisconnected) {
    Start();
    struct Case {
        const char* script;
        RASCONNSTATE failState;  // RASCS_Connected: no injected failure
        DWORD error;
    } cases[] = {
        {"port next busy", RASCS_Connected, ERROR_LINE_BUSY},
        {"port next nocarrier", RASCS_Connected, ERROR_NO_CARRIER},
        {"port next noanswer", RASCS_Connected, ERROR_NO_ANSWER},
        {"port next error", RASCS_Connected, ERROR_FROM_DEVICE},
        {"", RASCS_Authenticate, ERROR_AUTHENTICATION_FAILURE},
    };
    for (const Case& c : cases) {
        m_rec.all.clear();
        if (*c.script) Command(c.script);
        // The last case has no modem script; the failure is injected while the connection is being
        // authenticated.
        if (c.failState != RASCS_Connected) RasStandInFailAtState(c.failState, c.error);
        // The dial is accepted in every case. The error comes later as an event, so the return
        // value alone does not tell whether a connection came about.
        ASSERT_EQ(m_ds.Dialer(TRUE), 0u);
        EXPECT_TRUE(PumpUntil([&] { return SawDialError(c.error); })) << c.error;
        EXPECT_TRUE(WaitState(RASOP_Disconnected)) << c.error;
        // The device can be behind the service, so the next case waits until its data state is
        // idle as well.
        EXPECT_TRUE(PumpUntil([&] { return DsState() == RZ_DS_STATE_IDLE; }));
    }
}

TEST_F(DataService, HardwareFailureRestartsTheModem) {
    DeviceEvents dev;
    // Registered before the dial, so that the removal and the return of the device are both
    // recorded.
    ASSERT_TRUE(ApiDEVRegisterObserver(static_cast<IRZNotify*>(&dev), RZ_OBSERVER_INTERFACE));
    Start();
    Command("port next silent");
    RasStandInSetTimeouts(1000, 200);  // the silent modem times out: 630
    ASSERT_EQ(m_ds.Dialer(TRUE), 0u);
    EXPECT_TRUE(PumpUntil([&] { return SawDialError(ERROR_HARDWARE_FAILURE); }));
    EXPECT_TRUE(WaitState(RASOP_Disconnected));
    // The device went and came back, and dials again.
    EXPECT_TRUE(PumpUntil([&] {
        auto ids = dev.Ids();
        // The search for the insertion starts at the removal, so an insertion reported earlier
        // does not count as the device coming back.
        auto gone = std::find(ids.begin(), ids.end(), RZ_DEV_EVENT_DEVICE_REJECT);
        return gone != ids.end() && std::find(gone, ids.end(), RZ_DEV_EVENT_DEVICE_INSERT) != ids.end();
    }));
    ASSERT_TRUE(PumpUntil([&] { return Command("status").find(" service=2 ") != std::string::npos; }));
    ConnectNow();
    // The observer is a local object, so it is taken off the list before it goes out of scope.
    ApiDEVUnRegisterObserver(static_cast<IRZNotify*>(&dev), RZ_OBSERVER_INTERFACE);
}

TEST_F(DataService, RefusedDialIsReportedAndRestartsForListedErrors) {
    DevMgrShowVirtualModem(TRUE);
    // A second device with the modem's hardware ID. Its counters show how often the service has
    // disabled and enabled it.
    DEVMGR_TEST_DEVICE twin{GUID_DEVCLASS_PORTS, _T("Twin"), {_T("USB\\VID_7A3C&PID_1001&MI_00")}};
    DWORD id = DevMgrAddTestDevice(twin);
    Start();
    struct Case {
        DWORD error;
        DWORD restarts;
    } cases[] = {{ERROR_PORT_NOT_AVAILABLE, 1}, {ERROR_NO_ANSWER, 0}, {ERROR_AUTHENTICATION_FAILURE, 0}};
    // The counters run on through all cases, so each case looks at the difference. After the first
    // case both are 1, and the second expects 1 - 1 = 0.
    DWORD before = 0;
    for (const Case& c : cases) {
        m_rec.all.clear();
        RasStandInFailNextDial(c.error);
        // Here the dial call itself is refused, so Dialer returns an error at once, unlike an
        // error that comes up during the dial.
        EXPECT_EQ(m_ds.Dialer(TRUE), static_cast<DWORD>(DS_ERR_RASCALL));
        Pump();
        EXPECT_EQ(m_rec.DialEvents(), (std::vector<std::pair<WPARAM, LPARAM>>{{RAS_START_DIAL, c.error}}));
        // A refused dial never gets as far as Connecting, so the windows see the dial event but no
        // change of state.
        EXPECT_TRUE(m_rec.States().empty());
        EXPECT_EQ(m_ds.GetRasOpState(), static_cast<DWORD>(RASOP_Disconnected));
        DEVMGR_TEST_DEVICE got;
        ASSERT_TRUE(DevMgrGetTestDevice(id, &got));
        EXPECT_EQ(got.disableCalls - before, c.restarts) << c.error;
        EXPECT_EQ(got.enableCalls - before, c.restarts) << c.error;
        before = got.disableCalls;
    }
}

TEST_F(DataService, RestartListTable) {
    // The ID is written in mixed case here and must still match.
    DWORD a = DevMgrAddTestDevice({GUID_DEVCLASS_MODEM, _T("A"), {_T("usb\\VID_7a3c&pid_1001&MI_00")}});
    // The matching ID is the second in the list and the device is of another class, so every ID
    // has to be looked at and the class must not decide.
    DWORD b = DevMgrAddTestDevice({GUID_DEVCLASS_PORTS, _T("B"), {_T("x"), _T("USB\\VID_7A3C&PID_1001&MI_00")}});
    DevMgrShowVirtualModem(FALSE);
    const DWORD restart[] = {601, 602, 605, 606, 608, 609, 617, 618, 619, 630, 633, 666, 756, 797};
    const DWORD none[] = {0, 629, 691, 676};
    // Counts the restarts so far. Each listed error adds one disabling and one enabling per
    // device, so after the 14 errors both devices stand at 14.
    DWORD n = 0;
    for (DWORD e : restart) {
        m_ds.ConnErrorHandle(e);
        ++n;
        for (DWORD id : {a, b}) {
            DEVMGR_TEST_DEVICE d;
            DevMgrGetTestDevice(id, &d);
            EXPECT_EQ(d.disableCalls, n) << e;
            EXPECT_EQ(d.enableCalls, n) << e;
            // A restart must leave the device switched on again.
            EXPECT_TRUE(d.enabled);
        }
    }
    for (DWORD e : none) {
        m_ds.ConnErrorHandle(e);
        DEVMGR_TEST_DEVICE d;
        DevMgrGetTestDevice(a, &d);
        // These errors do not restart anything, so the counter stays at 14.
        EXPECT_EQ(d.disableCalls, n) << e;
    }
}

TEST_F(DataService, RestartGoesOnPastFailures) {
    DevMgrShowVirtualModem(FALSE);
    DEVMGR_TEST_DEVICE bad{GUID_DEVCLASS_MODEM, _T("Bad"), {_T("USB\\VID_7A3C&PID_1001&MI_00")}};
    bad.failDisable = TRUE;
    bad.failEnableGlobal = TRUE;
    DWORD id = DevMgrAddTestDevice(bad);
    EXPECT_FALSE(DisableDeviceDriver(KESTRO_MODEM_HARDWARE_ID));
    // The enabling succeeds although failEnableGlobal is set, and the device has counted one call.
    // The failed disabling before it does not stand in the way.
    EXPECT_TRUE(EnableDeviceDriver(KESTRO_MODEM_HARDWARE_ID));
    DEVMGR_TEST_DEVICE d;
    DevMgrGetTestDevice(id, &d);
    EXPECT_EQ(d.enableCalls, 1u);
    DevMgrClearTestDevices();
    EXPECT_TRUE(DisableDeviceDriver(KESTRO_MODEM_HARDWARE_ID));  // nothing matched
    // Having no matching device counts as success, but failing to list the devices does not. The
    // result tells of errors, not of whether anything was restarted.
    DevMgrFailNextGetClassDevs(1);
    EXPECT_FALSE(EnableDeviceDriver(KESTRO_MODEM_HARDWARE_ID));
}

TEST_F(DataService, CancelDuringTheDial) {
    Start();
    struct Case {
        // The first case cancels right after Dialer returns. In the second the long delay holds
        // the dial at ConnectDevice until the cancel comes.
        const char* delay;
        RASCONNSTATE waitFor;  // the stage the dial has reached when cancelled
    } cases[] = {{"port delay 0", RASCS_OpenPort}, {"port delay 1000000", RASCS_ConnectDevice}};
    for (const Case& c : cases) {
        m_rec.all.clear();
        Command(c.delay);
        ASSERT_EQ(m_ds.Dialer(TRUE), 0u);
        // For OpenPort nothing is pumped, so the cancel arrives before the test has handled any
        // event of the dial.
        if (c.waitFor != RASCS_OpenPort) {
            ASSERT_TRUE(PumpUntil([&] {
                for (auto& e : m_rec.DialEvents())
                    if (e.first == WPARAM(c.waitFor)) return true;
                return false;
            }));
        }
        EXPECT_TRUE(m_ds.CancelDial());
        EXPECT_TRUE(WaitState(RASOP_Disconnected));
        auto states = m_rec.States();
        // A cancelled dial must not show up as connected, not even for a moment.
        EXPECT_EQ(std::find(states.begin(), states.end(), WPARAM(RASOP_Connected)), states.end());
        EXPECT_TRUE(PumpUntil([&] { return DsState() == RZ_DS_STATE_IDLE; }));
    }
    // Cancel once connected hangs up as well.
    Command("port delay 300");
    ConnectNow();
    // The dial is over by now, so this cancel has to end a standing connection.
    EXPECT_TRUE(m_ds.CancelDial());
    EXPECT_TRUE(WaitState(RASOP_Disconnected));
}

TEST_F(DataService, FailedHangUpKeepsTheConnection) {
    Start();
    ConnectNow();
    // The injected error is used up by one hang-up, so it is set again before the second attempt,
    // and the third one goes through.
    RasStandInFailNextHangUp(ERROR_PORT_NOT_CONNECTED);
    EXPECT_FALSE(m_ds.CancelDial());
    // The link still stands after the failure. Were the state Disconnected, the next Dialer(FALSE)
    // would do nothing and the line would stay open.
    EXPECT_EQ(m_ds.GetRasOpState(), static_cast<DWORD>(RASOP_Connected));
    RasStandInFailNextHangUp(ERROR_PORT_NOT_CONNECTED);
    EXPECT_EQ(m_ds.Dialer(FALSE), static_cast<DWORD>(DS_ERR_RASCALL));
    EXPECT_EQ(m_ds.Dialer(FALSE), 0u);
    EXPECT_TRUE(WaitState(RASOP_Disconnected));
}

// Each word of the link's end is enough alone: the line's notification of
// the port's NO CARRIER, the status poll, the device's data state.
TEST_F(DataService, MissingNotificationsDoNotStickTheState) {
    struct Case {
        BOOL available, delivered;
        bool deviceHeard;  // the device's events reach the service
    } cases[] = {{TRUE, FALSE, true}, {FALSE, FALSE, true}, {TRUE, TRUE, false}, {TRUE, FALSE, false}};
    // In the last case neither the line's notification nor the device's event arrives, which
    // leaves the status poll alone to find the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.available << c.delivered << c.deviceHeard);
        // Set before the service exists, so it meets these conditions from its first dial on.
        RasStandInSetNotifications(c.available, c.delivered);
        Recorder rec;
        ProbeDataService ds;
        ds.AddNotifyWnd(rec.hwnd);
        ds.LazyInit();
        ASSERT_EQ(ds.Dialer(TRUE), 0u);
        EXPECT_TRUE(PumpUntil([&] { return ds.GetRasOpState() == RASOP_Connected; }));
        EXPECT_EQ(ds.Dialer(FALSE), 0u);
        EXPECT_TRUE(PumpUntil([&] { return ds.GetRasOpState() == RASOP_Disconnected; }));
        // The far end, too, is noticed.
        ASSERT_EQ(ds.Dialer(TRUE), 0u);
        ASSERT_TRUE(PumpUntil([&] { return ds.GetRasOpState() == RASOP_Connected; }));
        // The device's events are cut off only once the connection stands, so the case tests how
        // the end is noticed and not the connecting.
        if (!c.deviceHeard) ds.LazyUninit();
        Command("port drop");
        EXPECT_TRUE(PumpUntil([&] { return ds.GetRasOpState() == RASOP_Disconnected; }));
        ds.Shutdown();
        RasStandInReset();
    }
}

TEST_F(DataService, OnlyTheProgramsOwnConnection) {
    CString pbk = CDataService::GetPhonebookPath();
    HRASCONN vpn = RasStandInAddExternal(_T("Office"), _T("vpn"), _T("WAN Miniport"));
    // This one has the entry name KESTRO.Internet but runs on another modem, so the name alone
    // does not make it the program's.
    HRASCONN other = RasStandInAddExternal(_T("KESTRO.Internet"), _T("modem"), _T("Another Modem"));
    Start();
    EXPECT_TRUE(PumpUntil([&] { return true; }));
    EXPECT_EQ(m_ds.GetRasOpState(), static_cast<DWORD>(RASOP_Disconnected));
    EXPECT_EQ(m_ds.Dialer(FALSE), 0u);  // nothing of ours to hang up
    RASCONNSTATUS s{};
    s.dwSize = sizeof s;
    // Both handles still answer, so the hang-up above has left the foreign connections alone.
    EXPECT_EQ(RasGetConnectStatus(vpn, &s), 0u);
    EXPECT_EQ(RasGetConnectStatus(other, &s), 0u);
    // With no modem at all, still nothing is ours.
    DevMgrShowVirtualModem(FALSE);
    EXPECT_FALSE(m_ds.IsConnExists());
    // Without a modem the dial fails before RAS is called, with a code of its own, and the windows
    // still get a dial event carrying that code.
    EXPECT_EQ(m_ds.Dialer(TRUE), static_cast<DWORD>(DS_ERR_CREATEPB));
    ASSERT_TRUE(PumpUntil([&] { return !m_rec.DialEvents().empty(); }));
    EXPECT_EQ(m_rec.DialEvents().back(), std::make_pair(WPARAM(RAS_START_DIAL), LPARAM(DS_ERR_CREATEPB)));
    (void)pbk;
}

TEST_F(DataService, StandingConnectionIsAdoptedAtStart) {
    {
        // The inner scope ends this instance before the fixture's service starts, so the two never
        // run side by side.
        ProbeDataService first;
        first.LazyInit();
        ASSERT_EQ(first.Dialer(TRUE), 0u);
        ASSERT_TRUE(PumpUntil([&] { return first.GetRasOpState() == RASOP_Connected; }));
        // The first instance goes without hanging up: the link stays.
        first.Shutdown();
    }
    Start();
    EXPECT_EQ(m_ds.GetRasOpState(), static_cast<DWORD>(RASOP_Connected));
    DSCurTraffic t{};
    m_ds.GetCurTraffic(&t);
    // Read right after Start without pumping, so the time is set as the connection is adopted and
    // does not wait for the first tick.
    EXPECT_GE(DWORD{t.dwConnectedSeconds}, 1u);
    ASSERT_TRUE(PumpUntil([&] { return !m_rec.States().empty(); }));
    EXPECT_EQ(m_rec.States().front(), WPARAM(RASOP_Connected));
    // An adopted connection of the program's can be hung up, which a foreign one on the same modem
    // cannot.
    EXPECT_EQ(m_ds.Dialer(FALSE), 0u);
    EXPECT_TRUE(WaitState(RASOP_Disconnected));
}

TEST_F(DataService, StandingDormantConnectionGivesConnectedThenDormancy) {
    {
        ProbeDataService first;
        first.LazyInit();
        ASSERT_EQ(first.Dialer(TRUE), 0u);
        ASSERT_TRUE(PumpUntil([&] { return first.GetRasOpState() == RASOP_Connected; }));
        first.Shutdown();
    }
    // The device goes dormant while no service is running, so the new one has to find that out
    // when it starts.
    ASSERT_EQ(Command("data dormant"), "OK");
    Start();
    EXPECT_EQ(m_ds.GetRasOpState(), static_cast<DWORD>(RASOP_Dormancy));
    ASSERT_TRUE(PumpUntil([&] { return m_rec.States().size() >= 2; }));
    // The state is already Dormancy after Start, yet the windows are told Connected first and
    // Dormancy second.
    EXPECT_EQ(m_rec.States(), (std::vector<WPARAM>{RASOP_Connected, RASOP_Dormancy}));
}

TEST_F(DataService, HangUpOfALinkAlreadyGoneEndsAtOnce) {
    RasStandInSetNotifications(TRUE, FALSE);  // nobody says the far end went
    // Holds the timings as they were, to be put back at the end; the changed copy is t.
    CDataService::Timings slow = CDataService::GetTimings();
    CDataService::Timings t = slow;
    // With a minute between polls, the poll does not come round while the test runs and cannot
    // report the loss.
    t.statusPollMs = 60000;
    CDataService::SetTimings(t);
    Start();
    ConnectNow();
    m_ds.LazyUninit();  // nor the device
    Command("port drop");
    ASSERT_TRUE(PumpUntil([&] { return DsState() == RZ_DS_STATE_IDLE; }));
    ASSERT_TRUE(PumpUntil(NoConnectionStands));  // the line has noticed the carrier's loss
    // The device and the line have both ended, but all three ways of hearing of it are shut, so
    // the service still holds an outdated state.
    EXPECT_EQ(m_ds.GetRasOpState(), static_cast<DWORD>(RASOP_Connected));
    EXPECT_EQ(m_ds.Dialer(FALSE), 0u);  // the hang-up answers "no connection"
    // Checked without pumping: the state changes inside Dialer and does not wait for a
    // notification that would never come.
    EXPECT_EQ(m_ds.GetRasOpState(), static_cast<DWORD>(RASOP_Disconnected));
    // The timings are shared by all services, so later tests would otherwise keep the slow poll.
    CDataService::SetTimings(slow);
}

TEST_F(DataService, MoreThanTenConnectionsStillFindsOurs) {
    // With the program's own there are thirteen connections in all, so a list with room for ten
    // would not hold them.
    for (int i = 0; i < 12; ++i) RasStandInAddExternal(_T("VPN"), _T("vpn"), _T("WAN Miniport"));
    Start();
    ConnectNow();
    EXPECT_TRUE(m_ds.IsConnExists());
}

TEST_F(DataService, PortLineFailingDoesNotStopTheDial) {
    Start();
    SetCommPortPath(3, _T("/nonexistent/tty"));
    // The rate line cannot be sent to this path, but that failure is passed over and Dialer still
    // starts the dial.
    ASSERT_EQ(m_ds.Dialer(TRUE), 0u);
    // The dial itself cannot open the port either: its error comes as an event.
    EXPECT_TRUE(PumpUntil([&] { return SawDialError(ERROR_PORT_NOT_AVAILABLE); }));
    EXPECT_TRUE(WaitState(RASOP_Disconnected));
    // The path is kept outside the fixture, so it is put back for the tests that follow.
    SetCommPortPath(3, nullptr);
}

TEST_F(DataService, DeviceStateEvents) {
    struct Case {
        DWORD value;
        DWORD expect;
    } cases[] = {{2, RASOP_Dormancy}, {3, RASOP_Connected}, {1, RASOP_Connected}, {4, RASOP_Connected},
                 {7, RASOP_Connected}, {0, RASOP_Disconnected}};
    for (const Case& c : cases) {
        // Set anew for each value, so no case depends on the state the one before it left.
        m_ds.SetRasOpState(RASOP_Connected);
        // The event carries its value as four raw bytes. A 2 gives Dormancy and a 0 gives
        // Disconnected, while the other values, even 7, leave the state Connected.
        m_ds.OnDSStateChange(reinterpret_cast<const BYTE*>(&c.value), 4);
        EXPECT_EQ(m_ds.GetRasOpState(), c.expect) << c.value;
    }
    m_ds.SetRasOpState(RASOP_Disconnected);
    // A 3 keeps a connected service connected but does not lift it out of Disconnected, so this
    // event alone cannot make a connection appear.
    DWORD three = 3;
    m_ds.OnDSStateChange(reinterpret_cast<const BYTE*>(&three), 4);
    EXPECT_EQ(m_ds.GetRasOpState(), static_cast<DWORD>(RASOP_Disconnected));
}

TEST_F(DataService, TrafficRecordsAndTicks) {
    m_ds.SetRasOpState(RASOP_Connected);
    // Builds a full record and passes the length separately, so that a short one can be feigned.
    auto feed = [&](uint32_t up, uint32_t down, uint32_t len = sizeof(SDsCurTrafficType)) {
        SDsCurTrafficType r{};
        r.dwConnectedSeconds = 9;
        r.dwRateUp = up;
        r.dwRateDown = down;
        r.qwBytesUp = 100;
        r.qwBytesDown = 200;
        r.dwCeilingUp = 1000;
        r.dwCeilingDown = 2000;
        m_ds.OnCurTrafficEvent(reinterpret_cast<const BYTE*>(&r), len);
    };
    struct Case {
        uint32_t up, down, rateUp, rateDown, maxUp, maxDown;
    } cases[] = {
        {500, 700, 500, 700, 500, 700},
        {5000, 100, 1000, 100, 1000, 700},  // above the ceiling: the ceiling
        {10, 10, 10, 10, 1000, 700},        // the highest rates never fall
    };
    // The second case sends 5000 against a ceiling of 1000, so rate and maximum both become 1000.
    // Its 100 downwards stays below the earlier 700, so that maximum remains. The total is 100 +
    // 200 = 300 each time.
    for (const Case& c : cases) {
        feed(c.up, c.down);
        DSCurTraffic t;
        m_ds.GetCurTraffic(&t);
        EXPECT_EQ(DWORD{t.dwRateFirst}, c.rateUp);
        EXPECT_EQ(DWORD{t.dwRateSecond}, c.rateDown);
        EXPECT_EQ(DWORD{t.dwMaxRateFirst}, c.maxUp);
        EXPECT_EQ(DWORD{t.dwMaxRateSecond}, c.maxDown);
        EXPECT_EQ(uint64_t{t.qwBytesTotal}, 300u);
    }
    feed(1, 1, 20);  // short: ignored
    DSCurTraffic t;
    m_ds.GetCurTraffic(&t);
    // The 20-byte record carried a rate of 1, so a 10 here shows that nothing of it was taken
    // over.
    EXPECT_EQ(DWORD{t.dwRateFirst}, 10u);
    // A tick adds one second to the time from the last record: 9 + 1 = 10.
    m_ds.OnCurTrafficStat(nullptr, 0);
    m_ds.GetCurTraffic(&t);
    EXPECT_EQ(DWORD{t.dwConnectedSeconds}, 10u);
    // While hanging up, neither ticks nor records count, so the time stays at 10 and the rate at
    // 10 although a record with 3 comes in.
    m_ds.SetRasOpState(RASOP_Disconnecting);
    m_ds.OnCurTrafficStat(nullptr, 0);
    feed(3, 3);
    m_ds.GetCurTraffic(&t);
    EXPECT_EQ(DWORD{t.dwConnectedSeconds}, 10u);
    EXPECT_EQ(DWORD{t.dwRateFirst}, 10u);
}

TEST_F(DataService, DialerInEachState) {
    // Disconnect without a handle, or in Disconnected/Disconnecting, does nothing.
    for (DWORD s : {RASOP_Disconnected, RASOP_Disconnecting, RASOP_Connected, RASOP_Dormancy, RASOP_Connecting}) {
        // Sets only the state. No dial has been made, so there is no connection handle for
        // Dialer(FALSE) to hang up.
        m_ds.SetRasOpState(s);
        EXPECT_EQ(m_ds.Dialer(FALSE), 0u) << s;
        EXPECT_EQ(m_ds.GetRasOpState(), s);
    }
    for (DWORD s : {RASOP_Connected, RASOP_Dormancy, RASOP_Connecting}) {
        m_ds.SetRasOpState(s);
        // Dialling again while a connection stands or is being made counts as success and starts
        // nothing new.
        EXPECT_EQ(m_ds.Dialer(TRUE), 0u) << s;
        EXPECT_EQ(m_ds.GetRasOpState(), s);
    }
}

}  // namespace
}  // namespace dialtest
