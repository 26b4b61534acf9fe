// The status panel and the status strip on the virtual modem: signal levels and no service,
// operator, mode and roaming changes, duration and rates of a running link, the blinking
// indicators over the database counts, the indicator rows, and pictures of both windows.
#include "StatusFixture.h"

#include "ResMgr/ResMgr.h"
#include "cardstatus/CardStatus.h"
#include "common/NetCardStatus.h"
#include "database/CallRecord.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "database/SMSRecord.h"
#include "framework/Messages.h"

#include <thread>

namespace statustest {
namespace {

// The panel with a stand-in data service and its protected parts reachable.
class ProbeStatusDlg : public CStatusDlg {
public:
    using CStatusDlg::CStatusDlg;
    using CStatusDlg::LayoutIndicators;

    // Off at first, so the real service answers while the panel is created; a test switches it on
    // once the host is open.
    bool fakeService = false;
    DWORD state = RASOP_Disconnected;
    DSCurTraffic traffic{};

protected:
    DWORD GetDSState() override { return fakeService ? state : CStatusDlg::GetDSState(); }
    // Replaces the whole snapshot, so a test controls every number the panel formats.
    void GetCurTraffic(DSCurTraffic* p) override {
        if (fakeService)
            *p = traffic;
        else
            CStatusDlg::GetCurTraffic(p);
    }
};

// The result is in the parent's client coordinates. A RECT is laid out as two points, so the top
// left and bottom right corners are converted one after the other.
CRect ChildRect(CWnd& parent, int id) {
    CRect r;
    ::GetWindowRect(::GetDlgItem(parent.GetSafeHwnd(), id), &r);
    ::ScreenToClient(parent.GetSafeHwnd(), reinterpret_cast<LPPOINT>(&r.left));
    ::ScreenToClient(parent.GetSafeHwnd(), reinterpret_cast<LPPOINT>(&r.right));
    return r;
}

// IsWindowVisible also needs every parent to be visible, so this holds only while the host and the
// panel are shown.
bool Visible(CWnd& parent, int id) {
    return ::IsWindowVisible(::GetDlgItem(parent.GetSafeHwnd(), id)) != FALSE;
}

// Pure red (255, 0, 0) passes; white (255, 255, 255) has a high red part too but fails on green
// and blue.
bool Reddish(COLORREF c) {
    return GetRValue(c) > 160 && GetGValue(c) < 100 && GetBValue(c) < 100;
}

class StatusPanel : public StatusTest {
protected:
    // Valid only between OpenHost and CloseHost, since m_host is null otherwise.
    CStatusDlg& Panel() { return *m_host->m_pStatus; }
    CPromptDlg& Strip() { return m_host->m_prompt; }
    // The raw value from the store, such as 80, and not the level from 0 to 5 that the windows
    // show.
    int StoreLevel() {
        SRssiType r{};
        CNetCardStatus::Instance().GetRssi(&r);
        return r.byLevel;
    }
};

// No WM_NETLOGON is sent here. SetUp has left the store in service with signal 80, yet both
// windows still show the no-network line, so the logon message is what makes the panel read the
// store.
TEST_F(StatusPanel, StartsEmptyAndAsksForTheVoiceMailCount) {
    OpenHost();
    EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_DURATION), CString(_T("--")));
    for (int i = 0; i < CStatusDlg::TT_COUNT; ++i)
        EXPECT_EQ(Panel().GetTrafficText(i), CString(_T("--"))) << i;
    EXPECT_EQ(Panel().GetNoNetworkText(), Text(QVIDS_PROMPT_NO_NETWORK));
    EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_OPERATOR), Text(QVIDS_PROMPT_NO_NETWORK));
    EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_DURATION), CString(_T("--")));
    EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_TRAFFIC), CString(_T("--")));
    EXPECT_TRUE(ItemText(Strip(), CPromptDlg::IDC_PROMPT_SYSMODE).IsEmpty());
    // The question reaches the host through the message loop, so it is waited for.
    ASSERT_TRUE(PumpUntil([&] { return !m_host->m_voiceMailAsks.empty(); }));
    EXPECT_EQ(m_host->m_voiceMailAsks.front(), 10000u);
    // The panel shows whatever count it is sent.
    for (WPARAM n : {7u, 0u, 10000u}) {
        Panel().SendMessage(WM_VOICEMAIL_COUNT, n, 0);
        CString want;
        // %d takes an int while WPARAM is wider on 64-bit builds, so the cast is needed for the
        // argument list to be read correctly.
        want.Format(_T("%d"), static_cast<int>(n));
        EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_VOICEMAIL), want);
    }
    // Enter and Esc close neither window.
    Panel().SendMessage(WM_COMMAND, IDCANCEL, 0);
    Strip().SendMessage(WM_COMMAND, IDOK, 0);
    Strip().SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(::IsWindow(Panel().GetSafeHwnd()) && ::IsWindow(Strip().GetSafeHwnd()));
}

// Every label and value keeps clear of the panel's right edge.
TEST_F(StatusPanel, NothingReachesThePanelsRightEdge) {
    OpenHost();
    CRect panel;
    Panel().GetClientRect(&panel);
    // Walks all direct children, so a control added to the panel later is covered without a change
    // here. Hidden ones are skipped.
    for (HWND c = ::GetWindow(Panel().GetSafeHwnd(), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(c))
            continue;
        CRect r;
        ::GetWindowRect(c, &r);
        Panel().ScreenToClient(&r);
        EXPECT_LE(r.right, panel.right - 8) << "control " << ::GetDlgCtrlID(c);
    }
    // The traffic texts are checked by the rectangles the panel reports for them, with the same
    // margin of 8 pixels.
    for (int i = 0; i < CStatusDlg::TT_COUNT; ++i)
        EXPECT_LE(Panel().GetTrafficRect(i).right, panel.right - 8) << "traffic text " << i;
}

TEST_F(StatusPanel, SignalLevelsFollowTheModem) {
    OpenHost();
    // Without the logon message the panel would stay on the no-network line whatever the modem
    // reports.
    Panel().SendMessage(WM_NETLOGON, 0, 0);
    // Both sides of each limit are tried: 0 to 10 gives level 1, 11 to 20 level 2, 21 to 30 level
    // 3, 31 to 50 level 4 and 51 to 100 level 5.
    const struct {
        int percent, level;
    } table[] = {{80, 5}, {0, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 3}, {30, 3}, {31, 4}, {50, 4}, {51, 5}, {100, 5}};
    for (const auto& c : table) {
        Command("signal " + std::to_string(c.percent));
        EXPECT_TRUE(PumpUntil([&] {
            // The store is part of the condition because neighbouring rows share a level: after 0
            // the panel already shows 1, so for 10 the level alone would be met before the event
            // arrived. The strip is checked too, as it gets its level from the panel.
            return StoreLevel() == c.percent && Panel().GetSignalLevel() == c.level && Strip().GetSignal() == c.level;
        })) << c.percent << " gave " << Panel().GetSignalLevel();
        EXPECT_EQ(Panel().GetOperatorText(), CString(_T("KESTRO Network")));
    }
    // Above 100: no bars, and the no-network line in place of the operator.
    Command("event 50051 4b 00 65");
    // The last byte of the event, hexadecimal 65, is the 101 seen in the store. The store keeps
    // the value as received; the panel is what turns it into level 0.
    EXPECT_TRUE(PumpUntil([&] { return StoreLevel() == 101 && Panel().GetSignalLevel() == 0; }));
    EXPECT_EQ(Strip().GetSignal(), 0);
    ::UpdateWindow(Panel().GetSafeHwnd());
    // Taken while the level is still 0; the picture at level 5 follows after the signal is back,
    // and the two are compared.
    const ui::testing::WindowShot shot = ui::testing::Snapshot(Panel().GetSafeHwnd());
    Command("signal 80");
    EXPECT_TRUE(PumpUntil([&] { return Panel().GetSignalLevel() == 5; }));
    ::UpdateWindow(Panel().GetSafeHwnd());
    const ui::testing::WindowShot bars = ui::testing::Snapshot(Panel().GetSafeHwnd());
    const CRect barRect(97, 44, 140, 58);
    // Count with a condition that is always true gives the number of pixels in the rectangle, 43 x
    // 14 = 602. Taking away the equal pixels leaves the differing ones: 580 equal pixels would
    // give 22, just enough for the check below.
    const int differing = bars.Count(barRect, [&](COLORREF) { return true; }) -
                          [&] {
                              int same = 0;
                              for (int y = barRect.top; y < barRect.bottom; ++y)
                                  for (int x = barRect.left; x < barRect.right; ++x)
                                      same += shot.At(x, y) == bars.At(x, y);
                              return same;
                          }();
    EXPECT_GT(differing, 20) << "the bars are drawn at level 5 and not at level 0";
}

// Covers two ways to lose the network, an update message and a disabled device, and the recovery
// from each through real modem events.
TEST_F(StatusPanel, NoServiceShowsTheNoNetworkLine) {
    OpenHost();
    Panel().SendMessage(WM_NETLOGON, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Panel().GetSignalLevel() == 5; }));
    // The card status believes a loss only once it has lasted two minutes; then the store says
    // so and the main window tells the panel.
    Command("service 0");
    // Written into the store by hand so that the test need not wait for the two minutes. The
    // update is sent directly, so the checks below need no pumping.
    CNetCardStatus::Instance().SetSrvStatus(0);
    Panel().SendMessage(WM_NETSTATUS_UPDATE, 0, 0);
    EXPECT_EQ(Panel().GetSignalLevel(), 0);
    EXPECT_TRUE(Panel().GetOperatorText().IsEmpty());
    EXPECT_TRUE(Panel().GetSysModeText().IsEmpty());
    EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_OPERATOR), Text(QVIDS_PROMPT_NO_NETWORK));
    EXPECT_EQ(Strip().GetSignal(), 0);
    SavePicture(Panel().GetSafeHwnd(), "status_panel_no_service.png");
    Command("service 2");
    // This time the change travels the whole way, from the modem through the card status and the
    // host to the panel.
    EXPECT_TRUE(PumpUntil([&] { return Panel().GetSignalLevel() == 5; }));
    EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_OPERATOR), CString(_T("KESTRO Network")));
    // A device that goes away: the main window's WM_NETCARDDISABLE, with the store out of service.
    CNetCardStatus::Instance().SetSrvStatus(0);
    Panel().SendMessage(WM_NETCARDDISABLE, 0, 0);
    EXPECT_EQ(Panel().GetSignalLevel(), 0);
    EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_OPERATOR), Text(QVIDS_PROMPT_NO_NETWORK));
    // The store was put out of service by hand while the modem stayed at 2, so the modem goes
    // through 1 to report 2 as a change again.
    Command("service 1");
    Command("service 2");
    EXPECT_TRUE(PumpUntil([&] { return Panel().GetSignalLevel() == 5; }));
}

// Events arrive and the panel is updated, but the texts stay the same: the operator line comes
// from the resource text and the mode fields stay empty, even when the modem names another
// operator.
TEST_F(StatusPanel, OperatorModeAndRoamingChangesShowTheFixedOperatorLine) {
    OpenHost();
    Panel().SendMessage(WM_NETLOGON, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return Panel().GetSignalLevel() == 5; }));
    // The resource text holds a line break; the line shows it as a blank.
    EXPECT_NE(Text(QVIDS_OPERATOR_NAME).Find(_T('\n')), -1);
    // For the mode commands the store shows that the value has arrived. The others return true and
    // rely on the count of network events alone.
    const struct {
        const char* command;
        std::function<bool()> arrived;
    } steps[] = {
        {"operator 00102 Other Net", [] { return true; }},
        {"mode 8", [] { return CNetCardStatus::Instance().GetSysMode() == 8; }},
        {"roam on", [] { return true; }},
        {"mode 5", [] { return CNetCardStatus::Instance().GetSysMode() == 5; }},
        {"roam off", [] { return true; }},
    };
    for (const auto& s : steps) {
        // Read before the command is given, so an event that arrives during the command is counted
        // as well.
        const int before = m_host->m_netEvents;
        // rfind with position 0 matches only at the start, so this tests that the reply begins
        // with "OK".
        EXPECT_EQ(Command(s.command).rfind("OK", 0), 0u) << s.command;
        EXPECT_TRUE(PumpUntil([&] { return m_host->m_netEvents > before && s.arrived(); })) << s.command;
        EXPECT_EQ(Panel().GetOperatorText(), CString(_T("KESTRO Network"))) << s.command;
        EXPECT_TRUE(Panel().GetSysModeText().IsEmpty()) << s.command;
        EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_OPERATOR), CString(_T("KESTRO Network"))) << s.command;
        EXPECT_TRUE(ItemText(Strip(), CPromptDlg::IDC_PROMPT_SYSMODE).IsEmpty()) << s.command;
    }
}

TEST_F(StatusPanel, DurationAndRatesWhileALinkRuns) {
    OpenHost();
    Panel().SendMessage(WM_NETLOGON, 0, 0);
    // The panel is the data service's RasDial window: the dial only completes through it.
    EXPECT_EQ(Panel().GetSignalLevel(), 5);
    // Returns once bytes have been counted in both directions, so the texts checked below are not
    // those of an idle link.
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Panel().GetSignalLevel(), 5);
    CDataService& ds = CDataService::Instance();
    EXPECT_TRUE(Panel().IsTrafficTimerRunning());
    // Each traffic tick of the service reaches the panel and the strip.
    DSCurTraffic t{};
    // The snapshot t is taken in the same check that compares the panel with it. Once both texts
    // match, pumping stops and the panel cannot move on, so the following lines can compare the
    // other fields with t.
    ASSERT_TRUE(PumpUntil([&] {
        ds.GetCurTraffic(&t);
        return t.qwBytesTotal > 0 && Panel().GetTrafficText(CStatusDlg::TT_TOTAL) == CStatusDlg::FormatTraffic(t.qwBytesTotal, TRUE) &&
               Panel().GetTrafficText(CStatusDlg::TT_VOLUME_SECOND) == CStatusDlg::FormatTraffic(t.qwBytesSecond, TRUE);
    }));
    // Rates are formatted with FALSE and get "bps" appended; volumes are formatted with TRUE and
    // carry their own unit.
    EXPECT_EQ(Panel().GetTrafficText(CStatusDlg::TT_RATE_FIRST), CStatusDlg::FormatTraffic(t.dwRateFirst, FALSE) + _T("bps"));
    EXPECT_EQ(Panel().GetTrafficText(CStatusDlg::TT_RATE_SECOND), CStatusDlg::FormatTraffic(t.dwRateSecond, FALSE) + _T("bps"));
    EXPECT_EQ(Panel().GetTrafficText(CStatusDlg::TT_MAXRATE_SECOND), CStatusDlg::FormatTraffic(t.dwMaxRateSecond, FALSE) + _T("bps"));
    EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_TRAFFIC), Panel().GetTrafficText(CStatusDlg::TT_TOTAL));

    // The duration counts on from the service's connected seconds, one a tick.
    for (int i = 0; i < 3; ++i) {
        // Read before the tick, because the handler shows the counter first and then raises it: at
        // 5 it shows the text for 5 and leaves 6. The timer message is sent by hand and nothing is
        // pumped in the loop, so no real tick can come in between.
        const uint64_t shown = Panel().GetDurationCounter();
        Panel().SendMessage(WM_TIMER, ID_TIMER_STATUS_DURATION, 0);
        EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_DURATION), CStatusDlg::FormatDuration(shown));
        EXPECT_EQ(Panel().GetDurationCounter(), shown + 1);
        EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_DURATION), CStatusDlg::FormatDuration(shown));
    }
    SavePicture(Panel().GetSafeHwnd(), "status_panel_connected.png");
    SavePicture(Strip().GetSafeHwnd(), "status_strip_connected.png");

    // Dormancy appends its text to the running duration.
    Command("data dormant");
    ASSERT_TRUE(PumpUntil([&] { return ds.GetRasOpState() == RASOP_Dormancy; }));
    // Read again, since real ticks may have raised the counter while the wait for dormancy pumped
    // messages.
    const uint64_t shown = Panel().GetDurationCounter();
    Panel().SendMessage(WM_TIMER, ID_TIMER_STATUS_DURATION, 0);
    EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_DURATION),
              CStatusDlg::FormatDuration(shown) + Text(QVIDS_DS_STATUS_DORMANCY));
    // A dormant link still counts as a link, so the timer keeps running.
    EXPECT_TRUE(Panel().IsTrafficTimerRunning());

    Disconnect();
    // The service may reach its disconnected state before the panel has handled the message about
    // it, so the panel is waited for separately.
    EXPECT_TRUE(PumpUntil([&] { return !Panel().IsTrafficTimerRunning(); }));
    EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_DURATION), CString(_T("--")));
    for (int i = 0; i < CStatusDlg::TT_COUNT; ++i)
        EXPECT_EQ(Panel().GetTrafficText(i), CString(_T("--"))) << i;
    EXPECT_EQ(Panel().GetDurationCounter(), 0u);
    EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_DURATION), CString(_T("--")));
    EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_TRAFFIC), CString(_T("--")));
    // A tick that was already queued shows nothing once the link is down.
    Panel().SendMessage(WM_TIMER, ID_TIMER_STATUS_DURATION, 0);
    EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_DURATION), CString(_T("--")));
    SavePicture(Panel().GetSafeHwnd(), "status_panel_disconnected.png");
    SavePicture(Strip().GetSafeHwnd(), "status_strip_disconnected.png");
}

// Fixed numbers through the probe make every text exact, which a running link cannot give.
TEST_F(StatusPanel, TrafficTextsOfAKnownSnapshot) {
    auto* probe = new ProbeStatusDlg;
    // The host takes over the probe and deletes it in CloseHost, so the test must not delete it.
    OpenHost(probe);
    probe->fakeService = true;
    probe->state = RASOP_Connected;
    // 3661 seconds, then the two rates, the two volumes, the two highest rates and the total. The
    // total is the sum of the volumes: 999999 + 1500 = 1001499.
    probe->traffic = {3661, 1500, 125000, 999999, 1500, 48000, 125000, 1001499};
    probe->SendMessage(WM_DS_STATE_CHANGED, RASOP_Connected, 0);
    // Rates are turned from bytes into bits: 1500 x 8 = 12000 gives 12.0Kbps and 48000 x 8 =
    // 384000 gives 384.0Kbps. Volumes stay in bytes with steps of 1000, so 1500 gives 1.5KB, and
    // 999999 is rounded to 1.0MB and not shown as 1000.0KB.
    const struct {
        int which;
        const wchar_t* text;
    } want[] = {
        {CStatusDlg::TT_RATE_FIRST, L"12.0Kbps"},      {CStatusDlg::TT_RATE_SECOND, L"1.0Mbps"},
        {CStatusDlg::TT_VOLUME_FIRST, L"1.0MB"},       {CStatusDlg::TT_VOLUME_SECOND, L"1.5KB"},
        {CStatusDlg::TT_TOTAL, L"1.0MB"},              {CStatusDlg::TT_MAXRATE_FIRST, L"384.0Kbps"},
        {CStatusDlg::TT_MAXRATE_SECOND, L"1.0Mbps"},
    };
    for (const auto& w : want)
        EXPECT_EQ(probe->GetTrafficText(w.which), CString(w.text)) << w.which;
    // The state change shows the duration at once, without waiting for a tick: 3661 = 3600 + 60 +
    // 1.
    EXPECT_EQ(ItemText(*probe, CStatusDlg::IDC_VAL_DURATION), CString(_T("01:01:01")));
    EXPECT_EQ(ItemText(Strip(), CPromptDlg::IDC_PROMPT_TRAFFIC), CString(_T("1.0MB")));

    // Updates count only while the link stands; other states change nothing.
    probe->traffic.qwBytesTotal = 5000;
    // The panel asks GetDSState when a traffic update arrives, so the new total of 5000 is ignored
    // while the answer is disconnecting.
    probe->state = RASOP_Disconnecting;
    probe->SendMessage(WM_DS_TRAFFIC_UPDATE, 0, 0);
    probe->SendMessage(WM_DS_STATE_CHANGED, RASOP_Connecting, 0);
    probe->SendMessage(WM_DS_STATE_CHANGED, RASOP_Disconnecting, 0);
    EXPECT_EQ(probe->GetTrafficText(CStatusDlg::TT_TOTAL), CString(_T("1.0MB")));
    EXPECT_TRUE(probe->IsTrafficTimerRunning());
    // With dormancy as the answer the same update is accepted, and 5000 bytes show as 5.0KB.
    probe->state = RASOP_Dormancy;
    probe->SendMessage(WM_DS_TRAFFIC_UPDATE, 0, 0);
    EXPECT_EQ(probe->GetTrafficText(CStatusDlg::TT_TOTAL), CString(_T("5.0KB")));
    // The counter went to 3662 when 3661 was shown, so this tick shows one second more, now with
    // the dormancy text behind it.
    probe->SendMessage(WM_TIMER, ID_TIMER_STATUS_DURATION, 0);
    EXPECT_EQ(ItemText(*probe, CStatusDlg::IDC_VAL_DURATION), CString(_T("01:01:02")) + Text(QVIDS_DS_STATUS_DORMANCY));
    probe->state = RASOP_Disconnected;
    probe->SendMessage(WM_DS_STATE_CHANGED, RASOP_Disconnected, 0);
    EXPECT_FALSE(probe->IsTrafficTimerRunning());
    EXPECT_EQ(probe->GetTrafficText(CStatusDlg::TT_TOTAL), CString(_T("--")));
}

// The read flag decides whether the message counts as unread: 'N' does, 'Y' does not. Using the
// same id again with 'Y' builds the record that marks the stored message as read.
CSMSRecord UnreadMessage(long id, TCHAR read) {
    CSMSRecord r;
    EXPECT_TRUE(r.SetSMSID(id));
    EXPECT_TRUE(r.SetSMSNum(0));
    EXPECT_TRUE(r.SetBox(_T('R')));
    EXPECT_TRUE(r.SetTime(_T("2007-04-18 09:05:00")));
    r.SetContent(_T("hello"));
    r.SetNumber(_T("13800000000"));
    EXPECT_TRUE(r.SetRead(read));
    EXPECT_TRUE(r.SetDel(_T('N')));
    EXPECT_TRUE(r.SetLock(_T('N')));
    EXPECT_TRUE(r.SetCodeType(_T('U')));
    return r;
}

// A call counts as new with 'Y' and as seen with 'N'; the same id is used to insert the call and
// later to update it.
CCallRecord MissedCall(int id, TCHAR isNew) {
    CCallRecord c;
    EXPECT_TRUE(c.SetID(id));
    EXPECT_TRUE(c.SetCallType(_T('U')));
    EXPECT_TRUE(c.SetTime(_T("2007-04-18 09:05:00")));
    EXPECT_TRUE(c.SetNumber(_T("555")));
    EXPECT_TRUE(c.SetNew(isNew));
    EXPECT_TRUE(c.SetTimeLength(0));
    return c;
}

// Follows the counts down from one message and two calls to nothing. An indicator goes out only
// when its own count reaches 0, and the blinking stops only with the last indicator. At the end no
// unread record is left for the tests that share the database.
TEST_F(StatusPanel, IndicatorsFollowUnreadMessagesAndMissedCalls) {
    WORD err = 0;
    {
        // The lock is held for this block only, so it is free again when the panel does its own
        // counting.
        CDBLockGuard lock(g_DBAPI);
        CSMSRecord sms = UnreadMessage(1, _T('N'));
        ASSERT_TRUE(g_DBAPI.InsertSMS(&sms, &err)) << static_cast<char>(err);
        ASSERT_TRUE(g_DBAPI.InsertCall(MissedCall(1, _T('Y')), &err)) << static_cast<char>(err);
        ASSERT_TRUE(g_DBAPI.InsertCall(MissedCall(2, _T('Y')), &err)) << static_cast<char>(err);
    }
    OpenHost();
    // The counts the panel asked itself for at start.
    ASSERT_TRUE(PumpUntil([&] {
        // Waited for, because the panel counts through a message to itself and not while it is
        // being created.
        return ItemText(Panel(), CStatusDlg::IDC_VAL_NEWSMS) == _T("1") &&
               ItemText(Panel(), CStatusDlg::IDC_VAL_MISSED) == _T("2");
    }));
    EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_REPORT), CString(_T("0")));
    // The modules switch the indicators on as messages and calls come in.
    Panel().SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_NEW_SMS, 1);
    // Switched on by hand, in the place of the modules; the count messages further down are what
    // switch them off.
    Panel().SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_MISSED_CALL, 1);
    EXPECT_EQ(Panel().GetIndicatorBits(), static_cast<DWORD>(CStatusDlg::BIT_NEW_SMS | CStatusDlg::BIT_MISSED_CALL));
    EXPECT_TRUE(Panel().IsBlinking());

    // Read the message: its indicator goes out, the missed calls keep blinking.
    {
        CDBLockGuard lock(g_DBAPI);
        CSMSRecord sms = UnreadMessage(1, _T('Y'));
        // The change in the database alone does not reach the panel; the message sent below makes
        // it count again.
        ASSERT_TRUE(g_DBAPI.UpdateSMS(&sms, &err)) << static_cast<char>(err);
    }
    Panel().SendMessage(WM_SMS_UNREAD_CHANGED, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !Panel().IsIndicatorOn(CStatusDlg::IND_NEW_SMS); }));
    EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_NEWSMS), CString(_T("0")));
    EXPECT_TRUE(Panel().IsIndicatorOn(CStatusDlg::IND_MISSED_CALL));
    EXPECT_TRUE(Panel().IsBlinking());

    // One missed call seen: still one new, still on.
    {
        CDBLockGuard lock(g_DBAPI);
        ASSERT_TRUE(g_DBAPI.UpdateCall(MissedCall(1, _T('N')), &err)) << static_cast<char>(err);
    }
    Panel().SendMessage(WM_MISSED_CALLS_CHANGED, 0, 0);
    // The indicator is expected to stay as it is, so there is no change to wait for. A short pump
    // gives a posted message time to act before the checks.
    ui::testing::Pump(20);
    EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_MISSED), CString(_T("1")));
    EXPECT_TRUE(Panel().IsIndicatorOn(CStatusDlg::IND_MISSED_CALL));
    {
        CDBLockGuard lock(g_DBAPI);
        ASSERT_TRUE(g_DBAPI.UpdateCall(MissedCall(2, _T('N')), &err)) << static_cast<char>(err);
    }
    Panel().SendMessage(WM_MISSED_CALLS_CHANGED, 0, 0);
    // The bits reach 0 only when the last new call has been seen, because the message indicator
    // went out earlier.
    EXPECT_TRUE(PumpUntil([&] { return Panel().GetIndicatorBits() == 0; }));
    EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_MISSED), CString(_T("0")));
    EXPECT_FALSE(Panel().IsBlinking());
    EXPECT_EQ(Panel().GetBlinkColour(), CStatusDlg::kWhite);
}

// A failed count must not be taken for a count of 0, which would put the indicator out.
TEST_F(StatusPanel, ACountThatFailsKeepsWhatIsShown) {
    OpenHost();
    // The first counts have to be finished before the database closes; otherwise the value would
    // never appear.
    ASSERT_TRUE(PumpUntil([&] { return ItemText(Panel(), CStatusDlg::IDC_VAL_NEWSMS) == _T("0"); }));
    Panel().SendMessage(WM_VOICEMAIL_COUNT, 3, 0);
    Panel().SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_NEW_SMS, 1);
    // With the database closed both counts below fail.
    g_DBAPI.CloseDB();
    Panel().SendMessage(WM_SMS_UNREAD_CHANGED, 0, 0);
    Panel().SendMessage(WM_MISSED_CALLS_CHANGED, 0, 0);
    ui::testing::Pump(20);
    WORD err = 0;
    // Opened again before the checks, so the later tests have a database even if one of the
    // expectations fails.
    ASSERT_TRUE(g_DBAPI.InitDB(&err)) << static_cast<char>(err);
    // The database holds no unread message, so a count that succeeded would have given 0 and
    // switched this off. That it is still on shows that the failure was recognised.
    EXPECT_TRUE(Panel().IsIndicatorOn(CStatusDlg::IND_NEW_SMS));
    EXPECT_EQ(ItemText(Panel(), CStatusDlg::IDC_VAL_NEWSMS), CString(_T("0")));
    // The lock was let go: the database is usable at once.
    CDBLockGuard lock(g_DBAPI);
    EXPECT_EQ(g_DBAPI.GetUnreadInboxCount(), 0);
}

// The ticks are sent by hand and nothing is pumped, so the real blink timer cannot change the
// colour between two checks.
TEST_F(StatusPanel, BlinkingAndItsReset) {
    OpenHost();
    CStatusDlg& p = Panel();
    const CRect missed = ChildRect(p, CStatusDlg::IDC_VAL_MISSED);
    // Outstanding painting of the panel and of the count is done first; otherwise the snapshot
    // could still show the previous colour.
    auto redPixels = [&] {
        ::UpdateWindow(p.GetSafeHwnd());
        ::UpdateWindow(::GetDlgItem(p.GetSafeHwnd(), CStatusDlg::IDC_VAL_MISSED));
        return ui::testing::Snapshot(p.GetSafeHwnd()).Count(missed, Reddish);
    };
    // Other kinds are ignored, and every answer is 1.
    EXPECT_EQ(p.SendMessage(WM_STATUS_INDICATOR, 0, 1), 1);
    // Neither 0 nor 4 matches an indicator, so no bit is set and the blinking does not start.
    EXPECT_EQ(p.SendMessage(WM_STATUS_INDICATOR, 4, 1), 1);
    EXPECT_EQ(p.GetIndicatorBits(), 0u);
    EXPECT_FALSE(p.IsBlinking());

    EXPECT_EQ(p.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_MISSED_CALL, 1), 1);
    EXPECT_TRUE(p.IsBlinking());
    // Blinking starts in white, and only the first tick turns it red.
    EXPECT_EQ(p.GetBlinkColour(), CStatusDlg::kWhite);
    // Without red pixels here, those found after the tick can only come from the blink colour.
    EXPECT_EQ(redPixels(), 0);
    p.SendMessage(WM_TIMER, ID_TIMER_STATUS_BLINK, 0);
    EXPECT_EQ(p.GetBlinkColour(), CStatusDlg::kRed);
    EXPECT_GT(redPixels(), 0) << "the missed-call count is drawn in the blink colour";
    // Switching on what is on changes nothing.
    p.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_MISSED_CALL, 1);
    // Red has to survive: starting the blinking afresh would have put the colour back to white.
    EXPECT_EQ(p.GetBlinkColour(), CStatusDlg::kRed);

    // Off for the messages while the missed calls blink: white for both, the calls go on.
    p.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_NEW_SMS, 1);
    p.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_NEW_SMS, 0);
    // Switching one indicator off resets the shared colour even though another is still on. The
    // timer goes on, so the next tick turns it red again.
    EXPECT_EQ(p.GetBlinkColour(), CStatusDlg::kWhite);
    EXPECT_TRUE(p.IsIndicatorOn(CStatusDlg::IND_MISSED_CALL));
    EXPECT_TRUE(p.IsBlinking());
    p.SendMessage(WM_TIMER, ID_TIMER_STATUS_BLINK, 0);
    EXPECT_EQ(p.GetBlinkColour(), CStatusDlg::kRed);
    // Off for what is off changes nothing.
    p.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_SMS_REPORT, 0);
    EXPECT_EQ(p.GetBlinkColour(), CStatusDlg::kRed);

    // The last indicator goes out while the colour is red, so both the colour and the painted text
    // have to return to white.
    p.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_MISSED_CALL, 0);
    EXPECT_FALSE(p.IsBlinking());
    EXPECT_EQ(p.GetBlinkColour(), CStatusDlg::kWhite);
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(StatusPanel, PumpingTimersKeepsTheBlinkGoing) {
    OpenHost();
    CStatusDlg& p = Panel();
    // The timer starts here with the colour white.
    p.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_SMS_REPORT, 1);
    // Long work on this thread: the blink timer falls due while nothing is pumped.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // Lets the panel handle its due timers without the test running the message loop. One blink
    // tick turns white into red.
    p.SendMessage(WM_PUMP_TIMERS, 0, 0);
    EXPECT_EQ(p.GetBlinkColour(), CStatusDlg::kRed);
}

// Calls the layout directly for all four combinations on one panel, so rows that were hidden or
// moved by one case also have to come back correctly in the next.
TEST_F(StatusPanel, IndicatorRowsFollowTheModules) {
    auto* probe = new ProbeStatusDlg;
    OpenHost(probe);
    const int rows[] = {CStatusDlg::IDC_LBL_NEWSMS, CStatusDlg::IDC_VAL_NEWSMS,   CStatusDlg::IDC_LBL_REPORT,
                        CStatusDlg::IDC_VAL_REPORT, CStatusDlg::IDC_LBL_VOICEMAIL, CStatusDlg::IDC_VAL_VOICEMAIL};
    // The first message row is at 326 = 307 + 19 below the missed calls and moves up to 307 when
    // that row is hidden. Where smsTop is 0 the rows are hidden and their place is not checked.
    const struct {
        BOOL callLog, sms;
        int smsTop;
    } cases[] = {{TRUE, TRUE, 326}, {FALSE, TRUE, 307}, {TRUE, FALSE, 0}, {FALSE, FALSE, 0}};
    for (const auto& c : cases) {
        probe->LayoutIndicators(c.callLog, c.sms);
        EXPECT_EQ(Visible(*probe, CStatusDlg::IDC_LBL_MISSED), c.callLog == TRUE);
        EXPECT_EQ(Visible(*probe, CStatusDlg::IDC_VAL_MISSED), c.callLog == TRUE);
        if (c.callLog) {
            EXPECT_EQ(ChildRect(*probe, CStatusDlg::IDC_LBL_MISSED), CRect(9, 307, 119, 322));
            EXPECT_EQ(ChildRect(*probe, CStatusDlg::IDC_VAL_MISSED), CRect(134, 307, 204, 322));
        }
        // The labels and values of the three message rows are shown or hidden together.
        for (int id : rows)
            EXPECT_EQ(Visible(*probe, id), c.sms == TRUE) << id;
        if (c.sms) {
            EXPECT_EQ(ChildRect(*probe, CStatusDlg::IDC_LBL_NEWSMS), CRect(9, c.smsTop, 119, c.smsTop + 15));
            // Rows are 15 pixels high and 19 apart. With smsTop 326 the report row starts at 345
            // and the voice mail row at 364.
            EXPECT_EQ(ChildRect(*probe, CStatusDlg::IDC_VAL_REPORT), CRect(134, c.smsTop + 19, 204, c.smsTop + 34));
            // As wide as the other values: 110 pixels would run past the panel's edge.
            EXPECT_EQ(ChildRect(*probe, CStatusDlg::IDC_VAL_VOICEMAIL), CRect(134, c.smsTop + 38, 204, c.smsTop + 53));
        }
    }
}

TEST_F(StatusPanel, RussianLabelsAreWider) {
    const std::string shipped = ReadFile("SysConfig.dat");
    std::string russian = shipped;
    const size_t at = russian.find("Russian=0");
    ASSERT_NE(at, std::string::npos);
    // Both texts have nine characters, so nothing else in the file moves.
    russian.replace(at, 9, "Russian=1");
    WriteFile("SysConfig.dat", russian);
    OpenHost();
    // Restored as soon as the panel has been created and before any check, so that the second host
    // below and the later tests find the shipped language.
    WriteFile("SysConfig.dat", shipped);
    EXPECT_EQ(Panel().GetLabelWidening(), 14);
    // The right edge of the label moves by the widening: 66 + 14 = 80.
    EXPECT_EQ(ChildRect(Panel(), CStatusDlg::IDC_LBL_DURATION), CRect(9, 139, 80, 154));
    EXPECT_EQ(ChildRect(Panel(), CStatusDlg::IDC_VAL_DURATION), CRect(79, 139, 219, 154));
    EXPECT_EQ(ChildRect(Panel(), CStatusDlg::IDC_LBL_REPORT).Width(), 112);
    CloseHost();
    // A new panel is created with the restored file in place and lays its labels out without
    // widening.
    OpenHost();
    EXPECT_EQ(Panel().GetLabelWidening(), 0);
    EXPECT_EQ(ChildRect(Panel(), CStatusDlg::IDC_LBL_DURATION), CRect(9, 139, 66, 154));
}

// A strip object may exist before its window does. The panel must drop such a strip and still work
// by itself.
TEST_F(StatusPanel, WithoutAStripWindowThePanelFeedsNone) {
    OpenHost();
    CPromptDlg unborn;
    Panel().SetPromptDlg(&unborn);
    // The strip the host had set is gone as well: a strip without a window replaces it with none.
    EXPECT_EQ(Panel().GetPromptDlg(), nullptr);
    Panel().SendMessage(WM_NETLOGON, 0, 0);
    EXPECT_EQ(Panel().GetSignalLevel(), 5);
    // The level went to the panel only; the strip object was never told.
    EXPECT_EQ(unborn.GetSignal(), 0);
    Panel().SetPromptDlg(&Strip());
    EXPECT_EQ(Panel().GetPromptDlg(), &Strip());
}

TEST_F(StatusPanel, AnswersTheQueryForItsRectangle) {
    OpenHost();
    // lParam names the window that gets the answer. The host's OnStatusRect has stored it by the
    // time this returns, so the size is checked without pumping.
    Panel().SendMessage(WM_QUERY_STATUS_RECT, 0, reinterpret_cast<LPARAM>(m_host->GetSafeHwnd()));
    ASSERT_EQ(m_host->m_statusRects.size(), 1u);
    CRect r;
    Panel().GetWindowRect(&r);
    // Both rectangles are in screen coordinates.
    EXPECT_EQ(m_host->m_statusRects[0], r);
    // The width the host gave the panel in OnInitDialog.
    EXPECT_EQ(r.Width(), 218);
}

TEST_F(StatusPanel, StripSignalTable) {
    OpenHost();
    CPromptDlg& s = Strip();
    const CRect rc = s.GetSignalRect();
    EXPECT_EQ(rc, CRect(59, 37, 121, 56));
    // Paints at once after setting the level, so each snapshot shows the level it was taken for.
    auto shot = [&](BYTE level) {
        s.SetSignal(level);
        ::UpdateWindow(s.GetSafeHwnd());
        return ui::testing::Snapshot(s.GetSafeHwnd());
    };
    // The picture without bars is the reference for all levels.
    const ui::testing::WindowShot empty = shot(0);
    // Counts the pixels in the signal area, 62 x 19 = 1178, that differ from the reference.
    auto differs = [&](const ui::testing::WindowShot& w) {
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                n += w.At(x, y) != empty.At(x, y);
        return n;
    };
    // Runs past the end of the table on purpose: 1 to 5 are drawn, while 0, 6 and 7 read back as 0
    // and must give exactly the empty picture. As 6 follows 5, this also shows that the old bars
    // are erased.
    for (int level = 0; level <= 7; ++level) {
        const ui::testing::WindowShot w = shot(static_cast<BYTE>(level));
        const bool drawn = level >= 1 && level <= 5;
        EXPECT_EQ(s.GetSignal(), drawn ? level : 0) << level;
        if (drawn)
            EXPECT_GT(differs(w), 10) << level;
        else
            EXPECT_EQ(differs(w), 0) << level;
    }
    // From here on the strip is only filled with sample values for the picture; nothing further is
    // checked.
    s.SetSignal(5);
    s.SetOperatorName(_T("KESTRO Network"));
    s.SetDuration(_T("01:02:03"));
    s.SetTraffic(_T("12.5MB"));
    SavePicture(s.GetSafeHwnd(), "status_strip_set.png");
}

}  // namespace
}  // namespace statustest
