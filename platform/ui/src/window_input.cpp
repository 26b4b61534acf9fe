// Window input: the host widget, mouse and keys, focus, capture, mouse tracking, cursors and icons.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

#include <cstring>
#include <map>

#include "window_impl.h"

namespace uiimpl {

// ---- the host widget ----
HostWidget::HostWidget(HWND h, QWidget* parent) : QWidget(parent), m_h(h) {
    // Without this Qt reports moves only while a button is held, and WM_MOUSEMOVE, hovering and
    // cursor changes depend on all of them.
    setMouseTracking(true);
    // Clicks do not move the focus by themselves; controls take it in their procedures.
    setFocusPolicy(Qt::NoFocus);
}

void HostWidget::paintEvent(QPaintEvent* e) {
    auto w = wnd(m_h);
    // The window can be gone while its widget still waits for deleteLater().
    if (!w) return;
    QPainter p(this);
    // Painting only copies the finished surface. The mutex keeps ensureSurface() on the window's
    // thread from exchanging the image during the copy.
    std::lock_guard<std::mutex> g(w->surface->mu);
    p.setClipRegion(e->region());
    p.drawImage(0, 0, w->surface->img);
}

void HostWidget::setInnerFilter(QWidget* inner) { inner->installEventFilter(this); }

bool HostWidget::eventFilter(QObject* o, QEvent* e) {
    // True ends the event here and the inner widget does not see it; filterInner() decides that
    // for each type.
    if (filterInner(o, e)) return true;
    return QWidget::eventFilter(o, e);
}

static UINT mkFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
    UINT f = 0;
    if (b & Qt::LeftButton) f |= MK_LBUTTON;
    if (b & Qt::RightButton) f |= MK_RBUTTON;
    if (b & Qt::MiddleButton) f |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) f |= MK_SHIFT;
    if (m & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// Null over other programs' windows and over parts of a frame that its host does not cover.
HWND hostUnder(const QPoint& global) {
    QWidget* q = QApplication::widgetAt(global);
    return hwndOf(q);
}

static void handleMouse(HWND self, QMouseEvent* e) {
    QPoint gp = e->globalPosition().toPoint();
    HWND target = self;
    // Captured mouse events go to the capture window. Otherwise moves and releases are aimed again
    // by position, because Qt keeps sending them to the widget that was pressed while Win32 goes
    // by the window under the pointer. Presses stay with the widget that got them.
    if (g_capture && IsWindow(g_capture)) target = g_capture;
    else if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonRelease) {
        HWND under = hostUnder(gp);
        if (under) target = under;
    }
    auto w = wnd(target);
    if (!w) return;
    if (!IsWindowEnabled(target)) return;
    // Relative to the target, which need not be the widget that got the event. With capture the
    // values can be negative or beyond the client size.
    QPoint cp = gp - clientOriginScreen(target);
    UINT msg = 0;
    Qt::MouseButton b = e->button();
    auto pick = [&](UINT l, UINT r, UINT m) { return b == Qt::LeftButton ? l : b == Qt::RightButton ? r : m; };
    switch (e->type()) {
    case QEvent::MouseButtonPress: msg = pick(WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN); break;
    case QEvent::MouseButtonRelease: msg = pick(WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP); break;
    case QEvent::MouseButtonDblClick: {
        // A plain window class without CS_DBLCLKS gets the second press as another button-down
        // message, as in Win32. Controls and windows with a CWnd object get the double-click
        // regardless of class style.
        bool dbl = w->kind != WKind::Generic || (w->classStyle & CS_DBLCLKS) || w->cwnd;
        msg = dbl ? pick(WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK) : pick(WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
        break;
    }
    case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
    default: return;
    }
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN) {
        HWND cursorWnd = target;
        // The cursor is settled before the mouse message itself goes out. While the mouse is
        // captured nobody is asked, so the capturing window keeps the cursor it chose.
        if (!g_capture) {
            LRESULT done = ::SendMessage(cursorWnd, WM_SETCURSOR, (WPARAM)cursorWnd, MAKELPARAM(HTCLIENT, msg));
            (void)done;
        }
    }
    // Runs before the move is delivered, so that the window the mouse has left is told of it and
    // the hover time starts afresh.
    if (msg == WM_MOUSEMOVE) mouseTrackOnMove(target, cp);
    g_hoverWnd = target;
    MSG m{target, msg, mkFlags(e->buttons(), e->modifiers()), MAKELPARAM(cp.x(), cp.y()), GetTickCount(), {gp.x(), gp.y()}};
    deliverInput(m);
}

// While this is not zero, handleKey() ignores the keys that arrive on this thread.
thread_local int t_synthKey = 0;

void handleKey(HWND self, QKeyEvent* e) {
    if (t_synthKey) return;
    // Keys belong to the focus window, whichever widget Qt gave them to; the receiver is used only
    // when no live window has the focus.
    HWND target = g_focus && IsWindow(g_focus) ? g_focus.load() : self;
    bool alt = e->modifiers() & Qt::AltModifier;
    UINT vk = vkFromQt(e->key(), e->modifiers());
    bool press = e->type() == QEvent::KeyPress;
    // Recorded before any message is delivered, so that GetKeyState() in a handler already counts
    // this key.
    if (vk) setKeyDown(vk, press);
    if (e->key() == Qt::Key_Shift) setKeyDown(VK_SHIFT, press);
    if (e->key() == Qt::Key_Control) setKeyDown(VK_CONTROL, press);
    if (e->key() == Qt::Key_Alt) setKeyDown(VK_MENU, press);
    // Bit 0 is a repeat count of one, bit 30 says the key was down before, bit 31 marks a release.
    // A first press gives 1, an auto-repeat 0x40000001, a release 0xC0000001.
    LPARAM lp = 1 | (press ? (e->isAutoRepeat() ? (1 << 30) : 0) : (3u << 30));
    if (vk) {
        MSG m{target, press ? (alt ? (UINT)WM_SYSKEYDOWN : (UINT)WM_KEYDOWN) : (alt ? (UINT)WM_SYSKEYUP : (UINT)WM_KEYUP),
              vk, lp, GetTickCount(), {0, 0}};
        deliverInput(m);
    }
    // Characters come from Qt's text, not from the key code, so the keyboard layout is respected.
    // One WM_CHAR goes out for each UTF-16 unit, also for keys that vkFromQt() does not know. With
    // Alt held there are none.
    if (press && !alt) {
        QString t = e->text();
        for (QChar c : t) {
            // The key-down message or an earlier character may have closed the window.
            if (!IsWindow(target)) break;
            MSG m{target, WM_CHAR, (WPARAM)c.unicode(), lp, GetTickCount(), {0, 0}};
            deliverInput(m);
        }
    }
}

static void qtFocusIn(HWND h) {
    // SetFocus() moves the Qt focus, which leads back here; the comparison ends that circle.
    if (g_focus != h && IsWindow(h)) ::SetFocus(h);
}

bool HostWidget::filterInner(QObject* o, QEvent* e) {
    (void)o;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // The window procedure hears of button presses on inner widgets; the widget handles them.
        if (e->spontaneous() && e->type() != QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(e);
            QPoint gp = me->globalPosition().toPoint();
            QPoint cp = gp - clientOriginScreen(m_h);
            UINT msg = 0;
            bool left = me->button() == Qt::LeftButton, right = me->button() == Qt::RightButton;
            if (e->type() == QEvent::MouseButtonPress) msg = left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : 0;
            else if (e->type() == QEvent::MouseButtonRelease) msg = left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : 0;
            else msg = left ? WM_LBUTTONDBLCLK : 0;
            // The middle button and a double-click of any button but the left have no message
            // here; the inner widget still gets them.
            if (msg) {
                MSG m{m_h, msg, mkFlags(me->buttons(), me->modifiers()), MAKELPARAM(cp.x(), cp.y()), GetTickCount(), {gp.x(), gp.y()}};
                deliverInput(m);
            }
        }
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The user's keys go to the window procedure and are kept from the inner widget. Key
        // events made inside the process are not spontaneous and pass through to it.
        if (e->spontaneous()) {
            handleKey(m_h, static_cast<QKeyEvent*>(e));
            return true;
        }
        return false;
    case QEvent::FocusIn:
        qtFocusIn(m_h);
        return false;
    default:
        return false;
    }
}

bool HostWidget::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        handleMouse(m_h, static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        // The wheel follows the focus, not the pointer. The signed distance travels in the high
        // word, so -120 is sent as 0xFF88, and the position is in screen coordinates, unlike that
        // of the other mouse messages.
        HWND target = g_focus && IsWindow(g_focus) ? g_focus.load() : m_h;
        QPoint gp = we->globalPosition().toPoint();
        MSG m{target, WM_MOUSEWHEEL, MAKEWPARAM(mkFlags(we->buttons(), we->modifiers()), (WORD)(short)we->angleDelta().y()),
              MAKELPARAM(gp.x(), gp.y()), GetTickCount(), {gp.x(), gp.y()}};
        deliverInput(m);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        handleKey(m_h, static_cast<QKeyEvent*>(e));
        return true;
    case QEvent::FocusIn:
        qtFocusIn(m_h);
        break;
    case QEvent::Leave:
        mouseTrackOnLeave(m_h);
        break;
    case QEvent::ContextMenu:
        return true;   // WM_CONTEXTMENU comes from the right button's release
    default:
        // Posted paint requests use an event type of the layer's own, and the painting is done as
        // this event arrives.
        if (e->type() == QEvent::Type(EvPaintRequest)) {
            paintNow(m_h);
            return true;
        }
        break;
    }
    return QWidget::event(e);
}

// ---- mouse tracking ----
void mouseTrackOnMove(HWND h, const QPoint& client) {
    // The mouse is now over h, so the window that asked to hear of its leaving is told. Both flags
    // are cleared because a tracking request serves once and has to be made again.
    if (g_tracked && g_tracked != h && IsWindow(g_tracked)) {
        auto t = wnd(g_tracked);
        if (t && (t->trackFlags & TME_LEAVE)) {
            t->trackFlags &= ~(TME_LEAVE | TME_HOVER);
            ::PostMessage(g_tracked, WM_MOUSELEAVE, 0, 0);
        }
        g_tracked = nullptr;
    }
    auto w = wnd(h);
    if (!w) return;
    if (w->trackFlags & TME_HOVER) {
        // Each move takes a new serial, which makes all earlier timers stale. With a hover time of
        // 400 ms and moves at 0 and 300 ms, the timer ending at 400 finds the wrong serial, and
        // the one ending at 700 posts WM_MOUSEHOVER.
        unsigned serial = ++w->hoverSerial;
        DWORD t = w->hoverTime == HOVER_DEFAULT ? 400 : std::max<DWORD>(1, w->hoverTime);
        // The timer needs a thread that runs Qt's event loop, which the window's own thread may
        // not do.
        runOnGui([h, serial, t, client] {
            QTimer::singleShot((int)t, [h, serial, client] {
                auto ww = wnd(h);
                // By now the window may be destroyed, the mouse moved on or the request cancelled.
                if (!ww || ww->hoverSerial != serial || !(ww->trackFlags & TME_HOVER)) return;
                ww->trackFlags &= ~TME_HOVER;
                ::PostMessage(h, WM_MOUSEHOVER, 0, MAKELPARAM(client.x(), client.y()));
            });
        });
    }
}

void mouseTrackOnLeave(HWND h) {
    auto w = wnd(h);
    if (!w || !(w->trackFlags & TME_LEAVE)) return;
    QPoint p = QCursor::pos() - clientOriginScreen(h);
    // Qt also reports leaving when the pointer crosses onto an inner widget of the same control.
    // hostUnder() resolves that widget to this window, so such a leave is not passed on.
    if (QRect(QPoint(), w->clientSize()).contains(p) && hostUnder(QCursor::pos()) == h) return;
    w->trackFlags &= ~(TME_LEAVE | TME_HOVER);
    if (g_tracked == h) g_tracked = nullptr;
    ::PostMessage(h, WM_MOUSELEAVE, 0, 0);
}

// ---- keys ----
UINT vkFromQt(int key, Qt::KeyboardModifiers mods) {
    bool pad = mods & Qt::KeypadModifier;
    // Qt uses the same codes as Win32 for A to Z and for the main digits, so these pass unchanged.
    // Digits on the keypad become VK_NUMPAD0 and up: 5 gives VK_NUMPAD0 + 5.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return (UINT)key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return pad ? VK_NUMPAD0 + (key - Qt::Key_0) : (UINT)key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    // Qt turns Shift+Tab into a key of its own, while a program expects VK_TAB with Shift held.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Plus: return pad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return pad ? VK_SUBTRACT : VK_OEM_MINUS;
    // Qt names the character, Win32 the key. Away from the keypad the asterisk is taken as the 8
    // key and the number sign as the 3 key, as on a US keyboard.
    case Qt::Key_Asterisk: return pad ? VK_MULTIPLY : '8';
    case Qt::Key_Slash: return pad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Period: return pad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Pause: return VK_PAUSE;
    default: return 0;
    }
}

// Not an exact inverse of vkFromQt(): several codes share one Qt key. Key_Equal becomes
// VK_OEM_PLUS there and comes back as Key_Plus, and keypad digits come back as plain ones.
// Unlisted codes give 0.
int qtKeyFromVk(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') return (int)vk;
    if (vk >= '0' && vk <= '9') return (int)vk;
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (int)(vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (int)(vk - VK_NUMPAD0);
    switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_LEFT: return Qt::Key_Left;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_UP: return Qt::Key_Up;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_ADD: case VK_OEM_PLUS: return Qt::Key_Plus;
    case VK_SUBTRACT: case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_OEM_PERIOD: case VK_DECIMAL: return Qt::Key_Period;
    default: return 0;
    }
}

// From 0, a press gives 0x81, the release 0x01, the next press 0x80 and its release 0 again.
// Auto-repeat finds 0x80 already set and leaves the toggle alone.
void setKeyDown(UINT vk, bool down) {
    vk &= 0xFF;
    if (down) {
        if (!(g_keys[vk] & 0x80)) g_keys[vk] ^= 1;   // toggle on each new press
        g_keys[vk] |= 0x80;
    } else {
        g_keys[vk] &= ~0x80;
    }
}

bool keyDown(UINT vk) { return g_keys[vk & 0xFF] & 0x80; }

void dispatchInput(MSG m) {
    // preTranslate() sees the message first and may use it up; only what it leaves is dispatched.
    // The F1 check below runs in both cases, but skips auto-repeats and a window that the handling
    // has destroyed.
    if (!preTranslate(&m)) ::DispatchMessage(&m);
    // F1 asks for help whatever the procedures made of the key, as the desktop's own F1 does.
    if (m.message == WM_KEYDOWN && m.wParam == VK_F1 && !(m.lParam & (1 << 30)) && IsWindow(m.hwnd) &&
        !keyDown(VK_SHIFT) && !keyDown(VK_CONTROL) && !keyDown(VK_MENU)) {
        HELPINFO hi{};
        hi.cbSize = sizeof hi;
        hi.iContextType = HELPINFO_WINDOW;
        hi.iCtrlId = ::GetDlgCtrlID(m.hwnd);
        hi.hItemHandle = m.hwnd;
        ::GetCursorPos(&hi.MousePos);
        ::SendMessage(m.hwnd, WM_HELP, 0, (LPARAM)&hi);
    }
}

// Program code has to run on the window's own thread. There the message is handled before this
// returns; from any other thread it is only queued, so the caller cannot count on its effects yet.
void deliverInput(MSG m) {
    auto w = wnd(m.hwnd);
    if (!w) return;
    if (w->thread == GetCurrentThreadId()) {
        dispatchInput(m);
    } else {
        {
            std::lock_guard<std::recursive_mutex> g(lock());
            // Queued before the post, so that the receiver finds it waiting. The queue carries the
            // whole MSG, with time and position, which the two message parameters could not hold.
            // If the post fails, the entry is taken back.
            w->pendingInput.push_back(m);
        }
        if (!::PostMessage(m.hwnd, WM_NKDM_FIRST + 1, 0, 0)) {
            std::lock_guard<std::recursive_mutex> g(lock());
            if (!w->pendingInput.empty()) w->pendingInput.pop_back();
        }
    }
}

static void applyCursor(HWND h, HCURSOR c) {
    auto ic = icon(c);
    if (!ic) return;
    // Copied out because the lambda may run later, when the cursor object could be gone.
    int shape = ic->shape;
    QImage img = ic->img;
    int hx = ic->hotX, hy = ic->hotY;
    runOnGui([h, shape, img, hx, hy] {
        QWidget* host = hostOf(h);
        if (!host) return;
        // A shape of zero or more names one of Qt's own cursors; a negative one means the image
        // with its hot spot is used.
        if (shape >= 0) host->setCursor(QCursor(Qt::CursorShape(shape)));
        else host->setCursor(QCursor(QPixmap::fromImage(img), hx, hy));
    });
}

}  // namespace uiimpl

using namespace uiimpl;

HWND SetFocus(HWND h) {
    HWND old = g_focus;
    if (h == old) return old;
    // An unknown or disabled window is refused with null, and the focus stays where it was.
    if (h && !IsWindow(h)) return nullptr;
    if (h && !IsWindowEnabled(h)) return nullptr;
    // Stored before the messages go out, so that GetFocus() in a handler gives the new window and
    // a nested SetFocus() has the last word.
    g_focus = h;
    if (old && IsWindow(old)) ::SendMessage(old, WM_KILLFOCUS, (WPARAM)h, 0);
    // The handler of WM_KILLFOCUS may have moved the focus elsewhere; h must then not be told that
    // it has it.
    if (h && g_focus == h) {
        ::SendMessage(h, WM_SETFOCUS, (WPARAM)old, 0);
        runOnGui([h] {
            // A window that passed the focus on in WM_SETFOCUS (a dialog to its first
            // control) keeps no Qt focus, or Qt's focus-in would take it back for ever.
            if (g_focus != h) return;
            auto w = wnd(h);
            if (!w || !w->host) return;
            // A host with a focus proxy passes the Qt focus on to that widget, so that is the one
            // to test and to focus.
            QWidget* fw = w->host->focusProxy() ? w->host->focusProxy() : w->host.data();
            if (!fw->hasFocus()) fw->setFocus(Qt::OtherFocusReason);
        });
    }
    return old;
}

HWND GetFocus() { return g_focus; }

HWND SetActiveWindow(HWND h) {
    HWND old = g_active;
    auto w = wnd(h);
    if (!w) return nullptr;
    // Only top-level windows become active; a child stands for the window it is in. If that one is
    // active already, no messages are sent.
    HWND top = GetAncestorTopLevel(h);
    if (top == old) return old;
    // Set ahead of the messages and of activateWindow(), so that the frame's activation event
    // finds nothing left to report.
    g_active = top;
    if (old && IsWindow(old)) ::SendMessage(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)top);
    ::SendMessage(top, WM_ACTIVATE, WA_ACTIVE, (LPARAM)old);
    runOnGui([top] { auto t = wnd(top); if (t && t->outer) t->outer->activateWindow(); });
    return old;
}

HWND GetActiveWindow() { return g_active; }

BOOL SetForegroundWindow(HWND h) {
    if (!wnd(h)) return FALSE;
    // Activation does the messages; the raise below brings the window above the others.
    SetActiveWindow(h);
    HWND top = GetAncestorTopLevel(h);
    runOnGui([top] { auto t = wnd(top); if (t && t->outer) t->outer->raise(); });
    return TRUE;
}

HWND GetForegroundWindow() { return g_active; }

HWND GetLastActivePopup(HWND h) {
    auto w = wnd(h);
    if (!w) return nullptr;
    HWND p = w->lastPopup;
    // The remembered popup may have been closed, hidden or given another owner since. Any of these
    // makes the window itself the answer.
    if (p && IsWindow(p) && IsWindowVisible(p) && GetOwnerWindow(p) == h) return p;
    return h;
}

HWND SetCapture(HWND h) {
    HWND old = g_capture;
    // Changed before the old holder is told, so that GetCapture() in its handler already gives the
    // new one. ReleaseCapture() keeps the same order.
    g_capture = h;
    if (old && old != h && IsWindow(old)) ::SendMessage(old, WM_CAPTURECHANGED, 0, (LPARAM)h);
    return old;
}

BOOL ReleaseCapture() {
    HWND old = g_capture;
    g_capture = nullptr;
    if (old && IsWindow(old)) ::SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return g_capture; }

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT t) {
    if (!t) return FALSE;
    if (t->dwFlags & TME_QUERY) {
        auto w = wnd(g_tracked);
        t->hwndTrack = g_tracked;
        t->dwFlags = w ? w->trackFlags : 0;
        return TRUE;
    }
    auto w = wnd(t->hwndTrack);
    if (!w) return FALSE;
    if (t->dwFlags & TME_CANCEL) {
        // Takes back just the requests named in the call; the other kind stays in force.
        w->trackFlags &= ~(t->dwFlags & (TME_HOVER | TME_LEAVE));
        return TRUE;
    }
    w->trackFlags |= t->dwFlags & (TME_HOVER | TME_LEAVE);
    if (t->dwFlags & TME_HOVER) w->hoverTime = t->dwHoverTime;
    if (t->dwFlags & TME_LEAVE) {
        // There is one leave request at a time for the whole process. A window that loses its
        // place to another is told that the mouse has left, so that it does not wait for ever.
        if (g_tracked && g_tracked != t->hwndTrack) {
            if (auto o = wnd(g_tracked)) {
                if (o->trackFlags & TME_LEAVE) ::PostMessage(g_tracked, WM_MOUSELEAVE, 0, 0);
                o->trackFlags &= ~(TME_LEAVE | TME_HOVER);
            }
        }
        g_tracked = t->hwndTrack;
        // The mouse may already be elsewhere.
        if (g_hoverWnd && g_hoverWnd != t->hwndTrack) {
            w->trackFlags &= ~(TME_LEAVE | TME_HOVER);
            g_tracked = nullptr;
            ::PostMessage(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
        }
    }
    // Starts the hover time from the present position, so a mouse that rests from now on counts
    // too. If the branch above has found the mouse elsewhere, the flag is already gone and no
    // timer starts.
    if (t->dwFlags & TME_HOVER) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(t->hwndTrack, &p);
        mouseTrackOnMove(t->hwndTrack, QPoint(p.x, p.y));
    }
    return TRUE;
}

SHORT GetKeyState(int vk) {
    unsigned char k = g_keys[vk & 0xFF];
    // A modifier pressed while another program had the keyboard sent no key event here, so Qt is
    // asked for it. That is done on the GUI thread only; other threads see just the recorded
    // state.
    if (guiReady() && onGui() && (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) && !(k & 0x80)) {
        Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        bool d = (vk == VK_SHIFT && (m & Qt::ShiftModifier)) || (vk == VK_CONTROL && (m & Qt::ControlModifier)) ||
                 (vk == VK_MENU && (m & Qt::AltModifier));
        if (d) k |= 0x80;
    }
    // The down state lands in the sign bit, so callers can test for a value below zero; bit 0
    // carries the toggle. A key down and toggled gives 0x8001.
    return (SHORT)(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}
SHORT GetAsyncKeyState(int vk) { return (SHORT)(GetKeyState(vk) & 0x8000); }
BOOL GetKeyboardState(PBYTE keys) {
    if (!keys) return FALSE;
    std::memcpy(keys, g_keys, 256);
    return TRUE;
}

UINT GetDoubleClickTime() {
    if (guiReady()) return (UINT)QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return 500;
}

BOOL GetCursorPos(LPPOINT p) {
    if (!p) return FALSE;
    QPoint q = QCursor::pos();
    *p = POINT{q.x(), q.y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    runOnGui([x, y] { QCursor::setPos(x, y); });
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE, LPCTSTR name) {
    static std::mutex mu;
    static std::map<uintptr_t, HCURSOR> cache;
    // Cursors are known by number only; a name given as text has none.
    if (!IS_INTRESOURCE(name)) return nullptr;
    std::lock_guard<std::mutex> g(mu);
    uintptr_t id = (uintptr_t)name;
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    int shape;
    switch (id) {
    case 32512: shape = Qt::ArrowCursor; break;
    case 32513: shape = Qt::IBeamCursor; break;
    case 32514: shape = Qt::WaitCursor; break;
    case 32515: shape = Qt::CrossCursor; break;
    case 32516: shape = Qt::UpArrowCursor; break;
    case 32642: shape = Qt::SizeFDiagCursor; break;
    case 32643: shape = Qt::SizeBDiagCursor; break;
    case 32644: shape = Qt::SizeHorCursor; break;
    case 32645: shape = Qt::SizeVerCursor; break;
    case 32646: shape = Qt::SizeAllCursor; break;
    case 32648: shape = Qt::ForbiddenCursor; break;
    case 32649: shape = Qt::PointingHandCursor; break;
    case 32650: shape = Qt::BusyCursor; break;
    // Unknown numbers leave before anything is cached.
    default: return nullptr;
    }
    auto o = std::make_shared<IconObj>();
    o->cursor = true;
    o->shape = shape;
    o->stock = true;
    // The shape decides how a stock cursor looks, as applyCursor() prefers it; the clear image
    // just gives the object valid pixels.
    o->img = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
    o->img.fill(Qt::transparent);
    HCURSOR h = static_cast<HCURSOR>(addObj(o));
    // Cached so that asking again returns the same handle, and handles can be compared.
    cache[id] = h;
    return h;
}

HCURSOR SetCursor(HCURSOR c) {
    HCURSOR old = g_cursor;
    g_cursor = c;
    // Goes to the window holding the capture, otherwise to the one the mouse was last over. Qt
    // keeps a cursor for each widget, so without such a window the choice is only recorded.
    HWND h = g_capture ? g_capture : g_hoverWnd;
    if (h && c) applyCursor(h, c);
    return old;
}

HCURSOR GetCursor() { return g_cursor; }
int ShowCursor(BOOL show) { static int n = 0; n += show ? 1 : -1; return n; }

HICON LoadIcon(HINSTANCE, LPCTSTR name) {
    static std::mutex mu;
    static std::map<uintptr_t, HICON> cache;
    if (!IS_INTRESOURCE(name)) return nullptr;
    std::lock_guard<std::mutex> g(mu);
    uintptr_t id = (uintptr_t)name;
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    // Standard icons: a plain coloured disc, enough to show which one it is.
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The block ends the painter before the image is handed on; a QImage should not be passed
        // around while it is still being painted.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Two numbers have a colour of their own, red and yellow; every other number gets the blue
        // disc, so an unknown one still yields an icon.
        QColor c = id == 32513 ? QColor(200, 0, 0) : id == 32515 ? QColor(230, 180, 0) : QColor(0, 90, 200);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 28, 28);
    }
    HICON h = newIcon(img);
    if (auto o = icon(h)) o->stock = true;
    cache[id] = h;
    return h;
}
