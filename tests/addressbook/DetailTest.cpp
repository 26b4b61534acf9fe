// The contact form: its field rules, the save in add and edit mode, Cancel, the 1000 limit.
#include "AddressbookFixture.h"

#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

namespace abtest {
namespace {

// Works on the form through its real controls: text is typed and read back at the fields, and
// saving goes through the button.
class DetailTest : public AddressbookTest {
protected:
    CAddressDetailDlg& Form() { return m_page->GetDetailForm(); }
    HWND FieldWnd(int id) { return Form().Field(id).GetSafeHwnd(); }
    CString Text(int id)
    {
        CString s;
        Form().Field(id).GetWindowText(s);
        return s;
    }
    // The page shows either its list or the form, so IsListShown turning false is the sign that
    // the new form is open.
    void OpenNewForm()
    {
        OpenPage();
        uit::Click(ListButton(CAddressListDlg::IDC_LIST_NEW));
        uit::Pump();
        ASSERT_FALSE(m_page->IsListShown());
    }
    void ClickSave() { uit::Click(Form().GetDlgItem(CAddressDetailDlg::IDC_DETAIL_SAVE)->GetSafeHwnd()); }
};

TEST_F(DetailTest, NumberFieldsTakeDialCharactersOnlyAndAtMost32)
{
    OpenNewForm();
    for (int id : {CAddressDetailDlg::IDC_DETAIL_MOBILE, CAddressDetailDlg::IDC_DETAIL_HOME,
                   CAddressDetailDlg::IDC_DETAIL_OFFICE}) {
        SCOPED_TRACE(id);
        // The beep counter runs on from field to field, so each round compares against its own
        // starting value.
        const int beeps = uit::BeepCount();
        // The letter and the dash are refused with one beep each, which leaves "+491*#" and a
        // count two higher.
        uit::Type(FieldWnd(id), L"+49a-1*#");
        EXPECT_EQ(Text(id), CString(L"+491*#"));
        EXPECT_EQ(uit::BeepCount(), beeps + 2);
        Form().Field(id).SetWindowText(L"");
        // This types 33 digits; the last one must not be taken.
        uit::Type(FieldWnd(id), L"123456789012345678901234567890123");
        EXPECT_EQ(Text(id).GetLength(), 32);
    }
    uit::Type(FieldWnd(CAddressDetailDlg::IDC_DETAIL_NAME), L"Anna-Lena 2");
    EXPECT_EQ(Text(CAddressDetailDlg::IDC_DETAIL_NAME), CString(L"Anna-Lena 2"));
    ASSERT_TRUE(uit::SaveWindowPng(m_page->GetSafeHwnd(), PicturePath("contact-form.png").c_str()));
}

// One row of the save table. The refusal selects both the box to expect and the outcome: with a
// text nothing is stored and the form stays open, with NULL the contact is stored and the list
// returns. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct FieldCase {
    const char* name;
    LPCTSTR contactName;
    LPCTSTR email;
    LPCTSTR refusal;   // NULL: stored
};

class FieldTableTest : public DetailTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldTableTest, SaveChecksNameAndMail)
{
    const FieldCase& c = GetParam();
    OpenNewForm();
    uit::Type(FieldWnd(CAddressDetailDlg::IDC_DETAIL_NAME), c.contactName);
    uit::Type(FieldWnd(CAddressDetailDlg::IDC_DETAIL_EMAIL), c.email);
    // The box comes up while the click is handled, so its answer has to be announced first.
    if (c.refusal != nullptr)
        uit::ExpectMessageBox(IDOK, Res(c.refusal));
    ClickSave();
    uit::Pump();
    EXPECT_EQ(ContactCount(), c.refusal ? 0 : 1);
    EXPECT_EQ(m_page->IsListShown(), c.refusal == nullptr);
    if (c.refusal == nullptr) {
        ASSERT_EQ(List().GetItemCount(), 1);
        EXPECT_EQ(List().GetItemText(0, 4), CString(c.email));
        EXPECT_EQ(List().GetItemText(0, 1), CString());   // only what was typed
    }
}

// The mail check asks only for an @, so "@" alone passes, and an empty mail is allowed. A name
// made of blanks is refused like an empty one.
INSTANTIATE_TEST_SUITE_P(
    Form, FieldTableTest,
    ::testing::Values(FieldCase{"MailWithoutAt", L"Anna", L"abc", QVIDS_ADDR_ERROR_MAIL},
                      FieldCase{"MailOnlyAt", L"Anna", L"@", nullptr},
                      FieldCase{"MailEmpty", L"Anna", L"", nullptr},
                      FieldCase{"NameEmpty", L"", L"", QVIDS_ADRBK_ERROR_NONAME},
                      FieldCase{"NameOfBlanks", L"   ", L"", QVIDS_ADRBK_ERROR_NONAME}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(DetailTest, CancelWritesNothingAndAnEditRewritesTheRow)
{
    const int id = Store(L"Anna", L"5550101");
    Store(L"Bert", L"5550102");
    OpenPage();
    Select({RowOf(L"Anna")});
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_MODIFY));
    uit::Pump();
    ASSERT_FALSE(m_page->IsListShown());
    EXPECT_FALSE(Form().IsNewRecord());
    EXPECT_EQ(Form().GetPID(), id);
    EXPECT_TRUE(Form().IsUnchanged());
    ASSERT_TRUE(uit::SaveWindowPng(m_page->GetSafeHwnd(), PicturePath("contact-form-edit.png").c_str()));

    // Changes the field but leaves through Cancel; finding Anna in the list afterwards shows that
    // the edit was dropped.
    Form().Field(CAddressDetailDlg::IDC_DETAIL_NAME).SetWindowText(L"Anne");
    uit::Click(Form().GetDlgItem(CAddressDetailDlg::IDC_DETAIL_CANCEL)->GetSafeHwnd());
    uit::Pump();
    EXPECT_TRUE(m_page->IsListShown());
    EXPECT_GE(RowOf(L"Anna"), 0);

    Select({RowOf(L"Anna")});
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_MODIFY));
    uit::Pump();
    Form().Field(CAddressDetailDlg::IDC_DETAIL_NAME).SetWindowText(L"Zoe");
    ClickSave();
    uit::Pump();
    EXPECT_TRUE(m_page->IsListShown());
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(RowOf(L"Zoe"), 1) << "re-sorted by name";
    // The row's item data holds the contact's id. The same id under the new name shows that the
    // edit changed the stored contact and didn't add another.
    EXPECT_EQ(static_cast<int>(List().GetItemData(1)), id);
    CDBLockGuard guard(g_DBAPI);
    CAddressRecord back;
    WORD err = 0;
    // The lookup returns the contact after the given id, so passing id - 1 fetches exactly this
    // one.
    ASSERT_TRUE(g_DBAPI.GetNextAddress(id - 1, &back, &err));
    EXPECT_STREQ(back.GetName(), L"Zoe");
    // ContactCount takes its own guard while the one above is still held, so the database lock has
    // to allow nesting on one thread.
    EXPECT_EQ(ContactCount(), 2);
}

TEST_F(DetailTest, The1001stContactIsRefusedBeforeAnIdIsTaken)
{
    {
        CDBLockGuard guard(g_DBAPI);
        for (int i = 1; i <= 1000; ++i) {
            CAddressRecord r;
            // A fresh database hands out 1, 2, 3 and so on, so the loop ends with all 1000 ids in
            // use.
            ASSERT_EQ(g_DBAPI.AllocAddressID(), i);
            r.SetID(i);
            CString name;
            name.Format(L"C%04d", i);
            r.SetName(name);
            WORD err = 0;
            ASSERT_TRUE(g_DBAPI.InsertAddress(r, &err));
        }
    }
    OpenNewForm();
    EXPECT_EQ(List().GetItemCount(), 1000);
    uit::Type(FieldWnd(CAddressDetailDlg::IDC_DETAIL_NAME), L"One more");
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_DB_FULL));
    ClickSave();
    EXPECT_EQ(ContactCount(), 1000);
    // The form's id is still 0, which shows that the refusal came before a new id was given to it.
    // The form also stays open, so the typed text isn't lost.
    EXPECT_EQ(Form().GetPID(), 0);
    EXPECT_FALSE(m_page->IsListShown());
}

}  // namespace
}  // namespace abtest

namespace abtest {
namespace {

TEST_F(DetailTest, EnterSavesEscCancelsAndTheNotesKeepEnter)
{
    OpenNewForm();
    uit::Type(FieldWnd(CAddressDetailDlg::IDC_DETAIL_NAME), L"Anna");
    uit::Type(FieldWnd(CAddressDetailDlg::IDC_DETAIL_OTHER), L"line");
    // The focus is still in the notes field, where Enter belongs to the text, so nothing is saved
    // and the form stays.
    uit::PressKey(VK_RETURN);
    uit::Pump();
    EXPECT_FALSE(m_page->IsListShown());
    EXPECT_EQ(ContactCount(), 0);
    // Moving to a single-line field gives Enter its other meaning, and the same key now saves.
    Form().Field(CAddressDetailDlg::IDC_DETAIL_MOBILE).SetFocus();
    uit::PressKey(VK_RETURN);
    uit::Pump();
    EXPECT_TRUE(m_page->IsListShown());
    EXPECT_EQ(ContactCount(), 1);

    uit::Click(ListButton(CAddressListDlg::IDC_LIST_NEW));
    uit::Type(FieldWnd(CAddressDetailDlg::IDC_DETAIL_NAME), L"Bert");
    // Escape drops the typed Bert: the list returns and the count stays at one.
    uit::PressKey(VK_ESCAPE);
    uit::Pump();
    EXPECT_TRUE(m_page->IsListShown());
    EXPECT_EQ(ContactCount(), 1);
}

}  // namespace
}  // namespace abtest
