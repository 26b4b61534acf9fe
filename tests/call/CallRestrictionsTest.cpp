// Emergency-call-only mode, the MIN lock and the customer-service numbers of the call page.
#include "CallPageFixture.h"

namespace calltest {
namespace {

namespace uit = ui::testing;

// Tests which numbers the page lets through under its restrictions. There are two gates: the field
// clears a number that can't become an allowed one while it is typed, and the Dial button refuses
// one that is not complete. TypeKept checks the first, Dials goes through both and brings the page
// back for the next number. Emergency has to set the modem's list before it turns the mode on, as
// the page reads the list at that point.
class CallRestrictionsTest : public CallPageFixture {
protected:
    void Emergency(const std::string& list)
    {
        ASSERT_EQ(Command("call emergency " + list).rfind("OK", 0), 0u);
        page->SendMessage(WM_EMERGENCY_MODE_ON);
    }
    // Types the number; TRUE when it is still in the field afterwards.
    bool TypeKept(LPCTSTR number)
    {
        uit::Type(Item(CCallDlg::IDC_CALL_NUMBER), number);
        uit::Pump(10);
        return page->GetCallNumber() == number && page->GetCallStatus() == CCallDlg::Call_Status_Typing;
    }
    // Dials a typed number: TRUE when the device was asked.
    bool Dials(LPCTSTR number, LPCTSTR refusal)
    {
        // A number cleared while it was typed never reaches the Dial button. No box is expected
        // for it, so the refusal is queued only further down.
        if (!TypeKept(number))
            return false;
        const uint32_t dials = Calls("CMDialOut");
        if (refusal != nullptr)
            uit::ExpectMessageBox(IDOK, Res(refusal));
        Press(CCallDlg::IDC_CALL_DIAL);
        // Worked out before Cut is pressed, and true for exactly one dial-out.
        const bool asked = Calls("CMDialOut") == dials + 1;
        Press(CCallDlg::IDC_CALL_CUT);
        Settle();
        // A page that is still in Typing gets another Cut, so the next number starts from an empty
        // field.
        if (page->GetCallStatus() == CCallDlg::Call_Status_Typing)
            Press(CCallDlg::IDC_CALL_CUT);
        return asked;
    }
    // Writes the value to the configuration file in the shared test directory. A page takes it up
    // when it is constructed, so one that already exists does not change.
    static void SetServiceNumbers(LPCTSTR value)
    {
        const CString file = CString::FromUtf8((s_dir / "SysConfig.dat").string());
        ::WritePrivateProfileString(L"Customer Service Number", L"Service Number", value, file);
    }
};

TEST_F(CallRestrictionsTest, InEmergencyModeOnlyEmergencyNumbersCanBeTypedAndDialled)
{
    Emergency("112 911");
    EXPECT_TRUE(page->IsEmergencyMode());
    EXPECT_FALSE(page->IsEmergencyListFailed());
    EXPECT_TRUE(::IsWindowVisible(Item(CCallDlg::IDC_CALL_EMERGENCY)));
    EXPECT_EQ(ItemText(CCallDlg::IDC_CALL_EMERGENCY), Res(QVIDS_EMERGENCYCALL_MODE));
    // "11" may still become "112" and stays in the field; "13" begins no number of the list and is
    // cleared at once.
    EXPECT_TRUE(TypeKept(L"11"));
    Press(CCallDlg::IDC_CALL_CUT);
    EXPECT_FALSE(TypeKept(L"13"));
    EXPECT_TRUE(page->GetCallNumber().IsEmpty());
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
    EXPECT_TRUE(ItemText(CCallDlg::IDC_CALL_NUMBER).IsEmpty());
    // The beginning of a number is enough for typing but not for dialling, so "11" gets as far as
    // the box and no further.
    EXPECT_FALSE(Dials(L"11", QVIDS_CALL_INVALID_EMERGENCY_NUMBER));
    EXPECT_TRUE(Dials(L"112", nullptr));
    page->SendMessage(WM_EMERGENCY_MODE_OFF);
    EXPECT_FALSE(::IsWindowVisible(Item(CCallDlg::IDC_CALL_EMERGENCY)));
    EXPECT_TRUE(Dials(L"5550100", nullptr));
}

TEST_F(CallRestrictionsTest, EmergencyCallsAreNeverLockedOut)
{
    struct Case {
        const char* what;
        std::string list;
        bool failRead;
        bool listFailed;
        std::vector<std::pair<LPCTSTR, bool>> dials;
    };
    // 112 and 911 are allowed even though the device names just 110 and 119. When the list is
    // empty or can't be read, every number goes through, as blocking on a missing list could stop
    // a real emergency call.
    const Case cases[] = {
        {"the device's own numbers", "110 119", false, false,
         {{L"110", true}, {L"112", true}, {L"911", true}, {L"5550100", false}}},
        {"an empty list", "none", false, true, {{L"112", true}, {L"110", true}, {L"5550100", true}}},
        {"a failed read", "112", true, true, {{L"112", true}, {L"5550100", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.failRead) {
            // Armed before the mode goes on, because the list is read then.
            ASSERT_EQ(Command("fail CMGetEmergencyCallList 1 10000"), "OK");
        }
        Emergency(c.list);
        EXPECT_EQ(page->IsEmergencyListFailed(), c.listFailed);
        for (const auto& [number, allowed] : c.dials) {
            SCOPED_TRACE(CString(number).Utf8());
            // The rule is asked directly and then tried through the field and the button, so the
            // two can't drift apart.
            EXPECT_EQ(page->IsEmergencyNumberAllowed(number), allowed);
            EXPECT_EQ(Dials(number, allowed ? nullptr : QVIDS_CALL_INVALID_EMERGENCY_NUMBER), allowed);
        }
        page->SendMessage(WM_EMERGENCY_MODE_OFF);
    }
}

TEST_F(CallRestrictionsTest, NoPartyJoinsAnEmergencyCall)
{
    Emergency("112 911");
    ASSERT_NO_FATAL_FAILURE(Talk(L"112"));
    uit::ExpectMessageBox(IDOK, Res(QVIDS_CALL_THREE_WAY_FORBIDDEN));
    // The phone book is a way to add a party, so it is closed during an emergency call, as is the
    // request from another page below.
    Press(CCallDlg::IDC_CALL_BOOK);
    uit::ExpectMessageBox(IDOK, Res(QVIDS_CALL_THREE_WAY_FORBIDDEN));
    EXPECT_EQ(page->SendMessage(WM_ORIGINATECALL, reinterpret_cast<WPARAM>(new CString(L"5550102")), 0), 1002);
    const uint32_t flashes = Calls("CMSendFlashKey");
    // In an ordinary talk this button would send a flash.
    Press(CCallDlg::IDC_CALL_DIAL);   // a flash sends nothing
    EXPECT_EQ(Calls("CMSendFlashKey"), flashes);
    Press(CCallDlg::IDC_CALL_CUT);
}

TEST_F(CallRestrictionsTest, EachMinLockStatusHasItsTextAndMode)
{
    struct Case {
        WPARAM status;
        bool emergencyBefore;
        LPCTSTR text;   // nullptr: empty
        bool emergencyAfter;
    };
    // Each row starts from a chosen mode, so that a change shows: 2 and 3 turn the mode on from
    // off, 4 turns it off from on, and 1 leaves it on.
    const Case cases[] = {
        {0, false, nullptr, false},
        {1, true, nullptr, true},
        {2, false, QVIDS_MIN_OUT_OF_RANGE, true},
        {3, false, QVIDS_MIN_CARD_LOCKED, true},
        {4, true, QVIDS_MIN_ACTIVATE_CARD, false},
        {5, false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        page->SendMessage(c.emergencyBefore ? WM_EMERGENCY_MODE_ON : WM_EMERGENCY_MODE_OFF);
        page->SendMessage(WM_MINLOCK_STATUS, c.status);
        EXPECT_TRUE(page->IsMinLockKnown());
        const CString text = c.text != nullptr ? Res(c.text) : CString();
        EXPECT_EQ(page->GetMinLockMessage(), text);
        EXPECT_EQ(page->GetLcdMessage(), text);
        EXPECT_EQ(page->IsEmergencyMode() != FALSE, c.emergencyAfter);
    }
    // An unknown status keeps the text and the mode.
    page->SendMessage(WM_MINLOCK_STATUS, 2);
    // Status 2 was sent first to set a known text and mode. 9 is not a known status and must
    // change neither.
    page->SendMessage(WM_MINLOCK_STATUS, 9);
    EXPECT_EQ(page->GetMinLockMessage(), Res(QVIDS_MIN_OUT_OF_RANGE));
    EXPECT_TRUE(page->IsEmergencyMode());
}

TEST_F(CallRestrictionsTest, AwaitingActivationOnlyTheActivationCodeGoesThrough)
{
    page->SendMessage(WM_MINLOCK_STATUS, RZ_MINLOCK_ACTIVATE);
    EXPECT_TRUE(TypeKept(L"*22"));
    // The 9 is added to the "*22" already in the field. "*229" can't become "*228", so the whole
    // field is cleared and not just the last character.
    uit::Type(Item(CCallDlg::IDC_CALL_NUMBER), L"9");   // *229: cleared at its last character
    EXPECT_TRUE(ItemText(CCallDlg::IDC_CALL_NUMBER).IsEmpty());
    EXPECT_EQ(page->GetCallStatus(), CCallDlg::Call_Status_Idle);
    EXPECT_FALSE(TypeKept(L"5"));
    EXPECT_TRUE(Dials(L"*228", nullptr));
    // With FALSE a number passes when it is a beginning of "*228", and so does the empty text.
    // "*2281" is longer than the code and fails. With TRUE only the full code passes.
    const std::pair<LPCTSTR, BOOL> table[] = {
        {L"", TRUE}, {L"*", TRUE}, {L"*2", TRUE}, {L"*22", TRUE}, {L"*228", TRUE}, {L"*229", FALSE}, {L"*2281", FALSE}};
    for (const auto& [number, begins] : table) {
        EXPECT_EQ(CCallDlg::IsMinLockNumber(number, FALSE), begins) << CString(number).Utf8();
        EXPECT_EQ(CCallDlg::IsMinLockNumber(number, TRUE), CString(number) == L"*228") << CString(number).Utf8();
    }
}

TEST_F(CallRestrictionsTest, ServiceNumbersComeFromTheConfiguration)
{
    // The shipped configuration names *611: a call to it is named so.
    EXPECT_TRUE(page->IsServiceNumber(L"*611"));
    ASSERT_NO_FATAL_FAILURE(Talk(L"*611"));
    EXPECT_EQ(page->GetCallName(), Res(QVIDS_CALL_CUSTOMER_CALL));
    Press(CCallDlg::IDC_CALL_CUT);

    // Builds "1001;" to "1021;", 21 entries. 20 are taken, so 1020 is the last one known and 1021
    // is left out.
    CString many;
    for (int i = 1; i <= 21; ++i)
        many.AppendFormat(L"%d;", 1000 + i);
    struct Case {
        CString value;
        int count;
        LPCTSTR in;
        LPCTSTR out;
    };
    const Case cases[] = {
        {L"10000;10086", 1, L"10000", L"10086"},   // the second lacks its ";"
        {many, 20, L"1020", L"1021"},
        {L"", 0, nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.Utf8());
        SetServiceNumbers(c.value);
        // A new page is made for each row, since the numbers are read when it is constructed.
        CCallDlg fresh;
        EXPECT_EQ(fresh.GetServiceCount(), c.count);
        if (c.in != nullptr) {
            EXPECT_TRUE(fresh.IsServiceNumber(c.in));
        }
        // In the last row this asks for the empty text, which must not count as a service number
        // even when there are none.
        EXPECT_FALSE(fresh.IsServiceNumber(c.out));
    }
    // Puts a list with *611 back, because the file is shared with other tests.
    SetServiceNumbers(L"1800123456;*611;");
}

TEST(CallNumberLists, TheDevicesEmergencyListStaysWithinItsFields)
{
    // The list starts zeroed: entry 1 stays empty and is skipped, and the three copied digits of
    // "112" are terminated by the zeros behind them.
    SEmergencyNumType list[RZ_EMERGENCY_MAX] = {};
    std::memcpy(list[0].szNumber, "112", 3);
    std::memset(list[2].szNumber, '9', sizeof list[2].szNumber);   // no terminator
    std::memcpy(list[RZ_EMERGENCY_MAX - 1].szNumber, "110", 3);
    CString out[CCallDlg::kMaxEmergencyNumbers];
    // An old value beyond the new count. The function has to empty the unused places too, or a
    // number from an earlier list would stay allowed.
    out[5] = L"stale";
    // The last entry is found although the count of 500 is far too high: the count is limited to
    // the size of the list, not rejected.
    EXPECT_EQ(CCallDlg::EmergencyNumbersFrom(list, 500, out), 3);   // a count past the list
    EXPECT_EQ(out[0], CString(L"112"));
    EXPECT_EQ(out[1].GetLength(), 32);
    EXPECT_EQ(out[2], CString(L"110"));
    EXPECT_TRUE(out[5].IsEmpty());
    EXPECT_EQ(CCallDlg::EmergencyNumbersFrom(list, 0, out), 0);
}

TEST(CallNumberLists, MatchTakesWholeNumbersOrTheirBeginning)
{
    // The empty entry is there on purpose: it must match neither an empty number nor any other.
    const CString list[] = {L"112", L"911", L""};
    struct Case {
        LPCTSTR number;
        BOOL exact, begins;
    };
    const Case cases[] = {{L"112", TRUE, TRUE}, {L"11", FALSE, TRUE}, {L"1", FALSE, TRUE}, {L"13", FALSE, FALSE},
                          {L"1120", FALSE, FALSE}, {L"", FALSE, FALSE}};
    for (const Case& c : cases) {
        EXPECT_EQ(CCallDlg::MatchNumberInList(3, c.number, list, TRUE), c.exact) << CString(c.number).Utf8();
        EXPECT_EQ(CCallDlg::MatchNumberInList(3, c.number, list, FALSE), c.begins) << CString(c.number).Utf8();
    }
    // Only the given count of entries is compared: 0 finds nothing, and 1 does not get as far as
    // "911" in second place.
    EXPECT_FALSE(CCallDlg::MatchNumberInList(0, L"112", list, TRUE));
    EXPECT_FALSE(CCallDlg::MatchNumberInList(1, L"911", list, TRUE));
}

}  // namespace
}  // namespace calltest
