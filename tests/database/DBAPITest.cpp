/*
 * Runs the facade's start-up, shut-down and lock against a real database file in the test's own
 * folder. Tests about a second start open the file twice, with the first facade closed in a block
 * of its own, because an open facade holds the file and a further start on it is refused. Where
 * another process is needed, the probe program plays it and its printed line is compared. Failures
 * of InitDB are told apart by the error letter, failures of plain SQL by the engine's exception.
 */
#include "DBTestUtil.h"

#include "database/DBLockGuard.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using DBAPITest = DBTest;

// NewFacade doesn't call InitDB, so the path is known while no file exists yet. The -1 start
// values show that GetVersion writes both numbers, 0 and 0, before a start.
TEST_F(DBAPITest, TheFileLivesInTheProgramFolder) {
    auto db = NewFacade();
    EXPECT_STREQ(db->GetPath(), CString((m_dir + "/nKDM.mdb").c_str()));
    EXPECT_FALSE(db->IsDBFileExist());
    long hi = -1, lo = -1;
    db->GetVersion(&hi, &lo);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(lo, 0);
}

TEST_F(DBAPITest, FirstStartCreatesTheSchemaTheVersionAndFullPools) {
    auto db = StartFacade();
    EXPECT_TRUE(FileThere(m_file));
    EXPECT_FALSE(FileThere(m_file + ".new"));
    long hi = 0, lo = 0;
    db->GetVersion(&hi, &lo);
    EXPECT_EQ(hi, 2);
    EXPECT_EQ(lo, 3);

    // Every table of the schema, in order, with its fields as the schema says.
    CDaoDatabase* dao = db->GetDatabase();
    std::vector<CString> tables;
    for (int i = 0; i < dao->GetTableDefCount(); ++i) {
        CDaoTableDefInfo info;
        dao->GetTableDefInfo(i, info);
        // GetTableDefCount also counts two tables the database layer keeps for itself. Their
        // attributes aren't zero, so this test leaves just the eight of the schema.
        if (info.m_lAttributes == 0) tables.push_back(info.m_strName);
    }
    std::vector<CString> want = {DB_TABLE_VERSION, DB_TABLE_NUMBER, DB_TABLE_SMS, DB_TABLE_ADDRESS,
                                 DB_TABLE_CALL, DB_TABLE_SMSID, DB_TABLE_CALLRECORDID, DB_TABLE_ADDRESSID};
    EXPECT_EQ(tables, want);
    int fields = 0;
    CDaoTableDef td(dao);
    for (const SDBFIELDENTRY& row : g_DBSchema) {
        // Entries with an empty table name describe no field, so they are neither looked up nor
        // counted.
        if (row.szTableName[0] == L'\0') continue;
        ++fields;
        td.Open(row.szTableName);
        CDaoFieldInfo fi;
        td.GetFieldInfo(row.szFieldName, fi);
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.szFieldName)));
        EXPECT_EQ(fi.m_nType, row.nType);
        EXPECT_EQ(fi.m_lAttributes, row.lAttributes);
        EXPECT_FALSE(fi.m_bAllowZeroLength);
        EXPECT_STREQ(fi.m_strDefaultValue, row.szDefault);
        if (row.nType == dbText) {
            // A time such as "2007-04-18 09:05:00" takes 10 + 1 + 8 = 19 characters.
            EXPECT_GE(fi.m_lSize, 19);   // holds a time text
        }
        // The same table definition object is opened again for the next entry, so it has to be
        // closed in each round.
        td.Close();
    }
    // Keeps the loop from passing on a schema list that has lost entries.
    EXPECT_EQ(fields, 33);

    EXPECT_EQ(RowCount(db->m_pDSSMSID), 5000);
    EXPECT_EQ(RowCount(db->m_pDSCallRecordID), 3000);
    EXPECT_EQ(RowCount(db->m_pDSAdrID), 1000);
    // In order 1..N.
    db->m_pDSCallRecordID->MoveFirst();
    EXPECT_EQ(db->m_pDSCallRecordID->GetFieldValue(DB_FIELD_CALLRECORDID_VALUE).lVal, 1);
    db->m_pDSCallRecordID->MoveLast();
    EXPECT_EQ(db->m_pDSCallRecordID->GetFieldValue(DB_FIELD_CALLRECORDID_VALUE).lVal, 3000);
    db->CloseDB();
}

TEST_F(DBAPITest, TheVersionTableHoldsOneRow) {
    auto db = StartFacade();
    CDaoRecordset* rs = db->OpenRecordset(DB_TABLE_VERSION);
    EXPECT_EQ(RowCount(rs), 1);
    // RowCount leaves the cursor on the last row, so move back before reading.
    rs->MoveFirst();
    EXPECT_EQ(rs->GetFieldValue(DB_FIELD_VERSION_HIGH).vt, VT_I4);
    EXPECT_EQ(rs->GetFieldValue(DB_FIELD_VERSION_HIGH).lVal, DB_VERSION_HIGH);
    EXPECT_EQ(rs->GetFieldValue(DB_FIELD_VERSION_LOW).lVal, DB_VERSION_LOW);
    CDBAPI::CloseRecordset(&rs);
    EXPECT_EQ(rs, nullptr);
    long hi = 0, lo = 0;
    EXPECT_TRUE(db->GetDBVersion(&hi, &lo));
    // Version 2.3 gives 2 * 10 + 3 = 23.
    EXPECT_EQ(hi * 10 + lo, 23);
    // GetDBVersion must not leave its recordset open behind it.
    EXPECT_EQ(db->m_pRSVersion, nullptr);
}

TEST_F(DBAPITest, AnEmptyVersionTableFailsWithO) {
    {
        auto db = StartFacade();
        db->ExecuteSQL(L"DELETE FROM DB_Version");
        db->CloseDB();
    }
    // StartFacade would report the expected failure as an error, so InitDB is called by hand.
    auto db = NewFacade();
    WORD err = 0;
    EXPECT_FALSE(db->InitDB(&err));
    EXPECT_EQ(err, DB_ERR_OPEN);
    // The version is read after the cursors are opened, so a failed InitDB can leave the database
    // open and the caller still has to call CloseDB.
    EXPECT_NE(db->m_pDSSMS, nullptr);   // the file and cursors were opened
    db->CloseDB();
}

TEST_F(DBAPITest, AnExistingFileIsOpenedUnchanged) {
    {
        auto db = StartFacade();
        long id = db->AllocSMSID();
        db->m_pDSSMS->AddNew();
        db->m_pDSSMS->SetFieldValue(DB_FIELD_SMS_SMSID, COleVariant(id, VT_I4));
        db->m_pDSSMS->SetFieldValue(DB_FIELD_SMS_CONTENT, L"hello");
        db->m_pDSSMS->Update();
        db->CloseDB();
    }
    auto db = StartFacade();
    // One of the 5000 ids is gone from the pool and stays gone, because the stored row uses it.
    EXPECT_EQ(RowCount(db->m_pDSSMSID), 4999);
    EXPECT_EQ(RowCount(db->m_pDSSMS), 1);
    db->m_pDSSMS->MoveFirst();
    EXPECT_STREQ(db->m_pDSSMS->GetFieldValue(DB_FIELD_SMS_CONTENT).strVal, L"hello");
    // The first run set neither the lock nor the priority field, so these are the schema's
    // defaults.
    EXPECT_EQ(db->m_pDSSMS->GetFieldValue(DB_FIELD_SMS_LOCK).strVal, CString(L"N"));
    EXPECT_EQ(db->m_pDSSMS->GetFieldValue(DB_FIELD_SMS_PRIORITY).bVal, 0);
    db->CloseDB();
}

TEST_F(DBAPITest, AFileHeldByAnotherProcessGivesR) {
    auto db = StartFacade();
    // The probe gets the same folder and so opens the same file; it prints the letter while this
    // process holds it, and OK once CloseDB has let go.
    EXPECT_EQ(RunProbe("init " + m_dir), "R");
    db->CloseDB();
    EXPECT_EQ(RunProbe("init " + m_dir), "OK");
}

TEST_F(DBAPITest, AFileHeldByAnotherFacadeGivesR) {
    auto db = StartFacade();
    auto other = NewFacade();
    WORD err = 0;
    EXPECT_FALSE(other->InitDB(&err));
    EXPECT_EQ(err, DB_ERR_READONLY);
}

TEST_F(DBAPITest, ACreationThatFailsPartWayLeavesNoFileBehind) {
    // A file size limit makes the disk "fill up" while the pools are written.
    EXPECT_EQ(RunProbe("fsize " + m_dir + " 40000"), "F");
    EXPECT_FALSE(FileThere(m_file));
    EXPECT_FALSE(FileThere(m_file + ".new"));
    EXPECT_FALSE(FileThere(m_file + ".new-journal"));
    // The next start creates the file afresh.
    auto db = StartFacade();
    EXPECT_EQ(RowCount(db->m_pDSSMSID), 5000);
    db->CloseDB();
}

TEST_F(DBAPITest, AFileThatIsNoDatabaseFailsWithF) {
    // A file that is present gets opened, not created, so foreign content must end in an error and
    // not in a fresh schema.
    FILE* f = std::fopen(m_file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a database file, just some text that is long enough to look like a header", f);
    std::fclose(f);
    auto db = NewFacade();
    WORD err = 0;
    EXPECT_FALSE(db->InitDB(&err));
    EXPECT_EQ(err, DB_ERR_FAIL);
}

TEST_F(DBAPITest, CloseDBIsHarmlessWhenNotOpenAndTwice) {
    auto db = NewFacade();
    db->CloseDB();
    WORD err = 0;
    ASSERT_TRUE(db->InitDB(&err));
    db->CloseDB();
    EXPECT_EQ(db->m_pDSSMS, nullptr);
    EXPECT_EQ(db->m_pDSAdrID, nullptr);
    // GetDatabase still returns an object after CloseDB; only its open state has changed.
    EXPECT_FALSE(db->GetDatabase()->IsOpen());
    db->CloseDB();
}

TEST_F(DBAPITest, ExecuteSQLPassesEngineErrorsToTheCaller) {
    auto db = StartFacade();
    // Stays 0 if nothing is thrown, so a statement that wrongly succeeds fails the check below.
    long code = 0;
    try {
        db->ExecuteSQL(L"INSERT INTO DB_SMS (SMSID, content) VALUES (1, '')");
    } catch (const CDaoException& e) {
        code = e.GetErrorCode();
    }
    EXPECT_EQ(code, 3315);   // zero-length values are refused
    db->CloseDB();
}

TEST_F(DBAPITest, TheLockGuardLetsGoWhenTheEngineThrows) {
    auto db = StartFacade();
    CDBAPI* p = db.get();
    // The guard lives inside the braces, so unwinding destroys it before the exception reaches
    // EXPECT_THROW.
    EXPECT_THROW(
        {
            CDBLockGuard guard(*p);
            p->ExecuteSQL(L"INSERT INTO Nope (x) VALUES (1)");
        },
        CDaoException);
    // Another thread gets the lock at once.
    auto other = std::async(std::launch::async, [p] {
        CDBLockGuard guard(*p);
        return p->AllocCallID();
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the lock was left held";
    EXPECT_EQ(other.get(), 1);
    // The lock is re-entrant for its holder.
    {
        CDBLockGuard outer(*p);
        CDBLockGuard inner(*p);
    }
    db->CloseDB();
}

}  // namespace

namespace {

// One index for each table of the schema except the version table. A new index needs its name here
// to be covered by the two tests below.
const wchar_t* const kIndexNames[] = {L"IX_SMS_SMSID_num",  L"IX_Call_CallID",        L"IX_Address_PID",
                                      L"IX_Number_PID",     L"IX_SMSID_value",        L"IX_CallRecordID_value",
                                      L"IX_AddressID_value"};

// Dropping an index fails unless it is there.
void DropIndexes(CDBAPI& db) {
    for (const wchar_t* name : kIndexNames) {
        SCOPED_TRACE(CString(name).GetString());
        EXPECT_NO_THROW(db.ExecuteSQL(CString(L"DROP INDEX ") + name));
    }
}

TEST_F(DBAPITest, TheFileIndexesWhatTheOperationsFindBy) {
    auto db = StartFacade();
    // The drop is itself the check, since a missing index makes the statement throw.
    DropIndexes(*db);
    db->CloseDB();
}

TEST_F(DBAPITest, AStartOnAFileWithoutIndexesAddsThemAndKeepsTheFieldDescriptions) {
    // Declared outside the block so that it outlives the first facade and can be compared after
    // the second start.
    CDaoFieldInfo before;
    {
        auto db = StartFacade();
        DropIndexes(*db);
        db->m_pDSSMS->GetFieldInfo(DB_FIELD_SMS_SMSID, before);
        db->CloseDB();
    }
    auto db = StartFacade();
    CDaoFieldInfo after;
    db->m_pDSSMS->GetFieldInfo(DB_FIELD_SMS_SMSID, after);
    EXPECT_EQ(after.m_nType, before.m_nType);
    EXPECT_EQ(after.m_lSize, before.m_lSize);
    EXPECT_EQ(after.m_lAttributes, before.m_lAttributes);
    EXPECT_EQ(db->GetDatabase()->GetTableDefCount(), 10);   // eight tables and the layer's two
    // The first start's indexes were dropped above, so this succeeds only if the second start has
    // put them back.
    DropIndexes(*db);
    db->CloseDB();
}

}  // namespace
