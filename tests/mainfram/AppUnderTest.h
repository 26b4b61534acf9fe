// What the main window's tests share: the application with the screen and the main window a
// test sets, its program folders below one folder of the test process, and the start on them.
#pragma once

#include "nKDM.h"

#include "common/NetCardStatus.h"
#include "common/SysInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ProgramFolder.h"

namespace mainfram_test {

namespace fs = std::filesystem;

// <temp>/nkdm-<kind>-<pid>: the folders of one test process.
inline fs::path ProcessFolder(const std::string& kind)
{
    return fs::temp_directory_path() / ("nkdm-" + kind + "-" + std::to_string(GetCurrentProcessId()));
}

// A copy of the build's program folder's files (as choose says) in root/name, made afresh.
inline fs::path FreshProgramFolder(const fs::path& root, const std::string& name,
                                   const std::function<nkdm_test::Take(const std::string&)>& choose =
                                       nkdm_test::TakeShipped)
{
    const fs::path dir = root / name;
    fs::remove_all(dir);
    nkdm_test::LayOutProgramFolder(dir, choose);
    return dir;
}

// Removes the folders when the process ends (the resource manager keeps the first folder's
// text file open by name until then).
class RemoveFoldersAtEnd : public ::testing::Environment {
public:
    explicit RemoveFoldersAtEnd(std::vector<fs::path> folders) : m_folders(std::move(folders)) {}
    void TearDown() override
    {
        std::error_code ec;
        for (const fs::path& folder : m_folders)
            fs::remove_all(folder, ec);
    }

private:
    std::vector<fs::path> m_folders;
};

// "<binary>-<pid>": the program's name in one test process, so that test runs side by side
// never see each other's semaphore or window property. Kept for the process.
inline LPCTSTR ProcessExeName(const std::string& binary)
{
    static std::map<std::string, CString> names;
    auto it = names.find(binary);
    if (it == names.end())
        it = names.emplace(binary, CString::FromUtf8(binary + "-" + std::to_string(GetCurrentProcessId()))).first;
    return it->second;
}

// The application with the screen a test sets and its main window of class Window.
template <class Window>
class AppUnderTest : public CKesTroRZ300App {
public:
    explicit AppUnderTest(const std::string& binary) { m_pszExeName = ProcessExeName(binary); }

    int width = 1024, height = 768, bits = 32;
    bool runWindow = true;
    std::unique_ptr<Window> window;

    void CloseWindow()
    {
        if (window) {
            if (window->GetSafeHwnd() != nullptr)
                window->DestroyWindow();
            window.reset();
        }
        m_pMainWnd = nullptr;
        ExitInstance();
    }

protected:
    void GetScreenCaps(int& w, int& h, int& b) override
    {
        w = width;
        h = height;
        b = bits;
    }
    void RunMainWindow() override
    {
        if (!runWindow)
            return;
        window = std::make_unique<Window>();
        m_pMainWnd = window.get();
        if (!window->Create(Window::IDD, nullptr)) {
            m_pMainWnd = nullptr;
            return;
        }
        window->ShowWindow(SW_SHOW);
    }
};

// Starts app in the program folder dir; its main window, or nullptr when none came up. The
// card-state store lives as long as the process: each start begins without a device.
template <class App>
auto StartApp(std::unique_ptr<App>& app, const fs::path& dir) -> decltype(app->window.get())
{
    CNetCardStatus& store = CNetCardStatus::Instance();
    store.SetCardState(CNetCardStatus::CARD_NONE);
    store.SetSimState(CNetCardStatus::SIM_NONE);
    store.SetSrvStatus(0);
    CSysInfo::SetAppDir(CString::FromUtf8(dir.string()));
    app = std::make_unique<App>();
    app->InitInstance();
    if (!app->window || app->window->GetSafeHwnd() == nullptr)
        return nullptr;
    return app->window.get();
}

}  // namespace mainfram_test
