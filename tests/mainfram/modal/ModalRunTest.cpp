// The real main loop: the main window run modally on the virtual modem, ended by a quit
// message from outside its own close sequence (as the start-up dialog ends the program), and
// the teardown that still runs. A quit ends every modal loop of the process, so this test
// has a binary of its own.
#include "nKDM.h"

#include "common/SysInfo.h"
#include "netapi/ApiLoader.h"

#include <gtest/gtest.h>
#include <ui/testing.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

extern UINT g_uMainSplashTimeMs;

namespace {

LPCTSTR TestExeName()
{
    static const CString name = CString::FromUtf8("mainfram_modal_tests-" + std::to_string(getpid()));
    return name;
}

class ModalApp : public CKesTroRZ300App {
public:
    ModalApp() { m_pszExeName = TestExeName(); }
};

TEST(ModalRunTest, QuitFromOutsideTheCloseSequenceStillTearsDown)
{
    ui::testing::Install();
    g_uMainSplashTimeMs = 100;
    const fs::path dir = fs::temp_directory_path() / ("nkdm-modal-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(std::getenv("NKDM_BIN_DIR"))) {
        const std::string file = entry.path().filename().string();
        if (entry.is_regular_file() && file != "nKDM" && file != "nKDM.mdb" && file != "HostAPI.state")
            fs::copy_file(entry.path(), dir / file);
    }
    setenv("XDG_CONFIG_HOME", (dir / "xdg").string().c_str(), 1);
    CSysInfo::SetAppDir(CString::FromUtf8(dir.string()));

    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<bool> sawWindow{false};
    std::atomic<bool> sawLibrary{false};
    std::thread quitter([&] {
        for (int i = 0; i < 500 && !sawWindow; ++i) {
            if (HWND main = ::FindWindowByProp(TestExeName())) {
                sawWindow = main != nullptr;
                sawLibrary = ApiRZAPILoad != nullptr;
            }
            Sleep(10);
        }
        Sleep(300);
        PostThreadMessage(uiThread, WM_QUIT, static_cast<WPARAM>(-1), 0);
    });
    ModalApp app;
    EXPECT_FALSE(app.InitInstance());
    quitter.join();
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(sawLibrary);
    EXPECT_EQ(app.GetStartResult(), CKesTroRZ300App::START_RAN);
    // The window, its property and the library are gone.
    EXPECT_EQ(::FindWindowByProp(TestExeName()), nullptr);
    EXPECT_EQ(ApiRZAPILoad, nullptr);
    app.ExitInstance();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
