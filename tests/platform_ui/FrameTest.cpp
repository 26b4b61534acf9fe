// What the window manager learns of a top-level window's frame, how its own minimise,
// maximise and restore reach the program, and F1. The offscreen platform stands in for the window
// manager: a state set on the platform window comes back as the desktop's own change.
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <vector>

#include "UiTestSupport.h"

namespace {

QWidget* FrameTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title) return w;
    return nullptr;
}

// The system commands a window hears; only those the test lets through are carried out.
std::vector<WPARAM> g_commands;
bool g_passCommands = false;
WNDPROC g_previous = nullptr;
LRESULT CALLBACK SysCommandProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SYSCOMMAND) {
        g_commands.push_back(wp & 0xFFF0);
        if (!g_passCommands) return 0;
    }
    return CallWindowProc(g_previous, h, msg, wp, lp);
}

}  // namespace

class FrameTest : public UiTest {
protected:
    HWND MakeTitled(const wchar_t* title, DWORD style) {
        LPCTSTR cls = AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_BTNFACE + 1));
        HWND h = CreateWindowEx(0, cls, title, style, 10, 10, 300, 140, nullptr, nullptr, nullptr, nullptr);
        m_windows.push_back(h);
        ui::testing::Pump(20);
        return h;
    }
};

TEST_F(FrameTest, WithoutASizingBorderTheDesktopGetsAFixedSizeAndNoMaximiseBox) {
    struct Case {
        const wchar_t* title;
        DWORD style;
        bool fixed;
    } cases[] = {
        {L"fixed frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE, true},
        {L"sizable frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, false},
    };
    for (const Case& c : cases) {
        HWND h = MakeTitled(c.title, c.style);
        QWidget* frame = FrameTitled(QString::fromWCharArray(c.title));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->minimumSize() == frame->maximumSize(), c.fixed) << CString(c.title).Utf8();
        EXPECT_EQ(bool(frame->windowFlags() & Qt::WindowMaximizeButtonHint), !c.fixed) << CString(c.title).Utf8();
        EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
        // The program's own moves change the size the desktop is told.
        MoveWindow(h, 10, 10, 320, 400, TRUE);
        ui::testing::Pump(20);
        EXPECT_EQ(frame->size(), QSize(320, 400));
        if (c.fixed) {
            EXPECT_EQ(frame->maximumSize(), QSize(320, 400));
        }
    }
}

// A dialog's caption with only its close box: the desktop adds no minimise or maximise box.
TEST_F(FrameTest, TheFrameCarriesOnlyTheBoxesTheStyleAsksFor) {
    struct Case {
        const wchar_t* title;
        DWORD style;
        bool minimise, maximise;
    } cases[] = {
        {L"dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, false, false},
        {L"minimisable frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, true, false},
        {L"sizable frame with boxes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, true, true},
    };
    for (const Case& c : cases) {
        MakeTitled(c.title, c.style);
        QWidget* frame = FrameTitled(QString::fromWCharArray(c.title));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(bool(frame->windowFlags() & Qt::WindowMinimizeButtonHint), c.minimise) << CString(c.title).Utf8();
        EXPECT_EQ(bool(frame->windowFlags() & Qt::WindowMaximizeButtonHint), c.maximise) << CString(c.title).Utf8();
        EXPECT_TRUE(frame->windowFlags() & Qt::WindowCloseButtonHint) << CString(c.title).Utf8();
    }
}

TEST_F(FrameTest, TheDesktopsMinimiseMaximiseAndRestoreReachTheProgramAsSystemCommands) {
    HWND h = MakeTitled(L"desktop states", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE);
    QWidget* frame = FrameTitled(QStringLiteral("desktop states"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->windowHandle(), nullptr);
    g_commands.clear();
    g_passCommands = false;
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SysCommandProc)));

    // A maximise the program does not carry out leaves the frame at the program's size.
    frame->windowHandle()->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(ui::testing::PumpUntil([] { return !g_commands.empty(); }));
    EXPECT_EQ(g_commands, std::vector<WPARAM>{SC_MAXIMIZE});
    ui::testing::Pump(20);
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_FALSE(IsZoomed(h));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(frame->size(), QSize(r.right - r.left, r.bottom - r.top));

    // Minimised by the desktop and carried out: the window is iconic; restored: it is not.
    g_commands.clear();
    g_passCommands = true;
    frame->windowHandle()->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(ui::testing::PumpUntil([] { return !g_commands.empty(); }));
    EXPECT_EQ(g_commands, std::vector<WPARAM>{SC_MINIMIZE});
    EXPECT_TRUE(IsIconic(h));
    g_commands.clear();
    frame->windowHandle()->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(ui::testing::PumpUntil([] { return !g_commands.empty(); }));
    EXPECT_EQ(g_commands, std::vector<WPARAM>{SC_RESTORE});
    EXPECT_FALSE(IsIconic(h));
    EXPECT_TRUE(IsWindowVisible(h));

    // The program's own minimise is no news to it.
    g_commands.clear();
    ShowWindow(h, SW_MINIMIZE);
    ui::testing::Pump(50);
    ShowWindow(h, SW_RESTORE);
    ui::testing::Pump(50);
    EXPECT_TRUE(g_commands.empty());
    SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
}

namespace {
int g_helpCommands = 0;
WNDPROC g_helpPrevious = nullptr;
LRESULT CALLBACK HelpCommandProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && LOWORD(wp) == ID_HELP) {
        ++g_helpCommands;
        return 0;
    }
    return CallWindowProc(g_helpPrevious, h, msg, wp, lp);
}
}  // namespace

TEST_F(FrameTest, F1InAChildAsksTheTopLevelWindowForHelp) {
    HWND top = MakeTitled(L"help frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    HWND edit = CreateWindowEx(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, top, (HMENU)101, nullptr, nullptr);
    g_helpCommands = 0;
    g_helpPrevious = reinterpret_cast<WNDPROC>(SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HelpCommandProc)));
    SetFocus(edit);
    ui::testing::PressKey(VK_F1);
    EXPECT_EQ(g_helpCommands, 1);
    // Shift+F1 is not the plain Help.
    ui::testing::PressKey(VK_F1, false, true);
    EXPECT_EQ(g_helpCommands, 1);
    SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_helpPrevious));
}
