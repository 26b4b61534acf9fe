// The criterion, sort and query texts the row operations, pickers and counts
// build all run on the program's schema.
#include "DBTestUtil.h"

namespace {

// Fills a database with one message in two parts (SMSID 12, num 0 and 1), one call, one contact
// and one number. The tests then run criteria, sort orders and queries on these rows, and the
// expected results depend on exactly these values.
class DBSchemaTextsTest : public DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        m_db = StartFacade();
        // The lock column is not given, so the criterion below with lock='N' finds this row
        // through the column's default.
        m_db->ExecuteSQL(L"INSERT INTO DB_SMS (SMSID, num, content, number, codeType, time, box, read, del, name)"
                         L" VALUES (12, 0, 'a', '1', 'G', '2024-01-01 00:00:00', 'R', 'Y', 'N', 'x')");
        m_db->ExecuteSQL(L"INSERT INTO DB_SMS (SMSID, num, content, number, codeType, time, box, read, del, name)"
                         L" VALUES (12, 1, 'b', '1', 'G', '2024-01-01 00:00:00', 'R', 'Y', 'N', 'x')");
        m_db->ExecuteSQL(L"INSERT INTO DB_Call (CallID, Number, time, timeLength, isNew, type, name)"
                         L" VALUES (3, '1', '2024-01-01 00:00:00', 5, 'N', 'U', 'x')");
        m_db->ExecuteSQL(L"INSERT INTO DB_Address (PID, name) VALUES (7, 'Ann')");
        m_db->ExecuteSQL(L"INSERT INTO DB_Number (PhoneNumber, PID, Type) VALUES ('123', 7, 'M')");
        // A recordset that is already open need not show rows added by separate SQL statements.
        // Closing and starting again gives cursors that are opened with the rows in place.
        m_db->CloseDB();
        m_db = StartFacade();
    }
    void TearDown() override {
        m_db->CloseDB();
        m_db.reset();
        DBTest::TearDown();
    }
    // Maps a table name to the facade's open recordset for it. A name other than the first three
    // falls through to the number cursor, so a new table needs its own line here.
    CDaoRecordset* Cursor(const wchar_t* table) {
        // Makes the comparisons below compare characters instead of pointers.
        std::wstring t = table;
        if (t == DB_TABLE_SMS) return m_db->m_pDSSMS;
        if (t == DB_TABLE_CALL) return m_db->m_pDSCall;
        if (t == DB_TABLE_ADDRESS) return m_db->m_pDSAddress;
        return m_db->m_pDSNumber;
    }
    std::unique_ptr<CDBAPI> m_db;
};

// DAO raises an exception for a criterion it cannot parse or whose field it does not know. A case
// that expects false therefore still proves that the text fits the schema; its values just match
// no row, as with PID>7 when the one contact has PID 7.
TEST_F(DBSchemaTextsTest, FindCriteria) {
    struct {
        const wchar_t* table;
        const wchar_t* crit;
        bool found;
    } cases[] = {
        {DB_TABLE_SMS, L"DB_SMS.SMSID=12 AND DB_SMS.num=1", true},
        {DB_TABLE_SMS, L"DB_SMS.SMSID=12", true},
        {DB_TABLE_SMS, L"(DB_SMS.SMSID = 12)AND(DB_SMS.num = 0)", true},
        {DB_TABLE_SMS, L"DB_SMS.box='R' AND DB_SMS.del='N' AND DB_SMS.read='Y' AND DB_SMS.lock='N'", true},
        {DB_TABLE_SMS, L"DB_SMS.box='S' AND DB_SMS.del='N' AND DB_SMS.lock='N'", false},
        {DB_TABLE_SMS, L"DB_SMS.del='Y'", false},
        {DB_TABLE_SMS, L"DB_SMS.box='N' AND DB_SMS.read='Y'", false},
        {DB_TABLE_CALL, L"DB_Call.CallID=3", true},
        {DB_TABLE_CALL, L"DB_Call.type='U' AND DB_Call.isNew = 'N'", true},
        {DB_TABLE_CALL, L"DB_Call.type='A'", false},
        {DB_TABLE_ADDRESS, L"DB_Address.PID=7", true},
        {DB_TABLE_ADDRESS, L"DB_Address.PID>7", false},
        {DB_TABLE_NUMBER, L"DB_Number.PID>0", true},
        {DB_TABLE_NUMBER, L"DB_Number.PID=7 AND DB_Number.PhoneNumber='123' AND DB_Number.Type='M'", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.crit)));
        EXPECT_EQ(Cursor(c.table)->FindFirst(c.crit) != FALSE, c.found);
    }
}

TEST_F(DBSchemaTextsTest, SortTexts) {
    struct {
        const wchar_t* table;
        const wchar_t* sort;
    } cases[] = {
        {DB_TABLE_SMS, L"time ASC, SMSID ASC, num ASC"},
        {DB_TABLE_SMS, L"time ASC"},
        {DB_TABLE_CALL, L"time DESC"},
        {DB_TABLE_CALL, L"time ASC"},
        {DB_TABLE_ADDRESS, L" PID ASC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.sort)));
        CDaoRecordset* rs = Cursor(c.table);
        // A new sort text has no effect on an open recordset until Requery runs.
        rs->m_strSort = c.sort;
        rs->Requery();
        EXPECT_FALSE(rs->IsEOF());
    }
    // Both parts have the same time and SMSID, so num alone decides: part 0 must come first, then
    // part 1.
    m_db->m_pDSSMS->m_strSort = L"time ASC, SMSID ASC, num ASC";
    m_db->m_pDSSMS->Requery();
    EXPECT_EQ(m_db->m_pDSSMS->GetFieldValue(DB_FIELD_SMS_NUM).lVal, 0);
    m_db->m_pDSSMS->MoveNext();
    EXPECT_EQ(m_db->m_pDSSMS->GetFieldValue(DB_FIELD_SMS_NUM).lVal, 1);
}

// DISTINCT makes the count one of messages and not of parts: the two rows with SMSID 12 count as
// 1.
TEST_F(DBSchemaTextsTest, CountQueries) {
    struct {
        const wchar_t* sql;
        long count;
    } cases[] = {
        {L"SELECT DISTINCT SMSID FROM DB_SMS WHERE (box='R' AND read='N' AND del='N')", 0},
        {L"SELECT DISTINCT SMSID FROM DB_SMS WHERE ( DB_SMS.box = 'R' AND DB_SMS.del = 'N' )", 1},
        {L"SELECT DISTINCT SMSID FROM DB_SMS WHERE (del='Y')", 0},
        {L"SELECT DISTINCT CallID FROM DB_Call WHERE (isNew='Y' AND type='U')", 0},
        {L"SELECT DISTINCT CallID FROM DB_Call WHERE (type='U')", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.sql)));
        CDaoRecordset rs(m_db->GetDatabase());
        rs.Open(dbOpenDynaset, c.sql);
        long n = 0;
        // Both ends being true at once means an empty recordset, on which MoveFirst would raise an
        // exception; n then stays 0.
        if (!(rs.IsBOF() && rs.IsEOF())) {
            rs.MoveFirst();
            // For a dynaset DAO counts only the records visited so far, so the cursor must reach
            // the last one before GetRecordCount gives the total.
            rs.MoveLast();
            n = rs.GetRecordCount();
        }
        EXPECT_EQ(n, c.count);
    }
}

}  // namespace
