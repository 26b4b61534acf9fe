/*
 * Gives each DAO test its own scratch folder and database path, builds the Msg table on request
 * and runs the probe as a second process. SetUp() only prepares the path; creating the database
 * file is left to the test.
 */
#include "DaoTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "CommandOutput.h"

std::string MakeScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "daotest-XXXXXX").string();
    // mkdtemp replaces the X characters in the string's own buffer. A failure gives an empty
    // string, which SetUp() asserts against.
    char* d = mkdtemp(tmpl.data());
    return d ? std::string(d) : std::string();
}

void RemoveTree(const std::string& dir) {
    // The error code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string RunProbe(const std::string& args) {
    return nkdm_test::CommandOutput(std::string(DAO_PROBE) + " " + args);
}

void DaoTest::SetUp() {
    m_dir = MakeScratchDir();
    ASSERT_FALSE(m_dir.empty());
    m_path = Widen(m_dir + "/t.mdb");
}

void DaoTest::TearDown() {
    // Closed first, so that the file is released before its folder is deleted.
    m_db.Close();
    RemoveTree(m_dir);
}

void DaoTest::CreateMsgTable(CDaoDatabase& db) {
    CDaoTableDef td(&db);
    td.Create(L"Msg");
    td.CreateField(L"id", dbLong, 4, dbFixedField);
    td.CreateField(L"num", dbLong, 4, dbVariableField);
    td.CreateField(L"text", dbLongBinary, 0, dbVariableField);
    td.CreateField(L"box", dbText, 0, dbVariableField);
    // pri and lock need the structure form because they carry default values.
    CDaoFieldInfo pri;
    pri.m_strName = L"pri";
    pri.m_nType = dbByte;
    pri.m_lSize = 1;
    pri.m_lAttributes = dbFixedField;
    pri.m_strDefaultValue = L"0";
    td.CreateField(pri);
    CDaoFieldInfo lock;
    lock.m_strName = L"lock";
    lock.m_nType = dbLongBinary;
    lock.m_lAttributes = dbVariableField;
    lock.m_strDefaultValue = L"N";
    td.CreateField(lock);
    td.Append();
    td.Close();
}

void DaoTest::AddMsg(CDaoRecordset& rs, long id, long num, const wchar_t* text, const wchar_t* box) {
    rs.AddNew();
    rs.SetFieldValue(L"id", id);
    rs.SetFieldValue(L"num", num);
    rs.SetFieldValue(L"text", text);
    rs.SetFieldValue(L"box", box);
    rs.Update();
}
