// Menus from templates: edits by position and by command, default item,
// popup menus and accelerators.
#include "UiTestSupport.h"

using namespace ui::testing;

namespace {
// The tree is stored flat: an item with MF_POPUP is followed by its children, up to the child that
// carries MF_END. Help carries MF_END itself, which closes the top level, yet its two children
// still come after it. Moving or dropping an MF_END would hang the items that follow on the wrong
// level.
const MENUTEMPLATEITEM kMenu[] = {
    {MF_POPUP, 0, L"&File"},
    {MF_STRING, 101, L"&Open"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, 102, L"E&xit"},
    {MF_POPUP | MF_END, 0, L"&Help"},
    {MF_STRING, 201, L"&About"},
    {MF_STRING | MF_END, 202, L"&Index"},
};
UI_REGISTER_MENU(9100, kMenu);

// The F2 entry asks for no modifier, while the D entry matches only with Ctrl held.
const ACCEL kAccel[] = {{FVIRTKEY | FCONTROL, 'D', 501}, {FVIRTKEY, VK_F2, 502}};
UI_REGISTER_ACCEL(9101, kAccel);

class CmdWnd : public CWnd {
public:
    std::vector<UINT> cmds;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        // The low word of wParam is the command ID. It is recorded before the base class runs, so
        // a command counts as received whatever the base makes of it.
        cmds.push_back(LOWORD(wp));
        return CWnd::OnCommand(wp, lp);
    }
};
}  // namespace

class MenuTest : public UiTest {};

TEST_F(MenuTest, TemplateLoadsAsATree) {
    CMenu m;
    ASSERT_TRUE(m.LoadMenu(9100));
    ASSERT_EQ(m.GetMenuItemCount(), 2u);
    CMenu* file = m.GetSubMenu(0);
    CMenu* help = m.GetSubMenu(1);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(help, nullptr);
    // The separator counts as an item, so Exit sits at position 2 and not at 1.
    EXPECT_EQ(file->GetMenuItemCount(), 3u);
    EXPECT_EQ(file->GetMenuItemID(0), 101u);
    EXPECT_EQ(file->GetMenuItemID(2), 102u);
    EXPECT_EQ(help->GetMenuItemID(1), 202u);
    CString s;
    m.GetMenuString(1, s, MF_BYPOSITION);
    EXPECT_EQ(s, CString(L"&Help"));
}

TEST_F(MenuTest, EditsByPositionAndByCommand) {
    CMenu m;
    ASSERT_TRUE(m.LoadMenu(9100));
    // By command the search goes into the submenus.
    EXPECT_TRUE(m.ModifyMenu(101, MF_BYCOMMAND | MF_STRING, 111, L"Open file"));
    CMenu* file = m.GetSubMenu(0);
    EXPECT_EQ(file->GetMenuItemID(0), 111u);
    // This edit is made on the submenu, because a position counts only within the menu it is given
    // to.
    EXPECT_TRUE(file->ModifyMenu(2, MF_BYPOSITION | MF_STRING, 112, L"Quit"));
    CString s;
    file->GetMenuString(112, s, MF_BYCOMMAND);
    EXPECT_EQ(s, CString(L"Quit"));
    EXPECT_TRUE(m.RemoveMenu(202, MF_BYCOMMAND));
    EXPECT_EQ(m.GetSubMenu(1)->GetMenuItemCount(), 1u);
    // The first removal took 202 away, so the same call now finds nothing and fails.
    EXPECT_FALSE(m.RemoveMenu(202, MF_BYCOMMAND));
    // EnableMenuItem returns the state before the change, here still enabled. An unknown command
    // such as 999 below gives -1 instead.
    EXPECT_EQ(m.EnableMenuItem(111, MF_BYCOMMAND | MF_GRAYED), (UINT)MF_ENABLED);
    EXPECT_TRUE(m.GetMenuState(111, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(file->SetDefaultItem(0, TRUE));
    // The default was set by position 0 and is read back as a command, so the answer is 111, the
    // ID given by the first edit.
    EXPECT_EQ(file->GetDefaultItem(0, FALSE), 111u);
    EXPECT_EQ(m.EnableMenuItem(999, MF_BYCOMMAND | MF_GRAYED), (UINT)-1);
}

TEST_F(MenuTest, MenuBarCommandsAndGreyedOnes) {
    CmdWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), L"m", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 200, 150), nullptr, 0));
    CMenu m;
    m.LoadMenu(9100);
    ASSERT_TRUE(w.SetMenu(&m));
    CRect client, win;
    w.GetClientRect(&client);
    w.GetWindowRect(&win);
    // Only the menu bar may reduce the client height; the WS_CAPTION style takes nothing from it
    // here.
    EXPECT_EQ(client.Height(), win.Height() - GetSystemMetrics(SM_CYMENU));
    EXPECT_TRUE(Command(w, 201));
    EXPECT_EQ(w.cmds, std::vector<UINT>{201});
    m.EnableMenuItem(201, MF_BYCOMMAND | MF_GRAYED);
    // Choosing a greyed command is reported as a failure. With this flag the fixture only records
    // the report, so the test can count it.
    m_expectFailures = true;
    EXPECT_FALSE(Command(w, 201));
    EXPECT_EQ(m_failures.size(), 1u);
    // The bar is detached first, because a window destroys the menu still attached to it and m
    // destroys its own here.
    w.SetMenu(nullptr);
    m.DestroyMenu();
    w.DestroyWindow();
}

TEST_F(MenuTest, PopupMenuPostsTheChosenCommandToItsOwner) {
    CmdWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), L"m", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    CMenu m;
    m.LoadMenu(9100);
    // The choice is set up beforehand, since TrackPopupMenu returns only after the menu has
    // closed.
    ChooseNextPopupCommand(102);
    EXPECT_TRUE(m.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &w));
    // The listed commands are those of the whole File popup, with 0 for the separator.
    EXPECT_EQ(LastPopupCommands(), (std::vector<UINT>{101, 0, 102}));
    EXPECT_TRUE(w.cmds.empty());   // posted, not sent
    ASSERT_TRUE(PumpUntil([&] { return !w.cmds.empty(); }));
    EXPECT_EQ(w.cmds, std::vector<UINT>{102});
    // A choice of 0 stands for closing the menu without picking anything, which TPM_RETURNCMD
    // reports as 0.
    ChooseNextPopupCommand(0);
    EXPECT_EQ(m.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 10, 10, &w), 0);
    w.DestroyWindow();
}

TEST_F(MenuTest, AcceleratorTableTurnsKeysIntoCommands) {
    CmdWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), L"a", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    HACCEL acc = LoadAccelerators(nullptr, MAKEINTRESOURCE(9101));
    ASSERT_NE(acc, nullptr);
    // The messages are built by hand and never pass through the keyboard, so the state of Ctrl is
    // unaffected by them.
    MSG f2{w, WM_KEYDOWN, VK_F2, 1, 0, {0, 0}};
    EXPECT_TRUE(TranslateAccelerator(w, acc, &f2));
    MSG d{w, WM_KEYDOWN, 'D', 1, 0, {0, 0}};
    EXPECT_FALSE(TranslateAccelerator(w, acc, &d));   // Ctrl is not down
    EXPECT_EQ(w.cmds, std::vector<UINT>{502});
    DestroyAcceleratorTable(acc);
    w.DestroyWindow();
}
