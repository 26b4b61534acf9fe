/*
 * Runs CDaoRecordset against a small Msg table and pins down how a cursor moves, edits, deletes,
 * sorts and finds, and which DAO error number each misuse raises. A fixture makes the database and
 * the table before a test, AddMsg puts rows in through a cursor, and the id helpers read a cursor
 * back as a list to compare with. A cursor keeps its own list of rows: rows it adds itself come at
 * the end, while a new sort or rows from other cursors show after Requery. The second fixture
 * fills hundreds or thousands of rows, to cover reading ahead and the squeezing out of deleted
 * slots.
 */
#include "DaoTestUtil.h"

#include <string>
#include <vector>

namespace {

class DaoRecordsetTest : public DaoTest {
protected:
    // The base set-up runs before m_db and m_path are used, and the table comes last because it
    // needs the created database. A test therefore starts with an empty Msg table.
    void SetUp() override {
        DaoTest::SetUp();
        m_db.Create(m_path.c_str());
        CreateMsgTable(m_db);
    }
    // The ids from the current row to the end.
    static std::vector<long> IdsToEnd(CDaoRecordset& rs) {
        std::vector<long> ids;
        // The walk leaves the cursor at EOF, so a caller that needs a current row afterwards must
        // move again.
        while (!rs.IsEOF()) {
            ids.push_back(rs.GetFieldValue(L"id").lVal);
            rs.MoveNext();
        }
        return ids;
    }
    static std::vector<long> AllIds(CDaoRecordset& rs) {
        // Both ends must be tested: a cursor with rows can stand at BOF or at EOF, but it is at
        // both when it has no rows. Without this return MoveFirst would raise 3021 on an empty
        // result.
        if (rs.IsBOF() && rs.IsEOF()) return {};
        rs.MoveFirst();
        return IdsToEnd(rs);
    }
};

TEST_F(DaoRecordsetTest, EmptyResultIsBothBofAndEofAndHasNoCurrentRow) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    // Error 3021 means that there is no current row. The calls that need one fail with it, whether
    // they move, read, edit or delete.
    EXPECT_EQ(DaoErrorOf([&] { rs.MoveFirst(); }), 3021);
    EXPECT_EQ(DaoErrorOf([&] { rs.MoveLast(); }), 3021);
    EXPECT_EQ(DaoErrorOf([&] { rs.GetFieldValue(L"id"); }), 3021);
    EXPECT_EQ(DaoErrorOf([&] { rs.Edit(); }), 3021);
    EXPECT_EQ(DaoErrorOf([&] { rs.Delete(); }), 3021);
    // These two fail for another reason, 3020: no Edit or AddNew came before them. The missing
    // edit is reported, not the missing row.
    EXPECT_EQ(DaoErrorOf([&] { rs.SetFieldValue(L"id", 1); }), 3020);
    EXPECT_EQ(DaoErrorOf([&] { rs.Update(); }), 3020);
}

TEST_F(DaoRecordsetTest, MovesWalkTheRowsAndStopAtTheEnds) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    // The values after the cursor are id, num, text and box, in that order.
    for (long id : {1, 2, 3}) AddMsg(rs, id, 0, L"t", L"R");
    // Requery puts the cursor on the first row, which the next checks rely on.
    rs.Requery();
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 1);
    rs.MoveLast();
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 3);
    // Stepping off the last row is allowed and gives EOF. A further step is the error, and
    // MovePrev from EOF comes back to the last row.
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(DaoErrorOf([&] { rs.MoveNext(); }), 3021);
    rs.MovePrev();
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 3);
    rs.MoveFirst();
    // The same rule at the front: one step before row 1 gives BOF without EOF, a second step
    // raises 3021, and MoveNext returns to row 1.
    rs.MovePrev();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_FALSE(rs.IsEOF());
    EXPECT_EQ(DaoErrorOf([&] { rs.MovePrev(); }), 3021);
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 1);
    // In DAO a dynaset's count is sure to be complete once its last row has been visited, hence
    // the move before the count.
    rs.MoveLast();
    EXPECT_EQ(rs.GetRecordCount(), 3);
}

TEST_F(DaoRecordsetTest, RowsAddedThroughACursorComeAtItsEndAndPositionStays) {
    CDaoRecordset rs(&m_db);
    rs.m_strSort = L"id DESC";
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    for (long id : {5, 9}) AddMsg(rs, id, 0, L"t", L"R");
    rs.Requery();
    EXPECT_EQ(AllIds(rs), (std::vector<long>{9, 5}));
    // AllIds left the cursor at EOF, so it goes back to row 9 to have a position that the two
    // additions could disturb.
    rs.MoveFirst();
    AddMsg(rs, 7, 0, L"t", L"R");
    AddMsg(rs, 1, 0, L"t", L"R");
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 9);   // still where it was
    // Sorted descending, 7 would stand between 9 and 5. It comes after 5 because added rows are
    // appended in the order of their adding.
    EXPECT_EQ(AllIds(rs), (std::vector<long>{9, 5, 7, 1}));
    // The sort stays and takes effect again at the next requery.
    rs.Requery();
    EXPECT_EQ(AllIds(rs), (std::vector<long>{9, 7, 5, 1}));
    rs.m_strSort = L"id ASC";
    // Assigning m_strSort does not reorder the open cursor. The old order holds until Requery
    // reads the new sort.
    EXPECT_EQ(AllIds(rs), (std::vector<long>{9, 7, 5, 1}));
    rs.Requery();
    EXPECT_EQ(AllIds(rs), (std::vector<long>{1, 5, 7, 9}));
}

TEST_F(DaoRecordsetTest, EqualSortKeysKeepStorageOrder) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    // Rows 1 and 2 get the same box value and row 3 a later one, so a sort by box alone leaves a
    // tie between 1 and 2.
    AddMsg(rs, 3, 0, L"t", L"2020-01-02 00:00:00");
    AddMsg(rs, 1, 0, L"t", L"2020-01-01 00:00:00");
    AddMsg(rs, 2, 0, L"t", L"2020-01-01 00:00:00");
    rs.m_strSort = L"box ASC";
    rs.Requery();
    EXPECT_EQ(AllIds(rs), (std::vector<long>{1, 2, 3}));
    // The second key now breaks the tie, 2 before 1, while row 3 stays last through its greater
    // box.
    rs.m_strSort = L"box ASC, id DESC";
    rs.Requery();
    EXPECT_EQ(AllIds(rs), (std::vector<long>{2, 1, 3}));
    rs.m_strSort = L"nope ASC";
    // The unknown column is noticed when the sort is used, not when it is assigned.
    EXPECT_EQ(DaoErrorOf([&] { rs.Requery(); }), 3070);
}

TEST_F(DaoRecordsetTest, DeleteLeavesNoCurrentRowUntilTheNextMove) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    for (long id : {1, 2, 3}) AddMsg(rs, id, 0, L"t", L"R");
    rs.Requery();
    // From row 1 to row 2, so that the deleted row has a neighbour on both sides.
    rs.MoveNext();
    rs.Delete();
    // Error 3167 stands for a deleted record and differs from 3021: the cursor still holds a
    // place, but its row is gone.
    EXPECT_EQ(DaoErrorOf([&] { rs.GetFieldValue(L"id"); }), 3167);
    EXPECT_EQ(DaoErrorOf([&] { rs.Delete(); }), 3167);
    // The move starts from the place of the deleted row 2, so it lands on 3 and skips nothing.
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 3);
    rs.Delete();
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(AllIds(rs), (std::vector<long>{1}));
    rs.MoveFirst();
    // Row 1 is the last one left. Deleting it makes the cursor empty at once, with both ends true
    // before any move.
    rs.Delete();
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(DaoRecordsetTest, ARefusedDeleteKeepsTheRowInTheCursor) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    for (long id : {1, 2}) AddMsg(rs, id, 0, L"t", L"R");
    // The trigger makes the database itself refuse the delete, so the cursor has to learn of the
    // failure and must not drop the row from its own list first.
    m_db.Execute(L"CREATE TRIGGER keep BEFORE DELETE ON Msg BEGIN SELECT RAISE(ABORT, 'kept'); END");
    rs.MoveFirst();
    EXPECT_NE(DaoErrorOf([&] { rs.Delete(); }), 0);
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 1) << "still on its row";
    m_db.Execute(L"DROP TRIGGER keep");
    // The find shows that row 1 is still among the cursor's rows and not merely readable, and the
    // delete then succeeds with the trigger gone.
    EXPECT_TRUE(rs.FindFirst(L"Msg.id=1"));
    rs.Delete();
    EXPECT_EQ(AllIds(rs), (std::vector<long>{2}));
}

TEST_F(DaoRecordsetTest, CursorsSeeChangesMadeThroughOtherCursors) {
    CDaoRecordset a(&m_db), b(&m_db);
    a.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    for (long id : {1, 2, 3}) AddMsg(a, id, 0, L"old", L"R");
    // Opened after the three additions, so b has rows 1 to 3 and stands on row 1.
    b.Open(dbOpenDynaset, L"SELECT * FROM Msg");

    a.Requery();
    a.Edit();
    a.SetFieldValue(L"text", L"new");
    a.Update();
    EXPECT_STREQ(b.GetFieldValue(L"text").strVal, L"new");   // b stands on row 1 too

    a.MoveNext();
    a.Delete();                       // row 2 goes
    b.MoveNext();                     // b skips it
    EXPECT_EQ(b.GetFieldValue(L"id").lVal, 3);
    // Going back from 3, b passes over the deleted row 2 as it did going forward.
    b.MovePrev();
    EXPECT_EQ(b.GetFieldValue(L"id").lVal, 1);

    // From the place of its deleted row 2, a reaches row 3. Then b goes from 1 to 3, so both stand
    // on the same row.
    a.MoveNext();
    b.MoveNext();
    a.Delete();                       // row 3 goes under b
    // A row deleted ahead of b was skipped, but one deleted while b stands on it leaves b without
    // a usable row until it moves.
    EXPECT_EQ(DaoErrorOf([&] { b.GetFieldValue(L"id"); }), 3167);
    EXPECT_EQ(DaoErrorOf([&] { b.Edit(); }), 3167);
    // Deletions through a lower b's count without a requery: three rows less 2 and 3.
    EXPECT_EQ(b.GetRecordCount(), 1);

    AddMsg(a, 4, 0, L"t", L"R");       // others' additions show after a requery
    EXPECT_EQ(AllIds(b), (std::vector<long>{1}));
    b.Requery();
    EXPECT_EQ(AllIds(b), (std::vector<long>{1, 4}));
}

TEST_F(DaoRecordsetTest, EditRewritesOnlyTheFieldsSet) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    AddMsg(rs, 1, 0, L"keep", L"R");
    rs.Requery();
    rs.Edit();
    rs.SetFieldValue(L"box", L"S");
    EXPECT_EQ(rs.GetEditMode(), dbEditInProgress);
    // During an edit a read gives the pending value, before Update has written it.
    EXPECT_STREQ(rs.GetFieldValue(L"box").strVal, L"S");
    rs.Update();
    EXPECT_EQ(rs.GetEditMode(), dbEditNone);
    EXPECT_STREQ(rs.GetFieldValue(L"text").strVal, L"keep");
    EXPECT_STREQ(rs.GetFieldValue(L"box").strVal, L"S");
    rs.Edit();
    rs.SetFieldValue(L"box", L"B");
    // The pending B is dropped and the read returns to the stored S.
    rs.CancelUpdate();
    EXPECT_STREQ(rs.GetFieldValue(L"box").strVal, L"S");
}

// One edit of all the rows a find would walk: the cursor's own rows only, in
// its order, ending on the last; no match or a refused write changes nothing.
TEST_F(DaoRecordsetTest, EditMatchingRewritesTheRowsAFindWouldReach) {
    CDaoRecordset rs(&m_db), other(&m_db);
    rs.m_strSort = L"num DESC";
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    other.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    AddMsg(rs, 1, 0, L"a", L"R");
    AddMsg(rs, 2, 0, L"b", L"R");
    AddMsg(rs, 1, 1, L"c", L"R");
    AddMsg(rs, 1, 2, L"d", L"R");
    rs.Requery();
    AddMsg(other, 1, 3, L"e", L"R");   // not in rs until its next requery
    // Reads the boxes through a cursor of its own, so that it sees the row rs does not have yet
    // and leaves the position and edit state of rs alone.
    auto boxes = [&] {
        std::vector<std::wstring> v;
        CDaoRecordset all(&m_db);
        all.m_strSort = L"id, num";
        all.Open(dbOpenDynaset, L"SELECT * FROM Msg");
        for (; !all.IsEOF(); all.MoveNext()) v.push_back(all.GetFieldValue(L"box").strVal.GetString());
        return v;
    };

    // With num descending the requery put rs on the row with num 2, and a search without a match
    // must leave it there.
    EXPECT_FALSE(rs.EditMatching(L"Msg.id=9"));
    EXPECT_EQ(rs.GetFieldValue(L"num").lVal, 2) << "position unchanged";

    // The refused write must leave no row half done: the five boxes still read R afterwards.
    m_db.Execute(L"CREATE TRIGGER keep BEFORE UPDATE ON Msg BEGIN SELECT RAISE(ABORT, 'kept'); END");
    ASSERT_TRUE(rs.EditMatching(L"Msg.id=1"));
    rs.SetFieldValue(L"box", L"S");
    EXPECT_NE(DaoErrorOf([&] { rs.Update(); }), 0);
    EXPECT_EQ(boxes(), (std::vector<std::wstring>{L"R", L"R", L"R", L"R", L"R"}));
    m_db.Execute(L"DROP TRIGGER keep");

    // After the refused Update a new EditMatching can start.
    ASSERT_TRUE(rs.EditMatching(L"Msg.id=1"));
    EXPECT_EQ(rs.GetEditMode(), dbEditInProgress);
    rs.SetFieldValue(L"box", L"S");
    rs.Update();
    EXPECT_EQ(rs.GetEditMode(), dbEditNone);
    // id, num order: (1,0) (1,1) (1,2) (1,3) (2,0)
    EXPECT_EQ(boxes(), (std::vector<std::wstring>{L"S", L"S", L"S", L"R", L"R"}));
    // The matches come as num 2, 1, 0 in this cursor, so the edit ends on num 0.
    EXPECT_EQ(rs.GetFieldValue(L"num").lVal, 0) << "on the last of them in the cursor's order";
    // Rows (1,0) and (2,0) both have num 0. The text tells that this is the one with id 1.
    EXPECT_STREQ(rs.GetFieldValue(L"text").strVal, L"a");
    EXPECT_FALSE(rs.FindNext(L"Msg.id=1"));

    CDaoRecordset snap(&m_db);
    snap.Open(dbOpenSnapshot, L"SELECT * FROM Msg");
    EXPECT_EQ(DaoErrorOf([&] { snap.EditMatching(L"Msg.id=1"); }), 3251);
}

TEST_F(DaoRecordsetTest, TextRoundTripsIncludingThePlaceholderCharacter) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    // The texts cover a control character, Chinese, a character beyond the basic plane, both kinds
    // of quote and a line break. A quote would end the literal early if the text were pasted into
    // a statement.
    const wchar_t* texts[] = {L"\x0001", L"短信内容", L"emoji \U0001F600", L"quote ' and \"", L"a\nb"};
    long id = 0;
    for (const wchar_t* t : texts) AddMsg(rs, ++id, 0, t, L"R");
    rs.Requery();
    // Relies on the rows coming back in the order of the array, which is also the order of their
    // ids, 1 to 5.
    for (const wchar_t* t : texts) {
        EXPECT_STREQ(rs.GetFieldValue(L"text").strVal, t);
        rs.MoveNext();
    }
}

TEST_F(DaoRecordsetTest, DistinctQueryIsAReadOnlyResult) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    AddMsg(rs, 12, 0, L"a", L"R");
    AddMsg(rs, 12, 1, L"b", L"R");
    AddMsg(rs, 13, 0, L"c", L"S");
    AddMsg(rs, 14, 0, L"d", L"R");
    CDaoRecordset count(&m_db);
    // Box R has the ids 12, 12 and 14, so two distinct values remain; 13 is in box S.
    count.Open(dbOpenDynaset, L"SELECT DISTINCT id FROM Msg WHERE (Msg.box='R')");
    count.MoveFirst();
    count.MoveLast();
    EXPECT_EQ(count.GetRecordCount(), 2);
    EXPECT_EQ(count.GetFieldCount(), 1);
    EXPECT_FALSE(count.CanUpdate());
    // Asking for a dynaset does not make this one writable: adding raises 3027 and finding raises
    // 3251.
    EXPECT_EQ(DaoErrorOf([&] { count.AddNew(); }), 3027);
    EXPECT_EQ(DaoErrorOf([&] { count.FindFirst(L"id=12"); }), 3251);

    CDaoRecordset none(&m_db);
    none.Open(dbOpenDynaset, L"SELECT DISTINCT id FROM Msg WHERE ( box = 'N' AND num = 0 )");
    EXPECT_TRUE(none.IsEOF());
    EXPECT_EQ(none.GetRecordCount(), 0);
}

TEST_F(DaoRecordsetTest, OpenRefusesBadQueries) {
    struct {
        const wchar_t* sql;
        long error;
    } cases[] = {
        {L"SELECT * FROM Nope", 3078},
        {L"SELECT nope FROM Msg", 3070},
        {L"SELECT * FROM Msg WHERE nope=1", 3070},
        {L"SELECT * FROM Msg; DROP TABLE Msg", 3075},
        {L"SELECT * Msg", 3075},
        {L"DELETE FROM Msg", 3075},
    };
    // A new recordset for each query keeps one failed Open from affecting the next. A second
    // statement or one that is no SELECT gets the syntax error 3075.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.sql)));
        CDaoRecordset rs(&m_db);
        EXPECT_EQ(DaoErrorOf([&] { rs.Open(dbOpenDynaset, c.sql); }), c.error);
        EXPECT_FALSE(rs.IsOpen());
    }
    CDaoTableDefInfo info;
    // This lookup also proves that the DROP TABLE behind the semicolon did not run.
    m_db.GetTableDefInfo(L"Msg", info);   // still there
    CDaoRecordset byName(&m_db);
    // A table-type open takes the bare table name in place of a SELECT.
    byName.Open(dbOpenTable, L"Msg");
    EXPECT_TRUE(byName.CanUpdate());
}

TEST_F(DaoRecordsetTest, ARecordsetFailsCleanlyAfterItsDatabaseCloses) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    // Closing the database closes the recordsets open on it. Even IsEOF then raises 3420 instead
    // of answering.
    m_db.Close();
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(DaoErrorOf([&] { rs.IsEOF(); }), 3420);
    EXPECT_EQ(DaoErrorOf([&] { rs.AddNew(); }), 3420);
    // Closing a recordset that is already shut this way must not throw.
    rs.Close();
    CDaoRecordset never(&m_db);
    EXPECT_EQ(DaoErrorOf([&] { never.Open(dbOpenDynaset, L"SELECT * FROM Msg"); }), 3420);
}

}  // namespace

namespace {

class DaoLargeRecordsetTest : public DaoRecordsetTest {
protected:
    void Fill(CDaoRecordset& rs, long n) {
        // One transaction spans the additions, so that thousands of rows do not need a commit
        // apiece. The requery puts rs on row 1.
        m_db.BeginTrans();
        for (long id = 1; id <= n; ++id) AddMsg(rs, id, 0, L"t", L"R");
        m_db.CommitTrans();
        rs.Requery();
    }
};

TEST_F(DaoLargeRecordsetTest, ManyDeletionsKeepPositionsAndFinds) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    Fill(rs, 3000);
    m_db.BeginTrans();
    // Delete every row but each tenth, walking forward (the empty slots are
    // squeezed out on the way).
    while (!rs.IsEOF()) {
        // The id is read before the delete, because a read from a deleted row raises 3167.
        // MoveNext then serves both cases, as it goes from a deleted row to the next one left.
        long id = rs.GetFieldValue(L"id").lVal;
        if (id % 10 != 0) rs.Delete();
        rs.MoveNext();
    }
    m_db.CommitTrans();
    EXPECT_EQ(rs.GetRecordCount(), 300);
    rs.MoveLast();
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 3000);
    rs.MovePrev();
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 2990);
    EXPECT_TRUE(rs.FindFirst(L"id=1500"));
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 1500);
    // The searches go on from the current row: from 1500 the next greater id left is 1510, and
    // from there the nearest below 1500 is 1490.
    EXPECT_TRUE(rs.FindNext(L"id>1500"));
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 1510);
    EXPECT_TRUE(rs.FindPrev(L"id<1500"));
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 1490);
    EXPECT_FALSE(rs.FindFirst(L"id=1501"));
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 1490);   // a failed find keeps the position
    EXPECT_TRUE(rs.FindLast(L"id<100"));
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 90);
    rs.Delete();
    rs.MovePrev();
    EXPECT_EQ(rs.GetFieldValue(L"id").lVal, 80);
}

TEST_F(DaoLargeRecordsetTest, AWalkSeesWritesMadeWhileItRuns) {
    CDaoRecordset a(&m_db), b(&m_db);
    a.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    Fill(a, 200);
    b.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    // Twenty steps from row 1 lead to row 21.
    for (int i = 0; i < 20; ++i) a.MoveNext();   // a reads ahead of itself now
    EXPECT_EQ(a.GetFieldValue(L"id").lVal, 21);
    // b changes and deletes rows a has read ahead.
    ASSERT_TRUE(b.FindFirst(L"id=22"));
    b.Edit();
    b.SetFieldValue(L"box", L"S");
    b.Update();
    ASSERT_TRUE(b.FindFirst(L"id=23"));
    b.Delete();
    // This change goes past both cursors, straight to the database, and a must still see it.
    m_db.Execute(L"UPDATE Msg SET text='x' WHERE id=24");
    a.MoveNext();
    EXPECT_STREQ(a.GetFieldValue(L"box").strVal, L"S");
    // Row 23 is deleted, so the step from 22 lands on 24 even if 23 had been read ahead.
    a.MoveNext();
    EXPECT_EQ(a.GetFieldValue(L"id").lVal, 24);
    EXPECT_STREQ(a.GetFieldValue(L"text").strVal, L"x");
    // A rolled-back change is not seen either.
    m_db.BeginTrans();
    m_db.Execute(L"UPDATE Msg SET text='y' WHERE id=25");
    a.MoveNext();
    EXPECT_STREQ(a.GetFieldValue(L"text").strVal, L"y");
    // Without moving, a reads row 25 again and must get the stored t, not the y it saw within the
    // transaction.
    m_db.Rollback();
    EXPECT_STREQ(a.GetFieldValue(L"text").strVal, L"t");
    a.MovePrev();
    EXPECT_EQ(a.GetFieldValue(L"id").lVal, 24);
}

// Rows read in batches reuse the storage of rows read before: a value of one
// kind or length never shows through in the next row's field.
TEST_F(DaoLargeRecordsetTest, AWalkReadsEachRowsOwnValuesWhateverCameBefore) {
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    auto textOf = [](long id) -> std::wstring {
        // Neighbouring rows differ in length and kind: row 4 has 200 times e, row 5 a short
        // Chinese text with its number, row 6 a single x, and row 7 NULL.
        switch (id % 4) {
            case 0: return std::wstring(200, L'a' + id % 26);
            case 1: return L"短" + std::to_wstring(id);
            case 2: return L"x";
            default: return L"-";   // stored as NULL below
        }
    };
    m_db.BeginTrans();
    for (long id = 1; id <= 300; ++id) AddMsg(rs, id, 0, textOf(id).c_str(), L"R");
    m_db.CommitTrans();
    m_db.Execute(L"UPDATE Msg SET text=NULL, box=NULL WHERE id % 4 = 3");
    rs.Requery();
    auto check = [&](long id) {
        // A failed ASSERT in a lambda leaves just the lambda, so the walk goes on with the next
        // id.
        ASSERT_EQ(rs.GetFieldValue(L"id").lVal, id);
        COleVariant text = rs.GetFieldValue(L"text"), box = rs.GetFieldValue(L"box");
        if (id % 4 == 3) {
            EXPECT_TRUE(text.IsNull()) << id;
            EXPECT_TRUE(box.IsNull()) << id;
        } else {
            EXPECT_EQ(std::wstring(text.strVal.GetString()), textOf(id)) << id;
            EXPECT_STREQ(box.strVal, L"R") << id;
        }
    };
    for (long id = 1; id <= 300; ++id, rs.MoveNext()) check(id);
    // The forward loop ended at EOF. This brings the cursor back to row 300 for the walk in the
    // other direction.
    rs.MoveLast();
    for (long id = 300; id >= 1; --id, rs.MovePrev()) check(id);
}

}  // namespace
