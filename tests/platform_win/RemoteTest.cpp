/*
 * Checks window calls against a window in another process, run by a helper that is started through
 * Peer with a mode and a unique title. The helper reports each step as a line of text, and reading
 * that line keeps the two processes in step. One test follows a window from lookup to close, the
 * other uses a window whose thread hangs.
 */
#include <gtest/gtest.h>

#include <string>

#include <win/win.h>

#include "TestUtil.h"

namespace {

// The process id keeps test runs at the same time from finding each other's windows.
std::string Unique(const char* tag) { return std::string(tag) + " " + std::to_string(GetCurrentProcessId()); }

HWND FindSoon(const std::string& title) {
    CString t(title.c_str());
    // Tries for about 5 seconds, 500 times 10 ms, and then gives up with null.
    for (int i = 0; i < 500; ++i) {
        if (HWND h = FindWindow(nullptr, t)) return h;
        Sleep(10);
    }
    return nullptr;
}

TEST(PlatformWinRemote, FindWindowAndCopyDataAcrossProcesses) {
    std::string title = Unique("DebugView"), prop = Unique("nKDM");
    Peer viewer({"window", title, prop});
    ASSERT_EQ(viewer.ReadLine(), "ready");
    HWND h = FindSoon(title);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsRemoteWindow(h));
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(FindWindow(nullptr, CString(title.c_str())), h);   // one handle per remote window
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(h, &pid), 0u);
    EXPECT_EQ(pid, static_cast<DWORD>(viewer.pid()));
    wchar_t buf[128];
    EXPECT_GT(GetWindowText(h, buf, 128), 0);
    EXPECT_EQ(CString(buf).Utf8(), title);

    // Split into pieces because "\073" in one literal would be read as a single octal character.
    // The size is 2 + 3 + 11 = 16 bytes, so the expected reply is 1016.
    char record[] = "2\0" "73\0" "PBReadItem";
    COPYDATASTRUCT c{4, sizeof record, record};
    EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&c)), 1000 + static_cast<LRESULT>(sizeof record));
    EXPECT_EQ(viewer.ReadLine(), "data 4 2|73|PBReadItem|");
    EXPECT_EQ(SendMessage(h, WM_USER + 7, 40, 2), 42);

    EXPECT_EQ(FindWindowByProp(CString(prop.c_str())), h);
    EXPECT_EQ(FindWindowByProp(L"no such property here"), nullptr);
    EXPECT_TRUE(RequestRestoreWindow(h));
    EXPECT_EQ(viewer.ReadLine(), "restore");

    EXPECT_TRUE(PostMessage(h, WM_CLOSE, 0, 0));
    EXPECT_EQ(viewer.Wait(), 3);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(FindWindow(nullptr, CString(title.c_str())), nullptr);
    EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&c)), 0);
}

TEST(PlatformWinRemote, AHungPeerDoesNotHoldTheSender) {
    std::string title = Unique("Hung");
    Peer hung({"hung", title});
    ASSERT_EQ(hung.ReadLine(), "ready");
    HWND h = FindSoon(title);
    ASSERT_NE(h, nullptr);
    char data[] = "x";
    COPYDATASTRUCT c{0, 1, data};
    DWORD_PTR r = 5;
    EXPECT_EQ(SendMessageTimeout(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&c), SMTO_ABORTIFHUNG, 100, &r), 0);
    EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&c)), 0);   // bounded by the remote limit
    // Lookups are still answered while the window's thread hangs.
    EXPECT_EQ(FindWindow(nullptr, CString(title.c_str())), h);
}

}  // namespace
