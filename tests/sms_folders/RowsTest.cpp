// The rows: load order, a draft in parts, the click that marks a message read,
// names from the contacts, the folder letters, and pictures of the five folders.
#include "FoldersFixture.h"

#include "ResMgr/ResID.h"
#include "framework/Messages.h"

namespace folders {
namespace {

class Rows : public FoldersTest {
protected:
    // Clicks 200 pixels in from the row's left edge at half its height. The rectangle is in the
    // list's own coordinates, so the list must be showing and the row scrolled into view.
    void ClickRow(CListCtrl& list, int row)
    {
        CRect r;
        ASSERT_TRUE(list.GetItemRect(row, &r, LVIR_BOUNDS));
        ui::testing::ClickAt(list.GetSafeHwnd(), CPoint(r.left + 200, r.CenterPoint().y));
        ui::testing::Pump();
    }
    void Show(TCHAR box)
    {
        for (TCHAR b : {L'R', L'S', L'B', L'U', L'N'})
            m_list->GetCurBoxPtr(b)->ShowWindow(b == box ? SW_SHOW : SW_HIDE);
        // The lists are switched directly, so the current folder letter and the command row have
        // to be brought into line by hand.
        m_list->m_chBox = box;
        // The page shows each folder with its own command row.
        m_list->ShowFolderButtons(box);
        ui::testing::Pump();
    }
};

TEST_F(Rows, ALoadShowsUnreadFirstAndNewestFirst)
{
    // Times ascend with the ids; groups interleave read and unread.
    const long r1 = Put({L'R', 2, L'Y', L'N', L'N', 0});    // read, minutes 0 and 1
    const long u1 = Put({L'R', 2, L'N', L'N', L'N', 2});    // unread, 2 and 3
    const long r2 = Put({L'R', 1, L'Y', L'N', L'N', 4});    // read, 4
    const long u2 = Put({L'R', 1, L'N', L'N', L'N', 5});    // unread, 5
    const long s1 = Put({L'S', 3, L'Y', L'N', L'N', 6});
    const long t1 = Put({L'S', 2, L'Y', L'N', L'Y', 9});
    const long n1 = Put({L'N', 1, L'N', L'N', L'N', 11});
    const long n2 = Put({L'N', 1, L'Y', L'N', L'N', 12});
    Open();
    // Ids start at 1, so the groups are r1 = 1 and 2, u1 = 3 and 4, r2 = 5, u2 = 6. The expected
    // order is 6, 4, 3 for the unread ones and then 5, 2, 1 for the read ones.
    EXPECT_EQ(Ids(m_list->m_listInbox), (std::vector<long>{u2, u1 + 1, u1, r2, r1 + 1, r1}));
    EXPECT_EQ(Ids(m_list->m_listOutbox), (std::vector<long>{s1 + 2, s1 + 1, s1}));
    EXPECT_EQ(Ids(m_list->m_listTrash), (std::vector<long>{t1 + 1, t1}));
    // The read report stands above the older unread one: reports go by time alone, unlike the
    // inbox.
    EXPECT_EQ(Ids(m_list->m_listReport), (std::vector<long>{n2, n1}));
    // Column 4 of the trash names the folder a message came from, here the outbox, as Put wrote
    // box S with the deleted mark.
    EXPECT_EQ(Column(m_list->m_listTrash, 4), (std::vector<CString>{Res(QVIDS_SEND_BOX), Res(QVIDS_SEND_BOX)}));
    // Image 0 stands for read and 1 for unread. Reports carry it in column 0, the inbox in column
    // 1.
    EXPECT_EQ(Image(m_list->m_listReport, 0, 0), 0);
    EXPECT_EQ(Image(m_list->m_listReport, 1, 0), 1);
    EXPECT_EQ(m_list->m_listInbox.GetItemText(0, 1), L"") << "no contact name: the stored marker shows as nothing";
}

TEST_F(Rows, ADraftStoredInPartsLoadsAsOneJoinedRow)
{
    // Put writes part 0 alone, with the text "first 1": the prefix, a space and the id. The
    // statements below copy that row as parts 1 and 2.
    const long id = Put({L'B', 1, L'Y', L'N', L'N', 0, "first"});
    Sql("INSERT INTO DB_SMS (SMSID, num, content, number, codeType, time, box, read, del, name, priority, privacy, "
        "msgtype, lock) SELECT SMSID, num + 1, ' second', number, codeType, time, box, read, del, name, priority, "
        "privacy, msgtype, lock FROM DB_SMS WHERE SMSID = " + std::to_string(id));
    // The id has two rows by now, so the copy is limited to part 0; otherwise part 2 would be
    // inserted twice.
    Sql("INSERT INTO DB_SMS (SMSID, num, content, number, codeType, time, box, read, del, name, priority, privacy, "
        "msgtype, lock) SELECT SMSID, 2, ' third', number, codeType, time, box, read, del, name, priority, "
        "privacy, msgtype, lock FROM DB_SMS WHERE SMSID = " + std::to_string(id) + " AND num = 0");
    Reopen();
    Open();
    EXPECT_EQ(Ids(m_list->m_listDraft), std::vector<long>{id});
    // The parts are joined in order with nothing between them; the spaces are those at the start
    // of " second" and " third".
    EXPECT_EQ(Column(m_list->m_listDraft, 2), std::vector<CString>{L"first 1 second third"});
}

TEST_F(Rows, AClickOnOneUnreadRowMarksItRead)
{
    const long unread = Put({L'R', 2, L'N', L'N', L'N', 0, "unread"});
    const long report = Put({L'N', 1, L'N', L'N', L'N', 5, "report"});
    Open();
    ASSERT_EQ(Ids(m_list->m_listInbox), (std::vector<long>{unread + 1, unread}));
    // Row 1 is the older message, id 1, as the newer one sorts above it.
    ClickRow(m_list->m_listInbox, 1);
    CSMSRecord r;
    ASSERT_TRUE(Stored(unread, r));
    EXPECT_EQ(r.GetRead(), L'Y');
    EXPECT_EQ(Image(m_list->m_listInbox, 1, 1), 0);
    EXPECT_EQ(Image(m_list->m_listInbox, 0, 1), 1) << "the other row stays unread";
    ASSERT_TRUE(Stored(unread + 1, r));
    EXPECT_EQ(r.GetRead(), L'N');
    EXPECT_EQ(m_list->m_strContent, L"unread 1");
    EXPECT_EQ(m_main.Count(WM_SMS_UNREAD_CHANGED), 1);

    // The report list has to be in front before it can be clicked.
    Show(L'N');
    ClickRow(m_list->m_listReport, 0);
    ASSERT_TRUE(Stored(report, r));
    EXPECT_EQ(r.GetRead(), L'Y');
    EXPECT_EQ(Image(m_list->m_listReport, 0, 0), 0);
    // The recorder is not cleared in between, so this is one notice for the inbox message and one
    // for the report.
    EXPECT_EQ(m_main.Count(WM_SMS_UNREAD_CHANGED), 2);
}

TEST_F(Rows, WithTwoRowsSelectedNothingIsMarked)
{
    const long first = Put({L'R', 2, L'Y', L'N', L'N', 0});
    const long unread = Put({L'R', 1, L'N', L'N', L'N', 5});
    Open();
    // The read row first, then the unread one joins the selection.
    m_list->m_listInbox.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // The order matters: row 1 is selected already, so the unread row never stands alone in the
    // selection. Selected first, it would be marked read like a clicked one.
    m_list->m_listInbox.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ui::testing::Pump();
    ASSERT_EQ(m_list->m_listInbox.GetItemData(0), static_cast<DWORD_PTR>(unread));
    CSMSRecord r;
    ASSERT_TRUE(Stored(unread, r));
    EXPECT_EQ(r.GetRead(), L'N');
    EXPECT_EQ(Image(m_list->m_listInbox, 0, 1), 1);
    EXPECT_EQ(m_main.Count(WM_SMS_UNREAD_CHANGED), 0);
    (void)first;
}

TEST_F(Rows, ARefusedReadMarkLeavesTheRowUnread)
{
    const long unread = Put({L'R', 1, L'N', L'N', L'N', 0, "unread"});
    Open();
    // Created after the rows are in place, so that only the read mark is refused. The row's image,
    // the preview and the notice to the main window all depend on that update, and none of them
    // may change without it.
    Sql("CREATE TRIGGER refuse_update BEFORE UPDATE ON DB_SMS BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_DB));
    ClickRow(m_list->m_listInbox, 0);
    CSMSRecord r;
    ASSERT_TRUE(Stored(unread, r));
    EXPECT_EQ(r.GetRead(), L'N');
    EXPECT_EQ(Image(m_list->m_listInbox, 0, 1), 1);
    EXPECT_EQ(m_list->m_strContent, L"") << "the preview is not changed";
    EXPECT_EQ(m_main.Count(WM_SMS_UNREAD_CHANGED), 0);
}

TEST_F(Rows, ASavedContactNamesItsMessagesAtOnce)
{
    Open();
    const long in = Save(Message(L'R', L"2021-01-01 10:00:00", L"hi", L'Y', 0, L"+4912345678"), 0);
    const long out = Save(Message(L'S', L"2021-01-01 10:01:00", L"re", L'Y', 0, L"012345678"), 0);
    ASSERT_GE(in, 1);
    ASSERT_GE(out, 1);
    {
        CDBLockGuard guard(g_DBAPI);
        // The contact has the bare number 12345678, while the messages carry it as +4912345678 and
        // 012345678. Both must be recognised in spite of the country code and the leading zero.
        g_DBAPI.RefreshRecordName(L"Anna", L"12345678", L"", L"");
    }
    // Gives the windows a turn to handle whatever the new name has posted before the rows are
    // read.
    ui::testing::Pump();
    EXPECT_EQ(m_list->m_listInbox.GetItemText(0, 1), L"Anna");
    EXPECT_EQ(m_list->m_listOutbox.GetItemText(0, 1), L"Anna");
}

TEST_F(Rows, FolderLettersGiveTheirColumnAndList)
{
    Open();
    // The table is built after Open because the list pointers exist only then. Letters are told
    // apart by case, so r is as unknown as X or 0 and gives column -1 and no list.
    const struct {
        TCHAR box;
        int column;
        CListCtrl* list;
    } cases[] = {
        {L'B', 2, &m_list->m_listDraft},  {L'N', 3, &m_list->m_listReport}, {L'R', 5, &m_list->m_listInbox},
        {L'S', 5, &m_list->m_listOutbox}, {L'U', 5, &m_list->m_listTrash},  {L'X', -1, nullptr},
        {L'r', -1, nullptr},              {0, -1, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_list->GetContentCol(c.box), c.column) << static_cast<int>(c.box);
        EXPECT_EQ(m_list->GetCurBoxPtr(c.box), c.list) << static_cast<int>(c.box);
    }
}

TEST_F(Rows, WithoutACardTheUnreadCheckDoesNothingAndItsQuestionStartsNoJob)
{
    Open();
    // With no card the message is answered with 0 and the state letter stays as it was.
    EXPECT_EQ(m_list->SendMessage(WM_SMS_STORE_READY, 1, 0), 0);
    EXPECT_EQ(m_list->m_chState, L'F');
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_SMS_HAVE_UNREAD));
    EXPECT_EQ(m_list->SendMessage(WM_SMS_SIM_UNREAD, 0, 0), IDOK);
    ui::testing::ExpectMessageBox(IDCANCEL, Res(QVIDS_SMS_HAVE_UNREAD));
    // A declined question gives 0 and not IDCANCEL, while an accepted one gives IDOK. The state
    // letter stays F after both, which shows that no job was started.
    EXPECT_EQ(m_list->SendMessage(WM_SMS_SIM_UNREAD, 0, 0), 0);
    EXPECT_EQ(m_list->m_chState, L'F');
}

TEST_F(Rows, PicturesOfTheFiveFolders)
{
    Open();
    struct Row {
        TCHAR box;
        LPCTSTR time, content, number;
        TCHAR read, lock;
        BYTE priority;
    };
    const Row rows[] = {
        {L'R', L"2021-06-01 09:15:00", L"See you at the station at ten.", L"+4915112345678", L'N', L'N', 0},
        {L'R', L"2021-06-01 08:02:11", L"Your parcel has been delivered.", L"+4930123456", L'Y', L'Y', 2},
        {L'R', L"2021-05-30 19:45:03", L"Happy birthday!", L"+4917699887766", L'Y', L'N', 0},
        {L'S', L"2021-06-01 09:20:00", L"On my way.", L"+4915112345678", L'Y', L'N', 0},
        {L'S', L"2021-05-29 12:00:00", L"Call me back please.", L"+4930123456", L'Y', L'Y', 3},
        {L'B', L"2021-06-02 07:30:00", L"Remember to bring the keys", L"+4915112345678", L'Y', L'N', 0},
        {L'N', L"2021-06-01 09:20:30", L"Delivered", L"+4915112345678", L'N', L'N', 0},
        {L'N', L"2021-05-29 12:00:40", L"Delivered", L"+4930123456", L'Y', L'N', 0},
    };
    for (const Row& r : rows) {
        CSMSRecord m = Message(r.box, r.time, r.content, r.read, 0, r.number);
        m.SetLock(r.lock);
        m.SetPriority(r.priority);
        ASSERT_GE(Save(m, 0), 1);
    }
    {
        CDBLockGuard guard(g_DBAPI);
        // Four of the eight messages have this number, so the pictures show rows with a name and
        // rows without.
        g_DBAPI.RefreshRecordName(L"Anna Berg", L"+4915112345678", L"", L"");
    }
    // Two messages go to the trash: one from the inbox, one from the outbox.
    ASSERT_EQ(ListDel(static_cast<long>(m_list->m_listInbox.GetItemData(2)), L'R', 0), 1);
    ASSERT_EQ(ListDel(static_cast<long>(m_list->m_listOutbox.GetItemData(0)), L'S', 0), 1);
    // Loads everything again, so the pictures show the rows in their load order and not in the
    // order of the saves and moves above.
    m_list->LoadFromDB();
    for (TCHAR box : {L'R', L'S', L'B', L'U', L'N'}) {
        Show(box);
        CListCtrl* list = m_list->GetCurBoxPtr(box);
        ASSERT_GT(list->GetItemCount(), 0);
        list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ui::testing::Pump();
        // Turns the folder letter into a string of its own, so the inbox picture becomes
        // png/sms-folders-R.png.
        const char name[] = {static_cast<char>(box), 0};
        EXPECT_TRUE(ui::testing::SaveWindowPng(m_list->GetSafeHwnd(), PngPath(name).c_str()));
        EXPECT_FALSE(m_list->m_strContent.IsEmpty()) << "the selected row shows in the preview";
    }
}

}  // namespace
}  // namespace folders
