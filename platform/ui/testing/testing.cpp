// The test driver.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

#include <ui/testing.h>

#include "desktop_user.h"
#include "wnd_impl.h"

using namespace uiimpl;

namespace {
// Drives the window layer from a test: scripted answers replace the desktop's message boxes, file
// dialogs and popup menus, and made-up mouse and key events enter Qt at the top-level window.
// Install makes g_scripted the desktop user; the layer's questions then reach ScriptedUser, which
// takes the front entry of the matching queue in State and records what was asked. Answers must
// therefore be queued before the action that raises the question. The script is shared under g_mu,
// while the input helpers keep their button mask and event clock without a lock. failWith returns
// when a handler is set, so its callers go on to a fallback result.
struct Expected {
    int answer;
    CString contains;
};
struct State {
    bool installed = false;
    std::function<void(const std::string&)> fail;
    std::deque<Expected> boxes;
    std::vector<ui::testing::BoxRecord> shown;
    std::deque<CString> files;   // empty text: cancel
    std::deque<UINT> popups;
    std::vector<UINT> lastPopup;
    CString lastOpen;
    int beeps = 0;
};
// Recursive because chooseFile and popupMenu call failWith while they hold it, and failWith locks
// it again; a plain mutex would deadlock there. A failure handler may also call back into the
// script functions on the same thread.
std::recursive_mutex g_mu;
State& st() {
    // Made on first use and never deleted, so it stays usable while other static objects are being
    // destroyed.
    static State* s = new State();
    return *s;
}
void failWith(const std::string& what) {
    std::function<void(const std::string&)> f;
    {
        std::lock_guard<std::recursive_mutex> g(g_mu);
        // Copied so that the handler runs after this lock is released and may replace itself
        // through SetFailureHandler.
        f = st().fail;
    }
    if (f) { f(what); return; }
    std::fprintf(stderr, "ui test driver: %s\n", what.c_str());
    std::abort();
}

// Answers the layer's questions from the test's script instead of the desktop.
class ScriptedUser : public DesktopUser {
public:
    // The expectation is taken and the box recorded under the lock, but judged after it is
    // released. A text mismatch still uses up the expectation and returns its answer: with IDYES
    // expected for "Delete", a box saying "Save?" calls failWith and, if that returns, answers
    // IDYES.
    int messageBox(HWND, LPCTSTR text, LPCTSTR caption, UINT type) override {
        Expected e{IDCANCEL, CString()};
        bool unexpected = false;
        {
            std::lock_guard<std::recursive_mutex> g(g_mu);
            if (st().boxes.empty()) unexpected = true;
            else { e = st().boxes.front(); st().boxes.pop_front(); }
            // Recorded before the text is checked, so a failure handler that calls MessageBoxes
            // already finds this box.
            st().shown.push_back(ui::testing::BoxRecord{CString(text ? text : L""), CString(caption ? caption : L""), type,
                                                        unexpected ? IDCANCEL : e.answer});
        }
        CString t(text ? text : L"");
        if (unexpected) failWith("unexpected message box: \"" + t.Utf8() + "\"");
        else if (!e.contains.IsEmpty() && t.Find(e.contains) < 0)
            failWith("message box \"" + t.Utf8() + "\" does not contain \"" + e.contains.Utf8() + "\"");
        return unexpected ? IDCANCEL : e.answer;
    }
    // Open and save dialogs draw on the same queue, in the order they appear. *path is written
    // only when the result is true.
    bool chooseFile(const OPENFILENAME&, bool, CString* path) override {
        std::lock_guard<std::recursive_mutex> g(g_mu);
        if (st().files.empty()) {
            failWith("unexpected file dialog");
            return false;
        }
        CString p = st().files.front();
        st().files.pop_front();
        if (p.IsEmpty()) return false;
        *path = p;
        return true;
    }
    int popupMenu(HMENU menu, UINT, int, int, HWND) override {
        std::lock_guard<std::recursive_mutex> g(g_mu);
        st().lastPopup.clear();
        int n = GetMenuItemCount(menu);
        // Recorded ahead of the checks below, so LastPopupCommands describes this menu even when
        // it is dismissed or the choice fails. A submenu's ID of -1 is stored as 0: command 101
        // followed by a submenu gives 101, 0.
        for (int i = 0; i < n; ++i) st().lastPopup.push_back(GetMenuItemID(menu, i) == (UINT)-1 ? 0 : GetMenuItemID(menu, i));
        if (st().popups.empty()) {
            failWith("unexpected popup menu");
            return 0;
        }
        UINT want = st().popups.front();
        st().popups.pop_front();
        // Zero means dismissal and must leave before the lookup, which would otherwise treat it as
        // a command to find.
        if (!want) return 0;
        bool enabled = false;
        if (!menuHasCommand(menu, want, &enabled)) {
            failWith("popup menu has no command " + std::to_string(want));
            return 0;
        }
        if (!enabled) {
            failWith("popup menu command " + std::to_string(want) + " is greyed");
            return 0;
        }
        return (int)want;
    }
    void beep() override {
        std::lock_guard<std::recursive_mutex> g(g_mu);
        ++st().beeps;
    }
    // Only notes the address and reports success; nothing is launched.
    bool open(const CString& url) override {
        std::lock_guard<std::recursive_mutex> g(g_mu);
        st().lastOpen = url;
        return true;
    }
};
// The layer is given a plain pointer to this object, so it needs static lifetime to stay valid
// from Install to Uninstall.
ScriptedUser g_scripted;

}  // namespace


namespace ui::testing {

void Install() {
    AfxUiInit();
    uiimpl::g_quit = false;   // a test may have ended the loops before
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().installed = true;
    setDesktopUser(&g_scripted);
}
// Queued answers, records and the failure handler stay as they are; only the flag and the desktop
// user change.
void Uninstall() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().installed = false;
    setDesktopUser(nullptr);
}
bool Installed() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    return st().installed;
}
// An empty function brings back the default of printing and aborting.
void SetFailureHandler(std::function<void(const std::string&)> fn) {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().fail = std::move(fn);
}

// A null text becomes an empty one, which messageBox accepts for whatever the box says.
void ExpectMessageBox(int answer, LPCTSTR contains) {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().boxes.push_back(Expected{answer, CString(contains ? contains : L"")});
}
int PendingMessageBoxes() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    return (int)st().boxes.size();
}
std::vector<BoxRecord> MessageBoxes() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    return st().shown;
}
// Drops the expectations still waiting as well as the record; queued files and popup choices are
// not touched.
void ClearMessageBoxes() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    st().shown.clear();
    st().boxes.clear();
}

// A null or empty path queues the same entry as CancelNextFileDialog, so the dialog is cancelled.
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

// ---- input ----
// Input enters where the window system's input enters Qt: at the top-level window, at a
// position. Qt finds the widget under the point, grabs the mouse on a press, gives the
// focus on a click, and sends keys to the focus widget of the window that has the keyboard.

namespace {
// Kept between calls, so a MouseMove between MouseDown and MouseUp reports the left button as
// held, which makes it a drag.
Qt::MouseButtons g_buttons;
ulong g_stamp = 1000;

// A new time for each event; a gap after a click, so two clicks never join into a double click.
ulong nextStamp(bool gap = false) {
    // With an interval of 400 ms, a release stamped 1003 is followed by a jump to 1503, so the
    // next event gets 1504 and lies outside the double-click time. No real time passes.
    g_stamp += gap ? (ulong)QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100 : 1;
    return g_stamp;
}

// The window holding h on the screen: h itself or its nearest ancestor that is no child window.
HWND frameOf(HWND h) {
    // If a window on the way up has no record, w becomes null and the result is nullptr. The
    // shared pointer keeps each record alive while its handle is read.
    auto w = wnd(h);
    while (w && w->child) w = wnd(::GetParent(w->hwnd));
    return w ? w->hwnd : nullptr;
}

// Where an event enters Qt: local is relative to the frame's top-left corner, global is on the
// screen.
struct At {
    QWidget* frame = nullptr;
    QWindow* window = nullptr;
    QPointF local, global;
};

// Turns a client point of h into a frame position. Point (10,5) in a control whose host lies at
// (100,40) in the frame becomes local (110,45); with the frame at (300,200) on the screen, global
// is (410,245). On failure it reports, returns false and may leave *at partly filled.
bool locate(HWND h, POINT p, At* at) {
    if (!IsWindow(h)) { failWith("no window to click"); return false; }
    auto tw = wnd(frameOf(h));
    QWidget* host = hostOf(h);
    if (!tw || !tw->outer || !host) { failWith("no window to click"); return false; }
    QWidget* frame = tw->outer;
    // Only hidden windows are refused here. A covered one passes, and Qt then gives the event to
    // whatever lies on top at that point.
    if (!frame->isVisible() || !host->isVisible()) {
        failWith("the window to click is not shown");
        return false;
    }
    at->frame = frame;
    at->window = frame->windowHandle();
    if (!at->window) { failWith("the window to click has no window-system window"); return false; }
    QPoint inFrame = host->mapTo(frame, QPoint(p.x, p.y));
    at->local = QPointF(inFrame);
    at->global = QPointF(frame->mapToGlobal(inFrame));
    return true;
}

// The position is worked out afresh for each event, because the one before may have moved, hidden
// or destroyed the window.
void mouseEvent(HWND h, POINT p, QEvent::Type type, Qt::MouseButton b, bool gapAfter = false) {
    At at;
    if (!locate(h, p, &at)) return;
    // Changed before the event is sent, since Qt expects the state after the change: a left press
    // carries LeftButton in the mask, its release no longer does.
    if (type == QEvent::MouseButtonPress) g_buttons |= b;
    else if (type == QEvent::MouseButtonRelease) g_buttons &= ~b;
    qt_handleMouseEvent(at.window, at.local, at.global, g_buttons, type == QEvent::MouseMove ? Qt::NoButton : b, type,
                        QGuiApplication::keyboardModifiers(), (int)nextStamp());
    if (gapAfter) nextStamp(true);
}

// The move comes first so that the pointer is already over the target when the button goes down;
// the gap after the release keeps a following click separate.
void click(HWND h, POINT p, Qt::MouseButton b) {
    mouseEvent(h, p, QEvent::MouseMove, Qt::NoButton);
    mouseEvent(h, p, QEvent::MouseButtonPress, b);
    mouseEvent(h, p, QEvent::MouseButtonRelease, b, true);
}

// The window that has the keyboard: the one holding the focus window, as the window
// manager gives the keyboard to the active window.
QWindow* keyWindow() {
    HWND f = ::GetFocus();
    HWND top = f ? frameOf(f) : ::GetActiveWindow();
    auto tw = wnd(top);
    // A frame that is hidden or has no native window yet cannot take keys, so Qt's own focus
    // window is used instead; that may be null, which keyEvent handles.
    if (tw && tw->outer && tw->outer->isVisible() && tw->outer->windowHandle()) return tw->outer->windowHandle();
    return QGuiApplication::focusWindow();
}

// The target is looked up for each event, so if a press moves the focus to another window, the
// release goes to that one.
void keyEvent(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text, bool autoRepeat = false) {
    QWindow* w = keyWindow();
    if (!w) {
        // A key may close its window; its release then goes nowhere.
        if (type == QEvent::KeyPress) failWith("no window has the keyboard");
        return;
    }
    qt_handleKeyEvent(w, type, key, mods, text, autoRepeat);
}

// The key a character is typed with.
int keyOfChar(QChar c) {
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) return Qt::Key_Return;
    if (c == QLatin1Char('\t')) return Qt::Key_Tab;
    if (c == QLatin1Char('\b')) return Qt::Key_Backspace;
    if (c.unicode() == 0x1B) return Qt::Key_Escape;
    // Both 'a' and 'A' give 0x41, which is Qt::Key_A; the case travels in the event's text.
    // Characters outside this range give 0 and are known by their text alone.
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F) return (int)c.toUpper().unicode();
    return 0;
}

QString textOf(UINT vk, bool ctrl, bool shift) {
    // Ctrl+C gives 67 - 65 + 1 = 3, the control character; plain C gives 67 + 32 = 99, which is
    // 'c', and with Shift the code itself is 'C'.
    if (vk >= 'A' && vk <= 'Z') return QString(QChar(ctrl ? (ushort)(vk - 'A' + 1) : (ushort)(shift ? vk : vk + 32)));
    if (ctrl) return QString();
    if (vk >= '0' && vk <= '9') return QString(QChar((ushort)vk));
    switch (vk) {
    case VK_RETURN: return QStringLiteral("\r");
    case VK_ESCAPE: return QString(QChar(0x1B));
    case VK_BACK: return QStringLiteral("\b");
    case VK_TAB: return QStringLiteral("\t");
    case VK_SPACE: return QStringLiteral(" ");
    case VK_OEM_PERIOD: case VK_DECIMAL: return QStringLiteral(".");
    default: return QString();
    }
}
}  // namespace

// Leaves the button held in g_buttons until MouseUp is called.
void MouseDown(HWND h, POINT p) {
    mouseEvent(h, p, QEvent::MouseMove, Qt::NoButton);
    mouseEvent(h, p, QEvent::MouseButtonPress, Qt::LeftButton);
}
void MouseUp(HWND h, POINT p) { mouseEvent(h, p, QEvent::MouseButtonRelease, Qt::LeftButton, true); }
void MouseMove(HWND h, POINT p) { mouseEvent(h, p, QEvent::MouseMove, Qt::NoButton); }

void PostClick(HWND h, POINT p) {
    // Queued behind what Qt already holds, as input from the window system is.
    QTimer::singleShot(0, qApp, [h, p] {
        // The window may be gone by the time the timer fires; the click is then dropped without a
        // failure.
        if (IsWindow(h)) click(h, p, Qt::LeftButton);
    });
}

void ClickAt(HWND h, POINT p, bool right) { click(h, p, right ? Qt::RightButton : Qt::LeftButton); }

// Stamps run one apart, for example press 1002, release 1003, press 1004, so Qt joins the two
// presses into a double click. Only the last release adds the gap; one after the first release
// would split them.
void DoubleClick(HWND h, POINT p) {
    mouseEvent(h, p, QEvent::MouseMove, Qt::NoButton);
    mouseEvent(h, p, QEvent::MouseButtonPress, Qt::LeftButton);
    mouseEvent(h, p, QEvent::MouseButtonRelease, Qt::LeftButton);
    mouseEvent(h, p, QEvent::MouseButtonPress, Qt::LeftButton);
    mouseEvent(h, p, QEvent::MouseButtonRelease, Qt::LeftButton, true);
}

void Click(HWND h) {
    RECT r;
    ::GetClientRect(h, &r);
    // The client rectangle starts at 0,0, so right and bottom are its size: 80 by 25 gives the
    // point (40,12).
    ClickAt(h, POINT{r.right / 2, r.bottom / 2}, false);
}

// Sends no event and reports no failure. The top-level window is the answer when no child widget
// lies under the point or the one there belongs to no window of the layer.
HWND WindowAt(HWND h, POINT p) {
    QWidget* host = hostOf(h);
    HWND top = IsWindow(h) ? frameOf(h) : nullptr;
    auto tw = wnd(top);
    if (!host || !tw || !tw->outer) return nullptr;
    QWidget* frame = tw->outer;
    QPoint inFrame = host->mapTo(frame, QPoint(p.x, p.y));
    QWidget* under = frame->childAt(inFrame);
    HWND hit = under ? hwndOf(under) : nullptr;
    return hit ? hit : top;
}

void PressKey(UINT vk, bool ctrl, bool shift, bool alt) {
    if (!::GetFocus() && !::GetActiveWindow()) { failWith("no focus window for a key"); return; }
    int key = qtKeyFromVk(vk);
    // Qt names Shift+Tab by a key of its own, and moving the focus backwards depends on it.
    if (vk == VK_TAB && shift) key = Qt::Key_Backtab;
    Qt::KeyboardModifiers mods;
    // Each modifier's press already carries its own flag and its release no longer does. Releases
    // run in reverse: Ctrl+Shift+X sends Ctrl, Shift, X down and up, then Shift up with Ctrl still
    // set, then Ctrl up with none.
    if (ctrl) { keyEvent(QEvent::KeyPress, Qt::Key_Control, mods | Qt::ControlModifier, QString()); mods |= Qt::ControlModifier; }
    if (shift) { keyEvent(QEvent::KeyPress, Qt::Key_Shift, mods | Qt::ShiftModifier, QString()); mods |= Qt::ShiftModifier; }
    if (alt) { keyEvent(QEvent::KeyPress, Qt::Key_Alt, mods | Qt::AltModifier, QString()); mods |= Qt::AltModifier; }
    QString text = textOf(vk, ctrl, shift);
    keyEvent(QEvent::KeyPress, key, mods, text);
    keyEvent(QEvent::KeyRelease, key, mods, text);
    if (alt) { mods &= ~Qt::AltModifier; keyEvent(QEvent::KeyRelease, Qt::Key_Alt, mods, QString()); }
    if (shift) { mods &= ~Qt::ShiftModifier; keyEvent(QEvent::KeyRelease, Qt::Key_Shift, mods, QString()); }
    if (ctrl) { mods &= ~Qt::ControlModifier; keyEvent(QEvent::KeyRelease, Qt::Key_Control, mods, QString()); }
}

void KeyDown(UINT vk, bool autoRepeat) {
    if (!::GetFocus() && !::GetActiveWindow()) { failWith("no focus window for a key"); return; }
    keyEvent(QEvent::KeyPress, qtKeyFromVk(vk), Qt::NoModifier, textOf(vk, false, false), autoRepeat);
}

// No check for a focus window as in KeyDown: the press may have closed it, and keyEvent lets such
// a release pass quietly.
void KeyUp(UINT vk) {
    keyEvent(QEvent::KeyRelease, qtKeyFromVk(vk), Qt::NoModifier, textOf(vk, false, false));
}

void TypeKeys(LPCTSTR text) {
    if (!text) return;
    for (const wchar_t* p = text; *p; ++p) {
        // Checked for each character, since one already typed may close the window. If the focus
        // merely moves, the remaining characters follow it.
        if (!::GetFocus()) { failWith("no focus window to type into"); return; }
        QChar c((char16_t)*p);
        QString t(c);
        int key = keyOfChar(c);
        // "aB" sends Key_A without modifiers, then Key_B with Shift. The flag is set on the event
        // only; no Shift key press is sent.
        bool shift = c.isUpper();
        Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
        keyEvent(QEvent::KeyPress, key, mods, t);
        keyEvent(QEvent::KeyRelease, key, mods, t);
    }
}

void Type(HWND edit, LPCTSTR text) {
    ::SetFocus(edit);
    TypeKeys(text);
}

void SelectComboItem(HWND combo, int index) {
    if (::SendMessage(combo, CB_SETCURSEL, (WPARAM)index, 0) == CB_ERR) {
        failWith("the combo box has no item " + std::to_string(index));
        return;
    }
    // CB_SETCURSEL does not notify the parent by itself, so both codes are sent here, after the
    // selection is set, and a handler that reads it finds the new item.
    notifyParent(combo, CBN_SELCHANGE);
    notifyParent(combo, CBN_SELENDOK);
}

// The command is sent, not posted, so its handler has finished when this returns true. Answers to
// boxes it raises must be queued beforehand.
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

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    // The body runs at least once, so Pump(0) serves waiting messages twice without sleeping.
    do {
        AfxPumpWaitingMessages();
        if (ms > 0) QThread::msleep(1);
    } while (t.elapsed() < ms);
    // Serves what arrived during the last sleep.
    AfxPumpWaitingMessages();
}

bool PumpUntil(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // Tested before the time limit, so a condition already true pumps nothing, and one met by the
    // last pass still counts.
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
    // The picture of a top-level window has the menu bar above the client area: with menuH 20,
    // client row 0 is picture row 20. A child has no such offset.
    int off = w && !w->child ? w->menuH : 0;
    if (img.isNull() || !img.rect().contains(x, y + off)) return CLR_INVALID;
    return cr(img.pixel(x, y + off));
}

// Renders once for all pixels, where WindowPixel renders for each call. When there is no picture
// the shot stays 0 by 0 and At gives CLR_INVALID everywhere.
WindowShot Snapshot(HWND h) {
    WindowShot shot;
    QImage img = renderWindow(h);
    auto w = wnd(h);
    int off = w && !w->child ? w->menuH : 0;
    if (img.isNull()) return shot;
    shot.width = img.width();
    // A picture 120 high with menuH 20 leaves 100 client rows; a menu taller than the picture
    // gives 0, not a negative size for the resize below.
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
int BeepCount() {
    std::lock_guard<std::recursive_mutex> g(g_mu);
    return st().beeps;
}

}  // namespace ui::testing
