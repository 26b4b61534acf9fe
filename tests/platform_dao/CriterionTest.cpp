/*
 * Runs search criteria against a four-row Msg table and compares the texts of the rows found, in
 * cursor order. The fixture builds the table through the shared helpers and keeps one dynaset open
 * on it; FindAll() walks that dynaset with FindFirst and FindNext. The tests cover accepted
 * syntax, quoted values, rejected criteria and where the cursor stands after a find, so they
 * depend on the insertion order of the rows.
 */
#include "DaoTestUtil.h"

#include <vector>

namespace {

class DaoCriterionTest : public DaoTest {
protected:
    void SetUp() override {
        DaoTest::SetUp();
        m_db.Create(m_path.c_str());
        CreateMsgTable(m_db);
        m_rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
        // id, num, text, box
        AddMsg(m_rs, 12, 0, L"first", L"R");
        AddMsg(m_rs, 12, 1, L"O'Brien", L"R");
        AddMsg(m_rs, 13, 0, L"x' OR 'a'='a", L"S");
        AddMsg(m_rs, 14, 2, L"last", L"N");
        // The recordset was opened on an empty table, so it is run again to start from the four
        // rows.
        m_rs.Requery();
    }
    void TearDown() override {
        // The recordset works on m_db, so it closes before the base fixture closes the database.
        m_rs.Close();
        DaoTest::TearDown();
    }
    // FindFirst then FindNext until no match: the texts of the rows found.
    std::vector<std::wstring> FindAll(const wchar_t* crit) {
        std::vector<std::wstring> out;
        // The same criterion goes to both calls, because FindNext is given its text anew and
        // continues from the current row.
        for (BOOL ok = m_rs.FindFirst(crit); ok; ok = m_rs.FindNext(crit))
            out.push_back(static_cast<LPCTSTR>(m_rs.GetFieldValue(L"text").strVal));
        return out;
    }
    CDaoRecordset m_rs{&m_db};
};

using Texts = std::vector<std::wstring>;

TEST_F(DaoCriterionTest, TheCriterionTextsOfTheProgramFindTheirRows) {
    // The lock and pri case finds all four rows although AddMsg() writes neither field: both hold
    // their defaults, N and 0.
    struct {
        const wchar_t* crit;
        Texts found;
    } cases[] = {
        {L"Msg.id=12 AND Msg.num=1", {L"O'Brien"}},
        {L"(Msg.id = 12)AND(Msg.num = 0)", {L"first"}},
        {L"Msg.id=12", {L"first", L"O'Brien"}},
        {L"Msg.id>12", {L"x' OR 'a'='a", L"last"}},
        {L"Msg.id>0", {L"first", L"O'Brien", L"x' OR 'a'='a", L"last"}},
        {L"Msg.box='R' AND Msg.num = 0", {L"first"}},
        {L"box='N' OR box = 'S'", {L"x' OR 'a'='a", L"last"}},
        {L"NOT (box='R')", {L"x' OR 'a'='a", L"last"}},
        {L"[id]<>12 AND num>=2", {L"last"}},
        {L"num<=0 AND id<13", {L"first"}},
        {L"id=-1", {}},
        {L"lock='N' AND pri=0", {L"first", L"O'Brien", L"x' OR 'a'='a", L"last"}},
        {L"text IS NULL", {}},
        {L"box=\"S\"", {L"x' OR 'a'='a"}},
        {L"id=99", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.crit)));
        EXPECT_EQ(FindAll(c.crit), c.found);
    }
}

TEST_F(DaoCriterionTest, AQuoteInsideAValueIsMatchedAsText) {
    // DaoQuoteText() supplies the outer quotes and doubles the inner one, so the value stays a
    // single literal.
    CString crit = CString(L"Msg.text=") + DaoQuoteText(L"O'Brien");
    EXPECT_STREQ(crit, L"Msg.text='O''Brien'");
    EXPECT_EQ(FindAll(crit), Texts{L"O'Brien"});

    // A value written to break out of its quotes only ever matches itself.
    CString attack = CString(L"Msg.text=") + DaoQuoteText(L"x' OR 'a'='a");
    EXPECT_EQ(FindAll(attack), Texts{L"x' OR 'a'='a"});
    CString none = CString(L"Msg.text=") + DaoQuoteText(L"nothing' OR '1'='1");
    EXPECT_EQ(FindAll(none), Texts{});
}

TEST_F(DaoCriterionTest, BadCriteriaThrowAndChangeNothing) {
    // Text that does not parse gives 3077, while a well-formed criterion with an unknown field or
    // table gives 3070.
    struct {
        const wchar_t* crit;
        long error;
    } cases[] = {
        {L"", 3077},
        {L"id=", 3077},
        {L"id=12 AND", 3077},
        {L"id 12", 3077},
        {L"id='12", 3077},
        {L"(id=12", 3077},
        {L"id=12; DELETE FROM Msg", 3077},
        {L"id=12) OR (1=1", 3077},
        {L"id=12 -- comment", 3077},
        {L"nope=1", 3070},
        {L"Other.id=1", 3070},
        {L"id=12 UNION SELECT 1", 3077},
    };
    m_rs.MoveLast();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.crit)));
        EXPECT_EQ(DaoErrorOf([&] { m_rs.FindFirst(c.crit); }), c.error);
    }
    // Still four rows, so the DELETE after the semicolon was not run.
    EXPECT_EQ(m_rs.GetRecordCount(), 4);
}

TEST_F(DaoCriterionTest, AFailedFindLeavesThePositionAlone) {
    // Puts the cursor on the second row, O'Brien. The failed search leaves it there; rows one and
    // two are in box R, so FindLast stays at O'Brien, FindPrev reaches the first row, and another
    // FindPrev finds nothing.
    m_rs.MoveFirst();
    m_rs.MoveNext();
    EXPECT_FALSE(m_rs.FindFirst(L"id=99"));
    EXPECT_STREQ(m_rs.GetFieldValue(L"text").strVal, L"O'Brien");
    EXPECT_TRUE(m_rs.FindLast(L"box='R'"));
    EXPECT_STREQ(m_rs.GetFieldValue(L"text").strVal, L"O'Brien");
    EXPECT_TRUE(m_rs.FindPrev(L"box='R'"));
    EXPECT_STREQ(m_rs.GetFieldValue(L"text").strVal, L"first");
    EXPECT_FALSE(m_rs.FindPrev(L"box='R'"));
}

TEST_F(DaoCriterionTest, FindFollowsTheCursorsSortAndSkipsDeletedRows) {
    // The order becomes 14, 13, 12/1, 12/0, so the first match for id 12 is now O'Brien. Once it
    // is deleted, FindNext goes on from its place to the remaining match.
    m_rs.m_strSort = L"id DESC, num DESC";
    m_rs.Requery();
    EXPECT_EQ(FindAll(L"id>0"), (Texts{L"last", L"x' OR 'a'='a", L"O'Brien", L"first"}));
    ASSERT_TRUE(m_rs.FindFirst(L"id=12"));
    m_rs.Delete();
    EXPECT_TRUE(m_rs.FindNext(L"id=12"));
    EXPECT_STREQ(m_rs.GetFieldValue(L"text").strVal, L"first");
    EXPECT_EQ(FindAll(L"id=12"), Texts{L"first"});
}

}  // namespace
