// The layer's default window behaviour (DefWindowProc of the layer's own windows) and notifications.
#include "window_impl.h"

namespace uiimpl {

HBRUSH ctlColor(HWND ctl, UINT msg, HDC dc) {
    HWND parent = ::GetParent(ctl);
    // The parent chooses a control's colours. A window that is no child, or has no living parent,
    // asks itself instead, and if its procedure passes that on, defProc() answers with the system
    // colours.
    if (!parent || !IsWindow(parent) || !(GetWindowLongPtr(ctl, GWL_STYLE) & WS_CHILD)) parent = ctl;
    return (HBRUSH)::SendMessage(parent, msg, (WPARAM)dc, (LPARAM)ctl);
}

void notifyParent(HWND ctl, UINT code) {
    HWND p = ::GetParent(ctl);
    // GetParent() can give the owner of a top-level window, as in Win32; the style test keeps
    // WM_COMMAND for real parents. The id travels in the low word, the code in the high word.
    if (p && (GetWindowLongPtr(ctl, GWL_STYLE) & WS_CHILD))
        ::SendMessage(p, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(ctl), code), (LPARAM)ctl);
}

LRESULT notifyParentNM(HWND ctl, UINT code, NMHDR* hdr) {
    HWND p = ::GetParent(ctl);
    if (!p) return 0;
    NMHDR local{};
    // The local header will do because SendMessage() returns only after the parent has handled it.
    // Callers with more to tell pass a larger structure that begins with an NMHDR.
    if (!hdr) hdr = &local;
    hdr->hwndFrom = ctl;
    hdr->idFrom = ::GetDlgCtrlID(ctl);
    hdr->code = code;
    return ::SendMessage(p, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr);
}

static void eraseDefault(HWND h, HDC dc) {
    auto w = wnd(h);
    if (!w) return;
    HBRUSH b = w->bgBrush;
    if (w->kind == WKind::Dialog) {
        // The dialog's own answer goes before the class brush. With neither brush nothing is
        // filled, yet WM_ERASEBKGND still reports the background as done.
        HBRUSH r = (HBRUSH)::SendMessage(h, WM_CTLCOLORDLG, (WPARAM)dc, (LPARAM)h);
        if (r) b = r;
    }
    if (!b) return;
    RECT rc;
    ::GetClientRect(h, &rc);
    FillRect(dc, &rc, b);
}

LRESULT defProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    // Beginning and ending the paint empties the update region, even though nothing is drawn; left
    // filled, it would keep calling for WM_PAINT.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND: eraseDefault(h, (HDC)wp); return 1;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: {
        HDC dc = (HDC)wp;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        // Edits and list boxes stand on the window colour, the others on the dialog face. The text
        // colour set on dc above holds for both.
        if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return (LRESULT)GetSysColorBrush(COLOR_WINDOW);
        }
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    }
    case WM_SETTEXT: {
        ::SetWindowText(h, (LPCTSTR)lp);
        auto w = wnd(h);
        if (w && !w->child) {
            // Copied because the caller's buffer need not outlive the message, while the title may
            // be set later on the GUI thread. The lambda looks the window up again for the same
            // reason.
            QString t = qs((LPCTSTR)lp);
            runOnGui([h, t] { auto ww = wnd(h); if (ww && ww->outer) ww->outer->setWindowTitle(t); });
        }
        if (w) invalidate(w.get(), nullptr, true);
        return TRUE;
    }
    case WM_GETTEXT: case WM_GETTEXTLENGTH: return ::DefWindowProc(h, msg, wp, lp);
    case WM_SETFONT: {
        auto w = wnd(h);
        if (w) {
            w->font = (HFONT)wp;
            if (LOWORD(lp)) invalidate(w.get(), nullptr, true);
        }
        return 0;
    }
    case WM_GETFONT: { auto w = wnd(h); return w ? (LRESULT)w->font : 0; }
    case WM_SETICON: {
        auto w = wnd(h);
        if (!w) return 0;
        HICON old = wp == ICON_BIG ? w->iconBig : w->iconSmall;
        (wp == ICON_BIG ? w->iconBig : w->iconSmall) = (HICON)lp;
        if (auto ic = icon((HICON)lp)) {
            QImage img = ic->img;
            runOnGui([h, img] { auto ww = wnd(h); if (ww && ww->outer) ww->outer->setWindowIcon(QIcon(QPixmap::fromImage(img))); });
        }
        return (LRESULT)old;
    }
    case WM_GETICON: { auto w = wnd(h); return w ? (LRESULT)(wp == ICON_BIG ? w->iconBig : w->iconSmall) : 0; }
    case WM_SETCURSOR: {
        HWND p = ::GetParent(h);
        // Each child asks its parent before acting, so the outermost ancestor has the first say.
        // TRUE from any of them stops the windows below from setting their own cursor.
        if (p && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) && ::SendMessage(p, WM_SETCURSOR, wp, lp)) return TRUE;
        if (LOWORD(lp) == HTCLIENT) {
            auto w = wnd(h);
            if (w && w->cursor) ::SetCursor(w->cursor);
        }
        return FALSE;
    }
    case WM_KEYUP: case WM_SYSKEYUP:
        // The menu key and Shift+F10 ask for the context menu at the keyboard's place.
        if (wp == VK_APPS || (wp == VK_F10 && GetKeyState(VK_SHIFT) < 0)) ::SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, (LPARAM)-1);
        return 0;
    case WM_RBUTTONUP: {
        // The casts to short keep the sign: with the mouse captured, a point left of the window
        // arrives as 0xFFFF and must become -1, not 65535.
        POINT pt{(short)LOWORD(lp), (short)HIWORD(lp)};
        ::ClientToScreen(h, &pt);
        ::SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_HELP: {
        HWND p = ::GetParent(h);
        // Help climbs from child to parent up to the top-level window, which sends ID_HELP to the
        // main window, or to itself if there is none.
        if (p && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) return ::SendMessage(p, WM_HELP, wp, lp);
        CWnd* main = AfxGetMainWnd();
        ::SendMessage(main && main->GetSafeHwnd() ? main->GetSafeHwnd() : h, WM_COMMAND, ID_HELP, 0);
        return TRUE;
    }
    case WM_CONTEXTMENU: {
        HWND p = ::GetParent(h);
        if (p && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) return ::SendMessage(p, WM_CONTEXTMENU, wp, lp);
        return 0;
    }
    case WM_SYSCOMMAND:
        // The system keeps the low four bits of the command for itself, so they are masked off:
        // 0xF063 still counts as SC_CLOSE, 0xF060.
        switch (wp & 0xFFF0) {
        case SC_CLOSE: ::SendMessage(h, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ::ShowWindow(h, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ::ShowWindow(h, SW_MAXIMIZE); break;
        case SC_RESTORE: ::ShowWindow(h, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_CLOSE: ::DestroyWindow(h); return 0;
    case WM_NCDESTROY: onNcDestroy(h); return 0;
    case WM_MOUSEACTIVATE: return 1;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_GETDLGCODE: return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_NKDM_RESTORE_FRONT: {
        ::ShowWindow(h, SW_RESTORE);
        HWND pop = ::GetLastActivePopup(h);
        ::SetForegroundWindow(pop ? pop : h);
        return 0;
    }
    case WM_SETREDRAW: {
        auto w = wnd(h);
        if (w) {
            w->redraw = wp != 0;
            // Turning redraw on again asks for a paint, so that what changed meanwhile gets shown.
            if (w->redraw) schedulePaint(w.get());
        }
        return 0;
    }
    case WM_NKDM_FIRST + 1: {   // input handed over from the user-interface thread
        auto w = wnd(h);
        if (!w) return 0;
        MSG next{};
        {
            // deliverInput() queues one entry and posts one message, so each message takes one
            // entry from the front and the order is kept. The lock is released before
            // dispatchInput(), which runs the program's own code.
            std::lock_guard<std::recursive_mutex> g(lock());
            if (w->pendingInput.empty()) return 0;
            next = w->pendingInput.front();
            w->pendingInput.pop_front();
        }
        dispatchInput(next);
        return 0;
    }
    default: return ::DefWindowProc(h, msg, wp, lp);
    }
}

}  // namespace uiimpl
