// Call rows: insert checks, update of the given fields, time order.
#include "RecTestUtil.h"

#include <vector>

namespace {

class CallRows : public FacadeTest {
protected:
    // Collects the ids in cursor order. GetCall also moves to the next row, as nothing else here
    // advances the cursor; the break keeps a failing read from looping forever.
    std::vector<int> ReadIDs(BOOL sort) {
        std::vector<int> out;
        g_DBAPI.MoveFirstCall(sort);
        while (g_DBAPI.IsCallEOF() == 0) {
            CCallRecord c;
            WORD err = 0;
            if (!g_DBAPI.GetCall(&c, &err)) break;
            out.push_back(c.GetID());
        }
        return out;
    }
    // Searches from the first row, so it moves the shared cursor. When the id is missing it
    // records a failure and returns an empty record, and the test continues.
    CCallRecord Read(int id) {
        g_DBAPI.MoveFirstCall(FALSE);
        while (g_DBAPI.IsCallEOF() == 0) {
            CCallRecord c;
            WORD err = 0;
            if (!g_DBAPI.GetCall(&c, &err)) break;
            if (c.GetID() == id) return c;
        }
        ADD_FAILURE() << "no call " << id;
        return CCallRecord();
    }
};

// Sorted, the times run 2009, 2008, 2007, which gives ids 2, 3, 1. The last read passes FALSE and
// still gets that order: FALSE keeps the sort in force and does not return to storage order.
TEST_F(CallRows, RowsComeNewestFirstWhenSorted) {
    CDBLockGuard guard(g_DBAPI);
    WORD err = 0;
    ASSERT_TRUE(g_DBAPI.InsertCall(MakeCall(1, L'A', L"2007-04-18 09:05:00"), &err));
    ASSERT_TRUE(g_DBAPI.InsertCall(MakeCall(2, L'U', L"2009-01-01 00:00:00"), &err));
    ASSERT_TRUE(g_DBAPI.InsertCall(MakeCall(3, L'S', L"2008-06-30 23:59:59"), &err));
    EXPECT_EQ(ReadIDs(FALSE), (std::vector<int>{1, 2, 3})) << "storage order";
    EXPECT_EQ(ReadIDs(TRUE), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(ReadIDs(FALSE), (std::vector<int>{2, 3, 1})) << "the order set last";
}

TEST_F(CallRows, InsertChecksGiveTheirLettersAndGiveTheIdBack) {
    CDBLockGuard guard(g_DBAPI);
    // Counted before an id is allocated, so an equal count after the failed insert means that the
    // id taken out was put back.
    const long freeBefore = RowCount(DB_TABLE_CALLRECORDID);
    const long id = g_DBAPI.AllocCallID();
    CCallRecord noTime;
    noTime.SetID(id);
    noTime.SetCallType(L'U');
    noTime.SetNew(L'Y');
    WORD err = 0;
    EXPECT_FALSE(g_DBAPI.InsertCall(noTime, &err));
    EXPECT_EQ(err, DB_ERR_PARAM);
    EXPECT_EQ(RowCount(DB_TABLE_CALLRECORDID), freeBefore) << "the id is back in the pool";

    // Only the id of this record is used. The record bare below has the id, a time and the new
    // flag but no call type, so the missing type is what the insert must refuse.
    CCallRecord noType = MakeCall(static_cast<int>(g_DBAPI.AllocCallID()), L'U', L"2007-04-18 09:05:00");
    CCallRecord bare;
    bare.SetID(noType.GetID());
    bare.SetTime(L"2007-04-18 09:05:00");
    bare.SetNew(L'Y');
    EXPECT_FALSE(g_DBAPI.InsertCall(bare, &err));
    EXPECT_EQ(err, DB_ERR_PARAM);
    EXPECT_FALSE(g_DBAPI.InsertCall(CCallRecord(), &err));
    EXPECT_EQ(err, DB_ERR_PARAM);

    const long stored = g_DBAPI.AllocCallID();
    ASSERT_TRUE(g_DBAPI.InsertCall(MakeCall(static_cast<int>(stored), L'A', L"2007-04-18 09:05:00"), &err));
    const long poolNow = RowCount(DB_TABLE_CALLRECORDID);
    // Unlike the failures above, a duplicate must not put the id into the pool: the stored call
    // still uses it, and a later allocation could hand it out again.
    EXPECT_FALSE(g_DBAPI.InsertCall(MakeCall(static_cast<int>(stored), L'S', L"2008-01-01 00:00:00"), &err));
    EXPECT_EQ(err, DB_ERR_DUPLICATE);
    EXPECT_EQ(RowCount(DB_TABLE_CALLRECORDID), poolNow);
    EXPECT_EQ(Read(static_cast<int>(stored)).GetCallType(), L'A');
}

TEST_F(CallRows, MarkingSeenKeepsTheDurationAndEveryOtherField) {
    CDBLockGuard guard(g_DBAPI);
    WORD err = 0;
    CCallRecord call = MakeCall(9, L'U', L"2007-04-18 09:05:00", L"555", L'Y', 42);
    call.SetName(L"Ann");
    ASSERT_TRUE(g_DBAPI.InsertCall(call, &err));
    // UpdateCall writes only the fields set on the record. This one has the id and the new flag,
    // so the duration of 42, the texts and the type must survive.
    CCallRecord seen;
    seen.SetID(9);
    seen.SetNew(L'N');
    ASSERT_TRUE(g_DBAPI.UpdateCall(seen, &err));
    CCallRecord back = Read(9);
    EXPECT_EQ(back.GetNew(), L'N');
    EXPECT_EQ(back.GetTimeLength(), 42);
    EXPECT_STREQ(back.GetNumber(), L"555");
    EXPECT_STREQ(back.GetName(), L"Ann");
    EXPECT_STREQ(back.GetTime(), L"2007-04-18 09:05:00");
    EXPECT_EQ(back.GetCallType(), L'U');

    CCallRecord longer;
    longer.SetID(9);
    // An explicit 0 has to differ from a duration that was never set: the update above kept 42,
    // this one must overwrite it.
    longer.SetTimeLength(0);
    ASSERT_TRUE(g_DBAPI.UpdateCall(longer, &err));
    EXPECT_EQ(Read(9).GetTimeLength(), 0) << "a given duration of 0 is written";

    // With only an id there is nothing to write, which gives DB_ERR_FAIL; an id without a row
    // gives DB_ERR_NOTFOUND.
    CCallRecord nothing;
    nothing.SetID(9);
    EXPECT_FALSE(g_DBAPI.UpdateCall(nothing, &err));
    EXPECT_EQ(err, DB_ERR_FAIL);
    CCallRecord unknown;
    unknown.SetID(10);
    unknown.SetNew(L'N');
    EXPECT_FALSE(g_DBAPI.UpdateCall(unknown, &err));
    EXPECT_EQ(err, DB_ERR_NOTFOUND);
}

TEST_F(CallRows, EmptyNumberRoundTripsAndDeleteFreesTheIdOnce) {
    CDBLockGuard guard(g_DBAPI);
    WORD err = 0;
    const int id = static_cast<int>(g_DBAPI.AllocCallID());
    ASSERT_TRUE(g_DBAPI.InsertCall(MakeCall(id, L'S', L"2007-04-18 09:05:00", L""), &err));
    EXPECT_STREQ(Read(id).GetNumber(), L"");
    // Counted while the call still holds its id, so the delete must raise it by one.
    const long freeBefore = RowCount(DB_TABLE_CALLRECORDID);
    // The id alone is enough to delete. Repeating the delete finds no row and reports that.
    CCallRecord del;
    del.SetID(id);
    ASSERT_TRUE(g_DBAPI.DelCall(del, &err));
    EXPECT_EQ(RowCount(DB_TABLE_CALLRECORDID), freeBefore + 1);
    EXPECT_FALSE(g_DBAPI.DelCall(del, &err));
    EXPECT_EQ(err, DB_ERR_NOTFOUND);
    EXPECT_TRUE(ReadIDs(TRUE).empty());
    CCallRecord c;
    // On an empty table a read must return FALSE.
    EXPECT_FALSE(g_DBAPI.GetCall(&c, &err));
}

}  // namespace
