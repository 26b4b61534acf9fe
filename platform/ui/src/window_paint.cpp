// Window painting: the update region, WM_PAINT scheduling, invalidation and window regions.
#include <QCoreApplication>

#include "window_impl.h"

namespace uiimpl {

// ---- painting ----
void schedulePaint(WndData* w) {
    bool post = false;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        // The flag is tested and set under one lock, so a burst of invalidations produces a single
        // request. When redraw is off the update region is kept, and a later call can still
        // schedule it.
        if (w->paintQueued || w->update.isEmpty() || !w->redraw) return;
        w->paintQueued = true;
        post = true;
    }
    if (!post) return;
    HWND h = w->hwnd;
    if (w->thread == guiThreadId()) {
        runOnGui([h] {
            // Without a host widget there is nothing to post to, so the flag is cleared again.
            // Left set, it would make later calls return early until paintNow resets it.
            QWidget* host = hostOf(h);
            if (host) QCoreApplication::postEvent(host, new QEvent(QEvent::Type(EvPaintRequest)), Qt::LowEventPriority);
            else if (auto ww = wnd(h)) ww->paintQueued = false;
        });
    } else {
        ::PostMessage(h, WM_PAINT, 0, 0);
    }
}

// A null region means the whole client area. Anything else is clipped to it: with a 100 by 50
// client, a 40 by 20 area at (80, 40) adds only 20 by 10. The erase flag is only ever raised here,
// so a later call without erase does not cancel an earlier one.
void invalidate(WndData* w, const QRegion* r, bool erase) {
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        QRegion all(QRect(QPoint(), w->clientSize()));
        w->update |= r ? (*r & all) : all;
        if (erase) w->erase = true;
    }
    schedulePaint(w);
}

void paintNow(HWND h) {
    auto w = wnd(h);
    if (!w) return;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        // Reset even when the region turns out empty, otherwise an area validated in the meantime
        // would block the next request.
        w->paintQueued = false;
        if (w->update.isEmpty()) return;
    }
    ::SendMessage(h, WM_PAINT, 0, 0);
    std::lock_guard<std::recursive_mutex> g(lock());
    w->update = QRegion();
}

void flushPaints(HWND h) {
    auto w = wnd(h);
    if (!w) return;
    // Windows of other threads are not painted from here, but the walk still goes through their
    // children.
    if (w->thread == GetCurrentThreadId()) paintNow(h);
    for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) flushPaints(c);
}

QImage renderWindow(HWND h) {
    QImage out;
    flushPaints(h);
    runOnGuiWait([&] {
        QCoreApplication::processEvents();
        auto w = wnd(h);
        if (!w || !w->outer) return;
        // The ARGB32 format has an alpha channel, so the zero written below makes pixels outside
        // the window region fully transparent.
        out = w->outer->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        if (w->rgn) {
            auto r = region(w->rgn);
            if (r) {
                for (int y = 0; y < out.height(); ++y)
                    for (int x = 0; x < out.width(); ++x)
                        if (!r->rgn.contains(QPoint(x, y))) out.setPixel(x, y, 0);
            }
        }
    });
    return out;
}

}  // namespace uiimpl

using namespace uiimpl;

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
    auto w = wnd(h);
    if (!w) {
        if (!h) {   // every window
            // The callback captures nothing, so erase travels in the LPARAM. Returning TRUE keeps
            // the enumeration going.
            EnumWindows([](HWND x, LPARAM e) -> BOOL { InvalidateRect(x, nullptr, (BOOL)e); return TRUE; }, erase);
            return TRUE;
        }
        return FALSE;
    }
    if (r) {
        QRegion q(qr(*r));
        invalidate(w.get(), &q, erase);
    } else {
        invalidate(w.get(), nullptr, erase);
    }
    return TRUE;
}

BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase) {
    auto w = wnd(h);
    if (!w) return FALSE;
    auto r = region(rgn);
    // A handle with no region behind it falls back to the whole client area.
    if (r) invalidate(w.get(), &r->rgn, erase);
    else invalidate(w.get(), nullptr, erase);
    return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* r) {
    auto w = wnd(h);
    if (!w) return FALSE;
    std::lock_guard<std::recursive_mutex> g(lock());
    if (r) w->update -= QRegion(qr(*r));
    else w->update = QRegion();
    return TRUE;
}

BOOL UpdateWindow(HWND h) {
    auto w = wnd(h);
    if (!w) return FALSE;
    if (w->thread == GetCurrentThreadId()) paintNow(h);
    return TRUE;
}

BOOL RedrawWindow(HWND h, const RECT* r, HRGN rgn, UINT flags) {
    auto w = wnd(h);
    if (!w) return FALSE;
    if (flags & RDW_INVALIDATE) {
        if (rgn) InvalidateRgn(h, rgn, (flags & RDW_ERASE) != 0);
        else InvalidateRect(h, r, (flags & RDW_ERASE) != 0);
        // Children get a null rectangle because r is in the parent's coordinates. Passing the
        // flags on unchanged carries the call down to grandchildren.
        if (flags & RDW_ALLCHILDREN)
            for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) RedrawWindow(c, nullptr, nullptr, flags);
    }
    if (flags & RDW_VALIDATE) ValidateRect(h, r);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (flags & RDW_ALLCHILDREN) flushPaints(h);
        else UpdateWindow(h);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL) {
    auto w = wnd(h);
    if (!w) return FALSE;
    std::lock_guard<std::recursive_mutex> g(lock());
    // This is the bounding box, so two dirty corners can report a much larger rectangle than their
    // own area.
    if (r) *r = w->update.isEmpty() ? RECT{0, 0, 0, 0} : wr(w->update.boundingRect());
    return !w->update.isEmpty();
}

int SetWindowRgn(HWND h, HRGN rgn, BOOL redraw) {
    auto w = wnd(h);
    if (!w) return 0;
    HRGN old = w->rgn;
    w->rgn = rgn;
    // The window owns the region handle once it is set, so the caller must not delete it. Setting
    // the same handle again must not destroy it, hence the comparison.
    if (old && old != rgn) DeleteObject(old);
    QRegion q;
    bool has = false;
    // The region is copied by value, so the GUI task does not depend on the handle staying alive.
    if (auto r = region(rgn)) { q = r->rgn; has = true; }
    runOnGui([h, q, has] {
        auto ww = wnd(h);
        if (!ww || !ww->outer) return;
        if (has) ww->outer->setMask(q);
        else ww->outer->clearMask();
    });
    if (redraw) invalidate(w.get(), nullptr, true);
    return 1;
}

int GetWindowRgn(HWND h, HRGN rgn) {
    auto w = wnd(h);
    if (!w || !w->rgn) return ERROR;
    return CombineRgn(rgn, w->rgn, nullptr, RGN_COPY);
}

BOOL LockWindowUpdate(HWND) { return TRUE; }
