// SMS rows: one row per part, read back joined and in time order.
#include "RecTestUtil.h"

#include <string>
#include <vector>

namespace {

// Writes SMS rows through the shared g_DBAPI and reads them back. The read position belongs to the
// facade and not to the caller: MoveFirstSMS sets it, GetSMS reads there and moves on, and
// IsSMSEOF asks about it. The tests therefore hold a CDBLockGuard from start to end, so that no
// other thread moves it between two calls.
class SMSRows : public FacadeTest {
protected:
    // Takes the record by value, so a const record can be passed and the caller's copy stays as it
    // was. Without an error word of the caller's, the code goes into a local one.
    BOOL Insert(CSMSRecord r, WORD* err = nullptr) {
        WORD e = 0;
        BOOL ok = g_DBAPI.InsertSMS(&r, err ? err : &e);
        return ok;
    }
    // "id:content" of every message in read order.
    std::vector<std::wstring> ReadAll() {
        std::vector<std::wstring> out;
        g_DBAPI.MoveFirstSMS();
        while (g_DBAPI.IsSMSEOF() != 1) {
            CSMSRecord r;
            WORD err = 0;
            // A failed read ends the loop even when the end was not reported, so a broken table
            // gives a short list and not an endless loop.
            if (!g_DBAPI.GetSMS(&r, &err)) break;
            CString s;
            s.Format(L"%ld:%s", r.GetSMSID(), (LPCTSTR)r.GetContent());
            out.push_back(s.str());
        }
        return out;
    }
};

TEST_F(SMSRows, PartsOfAMessageReadBackJoinedInPartOrderAndMessagesInTimeOrder) {
    CDBLockGuard guard(g_DBAPI);
    // Part 2 goes in first, and the ids 30, 12, 5 fall while the times rise. Neither insertion
    // order nor id order could give the expected list.
    ASSERT_TRUE(Insert(MakeSMS(12, 2, L'R', L"2007-04-18 09:05:00", L"C")));
    ASSERT_TRUE(Insert(MakeSMS(30, 0, L'R', L"2006-01-01 00:00:00", L"older")));
    ASSERT_TRUE(Insert(MakeSMS(12, 0, L'R', L"2007-04-18 09:05:00", L"A")));
    ASSERT_TRUE(Insert(MakeSMS(5, 0, L'S', L"2008-01-01 00:00:00", L"newer")));
    ASSERT_TRUE(Insert(MakeSMS(12, 1, L'R', L"2007-04-18 09:05:00", L"B")));
    EXPECT_EQ(ReadAll(), (std::vector<std::wstring>{L"30:older", L"12:ABC", L"5:newer"}));
    EXPECT_EQ(g_DBAPI.IsSMSEOF(), 1);
    CSMSRecord past;
    WORD err = 0;
    // Reading past the end of a table that has rows gives DB_ERR_NOTFOUND. An empty table gives
    // DB_ERR_FAIL instead.
    EXPECT_FALSE(g_DBAPI.GetSMS(&past, &err));
    EXPECT_EQ(err, DB_ERR_NOTFOUND);
}

TEST_F(SMSRows, InsertChecksGiveTheirLetters) {
    CDBLockGuard guard(g_DBAPI);
    const CSMSRecord good = MakeSMS(12, 0, L'R', L"2007-04-18 09:05:00");
    // One field missing at a time, on an otherwise complete record.
    auto without = [&](const char* field) {
        CSMSRecord r;
        r.SetSMSID(12);
        // The name is made a std::string so that the text is compared and not the pointer.
        if (std::string(field) != "num") r.SetSMSNum(0);
        if (std::string(field) != "box") r.SetBox(L'R');
        if (std::string(field) != "del") r.SetDel(L'N');
        if (std::string(field) != "code") r.SetCodeType(L'G');
        if (std::string(field) != "read") r.SetRead(L'N');
        if (std::string(field) != "time") r.SetTime(L"2007-04-18 09:05:00");
        return r;
    };
    for (const char* field : {"box", "num", "del", "code", "read", "time"}) {
        WORD err = 0;
        EXPECT_FALSE(Insert(without(field), &err)) << field;
        EXPECT_EQ(err, DB_ERR_PARAM) << field;
    }
    WORD err = 0;
    // A record with nothing set, not even the id, is refused with the same code.
    CSMSRecord fresh;
    EXPECT_FALSE(Insert(fresh, &err));
    EXPECT_EQ(err, DB_ERR_PARAM);
    EXPECT_EQ(RowCount(DB_TABLE_SMS), 0);

    ASSERT_TRUE(Insert(good));
    err = 0;
    EXPECT_FALSE(Insert(good, &err));
    // The same id and part again is the duplicate; another part of id 12 would be a row of its
    // own.
    EXPECT_EQ(err, DB_ERR_DUPLICATE);
    EXPECT_EQ(RowCount(DB_TABLE_SMS), 1);
}

TEST_F(SMSRows, EmptyNumberNameAndContentRoundTrip) {
    CDBLockGuard guard(g_DBAPI);
    // Both the content and the number are empty here, and they must come back as empty strings.
    ASSERT_TRUE(Insert(MakeSMS(7, 0, L'B', L"2007-04-18 09:05:00", L"", L"")));
    g_DBAPI.MoveFirstSMS();
    CSMSRecord r;
    WORD err = 0;
    ASSERT_TRUE(g_DBAPI.GetSMS(&r, &err));
    EXPECT_EQ(r.GetNumber(), L"");
    EXPECT_STREQ(r.GetName(), L"");
    EXPECT_EQ(r.GetContent(), L"");
    EXPECT_EQ(r.GetBox(), L'B');
    EXPECT_EQ(r.GetPriority(), 0xFF);
}

TEST_F(SMSRows, UpdateWritesOnlyTheSetFieldsIntoEveryPart) {
    CDBLockGuard guard(g_DBAPI);
    ASSERT_TRUE(Insert(MakeSMS(12, 0, L'R', L"2007-04-18 09:05:00", L"A", L"555", L'N')));
    ASSERT_TRUE(Insert(MakeSMS(12, 1, L'R', L"2007-04-18 09:05:00", L"B", L"555", L'N')));
    ASSERT_TRUE(Insert(MakeSMS(13, 0, L'R', L"2007-04-18 09:05:00", L"X", L"555", L'N')));
    // No part is set, so the update reaches both rows of id 12. Of the other fields, only the read
    // mark is set, so number and content must survive.
    CSMSRecord mark;
    mark.SetSMSID(12);
    mark.SetRead(L'Y');
    WORD err = 0;
    ASSERT_TRUE(g_DBAPI.UpdateSMS(&mark, &err));
    for (long part : {0L, 1L}) {
        CSMSRecord r;
        r.SetSMSID(12);
        r.SetSMSNum(part);
        ASSERT_TRUE(g_DBAPI.GetSMSByID(&r));
        EXPECT_EQ(r.GetRead(), L'Y');
        EXPECT_EQ(r.GetNumber(), L"555");
        EXPECT_EQ(r.GetContent(), part == 0 ? L"A" : L"B") << "only that part's text";
    }
    // Message 13 differs from message 12 in its id and text, so it shows that the update selects
    // by id.
    CSMSRecord other;
    other.SetSMSID(13);
    other.SetSMSNum(0);
    ASSERT_TRUE(g_DBAPI.GetSMSByID(&other));
    EXPECT_EQ(other.GetRead(), L'N');

    CSMSRecord nothing;
    nothing.SetSMSID(12);
    // A priority alone does not count as something to write, so the update is refused as a
    // parameter error although id 12 exists.
    nothing.SetPriority(3);
    EXPECT_FALSE(g_DBAPI.UpdateSMS(&nothing, &err));
    EXPECT_EQ(err, DB_ERR_PARAM);
    CSMSRecord unknown;
    unknown.SetSMSID(99);
    unknown.SetRead(L'Y');
    EXPECT_FALSE(g_DBAPI.UpdateSMS(&unknown, &err));
    EXPECT_EQ(err, DB_ERR_NOTFOUND);
}

TEST_F(SMSRows, DeleteRemovesEveryPartAndFreesTheId) {
    CDBLockGuard guard(g_DBAPI);
    const long id = g_DBAPI.AllocSMSID();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(Insert(MakeSMS(id, 0, L'R', L"2007-04-18 09:05:00", L"A")));
    ASSERT_TRUE(Insert(MakeSMS(id, 1, L'R', L"2007-04-18 09:05:00", L"B")));
    ASSERT_TRUE(Insert(MakeSMS(id + 1, 0, L'R', L"2007-04-18 09:05:00", L"keep")));
    // Counted after the allocation and the inserts, so only the deletion shows in the difference.
    // Two parts are removed but the id comes back once.
    const long freeBefore = RowCount(DB_TABLE_SMSID);
    CSMSRecord r;
    r.SetSMSID(id);
    WORD err = 0;
    ASSERT_TRUE(g_DBAPI.DelSMS(&r, &err));
    EXPECT_EQ(RowCount(DB_TABLE_SMS), 1);
    EXPECT_EQ(RowCount(DB_TABLE_SMSID), freeBefore + 1);
    // The row of id + 1 still stands, so the table is not empty and the second deletion gives
    // DB_ERR_NOTFOUND.
    EXPECT_FALSE(g_DBAPI.DelSMS(&r, &err));
    EXPECT_EQ(err, DB_ERR_NOTFOUND);
}

TEST_F(SMSRows, AnEmptyTableGivesFNotN) {
    CDBLockGuard guard(g_DBAPI);
    g_DBAPI.MoveFirstSMS();
    EXPECT_EQ(g_DBAPI.IsSMSEOF(), 1);
    CSMSRecord r;
    WORD err = 0;
    EXPECT_FALSE(g_DBAPI.GetSMS(&r, &err));
    EXPECT_EQ(err, DB_ERR_FAIL);
    r.SetSMSID(1);
    // An empty table is answered before any search for the id, with the same code as the read
    // above.
    EXPECT_FALSE(g_DBAPI.DelSMS(&r, &err));
    EXPECT_EQ(err, DB_ERR_FAIL);
}

TEST_F(SMSRows, DataOperationsOfTheRecordWriteThroughTheFacade) {
    CDBLockGuard guard(g_DBAPI);
    CSMSRecord r = MakeSMS(g_DBAPI.AllocSMSID(), 0, L'R', L"2007-04-18 09:05:00", L"op");
    EXPECT_TRUE(r.Add(nullptr));
    EXPECT_FALSE(r.Add(nullptr)) << "a duplicate part";
    CSMSRecord mark;
    mark.SetSMSID(r.GetSMSID());
    mark.SetLock(L'Y');
    EXPECT_TRUE(mark.Modify(nullptr));
    // Get on a record reads at the facade's position, so the position has to be set first.
    g_DBAPI.MoveFirstSMS();
    CSMSRecord read;
    EXPECT_TRUE(read.Get(nullptr));
    EXPECT_EQ(read.GetLock(), L'Y');
    EXPECT_TRUE(r.Remove(nullptr));
    // The first Remove took the only row, so there is nothing left to delete.
    EXPECT_FALSE(r.Remove(nullptr));
}

TEST_F(SMSRows, AStoredValueTheRecordRefusesFailsTheReadButMovesOn) {
    CDBLockGuard guard(g_DBAPI);
    ASSERT_TRUE(Insert(MakeSMS(1, 0, L'R', L"2001-01-01 00:00:00", L"bad")));
    ASSERT_TRUE(Insert(MakeSMS(2, 0, L'R', L"2002-01-01 00:00:00", L"good")));
    // Plain SQL goes around the checks of the record's setters and leaves a box letter that the
    // record will not accept on reading.
    g_DBAPI.ExecuteSQL(L"UPDATE DB_SMS SET box='Q' WHERE SMSID=1");
    g_DBAPI.MoveFirstSMS();
    CSMSRecord r;
    WORD err = 0;
    EXPECT_FALSE(g_DBAPI.GetSMS(&r, &err));
    EXPECT_EQ(err, DB_ERR_FAIL);
    // The read reports failure, yet the content is already in the record, so a caller must go by
    // the result and not by whether fields are filled.
    EXPECT_EQ(r.GetContent(), L"bad");
    CSMSRecord next;
    // The position has moved past the bad row. A reader that stops at the first failure, as
    // ReadAll does, would miss the good one.
    EXPECT_TRUE(g_DBAPI.GetSMS(&next, &err));
    EXPECT_EQ(next.GetContent(), L"good");
}

}  // namespace
