// Windows whose pictures are missing are not created: a program folder whose strip signal and
// one panel bar picture cannot be read (the resource manager then holds no picture for them).
#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"
#include "status/PromptDlg.h"
#include "status/StatusDlg.h"

#include <gtest/gtest.h>
#include <ui/testing.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ProgramFolder.h"

namespace {

namespace fs = std::filesystem;

class MissingPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = fs::temp_directory_path() / ("nkdm-status-pictures-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(s_dir);
        fs::create_directories(s_dir);
        nkdm_test::LayOutProgramFolder(s_dir, [](const std::string& name) {
            return fs::path(name).extension() != ".so" ? nkdm_test::Take::Copy : nkdm_test::Take::Leave;
        });
        for (const char* name : {"strip_signal.bmp", "status_signal3.bmp"})
            std::ofstream(s_dir / name, std::ios::trunc) << "not a picture";
        SetProgramDir(CString::FromUtf8(s_dir.string()));
        CSysInfo::SetAppDir(CString::FromUtf8(s_dir.string() + "/"));
        ui::testing::Install();
        s_resOk = CResMgr::Instance()->Init() == CResMgr::kInitOk;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(s_dir, ec);
    }
    static fs::path s_dir;
    static bool s_resOk;
};
fs::path MissingPicture::s_dir;
bool MissingPicture::s_resOk = false;

const DLGTEMPLATEEX kParent = {59902, WS_POPUP, 0, {0, 0, 1000, 500}, L"", nullptr, 9, FALSE, nullptr, 0};
UI_REGISTER_DIALOG(kParent);

TEST_F(MissingPicture, NeitherWindowIsCreatedAndThePanelGetsNoStrip) {
    ASSERT_TRUE(s_resOk);
    CDialog parent(59902u);
    ASSERT_TRUE(parent.Create(59902u, nullptr));
    CPromptDlg strip(&parent);
    EXPECT_FALSE(strip.Create(CPromptDlg::IDD, &parent));
    EXPECT_EQ(strip.GetSafeHwnd(), nullptr);
    CStatusDlg panel(&parent);
    EXPECT_FALSE(panel.Create(CStatusDlg::IDD, &parent));
    // A panel that exists is handed the strip that does not: it keeps none.
    CStatusDlg other(&parent);
    other.SetPromptDlg(&strip);
    EXPECT_EQ(other.GetPromptDlg(), nullptr);
    parent.DestroyWindow();
}

}  // namespace
