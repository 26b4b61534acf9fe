/*
 * Exercises the DB_Number operations of CDBAPI: building a criterion, then inserting, updating and
 * deleting rows through it. SetUp opens a facade for each test, and the tests change the table
 * through the facade and read it back with Rows(), so an expected value is the whole table,
 * including row order. MakeNumberFilter is tested on its own first, and again through DelNumber
 * with texts that contain quotes. The last test leaves the numbers aside and moves the contact
 * cursor over an empty table, over one row and on a facade where nothing was opened.
 */
#include "DBTestUtil.h"

#include <vector>

namespace {

class DBNumberTest : public DBTest {
protected:
    void SetUp() override {
        DBTest::SetUp();
        m_db = StartFacade();
    }
    // Undoes SetUp in reverse order: the database is closed and the facade released before the
    // base fixture cleans up.
    void TearDown() override {
        m_db->CloseDB();
        m_db.reset();
        DBTest::TearDown();
    }
    // "pid:type:number" of every DB_Number row, in table order.
    std::vector<std::wstring> Rows() {
        std::vector<std::wstring> out;
        CDaoRecordset* rs = m_db->OpenRecordset(DB_TABLE_NUMBER);
        for (; !rs->IsEOF(); rs->MoveNext()) {
            CString r;
            // Format is variadic, so each value is passed as a plain long or string pointer that
            // matches %ld and %s.
            r.Format(L"%ld:%s:%s", (long)rs->GetFieldValue(DB_FIELD_NUMBER_PID).lVal,
                     (LPCTSTR)rs->GetFieldValue(DB_FIELD_NUMBER_TYPE).strVal,
                     (LPCTSTR)rs->GetFieldValue(DB_FIELD_NUMBER_PHONENUMBER).strVal);
            out.push_back((LPCTSTR)r);
        }
        CDBAPI::CloseRecordset(&rs);
        return out;
    }
    std::unique_ptr<CDBAPI> m_db;
};

using Rows_ = std::vector<std::wstring>;

// A pid of 0 or an empty text leaves its part out, and three empty arguments give an empty
// criterion. The parts keep the order PID, PhoneNumber, Type. A quote inside a text is doubled:
// 12'3 becomes '12''3'.
TEST_F(DBNumberTest, TheNumberFilterJoinsTheGivenPartsAndQuotesTexts) {
    struct {
        long pid;
        const wchar_t* number;
        const wchar_t* type;
        const wchar_t* want;
    } cases[] = {
        {7, L"", L"M", L"DB_Number.PID=7 AND DB_Number.Type='M'"},
        {0, L"", L"", L""},
        {3, L"123", L"H", L"DB_Number.PID=3 AND DB_Number.PhoneNumber='123' AND DB_Number.Type='H'"},
        {0, L"+86", L"", L"DB_Number.PhoneNumber='+86'"},
        {0, L"12'3", L"", L"DB_Number.PhoneNumber='12''3'"},
        {12, L"", L"", L"DB_Number.PID=12"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(m_db->MakeNumberFilter(c.pid, c.number, c.type), c.want);
}

TEST_F(DBNumberTest, AQuoteInsideANumberCannotWidenTheCriterion) {
    m_db->InsertNumber(1, L"12'3", L"M");
    m_db->InsertNumber(2, L"x' OR 'a'='a", L"H");
    m_db->InsertNumber(3, L"555", L"O");
    // The quote is doubled in the criterion only; the row holds 12'3 as given, so the search finds
    // it.
    EXPECT_TRUE(m_db->m_pDSNumber->FindFirst(m_db->MakeNumberFilter(1, L"12'3", L"M")));
    // With the quotes undoubled this would read PhoneNumber='nothing' OR '1'='1', which is true
    // for every row, and a row would be lost.
    m_db->DelNumber(0, L"nothing' OR '1'='1", L"");
    EXPECT_EQ(Rows(), (Rows_{L"1:M:12'3", L"2:H:x' OR 'a'='a", L"3:O:555"}));
    m_db->DelNumber(0, L"x' OR 'a'='a", L"");
    EXPECT_EQ(Rows(), (Rows_{L"1:M:12'3", L"3:O:555"}));
}

TEST_F(DBNumberTest, InsertAddsARowOnlyForANumber) {
    m_db->InsertNumber(4, L"", L"H");
    m_db->InsertNumber(4, L"13800138000", L"M");
    EXPECT_EQ(Rows(), (Rows_{L"4:M:13800138000"}));
}

TEST_F(DBNumberTest, UpdateKeepsOneNumberOfEachType) {
    struct Step {
        const char* what;
        long pid;
        const wchar_t* number;
        const wchar_t* type;
        // The whole table after the step. The steps build on each other, so moving one changes
        // what the later ones must expect.
        Rows_ after;
    } steps[] = {
        {"no row: insert", 5, L"111", L"H", {L"5:H:111"}},
        {"other type: insert", 5, L"222", L"M", {L"5:H:111", L"5:M:222"}},
        {"same type: replace", 5, L"333", L"H", {L"5:H:333", L"5:M:222"}},
        {"other contact: insert", 6, L"444", L"H", {L"5:H:333", L"5:M:222", L"6:H:444"}},
        {"empty: delete", 5, L"", L"H", {L"5:M:222", L"6:H:444"}},
        {"empty without a row: nothing", 5, L"", L"O", {L"5:M:222", L"6:H:444"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        m_db->UpdateNumber(s.pid, s.number, s.type);
        EXPECT_EQ(Rows(), s.after);
    }
}

TEST_F(DBNumberTest, DeleteRemovesOnlyTheFirstOfTwoEqualRows) {
    m_db->InsertNumber(8, L"999", L"O");
    m_db->InsertNumber(8, L"999", L"O");
    // One call removes one row, even when pid, number and type are equal in both.
    m_db->DelNumber(8, L"999", L"O");
    EXPECT_EQ(Rows(), (Rows_{L"8:O:999"}));
    m_db->DelNumber(0, L"", L"");   // an empty criterion deletes nothing
    EXPECT_EQ(Rows(), (Rows_{L"8:O:999"}));
}

TEST_F(DBNumberTest, ContactCursorPrimitives) {
    // DAO's own MoveFirst raises an exception on an empty recordset, so the facade has to check
    // for that first.
    m_db->MoveFirstAddress();   // empty table: nothing happens
    EXPECT_EQ(m_db->IsAddressEOF(), 1);
    m_db->m_pDSAddress->AddNew();
    m_db->m_pDSAddress->SetFieldValue(DB_FIELD_ADDRESS_PID, 1);
    m_db->m_pDSAddress->SetFieldValue(DB_FIELD_ADDRESS_NAME, L"Ann");
    m_db->m_pDSAddress->Update();
    // In DAO a row added with AddNew and Update does not become the current one, so the cursor
    // must be moved before it can stand on the new row.
    m_db->MoveFirstAddress();
    EXPECT_EQ(m_db->IsAddressEOF(), 0);
    // The test opens nothing on this second facade: it must report the end, and the move must
    // return without an exception.
    auto closed = NewFacade();
    EXPECT_EQ(closed->IsAddressEOF(), 1);
    closed->MoveFirstAddress();
}

}  // namespace
