// Storing: an incoming message, a composer's draft in parts with other
// messages stored between them, and a database that refuses.
#include "FoldersFixture.h"

#include "ResMgr/ResID.h"
#include "framework/Messages.h"

namespace folders {
namespace {

// The tests save records through the fixture and check the outcome in the database rows, the
// folder lists and the notices the windows got. Save takes a record and the number of parts in its
// draft, with 0 for an incoming message, and returns the message's id or -1. Triggers set through
// Sql make the database itself refuse, so undoing is tested as well as storing.
class Store : public FoldersTest {};

TEST_F(Store, AnIncomingMessageIsStoredShownAndAnnounced)
{
    Open();
    // The free ids are counted after Open and before Save, so the difference below is the one id
    // this message takes.
    const long freeBefore = FreeIds();
    const long id = Save(Message(L'R', L"2021-03-04 05:06:07", L"hello", L'N'), 0);
    ASSERT_GE(id, 1);
    CSMSRecord stored;
    ASSERT_TRUE(Stored(id, stored));
    EXPECT_EQ(stored.GetContent(), L"hello");
    EXPECT_EQ(stored.GetRead(), L'N');
    EXPECT_EQ(FreeIds(), freeBefore - 1);
    EXPECT_EQ(Ids(m_list->m_listInbox), std::vector<long>{id});
    EXPECT_EQ(m_list->m_listInbox.GetItemText(0, 5), L"hello");
    EXPECT_EQ(m_list->m_listInbox.GetItemText(0, 4), L"03/04/2021 05:06:07");
    EXPECT_EQ(Image(m_list->m_listInbox, 0, 1), 1) << "unread";
    EXPECT_EQ(Image(m_list->m_listInbox, 0, 0), 3) << "unlocked";
    // Posted notices arrive when the queue is pumped, so the counts are read after this.
    ui::testing::Pump();
    EXPECT_EQ(m_main.Count(WM_SMS_UNREAD_CHANGED), 1);
    EXPECT_GE(m_page.Count(WM_LIST_COUNT_CHANGED), 1);
    EXPECT_EQ(m_page.Count(WM_SMS_STORE_RESULT), 0) << "only a draft has a store result";
}

TEST_F(Store, ARefusedInsertShowsNothingAndGivesTheIdBack)
{
    Open();
    // The abort comes from inside the insert, so Save has to undo whatever it took beforehand, the
    // id above all.
    Sql("CREATE TRIGGER refuse_insert BEFORE INSERT ON DB_SMS BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const long freeBefore = FreeIds();
    EXPECT_EQ(Save(Message(L'R', L"2021-03-04 05:06:07", L"lost?"), 0), -1);
    EXPECT_EQ(m_list->m_listInbox.GetItemCount(), 0);
    EXPECT_EQ(FreeIds(), freeBefore);
    EXPECT_EQ(Count(L'R'), 0);
    ui::testing::Pump();
    EXPECT_EQ(m_main.Count(WM_SMS_UNREAD_CHANGED), 0);

    // The same database takes the message once it takes inserts again.
    Sql("DROP TRIGGER refuse_insert");
    const long id = Save(Message(L'R', L"2021-03-04 05:06:07", L"kept"), 0);
    EXPECT_GE(id, 1);
    EXPECT_EQ(Ids(m_list->m_listInbox), std::vector<long>{id});
}

TEST_F(Store, ASingleMessageMustBePartZero)
{
    Open();
    // The last argument of Message is the part number. Part 2 with a total of 0 contradicts itself
    // and is refused before any row is written.
    EXPECT_EQ(Save(Message(L'R', L"2021-03-04 05:06:07", L"odd", L'N', 2), 0), -1);
    EXPECT_EQ(Count(L'R'), 0);
}

// Builds one part of a draft. Parts of the same draft differ in part number and content alone;
// box, time and number are equal, so those cannot tell two drafts apart.
CSMSRecord DraftPart(long part, LPCTSTR content)
{
    CSMSRecord r;
    r.SetSMSNum(part);
    r.SetBox(L'B');
    r.SetTime(L"2021-05-06 07:08:09");
    r.SetContent(content);
    r.SetNumber(L"+4955");
    r.SetRead(L'Y');
    r.SetDel(L'N');
    r.SetLock(L'N');
    r.SetCodeType(L'A');
    return r;
}

TEST_F(Store, ADraftInPartsWithAMessageBetweenThemIsOneRowOneIdOneResult)
{
    Open();
    const long id0 = Save(DraftPart(0, L"one "), 3);
    ASSERT_GE(id0, 1);
    EXPECT_EQ(m_list->m_listDraft.GetItemCount(), 0) << "nothing shown before the last part";
    EXPECT_EQ(m_list->GetPartCount(), 0) << "a folder switch has nothing half-stored to show";

    const long incoming = Save(Message(L'R', L"2021-05-06 07:08:10", L"between"), 0);
    ASSERT_GE(incoming, 1);
    EXPECT_NE(incoming, id0);
    // A SIM import's draft between the parts is a message of its own.
    const long imported = Save(DraftPart(0, L"from the SIM"), 1);
    // This record is also part 0 of box B, but its total of 1 makes it complete at once. It must
    // not displace the open three-part draft, as a new draft of several parts would.
    ASSERT_GE(imported, 1);
    EXPECT_NE(imported, id0);

    EXPECT_EQ(Save(DraftPart(1, L"two "), 3), id0);
    EXPECT_EQ(Save(DraftPart(2, L"three"), 3), id0);

    // Parts counts the stored rows of one id: three for the draft, one for the message that came
    // between.
    EXPECT_EQ(Parts(id0), 3);
    EXPECT_EQ(Parts(incoming), 1);
    ASSERT_EQ(m_list->m_listDraft.GetItemCount(), 2);
    // Both drafts carry the same time, so the row order is not assumed. The item data holds the id
    // and finds the right row.
    const int row = m_list->m_listDraft.GetItemData(0) == static_cast<DWORD_PTR>(id0) ? 0 : 1;
    EXPECT_EQ(m_list->m_listDraft.GetItemText(row, 2), L"one two three");
    EXPECT_EQ(Column(m_list->m_listInbox, 5), std::vector<CString>{L"between"});
    ui::testing::Pump();
    // One result for the composer's draft, one for the one-part draft.
    EXPECT_EQ(m_page.Params(WM_SMS_STORE_RESULT), (std::vector<WPARAM>{1, 1}));

    // Loaded again, the draft is the same single row.
    m_list->LoadFromDB();
    EXPECT_EQ(m_list->m_listDraft.GetItemCount(), 2);
    EXPECT_EQ(Column(m_list->m_listDraft, 2).size(), 2u);
}

TEST_F(Store, AFailedDraftPartDropsTheRestAndFreesItsId)
{
    Open();
    // The condition on num refuses part 1 alone: part 0 is stored first and has to be removed
    // again, and the incoming message, which is part 0, still gets in.
    Sql("CREATE TRIGGER refuse_part BEFORE INSERT ON DB_SMS WHEN NEW.num = 1 BEGIN SELECT RAISE(ABORT, 'no'); END");
    const long freeBefore = FreeIds();
    const long id0 = Save(DraftPart(0, L"one "), 3);
    ASSERT_GE(id0, 1);
    EXPECT_EQ(Save(DraftPart(1, L"two "), 3), -1);
    // A message between the failed part and the rest takes an id of its own.
    const long incoming = Save(Message(L'R', L"2021-05-06 07:08:10", L"between"), 0);
    ASSERT_GE(incoming, 1);
    EXPECT_EQ(Save(DraftPart(2, L"three"), 3), -1) << "the rest of a failed draft is dropped";

    EXPECT_EQ(Parts(id0), 0) << "what the draft stored is gone";
    EXPECT_EQ(Parts(incoming), 1);
    // The draft takes an id and gives it back, the incoming message takes one and keeps it: -1 + 1
    // - 1 = -1.
    EXPECT_EQ(FreeIds(), freeBefore - 1) << "only the incoming message holds an id";
    EXPECT_EQ(m_list->m_listDraft.GetItemCount(), 0);
    ui::testing::Pump();
    // Parts 1 and 2 both return -1, yet the composer gets a single result of 0 for the whole
    // draft.
    EXPECT_EQ(m_page.Params(WM_SMS_STORE_RESULT), std::vector<WPARAM>{0});

    // The next draft stores normally.
    Sql("DROP TRIGGER refuse_part");
    const long next = Save(DraftPart(0, L"a"), 2);
    EXPECT_EQ(Save(DraftPart(1, L"b"), 2), next);
    EXPECT_EQ(Column(m_list->m_listDraft, 2), std::vector<CString>{L"ab"});
    EXPECT_EQ(Parts(next), 2);
}

TEST_F(Store, ADraftPartWithoutItsFirstPartIsRefused)
{
    Open();
    // No draft is open here, so part 1 has no id to join.
    EXPECT_EQ(Save(DraftPart(1, L"stray"), 3), -1);
    EXPECT_EQ(Count(L'B'), 0);
}

TEST_F(Store, AnUnfinishedDraftGoesWhenTheNextOneStarts)
{
    Open();
    const long freeBefore = FreeIds();
    const long first = Save(DraftPart(0, L"half"), 3);
    ASSERT_GE(first, 1);
    // A part 0 with a total above 1 starts a new draft. The open one still lacks parts 1 and 2, so
    // its stored part and its id are given up.
    const long second = Save(DraftPart(0, L"x"), 2);
    EXPECT_EQ(Save(DraftPart(1, L"y"), 2), second);
    EXPECT_EQ(Parts(first), 0);
    // Two ids were taken and the first came back, which leaves one in use.
    EXPECT_EQ(FreeIds(), freeBefore - 1);
    EXPECT_EQ(Column(m_list->m_listDraft, 2), std::vector<CString>{L"xy"});
}

TEST_F(Store, WithoutIdsNothingIsStored)
{
    // DB_SMSID supplies the ids for new messages. It is emptied again after Reopen, so the page
    // opens on an empty table even if reopening filled it.
    Sql("DELETE FROM DB_SMSID");
    Reopen();
    Sql("DELETE FROM DB_SMSID");
    Open();
    EXPECT_EQ(Save(Message(L'R', L"2021-03-04 05:06:07", L"no id"), 0), -1);
    EXPECT_EQ(m_list->m_listInbox.GetItemCount(), 0);
}

}  // namespace
}  // namespace folders
