// The test driver.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <deque>

#include <ui/testing.h>

#include "testing_impl.h"
#include "wnd_impl.h"

namespace {
// Answers dialogs from a script, feeds mouse and key input to windows, and reads back their
// pixels. A test calls Install, queues answers, then drives the program; the scripted functions
// take the answers first in, first out and record what was asked. This shares one State behind
// g_mu. A missing or unsuitable answer goes to failWith, which calls the test's handler or aborts.
// Uninstall only turns the driver off: queues and records stay.
struct Expected {
    int answer;
    // Text the box must contain; when empty, any text is accepted.
    CString contains;
};
struct State {
    bool installed = false;
    std::function<void(const std::string&)> fail;
    std::deque<Expected> boxes;
    std::vector<ui::testing::BoxRecord> shown;
    std::deque<CString> files;   // empty text: cancel
    // Command ids to choose, where 0 closes the menu without a choice.
    std::deque<UINT> popups;
    std::vector<UINT> lastPopup;
    CString lastOpen;
    int beeps = 0;
};
// Recursive because scriptedFile and scriptedPopup call failWith while holding it, and failWith
// locks again.
std::recursive_mutex g_mu;
State& st() {
    static State* s = new State();
    return *s;
}
void failWith(const std::string& what) {
    std::function<void(const std::string&)> f;
    {
        std::lock_guard<std::recursive_mutex> g(g_mu);
        // The handler is copied so that failWith holds no lock of its own while calling it. It may
        // return, so callers go on with a harmless answer.
        f = st().fail;
    }
    if (f) { f(what); return; }
    std::fprintf(stderr, "ui test driver: %s\n", what.c_str());
    std::abort();
}
}  // namespace

namespace uiimpl {

bool driverActive() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    return st().installed;
}

// False means the driver is off and *answer was not touched. Otherwise the box counts as answered,
// even after a reported failure.
bool scriptedBox(LPCTSTR text, LPCTSTR caption, UINT type, int* answer) {
    Expected e{IDCANCEL, CString()};
    bool unexpected = false;
    {
        std::lock_guard<std::recursive_mutex> g(g_mu);
        if (!st().installed) return false;
        if (st().boxes.empty()) unexpected = true;
        else { e = st().boxes.front(); st().boxes.pop_front(); }
        // Recorded before any failure is raised, so a test can also see the box it did not expect.
        st().shown.push_back(ui::testing::BoxRecord{CString(text ? text : L""), CString(caption ? caption : L""), type,
                                                    unexpected ? IDCANCEL : e.answer});
    }
    CString t(text ? text : L"");
    if (unexpected) failWith("unexpected message box: \"" + t.Utf8() + "\"");
    else if (!e.contains.IsEmpty() && t.Find(e.contains) < 0)
        failWith("message box \"" + t.Utf8() + "\" does not contain \"" + e.contains.Utf8() + "\"");
    *answer = unexpected ? IDCANCEL : e.answer;
    return true;
}

// Gives -1 when the driver is off, 0 for a cancelled dialog and 1 with *path set. Only the last
// case writes to *path.
int scriptedFile(CString* path) {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    if (!st().installed) return -1;
    if (st().files.empty()) {
        failWith("unexpected file dialog");
        return 0;
    }
    CString p = st().files.front();
    st().files.pop_front();
    if (p.IsEmpty()) return 0;
    *path = p;
    return 1;
}

// True means the driver handled the menu; *id stays 0 unless the scripted command exists and is
// enabled.
bool scriptedPopup(HMENU menu, int* id) {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    if (!st().installed) return false;
    st().lastPopup.clear();
    int n = GetMenuItemCount(menu);
    // Keeps one id per position. An item that opens a submenu has no id, reported as -1, and is
    // stored as 0.
    for (int i = 0; i < n; ++i) st().lastPopup.push_back(GetMenuItemID(menu, i) == (UINT)-1 ? 0 : GetMenuItemID(menu, i));
    if (st().popups.empty()) {
        failWith("unexpected popup menu");
        *id = 0;
        return true;
    }
    UINT want = st().popups.front();
    st().popups.pop_front();
    *id = 0;
    if (!want) return true;
    bool enabled = false;
    if (!menuHasCommand(menu, want, &enabled)) {
        failWith("popup menu has no command " + std::to_string(want));
        return true;
    }
    if (!enabled) {
        failWith("popup menu command " + std::to_string(want) + " is greyed");
        return true;
    }
    *id = (int)want;
    return true;
}

void recordShellOpen(const CString& t) {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().lastOpen = t;
}

void recordBeep() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    ++st().beeps;
}

}  // namespace uiimpl

using namespace uiimpl;

namespace ui::testing {

void Install() {
    AfxUiInit();
    uiimpl::g_quit = false;   // a test may have ended the loops before
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().installed = true;
}
void Uninstall() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().installed = false;
}
bool Installed() { return driverActive(); }
void SetFailureHandler(std::function<void(const std::string&)> fn) {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().fail = std::move(fn);
}

// Answers are used in the order queued, so expectations must be added in the order the boxes will
// appear.
void ExpectMessageBox(int answer, LPCTSTR contains) {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().boxes.push_back(Expected{answer, CString(contains ? contains : L"")});
}
// Zero at the end of a test shows that each expected box did appear.
int PendingMessageBoxes() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    return (int)st().boxes.size();
}
std::vector<BoxRecord> MessageBoxes() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    return st().shown;
}
void ClearMessageBoxes() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().shown.clear();
    st().boxes.clear();
}

// A null or empty path acts like CancelNextFileDialog, since an empty entry means cancel.
void ChooseNextFile(LPCTSTR path) {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().files.push_back(CString(path ? path : L""));
}
void CancelNextFileDialog() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().files.push_back(CString());
}
void ChooseNextPopupCommand(UINT id) {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().popups.push_back(id);
}
std::vector<UINT> LastPopupCommands() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    return st().lastPopup;
}

// Mouse input goes to the widget as Qt events, so it takes the real path.
static void mouse(HWND h, POINT p, QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held) {
    QWidget* host = hostOf(h);
    if (!host) { failWith("no window to click"); return; }
    // The point is in client coordinates of h; the screen position is worked out from the client
    // origin.
    QPoint local(p.x, p.y);
    QPoint global = clientOriginScreen(h) + local;
    QMouseEvent e(type, QPointF(local), QPointF(global), b, held, Qt::NoModifier);
    // sendEvent returns after the handlers have run, which is why the event can live on the stack.
    QCoreApplication::sendEvent(host, &e);
}

void MouseDown(HWND h, POINT p) { mouse(h, p, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton); }
void MouseUp(HWND h, POINT p) { mouse(h, p, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); }
void MouseMove(HWND h, POINT p) { mouse(h, p, QEvent::MouseMove, Qt::NoButton, Qt::NoButton); }

// Queues the click and returns before it is handled, so a test can go on when the click would
// block, as in a modal loop. The queue owns the events, so they are made with new.
void PostClick(HWND h, POINT p) {
    QWidget* host = hostOf(h);
    if (!host) { failWith("no window to click"); return; }
    QPoint local(p.x, p.y);
    QPoint global = clientOriginScreen(h) + local;
    QCoreApplication::postEvent(host, new QMouseEvent(QEvent::MouseButtonPress, QPointF(local), QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(host, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(local), QPointF(global), Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void ClickAt(HWND h, POINT p, bool right) {
    Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
    // The move comes first, as with a real mouse, so hover handling has run before the press.
    mouse(h, p, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    mouse(h, p, QEvent::MouseButtonPress, b, b);
    mouse(h, p, QEvent::MouseButtonRelease, b, Qt::NoButton);
}

// Sends the order Qt uses for a real double click: the second press arrives as a double-click
// event, not as another press.
void DoubleClick(HWND h, POINT p) {
    mouse(h, p, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    mouse(h, p, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    mouse(h, p, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    mouse(h, p, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

void Click(HWND h) {
    RECT r;
    ::GetClientRect(h, &r);
    // A client rectangle starts at 0, so halving gives the middle: 101 by 21 is clicked at (50,
    // 10).
    ClickAt(h, POINT{r.right / 2, r.bottom / 2}, false);
}

static void key(HWND target, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m{target, msg, wp, lp, GetTickCount(), {0, 0}};
    deliverInput(m);
}

static wchar_t charOf(UINT vk, bool ctrl, bool shift) {
    // Ctrl turns letters into control codes, so C gives 3. Without Shift 32 is added: 'A' is 65
    // and becomes 'a', 97.
    if (vk >= 'A' && vk <= 'Z') return ctrl ? (wchar_t)(vk - 'A' + 1) : (wchar_t)(shift ? vk : vk + 32);
    if (ctrl) return 0;
    if (vk >= '0' && vk <= '9') return (wchar_t)vk;
    switch (vk) {
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_SPACE: return ' ';
    // Keys such as the arrows have no character, and PressKey then sends no WM_CHAR.
    default: return 0;
    }
}

// Sends key down, character and key up. The focus is read again before each message, because a
// handler may move it or destroy the window.
void PressKey(UINT vk, bool ctrl, bool shift, bool alt) {
    HWND f = ::GetFocus();
    if (!f) { failWith("no focus window for a key"); return; }
    // Modifiers only change the key state and send no messages. They are set before the key and
    // cleared last, so handlers see them held throughout.
    if (ctrl) setKeyDown(VK_CONTROL, true);
    if (shift) setKeyDown(VK_SHIFT, true);
    if (alt) setKeyDown(VK_MENU, true);
    setKeyDown(vk, true);
    key(f, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1);
    wchar_t c = charOf(vk, ctrl, shift);
    HWND f2 = ::GetFocus();
    if (c && !alt && f2 && IsWindow(f2)) key(f2, WM_CHAR, c, 1);
    setKeyDown(vk, false);
    HWND f3 = ::GetFocus();
    // The value is 0xC0000001: repeat count 1, with the two top bits saying the key was down and
    // is now released.
    if (f3 && IsWindow(f3)) key(f3, alt ? WM_SYSKEYUP : WM_KEYUP, vk, (LPARAM)(1u | (3u << 30)));
    if (ctrl) setKeyDown(VK_CONTROL, false);
    if (shift) setKeyDown(VK_SHIFT, false);
    if (alt) setKeyDown(VK_MENU, false);
}

// Sends characters only, without key-down messages, so handlers that watch keys see nothing. It
// stops quietly if the focus is lost.
void Type(HWND edit, LPCTSTR text) {
    if (!text) return;
    ::SetFocus(edit);
    for (const wchar_t* p = text; *p; ++p) {
        HWND f = ::GetFocus();
        if (!f) break;
        key(f, WM_CHAR, (WPARAM)*p, 1);
    }
}

void SelectComboItem(HWND combo, int index) {
    if (::SendMessage(combo, CB_SETCURSEL, (WPARAM)index, 0) == CB_ERR) {
        failWith("the combo box has no item " + std::to_string(index));
        return;
    }
    // CB_SETCURSEL does not notify the parent, so the messages a user's choice would cause are
    // sent by hand.
    notifyParent(combo, CBN_SELCHANGE);
    notifyParent(combo, CBN_SELENDOK);
}

// The command must be in the window's menu and enabled, so a test cannot trigger what a user could
// not pick.
bool Command(HWND h, UINT id) {
    HMENU m = ::GetMenu(h);
    bool enabled = false;
    if (!m || !menuHasCommand(m, id, &enabled)) {
        failWith("the window's menu has no command " + std::to_string(id));
        return false;
    }
    if (!enabled) {
        failWith("menu command " + std::to_string(id) + " is greyed");
        return false;
    }
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return true;
}

// Handles messages for at least ms milliseconds. With 0 it still pumps twice: once in the loop and
// once after it.
void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        AfxPumpWaitingMessages();
        if (ms > 0) QThread::msleep(1);
    } while (t.elapsed() < ms);
    AfxPumpWaitingMessages();
}

// The condition is tested before any pumping, so one that already holds returns at once.
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        AfxPumpWaitingMessages();
        QThread::msleep(1);
    }
    return true;
}

bool SaveWindowPng(HWND h, const char* path) {
    QImage img = renderWindow(h);
    return !img.isNull() && img.save(QString::fromUtf8(path), "PNG");
}

COLORREF WindowPixel(HWND h, int x, int y) {
    QImage img = renderWindow(h);
    auto w = wnd(h);
    // The picture of a top-level window includes its menu bar while y counts from the client area.
    // With menuH 20, y 0 reads picture row 20.
    int off = w && !w->child ? w->menuH : 0;
    if (img.isNull() || !img.rect().contains(x, y + off)) return CLR_INVALID;
    return cr(img.pixel(x, y + off));
}

WindowShot Snapshot(HWND h) {
    WindowShot shot;
    QImage img = renderWindow(h);
    auto w = wnd(h);
    int off = w && !w->child ? w->menuH : 0;
    if (img.isNull()) return shot;
    shot.width = img.width();
    // The menu rows are left out: a 300 high picture with a 20 high menu gives 280 rows. Pixels
    // are stored row by row, at y * width + x.
    shot.height = std::max(0, img.height() - off);
    shot.px.resize((size_t)shot.width * shot.height);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) shot.px[(size_t)y * shot.width + x] = cr(img.pixel(x, y + off));
    return shot;
}

CString LastShellOpen() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    return st().lastOpen;
}
// Install does not reset the count, so a test should compare it before and after.
int BeepCount() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    return st().beeps;
}

}  // namespace ui::testing
