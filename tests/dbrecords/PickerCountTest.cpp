// The oldest-record pickers and the counts, over tables of rows.
#include "RecTestUtil.h"

#include <functional>
#include <vector>

namespace {

class Pickers : public FacadeTest {
protected:
    // One message. parts is the number of table rows stored under the same id, numbered from 0.
    struct Row {
        long id;
        TCHAR box, read, del, lock;
        const wchar_t* time;
        int parts = 1;
    };
    // Rows are inserted in list order, which decides between equal times. A failed ASSERT leaves
    // only this function, not the calling test, which then goes on with fewer rows.
    static void Store(const std::vector<Row>& rows) {
        for (const Row& r : rows)
            for (int p = 0; p < r.parts; ++p) {
                CSMSRecord s = MakeSMS(r.id, p, r.box, r.time, L"t", L"555", r.read, r.del, r.lock);
                WORD err = 0;
                ASSERT_TRUE(g_DBAPI.InsertSMS(&s, &err)) << r.id << " " << (char)err;
            }
    }
    struct Call {
        int id;
        TCHAR type, isNew;
        const wchar_t* time;
    };
    // The calls counterpart, with one row for each entry and the default duration of 0 seconds.
    static void Store(const std::vector<Call>& calls) {
        for (const Call& c : calls) {
            WORD err = 0;
            ASSERT_TRUE(g_DBAPI.InsertCall(MakeCall(c.id, c.type, c.time, L"555", c.isNew), &err)) << c.id;
        }
    }
};

using Picker = std::function<long()>;

TEST_F(Pickers, SMSPickersChooseTheOldestAllowedMessage) {
    struct {
        const char* what;
        std::vector<Pickers::Row> rows;
        // Kept as a function so that the query runs after the rows of its case are stored, not
        // while the table of cases is built.
        Picker pick;
        long want;
    } cases[] = {
        {"inbox: read before unread",
         {{1, 'R', 'N', 'N', 'N', L"2001-01-01 00:00:00"}, {2, 'R', 'Y', 'N', 'N', L"2002-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeInboxSMSID(); }, 2},
        {"inbox: only an unread unlocked one",
         {{1, 'R', 'N', 'N', 'N', L"2003-01-01 00:00:00"}, {2, 'R', 'Y', 'N', 'Y', L"2001-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeInboxSMSID(); }, 1},
        {"inbox: all locked",
         {{1, 'R', 'N', 'N', 'Y', L"2001-01-01 00:00:00"}, {2, 'R', 'Y', 'N', 'Y', L"2002-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeInboxSMSID(); }, DB_INVALID_ID},
        {"inbox: trashed ones are not in it",
         {{1, 'R', 'Y', 'Y', 'N', L"2001-01-01 00:00:00"}, {2, 'R', 'Y', 'N', 'N', L"2002-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeInboxSMSID(); }, 2},
        {"inbox: equal times give the first stored",
         {{7, 'R', 'Y', 'N', 'N', L"2001-01-01 00:00:00"}, {3, 'R', 'Y', 'N', 'N', L"2001-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeInboxSMSID(); }, 7},
        {"outbox: locked never chosen",
         {{1, 'S', 'Y', 'N', 'Y', L"2001-01-01 00:00:00"}, {2, 'S', 'Y', 'N', 'N', L"2002-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeOutboxSMSID(); }, 2},
        {"draft: a locked one is chosen",
         {{1, 'B', 'Y', 'N', 'Y', L"2001-01-01 00:00:00"}, {2, 'B', 'Y', 'N', 'N', L"2002-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeDraftSMSID(); }, 1},
        {"trash: any box, locked too",
         {{1, 'R', 'Y', 'N', 'N', L"2000-01-01 00:00:00"}, {2, 'S', 'Y', 'Y', 'Y', L"2003-01-01 00:00:00"},
          {3, 'R', 'Y', 'Y', 'N', L"2004-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeTrashSMSID(); }, 2},
        {"report: read before unread",
         {{1, 'N', 'N', 'N', 'N', L"2001-01-01 00:00:00"}, {2, 'N', 'Y', 'N', 'N', L"2005-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeReportSMSID(); }, 2},
        {"report: all unread",
         {{4, 'N', 'N', 'N', 'N', L"2006-01-01 00:00:00"}, {5, 'N', 'N', 'N', 'N', L"2001-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeReportSMSID(); }, 5},
        {"empty table", {}, [] { return g_DBAPI.GetFirstTimeOutboxSMSID(); }, DB_INVALID_ID},
    };
    // The inbox and report pickers take the oldest read message and fall back to the oldest unread
    // one. Locked messages are passed over in the inbox and outbox, but not in drafts or trash. If
    // nothing qualifies, the result is DB_INVALID_ID.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDBLockGuard guard(g_DBAPI);
        g_DBAPI.ExecuteSQL(L"DELETE FROM DB_SMS");
        // The DELETE goes through SQL, past the recordset that is already open. Without the
        // requery that recordset could still show rows of the previous case.
        g_DBAPI.m_pDSSMS->Requery();
        Store(c.rows);
        // In the first case message 1 is older but unread, so message 2 wins although it is from
        // 2002. With equal times 7 wins over 3, because storage order decides and not the smaller
        // id.
        EXPECT_EQ(c.pick(), c.want);
    }
}

TEST_F(Pickers, CallPickersChooseTheOldestOfTheirType) {
    struct {
        const char* what;
        std::vector<Pickers::Call> calls;
        Picker pick;
        long want;
    } cases[] = {
        {"missed: seen before new",
         {{1, 'U', 'Y', L"2001-01-01 00:00:00"}, {2, 'U', 'N', L"2002-01-01 00:00:00"}, {3, 'U', 'N', L"2003-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeUnAnswerCallID(); }, 2},
        {"missed: all new",
         {{1, 'U', 'Y', L"2004-01-01 00:00:00"}, {2, 'U', 'Y', L"2002-01-01 00:00:00"}, {3, 'A', 'N', L"2000-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeUnAnswerCallID(); }, 2},
        {"answered",
         {{1, 'S', 'N', L"2000-01-01 00:00:00"}, {2, 'A', 'N', L"2003-01-01 00:00:00"}, {3, 'A', 'N', L"2002-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeAnswerCallID(); }, 3},
        {"dialled",
         {{1, 'S', 'N', L"2005-01-01 00:00:00"}, {2, 'A', 'N', L"2003-01-01 00:00:00"}},
         [] { return g_DBAPI.GetFirstTimeSendCallID(); }, 1},
        {"none of the type", {{1, 'A', 'N', L"2005-01-01 00:00:00"}}, [] { return g_DBAPI.GetFirstTimeSendCallID(); },
         DB_INVALID_ID},
    };
    // Missed calls follow the same preference: those no longer new go first. In the first case
    // call 1 is the oldest but still new, so call 2 from 2002 is chosen over call 3 from 2003.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDBLockGuard guard(g_DBAPI);
        g_DBAPI.ExecuteSQL(L"DELETE FROM DB_Call");
        // Refreshes the open call recordset after the direct DELETE, as for messages above.
        g_DBAPI.m_pDSCall->Requery();
        Store(c.calls);
        // The type is checked before the age: in "missed: all new" the answered call from 2000 is
        // the oldest of all, yet call 2 is the result.
        EXPECT_EQ(c.pick(), c.want);
    }
}

TEST_F(Pickers, CountsPerFolderAndCallType) {
    CDBLockGuard guard(g_DBAPI);
    // The order here is the order of want below. A count added to one list needs its value at the
    // same place in the other.
    const std::function<int()> counts[] = {
        [] { return g_DBAPI.GetUnreadInboxCount(); }, [] { return g_DBAPI.GetOutboxCount(); },
        [] { return g_DBAPI.GetInboxCount(); },       [] { return g_DBAPI.GetDraftCount(); },
        [] { return g_DBAPI.GetTrashCount(); },       [] { return g_DBAPI.GetReportCount(); },
        [] { return g_DBAPI.GetUnreadReportCount(); }, [] { return g_DBAPI.GetNewMissedCallCount(); },
        [] { return g_DBAPI.GetAnswerCallCount(); },  [] { return g_DBAPI.GetUnAnswerCallCount(); },
        [] { return g_DBAPI.GetSendCallCount(); },    [] { return g_DBAPI.GetAddressCount(); },
    };
    // Run before any insert, so a count that fails on an empty recordset shows up here.
    for (const auto& count : counts) EXPECT_EQ(count(), 0) << "empty tables";

    Store(std::vector<Row>{
        {1, 'R', 'N', 'N', 'N', L"2001-01-01 00:00:00", 3},   // one unread message of three parts
        {2, 'R', 'Y', 'N', 'N', L"2001-01-01 00:00:00"},
        {3, 'R', 'N', 'Y', 'N', L"2001-01-01 00:00:00"},      // in the trash, not in its box
        {4, 'S', 'Y', 'N', 'N', L"2001-01-01 00:00:00", 2},
        {5, 'B', 'Y', 'N', 'N', L"2001-01-01 00:00:00"},
        {6, 'B', 'Y', 'Y', 'N', L"2001-01-01 00:00:00"},
        {7, 'N', 'N', 'N', 'N', L"2001-01-01 00:00:00"},
        {8, 'N', 'Y', 'Y', 'N', L"2001-01-01 00:00:00"},      // a report counts whatever its del letter
    });
    Store(std::vector<Call>{{1, 'U', 'Y', L"2001-01-01 00:00:00"},
                            {2, 'U', 'N', L"2001-01-01 00:00:00"},
                            {3, 'U', 'Y', L"2001-01-01 00:00:00"},
                            {4, 'A', 'Y', L"2001-01-01 00:00:00"},
                            {5, 'S', 'N', L"2001-01-01 00:00:00"}});
    // Messages count once whatever their number of parts: message 1 has three rows but adds 1 to
    // the inbox, giving 2 with message 2. The trash holds 3, 6 and 8, and message 8 is also one of
    // the two reports. The missed calls are 1, 2 and 3, two of them new.
    const int want[] = {1, 1, 2, 1, 3, 2, 1, 2, 1, 3, 1, 0};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(counts[i](), want[i]) << "count " << i;
}

}  // namespace
