/*
 * Gives each UI test a clean start and end, and supplies the windows that tests act on. SetUp
 * installs the test hooks and a handler that collects failures; TearDown destroys leftover
 * windows, delivers what is still queued and checks that every announced message box came.
 * RecordingWnd turns posts, clicks and timers into log lines, so tests can compare the order of
 * arrival. A derived fixture must call both base methods, or the handler keeps pointing at a dead
 * test.
 */
#include "UiTestSupport.h"

#include <cstdlib>

namespace {
// The tests run headless; CTest sets this too.
struct Offscreen {
    // The last argument keeps a platform that is already set. As a static object this runs before
    // main, so before a QApplication made there reads the variable.
    Offscreen() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
} s_offscreen;
}  // namespace

void UiTest::SetUp() {
    ui::testing::Install();
    ui::testing::ClearMessageBoxes();
    ui::testing::SetFailureHandler([this](const std::string& what) {
        // Each failure is stored even when it is expected, so a test can inspect its text.
        m_failures.push_back(what);
        if (!m_expectFailures) ADD_FAILURE() << what;
    });
}

void UiTest::TearDown() {
    for (HWND h : m_windows)
        if (IsWindow(h)) DestroyWindow(h);
    ui::testing::Pump();
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "announced message boxes never came";
    ui::testing::ClearMessageBoxes();
    // The handler captured this, which is about to be destroyed.
    ui::testing::SetFailureHandler(nullptr);
}

HWND UiTest::MakeWindow(int w, int h, DWORD style) {
    // A class brush given as a system colour needs the + 1, so that colour 0 isn't taken for no
    // brush.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
    HWND wnd = CreateWindowEx(0, cls, L"test", style, 10, 10, w, h, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(wnd);
    return wnd;
}

BEGIN_MESSAGE_MAP(RecordingWnd, CWnd)
    ON_MESSAGE(WM_USER + 1, OnUser1)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL RecordingWnd::Make(CWnd* parent, const RECT& r, DWORD style, UINT id) {
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, nullptr, (HBRUSH)(COLOR_WINDOW + 1));
    // A child window needs its parent and a control ID; other windows are created with 0 in place
    // of the ID.
    if (style & WS_CHILD) return Create(cls, L"rec", style, r, parent, id);
    return CreateEx(0, cls, L"rec", style, r, parent, 0);
}
LRESULT RecordingWnd::OnUser1(WPARAM wp, LPARAM) { log.push_back("post " + std::to_string(wp)); return 0; }
void RecordingWnd::OnLButtonDown(UINT, CPoint) { log.push_back("down"); }
void RecordingWnd::OnLButtonUp(UINT, CPoint) { log.push_back("up"); }
void RecordingWnd::OnTimer(UINT_PTR id) {
    log.push_back("timer " + std::to_string(id));
    // Stopping the timer at its first tick limits it to one log entry.
    KillTimer(id);
}
