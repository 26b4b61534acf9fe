// The contacts page: rows and counter, the worker handlers, the launchers' checks and the
// close question.
#include "AddressbookFixture.h"

#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

namespace abtest {
namespace {

// The contacts are stored as Joan, Anna, Andrew and must appear as Andrew, Anna, Joan, so the
// order comes from the name and not from the time of storing. The counter shows the rows over the
// limit of 1000, and column 4 holds the e-mail address.
TEST_F(AddressbookTest, ThePageListsEveryContactByNameAndCountsTheRows)
{
    Store(L"Joan", L"5550103");
    Store(L"Anna", L"5550101", L"", L"", L"anna@example.org");
    Store(L"Andrew", L"5550102", L"5550202", L"5550302");
    OpenPage();
    ASSERT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(List().GetItemText(0, 0), CString(L"Andrew"));
    EXPECT_EQ(List().GetItemText(1, 0), CString(L"Anna"));
    EXPECT_EQ(List().GetItemText(1, 4), CString(L"anna@example.org"));
    EXPECT_EQ(List().GetItemText(2, 0), CString(L"Joan"));
    EXPECT_EQ(m_page->GetCounterText(), CString(L"3/1000"));
    EXPECT_TRUE(m_page->IsListShown());
    ASSERT_TRUE(uit::SaveWindowPng(m_page->GetSafeHwnd(), PicturePath("contacts-page.png").c_str()));
}

// The handler gets pointers to a record and a reply string on the caller's stack. SendMessage
// returns only after the handler has finished, which keeps both valid; a posted message would not.
// A result of 1 means stored and listed.
TEST_F(AddressbookTest, AWorkersContactIsStoredAndListed)
{
    OpenPage();
    CAddressRecord r;
    r.SetName(L"Sim Contact");
    r.SetNumberMobile(L"5550100");
    CString reply;
    EXPECT_EQ(m_page->SendMessage(WM_ADDR_ADD_RECORD, reinterpret_cast<WPARAM>(&r), reinterpret_cast<LPARAM>(&reply)),
              1);
    EXPECT_EQ(ContactCount(), 1);
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, 0), CString(L"Sim Contact"));
    // The row is there as soon as the message returns, but the counter is compared only after a
    // pump.
    uit::Pump();
    EXPECT_EQ(m_page->GetCounterText(), CString(L"1/1000"));
}

// An empty id pool answers 2, unlike the 0 of a failing database, so a caller can tell the two
// apart. The reply carries the name of the text resource, not the text itself, and neither the
// database nor the list gains anything.
TEST_F(AddressbookTest, AWorkersContactMeetsAnEmptyPool)
{
    OpenPage();
    {
        CDBLockGuard guard(g_DBAPI);
        for (int i = 0; i < 1000; ++i)
            ASSERT_GT(g_DBAPI.AllocAddressID(), 0);
    }
    CAddressRecord r;
    r.SetName(L"One too many");
    CString reply;
    EXPECT_EQ(m_page->SendMessage(WM_ADDR_ADD_RECORD, reinterpret_cast<WPARAM>(&r), reinterpret_cast<LPARAM>(&reply)),
              2);
    EXPECT_EQ(reply, CString(L"QVIDS_ADRBK_DB_FULL"));
    EXPECT_EQ(ContactCount(), 0);
    EXPECT_EQ(List().GetItemCount(), 0);
}

// An id is taken before the insert is tried, so a refused contact has to return it. If the three
// failures kept theirs, only 997 ids could be drawn at the end.
TEST_F(AddressbookTest, AFailingInsertGivesItsIdBack)
{
    OpenPage();
    CAddressRecord nameless;   // the database refuses a contact without a name
    CString reply;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_page->SendMessage(WM_ADDR_ADD_RECORD, reinterpret_cast<WPARAM>(&nameless),
                                      reinterpret_cast<LPARAM>(&reply)),
                  0);
        EXPECT_EQ(reply, CString(L"QVIDS_ADRBK_ERROR_DB"));
    }
    EXPECT_EQ(List().GetItemCount(), 0);
    // The pool kept its size: all 1000 ids can still be taken.
    CDBLockGuard guard(g_DBAPI);
    int free = 0;
    // The bound ends the loop at 1001 if the pool never runs dry, so a pool that is too large
    // fails the comparison instead of looping on.
    while (free <= 1000 && g_DBAPI.AllocAddressID() > 0)
        ++free;
    EXPECT_EQ(free, 1000);
}

// The cursor remembers the last id handed out, and each message fetches the next contact after it:
// a fresh cursor gives a, then b, then the result 2 for the end. The caller must pass the same
// cursor each time, or the reading starts over.
TEST_F(AddressbookTest, TheExportReadsTheContactsOneByOneInIdOrder)
{
    const int a = Store(L"Anna", L"1");
    const int b = Store(L"Bert", L"2");
    OpenPage();
    SAddrFindCursor cursor;
    CAddressRecord r;
    EXPECT_EQ(m_page->SendMessage(WM_ADDR_FIND_RECORD, reinterpret_cast<WPARAM>(&r), reinterpret_cast<LPARAM>(&cursor)),
              1);
    EXPECT_EQ(cursor.m_nLastPID, a);
    EXPECT_EQ(m_page->SendMessage(WM_ADDR_FIND_RECORD, reinterpret_cast<WPARAM>(&r), reinterpret_cast<LPARAM>(&cursor)),
              1);
    EXPECT_EQ(cursor.m_nLastPID, b);
    EXPECT_EQ(m_page->SendMessage(WM_ADDR_FIND_RECORD, reinterpret_cast<WPARAM>(&r), reinterpret_cast<LPARAM>(&cursor)),
              2);
}

// The checks are told apart by making two of them apply at once. In the second step there is still
// no contact and the form is open as well; the box about saving shows that the form is looked at
// first.
TEST_F(AddressbookTest, PcToSimChecksInOrder)
{
    OpenPage();
    // No contact at all.
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_NOITEM));
    m_page->SendMessage(WM_ADDR_PC_TO_SIM, 0, 0);
    // The form is open: save first, before anything is counted.
    m_page->SendMessage(WM_ADRDETAILSHOW, 0, 0);
    uit::ExpectMessageBox(IDOK, Res(QVIDS_SAVE_RECORD_FIRST));
    m_page->SendMessage(WM_ADDR_PC_TO_SIM, 0, 0);
    // Cancel closes the form and brings the list back; with the form still open, the last step
    // would get the save box again.
    m_page->GetDetailForm().SendMessage(WM_COMMAND, MAKEWPARAM(CAddressDetailDlg::IDC_DETAIL_CANCEL, BN_CLICKED),
                                        0);
    EXPECT_TRUE(m_page->IsListShown());
    // Contacts, none selected.
    CAddressRecord r;
    r.SetName(L"Anna");
    CString reply;
    // Sent through the page and not written straight to the database, so that the open list gets
    // its row too.
    m_page->SendMessage(WM_ADDR_ADD_RECORD, reinterpret_cast<WPARAM>(&r), reinterpret_cast<LPARAM>(&reply));
    Select({});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADDR_TOSIM_NOSEL));
    m_page->SendMessage(WM_ADDR_PC_TO_SIM, 0, 0);
}

// A number handed over by another page starts a fresh contact even if the form already holds typed
// text. The old input is dropped without asking.
TEST_F(AddressbookTest, ANumberFromAnotherPageOpensANewContact)
{
    Store(L"Anna", L"5550101");
    OpenPage();
    m_page->SendMessage(WM_ADRDETAILSHOW, reinterpret_cast<WPARAM>(nullptr), 0);
    m_page->GetDetailForm().Field(CAddressDetailDlg::IDC_DETAIL_NAME).SetWindowText(L"Half typed");
    const wchar_t number[] = L"+4912345";
    m_page->SendMessage(WM_FETCHNUMBER, reinterpret_cast<WPARAM>(number), 0);   // no question
    CAddressDetailDlg& form = m_page->GetDetailForm();
    EXPECT_FALSE(m_page->IsListShown());
    EXPECT_TRUE(form.IsNewRecord());
    CString text;
    form.Field(CAddressDetailDlg::IDC_DETAIL_MOBILE).GetWindowText(text);
    EXPECT_EQ(text, CString(L"+4912345"));
    // An empty name proves that the form was reset; merely setting the mobile field would have
    // left "Half typed" in place.
    form.Field(CAddressDetailDlg::IDC_DETAIL_NAME).GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
}

// The close question: what keeps the page open, and what an unsaved form asks.
struct CloseCase {
    // Becomes part of the test's name, where GoogleTest accepts letters and digits, so it has no
    // spaces.
    const char* name;
    BOOL busy;
    // An empty string is not the same as NULL: the form is opened and changed, but its name stays
    // empty and saving fails.
    LPCTSTR formName;   // NULL: the form untouched
    int answer;         // to the save question; 0: no question
    LPCTSTR box;        // the refusal or the question
    BOOL closes;
    // Contacts in the database after EnableClose, which shows whether the form was saved.
    int stored;
};

class CloseTest : public AddressbookTest, public ::testing::WithParamInterface<CloseCase> {};

// Puts the page in the state of the case, registers the boxes it should raise, and then compares
// both the answer of EnableClose and what was stored.
TEST_P(CloseTest, EnableCloseAnswers)
{
    const CloseCase& c = GetParam();
    OpenPage();
    m_page->SetBusy(c.busy);
    if (c.formName != nullptr) {
        m_page->SendMessage(WM_ADRDETAILSHOW, 0, 0);
        m_page->GetDetailForm().Field(CAddressDetailDlg::IDC_DETAIL_NAME).SetWindowText(c.formName);
        // The note keeps the form from being empty when the case gives no name; a form without any
        // content closes with no question.
        m_page->GetDetailForm().Field(CAddressDetailDlg::IDC_DETAIL_OTHER).SetWindowText(L"note");
    }
    // A refusal has no choice to make, so an answer of 0 is turned into OK.
    if (c.box != nullptr)
        uit::ExpectMessageBox(c.answer != 0 ? c.answer : IDOK, Res(c.box));
    if (c.answer == IDYES && c.formName != nullptr && c.formName[0] == 0)
        uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_NONAME));   // the failing save
    EXPECT_EQ(m_page->EnableClose(), c.closes);
    EXPECT_EQ(ContactCount(), c.stored);
    m_page->SetBusy(FALSE);
}

// The busy case also has a changed form, yet it expects just the busy box: that check comes before
// the question about saving. After Yes the page closes only if the save succeeds.
INSTANTIATE_TEST_SUITE_P(
    Page, CloseTest,
    ::testing::Values(CloseCase{"Idle", FALSE, nullptr, 0, nullptr, TRUE, 0},
                      CloseCase{"Busy", TRUE, L"Anna", 0, QVIDS_ADDR_SYS_BUSY, FALSE, 0},
                      CloseCase{"ChangedYesSaves", FALSE, L"Anna", IDYES, QVIDS_ADDRESS_ASK_SAVE, TRUE, 1},
                      CloseCase{"ChangedYesFailingSaveStays", FALSE, L"", IDYES, QVIDS_ADDRESS_ASK_SAVE, FALSE, 0},
                      CloseCase{"ChangedNoCloses", FALSE, L"Anna", IDNO, QVIDS_ADDRESS_ASK_SAVE, TRUE, 0},
                      CloseCase{"ChangedCancelStays", FALSE, L"Anna", IDCANCEL, QVIDS_ADDRESS_ASK_SAVE, FALSE, 0}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// Typing "x" and removing it marks the form as changed though it holds nothing to save.
// EnableClose must look at the content as well as at the change; no box is registered, since none
// may come.
TEST_F(AddressbookTest, AChangedButEmptyFormClosesWithoutAQuestion)
{
    OpenPage();
    m_page->SendMessage(WM_ADRDETAILSHOW, 0, 0);
    m_page->GetDetailForm().Field(CAddressDetailDlg::IDC_DETAIL_NAME).SetWindowText(L"x");
    m_page->GetDetailForm().Field(CAddressDetailDlg::IDC_DETAIL_NAME).SetWindowText(L"");
    EXPECT_FALSE(m_page->GetDetailForm().IsUnchanged());
    EXPECT_TRUE(m_page->EnableClose());
}

}  // namespace
}  // namespace abtest
