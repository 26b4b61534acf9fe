// The call page's screen: clock and talk time, the name line above a growing number, long
// names, the message area, and the screen of each call state.
#include "CallPageFixture.h"

#include "call/CallEvent.h"

namespace calltest {
namespace {

namespace uit = ui::testing;

class CallDisplayTest : public CallPageFixture {
protected:
    // Returns the control's place in the page's client coordinates, the same ones that
    // GetNumberBaseRect is compared in. MapWindowPoints takes the rectangle as two points, hence
    // the count of 2.
    CRect ItemRect(int id) const
    {
        CRect rc;
        ::GetWindowRect(Item(id), &rc);
        ::MapWindowPoints(nullptr, page->GetSafeHwnd(), reinterpret_cast<LPPOINT>(&rc), 2);
        return rc;
    }
    // IsWindowVisible also asks for visible parents, so this works because the fixture has shown
    // the page.
    bool Shown(int id) const { return ::IsWindowVisible(Item(id)) != FALSE; }
    // Sends the timer messages directly, so a minute of talk takes 60 calls and no waiting. Each
    // one has been handled by the time SendMessage returns.
    void Tick(UINT timer, int n = 1)
    {
        for (int i = 0; i < n; ++i)
            page->SendMessage(WM_TIMER, timer);
    }
    void Picture(const char* name) { EXPECT_TRUE(uit::SaveWindowPng(page->GetSafeHwnd(), PicturePath(name).c_str())); }
};

// The third field of SYSTEMTIME is the weekday, left at 0 here; the day is the 5 after it. TRUE
// puts the year first, FALSE the month.
TEST(CallClock, DateLayoutFollowsTheLanguage)
{
    SYSTEMTIME t{2007, 3, 0, 5, 14, 7, 9, 0};
    EXPECT_EQ(CCallDlg::ClockText(t, TRUE), CString(L"2007-03-05   14:07:09"));
    EXPECT_EQ(CCallDlg::ClockText(t, FALSE), CString(L"03/05/2007   14:07:09"));
}

// Hours do not wrap at a day and may take more than two digits: 90000 / 3600 gives 25, and 360000
// gives 100. A negative length is shown as zero.
TEST(CallClock, TalkTimeCountsTotalHours)
{
    const std::pair<int, const wchar_t*> table[] = {
        {0, L"00:00:00"},     {59, L"00:00:59"},    {61, L"00:01:01"},      {3600, L"01:00:00"},
        {86399, L"23:59:59"}, {90000, L"25:00:00"}, {360000, L"100:00:00"}, {-5, L"00:00:00"},
    };
    for (const auto& [seconds, text] : table)
        EXPECT_EQ(CallDurationText(seconds), CString(text)) << seconds;
}

TEST_F(CallDisplayTest, TheIdleScreenShowsTheClockAndTheLogo)
{
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_TIME), CString(L"03/14/2026   10:00:30"));
    EXPECT_TRUE(Shown(CCallDlg::IDC_CALL_LOGO));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_LOGO), Res(QVIDS_CALL_LCD_LOGO));
    EXPECT_FALSE(Shown(CCallDlg::IDC_CALL_STATUS));
    EXPECT_FALSE(Shown(CCallDlg::IDC_CALL_NAME));
    EXPECT_FALSE(Shown(CCallDlg::IDC_CALL_EMERGENCY));
    // Setting the clock only stores the new time; the page picks it up when its timer message
    // comes.
    clock.Set(2026, 3, 14, 10, 0, 31);
    Tick(CCallDlg::TIMER_IDLE_CLOCK);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_TIME), CString(L"03/14/2026   10:00:31"));
    Picture("display_idle.png");
}

// One outgoing and one incoming call in a row, so that leftovers of the first would show up in the
// second. The modem's clock is stopped, and each state is reached by moving it or by a command.
TEST_F(CallDisplayTest, EachCallStateHasItsScreen)
{
    AddContact(L"Anna Berg", L"5550100");
    uit::Type(Item(CCallDlg::IDC_CALL_NUMBER), L"5550100");
    EXPECT_FALSE(Shown(CCallDlg::IDC_CALL_LOGO));
    Picture("display_typing.png");
    Press(CCallDlg::IDC_CALL_DIAL);
    // After 100 ms the call is still dialling; the 200 ms further down bring it to 300 in all,
    // where the page shows it as linking.
    Advance(100);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_DIALING));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NAME), CString(L"Anna Berg"));
    EXPECT_TRUE(Shown(CCallDlg::IDC_CALL_NAME));
    EXPECT_FALSE(::IsWindowEnabled(Item(CCallDlg::IDC_CALL_NUMBER)));
    Picture("display_dialling.png");
    Advance(200);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_LINKING));
    Picture("display_linking.png");
    // The far end is set to answer by hand, so the page stays in the linking state until this
    // command.
    ASSERT_EQ(Command("call answer"), "OK");
    Settle();
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_TALKING));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_TIME), CString(L"00:00:00"));
    Tick(CCallDlg::TIMER_IDLE_CLOCK);   // the clock no longer writes the time line
    // 65 ticks of a second each make 00:01:05. An idle tick that still wrote here would have put
    // the date on the line.
    Tick(CCallDlg::TIMER_TALK_CLOCK, 65);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_TIME), CString(L"00:01:05"));
    Picture("display_talking.png");
    Press(CCallDlg::IDC_CALL_CUT);
    // The clock has not been moved since SetUp, so the idle line returns to the same second.
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_TIME), CString(L"03/14/2026   10:00:30"));
    EXPECT_TRUE(Shown(CCallDlg::IDC_CALL_LOGO));

    ASSERT_NO_FATAL_FAILURE(Ring("5550100"));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_STATUS), Res(QVIDS_CALL_NEW));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NAME), CString(L"Anna Berg"));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NUMBER), CString(L"5550100"));
    Picture("display_incoming.png");
    // During an incoming call the dial key answers it.
    Press(CCallDlg::IDC_CALL_DIAL);
    Settle();
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_TIME), CString(L"00:00:00")) << "a new call's time starts at 0";
    Press(CCallDlg::IDC_CALL_CUT);
}

// The call is already up with 89999 seconds behind it when the page learns of it. One tick makes
// 90000, which is 25 hours exactly.
TEST_F(CallDisplayTest, ACallOfADayAndMoreKeepsCountingHours)
{
    ASSERT_EQ(Command("call up 5550123 89999").rfind("OK", 0), 0u);
    Settle();
    ASSERT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Talking);
    Tick(CCallDlg::TIMER_TALK_CLOCK);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_TIME), CString(L"25:00:00"));
    Press(CCallDlg::IDC_CALL_CUT);
}

// The number grows upwards: 11 digits fit on one line and the twelfth starts a second, so the name
// above has to move up by one line height and keep its own.
TEST_F(CallDisplayTest, TheNameLineRisesWithEachLineOfTheNumber)
{
    const CRect base = page->GetNumberBaseRect();
    uit::Type(Item(CCallDlg::IDC_CALL_NUMBER), L"12345678901");
    const CRect eleven = ItemRect(CCallDlg::IDC_CALL_NAME);
    // The name line ends 2 pixels above the top of the one-line number field.
    EXPECT_EQ(eleven.bottom, base.top - 2);
    uit::Type(Item(CCallDlg::IDC_CALL_NUMBER), L"2");
    const CRect twelve = ItemRect(CCallDlg::IDC_CALL_NAME);
    EXPECT_EQ(eleven.top - twelve.top, base.Height());
    EXPECT_EQ(twelve.Height(), eleven.Height());
    // Cutting empties the number, so the name line must come back to its first place.
    Press(CCallDlg::IDC_CALL_CUT);
    EXPECT_EQ(ItemRect(CCallDlg::IDC_CALL_NAME), eleven);
}

// The name has 43 characters. The check asks for fewer than 40 with the dots included and leaves
// the exact length open.
TEST_F(CallDisplayTest, ALongNameIsCutToTheNameLine)
{
    AddContact(L"Bartholomew Featherstonehaugh-Wolfeschlegel", L"5550199");
    AddContact(L"Bo", L"5550198");
    ASSERT_NO_FATAL_FAILURE(Ring("5550199"));
    const CString cut = page->GetNameText();
    EXPECT_EQ(cut.Right(3), CString(L"..."));
    EXPECT_LT(cut.GetLength(), 40);
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_NAME), cut);
    Picture("display_long_name.png");
    Press(CCallDlg::IDC_CALL_CUT);
    ASSERT_NO_FATAL_FAILURE(Ring("5550198"));
    // A short name after the long one shows that nothing of the cut text is kept.
    EXPECT_EQ(page->GetNameText(), CString(L"Bo"));
    Press(CCallDlg::IDC_CALL_CUT);
}

// The same network text is sent twice, before and after a MIN-lock status is known. Both times it
// is shown at first; what the timer puts in its place is an empty line in the first case and the
// status text in the second.
TEST_F(CallDisplayTest, TheNetworksTextGivesWayToTheMinLockMessageAfterASecond)
{
    ASSERT_EQ(Command("call display 0 Welcome"), "OK");
    Settle();
    EXPECT_EQ(page->GetLcdMessage(), CString(L"Welcome"));
    Tick(CCallDlg::TIMER_DISPLAY_INFO);
    EXPECT_TRUE(page->GetLcdMessage().IsEmpty()) << "no MIN-lock message known";
    // The status is kept in the background: the network text sent next still comes first, until
    // the timer runs.
    page->SendMessage(WM_MINLOCK_STATUS, RZ_MINLOCK_OUT_OF_RANGE);
    ASSERT_EQ(Command("call display 0 Welcome"), "OK");
    Settle();
    EXPECT_EQ(page->GetLcdMessage(), CString(L"Welcome"));
    Tick(CCallDlg::TIMER_DISPLAY_INFO);
    EXPECT_EQ(page->GetLcdMessage(), Res(QVIDS_MIN_OUT_OF_RANGE));
    Picture("display_emergency.png");   // the MIN-lock message and emergency mode
    EXPECT_TRUE(Shown(CCallDlg::IDC_CALL_EMERGENCY));
}

}  // namespace
}  // namespace calltest
