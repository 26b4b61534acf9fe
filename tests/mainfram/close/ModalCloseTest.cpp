// The real main loop on the virtual modem: Connect from the toolbar's command, then the close
// box while connected, answered Yes: the connection is hung up, the program's loop ends and
// everything is torn down. The quit ends every loop of the process, so this has a binary of its
// own.
#include "nKDM.h"

#include "ResMgr/ResMgr.h"
#include "common/NetCardStatus.h"
#include "common/SysInfo.h"
#include "dial/DataService.h"
#include "netapi/ApiLoader.h"

#include <gtest/gtest.h>
#include <ui/testing.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ProgramFolder.h"

namespace fs = std::filesystem;

extern UINT g_uMainSplashTimeMs;

namespace {

LPCTSTR TestExeName()
{
    static const CString name = CString::FromUtf8("mainfram_close_tests-" + std::to_string(getpid()));
    return name;
}

class CloseApp : public CKesTroRZ300App {
public:
    CloseApp() { m_pszExeName = TestExeName(); }
};

bool WaitFor(const std::function<bool()>& cond, int ms)
{
    for (int i = 0; i < ms / 10; ++i) {
        if (cond())
            return true;
        Sleep(10);
    }
    return cond();
}

TEST(ModalCloseTest, ConnectedCloseAnsweredYesHangsUpAndEndsTheProgram)
{
    ui::testing::Install();
    g_uMainSplashTimeMs = 100;
    const nkdm_test::ProgramFolder folder("close");
    const fs::path& dir = folder.Path();
    folder.LayOut();
    setenv("XDG_CONFIG_HOME", (dir / "xdg").string().c_str(), 1);
    CSysInfo::SetAppDir(CString::FromUtf8(dir.string()));
    // The only question of this run: disconnect before quitting.
    ui::testing::ExpectMessageBox(IDYES);

    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<bool> connected{false};
    std::atomic<bool> closed{false};
    std::thread user([&] {
        HWND main = nullptr;
        WaitFor([&] { return (main = ::FindWindowByProp(TestExeName())) != nullptr; }, 5000);
        if (main != nullptr && WaitFor([] { return CNetCardStatus::Instance().IsInService() != FALSE; }, 10000)) {
            // The window has heard the network: its Connect command is enabled.
            WaitFor([&] {
                const UINT state = GetMenuState(GetMenu(main), 4000, MF_BYCOMMAND);
                return state != static_cast<UINT>(-1) && (state & MF_GRAYED) == 0;
            }, 10000);
            ::PostMessage(main, WM_COMMAND, 4000, 0);
            connected = WaitFor([] { return CDataService::Instance().GetRasOpState() == RASOP_Connected; }, 15000);
            // The connect dialog has closed: the window it disabled takes input again.
            WaitFor([&] { return ::IsWindowEnabled(main) != FALSE; }, 10000);
            ::PostMessage(main, WM_CLOSE, 0, 0);
            closed = WaitFor([] { return ::FindWindowByProp(TestExeName()) == nullptr; }, 15000);
        }
        if (!closed)
            PostThreadMessage(uiThread, WM_QUIT, static_cast<WPARAM>(-1), 0);
    });
    CloseApp app;
    EXPECT_FALSE(app.InitInstance());
    user.join();
    EXPECT_TRUE(connected);
    EXPECT_TRUE(closed);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    const auto boxes = ui::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    CString question;
    CResMgr::Instance()->GetString(question, QVIDS_DS_IF_DISCONNECT);
    EXPECT_EQ(boxes[0].text, question);
    // Hung up, then the services and the library went.
    EXPECT_EQ(CDataService::Instance().GetRasOpState(), static_cast<DWORD>(RASOP_Disconnected));
    EXPECT_EQ(ApiRZAPILoad, nullptr);
    app.ExitInstance();
}

}  // namespace
