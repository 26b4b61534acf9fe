// Texts of dialogs and menus, pictures, and the window helpers, on the offscreen window layer.
#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"
#include "framework/Messages.h"
#include "util/MyCommon.h"

#include "../util/TempFolder.h"

#include <ui/ui.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <string>

namespace {

// Window tests run without a display.
void InitUi()
{
    // Has to come before AfxUiInit, because Qt picks its platform plugin when the application
    // object is created. The last argument replaces a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    AfxUiInit();
}

// Created on the first call and kept until the process ends, so the files written during suite
// setup are still there for the tests that follow.
TempFolder& Folder()
{
    static TempFolder folder;
    return folder;
}

// A 2x2 24-bit picture.
std::string TinyBmp()
{
    // The two helpers write the low byte first, as the BMP format demands, whatever the byte order
    // of the machine.
    std::string b;
    auto put16 = [&](uint16_t v) { b += char(v & 0xFF); b += char(v >> 8); };
    auto put32 = [&](uint32_t v) { put16(uint16_t(v & 0xFFFF)); put16(uint16_t(v >> 16)); };
    // The 14-byte file header: 0x4D42 goes out as the letters BM, then the total size 14 + 40 + 16
    // = 70, a reserved zero, and the pixel offset 14 + 40 = 54.
    put16(0x4D42); put32(14 + 40 + 16); put32(0); put32(14 + 40);
    put32(40); put32(2); put32(2); put16(1); put16(24); put32(0); put32(16); put32(2835); put32(2835); put32(0); put32(0);
    // Two 3-byte pixels take 6 bytes, and BMP rows are padded to a multiple of four, hence 8 per
    // row and the 16 in both headers. The explicit length keeps the two zero bytes, which would
    // otherwise end the literal.
    for (int row = 0; row < 2; ++row)
        b += std::string("\x10\x20\x30\x40\x50\x60\0\0", 8);
    return b;
}

// Prepares the resource files and the manager once for the suite, while the child windows belong
// to a single test and go in TearDown.
class ResMgrUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitUi();
        // The four files named here are the ones written below, and all of them must be in place
        // before Init runs.
        Folder().Write("sysmagic.dat",
                       "[Magic]\nsysrest.dat=-1\nsysresd.dat=-1\nDataCardInfo.ini=-1\nSysConfig.dat=-1\n");
        Folder().Write("SysConfig.dat", "[QVIDS_PRODUCT_VERSION]\nVALUE=1\n");
        Folder().Write("DataCardInfo.ini", "[MainSet]\nAutoRun=0\n");
        Folder().Write("pic.bmp", TinyBmp());
        Folder().Write("tone.wav", "RIFF");
        Folder().Write("sysresd.dat", "[QVIDB_PIC]\nVALUE=pic.bmp\n[QVIDR_TONE]\nVALUE=tone.wav\n");
        // The keys carry the lookup rules under test: IDD500_1001 is template 500, control 1001.
        // IDM129_0_2 is menu 129, popup 0, position 2 inside it, while IDM129_4100 goes by command
        // id. The doubled backslashes put a literal backslash and letter into the file, not a
        // control character.
        Folder().Write("sysrest.dat",
                       "[QVIDS_PRODUCT_NAME]\nVALUE=Data Manager\n[QVIDS_SIM_NAME]\nVALUE=SIM card\n"
                       "[IDD500_Title]\nVALUE=%s Settings\n[IDD500_1001]\nVALUE=Name\n"
                       "[IDD500_1002]\nVALUE=Line\\nTwo\n"
                       "[IDM129_0]\nVALUE=&File\n[IDM129_0_2]\nVALUE=More\n[IDM129_1]\nVALUE=&Help\n"
                       "[IDM129_4100]\nVALUE=Open\\tCtrl+O\n[IDM129_4101]\nVALUE=Deep\n[IDM129_4102]\nVALUE=About\n");
        ASSERT_EQ(CResMgr::Instance()->Init(), CResMgr::kInitOk);
    }

    // The fixture owns the returned window, so the pointer is good only until TearDown. Creation
    // is checked with EXPECT because a fatal ASSERT cannot be used in a function that returns a
    // value.
    CWnd* Child(CWnd& parent, UINT id, LPCTSTR text, LPCTSTR cls = WC_STATIC)
    {
        auto* child = new CWnd;
        EXPECT_TRUE(child->Create(cls, text, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, id));
        m_children.emplace_back(child);
        return child;
    }
    static CString TextOf(HWND h)
    {
        CString s;
        CWnd::FromHandle(h)->GetWindowText(s);
        return s;
    }
    // Tests with children call this themselves before destroying the parent. The framework then
    // calls it again, which does nothing because the list is already empty.
    void TearDown() override
    {
        // A child without a handle is already destroyed, and only its object is left to delete.
        for (auto& c : m_children)
            if (c->GetSafeHwnd() != nullptr)
                c->DestroyWindow();
        m_children.clear();
    }

    std::vector<std::unique_ptr<CWnd>> m_children;
};

TEST_F(ResMgrUiTest, DialogTextsComeByTemplateAndControlId)
{
    CWnd dialog;
    ASSERT_TRUE(dialog.CreateEx(0, WC_STATIC, L"old", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    CWnd* name = Child(dialog, 1001, L"x");
    CWnd* lines = Child(dialog, 1002, L"x");
    CWnd* none = Child(dialog, 1003, L"keep?");
    // The title entry is "%s Settings", and its %s takes the value of QVIDS_PRODUCT_NAME, which
    // gives "Data Manager Settings". The backslash and n stored for 1002 become a real line break.
    CResMgr::Instance()->SetDlgTexts(&dialog, 500);
    EXPECT_EQ(TextOf(dialog), CString(L"Data Manager Settings"));
    EXPECT_EQ(TextOf(*name), CString(L"Name"));
    EXPECT_EQ(TextOf(*lines), CString(L"Line\nTwo"));
    EXPECT_EQ(TextOf(*none), CString(L"")) << "a child without an entry gets an empty text";
    // The children go while their parent still exists.
    TearDown();
    dialog.DestroyWindow();
}

TEST_F(ResMgrUiTest, ControlTextsTakeTheProductWord)
{
    CWnd dialog;
    ASSERT_TRUE(dialog.CreateEx(0, WC_STATIC, L"", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    CWnd* item = Child(dialog, 7, L"Insert the %s.");
    // Only %s may be filled in. The remaining %n and %d must come out as plain characters, which
    // would fail if the control's text were handed to a printf-style function.
    CWnd* hostile = Child(dialog, 8, L"%s %n%d");
    CResMgr::Instance()->FormatDlgItemText(&dialog, 7, QVIDS_SIM_NAME);
    CResMgr::Instance()->FormatDlgItemText(&dialog, 8, QVIDS_SIM_NAME);
    // No control has the id 99, so this call must simply return and leave the two real controls as
    // they are.
    CResMgr::Instance()->FormatDlgItemText(&dialog, 99, QVIDS_SIM_NAME);
    EXPECT_EQ(TextOf(*item), CString(L"Insert the SIM card."));
    EXPECT_EQ(TextOf(*hostile), CString(L"SIM card %n%d"));
    TearDown();
    dialog.DestroyWindow();
}

// Menu 129: "File" (Open, separator, "More" (Deep)), "Help" (About, checked and grey).
struct TestMenu {
    // The one-letter texts are placeholders that differ from every resource text, so an item that
    // was not replaced shows up in the comparison.
    TestMenu()
    {
        top.CreateMenu();
        HMENU file = ::CreatePopupMenu();
        HMENU more = ::CreatePopupMenu();
        HMENU help = ::CreatePopupMenu();
        ::AppendMenu(more, MF_STRING, 4101, L"d");
        ::AppendMenu(file, MF_STRING, 4100, L"o");
        ::AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        ::AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(more), L"m");
        ::AppendMenu(help, MF_STRING | MF_CHECKED | MF_GRAYED, 4102, L"a");
        // The id argument carries the popup's handle here. A popup therefore has no command id and
        // is looked up by its position.
        top.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"f");
        top.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"h");
    }
    // The flags decide whether item is a position or a command id. The buffer starts zeroed, so an
    // item that is not found reads as an empty text.
    CString Text(HMENU m, UINT item, UINT flags)
    {
        TCHAR buf[64] = {};
        ::GetMenuString(m, item, buf, 64, flags);
        return buf;
    }
    CMenu top;
};

TEST_F(ResMgrUiTest, MenuTextsComeByPopupPositionAndCommandId)
{
    TestMenu menu;
    CResMgr::Instance()->SetMenuTexts(&menu.top, 129);
    HMENU top = menu.top.GetSafeHmenu();
    HMENU file = ::GetSubMenu(top, 0);
    EXPECT_EQ(menu.Text(top, 0, MF_BYPOSITION), CString(L"&File"));
    EXPECT_EQ(menu.Text(top, 1, MF_BYPOSITION), CString(L"&Help"));
    // A search by command id also descends into submenus, so items inside the popups are found
    // from the top menu.
    EXPECT_EQ(menu.Text(top, 4100, MF_BYCOMMAND), CString(L"Open\\tCtrl+O")) << "menu texts are read raw";
    EXPECT_EQ(menu.Text(file, 2, MF_BYPOSITION), CString(L"More"));
    EXPECT_EQ(menu.Text(top, 4101, MF_BYCOMMAND), CString(L"Deep"));
    EXPECT_EQ(menu.Text(top, 4102, MF_BYCOMMAND), CString(L"About"));
    EXPECT_EQ(::GetMenuItemID(file, 1), 0u) << "the separator stays";
    EXPECT_NE(::GetSubMenu(file, 2), nullptr) << "popups keep their submenus";
    // Item 4102 was built checked and grey. Code that needs such a state has to set it after
    // SetMenuTexts, not before.
    EXPECT_EQ(::GetMenuState(top, 4102, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), 0u)
        << "replaced items lose their earlier state";
}

TEST_F(ResMgrUiTest, DisablingAMenuGreysCommandsButNotPopups)
{
    TestMenu menu;
    DisableMenuItems(&menu.top);
    HMENU top = menu.top.GetSafeHmenu();
    // The three commands sit at different depths, with 4101 two popups down, so this shows that
    // the whole tree is walked.
    for (UINT id : {4100u, 4101u, 4102u})
        EXPECT_NE(::GetMenuState(top, id, MF_BYCOMMAND) & MF_GRAYED, 0u) << id;
    // For a popup, GetMenuState puts the flags in the low byte and the item count in the high
    // byte, so the mask is needed to read the grey state alone.
    EXPECT_EQ(::GetMenuState(top, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_EQ(::GetMenuState(::GetSubMenu(top, 0), 2, MF_BYPOSITION) & MF_GRAYED, 0u);
}

TEST_F(ResMgrUiTest, ListRowsAreFoundByTheirItemData)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_STATIC, L"", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 100, 100), &parent, 5));
    list.InsertColumn(0, L"Number");
    list.InsertColumn(1, L"Name");
    EXPECT_FALSE(SetListItemTextByData(&list, 1, 9, L"Bob")) << "empty list";
    list.InsertItem(0, L"111");
    // The data values 7 and 9 differ from the row numbers 0 and 1, so a lookup that mixed up the
    // two would miss.
    list.SetItemData(0, 7);
    list.InsertItem(1, L"222");
    list.SetItemData(1, 9);
    EXPECT_TRUE(SetListItemTextByData(&list, 1, 9, L"Bob"));
    EXPECT_EQ(list.GetItemText(1, 1), CString(L"Bob"));
    EXPECT_EQ(list.GetItemText(0, 1), CString(L""));
    EXPECT_TRUE(SetListItemTextByData(&list, 1, 9, L"\x01"));
    EXPECT_EQ(list.GetItemText(1, 1), CString(L"")) << "the empty-field placeholder clears the cell";
    EXPECT_FALSE(SetListItemTextByData(&list, 1, 42, L"Nobody"));
    list.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(ResMgrUiTest, BitmapsAreAttachedNotCopied)
{
    CResMgr* mgr = CResMgr::Instance();
    HANDLE cached = mgr->GetImage(L"QVIDB_PIC");
    ASSERT_NE(cached, nullptr);
    // The entry exists in the same resource file but names a sound, so it must not be handed out
    // as a picture.
    EXPECT_EQ(mgr->GetImage(L"QVIDR_TONE"), nullptr);

    CBitmap own;
    ASSERT_TRUE(own.CreateBitmap(1, 1, 1, 32, nullptr));
    // Remembered here because GetBitmap replaces the handle inside the object, and the test then
    // has to delete the old one itself.
    HGDIOBJ ownHandle = own.GetSafeHandle();
    ASSERT_TRUE(mgr->GetBitmap(L"QVIDB_PIC", own));
    EXPECT_EQ(own.GetSafeHandle(), cached);
    BITMAP info{};
    // GetObject returns 0 for a deleted handle, so any other result shows that the old bitmap is
    // still alive.
    EXPECT_NE(::GetObject(ownHandle, sizeof info, &info), 0) << "the earlier handle was let go, not deleted";
    ::DeleteObject(ownHandle);
    // Without this, the destructor of own would delete the bitmap that the manager still holds in
    // its cache.
    own.Detach();   // the manager's

    CBitmap other;
    EXPECT_FALSE(mgr->GetBitmap(L"QVIDB_NOT_LOADED", other));
    EXPECT_EQ(other.GetSafeHandle(), nullptr);

    // Unlike GetImage, this gives the caller a handle of its own, which the caller must delete.
    HANDLE loaded = mgr->LoadImageFile(L"QVIDB_PIC", IMAGE_BITMAP);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, cached) << "a fresh picture of its own";
    ::DeleteObject(static_cast<HGDIOBJ>(loaded));
}

TEST_F(ResMgrUiTest, EditsWithStorableTextNeedNoPrompt)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_STATIC, L"", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD, CRect(0, 0, 100, 20), &parent, 3));
    CMyCommon common;
    // A null edit or a null parent gives FALSE, the same answer as for text that needs no prompt.
    EXPECT_FALSE(common.CheckEditUnicode(parent, nullptr));
    EXPECT_FALSE(common.CheckEditUnicode(nullptr, &edit));
    EXPECT_FALSE(common.CheckEditUnicode(parent, &edit)) << "empty";
    edit.SetWindowText(L"caf\u00E9");
    EXPECT_FALSE(common.CheckEditUnicode(parent, &edit)) << "an accented letter the code page stores";
    edit.DestroyWindow();
    parent.DestroyWindow();
}

TEST(FitTextWithEllipsis, KeepsWhatFitsAndEndsInDots)
{
    // These tests do not use the fixture, so they start the window layer themselves.
    InitUi();
    HDC dc = ::CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const CString text = L"Incoming call from a rather long name";
    SIZE full{};
    ASSERT_TRUE(::GetTextExtentPoint32(dc, text, text.GetLength(), &full));
    ASSERT_GT(full.cx, 10);
    CString out;

    RECT wide{0, 0, full.cx + 10, 20};
    ASSERT_TRUE(FitTextWithEllipsis(dc, text, &wide, out));
    EXPECT_EQ(out, text);

    // With half the width the text must be cut: what precedes the dots has to be the beginning of
    // the original, and the result has to stay narrower than the rectangle.
    RECT half{0, 0, full.cx / 2, 20};
    ASSERT_TRUE(FitTextWithEllipsis(dc, text, &half, out));
    EXPECT_EQ(out.Right(3), CString(L"..."));
    EXPECT_EQ(text.Find(out.Left(out.GetLength() - 3)), 0);
    SIZE cut{};
    ::GetTextExtentPoint32(dc, out, out.GetLength(), &cut);
    EXPECT_LT(cut.cx, half.right);

    // One pixel cannot hold even the dots. The shortening has to stop there and return the dots
    // alone, although they are too wide.
    RECT tiny{0, 0, 1, 20};
    ASSERT_TRUE(FitTextWithEllipsis(dc, text, &tiny, out)) << "narrower than the dots: ends";
    EXPECT_EQ(out, CString(L"..."));
    EXPECT_FALSE(FitTextWithEllipsis(dc, text, nullptr, out));
    ::DeleteDC(dc);
}

// A message handled inside the pump pumps again; the depth holds until the outermost returns.
std::vector<BOOL> g_seen;

// A wParam of 0 marks the outer message, which posts a second one with 1 and pumps again. The
// second only records its reading, so the nesting ends at two levels.
LRESULT CALLBACK NestingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_USER + 77) {
        g_seen.push_back(IsInMessagePump());
        if (wp == 0) {
            ::PostMessage(hwnd, WM_USER + 77, 1, 0);
            PumpMessages();
            // Read after the nested pump has returned: a plain flag cleared by the inner pump
            // would give FALSE here, while a depth count still gives TRUE.
            g_seen.push_back(IsInMessagePump());
        }
        return 0;
    }
    return ::DefWindowProc(hwnd, msg, wp, lp);
}

TEST(PumpMessages, NestsAndKeepsTheDepth)
{
    InitUi();
    WINDOWOBJECTDESC desc{};
    desc.proc = NestingProc;
    HWND hwnd = CreateWindowObject(&desc);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(IsInMessagePump());
    ::PostMessage(hwnd, WM_USER + 77, 0, 0);
    PumpMessages();
    EXPECT_FALSE(IsInMessagePump());
    const std::vector<BOOL> expect = {TRUE, TRUE, TRUE};
    EXPECT_EQ(g_seen, expect) << "outer handler, nested handler, outer handler after the nested pump";
    ::DestroyWindow(hwnd);
}

int g_refreshes = 0;

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_MENU_REFRESH) {
        ++g_refreshes;
        return 0;
    }
    return ::DefWindowProc(hwnd, msg, wp, lp);
}

TEST(SendMenuRefresh, ReachesTheMainWindowFromAnyThread)
{
    InitUi();
    SendMenuRefresh();   // no main window yet: nothing happens
    // Constructed after the first SendMenuRefresh, so that call ran without this application
    // object. Being static, it outlives the test.
    static CWinApp app(L"test");
    WINDOWOBJECTDESC desc{};
    desc.proc = MainProc;
    HWND hwnd = CreateWindowObject(&desc);
    ASSERT_NE(hwnd, nullptr);
    CWnd main;
    // The handle is only lent to this object, so it is cleared again before the window is
    // destroyed.
    main.m_hWnd = hwnd;
    app.m_pMainWnd = &main;

    // Called on the window's own thread, the refresh is counted before the call returns, as
    // nothing pumps in between.
    SendMenuRefresh();
    EXPECT_EQ(g_refreshes, 1);

    bool done = false;
    std::thread service([&] {
        SendMenuRefresh();
        done = true;
    });
    // The window belongs to this thread, so it has to pump for the other thread's refresh to
    // arrive. The limit of 1000 rounds with 2 ms sleeps ends the wait after roughly two seconds if
    // nothing comes.
    for (int i = 0; i < 1000 && g_refreshes < 2; ++i) {
        PumpMessages();
        ::Sleep(2);
    }
    // Joining first makes it correct to read done, which the other thread writes without a lock.
    service.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(g_refreshes, 2) << "handled on the user-interface thread";
    // The application object lives on after the test, so it must not keep a pointer to the local
    // window object.
    app.m_pMainWnd = nullptr;
    main.m_hWnd = nullptr;
    ::DestroyWindow(hwnd);
}

}  // namespace
