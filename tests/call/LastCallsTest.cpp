// The last-calls pop-up over the call log.
#include "CallFixture.h"

#include "call/CallLastRecordDlg.h"

namespace calltest {
namespace {

namespace uit = ui::testing;

// One line of the pop-up as it is shown. Column 0 goes into number and column 1 into name.
struct Row {
    CString number, name;
};

std::vector<Row> Rows(const CCallLastRecordDlg& dlg)
{
    // The texts are copied, so a test can still compare them after the dialog has closed.
    std::vector<Row> rows;
    for (int i = 0; i < dlg.GetRowCount(); ++i)
        rows.push_back({dlg.GetRowText(i, 0), dlg.GetRowText(i, 1)});
    return rows;
}

class LastCallsTest : public CallTest {};

TEST_F(LastCallsTest, TwelveDialledCallsToThreeNumbersGiveThreeRowsNewestFirst)
{
    const LPCTSTR numbers[] = {L"5550101", L"+495550102", L"495550102"};
    // The newest three calls are i = 11, 10 and 9. Since 11 % 3 = 2, 10 % 3 = 1 and 9 % 3 = 0, the
    // rows come out in the reverse order of the array. The numbers with and without "+" must stay
    // separate rows.
    for (int i = 0; i < 12; ++i) {
        CString time;
        time.Format(L"2026-12-01 10:%02d:00", i);
        StoreCall(numbers[i % 3], i % 3 == 0 ? L"Ann" : L"", DB_CALL_DIALLED, time);
    }
    // Newer, but not dialled.
    StoreCall(L"5550999", L"", DB_CALL_MISSED, L"2026-12-02 10:00:00");
    StoreCall(L"5550998", L"", DB_CALL_ANSWERED, L"2026-12-02 11:00:00");
    CCallLastRecordDlg dlg(&m_main);
    std::vector<Row> rows;
    const INT_PTR result = RunModal(dlg, [&](HWND h) {
        rows = Rows(dlg);
        EXPECT_TRUE(uit::SaveWindowPng(h, PicturePath("last_calls.png").c_str()));
        // Down moves from the first row to the second, so Enter has to return rows[1].
        uit::PressKey(VK_DOWN);
        uit::PressKey(VK_RETURN);
    });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].number, CString(L"495550102"));
    EXPECT_EQ(rows[1].number, CString(L"+495550102"));
    EXPECT_EQ(rows[2].number, CString(L"5550101"));
    EXPECT_EQ(rows[2].name, CString(L"Ann"));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetNumber(), CString(L"+495550102"));
}

TEST_F(LastCallsTest, WithoutDialledCallsOkAsksForARow)
{
    StoreCall(L"5550999", L"", DB_CALL_MISSED, L"2026-12-02 10:00:00");
    CCallLastRecordDlg dlg(&m_main);
    const INT_PTR result = RunModal(dlg, [&](HWND h) {
        EXPECT_EQ(dlg.GetRowCount(), 0);
        // The box is announced before the click that brings it up. A pending count of 0 afterwards
        // proves that it came, and the dialog is still open for Cancel.
        uit::ExpectMessageBox(IDOK, Res(QVIDS_LIST_NO_ITEM_SELECTED));
        uit::Click(::GetDlgItem(h, IDOK));
        uit::Pump(20);
        EXPECT_EQ(uit::PendingMessageBoxes(), 0);
        uit::Click(::GetDlgItem(h, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
}  // namespace calltest
