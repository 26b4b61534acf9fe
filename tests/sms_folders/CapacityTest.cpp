// The limit of 1000 messages a folder, per folder and store mode, at 999, 1000
// and 1001 messages, with all messages locked, and an eviction that cannot
// lower the count.
#include "FoldersFixture.h"

#include "ResMgr/ResID.h"
#include "framework/Messages.h"

#include <sstream>

namespace folders {
namespace {

// One row of the parameter table. The count is what the folder holds before the store, so 1001 is
// a folder already over its limit, and a negative mode is the one that full folders refuse with a
// message box.
struct CapacityCase {
    TCHAR box;
    long mode;   // 3 stores a draft of three parts
    int count;
    bool locked;
};

// Test names may hold only letters, digits and underscores, so a negative mode is written as a
// word: {L'S', -1, 1000, true} becomes S_modeManager_1000_allLocked.
std::string Name(const CapacityCase& c)
{
    std::ostringstream s;
    s << static_cast<char>(c.box) << "_mode" << (c.mode < 0 ? "Manager" : std::to_string(c.mode)) << "_" << c.count
      << (c.locked ? "_allLocked" : "");
    return s.str();
}

class Capacity : public FoldersTest, public ::testing::WithParamInterface<CapacityCase> {
protected:
    // Stores one message of the case's folder in the case's mode; the id or -1.
    long StoreOne(const CapacityCase& c)
    {
        CSMSRecord r = Message(c.box, L"2030-01-01 00:00:00", L"new", L'Y');
        // Only a draft is split: mode 3 saves parts 0, 1 and 2, and each must come back with the
        // id of part 0. If part 0 is refused with -1, the later parts have to be refused as well,
        // and the result is -1 either way.
        if (c.box == L'B' && c.mode >= 2) {
            const long id = Save(r, c.mode);
            for (long part = 1; part < c.mode; ++part) {
                CSMSRecord next = Message(c.box, L"2030-01-01 00:00:00", L"+", L'Y', part);
                if (Save(next, c.mode) != id)
                    return -1;
            }
            return id;
        }
        return Save(r, c.mode);
    }
};

TEST_P(Capacity, TheFolderStaysAtItsLimit)
{
    const CapacityCase c = GetParam();
    // Put gives rising ids to rising times, so first is the oldest message and the ids after it
    // follow in order of age.
    const long first = Put({c.box, c.count, L'Y', c.locked ? L'Y' : L'N'});
    Open();
    CListCtrl* list = m_list->GetCurBoxPtr(c.box);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), c.count);
    const long freeBefore = FreeIds();

    const bool full = c.count >= CSMSList::kFolderLimit;
    // A full folder refuses a negative mode with a box, locked or not. The other modes make room
    // by eviction, and are refused without a box when every message is locked.
    const bool refusedByMode = full && c.mode < 0;
    const bool refusedLocked = full && c.locked;
    if (refusedByMode)
        ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_PC_SMS_FULL));
    long id = 0;
    {
        Watchdog dog(60, "storing into a full folder");
        id = StoreOne(c);
    }
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);

    if (refusedByMode || refusedLocked) {
        EXPECT_EQ(id, -1);
        EXPECT_EQ(Count(c.box), c.count) << "nothing changes";
        EXPECT_EQ(Count(L'U'), 0);
        EXPECT_EQ(list->GetItemCount(), c.count);
        EXPECT_EQ(FreeIds(), freeBefore);
        return;
    }
    ASSERT_GE(id, 1);
    const int expected = full ? CSMSList::kFolderLimit : c.count + 1;
    EXPECT_EQ(Count(c.box), expected);
    EXPECT_EQ(list->GetItemCount(), expected);
    // The new message has to fit in as well: 1000 messages lose 1000 - 1000 + 1 = 1, and 1001 lose
    // 2. Both end at 1000, while 999 loses none.
    const int evicted = full ? c.count - CSMSList::kFolderLimit + 1 : 0;
    // The oldest messages left, oldest first; reports are deleted, the others kept in the trash.
    for (long gone = first; gone < first + evicted; ++gone) {
        CSMSRecord r;
        if (c.box == L'N') {
            EXPECT_FALSE(Stored(gone, r)) << "report " << gone << " is deleted";
        } else {
            ASSERT_TRUE(Stored(gone, r)) << gone;
            EXPECT_EQ(r.GetDel(), L'Y') << gone;
        }
    }
    CSMSRecord kept;
    ASSERT_TRUE(Stored(first + evicted, kept));
    EXPECT_EQ(kept.GetDel(), L'N') << "the next oldest stays";
    const int trash = c.box == L'N' ? 0 : evicted;
    EXPECT_EQ(Count(L'U'), trash);
    EXPECT_EQ(m_list->m_listTrash.GetItemCount(), trash);
    // The new message takes one id from the pool, a draft in parts too. Messages in the trash keep
    // their ids but deleted reports give theirs back, so a report folder of 1000 ends with no
    // change and one of 1001 with one id more.
    EXPECT_EQ(FreeIds(), freeBefore - 1 + (c.box == L'N' ? evicted : 0));
}

std::vector<CapacityCase> Cases()
{
    // Four folders, four modes and three counts make 48 cases; the locked ones add 2 x 3, which
    // gives 54.
    std::vector<CapacityCase> out;
    for (TCHAR box : {L'R', L'S', L'B', L'N'})
        for (long mode : {0L, 1L, -1L, 3L})
            for (int count : {999, 1000, 1001})
                out.push_back({box, mode, count, false});
    for (TCHAR box : {L'R', L'S'})
        for (long mode : {0L, 1L, -1L})
            out.push_back({box, mode, 1000, true});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Folders, Capacity, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CapacityCase>& info) { return Name(info.param); });

class Eviction : public FoldersTest {
protected:
    // An incoming message into the full inbox, watched for a loop that does not end.
    long SaveIncoming(const char* what)
    {
        Watchdog dog(30, what);
        return Save(Message(L'R', L"2030-01-01 00:00:00", L"new"), 0);
    }
};

TEST_F(Eviction, TheInboxGivesUpItsOldestReadUnlockedMessageElseItsOldestUnlocked)
{
    struct Group {
        int count;
        TCHAR read, lock;
        bool goes;   // its first (oldest) message is the one that goes
    };
    // Each case fills the inbox with exactly 1000 messages. In the first, ten are unread and five
    // locked, so the 16th goes, the oldest that is both read and unlocked. In the second none is
    // read, so the three locked ones are passed over and the fourth goes.
    const struct {
        const char* what;
        std::vector<Group> groups;   // oldest group first
    } cases[] = {
        {"read before unread and locked", {{10, L'N', L'N', false}, {5, L'Y', L'Y', false}, {985, L'Y', L'N', true}}},
        {"nothing read: the oldest unlocked", {{3, L'N', L'Y', false}, {997, L'N', L'N', true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty database, so the fixture is taken down and set up again by
        // hand. SetUp does not reset m_nextId, so the second case starts at id 1001 and the ids
        // must be taken from Put.
        TearDown();
        SetUp();
        std::vector<long> firsts;
        int minute = 0;
        for (const Group& g : c.groups) {
            firsts.push_back(Put({L'R', g.count, g.read, g.lock, L'N', minute}));
            // The next group starts one minute after the last message of this one, which keeps the
            // groups in order of age.
            minute += g.count;
        }
        Open();
        ASSERT_GE(Save(Message(L'R', L"2030-01-01 00:00:00", L"new"), 0), 1);
        for (size_t i = 0; i < c.groups.size(); ++i) {
            CSMSRecord r;
            ASSERT_TRUE(Stored(firsts[i], r));
            EXPECT_EQ(r.GetDel(), c.groups[i].goes ? L'Y' : L'N') << "group " << i;
            EXPECT_EQ(r.GetRead(), c.groups[i].read) << "the trash keeps the read state for a restore";
        }
        EXPECT_EQ(Column(m_list->m_listTrash, 4), std::vector<CString>{Res(QVIDS_RECIVE_BOX)});
    }
}

TEST_F(Eviction, ADatabaseRefusingTheMoveEndsTheStore)
{
    Put({L'R', 1000});
    Open();
    // The trigger stops updates but not inserts, so the -1 below comes from the move to the trash
    // and not from storing the new message. The store has to give up then, as the count would
    // never fall.
    Sql("CREATE TRIGGER refuse_update BEFORE UPDATE ON DB_SMS BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_DB));
    EXPECT_EQ(SaveIncoming("an eviction the database refuses"), -1);
    EXPECT_EQ(Count(L'R'), 1000);
    EXPECT_EQ(Count(L'U'), 0);
    EXPECT_EQ(m_list->m_listInbox.GetItemCount(), 1000);
    EXPECT_EQ(m_list->m_listTrash.GetItemCount(), 0);

    // Once the database takes changes again, so does the folder.
    Sql("DROP TRIGGER refuse_update");
    EXPECT_GE(SaveIncoming("an eviction after a refusal"), 1);
    EXPECT_EQ(Count(L'R'), 1000);
    EXPECT_EQ(Count(L'U'), 1);
}

TEST_F(Eviction, AMessageThatCannotBeMovedEndsTheStore)
{
    // The oldest inbox message has lost its first part: it can be picked but not moved.
    Put({L'R', 1000});
    // Put starts at id 1 here, so this is the oldest message, and its only row now has no part 0
    // beside it.
    Sql("UPDATE DB_SMS SET num = 1 WHERE SMSID = 1");
    Reopen();
    Open();
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_WARN_SMS_DEL_FAILED));
    EXPECT_EQ(SaveIncoming("an eviction that cannot lower the count"), -1);
    EXPECT_EQ(Count(L'R'), 1000);
}

TEST_F(Eviction, AFullTrashRefusingItsDeleteEndsTheStore)
{
    Put({L'R', 1000});
    // These rows belong to the inbox but are marked deleted, so they count as trash and fill it.
    // The next message moved there makes the trash delete one of its own, which the trigger
    // refuses.
    Put({L'R', 1000, L'Y', L'N', L'Y', 2000, "trash"});
    Open();
    Sql("CREATE TRIGGER refuse_delete BEFORE DELETE ON DB_SMS BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_DB));
    EXPECT_EQ(SaveIncoming("a trash that cannot shrink"), -1);
    EXPECT_EQ(Count(L'R'), 1000);
    EXPECT_EQ(Count(L'U'), 1000);
}

}  // namespace
}  // namespace folders
