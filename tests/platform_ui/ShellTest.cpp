// Opening addresses and files, the tray icon's kept state, the clipboard.
#include <cstdio>
#include <fstream>
#include <vector>

#include "UiTestSupport.h"

using namespace ui::testing;

class ShellTest : public UiTest {};

TEST_F(ShellTest, OnlyWebAddressesAndExistingDocumentsAreOpened) {
    // The vector is static so that a lambda without captures can reach it. It therefore outlives a
    // run and is cleared at the start.
    static std::vector<CString> logged;
    logged.clear();
    SetUiLogProc([](const CString& s) { logged.push_back(s); });
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before ShellExecute looks for it.
        std::ofstream("ui_help.txt") << "help";
    }
    struct Case {
        const wchar_t* target;
        bool opens;
    } cases[] = {
        {L"https://example.com/start", true},
        {L"http://192.0.2.1:8080/x?y=1", true},
        {L"ui_help.txt", true},
        {L"file:///etc/passwd", false},
        {L"javascript:alert(1)", false},
        {L"www.example.com", false},          // neither an address with a scheme nor a file
        {L"ftp://example.com/f", false},
        {L"http://", false},
        {L"/bin/sh", false},                  // programs are never started
        {L"no_such_file.chm", false},
    };
    for (const Case& c : cases) {
        size_t before = logged.size();
        intptr_t r = (intptr_t)ShellExecute(nullptr, L"open", c.target, nullptr, nullptr, SW_SHOWNORMAL);
        // ShellExecute reports success with a value above 32; smaller values are error codes.
        EXPECT_EQ(r > 32, c.opens) << CString(c.target).Utf8();
        // A refusal must leave a log entry and a success must not.
        EXPECT_EQ(logged.size() > before, !c.opens) << CString(c.target).Utf8();
    }
    // The last target opened in the loop was the text file, so the address is opened again before
    // LastShellOpen is checked.
    EXPECT_GT((intptr_t)ShellExecute(nullptr, L"open", L"https://example.com/start", nullptr, nullptr, SW_SHOWNORMAL), 32);
    EXPECT_EQ(LastShellOpen(), CString(L"https://example.com/start"));
    // An address that would open by itself is refused once parameters come with it.
    EXPECT_LE((intptr_t)ShellExecute(nullptr, L"open", L"https://example.com", L"--flag", nullptr, SW_SHOWNORMAL), 32);
    // The log function is removed so that later tests don't write into this test's vector.
    SetUiLogProc(nullptr);
    std::remove("ui_help.txt");
}

TEST_F(ShellTest, AnAddressNoProgramTakesFailsWithTheSystemsReason) {
    static std::vector<CString> offered;
    offered.clear();
    // Returning FALSE plays a desktop where no program accepts the address; the vector shows what
    // was offered.
    SetUrlOpenProc([](const CString& url) -> BOOL { offered.push_back(url); return FALSE; });
    // Clearing the error first proves that the code read below was set by this call.
    SetLastError(0);
    intptr_t r = (intptr_t)ShellExecute(nullptr, L"open", L"https://example.com/start", nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(r, SE_ERR_NOASSOC);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_ASSOCIATION);
    EXPECT_EQ(offered, std::vector<CString>{CString(L"https://example.com/start")});
    // A refusal never reaches the desktop, and says why.
    r = (intptr_t)ShellExecute(nullptr, L"open", L"file:///etc/passwd", nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(r, SE_ERR_FNF);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // The count is still 1, so the refused target was never handed to the opener.
    EXPECT_EQ(offered.size(), 1u);
    SetUrlOpenProc([](const CString&) -> BOOL { return TRUE; });
    EXPECT_GT((intptr_t)ShellExecute(nullptr, L"open", L"https://example.com/start", nullptr, nullptr, SW_SHOWNORMAL), 32);
    SetUrlOpenProc(nullptr);
}

TEST_F(ShellTest, TrayAvailabilityIsTheDesktopsUnlessReplaced) {
    // The desktop's own answer is taken before it is replaced, so the test holds with or without a
    // tray.
    const BOOL desktop = IsTrayAvailable();
    SetTrayAvailableProc([]() -> BOOL { return TRUE; });
    EXPECT_TRUE(IsTrayAvailable());
    SetTrayAvailableProc([]() -> BOOL { return FALSE; });
    EXPECT_FALSE(IsTrayAvailable());
    SetTrayAvailableProc(nullptr);
    EXPECT_EQ(IsTrayAvailable(), desktop);
}

TEST_F(ShellTest, AnIconAddedWithoutATrayIsShownOnceOneAppears) {
    static bool tray = false;
    tray = false;
    // The lambda reads the static flag at each call, so changing the flag later is enough to make
    // a tray appear.
    SetTrayAvailableProc([]() -> BOOL { return tray; });
    HWND w = MakeWindow();
    // The structure is zeroed and uID is not set, so the icon is looked up below under ID 0.
    NOTIFYICONDATA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = w;
    nid.uFlags = NIF_ICON | NIF_TIP;
    nid.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wcscpy(nid.szTip, L"Waiting");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
    Pump(20);
    TRAYICONSTATE s;
    ASSERT_TRUE(GetTrayIconState(w, 0, &s));
    // The add succeeds and the state is kept, but nothing is shown while there is no tray.
    EXPECT_FALSE(s.shown);
    // A panel starts: asking for the tray, as the program does before it hides a window to
    // it, shows the icon first.
    tray = true;
    // This call is more than a check: it makes the waiting icon appear, so it must come before the
    // state is read again.
    EXPECT_TRUE(IsTrayAvailable());
    ASSERT_TRUE(GetTrayIconState(w, 0, &s));
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(s.tip, CString(L"Waiting"));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));
    SetTrayAvailableProc(nullptr);
}

TEST_F(ShellTest, TrayIconStateIsKeptWithoutATray) {
    HWND w = MakeWindow();
    NOTIFYICONDATA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = w;
    nid.uID = 1;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = WM_USER + 200;
    nid.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wcscpy(nid.szTip, L"Connected");
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &nid));
    // Window and ID together name an icon, so adding the same pair twice fails.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &nid));
    TRAYICONSTATE s;
    ASSERT_TRUE(GetTrayIconState(w, 1, &s));
    EXPECT_EQ(s.tip, CString(L"Connected"));
    EXPECT_EQ(s.uCallbackMessage, (UINT)(WM_USER + 200));
    // Only the tip is flagged, so the change must leave the icon as it was, which the hIcon check
    // confirms.
    nid.uFlags = NIF_TIP;
    wcscpy(nid.szTip, L"Searching");
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &nid));
    GetTrayIconState(w, 1, &s);
    EXPECT_EQ(s.tip, CString(L"Searching"));
    EXPECT_EQ(s.hIcon, nid.hIcon);
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &nid));
    // After the delete the state is gone, and a change to the same icon fails.
    EXPECT_FALSE(GetTrayIconState(w, 1, &s));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &nid));
}

TEST_F(ShellTest, ClipboardGivesWideAndEightBitText) {
    HWND w = MakeWindow();
    CString text(L"Grüße 123");
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    // The extra character is for the terminator: the text has 9 characters, so room for 10 is
    // needed.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.GetLength() + 1) * sizeof(wchar_t));
    wcscpy(static_cast<wchar_t*>(GlobalLock(mem)), text);
    GlobalUnlock(mem);
    // Once this succeeds the memory belongs to the clipboard, so the test neither frees nor reuses
    // it.
    EXPECT_NE(SetClipboardData(CF_UNICODETEXT, mem), nullptr);
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(w));
    EXPECT_FALSE(OpenClipboard(w));   // already open
    // Only wide text was stored, so the 8-bit form has to be made from it on request and must
    // equal the string's own conversion.
    HANDLE h8 = GetClipboardData(CF_TEXT);
    ASSERT_NE(h8, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(h8))), text.Ansi());
    GlobalUnlock(h8);
    HANDLE hw = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(CString(static_cast<const wchar_t*>(GlobalLock(hw))), text);
    GlobalUnlock(hw);
    CloseClipboard();
}
