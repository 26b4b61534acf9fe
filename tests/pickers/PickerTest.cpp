// The contact picker in call, select-only and SMS mode, and its number chooser, worked
// through clicks on the offscreen window layer.
#include "PickersFixture.h"

#include "ResMgr/ResMgr.h"
#include "addressbook/AddressPopUpDlg.h"
#include "addressbook/AddressSelNumDlg.h"
#include "addressbook/ContactSelDlg.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"

#include "TestDatabase.h"

namespace pickers {
namespace {

// The script recognises a dialog by a control it contains, so each of the three dialogs needs an
// id that the others do not have.
constexpr int kPickerList = CAddressPopUpDlg::IDC_LIST_CONTACT;
constexpr int kChooserList = CAddressSelNumDlg::IDC_LIST_NUMBER;
constexpr int kTicks = CContactSelDlg::IDC_APPLY_ALL;

CString Caption(HWND dlg)
{
    CString s;
    CWnd::FromHandle(dlg)->GetWindowText(s);
    return s;
}

// Gives -1 when no row is selected.
int SelectedRow(HWND dlg, int listId)
{
    auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(dlg, listId)));
    return list->GetNextItem(-1, LVNI_SELECTED);
}

CString Joined(const std::vector<CString>& parts)
{
    CString out;
    for (const CString& p : parts) {
        if (!out.IsEmpty())
            out += L";";
        out += p;
    }
    return out;
}

using PickerTest = PickersTest;

TEST_F(PickerTest, EmptyBookOpensEmptyAndOkSaysNothingIsSelected)
{
    CAddressPopUpDlg dlg;
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_LIST_NO_ITEM_SELECTED));
    Script script;
    script.On(kPickerList, [](HWND d) {
        EXPECT_TRUE(ColumnTexts(d, kPickerList, 0).empty());
        Press(d, IDOK);
    });
    // The picker is still the active window after its box, so the step needs the sameDialog flag;
    // without it the script would wait for a different window.
    script.On(kPickerList, [](HWND d) { Press(d, IDCANCEL); }, true);
    script.Unexpected(kTicks);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(ui::testing::MessageBoxes().size(), 1u);
    EXPECT_EQ(ui::testing::MessageBoxes()[0].caption, Res(QVIDS_CAPTION_PROMPT));
}

// Ann has only a home number, so the test also shows that a lone number need not be the mobile.
TEST_F(PickerTest, CallModeTakesALoneNumberWithoutTheChooser)
{
    Book({{L"Ann", L"", L"555"}, {L"Ben", L"111"}});
    CAddressPopUpDlg dlg;
    dlg.SetCallMode(TRUE);
    Script script;
    script.On(kPickerList, [this](HWND d) {
        EXPECT_EQ(Caption(d), Res(QVIDS_BOOK_DLG_CAPTION_CALL));
        EXPECT_EQ(Text(d, IDOK), Res(QVIDS_BUTTON_CALL));
        // Every contact is listed with its numbers; the first row starts selected.
        // Each contact read goes in at the top, so the last stored is the first row.
        EXPECT_EQ(ColumnTexts(d, kPickerList, 0), (std::vector<CString>{L"Ben", L"Ann"}));
        EXPECT_EQ(SelectedRow(d, kPickerList), 0);
        const int ann = RowOf(d, kPickerList, L"Ann");
        // RowOf can find nothing, and the row is used as an index on the next line. The assertion
        // leaves only this body, not the test.
        ASSERT_GE(ann, 0);
        EXPECT_EQ(ColumnTexts(d, kPickerList, CAddressPopUpDlg::COL_HOME)[ann], CString(L"555"));
        // One contact at a time in call mode.
        SelectRows(d, kPickerList, {0, 1});
        auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(d, kPickerList)));
        // Two rows were asked for, but the list in call mode keeps just one.
        EXPECT_EQ(list->GetSelectedCount(), 1u);
        ClickRow(d, kPickerList, ann);
        EXPECT_EQ(SelectedRow(d, kPickerList), ann);
        Press(d, IDOK);
    });
    // The chooser must not appear for a contact with one number, even for a moment that the result
    // would hide.
    script.Unexpected(kChooserList);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetNumber(), CString(L"555"));
    EXPECT_EQ(dlg.GetName(), CString(L"Ann"));
}

// Four steps cross between two dialogs: the picker opens the chooser, its cancel leads back to the
// picker, and the second OK opens a chooser again. Neither dialog may finish DoModal before the
// last OK.
TEST_F(PickerTest, CallModeChooserCancelKeepsThePickerThenTheChosenNumberComesBack)
{
    Book({{L"Ann", L"111", L"", L"333"}, {L"Ben", L"222"}});
    CAddressPopUpDlg dlg;
    dlg.SetCallMode(TRUE);
    Script script;
    script.On(kPickerList, [](HWND d) {
        ClickRow(d, kPickerList, RowOf(d, kPickerList, L"Ann"));
        Press(d, IDOK);
    });
    script.On(kChooserList, [this](HWND d) {
        // Mobile first, then office; no row for the missing home number.
        EXPECT_EQ(ColumnTexts(d, kChooserList, 0),
                  (std::vector<CString>{Res(QVIDS_ADRBK_COLUMN_MOBILE), Res(QVIDS_ADRBK_COLUMN_CORP)}));
        EXPECT_EQ(ColumnTexts(d, kChooserList, 1), (std::vector<CString>{L"111", L"333"}));
        EXPECT_EQ(Text(d, IDOK), Res(QVIDS_BUTTON_CALL));
        EXPECT_EQ(SelectedRow(d, kChooserList), 0);
        Press(d, IDCANCEL);
    });
    script.On(kPickerList, [](HWND d) {
        // The cancel must not lose the selection, because this step presses OK again without
        // clicking a row.
        EXPECT_EQ(SelectedRow(d, kPickerList), RowOf(d, kPickerList, L"Ann"));
        Press(d, IDOK);
    }, true);
    script.On(kChooserList, [](HWND d) {
        // Row 1 is the office number 333. The default row 0 would give 111, so the result proves
        // that the click counted.
        ClickRow(d, kChooserList, 1);
        EXPECT_EQ(SelectedRow(d, kChooserList), 1);
        EXPECT_TRUE(SavePng(d, "chooser"));
        Press(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetNumber(), CString(L"333"));
    EXPECT_EQ(dlg.GetName(), CString(L"Ann"));
}

TEST_F(PickerTest, SelectOnlyConfirmsWithOkInBothDialogs)
{
    Book({{L"Ann", L"111", L"222"}});
    CAddressPopUpDlg dlg;
    dlg.SetCallMode(TRUE);
    // Select-only is set on top of call mode: the chooser still comes for two numbers, but the
    // buttons say OK and not Call.
    dlg.SetSelectOnly(TRUE);
    Script script;
    script.On(kPickerList, [this](HWND d) {
        EXPECT_EQ(Text(d, IDOK), Res(QVIDS_BUTTON_OK));
        Press(d, IDOK);
    });
    script.On(kChooserList, [this](HWND d) {
        EXPECT_EQ(Text(d, IDOK), Res(QVIDS_BUTTON_OK));
        // A double click confirms without the button. Row 1 is the home number 222, not the row
        // selected at the start.
        DoubleClickRow(d, kChooserList, 1);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetNumber(), CString(L"222"));
}

TEST_F(PickerTest, CallModeContactWithoutNumbersStaysOpen)
{
    Book({{L"Nil"}});
    CAddressPopUpDlg dlg;
    dlg.SetCallMode(TRUE);
    // The message does not end the picker, so the script has to cancel it in a second step.
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ADDR_ERROR_NOMOBILE));
    Script script;
    script.On(kPickerList, [](HWND d) { Press(d, IDOK); });
    script.On(kPickerList, [](HWND d) { Press(d, IDCANCEL); }, true);
    script.Unexpected(kChooserList);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// A picker closed from outside while its chooser is open closes the chooser too.
TEST_F(PickerTest, CancelOfThePickerClosesAnOpenChooser)
{
    Book({{L"Ann", L"111", L"222"}});
    CAddressPopUpDlg dlg;
    dlg.SetCallMode(TRUE);
    HWND picker = nullptr;
    Script script;
    // The handle is kept because the chooser's step is given only its own window.
    script.On(kPickerList, [&picker](HWND d) {
        picker = d;
        Press(d, IDOK);
    });
    // The command is posted straight to the picker, since a click could not reach it behind the
    // modal chooser. Posting also lets this body return before either window closes.
    script.On(kChooserList, [&picker](HWND) { ::PostMessage(picker, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // A null handle means that the chooser's window is gone and not merely hidden.
    EXPECT_EQ(dlg.GetNumberChooser().GetSafeHwnd(), nullptr);
}

TEST_F(PickerTest, SmsModeHandsBackTheTickedNumbersAndKeepsThemAfterALaterCancel)
{
    // The last stored contact is the top row: its long name is shortened in the tick dialog.
    Book({{L"Ben", L"222"}, {L"Cid", L"333", L"", L"3330"},
          {L"Ann Applegate-Worthington of Ellesmere Port upon Mersey", L"111", L"1110"}});
    CAddressPopUpDlg dlg;
    // The expected result is taken from the list as shown, so it follows the row order. The last
    // stored contact is on top, which gives "111;333;222".
    std::vector<CString> mobiles;
    Script script;
    script.On(kPickerList, [this, &mobiles](HWND d) {
        EXPECT_EQ(Caption(d), Res(L"IDD21027_Title"));
        EXPECT_EQ(Text(d, IDOK), Res(QVIDS_BUTTON_OK));
        mobiles = ColumnTexts(d, kPickerList, CAddressPopUpDlg::COL_MOBILE);
        SelectRows(d, kPickerList, {0, 1, 2});
        EXPECT_TRUE(SavePng(d, "picker"));
        Press(d, IDOK);
    });
    script.On(kTicks, [](HWND d) {
        EXPECT_TRUE(Enabled(d, CContactSelDlg::IDC_APPLY_ALL));
        const CString name = Text(d, CContactSelDlg::IDC_NAME);
        // The length check rules out a name that has been cut down to nothing but the dots.
        EXPECT_TRUE(name.Right(3) == L"..." && name.GetLength() > 3) << name.Utf8();
        Tick(d, CContactSelDlg::IDC_CHECK_MOBILE);
        Tick(d, CContactSelDlg::IDC_APPLY_ALL);
        EXPECT_TRUE(SavePng(d, "ticks"));
        Press(d, IDOK);
    });
    // One tick dialog has to serve all three contacts, because the mobile is applied to all and
    // each of them has one.
    script.Unexpected(kTicks);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(mobiles.size(), 3u);
    EXPECT_EQ(dlg.GetNumbers(), Joined(mobiles));

    // The next run loads the book again (not on top of the last rows); a cancel keeps the
    // last result.
    Script again;
    // The second script takes over the timer callbacks while the first still exists. That works
    // because the first has no steps left to run.
    again.On(kPickerList, [](HWND d) {
        EXPECT_EQ(ColumnTexts(d, kPickerList, 0).size(), 3u);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The cancelled run read the book and showed it, yet the numbers from the earlier OK must
    // still be there.
    EXPECT_EQ(dlg.GetNumbers(), Joined(mobiles));
}

TEST_F(PickerTest, SmsModeMoreThanTwentyNumbersKeepsThePickerOpen)
{
    std::vector<Contact> seven;
    // Seven contacts with three numbers make 21, one more than the 20 that are accepted.
    for (const wchar_t* n : {L"A", L"B", L"C", L"D", L"E", L"F", L"G"})
        seven.push_back(Contact{n, L"1", L"2", L"3"});
    Book(seven);
    CAddressPopUpDlg dlg;
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_MUCH_NUMBERS));
    Script script;
    script.On(kPickerList, [](HWND d) {
        SelectRows(d, kPickerList, {0, 1, 2, 3, 4, 5, 6});
        Press(d, IDOK);
    });
    script.On(kTicks, [](HWND d) {
        for (int id : {CContactSelDlg::IDC_CHECK_MOBILE, CContactSelDlg::IDC_CHECK_HOME,
                       CContactSelDlg::IDC_CHECK_OFFICE, CContactSelDlg::IDC_APPLY_ALL})
            Tick(d, id);
        Press(d, IDOK);
    });
    script.On(kPickerList, [](HWND d) {
        // After the refusal the focus must be back in the list, so the user can change the
        // selection at once.
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(d, kPickerList));
        Press(d, IDCANCEL);
    }, true);
    script.Unexpected(kTicks);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Nothing is kept from the refused collection, not even the first 20 numbers.
    EXPECT_TRUE(dlg.GetNumbers().IsEmpty());
}

TEST_F(PickerTest, SmsModeDoubleClickOnAContact)
{
    Book({{L"Ann", L"111"}});
    CAddressPopUpDlg dlg;
    Script script;
    script.On(kPickerList, [](HWND d) {
        // In SMS mode the double click acts like OK: it selects the contact and goes on to the
        // tick dialog.
        DoubleClickRow(d, kPickerList, 0);
    });
    script.On(kTicks, [](HWND d) {
        // One contact: nothing ticked, "Apply to all items" disabled.
        EXPECT_FALSE(Checked(d, CContactSelDlg::IDC_CHECK_MOBILE));
        EXPECT_FALSE(Enabled(d, CContactSelDlg::IDC_APPLY_ALL));
        // Ann has no home number, so its box cannot be ticked.
        EXPECT_FALSE(Enabled(d, CContactSelDlg::IDC_CHECK_HOME));
        Tick(d, CContactSelDlg::IDC_CHECK_MOBILE);
        Press(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetNumbers(), CString(L"111"));
}

// A contact that cannot be read ends the loading with the database error; the rows read
// before it stay.
TEST_F(PickerTest, AnUnreadableContactEndsTheLoadingWithTheDatabaseError)
{
    Book({{L"Ann", L"111"}, {L"Ben", L"222"}});
    {
        // The inner block releases the database lock before the database is reopened.
        CDBLockGuard guard(g_DBAPI);
        // Plain SQL puts in a text that the record's own setters are not asked about. Book numbers
        // the contacts from 1, so PID 2 is Ben, and Ann is read before him.
        g_DBAPI.ExecuteSQL(L"UPDATE DB_Number SET PhoneNumber = 'not a number' WHERE PID = 2");
    }
    ASSERT_TRUE(nkdm_test::ReopenDatabase());
    CAddressPopUpDlg dlg;
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_DB));
    Script script;
    script.On(kPickerList, [](HWND d) {
        EXPECT_EQ(ColumnTexts(d, kPickerList, 0), (std::vector<CString>{L"Ann"}));
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(ui::testing::MessageBoxes().size(), 1u);
    // The error caption tells this box from the prompts that the picker shows when the user has
    // selected nothing.
    EXPECT_EQ(ui::testing::MessageBoxes()[0].caption, Res(QVIDS_CAPTION_ERROR));
}

TEST_F(PickerTest, AHeaderClickSortsTheRows)
{
    // The rows start as Ben, Ann, Cid, the reverse of the stored order. That is sorted in neither
    // direction, so any sort has to move them.
    Book({{L"Cid", L"3"}, {L"Ann", L"1"}, {L"Ben", L"2"}});
    CAddressPopUpDlg dlg;
    Script script;
    script.On(kPickerList, [](HWND d) {
        EXPECT_EQ(ColumnTexts(d, kPickerList, 0), (std::vector<CString>{L"Ben", L"Ann", L"Cid"}));
        auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(d, kPickerList)));
        CHeaderCtrl* header = list->GetHeaderCtrl();
        ASSERT_NE(header, nullptr);
        CRect r;
        ASSERT_TRUE(header->GetItemRect(0, &r));
        // The item's rectangle is relative to the header control, so the click must go to the
        // header's window and not to the list.
        ui::testing::ClickAt(header->GetSafeHwnd(), r.CenterPoint());
        ui::testing::Pump(20);
        const std::vector<CString> names = ColumnTexts(d, kPickerList, 0);
        // Either direction is accepted: the test asks only that a click sorts, not which way the
        // first one goes.
        EXPECT_TRUE(names == (std::vector<CString>{L"Ann", L"Ben", L"Cid"}) ||
                    names == (std::vector<CString>{L"Cid", L"Ben", L"Ann"}));
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

}  // namespace
}  // namespace pickers
