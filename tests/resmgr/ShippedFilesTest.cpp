// The program folder as the build lays it out: its files pass the guard, and keep passing
// after the program's own writes.
#include "ResMgr/ResMgr.h"
#include "common/IniData.h"
#include "util/CRCIniFile.h"

#include "../util/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path ShippedFolder()
{
    const char* dir = std::getenv("NKDM_BIN_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path();
}

// Copies the data files (not the programs) of the shipped folder into the test's own.
void CopyShippedFiles(const TempFolder& to)
{
    static const std::set<std::string> kinds = {".dat", ".ini", ".bmp", ".ico", ".wav", ".mid", ".lst", ".txt"};
    for (const auto& entry : fs::directory_iterator(ShippedFolder())) {
        if (entry.is_regular_file() && kinds.count(entry.path().extension().string()) != 0)
            fs::copy_file(entry.path(), to.Native(entry.path().filename().string()));
    }
}

TEST(ShippedFiles, PassTheGuardAndStayValidAfterTheProgramsOwnWrites)
{
    if (ShippedFolder().empty() || !fs::exists(ShippedFolder() / "sysmagic.dat"))
        GTEST_SKIP() << "the program folder is not laid out (build nkdm_data)";
    TempFolder dir;
    CopyShippedFiles(dir);

    for (const char* name : {"sysrest.dat", "sysresd.dat", "DataCardInfo.ini", "SysConfig.dat"})
        EXPECT_TRUE(CCRCIniFile(dir.Path(name)).IsValid()) << name;
    ASSERT_EQ(CResMgr::Instance()->Init(), CResMgr::kInitOk);

    CString text;
    EXPECT_EQ(CResMgr::Instance()->GetString(text, QVIDS_LANGUAGE), CString(L"English"));
    EXPECT_FALSE(CResMgr::Instance()->GetString(text, QVIDS_PRODUCT_NAME).IsEmpty());

    // What the main window and the profile dialog write at run time.
    CIniData cardInfo;
    cardInfo.Init(L"DataCardInfo.ini");
    ASSERT_TRUE(cardInfo.SetKeyValue(L"MainSet", L"CallVoicePath", CSysInfo::GetAppDir() + L"callvoice.wav"));
    ASSERT_TRUE(cardInfo.SetKeyValue(L"My Profile", L"IP Dynamic", 0));
    CIniData sysConfig;
    sysConfig.Init(L"SysConfig.dat");
    ASSERT_TRUE(sysConfig.SetDefaultProfile(L"My Profile"));

    EXPECT_TRUE(CCRCIniFile(dir.Path("DataCardInfo.ini")).IsValid());
    EXPECT_TRUE(CCRCIniFile(dir.Path("SysConfig.dat")).IsValid());
    EXPECT_EQ(CResMgr::Instance()->Init(), CResMgr::kInitOk) << "the next start still passes";
}

}  // namespace
