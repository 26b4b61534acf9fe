// The call page's state machine, driven through the window layer against the virtual modem.
#include "CallFixture.h"

#include "call/CallDlg.h"
#include "framework/Messages.h"
#include "framework/QVMsg.h"

#include <cstring>
#include <memory>
#include <thread>

namespace calltest {
namespace {

namespace uit = ui::testing;

// Drives the page through its controls and the messages it handles, while text commands sent with
// Command play the network's side on the virtual modem. Each command or click is followed by
// Settle or Advance, which let the resulting events reach the page, and only then is its state
// read. What the page reports to the main window is collected in m_main, so a test can check
// records and notices as well as the state. DialOut stops at Dialout and DialAndAnswer goes on to
// Talking.
class CallPageTest : public OpenPageTest<CCallDlg> {
protected:
    // Types the number and dials it; the page waits for the originate event then.
    void DialOut(LPCTSTR number)
    {
        // Typing alone moves the page to Typing. The checks before and after the button keep a
        // failure to take the digits apart from a failure to dial.
        uit::Type(Item(CCallDlg::IDC_CALL_NUMBER), number);
        ASSERT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Typing);
        Click(CCallDlg::IDC_CALL_DIAL);
        ASSERT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Dialout);
    }
    void DialAndAnswer(LPCTSTR number)
    {
        DialOut(number);
        Advance(300);   // originate and confirm
        ASSERT_EQ(Command("call answer"), "OK");
        Settle();
        ASSERT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Talking);
    }
    // Sends the talk timer's message by hand, one for each second. The page's own count goes up
    // while the modem's time stands still, so the two counts can be made to differ on purpose.
    void TalkClock(int seconds)
    {
        for (int i = 0; i < seconds; ++i)
            page->SendMessage(WM_TIMER, CCallDlg::TIMER_TALK_CLOCK);
    }
    // Returns the number that follows "OK " in the modem's reply, or 0 when nothing follows. rfind
    // with position 0 can match only at the start, so it serves as a prefix test. The check is an
    // EXPECT because a gtest ASSERT can't be used in a function that returns a value.
    uint32_t Incoming(const std::string& args)
    {
        const std::string reply = Command("call in " + args);
        EXPECT_EQ(reply.rfind("OK ", 0), 0u) << reply;
        Settle();
        return reply.size() > 3 ? static_cast<uint32_t>(std::stoul(reply.substr(3))) : 0;
    }
    // The pairs come in the order in which they were sent, so a test can compare the whole history
    // and not just the last status.
    std::vector<std::pair<WPARAM, LPARAM>> HostStatus() const { return m_main.Params(WM_HOSTSTATUS_UPDATE); }
};

using Pair = std::pair<WPARAM, LPARAM>;

TEST_F(CallPageTest, ADialledCallGoesThroughEveryStateToItsRecord)
{
    EXPECT_TRUE(uit::SaveWindowPng(page->GetSafeHwnd(), PicturePath("call_idle.png").c_str()));
    DialOut(L"5550100");
    EXPECT_EQ(HostStatus(), (std::vector<Pair>{{2, 2}}));
    // The 300 ms of DialAndAnswer are split here: the originate event has arrived after 100 ms and
    // the confirmation after 200 more. One single step would skip past the Orig state unseen.
    Advance(100);
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Orig);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_DIALING));
    EXPECT_TRUE(uit::SaveWindowPng(page->GetSafeHwnd(), PicturePath("call_dialling.png").c_str()));
    Advance(200);
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Conf);
    ASSERT_EQ(Command("call answer"), "OK");
    Settle();
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Talking);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_TALKING));
    EXPECT_TRUE(uit::SaveWindowPng(page->GetSafeHwnd(), PicturePath("call_talking.png").c_str()));
    // The box opens inside EnableClose, so its answer has to be queued before the call.
    uit::ExpectMessageBox(IDOK, Res(QVIDS_CALL_TALKING_NO_CLOSE));
    EXPECT_FALSE(page->EnableClose());
    // 7000 ms of modem time must come out as a length of 7 seconds in the record.
    Advance(7000);
    ASSERT_EQ(Command("call hangup"), "OK");
    Settle();
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
    ASSERT_EQ(m_main.records.size(), 1u);
    EXPECT_EQ(m_main.records[0].GetCallType(), DB_CALL_DIALLED);
    EXPECT_EQ(m_main.records[0].GetNew(), L'N');
    EXPECT_EQ(m_main.records[0].GetTimeLength(), 7);
    EXPECT_STREQ(m_main.records[0].GetNumber(), L"5550100");
    EXPECT_EQ(StoredCalls().size(), 1u);
    // busy at the dial-out and at the confirm, idle at the end
    EXPECT_EQ(HostStatus(), (std::vector<Pair>{{2, 2}, {2, 2}, {2, 2}, {1, 2}}));
    // The main window is told once that the calls changed, although this call was not missed. The
    // indicator stays off because nothing new waits for the user.
    EXPECT_EQ(m_main.Count(WM_MISSED_CALLS_CHANGED), 1);
    EXPECT_EQ(m_main.Count(WM_INDICATOR_ON), 0);
}

// One row for each state in which Cut can be pressed. A call leaves a record from the originate
// event on: cut at 0 ms it leaves none, cut at 100 ms it leaves one of 0 seconds.
TEST_F(CallPageTest, CutInEachStateEndsTheCallAndStoresWhatItShould)
{
    struct Case {
        const char* what;
        int advance;       // after the dial-out; -1: only typed
        bool answer;
        int talk;
        // Records expected after the cut; seconds is looked at only when this is 1.
        size_t records;
        int seconds;
    };
    const Case cases[] = {
        {"typing", -1, false, 0, 0, 0},
        {"dial-out", 0, false, 0, 0, 0},
        {"originating", 100, false, 0, 1, 0},
        {"confirmed", 300, false, 0, 1, 0},
        {"talking", 300, true, 4, 1, 4},
    };
    // All rows run on the same page, so each must end in Idle for the next one to type its number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_main.records.clear();
        // The call counter runs on through the rows, so the difference is compared and not the
        // total.
        const uint32_t endsBefore = Calls("CMEndCall");
        if (c.advance < 0) {
            uit::Type(Item(CCallDlg::IDC_CALL_NUMBER), L"5550100");
            ASSERT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Typing);
        } else {
            DialOut(L"5550100");
            // For the dial-out row this is Advance(0): the originate event is not due yet and the
            // page is still in Dialout when it is cut.
            Advance(static_cast<uint32_t>(c.advance));
            if (c.answer) {
                ASSERT_EQ(Command("call answer"), "OK");
                Settle();
            }
            TalkClock(c.talk);
        }
        Click(CCallDlg::IDC_CALL_CUT);
        // Checked before Settle: the page goes idle on the button itself and does not wait for the
        // device's end event.
        EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
        // A number that was only typed has no call on the device, so nothing may be ended there.
        EXPECT_EQ(Calls("CMEndCall") - endsBefore, c.advance < 0 ? 0u : 1u);
        Settle();   // the device's own end event is dropped
        // Counted after the late end event, so a second record made by that event would show up
        // here.
        ASSERT_EQ(m_main.records.size(), c.records);
        if (c.records == 1) {
            EXPECT_EQ(m_main.records[0].GetCallType(), DB_CALL_DIALLED);
            EXPECT_EQ(m_main.records[0].GetTimeLength(), c.seconds);
        }
        // A bare "OK" means that the modem lists no call any more.
        EXPECT_EQ(Command("call list"), "OK");
    }
}

TEST_F(CallPageTest, ARefusedCallIsReceivedAndAMissedOneTurnsTheIndicatorOn)
{
    Incoming("5550199");
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Incoming);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_NEW));
    EXPECT_EQ(m_main.Count(WM_CALL_INCOMING), 1);
    EXPECT_TRUE(uit::SaveWindowPng(page->GetSafeHwnd(), PicturePath("call_ringing.png").c_str()));
    // Cut on a ringing call refuses it. The user has seen the call, so it is kept as answered with
    // the new mark 'N', not as missed.
    Click(CCallDlg::IDC_CALL_CUT);
    Settle();
    ASSERT_EQ(m_main.records.size(), 1u);
    EXPECT_EQ(m_main.records[0].GetCallType(), DB_CALL_ANSWERED);
    EXPECT_EQ(m_main.records[0].GetNew(), L'N');
    // At least one stop is asked for, since the ringing may be stopped from more than one place on
    // the way to Idle.
    EXPECT_GE(m_main.Count(WM_CALL_RING_STOP), 1);

    Incoming("5550198");
    // Nobody touches this call during the 30 seconds, which makes it a missed one with the new
    // mark 'Y'.
    Advance(30000);   // the caller gives up
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
    ASSERT_EQ(m_main.records.size(), 2u);
    EXPECT_EQ(m_main.records[1].GetCallType(), DB_CALL_MISSED);
    EXPECT_EQ(m_main.records[1].GetNew(), L'Y');
    // The whole list is compared: a single pair shows that the missed call turned the indicator on
    // and that the refused call before it did not.
    EXPECT_EQ(m_main.Params(WM_INDICATOR_ON), (std::vector<Pair>{{1, 0}}));
}

TEST_F(CallPageTest, AnAnsweredCallIsTakenThroughTheDialButton)
{
    Incoming("5550199");
    Click(CCallDlg::IDC_CALL_DIAL);
    Settle();   // the connect event
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Talking);
    EXPECT_EQ(m_main.Count(WM_SWITCHWINDOWS), 2);   // the answer, then the connect
    // These three seconds exist on the page alone, as modem time is not advanced. A record of 3
    // therefore shows that the page's count is the one stored.
    TalkClock(3);
    ASSERT_EQ(Command("call hangup"), "OK");
    Settle();
    ASSERT_EQ(m_main.records.size(), 1u);
    EXPECT_EQ(m_main.records[0].GetCallType(), DB_CALL_ANSWERED);
    EXPECT_EQ(m_main.records[0].GetTimeLength(), 3);   // the device counted 0 seconds
}

TEST_F(CallPageTest, AWithheldCallerIsShownAsSuchAndStoredWithoutANumber)
{
    Incoming("5550199 withheld");
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NUMBER), Res(QVIDS_CALL_NUMBER_RESTRICT));
    // The "restricted" text is for display only. If it got into the call number, it would also be
    // stored as the number in the record.
    EXPECT_TRUE(page->GetCallNumber().IsEmpty());
    Click(CCallDlg::IDC_CALL_CUT);
    ASSERT_EQ(m_main.records.size(), 1u);
    EXPECT_STREQ(m_main.records[0].GetNumber(), L"");
}

TEST_F(CallPageTest, AWaitingCallIsTakenByFlashOrLeftAlone)
{
    DialAndAnswer(L"5550100");
    Incoming("5550177");   // during the talk: the caller waits
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_HOLD_STR));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NUMBER), CString(L"5550177"));
    // Left alone: the talk goes on.
    page->SendMessage(WM_NOTIFIER_CANCEL);
    // Turning the waiting caller away brings back the talk's own status text; the state was
    // Talking throughout.
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Talking);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_TALKING));
    const uint32_t flashes = Calls("CMSendFlashKey");
    // Taken with the Dial button: a flash, and the device's notices keep the page talking.
    Click(CCallDlg::IDC_CALL_DIAL);
    // While talking, the Dial button sends a flash instead of dialling.
    EXPECT_EQ(Calls("CMSendFlashKey"), flashes + 1);
    Settle();
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Talking);
    EXPECT_NE(Command("call list").find("talking:5550177"), std::string::npos);
    // Cut ends the whole call, the party taken by flash too.
    Click(CCallDlg::IDC_CALL_CUT);
    Settle();
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
    EXPECT_EQ(Command("call list"), "OK");
}

TEST_F(CallPageTest, ASecondIncomingCallIsEndedAndTheFirstGoesOn)
{
    DialOut(L"5550100");
    Advance(300);
    // The handle is kept to prove later that the page still follows the same call and has not
    // moved to the second one.
    const uint32_t first = page->GetCallHandle();
    const std::string reply = Command("call second 5550188");
    ASSERT_EQ(reply.rfind("OK", 0), 0u);
    Settle();
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Conf);
    EXPECT_EQ(page->GetCallHandle(), first);
    // The modem lists the first call alone, so the second was ended on the device and not just
    // ignored on the page.
    EXPECT_EQ(Command("call list"), "OK " + std::to_string(first) + ":alerting:5550100");
    // A repeat of the current call's own incoming event is ignored.
    SCallEventIncomType in{};
    // Only the handle is filled in, as it is what marks the event as a repeat. Taken for a second
    // call, it would be ended like the one above, and that would hang up the current call.
    in.hCall = first;
    // The event goes straight to the page, packed as a QVMsg with its id and the bytes of the
    // struct, since the modem has no part in this repeat.
    page->SendMessage(WM_QVMSG, 0,
                      reinterpret_cast<LPARAM>(
                          QVMsg::Create(RZ_CALL_EVENT_INCOM, reinterpret_cast<const BYTE*>(&in), sizeof in)));
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Conf);
    EXPECT_EQ(Command("call list"), "OK " + std::to_string(first) + ":alerting:5550100");
}

TEST_F(CallPageTest, LosingTheCardMidCallStoresTheTalkWithoutABox)
{
    DialAndAnswer(L"5550100");
    TalkClock(9);
    ASSERT_EQ(Command("device remove"), "OK");
    Settle();
    // The page learns of the lost card from this message. It has to store the 9 seconds it counted
    // itself, as there is no device left to ask.
    page->SendMessage(WM_NONETCARD);
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
    ASSERT_EQ(m_main.records.size(), 1u);
    EXPECT_EQ(m_main.records[0].GetTimeLength(), 9);
    EXPECT_TRUE(uit::MessageBoxes().empty());
    // Only the last status matters here: {1, 2}, the idle pair.
    EXPECT_EQ(HostStatus().back(), (Pair{1, 2}));
}

TEST_F(CallPageTest, ARefusedEndKeepsTheCallOnThePageUntilItEnds)
{
    DialAndAnswer(L"5550100");
    // One refusal is set up, so the first Cut fails and the second goes through.
    ASSERT_EQ(Command("fail CMEndCall 1 10000"), "OK");
    uit::ExpectMessageBox(IDOK, Res(QVIDS_CALL_FAILED_END));
    Click(CCallDlg::IDC_CALL_CUT);
    // Zero pending boxes means that the expected one was really shown.
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Talking);
    // A refused end leaves no record. If it did, the second try would store the same call twice.
    EXPECT_TRUE(m_main.records.empty());
    EXPECT_FALSE(page->IsCallEndOld());
    uit::ExpectMessageBox(IDOK, Res(QVIDS_CALL_TALKING_NO_CLOSE));
    EXPECT_FALSE(page->EnableClose());
    // The second try ends it, with one record.
    Click(CCallDlg::IDC_CALL_CUT);
    Settle();
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
    EXPECT_EQ(m_main.records.size(), 1u);
    EXPECT_EQ(Command("call list"), "OK");
}

TEST_F(CallPageTest, ARefusedAnswerEndsTheCallKeepsItAsMissedAndGoesIdle)
{
    Incoming("5550199");
    // The failure is armed after the ring and before the button, so that it meets this answer.
    ASSERT_EQ(Command("fail CMAnswer 1 10000"), "OK");
    uit::ExpectMessageBox(IDOK, Res(QVIDS_CALL_FAILED_ANSWER));
    Click(CCallDlg::IDC_CALL_DIAL);
    Settle();
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
    EXPECT_EQ(Command("call list"), "OK");   // ended on the device too
    ASSERT_EQ(m_main.records.size(), 1u);
    // The talk never began, so the call counts as missed although the user pressed the answer
    // button.
    EXPECT_EQ(m_main.records[0].GetCallType(), DB_CALL_MISSED);
    // Busy once for the ring and idle once at the end; the failed answer adds no status of its
    // own.
    EXPECT_EQ(HostStatus(), (std::vector<Pair>{{2, 2}, {1, 2}}));
}

TEST_F(CallPageTest, EndCausesShowTheirBoxesOnlyForTheirCalls)
{
    uit::ExpectMessageBox(IDOK, Res(QVIDS_NUMBER_BUSY));
    DialOut(L"5550017");   // the modem's busy number
    Advance(600);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
    // Cause 31 only for a dialled call of 0 seconds; a normal hang-up (16) shows nothing.
    DialAndAnswer(L"5550100");
    Advance(2000);
    ASSERT_EQ(Command("call hangup"), "OK");
    Settle();
    // The list of shown boxes keeps growing through the test. Its size of 1 is the busy box from
    // above, so the hang-up added none.
    EXPECT_EQ(uit::MessageBoxes().size(), 1u);
}

TEST_F(CallPageTest, RefusedDialOutsKeepTheNumberForCorrection)
{
    // The first row has a character that can't be dialled, the second has 33 digits.
    struct Case {
        LPCTSTR number;
        LPCTSTR box;
    };
    const Case cases[] = {
        {L"555-0100", QVIDS_CALL_INVALID_PHONE_NUMBER},
        {L"123456789012345678901234567890123", QVIDS_PROMPT_TOO_LONG_NUM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.number).Utf8());
        // Numbers the field would not take come from another page.
        uit::ExpectMessageBox(IDOK, Res(c.box));
        // The request returns 0 because it only puts the number on the page; the dial itself is
        // posted. The refusal and its box come while the messages are pumped below.
        EXPECT_EQ(page->SendMessage(WM_ORIGINATECALL, reinterpret_cast<WPARAM>(new CString(c.number)), 0), 0);
        uit::Pump(20);
        EXPECT_EQ(uit::PendingMessageBoxes(), 0);
        EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Typing);
        EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NUMBER), CString(c.number));
        // Cut clears the kept number, so the next row starts from Idle.
        Click(CCallDlg::IDC_CALL_CUT);
    }
    // Without a card nothing is dialled.
    page->SendMessage(WM_NONETCARD);
    uit::Type(Item(CCallDlg::IDC_CALL_NUMBER), L"5550100");
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_NO_NET_CARD));
    // Counted just before the click, so an equal count afterwards shows that the device was never
    // asked.
    const uint32_t dials = Calls("CMDialOut");
    Click(CCallDlg::IDC_CALL_DIAL);
    EXPECT_EQ(Calls("CMDialOut"), dials);
}

TEST_F(CallPageTest, RequestsFromOtherPagesAnswerByState)
{
    // Both texts travel as pointers to heap strings, the number in wParam and the name in lParam.
    // A null number stands for a request without one. The results differ by state: 0 is accepted,
    // 1002 is turned down, and -1 is the answer while activation is awaited.
    auto request = [&](LPCTSTR number) {
        return page->SendMessage(WM_ORIGINATECALL, reinterpret_cast<WPARAM>(number ? new CString(number) : nullptr),
                                 reinterpret_cast<LPARAM>(new CString(L"Ann")));
    };
    EXPECT_EQ(request(nullptr), 1002);
    EXPECT_EQ(request(L"5550100"), 0);
    // The page is still in Typing when the request returns, because the dial waits in the message
    // queue.
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Typing);
    uit::Pump(20);   // the posted Dial dials
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Dialout);
    EXPECT_EQ(page->GetCallName(), CString(L"Ann"));
    uit::ExpectMessageBox(IDOK, Res(QVIDS_CALL_TALKING));
    EXPECT_EQ(request(L"5550101"), 1002);
    // The refused second request has not disturbed the first call, which goes on to its
    // confirmation.
    Advance(300);
    ASSERT_EQ(Command("call answer"), "OK");
    Settle();
    const uint32_t flashes = Calls("CMSendFlashKey");
    EXPECT_EQ(request(L"5550102"), 0);   // talking: the number joins by flash
    EXPECT_EQ(Calls("CMSendFlashKey"), flashes + 1);
    // The lock arrives during the talk. Cut must still end that call; it is the next request that
    // gets refused.
    page->SendMessage(WM_MINLOCK_STATUS, RZ_MINLOCK_ACTIVATE);
    Click(CCallDlg::IDC_CALL_CUT);
    Settle();
    uit::ExpectMessageBox(IDOK, Res(QVIDS_MIN_ACTIVATE_CARD));
    EXPECT_EQ(request(L"5550100"), -1);
}

TEST_F(CallPageTest, ACallNoticeForAnUnknownCallBringsThePageToTalking)
{
    // The modem is put straight into a call that has run for 42 seconds, with no ring or dial-out
    // seen by the page before.
    const std::string reply = Command("call up 5550123 42");
    ASSERT_EQ(reply.rfind("OK", 0), 0u);
    Settle();
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Talking);
    EXPECT_EQ(page->GetTalkSeconds(), 42);
    EXPECT_EQ(page->GetCallNumber(), CString(L"5550123"));
    Click(CCallDlg::IDC_CALL_CUT);
    ASSERT_EQ(m_main.records.size(), 1u);
    EXPECT_EQ(m_main.records[0].GetTimeLength(), 42);
    // The page did not dial this call, so it is stored as answered, with the device's 42 seconds
    // as its length.
    EXPECT_EQ(m_main.records[0].GetCallType(), DB_CALL_ANSWERED);
}

TEST_F(CallPageTest, EventsFromTheLibraryThreadKeepTheirOrder)
{
    // The set-up events come from the library's thread while the dial-out is still inside
    // the device call; the page still takes them after the dial-out, in their order.
    ASSERT_EQ(Command("call step 0"), "OK 0");
    uit::Type(Item(CCallDlg::IDC_CALL_NUMBER), L"5550100");
    Click(CCallDlg::IDC_CALL_DIAL);
    // No Advance is needed here, unlike in the other tests: with a step of 0 the set-up events are
    // due at once.
    Settle();
    // Conf comes after Dialout and Orig, so ending here means that neither event was lost or
    // overwritten by the end of the dial-out.
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Conf);
}

TEST_F(CallPageTest, DisplayTextIsBoundedAndTheVoiceMailCountGoesToTheMainWindow)
{
    SCallDisplayInfoType info{};
    info.byLength = 200;   // more than the field holds
    std::memset(info.achText, 'x', sizeof info.achText);
    info.byVoiceMailFlag = 1;
    info.byVoiceMailCount = 3;
    std::string hex;
    char b[3];
    // The struct is written out byte by byte in memory order, two hex digits each: the length 200
    // becomes "c8" and an 'x' becomes "78". The cast to unsigned char keeps 0xc8 from being
    // widened to a negative number, which would print as "ff".
    for (size_t i = 0; i < sizeof info; ++i) {
        std::snprintf(b, sizeof b, "%02x", reinterpret_cast<const unsigned char*>(&info)[i]);
        hex += b;
    }
    ASSERT_EQ(Command("event 50225 " + hex), "OK");
    Settle();
    // The length says 200 but the text is cut at 64.
    EXPECT_EQ(page->GetLcdMessage().GetLength(), 64);
    EXPECT_EQ(m_main.Params(WM_VOICEMAIL_COUNT), (std::vector<Pair>{{3, 0}}));
    ASSERT_EQ(Command("call display 0 Welcome"), "OK");
    Settle();
    EXPECT_EQ(page->GetLcdMessage(), CString(L"Welcome"));
    // Still 1: a display text without voice mail data must not send a count again.
    EXPECT_EQ(m_main.Count(WM_VOICEMAIL_COUNT), 1);
    // The display timer takes the text off the page.
    page->SendMessage(WM_TIMER, CCallDlg::TIMER_DISPLAY_INFO);
    EXPECT_TRUE(page->GetLcdMessage().IsEmpty());
}

TEST(CallEvents, EachEventIdHasItsMessage)
{
    // The last two rows are an event that does not belong to the call page and an id of 0. Both
    // give 0, meaning that there is no message for them.
    const std::pair<DWORD, UINT> table[] = {
        {RZ_CALL_EVENT_NOTIFY, WM_USER + 750},       {RZ_CALL_EVENT_ORIG, WM_USER + 740},
        {RZ_CALL_EVENT_CALL_CONF, WM_USER + 710},    {RZ_CALL_EVENT_CONNECT, WM_USER + 720},
        {RZ_CALL_EVENT_END_EX, WM_USER + 730},       {RZ_CALL_EVENT_INCOM, WM_USER + 700},
        {RZ_CALL_EVENT_INCOM_CALLER_ID, WM_USER + 841}, {RZ_CALL_EVENT_DISPLAY_INFO_ID, WM_USER + 933},
        {RZ_SRV_EVENT_RSSI, 0},                      {0, 0},
    };
    for (const auto& [id, message] : table)
        EXPECT_EQ(CCallDlg::MessageOfEvent(id), message) << id;
}

}  // namespace
}  // namespace calltest
