// The call log page: its lists, the commands on selected calls, the seen mark, deletes, new
// records and name changes.
#include "CallRecordFixture.h"

#include "ResMgr/ResID.h"
#include "call/CallEvent.h"

#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

namespace crtest {
namespace {

using D = CCallRecordDlg;

TEST_F(CallRecordTest, EachCallTypeHasItsListWithIconsColumnsAndCounter)
{
    // The missed list gets one seen call and one marked new, so both of its icons turn up, and the
    // other two lists get one call each. The new call is stored second and is a day later, which
    // is why it belongs in row 0.
    const int seen = Store(DB_CALL_MISSED, L"5550101", L"Anna", L"2026-12-01 10:00:00");
    const int fresh = Store(DB_CALL_MISSED, L"5550102", L"", L"2026-12-02 10:00:00", L'Y');
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, so the duration column must read 01:02:05
    // once the received list is shown.
    const int received = Store(DB_CALL_ANSWERED, L"5550103", L"Bert", L"2026-12-03 10:00:00", L'N', 3725);
    const int dialled = Store(DB_CALL_DIALLED, L"5550104", L"Carl", L"2026-12-04 10:00:00", L'N', 59);
    OpenPage();
    EXPECT_EQ(m_page->GetSwitchIndex(), D::SWITCH_MISSED);
    // The counter gives the rows of the shown list against the limit of 1000. It reads 2 here and
    // drops to 1 after the switch to the received list.
    EXPECT_EQ(m_page->GetCounterText(), CString(L"2/1000"));
    ASSERT_EQ(List(D::IDC_LIST_MISSED).GetItemCount(), 2);
    EXPECT_EQ(RowOfId(D::IDC_LIST_MISSED, fresh), 0) << "newest first";
    // Rows are looked up by call id instead of by fixed position, so the icon checks still point
    // at the right call if the order is wrong.
    EXPECT_EQ(RowImage(D::IDC_LIST_MISSED, RowOfId(D::IDC_LIST_MISSED, fresh)), D::ICON_UNVIEW);
    EXPECT_EQ(RowImage(D::IDC_LIST_MISSED, RowOfId(D::IDC_LIST_MISSED, seen)), D::ICON_VIEW);
    EXPECT_EQ(List(D::IDC_LIST_MISSED).GetItemText(RowOfId(D::IDC_LIST_MISSED, seen), D::COL_NAME), CString(L"Anna"));
    EXPECT_TRUE(::IsWindowVisible(Item(D::IDC_LIST_MISSED)));
    EXPECT_FALSE(::IsWindowVisible(Item(D::IDC_LIST_RECEIVED)));
    EXPECT_TRUE(uit::SaveWindowPng(m_page->GetSafeHwnd(), PicturePath("calllog_missed.png").c_str()));

    uit::Click(Item(D::IDC_BTN_RECEIVED));
    uit::Pump();
    EXPECT_EQ(m_page->GetShownList(), D::SHOWN_RECEIVED);
    EXPECT_TRUE(::IsWindowVisible(Item(D::IDC_LIST_RECEIVED)));
    EXPECT_FALSE(::IsWindowVisible(Item(D::IDC_LIST_MISSED)));
    EXPECT_EQ(m_page->GetCounterText(), CString(L"1/1000"));
    CListCtrl& rec = List(D::IDC_LIST_RECEIVED);
    EXPECT_EQ(rec.GetItemText(0, D::COL_DURATION), CString(L"01:02:05"));
    EXPECT_EQ(RowImage(D::IDC_LIST_RECEIVED, RowOfId(D::IDC_LIST_RECEIVED, received)), D::ICON_RECEIVED);
    EXPECT_TRUE(uit::SaveWindowPng(m_page->GetSafeHwnd(), PicturePath("calllog_received.png").c_str()));

    uit::Click(Item(D::IDC_BTN_DIALED));
    uit::Pump();
    EXPECT_EQ(m_page->GetShownList(), D::SHOWN_DIALED);
    EXPECT_EQ(List(D::IDC_LIST_DIALED).GetItemText(0, D::COL_DURATION), CString(L"00:00:59"));
    EXPECT_EQ(RowImage(D::IDC_LIST_DIALED, RowOfId(D::IDC_LIST_DIALED, dialled)), D::ICON_DIALED);
    EXPECT_TRUE(uit::SaveWindowPng(m_page->GetSafeHwnd(), PicturePath("calllog_dialled.png").c_str()));
}

TEST_F(CallRecordTest, TheTimeColumnSortsByDateWhateverTheDisplayOrder)
{
    // Shown month first in English: "12/31/2025" would come before "01/02/2026" as text.
    const int older = Store(DB_CALL_DIALLED, L"5550001", L"", L"2025-12-31 10:00:00");
    const int newer = Store(DB_CALL_DIALLED, L"5550002", L"", L"2026-01-02 10:00:00");
    // This call is later by date but has the earlier hour, 09:00 against 10:00, so the date has to
    // outweigh the time of day.
    const int newest = Store(DB_CALL_DIALLED, L"5550003", L"", L"2026-01-10 09:00:00");
    OpenPage();
    // The expected text 12/31/2025 holds for the English texts only. With another language loaded,
    // the test stops here instead of reporting a sorting error.
    ASSERT_EQ(Res(QVIDS_LANGUAGE), CString(L"English"));
    // No list button is clicked first, so the rows must already be in the dialled list when the
    // page has opened.
    EXPECT_EQ(RowOfId(D::IDC_LIST_DIALED, newest), 0);
    EXPECT_EQ(RowOfId(D::IDC_LIST_DIALED, newer), 1);
    EXPECT_EQ(RowOfId(D::IDC_LIST_DIALED, older), 2);
    EXPECT_EQ(List(D::IDC_LIST_DIALED).GetItemText(2, D::COL_TIME), CString(L"12/31/2025 10:00:00"));
}

TEST_F(CallRecordTest, DurationText)
{
    EXPECT_EQ(CallDurationText(0), CString(L"00:00:00"));
    // 3599 is 59 * 60 + 59, the last second before the hour field moves.
    EXPECT_EQ(CallDurationText(3599), CString(L"00:59:59"));
    // 360000 / 3600 is 100: hours do not wrap into days, and two digits are the minimum width, not
    // a cut-off.
    EXPECT_EQ(CallDurationText(360000), CString(L"100:00:00"));
}

TEST_F(CallRecordTest, AtTheLimitTheDroppedRowGoesAndTheNewOneComes)
{
    int oldest = 0;
    for (int i = 0; i < 1000; ++i) {
        CString number, time;
        number.Format(L"555%04d", i);
        // The times rise strictly with i: four calls share a day, 25 days fill a month, and hour
        // and minute come from i itself. i = 0 gives 2026-01-01 00:00 and i = 999 gives 2026-10-25
        // 16:39. Stopping at day 25 keeps each date valid in its month, and the call with i = 0 is
        // certain to be the oldest.
        time.Format(L"2026-%02d-%02d %02d:%02d:00", 1 + i / 100 % 12, 1 + i / 4 % 25, i / 60 % 24, i % 60);
        const int id = Store(DB_CALL_MISSED, number, L"", time);
        if (i == 0)
            oldest = id;
    }
    OpenPage();
    ASSERT_EQ(List(D::IDC_LIST_MISSED).GetItemCount(), 1000);
    EXPECT_EQ(m_page->GetCounterText(), CString(L"1000/1000"));
    // What the call page does at the limit: the oldest record goes, the new one is stored.
    {
        // The inner block ends the guard before the next Store and before the page handles its
        // message, so the lock covers just this direct delete.
        CDBLockGuard guard(g_DBAPI);
        CCallRecord dropped;
        dropped.SetID(oldest);
        WORD err = 0;
        ASSERT_TRUE(g_DBAPI.DelCall(dropped, &err));
    }
    const int id = Store(DB_CALL_MISSED, L"5559999", L"Newest", L"2026-12-31 23:59:00", L'Y');
    // The record must live on the heap because the message is posted and handled later, in Pump.
    // The test never deletes it: once posted, it is the page's to free.
    auto* record = new CCallRecord;
    record->SetID(id);
    record->SetNumber(L"5559999");
    record->SetName(L"Newest");
    record->SetTime(L"2026-12-31 23:59:00");
    record->SetCallType(DB_CALL_MISSED);
    record->SetNew(L'Y');
    // The second parameter is the id of the record that was dropped to make room. The page has to
    // remove that row itself, as the delete above went straight to the database.
    ASSERT_TRUE(m_page->PostMessage(WM_CALLRECORD_ADD, reinterpret_cast<WPARAM>(record), oldest));
    uit::Pump();
    EXPECT_EQ(RowOfId(D::IDC_LIST_MISSED, oldest), -1);
    EXPECT_EQ(RowOfId(D::IDC_LIST_MISSED, id), 0);
    EXPECT_EQ(RowImage(D::IDC_LIST_MISSED, 0), D::ICON_UNVIEW);
    // 1000 rows less the dropped one plus the new one: the counter stays at the limit and never
    // shows 1001.
    EXPECT_EQ(m_page->GetCounterText(), CString(L"1000/1000"));
}

TEST_F(CallRecordTest, ANewRecordOfEachTypeGoesToTheTopOfItsList)
{
    // The dialled list starts with one older call and the other two start empty, so the loop
    // covers adding above an existing row as well as adding to an empty list.
    Store(DB_CALL_DIALLED, L"5550100", L"", L"2026-12-01 10:00:00", L'N', 5);
    OpenPage();
    const struct {
        TCHAR type;
        int list;
        int image;
    } cases[] = {
        {DB_CALL_DIALLED, D::IDC_LIST_DIALED, D::ICON_DIALED},
        {DB_CALL_ANSWERED, D::IDC_LIST_RECEIVED, D::ICON_RECEIVED},
        {DB_CALL_MISSED, D::IDC_LIST_MISSED, D::ICON_UNVIEW},
    };
    for (const auto& c : cases) {
        const int before = List(c.list).GetItemCount();
        const int id = Store(c.type, L"5550200", L"Dora", L"2026-12-10 10:00:00", L'Y', 61);
        auto* record = new CCallRecord;
        record->SetID(id);
        record->SetNumber(L"5550200");
        record->SetName(L"Dora");
        record->SetTime(L"2026-12-10 10:00:00");
        record->SetTimeLength(61);
        record->SetCallType(c.type);
        // All three records are marked new, yet only the missed one is expected with the unseen
        // icon; the others show the icon of their type.
        record->SetNew(L'Y');
        // SendMessage returns after the page has handled the record, so no Pump is needed before
        // the checks. The result 1 means the record was taken, and the 0 for the dropped id means
        // that no row has to go, hence the count of before + 1.
        EXPECT_EQ(m_page->SendMessage(WM_CALLRECORD_ADD, reinterpret_cast<WPARAM>(record), 0), 1);
        EXPECT_EQ(List(c.list).GetItemCount(), before + 1);
        EXPECT_EQ(RowOfId(c.list, id), 0);
        EXPECT_EQ(RowImage(c.list, 0), c.image);
    }
    EXPECT_EQ(List(D::IDC_LIST_RECEIVED).GetItemText(0, D::COL_DURATION), CString(L"00:01:01"));
    EXPECT_EQ(m_page->SendMessage(WM_CALLRECORD_ADD, 0, 0), 0) << "no record";
}

// Which box the selection rules give and what reaches the main window.
TEST_F(CallRecordTest, SelectionRules)
{
    // Numbers 5550100 to 5550120 fall on 1 to 21 November. With the two later withheld calls on
    // top, row r holds i = 22 - r: row 2 is 5550120, row 5 is 5550117 and row 22 is 5550100.
    for (int i = 0; i < 21; ++i) {
        CString number, time;
        number.Format(L"55501%02d", i);
        time.Format(L"2026-11-%02d 10:00:00", i + 1);
        Store(DB_CALL_DIALLED, number, L"", time);
    }
    Store(DB_CALL_DIALLED, L"", L"", L"2026-12-20 10:00:00");   // a withheld number: row 0
    Store(DB_CALL_DIALLED, L"", L"", L"2026-12-21 10:00:00");   // row 0 after it, row 1 the one before
    OpenPage();
    uit::Click(Item(D::IDC_BTN_DIALED));
    uit::Pump();
    ASSERT_EQ(List(D::IDC_LIST_DIALED).GetItemCount(), 23);
    const int dialled = D::IDC_LIST_DIALED;

    // No row.
    Select(dialled, {});
    for (int button : {D::IDC_BTN_CALL, D::IDC_BTN_SMS, D::IDC_BTN_GET_NUMBER}) {
        // The answer is set up before the click, because the box opens while the click is being
        // handled.
        uit::ExpectMessageBox(IDOK, Res(QVIDS_LIST_NO_ITEM_SELECTED));
        uit::Click(Item(button));
    }
    // Two rows: Call and Get Number take one; Send SMS writes to both.
    Select(dialled, {2, 3});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_CALLRECORD_MULTI_SELECTED));
    uit::Click(Item(D::IDC_BTN_CALL));
    uit::ExpectMessageBox(IDOK, Res(QVIDS_CALLRECORD_MULTI_SELECTED));
    uit::Click(Item(D::IDC_BTN_GET_NUMBER));
    uit::Click(Item(D::IDC_BTN_SMS));
    uit::Pump();
    ASSERT_EQ(m_host->Count(WM_SENDSMS), 1);
    EXPECT_EQ(m_host->Last(WM_SENDSMS)->text, CString(L"5550120;5550119"));
    // This value counts the selected rows, not the numbers in the text. The two agree here, but in
    // the mixed case below three rows are selected and one number is sent.
    EXPECT_EQ(m_host->Last(WM_SENDSMS)->lParam, 2);
    // 21 numbers.
    Select(dialled, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_MUCH_NUMBERS));
    uit::Click(Item(D::IDC_BTN_SMS));
    // Only rows without numbers.
    Select(dialled, {0, 1});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADDR_ERROR_NOMOBILE));
    uit::Click(Item(D::IDC_BTN_SMS));
    Select(dialled, {0});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADDR_ERROR_NOMOBILE));
    uit::Click(Item(D::IDC_BTN_CALL));
    // A mix: the box, then the numbers found.
    Select(dialled, {0, 1, 5});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADDR_ERROR_NOALLM));
    uit::Click(Item(D::IDC_BTN_SMS));
    uit::Pump();
    // The count went from 1 to 2, so the refused attempts with 21 numbers and with no number sent
    // nothing to the main window.
    ASSERT_EQ(m_host->Count(WM_SENDSMS), 2);
    EXPECT_EQ(m_host->Last(WM_SENDSMS)->text, CString(L"5550117"));
    EXPECT_EQ(m_host->Last(WM_SENDSMS)->lParam, 3);
    EXPECT_EQ(m_host->Count(WM_ORIGINATECALL), 0);
    EXPECT_EQ(m_host->Count(WM_FETCHNUMBER), 0);
}

TEST_F(CallRecordTest, CallAndGetNumberHandTheRowOnToTheMainWindow)
{
    Store(DB_CALL_ANSWERED, L"5550150", L"Emil", L"2026-12-01 10:00:00");
    Store(DB_CALL_ANSWERED, L"5550151", L"", L"2026-12-02 10:00:00");
    OpenPage();
    uit::Click(Item(D::IDC_BTN_RECEIVED));
    // Row 1 is the older call, Emil's. It is called first, so it must be the first request
    // recorded; the indexes below rely on that order.
    Select(D::IDC_LIST_RECEIVED, {1});
    uit::Click(Item(D::IDC_BTN_CALL));
    Select(D::IDC_LIST_RECEIVED, {0});
    uit::Click(Item(D::IDC_BTN_CALL));
    uit::Click(Item(D::IDC_BTN_GET_NUMBER));
    uit::Pump();
    ASSERT_EQ(m_host->Count(WM_ORIGINATECALL), 2);
    EXPECT_EQ(m_host->requests[0].text, CString(L"5550150"));
    EXPECT_EQ(m_host->requests[0].name, CString(L"Emil"));
    EXPECT_EQ(m_host->requests[1].text, CString(L"5550151"));
    EXPECT_EQ(m_host->requests[1].lParam, 0) << "no name block for a call without a name";
    ASSERT_EQ(m_host->Count(WM_FETCHNUMBER), 1);
    EXPECT_EQ(m_host->Last(WM_FETCHNUMBER)->text, CString(L"5550151"));
}

TEST_F(CallRecordTest, ClickingANewMissedCallMarksItSeenOnce)
{
    const int fresh = Store(DB_CALL_MISSED, L"5550160", L"", L"2026-12-01 10:00:00", L'Y');
    OpenPage();
    // Opening the page and showing the list must not clear the mark; only the click does.
    ASSERT_TRUE(StoredIsNew(fresh));
    ClickRow(D::IDC_LIST_MISSED, 0);
    EXPECT_EQ(RowImage(D::IDC_LIST_MISSED, 0), D::ICON_VIEW);
    EXPECT_FALSE(StoredIsNew(fresh));
    // One click has three effects: the row's icon, the stored flag and a single message to the
    // main window.
    EXPECT_EQ(m_host->Count(WM_MISSED_CALLS_CHANGED), 1);
    ClickRow(D::IDC_LIST_MISSED, 0);
    EXPECT_EQ(m_host->Count(WM_MISSED_CALLS_CHANGED), 1) << "a second click changes nothing";
}

TEST_F(CallRecordTest, CancelOnDeleteKeepsEverythingAndTheIndicator)
{
    Store(DB_CALL_MISSED, L"5550170", L"", L"2026-12-01 10:00:00", L'Y');
    Store(DB_CALL_MISSED, L"5550171", L"", L"2026-12-02 10:00:00");
    OpenPage();
    Select(D::IDC_LIST_MISSED, {0, 1});
    uit::ExpectMessageBox(IDCANCEL, Res(QVIDS_ADRBK_ERROR_CHECK));
    uit::Click(Item(D::IDC_BTN_DELETE));
    uit::Pump();
    EXPECT_EQ(m_host->Count(WM_IND_MISSED_CALL_OFF), 0);
    EXPECT_EQ(List(D::IDC_LIST_MISSED).GetItemCount(), 2);
    EXPECT_EQ(StoredCount(), 2);

    // The rows are not selected again, so the cancelled delete must also have left the selection
    // as it was.
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_CHECK));
    uit::Click(Item(D::IDC_BTN_DELETE));
    uit::Pump();
    EXPECT_EQ(m_host->Count(WM_IND_MISSED_CALL_OFF), 1);
    // Two calls were deleted, one of them new, but the main window is told once for the whole
    // command.
    EXPECT_EQ(m_host->Count(WM_MISSED_CALLS_CHANGED), 1);
    EXPECT_EQ(List(D::IDC_LIST_MISSED).GetItemCount(), 0);
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_EQ(m_page->GetCounterText(), CString(L"0/1000"));

    // With the list empty nothing can be selected, so the page reports that instead of asking for
    // confirmation.
    uit::ExpectMessageBox(IDOK, Res(QVIDS_LIST_NO_ITEM_SELECTED));
    uit::Click(Item(D::IDC_BTN_DELETE));
}

TEST_F(CallRecordTest, AFailedDeleteKeepsTheRowAndSaysSo)
{
    const int first = Store(DB_CALL_DIALLED, L"5550180", L"", L"2026-12-01 10:00:00");
    const int gone = Store(DB_CALL_DIALLED, L"5550181", L"", L"2026-12-02 10:00:00");
    // Newest first puts this call in row 0, the missing record in row 1 and the oldest in row 2.
    // The delete works downwards, so it succeeds once, fails once and never gets to row 2.
    const int last = Store(DB_CALL_DIALLED, L"5550182", L"", L"2026-12-03 10:00:00");
    OpenPage();
    uit::Click(Item(D::IDC_BTN_DIALED));
    {
        // The record goes behind the page's back, so the database refuses its delete.
        CDBLockGuard guard(g_DBAPI);
        CCallRecord r;
        r.SetID(gone);
        WORD err = 0;
        ASSERT_TRUE(g_DBAPI.DelCall(r, &err));
    }
    Select(D::IDC_LIST_DIALED, {0, 1, 2});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_CHECK));
    // The second box comes after the confirmation, when the database refuses row 1.
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_DB));
    uit::Click(Item(D::IDC_BTN_DELETE));
    uit::Pump();
    EXPECT_EQ(RowOfId(D::IDC_LIST_DIALED, last), -1) << "the row before the failure went with its record";
    EXPECT_GE(RowOfId(D::IDC_LIST_DIALED, gone), 0) << "the refused row stays";
    EXPECT_GE(RowOfId(D::IDC_LIST_DIALED, first), 0) << "the delete stops at the failure";
    // Of three records, one was removed directly and one by the page, which leaves the oldest.
    EXPECT_EQ(StoredCount(), 1);
}

TEST_F(CallRecordTest, ANameChangeReachesTheRowOfTheCall)
{
    const int call = Store(DB_CALL_ANSWERED, L"5550190", L"", L"2026-12-01 10:00:00");
    Store(DB_CALL_MISSED, L"5550191", L"Other", L"2026-12-01 11:00:00");
    OpenPage();
    {
        CDBLockGuard guard(g_DBAPI);
        // The test tells the page nothing. The change has to travel from the database facade to
        // the page as a message, which Pump then delivers, and the number decides which row gets
        // the new name.
        g_DBAPI.RefreshCallName(L"Fritz", L"5550190", L"", L"");
    }
    uit::Pump();
    const int row = RowOfId(D::IDC_LIST_RECEIVED, call);
    ASSERT_GE(row, 0);
    EXPECT_EQ(List(D::IDC_LIST_RECEIVED).GetItemText(row, D::COL_NAME), CString(L"Fritz"));
    EXPECT_EQ(List(D::IDC_LIST_MISSED).GetItemText(0, D::COL_NAME), CString(L"Other"));
}

TEST_F(CallRecordTest, TheContextMenuGreysWhatTheSelectionDoesNotAllow)
{
    Store(DB_CALL_MISSED, L"5550200", L"", L"2026-12-01 10:00:00");
    Store(DB_CALL_MISSED, L"5550201", L"", L"2026-12-02 10:00:00");
    OpenPage();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(D::IDR_CALLREC_MENU));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    Select(D::IDC_LIST_MISSED, {0, 1});
    // The test passes its own copy of the menu and the page changes the item states in it.
    // SendMessage waits for that, so the states can be read straight away.
    m_page->SendMessage(WM_LIST_CONTEXTMENU, reinterpret_cast<WPARAM>(&List(D::IDC_LIST_MISSED)),
                        reinterpret_cast<LPARAM>(popup));
    auto greyed = [&](UINT id) { return (popup->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    EXPECT_TRUE(greyed(D::ID_MENU_CALL));
    EXPECT_TRUE(greyed(D::ID_MENU_GET_NUMBER));
    EXPECT_FALSE(greyed(D::ID_MENU_SEND));
    EXPECT_FALSE(greyed(D::ID_MENU_DELETE));
    // The popup belongs to this menu and goes with it, so it must not be used after this call.
    menu.DestroyMenu();
}

}  // namespace
}  // namespace crtest
