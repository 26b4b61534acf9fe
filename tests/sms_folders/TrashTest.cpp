// The trash and its limit, WM_LIST_DEL, drafts to the trash, deleting a sent
// draft, and restoring into a folder of its own box letter.
#include "FoldersFixture.h"

#include "ResMgr/ResID.h"
#include "framework/Messages.h"

namespace folders {
namespace {

// The tests fill folders with Put, open the page on them and then save, delete or restore. Put
// takes the box letter, the number of messages, the read, lock and deleted flags, an offset and a
// text, and returns the first id of a consecutive run. A trashed message keeps its box letter and
// its id and is marked by the deleted flag; Count reports such messages under U and not under
// their own box.
class Trash : public FoldersTest {};

TEST_F(Trash, AFullTrashLetsItsOldestGoBeforeTakingAnother)
{
    // The folder limit is 1000, so the passes start with a trash that is exactly full and one that
    // is a message over.
    for (int trash : {1000, 1001}) {
        SCOPED_TRACE(trash);
        // The framework runs SetUp and TearDown once per test, so the second pass needs this pair
        // to start on a fresh database.
        TearDown();
        SetUp();
        const long oldTrash = Put({L'R', trash, L'Y', L'N', L'Y', 0, "trash"});
        const long inbox = Put({L'R', 1000, L'Y', L'N', L'N', 5000});
        Open();
        const long freeBefore = FreeIds();
        ASSERT_GE(Save(Message(L'R', L"2030-01-01 00:00:00", L"new"), 0), 1);
        // The trash must end at the limit after taking one more: 1000 - 1000 + 1 = 1 message goes
        // in the first pass, 1001 - 1000 + 1 = 2 in the second.
        const int deleted = trash - CSMSList::kFolderLimit + 1;
        CSMSRecord r;
        for (long id = oldTrash; id < oldTrash + deleted; ++id)
            EXPECT_FALSE(Stored(id, r)) << "the oldest trash message " << id << " is deleted";
        // The next id after the deleted ones is still there, so no more were removed than needed.
        ASSERT_TRUE(Stored(oldTrash + deleted, r));
        EXPECT_EQ(r.GetDel(), L'Y');
        ASSERT_TRUE(Stored(inbox, r));
        EXPECT_EQ(r.GetDel(), L'Y') << "the oldest inbox message went to the trash";
        EXPECT_EQ(Count(L'U'), CSMSList::kFolderLimit);
        EXPECT_EQ(Count(L'R'), CSMSList::kFolderLimit);
        EXPECT_EQ(m_list->m_listTrash.GetItemCount(), CSMSList::kFolderLimit);
        // The new message takes one id and each deleted one returns its own, while the message
        // moved to the trash keeps its id. The second pass gives -1 + 2 = +1.
        EXPECT_EQ(FreeIds(), freeBefore - 1 + deleted);
    }
}

TEST_F(Trash, TheOldestReadReportIsDeletedNeverTrashed)
{
    // Together the 10 unread and 990 read reports fill the folder to 1000. The one that goes must
    // be the first read report, while the unread ones are spared.
    const long unread = Put({L'N', 10, L'N', L'N', L'N', 0, "report"});
    const long read = Put({L'N', 990, L'Y', L'N', L'N', 10, "report"});
    Open();
    CSMSRecord report = Message(L'N', L"2030-01-01 00:00:00", L"delivered");
    ASSERT_GE(Save(report, 0), 1);
    CSMSRecord r;
    EXPECT_FALSE(Stored(read, r));
    EXPECT_TRUE(Stored(unread, r));
    EXPECT_EQ(Count(L'N'), CSMSList::kFolderLimit);
    // Reports bypass the trash when room is made, so both the database count and the trash list
    // stay at zero.
    EXPECT_EQ(Count(L'U'), 0);
    EXPECT_EQ(m_list->m_listTrash.GetItemCount(), 0);
}

TEST_F(Trash, ListDelMovesDeletesOrRefuses)
{
    const long inbox = Put({L'R', 2});
    const long locked = Put({L'R', 1, L'Y', L'Y'});
    const long report = Put({L'N', 1, L'Y', L'N', L'N', 10});
    Open();
    const long freeBefore = FreeIds();

    // Without a record to work on the handler returns -1 and shows no message box.
    EXPECT_EQ(m_list->SendMessage(WM_LIST_DEL, 0, 0), -1) << "no record";

    // The expected box and its answer are set up before the call, because the box appears while
    // ListDel is still running.
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_SMS_PROMPT_DELLOCK));
    EXPECT_EQ(ListDel(locked, L'R', 0), -1);
    EXPECT_EQ(Count(L'R'), 3);

    // The last argument chooses the way out: 1 deletes for good, 0 moves to the trash.
    EXPECT_EQ(ListDel(report, L'N', 1), 1);
    CSMSRecord r;
    EXPECT_FALSE(Stored(report, r));
    EXPECT_EQ(m_list->m_listReport.GetItemCount(), 0);

    EXPECT_EQ(ListDel(inbox, L'R', 0), 1);
    ASSERT_TRUE(Stored(inbox, r));
    EXPECT_EQ(r.GetDel(), L'Y');
    EXPECT_EQ(Ids(m_list->m_listTrash), std::vector<long>{inbox});
    // Column 4 of the trash names the folder the message came from.
    EXPECT_EQ(m_list->m_listTrash.GetItemText(0, 4), Res(QVIDS_RECIVE_BOX));
    EXPECT_EQ(m_list->m_listTrash.GetItemText(0, 5), L"m 1");

    EXPECT_EQ(ListDel(inbox + 1, L'R', 1), 1);
    EXPECT_FALSE(Stored(inbox + 1, r));
    EXPECT_EQ(Ids(m_list->m_listInbox), std::vector<long>{locked});
    // The report and the second inbox message gave their ids back. The trashed message still holds
    // its own, hence 2 and not 3.
    EXPECT_EQ(FreeIds(), freeBefore + 2);

    // A message the database does not have is a failure, not a success.
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_WARN_SMS_DEL_FAILED));
    EXPECT_EQ(ListDel(4000, L'R', 0), -1);
    // The same missing id gives another text when deletion for good is asked for.
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_DB));
    EXPECT_EQ(ListDel(4000, L'R', 1), -1);
    ui::testing::Pump();
    // Three matches the calls that returned 1; the four that returned -1 add nothing.
    EXPECT_EQ(m_main.Count(WM_SMS_UNREAD_CHANGED), 3);
}

TEST_F(Trash, ADraftGoesToTheTrashWholeAndADeletedDraftIsGone)
{
    Open();
    CSMSRecord part = Message(L'B', L"2021-05-06 07:08:09", L"first ", L'Y', 0, L"+4977");
    const long id = Save(part, 2);
    CSMSRecord second = Message(L'B', L"2021-05-06 07:08:09", L"second", L'Y', 1, L"+4977");
    ASSERT_EQ(Save(second, 2), id);
    // The key carries nothing but the id, so the number, time and text checked below must come
    // from what was stored.
    CSMSRecord key;
    key.SetSMSID(id);
    ASSERT_TRUE(m_list->MoveDraftToTrash(key));
    EXPECT_EQ(m_list->m_listDraft.GetItemCount(), 0);
    ASSERT_EQ(Ids(m_list->m_listTrash), std::vector<long>{id});
    EXPECT_EQ(m_list->m_listTrash.GetItemText(0, 5), L"first second");
    EXPECT_EQ(m_list->m_listTrash.GetItemText(0, 4), Res(QVIDS_BUF_BOX));
    EXPECT_EQ(m_list->m_listTrash.GetItemText(0, 1), L"+4977");
    EXPECT_EQ(m_list->m_listTrash.GetItemText(0, 3), L"05/06/2021 07:08:09");
    // The draft has two part rows but counts as one message.
    EXPECT_EQ(Count(L'U'), 1);
    EXPECT_EQ(Count(L'B'), 0);

    const long sent = Save(Message(L'B', L"2021-05-07 07:08:09", L"sent draft", L'Y'), 1);
    ASSERT_GE(sent, 1);
    // With deletes refused, the draft's row may leave the list only after the database has let go
    // of it.
    Sql("CREATE TRIGGER refuse_delete BEFORE DELETE ON DB_SMS BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_DB));
    m_list->SendMessage(WM_SMS_DELETE_DRAFT, static_cast<WPARAM>(sent), 0);
    EXPECT_EQ(Ids(m_list->m_listDraft), std::vector<long>{sent}) << "a refused delete keeps its row";
    Sql("DROP TRIGGER refuse_delete");
    // Counted after the refused attempt, so the single id gained below belongs to the delete that
    // succeeded.
    const long freeBefore = FreeIds();
    m_list->SendMessage(WM_SMS_DELETE_DRAFT, static_cast<WPARAM>(sent), 0);
    EXPECT_EQ(m_list->m_listDraft.GetItemCount(), 0);
    EXPECT_EQ(Parts(sent), 0);
    EXPECT_EQ(FreeIds(), freeBefore + 1);
}

TEST_F(Trash, RestoreMakesRoomAndKeepsTheBoxAndTheReadState)
{
    // The inbox is full with these 1000 messages, so a restore into it must first move one out.
    // The two trashed messages below do not count towards their folders.
    const long oldest = Put({L'R', 1000, L'Y', L'N', L'N', 100});
    const long unread = Put({L'R', 1, L'N', L'N', L'Y', 0, "was unread"});
    const long sent = Put({L'S', 1, L'Y', L'N', L'Y', 1, "was sent"});
    Open();
    ASSERT_EQ(m_list->m_listTrash.GetItemCount(), 2);

    // The folder column says otherwise; the stored box letter decides.
    const int sentRow = m_list->m_listTrash.GetItemData(0) == static_cast<DWORD_PTR>(sent) ? 0 : 1;
    // The column now names the draft folder although the record's box letter is S. A restore that
    // went by the shown text would put the message among the drafts.
    m_list->m_listTrash.SetItemText(sentRow, 4, Res(QVIDS_BUF_BOX));
    ASSERT_TRUE(m_list->RestoreTrashRow(sentRow));
    EXPECT_EQ(Ids(m_list->m_listOutbox), std::vector<long>{sent});
    EXPECT_EQ(Count(L'S'), 1);
    EXPECT_EQ(Count(L'B'), 0);

    ASSERT_EQ(Ids(m_list->m_listTrash), std::vector<long>{unread});
    ASSERT_TRUE(m_list->RestoreTrashRow(0));
    CSMSRecord r;
    ASSERT_TRUE(Stored(unread, r));
    EXPECT_EQ(r.GetDel(), L'N');
    EXPECT_EQ(r.GetRead(), L'N') << "restored as it was";
    ASSERT_TRUE(Stored(oldest, r));
    EXPECT_EQ(r.GetDel(), L'Y') << "the oldest inbox message made room";
    // One message came in and one went out: 1000 + 1 - 1 = 1000. The displaced message was
    // trashed, not deleted, so the trash again holds one row.
    EXPECT_EQ(Count(L'R'), CSMSList::kFolderLimit);
    EXPECT_EQ(Ids(m_list->m_listTrash), std::vector<long>{oldest});
    ASSERT_EQ(m_list->m_listInbox.GetItemData(0), static_cast<DWORD_PTR>(unread)) << "unread on top";
    EXPECT_EQ(Image(m_list->m_listInbox, 0, 1), 1);
}

TEST_F(Trash, RestoreIntoAFullLockedFolderIsRefused)
{
    // All 1000 messages are locked, so none may be moved out to make room.
    Put({L'R', 1000, L'Y', L'Y'});
    const long trashed = Put({L'R', 1, L'Y', L'N', L'Y', 0, "trashed"});
    Open();
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_PC_SMS_FULL));
    EXPECT_FALSE(m_list->RestoreTrashRow(0));
    // A refused restore leaves the trashed message where it was, both in the list and in the
    // database.
    EXPECT_EQ(Ids(m_list->m_listTrash), std::vector<long>{trashed});
    EXPECT_EQ(Count(L'R'), CSMSList::kFolderLimit);
    EXPECT_EQ(Count(L'U'), 1);
}

}  // namespace
}  // namespace folders
