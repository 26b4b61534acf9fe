/*
 * Prepares what the record tests run on: a resource file with the few texts they need, a new
 * database in a folder of its own for each test, and ready-made records. The texts live in one
 * folder for the whole process, while the database folder is created in SetUp and deleted in
 * TearDown. Both steps point the program folder setting at their folder for a while, so the text
 * folder has to be set up first.
 */
#include "RecTestUtil.h"

#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestDatabase.h"

namespace {

// Runs its setup once, on the first call. The resource manager must be created while the program
// folder points here.
std::string TextDir() {
    static const std::string dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rectexts-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        // The resource manager takes its file names from the program folder
        // when it is first used.
        CSysInfo::SetAppDir(CString(tmpl.c_str()));
        CResMgr::Instance();
        CSysInfo::SetAppDir(L"");
        return tmpl;
    }();
    return dir;
}

}  // namespace

void UseTexts(const char* language) {
    const std::string dir = TextDir();
    // Truncating lets a test switch language by calling this again.
    std::ofstream f(dir + "/sysrest.dat", std::ios::trunc);
    f << "[QVIDS_LANGUAGE]\nVALUE=" << language << "\n"
      << "[QVIDS_SMS_CONTENT_HEAD]\nVALUE=\"(%d/%d) \"\n"
      << "[QVIDS_SMSCPT_CONTENT]\nVALUE=Page from %s\n";
}

void FacadeTest::SetUp() {
    UseTexts();
    std::string tmpl = (std::filesystem::temp_directory_path() / "recdb-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_dir = tmpl;
    CSysInfo::SetAppDir(CString(m_dir.c_str()));
    ASSERT_TRUE(nkdm_test::OpenFreshDatabase(std::filesystem::path(m_dir) / "nKDM.mdb"));
}

void FacadeTest::TearDown() {
    // The database is closed before its folder is removed.
    g_DBAPI.CloseDB();
    CSysInfo::SetAppDir(L"");
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

long FacadeTest::RowCount(LPCTSTR table) {
    CDaoRecordset* rs = g_DBAPI.OpenRecordset(table);
    long n = 0;
    // MoveLast fails on an empty recordset, and a DAO record count covers only the rows visited so
    // far.
    if (!(rs->IsBOF() && rs->IsEOF())) {
        rs->MoveLast();
        n = rs->GetRecordCount();
    }
    CDBAPI::CloseRecordset(&rs);
    return n;
}

// A refused value is reported by EXPECT, but the record is still returned.
CSMSRecord MakeSMS(long id, long part, TCHAR box, LPCTSTR time, LPCTSTR content, LPCTSTR number, TCHAR read,
                   TCHAR del, TCHAR lock) {
    CSMSRecord r;
    EXPECT_TRUE(r.SetSMSID(id));
    EXPECT_TRUE(r.SetSMSNum(part));
    EXPECT_TRUE(r.SetBox(box));
    EXPECT_TRUE(r.SetTime(time));
    r.SetContent(content);
    r.SetNumber(number);
    EXPECT_TRUE(r.SetRead(read));
    EXPECT_TRUE(r.SetDel(del));
    EXPECT_TRUE(r.SetLock(lock));
    EXPECT_TRUE(r.SetCodeType(L'U'));
    return r;
}

CCallRecord MakeCall(int id, TCHAR type, LPCTSTR time, LPCTSTR number, TCHAR isNew, int seconds) {
    CCallRecord c;
    EXPECT_TRUE(c.SetID(id));
    EXPECT_TRUE(c.SetCallType(type));
    EXPECT_TRUE(c.SetTime(time));
    EXPECT_TRUE(c.SetNumber(number));
    EXPECT_TRUE(c.SetNew(isNew));
    EXPECT_TRUE(c.SetTimeLength(seconds));
    return c;
}
