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

#include "ProgramFolder.h"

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
    const nkdm_test::ProgramFolder folder("modal");
    const fs::path& dir = folder.Path();
    folder.LayOut();
    setenv("XDG_CONFIG_HOME", (dir / "xdg").string().c_str(), 1);
    CSysInfo::SetAppDir(CString::FromUtf8(dir.string()));

    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<bool> sawWindow{false};
    std::atomic<bool> sawLibrary{false};
    std::thread quitter([&] {
        HWND main = nullptr;
        for (int i = 0; i < 500 && !sawWindow; ++i) {
            if ((main = ::FindWindowByProp(TestExeName())) != nullptr) {
                sawWindow = true;
                sawLibrary = ApiRZAPILoad != nullptr;
            } else {
                Sleep(10);
            }
        }
        // Shown: the window's modal loop runs.
        for (int i = 0; i < 1000 && main != nullptr && !::IsWindowVisible(main); ++i)
            Sleep(10);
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
}

}  // namespace
