// Incoming-call alerting: the ring tone and its fall-backs, the pop-up and what it says, a
// second caller, and the waiting call offered during a talk.
#include "CallPageFixture.h"

#include <filesystem>
#include <fstream>

namespace calltest {
namespace {

namespace uit = ui::testing;

// The program folder is shared by the whole suite, so whatever a test here changes in the ini file
// or among the sound files has to be undone before the next one runs. TearDown does that even when
// an ASSERT has left the test half way.
class CallAlertTest : public CallPageFixture {
protected:
    void TearDown() override
    {
        // A null value makes WritePrivateProfileString delete the key, which brings back the state
        // of a folder without these settings.
        SetMainSet(L"CallVoicePath", nullptr);
        SetMainSet(L"CallHaveWnd", nullptr);
        // With the error code passed in, a failed rename does not throw, so the base TearDown
        // below still runs.
        std::error_code ec;
        if (fs::exists(s_dir / "callvoice.wav.away"))
            fs::rename(s_dir / "callvoice.wav.away", s_dir / "callvoice.wav", ec);
        CallPageFixture::TearDown();
    }
    static void SetMainSet(LPCTSTR key, LPCTSTR value)
    {
        // The full path matters: given a bare file name, WritePrivateProfileString would use the
        // Windows folder instead.
        const CString ini = CString::FromUtf8((s_dir / "DataCardInfo.ini").string());
        ::WritePrivateProfileString(L"MainSet", key, value, ini);
    }
    static CString InFolder(const char* name) { return CString::FromUtf8((s_dir / name).string()); }
    // Reduces the log to message numbers, so that one comparison checks both which commands were
    // sent and their order.
    std::vector<UINT> CommandMessages() const
    {
        std::vector<UINT> out;
        for (const NotifierCommand& c : page->commands)
            out.push_back(c.message);
        return out;
    }
    // Skips the three characters of "OK " and reads the digits after them: "OK 12" gives 12. A
    // reply without a number there makes stoul throw, which fails the test.
    uint32_t Handle(const std::string& reply) { return static_cast<uint32_t>(std::stoul(reply.substr(3))); }
};

// Each round changes the setting or the files, asks the page for the path, then rings to see that
// the sound played agrees with it. The file gone.wav is not created at any point.
TEST_F(CallAlertTest, TheRingToneFallsBackToTheShippedOne)
{
    ASSERT_TRUE(fs::exists(s_dir / "callvoice.wav")) << "the shipped ring tone";
    fs::copy_file(s_dir / "callvoice.wav", s_dir / "mine.wav", fs::copy_options::overwrite_existing);
    struct Case {
        const char* what;
        LPCTSTR configured;   // nullptr: no key
        bool shippedThere;
        CString expected;
    };
    const Case cases[] = {
        {"configured and there", L"mine.wav", true, InFolder("mine.wav")},
        {"configured and missing", L"gone.wav", true, InFolder("callvoice.wav")},
        {"not configured", nullptr, true, InFolder("callvoice.wav")},
        {"neither there", L"gone.wav", false, CString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting takes a full path, so the bare name is placed in the test's folder first; a
        // null entry deletes the key that the round before wrote.
        SetMainSet(L"CallVoicePath", c.configured != nullptr ? InFolder(CString(c.configured).Utf8().c_str()).GetString()
                                                             : nullptr);
        // The file is moved aside, not deleted, so that it can come back at the end of the round
        // or, after a failed ASSERT, in TearDown.
        if (!c.shippedThere)
            fs::rename(s_dir / "callvoice.wav", s_dir / "callvoice.wav.away");
        EXPECT_EQ(CCallDlg::GetRingPath(), c.expected);

        // The recording goes on across the rounds, so each one counts from where the last one
        // ended.
        const size_t before = sound->Passes().size();
        ASSERT_NO_FATAL_FAILURE(Ring("5550199"));
        // This is a copy and does not grow; the check after the first pass has ended has to ask
        // the backend again.
        const auto passes = sound->Passes();
        if (c.expected.IsEmpty()) {
            EXPECT_EQ(passes.size(), before) << "no sound";
            EXPECT_FALSE(page->GetRingWave().IsPlaying());
        } else {
            ASSERT_EQ(passes.size(), before + 1);
            EXPECT_EQ(CString::FromUtf8(passes.back().path), c.expected);
            // Ending one pass must start another: from before = 0 the count goes to 1 with the
            // ring and to 2 here.
            ASSERT_TRUE(sound->Finish(true));   // the tone loops while the call rings
            uit::Pump(20);
            EXPECT_EQ(sound->Passes().size(), before + 2);
            EXPECT_TRUE(page->GetRingWave().IsPlaying());
        }
        EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Incoming) << "offered either way";
        // The call is ended so that the next round starts from an idle page.
        Press(CCallDlg::IDC_CALL_CUT);
        Settle();
        EXPECT_FALSE(page->GetRingWave().IsPlaying());
        EXPECT_EQ(sound->RunningCount(), 0u);
        if (!c.shippedThere)
            fs::rename(s_dir / "callvoice.wav.away", s_dir / "callvoice.wav");
    }
    fs::remove(s_dir / "mine.wav");
}

// The second word of the arguments decides the line shown. Number 5550199 belongs to a contact,
// yet with "withheld" or "unavailable" neither the name nor the number may appear, and the stored
// record has an empty number.
TEST_F(CallAlertTest, ThePopUpNamesTheCallerAsTheContactsKnowHim)
{
    AddContact(L"Anna Berg", L"5550199");
    struct Case {
        const char* args;
        CString line;
        LPCTSTR stored;
    };
    const Case cases[] = {
        {"5550199", L"Anna Berg", L"5550199"},
        {"5550123", L"5550123", L"5550123"},
        {"5550199 withheld", Res(QVIDS_CALL_NUMBER_RESTRICT), L""},
        {"5550199 unavailable", Res(QVIDS_CALL_NUMBER_UNKNOWN), L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The three logs are emptied each round because the checks below use fixed positions and
        // exact counts. Left alone, the second round would find the first round's commands at
        // positions 0 and 1.
        page->commands.clear();
        m_main.got.clear();
        m_main.records.clear();
        ASSERT_NO_FATAL_FAILURE(Ring(c.args));
        EXPECT_EQ(CommandMessages(),
                  (std::vector<UINT>{WM_CALL_NOTIFY_ALWAY, WM_CALL_NOTIFY_SETCANCELBTN, WM_CALL_NOTIFY_SHOW}));
        EXPECT_EQ(page->commands[0].wParam, 1u) << "stays until the page hides it";
        // The parameter is the bitmap's resource id itself, so the value is compared and not a
        // text behind it.
        EXPECT_EQ(page->commands[1].wParam, reinterpret_cast<WPARAM>(QVIDB_CALL_BITMAP_REFUSE));
        const auto shows = page->Shows();
        ASSERT_EQ(shows.size(), 1u);
        EXPECT_EQ(shows[0].show.strTitle, Res(QVIDS_CALL_NEW));
        EXPECT_EQ(shows[0].show.strLine1, c.line);
        EXPECT_TRUE(shows[0].show.strLine2.IsEmpty());
        EXPECT_EQ(shows[0].show.dwStay, 6000u);
        // The SMS page holds its own alert back until the ring stops.
        EXPECT_EQ(m_main.Count(WM_CALL_INCOMING), 1);
        EXPECT_EQ(m_main.Count(WM_CALL_RING_STOP), 0);
        // Sent straight to the page in place of the pop-up's button, since the commands do not
        // reach the real pop-up in this test. Settle then lets the modem's answer to the rejection
        // arrive.
        page->SendMessage(WM_NOTIFIER_CANCEL);   // Reject
        Settle();
        // Repeated stop messages are accepted; what counts is that at least one comes after the
        // rejection.
        EXPECT_GE(m_main.Count(WM_CALL_RING_STOP), 1);
        EXPECT_EQ(page->commands.back().message, WM_CALL_NOTIFY_HIDE);
        ASSERT_EQ(m_main.records.size(), 1u);
        EXPECT_STREQ(m_main.records[0].GetNumber(), c.stored);
    }
}

// The call starts under 5550199, which no contact has, and the later event brings a number that is
// Carl's. Number, name, record and pop-up must all follow it, without a new call being made.
TEST_F(CallAlertTest, TheCallersIdentityRefreshesARingingCall)
{
    AddContact(L"Carl", L"5550188");
    const std::string reply = Command("call in 5550199");
    Settle();
    CallerId(Handle(reply), "5550188");
    EXPECT_EQ(page->GetCallName(), CString(L"Carl"));
    EXPECT_EQ(page->GetCallNumber(), CString(L"5550188"));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NAME), CString(L"Carl"));
    EXPECT_STREQ(page->GetCallRecord().GetName(), L"Carl");
    const auto shows = page->Shows();
    // The first show came with the ring, the second with the new identity.
    ASSERT_EQ(shows.size(), 2u);
    EXPECT_EQ(shows[1].show.strLine1, CString(L"Carl"));
    // Withheld: no look-up, the page says so.
    CallerId(Handle(reply), "5550188", 1);
    // Carl is still stored under the number in this event, so an empty name shows that the
    // presentation value took priority over the contacts.
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NUMBER), Res(QVIDS_CALL_NUMBER_RESTRICT));
    EXPECT_TRUE(page->GetCallName().IsEmpty());
    Press(CCallDlg::IDC_CALL_CUT);
}

// The page is already open when the key is written, so these checks hold only if the setting is
// read when a call comes in, not when the page is made.
TEST_F(CallAlertTest, WithoutThePopUpTheCallStillRings)
{
    SetMainSet(L"CallHaveWnd", L"0");
    ASSERT_NO_FATAL_FAILURE(Ring("5550199"));
    EXPECT_TRUE(page->Shows().empty());
    EXPECT_TRUE(page->GetRingWave().IsPlaying());
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_NEW));
    Press(CCallDlg::IDC_CALL_CUT);
    // A value that is not 0 shows it.
    SetMainSet(L"CallHaveWnd", L"1");
    ASSERT_NO_FATAL_FAILURE(Ring("5550199"));
    // One show in total, which belongs to the second ring, as the first one added none.
    EXPECT_EQ(page->Shows().size(), 1u);
    Press(CCallDlg::IDC_CALL_CUT);
}

// The second call has to be ended without touching the first: same handle, still ringing, and no
// further pop-up.
TEST_F(CallAlertTest, ASecondCallerIsEndedWhileTheFirstKeepsRinging)
{
    const std::string first = Command("call in 5550199");
    Settle();
    // The export's count is a running total, so the test looks at the difference.
    const uint32_t ends = Calls("CMEndCall");
    ASSERT_EQ(Command("call second 5550188").rfind("OK", 0), 0u);
    Settle();
    EXPECT_EQ(Calls("CMEndCall"), ends + 1);
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Incoming);
    EXPECT_EQ(page->GetCallHandle(), Handle(first));
    EXPECT_TRUE(page->GetRingWave().IsPlaying());
    EXPECT_EQ(page->Shows().size(), 1u);
    // The list must hold just the first call, as handle, state and number: handle 1 would read "OK
    // 1:incoming:5550199".
    EXPECT_EQ(Command("call list"), "OK " + std::to_string(Handle(first)) + ":incoming:5550199");
    Press(CCallDlg::IDC_CALL_CUT);
}

// Follows one waiting caller through offer, repeated offer, expiry and new offer. The number of
// legs tells whether an event was taken as the same offer or as a new one: it goes 2, 2, 3.
TEST_F(CallAlertTest, AWaitingCallerIsOfferedOnceAndMissedWhenLeftAlone)
{
    AddContact(L"Dora", L"5550177");
    ASSERT_NO_FATAL_FAILURE(Talk(L"5550100"));
    // Dialling may have sent commands of its own, and the checks below count from position 0.
    page->commands.clear();
    const std::string reply = Command("call in 5550177");
    Settle();
    // One leg is the talk, the other the waiting caller.
    ASSERT_EQ(page->GetCallLegs().size(), 2u);
    EXPECT_EQ(CommandMessages(),
              (std::vector<UINT>{WM_CALL_NOTIFY_ALWAY, WM_CALL_NOTIFY_SETCANCELBTN, WM_CALL_NOTIFY_SHOW}));
    EXPECT_EQ(page->commands[0].wParam, 0u) << "the offer runs out by itself";
    EXPECT_EQ(page->commands[1].wParam, reinterpret_cast<WPARAM>(QVIDB_CALL_IGNORE));
    auto shows = page->Shows();
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].show.strTitle, Res(QVIDS_CALL_HOLD_STR));
    EXPECT_EQ(shows[0].show.strLine1, CString(L"Dora"));
    EXPECT_EQ(shows[0].show.dwStay, CCallDlg::kWaitingStayMs);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_HOLD_STR));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NAME), CString(L"Dora"));
    EXPECT_FALSE(::IsWindowEnabled(Item(CCallDlg::IDC_CALL_NUMBER)));
    const CCallRecord& leg = page->GetCallLegs().back().record;
    // The leg counts as missed from the moment it is offered, so an offer that simply runs out
    // needs no change of type.
    EXPECT_EQ(leg.GetCallType(), DB_CALL_MISSED);
    EXPECT_EQ(leg.GetNew(), L'Y');
    EXPECT_STREQ(leg.GetName(), L"Dora");

    // The same caller again: shown again, still one leg.
    CallerId(Handle(reply), "5550177");
    EXPECT_EQ(page->Shows().size(), 2u);
    EXPECT_EQ(page->GetCallLegs().size(), 2u);

    // Its offer runs out: missed, and the display is back with the party of the talk.
    page->SendMessage(WM_NOTIFIER_CLOSED);
    // The closing message was sent by the test, as the pop-up has not been given the offer and
    // cannot report its end.
    EXPECT_FALSE(page->IsWaitingShown());
    EXPECT_EQ(page->GetCallLegs().back().record.GetCallType(), DB_CALL_MISSED);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_TALKING));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NUMBER), CString(L"5550100"));
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Talking);

    // A new offer of the same caller after that is a new leg.
    CallerId(Handle(reply), "5550177");
    EXPECT_EQ(page->GetCallLegs().size(), 3u);
    Press(CCallDlg::IDC_CALL_CUT);
    Settle();
    // Cutting the talk hands over one record per leg: the talk, the expired offer and the one
    // still open.
    EXPECT_EQ(m_main.records.size(), 3u);
}

// Here the commands go through to the real pop-up window on its own thread. Its appearance and
// disappearance therefore have to be waited for, up to 5 seconds each.
TEST_F(CallAlertTest, ThePopUpOfAnIncomingCall)
{
    AddContact(L"Anna Berg", L"5550199");
    page->forward = true;
    ASSERT_TRUE(page->GetNotifyThread().IsRunning());
    const HWND popup = page->GetNotifyThread().m_wndNotifier.GetSafeHwnd();
    ASSERT_NO_FATAL_FAILURE(Ring("5550199"));
    ASSERT_TRUE(uit::PumpUntil([&] { return ::IsWindowVisible(popup) != FALSE; }, 5000));
    // The window counts as visible while it is still sliding, so the picture waits for the
    // movement to end.
    uit::Pump(900);   // slid in
    EXPECT_TRUE(uit::SaveWindowPng(popup, PicturePath("call_incoming_popup.png").c_str()));
    Press(CCallDlg::IDC_CALL_CUT);
    EXPECT_TRUE(uit::PumpUntil([&] { return !::IsWindowVisible(popup); }, 5000));
}

}  // namespace
}  // namespace calltest
