/*
 * Tests the three pools of free ids, which are tables in the database file: allocation takes the
 * id at the front, freeing puts one at the back, and start-up brings the pools into line with the
 * ids that stored rows use. The fixture has a started facade ready for each test. A test that runs
 * the probe or counts rows in the raw file must close that facade first, as it holds the file. The
 * probe leaves by _exit without closing the database, which plays the crash.
 */
#include "DBTestUtil.h"

#include <vector>

namespace {

class DBIDPoolTest : public DBTest {
protected:
    void SetUp() override {
        // The folder must exist before a facade can start in it.
        DBTest::SetUp();
        m_db = StartFacade();
    }
    void TearDown() override {
        // Also runs after tests that have closed the facade themselves, which CloseDB allows. The
        // file is let go before the base class removes the folder.
        m_db->CloseDB();
        m_db.reset();
        DBTest::TearDown();
    }
    std::unique_ptr<CDBAPI> m_db;
};

TEST_F(DBIDPoolTest, AllocationHandsOutIdsInOrder) {
    EXPECT_EQ(m_db->AllocSMSID(), 1);
    EXPECT_EQ(m_db->AllocSMSID(), 2);
    EXPECT_EQ(m_db->AllocSMSID(), 3);
    EXPECT_EQ(RowCount(m_db->m_pDSSMSID), 4997);
    EXPECT_EQ(m_db->AllocCallID(), 1);
    EXPECT_EQ(m_db->AllocAddressID(), 1);
}

TEST_F(DBIDPoolTest, AnEmptyPoolGivesZero) {
    {
        // One transaction around all 5000 allocations, so that they are committed together.
        CDaoTransaction batch(*m_db->GetDatabase());
        for (long i = 1; i <= DB_SMSID_COUNT; ++i) ASSERT_EQ(m_db->AllocSMSID(), i);
        batch.Commit();
    }
    // 0 means an empty pool; a database that isn't open gives DB_INVALID_ID instead.
    EXPECT_EQ(m_db->AllocSMSID(), 0);
    EXPECT_EQ(RowCount(m_db->m_pDSSMSID), 0);
    WORD err = 0;
    EXPECT_TRUE(m_db->FreeSMSID(4711, &err));
    EXPECT_EQ(m_db->AllocSMSID(), 4711);
}

TEST_F(DBIDPoolTest, AFreedIdComesBackAfterEveryIdFreeBeforeIt) {
    for (long want : {1, 2, 3}) ASSERT_EQ(m_db->AllocAddressID(), want);
    WORD err = 0;
    // The pool now runs 4, 5, ... 1000, 2, so 2 comes out last and the call after it finds
    // nothing.
    ASSERT_TRUE(m_db->FreeAddressID(2, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(m_db->AllocAddressID(), 4);
    for (long want = 5; want <= DB_ADDRESSID_COUNT; ++want) ASSERT_EQ(m_db->AllocAddressID(), want);
    EXPECT_EQ(m_db->AllocAddressID(), 2);
    EXPECT_EQ(m_db->AllocAddressID(), 0);
}

TEST_F(DBIDPoolTest, FreeingAFreeIdGivesH) {
    long id = m_db->AllocCallID();
    WORD err = 0;
    EXPECT_TRUE(m_db->FreeCallID(id, &err));
    EXPECT_FALSE(m_db->FreeCallID(id, &err));
    EXPECT_EQ(err, DB_ERR_DUPLICATE);
    // Cleared so that the next check can't pass on the letter left by the call before.
    err = 0;
    EXPECT_FALSE(m_db->FreeCallID(id + 1, &err));   // never taken
    EXPECT_EQ(err, DB_ERR_DUPLICATE);
    // The refused calls added no second row for an id that was already free.
    EXPECT_EQ(RowCount(m_db->m_pDSCallRecordID), 3000);
}

TEST_F(DBIDPoolTest, IdsOutsideThePoolRangeGiveF) {
    struct {
        const char* pool;
        // Just outside the ranges 1 to 5000, 1 to 3000 and 1 to 1000, and below zero.
        long id;
    } cases[] = {{"sms", 0}, {"sms", 5001}, {"sms", -1}, {"call", 0}, {"call", 3001},
                 {"address", 0}, {"address", 1001}, {"address", -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pool) + " " + std::to_string(c.id));
        WORD err = 0;
        std::string p = c.pool;
        BOOL ok = p == "sms" ? m_db->FreeSMSID(c.id, &err)
                  : p == "call" ? m_db->FreeCallID(c.id, &err)
                                : m_db->FreeAddressID(c.id, &err);
        EXPECT_FALSE(ok);
        EXPECT_EQ(err, DB_ERR_FAIL);
    }
    EXPECT_EQ(RowCount(m_db->m_pDSSMSID), 5000);
}

TEST_F(DBIDPoolTest, WithoutAnOpenDatabaseAllocationGivesFFFFAndFreeingF) {
    // Never started, so it doesn't compete with the fixture's facade for the file.
    auto closed = NewFacade();
    EXPECT_EQ(closed->AllocSMSID(), DB_INVALID_ID);
    EXPECT_EQ(closed->AllocCallID(), DB_INVALID_ID);
    EXPECT_EQ(closed->AllocAddressID(), DB_INVALID_ID);
    for (int pool = 0; pool < 3; ++pool) {
        WORD err = 0;
        BOOL ok = pool == 0 ? closed->FreeSMSID(1, &err) : pool == 1 ? closed->FreeCallID(1, &err)
                                                                     : closed->FreeAddressID(1, &err);
        EXPECT_FALSE(ok);
        EXPECT_EQ(err, DB_ERR_FAIL);
    }
}

TEST_F(DBIDPoolTest, AnIdTakenButNeverStoredReturnsAtTheNextStart) {
    m_db->CloseDB();
    EXPECT_EQ(RunProbe("alloc-crash " + m_dir), "1");
    m_db = StartFacade();
    // No row uses id 1, so start-up puts it back at the end: 2, 3, ... 5000, 1.
    EXPECT_EQ(RowCount(m_db->m_pDSSMSID), 5000);
    WORD err = 0;
    EXPECT_FALSE(m_db->FreeSMSID(1, &err));   // free again
    EXPECT_EQ(err, DB_ERR_DUPLICATE);
    EXPECT_EQ(m_db->AllocSMSID(), 2);          // and behind the others
}

TEST_F(DBIDPoolTest, AnIdStoredBeforeACrashStaysTaken) {
    m_db->CloseDB();
    EXPECT_EQ(RunProbe("alloc-store-crash " + m_dir), "1");
    m_db = StartFacade();
    // Here a message row uses id 1, so start-up leaves it out of the pool.
    EXPECT_EQ(RowCount(m_db->m_pDSSMSID), 4999);
    EXPECT_EQ(RowCount(m_db->m_pDSSMS), 1);
    EXPECT_EQ(m_db->AllocSMSID(), 2);
}

// Rows of a table counted in the file as it is, without the facade's start-up
// (which would repair the pools).
long RawRowCount(const std::string& file, LPCTSTR table) {
    CDaoDatabase db;
    // Opened for exclusive use, so the facade must be closed before this is called.
    db.Open(CString(file.c_str()), TRUE, FALSE, L"");
    CDaoTableDefInfo info;
    db.GetTableDefInfo(table, info);
    db.Close();
    return info.m_lRecordCount;
}

TEST_F(DBIDPoolTest, UnderTheLockAnIdTakenAndNotStoredNeverLeavesThePool) {
    m_db->CloseDB();
    EXPECT_EQ(RunProbe("lock-alloc-crash " + m_dir), "1");
    // The allocation was still uncommitted when the probe died, so the file never lost the id and
    // needs no repair.
    EXPECT_EQ(RawRowCount(m_file, DB_TABLE_SMSID), 5000);
    EXPECT_EQ(RawRowCount(m_file, DB_TABLE_SMS), 0);
}

TEST_F(DBIDPoolTest, UnderTheLockTheIdAndItsRowAreStoredTogether) {
    m_db->CloseDB();
    EXPECT_EQ(RunProbe("lock-alloc-store-crash " + m_dir), "1");
    // The probe died without unlocking, yet the id's removal and the message are both in the file,
    // so InsertSMS had committed them.
    EXPECT_EQ(RawRowCount(m_file, DB_TABLE_SMSID), 4999);
    EXPECT_EQ(RawRowCount(m_file, DB_TABLE_SMS), 1);
}

TEST_F(DBIDPoolTest, AnIdTakenUnderTheLockIsKeptWhenTheLockIsLetGo) {
    m_db->Lock();
    EXPECT_EQ(m_db->AllocSMSID(), 1);
    m_db->Unlock();
    // Unlock must leave no transaction open, or the id taken would not be final.
    EXPECT_EQ(m_db->GetDatabase()->GetTransactionDepth(), 0);
    m_db->Lock();
    EXPECT_EQ(m_db->AllocSMSID(), 2);
    m_db->CloseDB();   // closing under the lock keeps it too
    m_db->Unlock();
    // Both ids are gone for good: 5000 - 2 = 4998.
    EXPECT_EQ(RawRowCount(m_file, DB_TABLE_SMSID), 4998);
}

TEST_F(DBIDPoolTest, StartUpDropsFreeIdsThatAreInUseOrTwice) {
    m_db->ExecuteSQL(L"INSERT INTO DB_Call (CallID, Number) VALUES (5, '123')");
    m_db->ExecuteSQL(L"INSERT INTO DB_CallRecordID (CallRecordIDvalue) VALUES (7)");
    m_db->CloseDB();
    m_db = StartFacade();
    // The pool held 3000 ids plus the second 7; start-up drops that one and the 5 used by the call
    // row, which leaves 2999.
    EXPECT_EQ(RowCount(m_db->m_pDSCallRecordID), 2999);
    std::vector<long> got;
    for (int i = 0; i < 8; ++i) got.push_back(m_db->AllocCallID());
    // 5 is skipped, and 7 comes once in its usual place, so the extra one at the back was dropped.
    EXPECT_EQ(got, (std::vector<long>{1, 2, 3, 4, 6, 7, 8, 9}));
}

}  // namespace
