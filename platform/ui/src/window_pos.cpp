// Window placement: showing, enabling, moving, coordinates and the desktop's metrics.
#include <QGuiApplication>
#include <QScreen>

#include "window_impl.h"

using namespace uiimpl;

// The result is the previous visibility, not success: showing a hidden window returns FALSE.
BOOL ShowWindow(HWND h, int cmd) {
    auto w = wnd(h);
    if (!w) return FALSE;
    bool was = w->visible;
    bool show = cmd != SW_HIDE;
    bool noAct = cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA || cmd == SW_SHOWMINNOACTIVE;
    // Sent only on a real change, and before the visible field is updated, so a handler that asks
    // still sees the old state.
    if (was != show) ::SendMessage(h, WM_SHOWWINDOW, show, 0);
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        w->visible = show;
        // SW_SHOW matches none of these cases, so a minimized or maximized window keeps that state
        // when it is shown.
        if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) w->minimized = true;
        else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) { w->minimized = false; w->maximized = false; }
        else if (cmd == SW_MAXIMIZE) { w->maximized = true; w->minimized = false; }
        // Only a top-level window that is shown with activation and not minimized becomes the
        // active one.
        if (show && !w->child && !noAct && !w->minimized) g_active = h;
        if (show && !w->child) {
            HWND owner = GetOwnerWindow(h);
            if (auto o = wnd(owner)) o->lastPopup = h;
        }
    }
    bool minimized = w->minimized, maximized = w->maximized;
    runOnGui([h, show, noAct, minimized, maximized, cmd] {
        auto ww = wnd(h);
        if (!ww || !ww->outer) return;
        if (!show) { ww->outer->hide(); return; }
        if (noAct) ww->outer->setAttribute(Qt::WA_ShowWithoutActivating, true);
        // Child widgets are just shown. The minimized, maximized and activation steps below apply
        // to top-level windows.
        if (ww->child) { ww->outer->show(); return; }
        if (minimized) ww->outer->showMinimized();
        else if (maximized) ww->outer->showMaximized();
        else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || ww->outer->isMinimized()) ww->outer->showNormal();
        else ww->outer->show();
        if (!noAct && !ww->noActivate) { ww->outer->raise(); ww->outer->activateWindow(); }
    });
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) ::SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
    else if (cmd == SW_RESTORE && was) {
        QSize c = w->clientSize();
        ::SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
    }
    // A window that was hidden may have stale content, so all of it is repainted with erase.
    if (show && !was) invalidate(w.get(), nullptr, true);
    return was;
}

BOOL IsWindowVisible(HWND h) {
    // A child counts as visible only if each ancestor up to its top-level window is too. A visible
    // child inside a hidden parent gives FALSE, as does a chain that ends without reaching a
    // top-level window.
    for (auto w = wnd(h); w; w = w->child ? wnd(::GetParent(w->hwnd)) : nullptr) {
        if (!w->visible) return FALSE;
        if (!w->child) return TRUE;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND h) { auto w = wnd(h); return w && w->enabled; }

BOOL EnableWindow(HWND h, BOOL enable) {
    auto w = wnd(h);
    if (!w) return FALSE;
    bool was = w->enabled;
    bool en = enable != 0;
    // The result tells whether the window was disabled before, so enabling an enabled window
    // returns FALSE. With no change, no WM_ENABLE is sent and nothing is repainted.
    if (was == en) return !was;
    w->enabled = en;
    // A disabled window must not keep the focus, and neither may a window inside it.
    if (!en && (g_focus == h || ::IsChild(h, g_focus))) g_focus = nullptr;
    runOnGui([h, en] {
        auto ww = wnd(h);
        if (!ww || !ww->outer) return;
        ww->outer->setEnabled(en);
        // The control is told after the widget has changed, so it can read the new state from it.
        if (ww->ctl) ww->ctl->enabledChanged(ww.get());
    });
    ::SendMessage(h, WM_ENABLE, en, 0);
    invalidate(w.get(), nullptr, true);
    return !was;
}

BOOL IsIconic(HWND h) { auto w = wnd(h); return w && w->minimized; }
BOOL IsZoomed(HWND h) { auto w = wnd(h); return w && w->maximized; }

// MoveWindow and SetWindowPos both end here. The geometry is stored first, then the surface and
// widget follow, and the messages come last, so that handlers find the new values.
static void moveTo(HWND h, const QRect& r, bool repaint) {
    auto w = wnd(h);
    if (!w) return;
    QRect old;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        old = w->geom;
        // Negative sizes are clamped: a width of -5 is stored as 0.
        w->geom = QRect(r.topLeft(), QSize(std::max(0, r.width()), std::max(0, r.height())));
    }
    bool sized = old.size() != w->geom.size();
    bool moved = old.topLeft() != w->geom.topLeft();
    // The surface is brought up to date before WM_SIZE goes out, since a handler may draw at the
    // new size at once.
    if (sized) ensureSurface(w.get());
    runOnGui([h] { auto ww = wnd(h); if (ww) setWidgetGeometry(ww.get()); });
    if (moved) ::SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->geom.x(), w->geom.y()));
    if (sized) {
        QSize c = w->clientSize();
        ::SendMessage(h, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
    }
    if (repaint && (sized || moved)) {
        invalidate(w.get(), nullptr, true);
        if (w->child && moved) {
            // The parent shows again where the child was.
            if (auto p = wnd(::GetParent(h))) {
                // A child's geometry is relative to its parent's client area, so the old rectangle
                // can be invalidated there without conversion.
                QRegion r2(old);
                invalidate(p.get(), &r2, true);
            }
        }
    }
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
    if (!wnd(h)) return FALSE;
    moveTo(h, QRect(x, y, cx, cy), repaint);
    return TRUE;
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    auto w = wnd(h);
    if (!w) return FALSE;
    // Starting from the current geometry lets either half be kept. For a window at (10, 20) of 100
    // by 50, SWP_NOMOVE with a size of 200 by 80 gives (10, 20) and 200 by 80.
    QRect r = w->geom;
    if (!(flags & SWP_NOMOVE)) r.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) r.setSize(QSize(cx, cy));
    if (!(flags & (SWP_NOMOVE)) || !(flags & SWP_NOSIZE)) moveTo(h, r, !(flags & SWP_NOREDRAW));
    if (!(flags & SWP_NOZORDER)) {
        bool topmost = after == HWND_TOPMOST, notop = after == HWND_NOTOPMOST;
        if (topmost || notop) w->topmost = topmost;
        runOnGui([h, after, topmost, notop] {
            auto ww = wnd(h);
            if (!ww || !ww->outer) return;
            if ((topmost || notop) && !ww->child) {
                // Qt hides a widget when its window flags change, so one that was visible has to
                // be shown again.
                bool vis = ww->outer->isVisible();
                ww->outer->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
                if (vis) ww->outer->show();
            }
            // HWND_NOTOPMOST drops the hint without restacking. Any other handle is taken as the
            // window to be placed directly beneath.
            if (after == HWND_BOTTOM) ww->outer->lower();
            else if (after == HWND_TOP || topmost) ww->outer->raise();
            else if (!notop) {
                auto a = wnd(after);
                if (a && a->outer) ww->outer->stackUnder(a->outer);
            }
        });
    }
    // Showing comes after moving and stacking, so the window appears in its final place.
    if (flags & SWP_SHOWWINDOW) ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
    return TRUE;
}

BOOL BringWindowToTop(HWND h) { return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND h, LPRECT r) {
    auto w = wnd(h);
    if (!w || !r) {
        // The desktop may have no window record, so its rectangle is built from the screen
        // metrics.
        if (h == GetDesktopWindow() && r) { *r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; return TRUE; }
        return FALSE;
    }
    QRect g = w->geom;
    // Top-level geometry is already in screen coordinates; a child's needs the parent's client
    // origin. With that origin at (200, 100), a child at (10, 5) is reported at (210, 105).
    if (w->child) g.moveTopLeft(clientOriginScreen(::GetParent(h)) + g.topLeft());
    *r = wr(g);
    return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r) {
    auto w = wnd(h);
    if (!r) return FALSE;
    if (!w) {
        if (h == GetDesktopWindow()) { *r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; return TRUE; }
        return FALSE;
    }
    QSize c = w->clientSize();
    *r = RECT{0, 0, c.width(), c.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p) {
    if (!p || !wnd(h)) return FALSE;
    QPoint o = clientOriginScreen(h);
    p->x += o.x();
    p->y += o.y();
    return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p) {
    if (!p || !wnd(h)) return FALSE;
    QPoint o = clientOriginScreen(h);
    p->x -= o.x();
    p->y -= o.y();
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
    // A null or unknown window counts as the screen, with origin (0, 0). Mapping from origin (300,
    // 200) to (100, 50) shifts each point by (200, 150).
    QPoint a = (from && wnd(from)) ? clientOriginScreen(from) : QPoint();
    QPoint b = (to && wnd(to)) ? clientOriginScreen(to) : QPoint();
    QPoint d = a - b;
    for (UINT i = 0; i < n; ++i) { pts[i].x += d.x(); pts[i].y += d.y(); }
    // The x shift goes in the low word and the y shift in the high word. Callers must read them as
    // signed: a shift of -10 is stored as 0xFFF6.
    return MAKELONG((WORD)(short)d.x(), (WORD)(short)d.y());
}

BOOL AdjustWindowRectEx(LPRECT r, DWORD, BOOL menu, DWORD) {
    // Frames belong to the desktop here, so the window is its client area plus a menu bar.
    if (!r) return FALSE;
    // With a menu of 22, a client rectangle of (0, 0, 300, 200) becomes (0, -22, 300, 200), which
    // is 222 high. The style arguments have no effect.
    if (menu) r->top -= GetSystemMetrics(SM_CYMENU);
    return TRUE;
}
BOOL AdjustWindowRect(LPRECT r, DWORD style, BOOL menu) { return AdjustWindowRectEx(r, style, menu, 0); }

HWND WindowFromPoint(POINT p) {
    HWND h = nullptr;
    // The lookup runs on the GUI thread, and the call must wait because the task writes to the
    // local h.
    runOnGuiWait([&] { h = hostUnder(QPoint(p.x, p.y)); });
    return h;
}

HWND ChildWindowFromPoint(HWND parent, POINT p) {
    auto pw = wnd(parent);
    if (!pw) return nullptr;
    // The point is in the parent's client coordinates. Outside gives null, while inside but over
    // no child gives the parent itself.
    if (!QRect(QPoint(), pw->clientSize()).contains(QPoint(p.x, p.y))) return nullptr;
    for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        auto cw = wnd(c);
        // The first match in GetWindow order wins, and hidden or disabled children are not
        // skipped.
        if (cw && cw->geom.contains(QPoint(p.x, p.y))) return c;
    }
    return parent;
}

HWND GetTopWindow(HWND h) { return ::GetWindow(h ? h : GetDesktopWindow(), GW_CHILD); }

int GetSystemMetrics(int i) {
    // These sizes are the fallback while the GUI or a primary screen is not available.
    QRect s(0, 0, 1024, 768), avail = s;
    if (guiReady()) {
        if (QScreen* sc = QGuiApplication::primaryScreen()) { s = sc->geometry(); avail = sc->availableGeometry(); }
    }
    switch (i) {
    case SM_CXSCREEN: return s.width();
    case SM_CYSCREEN: return s.height();
    case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return avail.width();
    case SM_CYFULLSCREEN: case SM_CYMAXIMIZED: return avail.height();
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 0;
    // Borders and frames are zero to agree with AdjustWindowRectEx, which adds none. A caller that
    // sums these metrics gets the same window size.
    case SM_CXBORDER: case SM_CYBORDER: case SM_CXEDGE: case SM_CYEDGE: return 0;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: case SM_CXFRAME: case SM_CYFRAME: return 0;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 22;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CMONITORS: return 1;
    default: return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, PVOID pv, UINT) {
    if (action == SPI_GETWORKAREA && pv) {
        // Unlike the full-screen metrics, the result keeps the origin, so a panel at the top of
        // the screen moves the rectangle's top down.
        QRect a(0, 0, 1024, 768);
        if (guiReady()) if (QScreen* sc = QGuiApplication::primaryScreen()) a = sc->availableGeometry();
        *static_cast<RECT*>(pv) = wr(a);
        return TRUE;
    }
    return FALSE;
}

// Horizontal units are quarters of the low word and vertical units eighths of the high word, so 40
// by 16 dialog units are 60 by 26 pixels.
DWORD GetDialogBaseUnits() { return MAKELONG(6, 13); }
