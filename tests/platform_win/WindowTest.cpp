/*
 * Checks the life of window handles, the order of destruction messages, default message handling,
 * properties, family relations and the tie between a window and its thread. Windows come either
 * straight from CreateWindowObject or from FnWindow, which takes a function as window procedure.
 * Most tests stay on one thread and send messages directly. The last one parks a window on a
 * second thread to show which calls cross over and which are refused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include <win/win.h>

#include "QueueUtil.h"

namespace {

TEST(PlatformWinWindow, IsWindowTellsLiveFromEverythingElse) {
    WINDOWOBJECTDESC d{};
    HWND live = CreateWindowObject(&d);
    HWND dead = CreateWindowObject(&d);
    // One handle is destroyed up front, so the table holds a value that was valid once beside
    // values that never were.
    ASSERT_TRUE(DestroyWindow(dead));
    struct Case {
        HWND h;
        BOOL expected;
    } cases[] = {
        {nullptr, FALSE},
        {reinterpret_cast<HWND>(-1), FALSE},
        {dead, FALSE},
        {reinterpret_cast<HWND>(0x12345677), FALSE},
        {live, TRUE},
        {GetDesktopWindow(), TRUE},
    };
    for (auto& c : cases) EXPECT_EQ(IsWindow(c.h), c.expected) << c.h;
    EXPECT_FALSE(DestroyWindow(dead));
    DestroyWindow(live);
}

TEST(PlatformWinWindow, HandlesAreNeverReused) {
    std::set<HWND> seen;
    WINDOWOBJECTDESC d{};
    for (int i = 0; i < 500; ++i) {
        HWND h = CreateWindowObject(&d);
        // insert reports false for a value already in the set. Each window is gone before the next
        // is made, so a recycled handle would show up here.
        EXPECT_TRUE(seen.insert(h).second);
        DestroyWindow(h);
    }
}

TEST(PlatformWinWindow, DestroyWindowOrder) {
    std::vector<std::string> log;
    // Builds a window procedure that notes the two destruction messages under a name and still
    // passes them to DefWindowProc. It holds log by reference, so log must outlive the windows.
    auto logger = [&](const char* name) {
        return [&log, name](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_DESTROY) log.push_back(std::string(name) + ".destroy");
            if (m == WM_NCDESTROY) log.push_back(std::string(name) + ".ncdestroy");
            return DefWindowProc(h, m, w, l);
        };
    };
    auto* top = new FnWindow(logger("top"));
    auto* child = new FnWindow(logger("child"), top->hwnd);
    auto* grand = new FnWindow(logger("grand"), child->hwnd);
    // Owned, not a child: there is no parent, and top is given as owner. Such a window is top
    // level but still goes down with its owner.
    auto* owned = new FnWindow(logger("owned"), nullptr, nullptr, top->hwnd);
    HWND ownedH = owned->hwnd;
    EXPECT_EQ(GetWindow(ownedH, GW_OWNER), top->hwnd);
    EXPECT_TRUE(IsTopLevelWindow(ownedH));
    EXPECT_FALSE(IsTopLevelWindow(child->hwnd));
    log.clear();
    ASSERT_TRUE(DestroyWindow(top->hwnd));
    // The owned window is finished completely before top hears anything. Then WM_DESTROY runs from
    // parent to child, and WM_NCDESTROY from the innermost window outwards.
    EXPECT_EQ(log, (std::vector<std::string>{"owned.destroy", "owned.ncdestroy", "top.destroy", "child.destroy",
                                             "grand.destroy", "grand.ncdestroy", "child.ncdestroy", "top.ncdestroy"}));
    EXPECT_FALSE(IsWindow(child->hwnd));
    EXPECT_FALSE(IsWindow(grand->hwnd));
    EXPECT_FALSE(IsWindow(ownedH));
    delete owned;
    delete grand;
    delete child;
    delete top;
}

TEST(PlatformWinWindow, DefWindowProcClosesAndKeepsTheTitle) {
    WINDOWOBJECTDESC d{};
    d.title = L"Before";
    HWND h = CreateWindowObject(&d);
    wchar_t buf[32];
    EXPECT_EQ(GetWindowText(h, buf, 32), 6);
    EXPECT_STREQ(buf, L"Before");
    EXPECT_EQ(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"After")), TRUE);
    EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 5);
    // A buffer of 4 takes three characters and the NUL; the return value counts the characters
    // copied.
    EXPECT_EQ(GetWindowText(h, buf, 4), 3);
    EXPECT_STREQ(buf, L"Aft");
    // The default handling of WM_CLOSE destroys the window, so the handle is dead when SendMessage
    // returns.
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
}

TEST(PlatformWinWindow, PropertiesAndWords) {
    WINDOWOBJECTDESC d{};
    d.style = WS_POPUP | WS_VISIBLE;
    d.id = 1001;
    HWND h = CreateWindowObject(&d);
    // Set, read, found and removed under different letter cases: property names compare without
    // case.
    EXPECT_TRUE(SetProp(h, L"nKDM", reinterpret_cast<HANDLE>(7)));
    EXPECT_EQ(GetProp(h, L"NKDM"), reinterpret_cast<HANDLE>(7));
    EXPECT_EQ(FindWindowByProp(L"nkdm"), h);
    EXPECT_EQ(RemoveProp(h, L"nkdm"), reinterpret_cast<HANDLE>(7));
    EXPECT_EQ(GetProp(h, L"nKDM"), nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_ID), 1001);
    // The return value is the previous one, which is 0 on a new window.
    EXPECT_EQ(SetWindowLongPtr(h, GWLP_USERDATA, 55), 0);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 55);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(h, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
    EXPECT_FALSE(IsRemoteWindow(h));
    DestroyWindow(h);
}

TEST(PlatformWinWindow, RelationsAndEnumeration) {
    WINDOWOBJECTDESC d{};
    d.title = L"Relations Top";
    HWND top = CreateWindowObject(&d);
    // The description is reused, so the title must be cleared or the children would carry it and
    // compete in the search by title.
    d.title = nullptr;
    d.parent = top;
    d.id = 1;
    HWND c1 = CreateWindowObject(&d);
    d.id = 2;
    HWND c2 = CreateWindowObject(&d);
    d.parent = c1;
    d.id = 3;
    HWND g = CreateWindowObject(&d);
    EXPECT_EQ(GetParent(c1), top);
    EXPECT_EQ(GetWindow(top, GW_CHILD), c1);
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
    EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetDlgItem(top, 2), c2);
    EXPECT_EQ(GetDlgItem(top, 3), nullptr);   // not a direct child
    EXPECT_TRUE(IsChild(top, g));
    EXPECT_EQ(GetAncestorTopLevel(g), top);
    std::vector<HWND> all;
    // The lambda captures nothing, so that it converts to a plain callback. The vector travels
    // through the LPARAM instead.
    EnumChildWindows(top, [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&all));
    // A child's own children come directly after it, before its next sibling.
    EXPECT_EQ(all, (std::vector<HWND>{c1, g, c2}));
    EXPECT_EQ(FindWindow(nullptr, L"relations top"), top);
    EXPECT_EQ(FindWindow(nullptr, L"Nobody Has This Title"), nullptr);
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(g));
}

TEST(PlatformWinWindow, DispatchOnlyCallsOwnWindows) {
    // Atomic because the second thread writes it while this one polls it.
    std::atomic<HWND> foreign{nullptr};
    LayerThread t([&] {
        WINDOWOBJECTDESC d{};
        // Returning 1 tells the outcomes apart: 0 from DispatchMessage means this procedure did
        // not run, 1 from SendMessage means it did.
        d.proc = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; };
        foreign = CreateWindowObject(&d);
        // The window lives on while its thread waits.
        MSG m;
        GetMessage(&m, nullptr, 0, 0);
    });
    while (!foreign) Sleep(1);
    MSG m{};
    m.hwnd = foreign;
    m.message = WM_USER;
    EXPECT_EQ(DispatchMessage(&m), 0);
    EXPECT_FALSE(DestroyWindow(foreign));   // owner thread only
    // The send is answered on the owner's thread, which can serve it because it is waiting in
    // GetMessage.
    EXPECT_EQ(SendMessage(foreign, WM_USER, 0, 0), 1);
    // WM_QUIT ends that wait and lets the thread function return.
    PostThreadMessage(t.tid(), WM_QUIT, 0, 0);
}

}  // namespace
