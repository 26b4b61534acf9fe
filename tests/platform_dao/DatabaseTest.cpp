/*
 * Checks the DAO layer on real files: opening and locking, table definitions, defaults and type
 * checks, SQL statements, transactions, exceptions, variants and indexes. Tests on a file create
 * it at the fixture's path and usually add the Msg table; some close it so that a second object or
 * the probe process can try to open it. Failures are compared by engine error number through
 * DaoErrorOf(), where 0 means that nothing was thrown.
 */
#include "DaoTestUtil.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using DaoDatabaseTest = DaoTest;

TEST_F(DaoDatabaseTest, CreateOpenAndErrorsForMissingOrExistingFiles) {
    m_db.Create(m_path.c_str(), dbLangGeneral, 0);
    EXPECT_TRUE(m_db.IsOpen());
    CreateMsgTable(m_db);
    m_db.Close();
    EXPECT_FALSE(m_db.IsOpen());

    // Create refuses a path that already holds a file, here with 3204, so it cannot overwrite a
    // database. Opening a missing file gives 3024.
    EXPECT_EQ(DaoErrorOf([&] { m_db.Create(m_path.c_str()); }), 3204);
    std::wstring missing = Widen(m_dir + "/none.mdb");
    EXPECT_EQ(DaoErrorOf([&] { m_db.Open(missing.c_str(), TRUE, FALSE, L""); }), 3024);

    m_db.Open(m_path.c_str(), TRUE, FALSE, L"");
    CDaoTableDefInfo info;
    m_db.GetTableDefInfo(L"Msg", info);
    // Attributes of 0 mark an ordinary user table; the engine's own tables carry dbSystemObject.
    EXPECT_EQ(info.m_lAttributes, 0);
    EXPECT_EQ(info.m_lRecordCount, 0);
}

TEST_F(DaoDatabaseTest, NewFileIsOwnerOnly) {
    m_db.Create(m_path.c_str());
    struct stat st;
    std::string p(m_path.begin(), m_path.end());
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // The mask keeps the permission bits only: read and write for the owner, nothing for group and
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DaoDatabaseTest, ExclusiveOpenRefusesAnotherProcessAndAnotherObject) {
    m_db.Create(m_path.c_str());
    CreateMsgTable(m_db);
    m_db.Close();
    m_db.Open(m_path.c_str(), TRUE, FALSE, L"");
    std::string p(m_path.begin(), m_path.end());
    // The lock must hold against another process as well as against a second object in this one.
    // Once m_db is closed, the probe's 0 shows that the lock went with it.
    EXPECT_EQ(RunProbe("open " + p), "3051");

    CDaoDatabase second;
    EXPECT_EQ(DaoErrorOf([&] { second.Open(m_path.c_str(), TRUE, FALSE, L""); }), 3051);

    m_db.Close();
    EXPECT_EQ(RunProbe("open " + p), "0");
}

TEST_F(DaoDatabaseTest, ReadWriteOpenOfAReadOnlyFileGives3051) {
    m_db.Create(m_path.c_str());
    m_db.Close();
    std::string p(m_path.begin(), m_path.end());
    chmod(p.c_str(), 0400);
    // Mode 0400 does not stop a privileged user such as root, so the test is skipped when the file
    // is still writable.
    if (access(p.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore file modes";
    EXPECT_EQ(DaoErrorOf([&] { m_db.Open(m_path.c_str(), TRUE, FALSE, L""); }), 3051);
}

TEST_F(DaoDatabaseTest, TablesAndFieldsAreListedAsCreated) {
    m_db.Create(m_path.c_str());
    CreateMsgTable(m_db);
    CDaoTableDef td(&m_db);
    td.Create(L"Second");
    td.CreateField(L"v", dbLong, 4, dbFixedField);
    td.Append();
    td.Close();

    std::vector<std::wstring> user;
    for (int i = 0; i < m_db.GetTableDefCount(); ++i) {
        CDaoTableDefInfo info;
        m_db.GetTableDefInfo(i, info);
        // The count includes the engine's own tables, so those are filtered out here and must be
        // marked as system objects.
        if (info.m_lAttributes == 0) user.push_back(static_cast<LPCTSTR>(info.m_strName));
        else EXPECT_EQ(info.m_lAttributes, dbSystemObject);
    }
    EXPECT_EQ(user, (std::vector<std::wstring>{L"Msg", L"Second"}));

    td.Open(L"Msg");
    ASSERT_EQ(td.GetFieldCount(), 6);
    // The values are those the engine reports back, which can differ from what was passed in: box
    // was created with size 0 and reads as 255, the full text length.
    struct Expect {
        const wchar_t* name;
        short type;
        long size;
        long attr;
        const wchar_t* def;
    } want[] = {{L"id", dbLong, 4, dbFixedField, L""},        {L"num", dbLong, 4, dbVariableField, L""},
                {L"text", dbLongBinary, 0, dbVariableField, L""}, {L"box", dbText, 255, dbVariableField, L""},
                {L"pri", dbByte, 1, dbFixedField, L"0"},       {L"lock", dbLongBinary, 0, dbVariableField, L"N"}};
    for (int i = 0; i < 6; ++i) {
        CDaoFieldInfo fi;
        td.GetFieldInfo(i, fi);
        SCOPED_TRACE(i);
        EXPECT_STREQ(fi.m_strName, want[i].name);
        EXPECT_EQ(fi.m_nType, want[i].type);
        EXPECT_EQ(fi.m_lSize, want[i].size);
        EXPECT_EQ(fi.m_lAttributes, want[i].attr);
        // No field accepts an empty string, which is why empty values are refused with 3315 in the
        // value tests.
        EXPECT_FALSE(fi.m_bAllowZeroLength);
        EXPECT_STREQ(fi.m_strDefaultValue, want[i].def);
    }
    EXPECT_EQ(DaoErrorOf([&] { td.Open(L"Nope"); }), 3078);
}

TEST_F(DaoDatabaseTest, BadTableDefinitionsAreRefused) {
    m_db.Create(m_path.c_str());
    CreateMsgTable(m_db);
    // One object serves all four cases; each Create() begins a new definition, and the failed ones
    // never reach the file.
    CDaoTableDef td(&m_db);
    td.Create(L"Msg");
    td.CreateField(L"x", dbLong, 4);
    EXPECT_EQ(DaoErrorOf([&] { td.Append(); }), 3010);
    td.Create(L"Empty");
    EXPECT_EQ(DaoErrorOf([&] { td.Append(); }), 3264);
    td.Create(L"Twice");
    td.CreateField(L"a", dbLong, 4);
    // Field names are compared without regard to case, so A repeats a. This is found when the
    // field is added, not at Append().
    EXPECT_EQ(DaoErrorOf([&] { td.CreateField(L"A", dbText, 0); }), 3191);
    td.Create(L"Odd");
    // The unknown type passes here and is refused only by Append(), so the error is expected from
    // that call.
    td.CreateField(L"a", 99, 4);
    EXPECT_EQ(DaoErrorOf([&] { td.Append(); }), 3259);
}

TEST_F(DaoDatabaseTest, DefaultsFillFieldsThatWereNotWritten) {
    m_db.Create(m_path.c_str());
    CreateMsgTable(m_db);
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    AddMsg(rs, 1, 0, L"hello", L"R");
    rs.Requery();
    // AddMsg() writes neither pri nor lock. The default of pri is given as the text 0, yet it must
    // read back as a byte.
    EXPECT_EQ(rs.GetFieldValue(L"pri").vt, VT_UI1);
    EXPECT_EQ(rs.GetFieldValue(L"pri").bVal, 0);
    EXPECT_STREQ(rs.GetFieldValue(L"lock").strVal, L"N");
}

// One value written to one field, with the error number it must give.
struct WriteCase {
    const char* what;
    const wchar_t* field;
    COleVariant value;
    long error;   // 0: accepted
};

TEST_F(DaoDatabaseTest, ValuesAreCheckedAgainstTheFieldType) {
    m_db.Create(m_path.c_str());
    CreateMsgTable(m_db);
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    // One character over the 255 that a text field holds; the table below also writes exactly 255,
    // which is accepted.
    std::wstring longBox(256, L'x');
    const WriteCase cases[] = {
        {"empty long binary", L"text", COleVariant(L""), 3315},
        {"empty text", L"box", COleVariant(L""), 3315},
        {"one character", L"text", COleVariant(L"\x0001"), 0},
        {"text too long", L"box", COleVariant(longBox.c_str()), 3163},
        {"255 characters", L"box", COleVariant(std::wstring(255, L'y').c_str()), 0},
        {"number text into long", L"num", COleVariant(L" 42 "), 0},
        {"word into long", L"num", COleVariant(L"abc"), 3421},
        {"byte 255", L"pri", COleVariant(255), 0},
        {"byte 256", L"pri", COleVariant(256), 3349},
        {"negative byte", L"pri", COleVariant(-1), 3349},
        {"long into text", L"box", COleVariant(7), 0},
        {"null", L"text", COleVariant::Null(), 0},
        {"unknown field", L"nope", COleVariant(1), 3265},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rs.AddNew();
        rs.SetFieldValue(L"id", 1);
        // The assignment and the update share one lambda because a bad value may be refused at
        // either step.
        long err = DaoErrorOf([&] {
            rs.SetFieldValue(c.field, c.value);
            rs.Update();
        });
        EXPECT_EQ(err, c.error);
        // After a refused value the new row is still pending, so it is dropped before the next
        // case calls AddNew().
        rs.CancelUpdate();
    }
    // SQL statements meet the same rules.
    EXPECT_EQ(DaoErrorOf([&] { m_db.Execute(L"INSERT INTO Msg (id, text) VALUES (1, '')"); }), 3315);
    // 300 does not fit a byte either, but through SQL the error is 3421, where the recordset gives
    // 3349 for 256.
    EXPECT_EQ(DaoErrorOf([&] { m_db.Execute(L"INSERT INTO Msg (id, pri) VALUES (1, 300)"); }), 3421);
}

TEST_F(DaoDatabaseTest, ExecuteRunsOneStatement) {
    m_db.Create(m_path.c_str());
    CreateMsgTable(m_db);
    CDaoQueryDef qd(&m_db);
    qd.Create(nullptr, L"INSERT INTO Msg (id, num) VALUES (2, 3)");
    qd.Execute(dbFailOnError);
    EXPECT_EQ(qd.GetRecordsAffected(), 1);
    qd.Close();
    // A second statement makes the whole text invalid, so the INSERT before the semicolon does not
    // run either.
    EXPECT_EQ(DaoErrorOf([&] { m_db.Execute(L"INSERT INTO Msg (id) VALUES (3); DELETE FROM Msg"); }), 3142);
    EXPECT_EQ(DaoErrorOf([&] { m_db.Execute(L"INSERT INTO Nope (id) VALUES (3)"); }), 3078);
    EXPECT_NE(DaoErrorOf([&] { m_db.Execute(L"INSERT INTO Msg id VALUES"); }), 0);
    CDaoTableDefInfo info;
    m_db.GetTableDefInfo(L"Msg", info);
    // Only the row from the query definition is there, so none of the three failed statements
    // added one.
    EXPECT_EQ(info.m_lRecordCount, 1);
}

TEST_F(DaoDatabaseTest, TransactionsRollBackAndCommit) {
    m_db.Create(m_path.c_str());
    CreateMsgTable(m_db);
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    // Three rows are tried: row 1 is rolled back explicitly, row 2 is left to the guard, and row 3
    // is committed.
    m_db.BeginTrans();
    AddMsg(rs, 1, 0, L"a", L"R");
    m_db.Rollback();
    try {
        CDaoTransaction t(m_db);
        AddMsg(rs, 2, 0, L"b", L"R");
        // Leaves the block without Commit(), so the guard's destructor must undo row 2 while the
        // exception unwinds.
        throw 1;
    } catch (int) {
    }
    {
        CDaoTransaction t(m_db);
        AddMsg(rs, 3, 0, L"c", L"R");
        t.Commit();
    }
    // A fresh recordset reads what the table holds now, independent of the one that added the
    // rows.
    CDaoRecordset check(&m_db);
    check.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    ASSERT_FALSE(check.IsEOF());
    EXPECT_EQ(check.GetRecordCount(), 1);
    EXPECT_EQ(check.GetFieldValue(L"id").lVal, 3);
}

TEST_F(DaoDatabaseTest, ACrashInsideATransactionLeavesTheFileAsItWas) {
    m_db.Create(m_path.c_str());
    CreateMsgTable(m_db);
    CDaoRecordset rs(&m_db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    AddMsg(rs, 1, 0, L"kept", L"R");
    // Recordset and database are closed because the probe opens the file exclusively and would
    // otherwise get 3051.
    rs.Close();
    m_db.Close();
    std::string p(m_path.begin(), m_path.end());
    // The probe prints an error number when the engine throws, so empty output shows that it got
    // as far as exiting inside its transaction.
    EXPECT_EQ(RunProbe("crash-in-trans " + p), "");

    m_db.Open(m_path.c_str(), TRUE, FALSE, L"");
    rs.Open(dbOpenDynaset, L"SELECT * FROM Msg");
    EXPECT_EQ(rs.GetRecordCount(), 1);
    EXPECT_STREQ(rs.GetFieldValue(L"text").strVal, L"kept");
}

TEST_F(DaoDatabaseTest, ErrorMessagesFitTheCallersBuffer) {
    CDaoException e(3051, L"The file is in use");
    // Room for seven characters and the terminator, so the message is cut after "The fil".
    wchar_t buf[8];
    EXPECT_TRUE(e.GetErrorMessage(buf, 8));
    EXPECT_STREQ(buf, L"The fil");
    // The copy must have usable error details of its own, while an exception built without an
    // error has none and reports code 0.
    CDaoException copy = e;
    ASSERT_NE(copy.m_pErrorInfo, nullptr);
    EXPECT_EQ(copy.m_pErrorInfo->m_lErrorCode, 3051);
    CDaoException none;
    EXPECT_EQ(none.m_pErrorInfo, nullptr);
    EXPECT_EQ(none.GetErrorCode(), 0);
}

}  // namespace

namespace {

TEST(DaoVariantTest, ReadersConvertEveryKind) {
    // Each value is read both as text and as a number. The readers do not throw: a word, null and
    // an empty variant all read as 0, and the last two as empty text.
    struct {
        const char* what;
        COleVariant v;
        const wchar_t* text;
        LONG number;
    } cases[] = {
        {"long", COleVariant(42L), L"42", 42},
        {"negative int", COleVariant(-7), L"-7", -7},
        {"byte", COleVariant(BYTE(255)), L"255", 255},
        {"short", COleVariant(short(-3)), L"-3", -3},
        {"text number", COleVariant(L"12"), L"12", 12},
        {"text word", COleVariant(L"abc"), L"abc", 0},
        {"null", COleVariant::Null(), L"", 0},
        {"empty", COleVariant(), L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(c.v.ToString(), c.text);
        EXPECT_EQ(c.v.ToLong(), c.number);
    }
    COleVariant v(L"200");
    v.ChangeType(VT_UI1);
    EXPECT_EQ(v.vt, VT_UI1);
    EXPECT_EQ(v.bVal, 200);
    v.ChangeType(VT_BSTR);
    EXPECT_STREQ(v.strVal, L"200");
    COleVariant word(L"abc");
    // Unlike ToLong(), ChangeType() refuses what it cannot convert: a word gives 3421, and 300 is
    // too large for a byte and gives 3349.
    EXPECT_EQ(DaoErrorOf([&] { word.ChangeType(VT_I4); }), 3421);
    COleVariant big(L"300");
    EXPECT_EQ(DaoErrorOf([&] { big.ChangeType(VT_UI1); }), 3349);
    // Numbers compare by value across integer types, but a text is not equal to the number it
    // spells.
    EXPECT_TRUE(COleVariant(5) == COleVariant(BYTE(5)));
    EXPECT_FALSE(COleVariant(L"5") == COleVariant(5));
}

}  // namespace

namespace {

using DaoIndexTest = DaoTest;

TEST_F(DaoIndexTest, AnIndexNeedsATableInTheFileAndItsFields) {
    m_db.Create(m_path.c_str());
    CreateMsgTable(m_db);
    CDaoTableDef td(&m_db);
    td.Open(L"Msg");
    EXPECT_EQ(DaoErrorOf([&] { td.CreateIndex(L"ix_msg", L"id, num"); }), 0);
    // Creating the same index again is accepted, so callers need not test for it first.
    EXPECT_EQ(DaoErrorOf([&] { td.CreateIndex(L"ix_msg", L"id, num"); }), 0);   // there already
    EXPECT_EQ(DaoErrorOf([&] { td.CreateIndex(L"ix_bad", L"id, nope"); }), 3070);
    EXPECT_EQ(DaoErrorOf([&] { td.CreateIndex(L"ix_bad", L"id,"); }), 3001);
    EXPECT_EQ(DaoErrorOf([&] { td.CreateIndex(L"", L"id"); }), 3001);
    td.Close();

    // The engine's own tables can be opened but take no index.
    CDaoTableDef sys(&m_db);
    sys.Open(L"MSysDaoFields");
    EXPECT_EQ(DaoErrorOf([&] { sys.CreateIndex(L"ix_sys", L"Name"); }), 3027);
    sys.Close();

    CDaoTableDef fresh(&m_db);
    fresh.Create(L"Fresh");
    fresh.CreateField(L"id", dbLong, 4);
    // The table has not been appended, so it is not in the file yet and cannot be indexed. It is
    // also missing from the table count below.
    EXPECT_EQ(DaoErrorOf([&] { fresh.CreateIndex(L"ix_fresh", L"id"); }), 3251);

    // The index is the engine's: the tables and their fields read as before.
    EXPECT_EQ(m_db.GetTableDefCount(), 3);
    CDaoTableDef again(&m_db);
    again.Open(L"Msg");
    EXPECT_EQ(again.GetFieldCount(), 6);
    // Succeeds only because the index exists under that name; a thrown error would fail the test.
    m_db.Execute(L"DROP INDEX ix_msg");
}

}  // namespace
