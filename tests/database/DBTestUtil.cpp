/*
 * Gives each test a temporary program folder, facades on the database file in it, and a way to run
 * the probe as a second process.
 */
#include "DBTestUtil.h"

#include "common/SysInfo.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "CommandOutput.h"

std::string RunProbe(const std::string& args) {
    return nkdm_test::CommandOutput(std::string(DBAPI_PROBE) + " " + args);
}

bool FileThere(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void DBTest::SetUp() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dbtest-XXXXXX").string();
    // mkdtemp writes the real name over the X's in tmpl, so m_dir can be copied only afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_dir = tmpl;
    m_file = m_dir + "/nKDM.mdb";
    CSysInfo::SetAppDir(CString(m_dir.c_str()));
}

void DBTest::TearDown() {
    CSysInfo::SetAppDir(L"");
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

std::unique_ptr<CDBAPI> DBTest::NewFacade() { return std::make_unique<CDBAPI>(DB_FILE_NAME); }

std::unique_ptr<CDBAPI> DBTest::StartFacade() {
    auto db = NewFacade();
    WORD err = 0;
    // Doesn't stop the test: the facade is returned even when the start failed.
    EXPECT_TRUE(db->InitDB(&err)) << "error letter " << static_cast<char>(err);
    return db;
}

long DBTest::RowCount(CDaoRecordset* rs) {
    if (rs->IsBOF() && rs->IsEOF()) return 0;
    // A DAO recordset counts the rows visited so far, so go to the end first; the cursor stays
    // there.
    rs->MoveLast();
    return rs->GetRecordCount();
}
