#include "DBTestUtil.h"

#include "common/SysInfo.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::string RunProbe(const std::string& args) {
    std::string cmd = std::string(DBAPI_PROBE) + " " + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

bool FileThere(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void DBTest::SetUp() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dbtest-XXXXXX").string();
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
    EXPECT_TRUE(db->InitDB(&err)) << "error letter " << static_cast<char>(err);
    return db;
}

long DBTest::RowCount(CDaoRecordset* rs) {
    if (rs->IsBOF() && rs->IsEOF()) return 0;
    rs->MoveLast();
    return rs->GetRecordCount();
}
