// Buttons, statics, progress bars, sliders and tab controls: drawn by the layer
// with its own device contexts, so that owner drawing and colour requests work
// as the program expects.
#include <QFontMetrics>

#include "controls_impl.h"

namespace uiimpl {

// ---- helpers ----
UINT odState(HWND h, bool pushed, bool focus) {
    // The pushed and focus values come from the caller, so this also serves controls that keep no
    // such state: paintStatic passes false for both. Only the enabled state is read from the
    // window.
    UINT s = 0;
    if (pushed) s |= ODS_SELECTED;
    if (focus) s |= ODS_FOCUS;
    if (!IsWindowEnabled(h)) s |= ODS_DISABLED;
    return s;
}

// Asks the parent to draw the control. The structure lives on the stack and the message is sent,
// not posted, so the parent may use the pointer only during the call. A null item means the whole
// client area, and a control without a parent draws nothing.
void sendDrawItem(HWND h, HDC dc, UINT type, UINT action, UINT state, UINT itemId, ULONG_PTR data, const RECT* item) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = type;
    dis.CtlID = (UINT)::GetDlgCtrlID(h);
    dis.itemID = itemId;
    dis.itemAction = action;
    dis.itemState = state;
    dis.hwndItem = h;
    dis.hDC = dc;
    if (item) dis.rcItem = *item;
    else ::GetClientRect(h, &dis.rcItem);
    dis.itemData = data;
    HWND p = ::GetParent(h);
    if (p) ::SendMessage(p, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
}

static CString windowText(HWND h) {
    int n = ::GetWindowTextLength(h);
    // The buffer has one extra character for the terminator. The string is then cut at the first
    // terminator, since the text copied may be shorter than the length reported before.
    std::wstring b((size_t)n + 1, L'\0');
    ::GetWindowText(h, b.data(), n + 1);
    b.resize(wcslen(b.c_str()));
    return CString(b);
}

void fillBrush(HDC dc, const RECT& r, HBRUSH b) {
    // A null or hollow brush paints nothing, which leaves what is already behind the control
    // visible.
    bool hollow = false;
    brushColor(b, &hollow);
    if (!hollow && b) FillRect(dc, &r, b);
}

// A sunken frame is one line with the shadow at top and left; a raised one is two nested lines.
// The rectangle is passed by value, so shrinking it for the inner line does not affect the caller.
static void frame3d(HDC dc, RECT r, bool sunken) {
    CDC* d = CDC::FromHandle(dc);
    COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW), dk = GetSysColor(COLOR_3DDKSHADOW);
    if (sunken) {
        d->Draw3dRect(&r, sh, hi);
    } else {
        d->Draw3dRect(&r, hi, dk);
        InflateRect(&r, -1, -1);
        d->Draw3dRect(&r, GetSysColor(COLOR_3DLIGHT), sh);
    }
}

// ---- buttons ----
struct ButtonCtl : Control {
    // Holds what the window style does not: the check state, the press in progress and the images.
    // While the mouse button is held, tracking stays true and pushed follows whether the pointer
    // is inside, so dragging off and back on releases and presses the button again. spaceDown
    // marks a press made with the keyboard. The image handles are only stored, and nothing in this
    // structure frees them.
    UINT check = BST_UNCHECKED;
    bool pushed = false, focus = false, tracking = false, spaceDown = false;
    HBITMAP bmp = nullptr;
    HICON icon = nullptr;
    void attach(WndData* w) override { styleChanged(w); }
    void styleChanged(WndData* w) override {
        // Without a host widget there is no mouse attribute to set. attach calls this function
        // too, so the attribute follows the style from the start.
        if (!w->host) return;
        DWORD type = (DWORD)GetWindowLongPtr(w->hwnd, GWL_STYLE) & BS_TYPEMASK;
        // A group box frames the controls inside it; the mouse goes through it to them.
        w->host->setAttribute(Qt::WA_TransparentForMouseEvents, type == BS_GROUPBOX);
    }
};

// The cast is unchecked. It relies on makeControl giving a ButtonCtl to the same window kind for
// which classProc chooses buttonProc. The result is null when the window or its control object is
// gone.
static ButtonCtl* bctl(WndData* w) { return w ? static_cast<ButtonCtl*>(w->ctl.get()) : nullptr; }

// Makes a changed state visible. Other types are merely invalidated and painted later, but an
// owner-drawn button calls its parent before this returns, so the parent's code may run, and even
// destroy the window, in the middle of the caller.
static void buttonStateChanged(HWND h, UINT action) {
    auto w = wnd(h);
    auto* b = bctl(w.get());
    if (!b) return;
    DWORD type = (DWORD)GetWindowLongPtr(h, GWL_STYLE) & BS_TYPEMASK;
    if (type == BS_OWNERDRAW) {
        // Owner-drawn buttons hear of every change at once, also outside painting.
        HDC dc = ::GetDC(h);
        sendDrawItem(h, dc, ODT_BUTTON, action, odState(h, b->pushed, b->focus), 0, 0, nullptr);
        ::ReleaseDC(h, dc);
    } else {
        ::InvalidateRect(h, nullptr, TRUE);
    }
}

static void uncheckGroup(HWND h) {
    HWND p = ::GetParent(h);
    if (!p) return;
    // The group: from the last WS_GROUP control before h up to the next one.
    std::vector<HWND> sib;
    // Siblings are collected in window order, because the group is defined by that order and not
    // by position on screen.
    for (HWND c = ::GetWindow(p, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) sib.push_back(c);
    auto it = std::find(sib.begin(), sib.end(), h);
    if (it == sib.end()) return;
    size_t i = (size_t)(it - sib.begin());
    // Take siblings A, B, C and D, with WS_GROUP on A and D, and a click on B. The start moves
    // back from 1 to 0 and the end moves from 2 to 3, where D stops it, so A and C are cleared. If
    // h itself has WS_GROUP, the group starts at h. With no such style before it, the group starts
    // at the first sibling.
    size_t start = i;
    while (start > 0 && !((DWORD)GetWindowLongPtr(sib[start], GWL_STYLE) & WS_GROUP)) --start;
    size_t end = i + 1;
    while (end < sib.size() && !((DWORD)GetWindowLongPtr(sib[end], GWL_STYLE) & WS_GROUP)) ++end;
    for (size_t k = start; k < end; ++k) {
        if (sib[k] == h) continue;
        auto w = wnd(sib[k]);
        // The group may hold labels and other controls, which take no check messages. Of the
        // buttons, only automatic radio buttons are cleared; for plain ones the program manages
        // the state.
        if (!w || w->kind != WKind::Button) continue;
        DWORD t = (DWORD)GetWindowLongPtr(sib[k], GWL_STYLE) & BS_TYPEMASK;
        if (t == BS_AUTORADIOBUTTON) ::SendMessage(sib[k], BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Carries out a completed click from the mouse, the space bar or BM_CLICK. The automatic types
// change their check state first and the parent is notified last, so a BN_CLICKED handler that
// asks for the state gets the new one. The three-state type goes 0, 1, 2 and back to 0. The
// remaining types only notify.
static void buttonClick(HWND h) {
    auto w = wnd(h);
    auto* b = bctl(w.get());
    if (!b) return;
    DWORD type = (DWORD)GetWindowLongPtr(h, GWL_STYLE) & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) ::SendMessage(h, BM_SETCHECK, b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (type == BS_AUTO3STATE) ::SendMessage(h, BM_SETCHECK, (b->check + 1) % 3, 0);
    else if (type == BS_AUTORADIOBUTTON) {
        ::SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
        uncheckGroup(h);
    }
    notifyParent(h, BN_CLICKED);
}

// Draws a button by type: owner-drawn, group box, check or radio, and last the push button, which
// also takes types not matched before. The first three leave early, and each of them must call
// EndPaint itself.
static void paintButton(HWND h, ButtonCtl* b) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    DWORD type = style & BS_TYPEMASK;
    RECT rc;
    ::GetClientRect(h, &rc);
    bool enabled = IsWindowEnabled(h);
    CString text = windowText(h);
    if (type == BS_OWNERDRAW) {
        // The parent draws everything here, so no background is filled and no colour is requested
        // first.
        sendDrawItem(h, dc, ODT_BUTTON, ODA_DRAWENTIRE, odState(h, b->pushed, b->focus), 0, 0, nullptr);
        EndPaint(h, &ps);
        return;
    }
    if (type == BS_GROUPBOX) {
        // The colour request comes before any text is drawn because the parent may set text
        // colours on the device context while answering it.
        HBRUSH br = ctlColor(h, WM_CTLCOLORSTATIC, dc);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        RECT fr = rc;
        // The frame starts half a text line down so that its top edge runs through the middle of
        // the caption: a text height of 16 puts it at 8. The second rectangle, one pixel inside
        // with the colours swapped, gives the etched look.
        fr.top += tm.tmHeight / 2;
        CDC::FromHandle(dc)->Draw3dRect(&fr, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        RECT inner{fr.left + 1, fr.top + 1, fr.right - 1, fr.bottom - 1};
        CDC::FromHandle(dc)->Draw3dRect(&inner, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        if (!text.IsEmpty()) {
            RECT tr{8, 0, rc.right - 8, tm.tmHeight};
            // The caption is measured first so that only the frame line behind it is erased. A
            // text 50 pixels wide starts at 8 and ends at 58, so 6 to 60 is filled, and the left
            // edge then moves back to 8 for drawing. The right end never passes the limit of 8
            // pixels from the border.
            RECT calc = tr;
            DrawText(dc, text, text.GetLength(), &calc, DT_SINGLELINE | DT_CALCRECT);
            tr.right = std::min(tr.right, calc.right + 2);
            tr.left -= 2;
            bool hollow;
            brushColor(br, &hollow);
            if (hollow) {
                // Nothing behind the caption: the frame line is left out there.
                RECT gap{tr.left, fr.top, tr.right, fr.top + 2};
                HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
                (void)face;
                (void)gap;
            } else {
                FillRect(dc, &tr, br);
            }
            SetBkMode(dc, TRANSPARENT);
            if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            tr.left += 2;
            DrawText(dc, text, text.GetLength(), &tr, DT_SINGLELINE | DT_LEFT | DT_TOP);
        }
        EndPaint(h, &ps);
        return;
    }
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
        type == BS_3STATE || type == BS_AUTO3STATE) {
        // Check boxes and radio buttons ask for the colours of a static, since their text lies
        // directly on the parent's background.
        HBRUSH br = ctlColor(h, WM_CTLCOLORSTATIC, dc);
        fillBrush(dc, rc, br);
        bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        int box = 13;
        // Centres the 13-pixel box vertically: a client height of 21 gives a top of 4. BS_LEFTTEXT
        // moves the box to the right edge, and the text area below is shortened at that side
        // instead.
        int top = (rc.bottom - box) / 2;
        RECT br2{0, top, box, top + box};
        if (style & BS_LEFTTEXT) OffsetRect(&br2, rc.right - box, 0);
        HBRUSH white = GetSysColorBrush(b->pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
        if (radio) {
            // The first pen and brush that were selected are remembered here and put back after
            // the drawing. The created pen must be out of the device context before it is deleted.
            HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
            HGDIOBJ ob = SelectObject(dc, white);
            Ellipse(dc, br2.left, br2.top, br2.right, br2.bottom);
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
            SelectObject(dc, pen);
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            Ellipse(dc, br2.left, br2.top, br2.right, br2.bottom);
            if (b->check == BST_CHECKED) {
                SelectObject(dc, GetStockObject(BLACK_BRUSH));
                SelectObject(dc, GetStockObject(NULL_PEN));
                // The dot is inset by 4 on each side, so 5 of the 13 pixels remain.
                Ellipse(dc, br2.left + 4, br2.top + 4, br2.right - 4, br2.bottom - 4);
            }
            SelectObject(dc, op);
            SelectObject(dc, ob);
            DeleteObject(pen);
        } else {
            FillRect(dc, &br2, white);
            CDC::FromHandle(dc)->Draw3dRect(&br2, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
            // Any state but unchecked draws the tick; the indeterminate state differs only by its
            // grey colour.
            if (b->check) {
                COLORREF c = b->check == BST_INDETERMINATE ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
                POINT pts[] = {{br2.left + 3, br2.top + 6}, {br2.left + 5, br2.top + 9}, {br2.left + 10, br2.top + 3}};
                HPEN pen = CreatePen(PS_SOLID, 2, c);
                HGDIOBJ op = SelectObject(dc, pen);
                Polyline(dc, pts, 3);
                SelectObject(dc, op);
                DeleteObject(pen);
            }
        }
        RECT tr = rc;
        // The text keeps 4 pixels away from the box, so it normally starts at 17.
        if (style & BS_LEFTTEXT) tr.right -= box + 4;
        else tr.left += box + 4;
        SetBkMode(dc, TRANSPARENT);
        // This comes after the colour request, so the grey of a disabled control wins over a text
        // colour chosen by the parent.
        if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        UINT fmt = (style & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
        DrawText(dc, text, text.GetLength(), &tr, fmt);
        if (b->focus) {
            // The text is measured again with the same format, so that the focus rectangle fits
            // the text and not the whole control. It is centred vertically: with a client height
            // of 21 and a text height of 13 it runs from 3 to 18, one pixel beyond the text on
            // both sides.
            RECT calc = tr;
            DrawText(dc, text, text.GetLength(), &calc, fmt | DT_CALCRECT);
            RECT f{tr.left - 1, (rc.bottom - (calc.bottom - calc.top)) / 2 - 1, calc.right + 1, 0};
            f.bottom = f.top + (calc.bottom - calc.top) + 2;
            DrawFocusRect(dc, &f);
        }
        EndPaint(h, &ps);
        return;
    }
    // Push buttons.
    HBRUSH br = ctlColor(h, WM_CTLCOLORBTN, dc);
    (void)br;
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    RECT fr = rc;
    bool def = type == BS_DEFPUSHBUTTON;
    // The default button has an extra black line outside, so the raised or sunken frame moves in
    // by one pixel.
    if (def) {
        FrameRect(dc, &fr, (HBRUSH)GetStockObject(BLACK_BRUSH));
        InflateRect(&fr, -1, -1);
    }
    frame3d(dc, fr, b->pushed);
    RECT tr = rc;
    // Only the contents shift while the button is down. The frame and the focus rectangle keep
    // using the unshifted area.
    if (b->pushed) OffsetRect(&tr, 1, 1);
    // An image needs both the style bit and a stored handle. A button with the style but no image
    // yet shows its text.
    if ((style & BS_BITMAP) && b->bmp) {
        BITMAP bm{};
        GetObject(b->bmp, sizeof bm, &bm);
        HDC mem = CreateCompatibleDC(dc);
        SelectObject(mem, b->bmp);
        // Centres the bitmap at its own size: in an area 80 wide, a bitmap of 20 is placed 30 from
        // the left. Icons in the next branch are instead always drawn at 32 by 32.
        BitBlt(dc, tr.left + (tr.right - tr.left - bm.bmWidth) / 2, tr.top + (tr.bottom - tr.top - bm.bmHeight) / 2,
               bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        DeleteDC(mem);
    } else if ((style & BS_ICON) && b->icon) {
        DrawIconEx(dc, tr.left + (tr.right - tr.left - 32) / 2, tr.top + (tr.bottom - tr.top - 32) / 2, b->icon, 32, 32, 0, nullptr, DI_NORMAL);
    } else {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        UINT fmt = DT_CENTER | ((style & BS_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER));
        DrawText(dc, text, text.GetLength(), &tr, fmt);
    }
    if (b->focus) {
        RECT f = rc;
        InflateRect(&f, -4, -4);
        DrawFocusRect(dc, &f);
    }
    EndPaint(h, &ps);
}

// Handles mouse and keyboard presses as two separate paths that share the pushed flag. Both redraw
// through buttonStateChanged and end in buttonClick only if the press completes on the button.
LRESULT CALLBACK buttonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = wnd(h);
    auto* b = bctl(w.get());
    // Messages can arrive while the window has no control object, and these get the default
    // handling.
    if (!b) return defProc(h, msg, wp, lp);
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    DWORD type = style & BS_TYPEMASK;
    switch (msg) {
    case WM_NCHITTEST: return type == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    // Dialog keyboard handling uses these codes to tell default buttons, ordinary push buttons and
    // radio buttons apart. A group box answers as a static because it takes no input.
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX) return 0;
        // The double-click notice goes to these types only. The case then falls through, because
        // the second press of a quick pair must also push the button and lead to its own click.
        if (type == BS_OWNERDRAW || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || (style & BS_NOTIFY))
            notifyParent(h, BN_DOUBLECLICKED);
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX) return 0;
        ::SetCapture(h);
        ::SetFocus(h);
        b->tracking = true;
        if (!b->pushed) {
            b->pushed = true;
            buttonStateChanged(h, ODA_SELECT);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (b->tracking && ::GetCapture() == h) {
            RECT rc;
            ::GetClientRect(h, &rc);
            // With the mouse captured, positions may lie left of or above the window. The casts to
            // short keep them negative: a low word of 0xFFFB is -5, not 65531.
            bool inside = PtInRect(&rc, POINT{(short)LOWORD(lp), (short)HIWORD(lp)});
            if (inside != b->pushed) {
                b->pushed = inside;
                buttonStateChanged(h, ODA_SELECT);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (b->tracking) {
            // The result is saved and both flags are cleared before the capture is released,
            // because the release brings WM_CAPTURECHANGED, which would otherwise treat the press
            // as cancelled. If the pointer was outside, pushed is already false and no click
            // follows.
            bool click = b->pushed;
            b->tracking = false;
            b->pushed = false;
            if (::GetCapture() == h) ::ReleaseCapture();
            if (click) buttonStateChanged(h, ODA_SELECT);
            // The redraw may have run the parent's drawing code, which could have destroyed the
            // window, so it is checked before the click.
            if (click && IsWindow(h)) buttonClick(h);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Something else took the capture during a press. The button comes up and no click is
        // reported.
        if (b->tracking) {
            b->tracking = false;
            if (b->pushed) {
                b->pushed = false;
                buttonStateChanged(h, ODA_SELECT);
            }
        }
        return 0;
    case WM_KEYDOWN:
        // Holding the key down repeats this message. The test of pushed lets only the first one
        // through, and also ignores the space bar during a mouse press.
        if (wp == VK_SPACE && type != BS_GROUPBOX && !b->pushed) {
            b->spaceDown = true;
            b->pushed = true;
            buttonStateChanged(h, ODA_SELECT);
        }
        return 0;
    case WM_KEYUP:
        // Only a press that began on this button counts. If the focus arrives while the space bar
        // is held, or leaves before it is released, spaceDown is false and no click follows.
        if (wp == VK_SPACE && b->spaceDown) {
            b->spaceDown = false;
            b->pushed = false;
            buttonStateChanged(h, ODA_SELECT);
            buttonClick(h);
        }
        return 0;
    case WM_CHAR: return 0;
    case WM_SETFOCUS:
        b->focus = true;
        buttonStateChanged(h, ODA_FOCUS);
        if (style & BS_NOTIFY) notifyParent(h, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b->focus = false;
        // Losing the focus cancels a press without a click. A keyboard press is cleared directly;
        // a mouse press ends when the capture is released and WM_CAPTURECHANGED resets it.
        if (b->pushed && !b->tracking) b->pushed = false;
        if (b->spaceDown) b->spaceDown = false;
        if (::GetCapture() == h) ::ReleaseCapture();
        if (IsWindow(h)) buttonStateChanged(h, ODA_FOCUS);
        if (style & BS_NOTIFY) notifyParent(h, BN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        buttonStateChanged(h, ODA_DRAWENTIRE);
        return 0;
    case BM_GETCHECK: return b->check;
    case BM_SETCHECK:
        // These types have no check state, so the message does nothing for them. For the others
        // the state is set without any notice to the parent, so a program can set it without
        // triggering its own click handler.
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX) return 0;
        if (b->check != (UINT)wp) {
            b->check = (UINT)wp;
            ::InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case BM_GETSTATE: return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
        // Changes only the look. Neither tracking nor spaceDown is set, so no click results from
        // it.
        if (b->pushed != (wp != 0)) {
            b->pushed = wp != 0;
            buttonStateChanged(h, ODA_SELECT);
        }
        return 0;
    case BM_SETSTYLE:
        // Replaces the low 16 bits, which hold the button type and options, and keeps the general
        // window styles above them: 0x50010000 with a new value of 1 becomes 0x50010001.
        SetWindowLongPtr(h, GWL_STYLE, (LONG_PTR)((style & ~0xFFFFu) | (wp & 0xFFFF)));
        if (lp) ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case BM_CLICK:
        // A click made by the program changes the check state and notifies the parent like a real
        // one, but never shows the button as pushed. A disabled button ignores it.
        if (IsWindowEnabled(h)) buttonClick(h);
        return 0;
    case BM_SETIMAGE: {
        LRESULT old;
        // The previous handle goes back to the caller, which can then free it. Icon and bitmap
        // have separate slots, so setting one does not remove the other.
        if (wp == IMAGE_ICON) { old = (LRESULT)b->icon; b->icon = (HICON)lp; }
        else { old = (LRESULT)b->bmp; b->bmp = (HBITMAP)lp; }
        ::InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case BM_GETIMAGE: return wp == IMAGE_ICON ? (LRESULT)b->icon : (LRESULT)b->bmp;
    case WM_PAINT: paintButton(h, b); return 0;
    // Erasing is reported as done because WM_PAINT fills the background itself; a separate erase
    // would flicker.
    case WM_ERASEBKGND: return 1;
    default: return defProc(h, msg, wp, lp);
    }
}

// ---- statics ----
struct StaticCtl : Control {
    // The icon slot also holds images set as cursors. As with buttons, the handles are stored and
    // never freed here.
    HBITMAP bmp = nullptr;
    HICON icon = nullptr;
    void attach(WndData* w) override { styleChanged(w); }
    void styleChanged(WndData* w) override {
        if (!w->host) return;
        DWORD s = (DWORD)GetWindowLongPtr(w->hwnd, GWL_STYLE);
        // Statics without SS_NOTIFY let the mouse through to what lies below.
        w->host->setAttribute(Qt::WA_TransparentForMouseEvents, !(s & SS_NOTIFY));
    }
};

static void fitToImage(HWND h, int cx, int cy) {
    DWORD s = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    // SS_CENTERIMAGE means that the control keeps its size and the image is centred in it.
    // Otherwise the window takes the size of the image while its position and stacking order stay
    // the same.
    if (s & SS_CENTERIMAGE) return;
    ::SetWindowPos(h, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Draws by static type. The rectangles, frames and etched lines use fixed or system colours
// without asking the parent; images and text request their background brush first.
static void paintStatic(HWND h, StaticCtl* st) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    DWORD type = style & SS_TYPEMASK;
    RECT rc;
    ::GetClientRect(h, &rc);
    CDC* d = CDC::FromHandle(dc);
    switch (type) {
    case SS_BLACKRECT: FillRect(dc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH)); break;
    case SS_GRAYRECT: FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITERECT: FillRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH)); break;
    case SS_BLACKFRAME: FrameRect(dc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH)); break;
    case SS_GRAYFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH)); break;
    // An etched line is a rectangle only 2 pixels thick at the top or left of the client area, so
    // its dark and light edges lie side by side. The rest of the control is not painted.
    case SS_ETCHEDHORZ: d->Draw3dRect(0, 0, rc.right, 2, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)); break;
    case SS_ETCHEDVERT: d->Draw3dRect(0, 0, 2, rc.bottom, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)); break;
    case SS_ETCHEDFRAME: d->Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)); break;
    case SS_OWNERDRAW: sendDrawItem(h, dc, ODT_STATIC, ODA_DRAWENTIRE, odState(h, false, false), 0, 0, nullptr); break;
    case SS_BITMAP: {
        HBRUSH br = ctlColor(h, WM_CTLCOLORSTATIC, dc);
        fillBrush(dc, rc, br);
        if (st->bmp) {
            BITMAP bm{};
            GetObject(st->bmp, sizeof bm, &bm);
            HDC mem = CreateCompatibleDC(dc);
            SelectObject(mem, st->bmp);
            int x = 0, y = 0;
            // Without centring, the image starts at the top left. With it, an image larger than
            // the control gets a negative start and is cropped evenly: 140 in a width of 100
            // starts at -20.
            if (style & SS_CENTERIMAGE) { x = (rc.right - bm.bmWidth) / 2; y = (rc.bottom - bm.bmHeight) / 2; }
            BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            DeleteDC(mem);
        }
        break;
    }
    case SS_ICON: {
        HBRUSH br = ctlColor(h, WM_CTLCOLORSTATIC, dc);
        fillBrush(dc, rc, br);
        if (st->icon) {
            auto ic = icon(st->icon);
            // The size comes from the icon's own image, with 32 as the fallback when the icon
            // object cannot be found.
            int cx = ic ? ic->img.width() : 32, cy = ic ? ic->img.height() : 32;
            int x = (style & SS_CENTERIMAGE) ? (rc.right - cx) / 2 : 0;
            int y = (style & SS_CENTERIMAGE) ? (rc.bottom - cy) / 2 : 0;
            DrawIcon(dc, x, y, st->icon);
        }
        break;
    }
    default: {
        HBRUSH br = ctlColor(h, WM_CTLCOLORSTATIC, dc);
        fillBrush(dc, rc, br);
        CString text = windowText(h);
        UINT fmt = 0;
        if (type == SS_CENTER) fmt |= DT_CENTER;
        else if (type == SS_RIGHT) fmt |= DT_RIGHT;
        // These two types stay on one line; the others break at words.
        if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) fmt |= DT_SINGLELINE;
        else fmt |= DT_WORDBREAK;
        // For text, SS_CENTERIMAGE means vertical centring. DT_VCENTER works only on a single
        // line, so word breaking has to be removed as well.
        if (style & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
        if (style & SS_ENDELLIPSIS) fmt |= DT_END_ELLIPSIS;
        // The text background has to match the brush used for the fill. With a hollow brush the
        // text is drawn transparently; with a real one and opaque mode, the brush colour becomes
        // the text background, so no differently coloured box appears behind the letters.
        bool hollow = false;
        brushColor(br, &hollow);
        if (hollow) SetBkMode(dc, TRANSPARENT);
        else if (GetBkMode(dc) == OPAQUE && br) SetBkColor(dc, brushColor(br, nullptr));
        if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawText(dc, text, text.GetLength(), &rc, fmt);
        break;
    }
    }
    // Drawn last so that the edge lies on top of the contents. The style can be combined with any
    // of the types above.
    if (style & SS_SUNKEN) d->Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    EndPaint(h, &ps);
}

LRESULT CALLBACK staticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = wnd(h);
    auto* st = w ? static_cast<StaticCtl*>(w->ctl.get()) : nullptr;
    if (!st) return defProc(h, msg, wp, lp);
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    switch (msg) {
    case WM_PAINT: paintStatic(h, st); return 0;
    case WM_ERASEBKGND: return 1;
    // This gives the same answer as the widget attribute set in styleChanged. If one changes, the
    // other must follow, or the two layers will disagree about who gets the mouse.
    case WM_NCHITTEST: return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // The parent hears of clicks only when SS_NOTIFY is set, and already on the press, not on the
    // release.
    case WM_LBUTTONDOWN: if (style & SS_NOTIFY) notifyParent(h, STN_CLICKED); return 0;
    case WM_LBUTTONDBLCLK: if (style & SS_NOTIFY) notifyParent(h, STN_DBLCLK); return 0;
    case WM_ENABLE:
        if (style & SS_NOTIFY) notifyParent(h, wp ? STN_ENABLE : STN_DISABLE);
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case STM_SETIMAGE: {
        LRESULT old;
        if (wp == IMAGE_ICON || wp == IMAGE_CURSOR) { old = (LRESULT)st->icon; st->icon = (HICON)lp; }
        else {
            old = (LRESULT)st->bmp;
            st->bmp = (HBITMAP)lp;
            BITMAP bm{};
            // Only a static of bitmap type adapts to its image, and only if the handle can be
            // read. Setting an icon never resizes the control.
            if (st->bmp && GetObject(st->bmp, sizeof bm, &bm) && (style & SS_TYPEMASK) == SS_BITMAP) fitToImage(h, bm.bmWidth, bm.bmHeight);
        }
        ::InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case STM_GETIMAGE: return wp == IMAGE_ICON ? (LRESULT)st->icon : (LRESULT)st->bmp;
    case STM_SETICON: {
        LRESULT old = (LRESULT)st->icon;
        // Here the handle comes in wp, whereas STM_SETIMAGE carries the image kind in wp and the
        // handle in lp.
        st->icon = (HICON)wp;
        ::InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case STM_GETICON: return (LRESULT)st->icon;
    default: return defProc(h, msg, wp, lp);
    }
}

// ---- progress bars ----
struct ProgressCtl : Control {
    // The position is clamped again after each change of range or position, so painting can count
    // on it lying between lo and hi. CLR_DEFAULT stands for a system colour that is looked up at
    // paint time.
    int lo = 0, hi = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT, bk = CLR_DEFAULT;
};

LRESULT CALLBACK progressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = wnd(h);
    auto* p = w ? static_cast<ProgressCtl*>(w->ctl.get()) : nullptr;
    if (!p) return defProc(h, msg, wp, lp);
    // If the range is reversed, the lower limit wins: with lo 50 and hi 20, every value becomes
    // 50.
    auto clampPos = [p](int v) { return std::max(p->lo, std::min(p->hi, v)); };
    auto redraw = [h] { ::InvalidateRect(h, nullptr, FALSE); };
    switch (msg) {
    case PBM_SETRANGE: {
        // The old range is packed into two 16-bit halves, so larger limits are cut short in this
        // result. PBM_GETRANGE fills a structure with the full values.
        LRESULT old = MAKELPARAM(p->lo, p->hi);
        // The casts to short keep negative limits negative. PBM_SETRANGE32 takes full integers in
        // wp and lp instead.
        p->lo = (short)LOWORD(lp);
        p->hi = (short)HIWORD(lp);
        p->pos = clampPos(p->pos);
        redraw();
        return old;
    }
    case PBM_SETRANGE32: {
        LRESULT old = MAKELPARAM(p->lo, p->hi);
        p->lo = (int)wp;
        p->hi = (int)lp;
        p->pos = clampPos(p->pos);
        redraw();
        return old;
    }
    case PBM_GETRANGE:
        if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{p->lo, p->hi};
        return wp ? p->lo : p->hi;
    // The value returned is the position before the change. A redraw is requested only if the
    // clamped position differs, which keeps frequent updates cheap.
    case PBM_SETPOS: { int old = p->pos; p->pos = clampPos((int)wp); if (old != p->pos) redraw(); return old; }
    case PBM_DELTAPOS: { int old = p->pos; p->pos = clampPos(p->pos + (int)wp); if (old != p->pos) redraw(); return old; }
    case PBM_GETPOS: return p->pos;
    case PBM_SETSTEP: { int old = p->step; p->step = (int)wp; return old; }
    case PBM_STEPIT: {
        int old = p->pos;
        int n = p->pos + p->step;
        // Going past the end wraps round and keeps the excess: from 95 with step 10 and a range of
        // 0 to 100, the sum 105 becomes 5. Landing exactly on 100 stays there until the next step.
        // The clamp afterwards catches steps larger than the range and negative ones.
        if (n > p->hi) n = p->lo + (n - p->hi);
        p->pos = clampPos(n);
        redraw();
        return old;
    }
    case PBM_SETBARCOLOR: { COLORREF o = p->bar; p->bar = (COLORREF)lp; redraw(); return o; }
    case PBM_SETBKCOLOR: { COLORREF o = p->bk; p->bk = (COLORREF)lp; redraw(); return o; }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        ::GetClientRect(h, &rc);
        CDC* d = CDC::FromHandle(dc);
        d->FillSolidRect(&rc, p->bk == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : p->bk);
        d->Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        RECT in{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
        // An empty range would divide by zero below, so it counts as at least 1.
        int range = std::max(1, p->hi - p->lo);
        COLORREF bc = p->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : p->bar;
        if ((DWORD)GetWindowLongPtr(h, GWL_STYLE) & PBS_VERTICAL) {
            // The product is formed in 64 bits because a wide range could overflow an int. A
            // length of 198 at position 25 of 100 gives 49, rounded down. The vertical bar grows
            // upwards from the bottom, so its top is worked out from its height.
            int hgt = (int)((long long)(in.bottom - in.top) * (p->pos - p->lo) / range);
            d->FillSolidRect(in.left, in.bottom - hgt, in.right - in.left, hgt, bc);
        } else {
            int wdt = (int)((long long)(in.right - in.left) * (p->pos - p->lo) / range);
            d->FillSolidRect(in.left, in.top, wdt, in.bottom - in.top, bc);
        }
        EndPaint(h, &ps);
        return 0;
    }
    default: return defProc(h, msg, wp, lp);
    }
}

// ---- sliders ----
struct SliderCtl : Control {
    // page is the step for Page Up, Page Down and clicks beside the thumb; line is the step for
    // the arrow keys. dragOffset is the distance from the thumb's leading edge to the point where
    // it was grabbed, and has meaning only while dragging.
    int lo = 0, hi = 100, pos = 0, page = 20, line = 1, tic = 1;
    bool dragging = false;
    int dragOffset = 0;
};

static bool sliderVert(HWND h) { return ((DWORD)GetWindowLongPtr(h, GWL_STYLE) & TBS_VERT) != 0; }
// Finds the thumb from the position. The thumb is 10 pixels long, so it travels over the client
// length minus 10: in a width of 210 with a range of 0 to 100, position 25 puts it at 50 to 60.
// Painting and hit testing both use this function and so cannot disagree.
static RECT sliderThumb(HWND h, SliderCtl* s) {
    RECT rc;
    ::GetClientRect(h, &rc);
    int range = std::max(1, s->hi - s->lo);
    if (sliderVert(h)) {
        int len = rc.bottom - 10;
        int y = (int)((long long)len * (s->pos - s->lo) / range);
        return RECT{rc.left + 2, y, rc.right - 2, y + 10};
    }
    int len = rc.right - 10;
    int x = (int)((long long)len * (s->pos - s->lo) / range);
    return RECT{x, rc.top + 2, x + 10, rc.bottom - 2};
}
// The inverse of sliderThumb. The coordinate is the wanted centre of the thumb, hence the 5: in
// the same width of 210, coordinate 55 gives 50 * 100 / 200 = 25. Coordinates beyond the ends are
// clamped to the range, and the length is at least 1 to avoid dividing by zero.
static int sliderPosAt(HWND h, SliderCtl* s, int coord) {
    RECT rc;
    ::GetClientRect(h, &rc);
    int len = std::max(1, (sliderVert(h) ? rc.bottom : rc.right) - 10);
    int v = s->lo + (int)((long long)(coord - 5) * (s->hi - s->lo) / len);
    return std::max(s->lo, std::min(s->hi, v));
}
// The parent receives a scroll message with the slider's handle in lParam, which sets it apart
// from a window's own scroll bar. The position is cut to 16 bits there, so for larger ranges the
// parent should ask with TBM_GETPOS.
static void sliderNotify(HWND h, UINT code, int pos) {
    HWND p = ::GetParent(h);
    if (p) ::SendMessage(p, sliderVert(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, (WORD)pos), (LPARAM)h);
}

LRESULT CALLBACK sliderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = wnd(h);
    auto* s = w ? static_cast<SliderCtl*>(w->ctl.get()) : nullptr;
    if (!s) return defProc(h, msg, wp, lp);
    // All changes of position go through here, so the value sent to the parent is always the
    // clamped one. The notice is sent even when the position did not move, for example at the end
    // of the range.
    auto setPos = [&](int v, bool notify, UINT code) {
        v = std::max(s->lo, std::min(s->hi, v));
        if (v != s->pos) { s->pos = v; ::InvalidateRect(h, nullptr, TRUE); }
        if (notify) sliderNotify(h, code, s->pos);
    };
    switch (msg) {
    case TBM_GETPOS: return s->pos;
    case TBM_SETPOS: setPos((int)lp, false, 0); return 0;
    // Setting the current position again pulls it into the new range without telling the parent.
    case TBM_SETRANGE: s->lo = (short)LOWORD(lp); s->hi = (short)HIWORD(lp); setPos(s->pos, false, 0); return 0;
    case TBM_SETRANGEMIN: s->lo = (int)lp; setPos(s->pos, false, 0); return 0;
    case TBM_SETRANGEMAX: s->hi = (int)lp; setPos(s->pos, false, 0); return 0;
    case TBM_GETRANGEMIN: return s->lo;
    case TBM_GETRANGEMAX: return s->hi;
    case TBM_SETTICFREQ: s->tic = (int)wp; return 0;
    case TBM_SETPAGESIZE: { int o = s->page; s->page = (int)lp; return o; }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: { int o = s->line; s->line = (int)lp; return o; }
    case TBM_GETLINESIZE: return s->line;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        ::SetFocus(h);
        POINT pt{(short)LOWORD(lp), (short)HIWORD(lp)};
        RECT th = sliderThumb(h, s);
        if (PtInRect(&th, pt)) {
            s->dragging = true;
            // Remembering where the thumb was grabbed stops it from jumping to centre itself under
            // the pointer when the drag starts.
            s->dragOffset = sliderVert(h) ? pt.y - th.top : pt.x - th.left;
            ::SetCapture(h);
        } else {
            // A click beside the thumb moves one page towards the pointer and does not start a
            // drag. Smaller coordinates mean smaller positions, so the top of a vertical slider is
            // its minimum.
            bool before = sliderVert(h) ? pt.y < th.top : pt.x < th.left;
            setPos(s->pos + (before ? -s->page : s->page), true, before ? TB_PAGEUP : TB_PAGEDOWN);
            sliderNotify(h, TB_ENDTRACK, s->pos);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->dragging) {
            // Turns the pointer into the centre of the thumb. With the thumb at 50 grabbed at 53,
            // the offset is 3; moving to 73 gives 73 - 3 + 5 = 75, which sliderPosAt turns into 35
            // in a width of 210 with a range of 100.
            int c = (sliderVert(h) ? (short)HIWORD(lp) : (short)LOWORD(lp)) - s->dragOffset + 5;
            setPos(sliderPosAt(h, s, c), true, TB_THUMBTRACK);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->dragging) {
            s->dragging = false;
            if (::GetCapture() == h) ::ReleaseCapture();
            // The final position is reported first and the end of tracking second, so a parent
            // that ignores the tracking messages still gets one notice with the result.
            sliderNotify(h, TB_THUMBPOSITION, s->pos);
            sliderNotify(h, TB_ENDTRACK, s->pos);
        }
        return 0;
    // If the capture is lost the drag just stops. The position reached so far remains, and the
    // closing notices are not sent.
    case WM_CAPTURECHANGED: s->dragging = false; return 0;
    case WM_KEYDOWN: {
        int d = 0;
        UINT code = 0;
        switch (wp) {
        case VK_LEFT: case VK_UP: d = -s->line; code = TB_LINEUP; break;
        case VK_RIGHT: case VK_DOWN: d = s->line; code = TB_LINEDOWN; break;
        case VK_PRIOR: d = -s->page; code = TB_PAGEUP; break;
        case VK_NEXT: d = s->page; code = TB_PAGEDOWN; break;
        // Home and End go straight to a limit and return early because they need no step. All
        // handled keys finish with TB_ENDTRACK; other keys send nothing.
        case VK_HOME: setPos(s->lo, true, TB_TOP); sliderNotify(h, TB_ENDTRACK, s->pos); return 0;
        case VK_END: setPos(s->hi, true, TB_BOTTOM); sliderNotify(h, TB_ENDTRACK, s->pos); return 0;
        default: return 0;
        }
        setPos(s->pos + d, true, code);
        sliderNotify(h, TB_ENDTRACK, s->pos);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        ::GetClientRect(h, &rc);
        HBRUSH br = ctlColor(h, WM_CTLCOLORSTATIC, dc);
        fillBrush(dc, rc, br);
        CDC* d = CDC::FromHandle(dc);
        // The channel is inset by 5 pixels at each end, half the thumb's length, so that it covers
        // exactly the path of the thumb's centre.
        if (sliderVert(h)) d->Draw3dRect((rc.right - 4) / 2, 5, 4, rc.bottom - 10, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        else d->Draw3dRect(5, (rc.bottom - 4) / 2, rc.right - 10, 4, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        RECT th = sliderThumb(h, s);
        FillRect(dc, &th, GetSysColorBrush(COLOR_BTNFACE));
        frame3d(dc, th, false);
        EndPaint(h, &ps);
        return 0;
    }
    default: return defProc(h, msg, wp, lp);
    }
}

// ---- tab controls ----
struct TabItem {
    // The text is the item's own copy, so the caller's buffer need not live on. An image of -1
    // means none, and data is a value kept for the program.
    std::wstring text;
    int image = -1;
    LPARAM data = 0;
};
struct TabCtl : Control {
    std::vector<TabItem> items;
    // The selected index, or -1 while there are no items. The image list is the program's and is
    // only referenced.
    int cur = -1;
    HIMAGELIST il = nullptr;
};

static int tabHeight(HWND h) {
    HDC dc = ::GetDC(h);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    ::ReleaseDC(h, dc);
    // The height of the tab row follows the window's font: a text height of 16 gives 24. Painting,
    // hit testing and TCM_ADJUSTRECT all use this value and must agree on it.
    return tm.tmHeight + 8;
}

// Positions are not stored. The widths of all tabs up to i are added up on each call, so text and
// image changes need no extra bookkeeping. With texts of 30 and 40 pixels and no images, the first
// tab spans 2 to 48 and the second 48 to 104. A negative index gives an empty rectangle.
static RECT tabItemRect(HWND h, TabCtl* t, int i) {
    HDC dc = ::GetDC(h);
    int x = 2;
    int th = tabHeight(h);
    RECT r{0, 0, 0, 0};
    for (int k = 0; k <= i && k < (int)t->items.size(); ++k) {
        SIZE sz;
        GetTextExtentPoint32(dc, t->items[k].text.c_str(), (int)t->items[k].text.size(), &sz);
        // The 18 pixels for an image must match the shift of the text in WM_PAINT. They are added
        // only if the item has an image and a list is set.
        int w = sz.cx + 16 + (t->items[k].image >= 0 && t->il ? 18 : 0);
        r = RECT{x, 2, x + w, th};
        x += w;
    }
    ::ReleaseDC(h, dc);
    return r;
}

static void tabSelect(HWND h, TabCtl* t, int i, bool notify) {
    // An index outside the items is ignored, so the arrow keys stop at the first and last tab.
    // Selecting the current tab again sends no notices.
    if (i == t->cur || i < 0 || i >= (int)t->items.size()) return;
    // The parent is asked before anything changes, and a non-zero answer keeps the old tab.
    // TCN_SELCHANGE follows only after the index is updated, so the handler can read the new
    // selection.
    if (notify && notifyParentNM(h, TCN_SELCHANGING, nullptr)) return;
    t->cur = i;
    ::InvalidateRect(h, nullptr, TRUE);
    if (notify) notifyParentNM(h, TCN_SELCHANGE, nullptr);
}

LRESULT CALLBACK tabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = wnd(h);
    auto* t = w ? static_cast<TabCtl*>(w->ctl.get()) : nullptr;
    if (!t) return defProc(h, msg, wp, lp);
    switch (msg) {
    case TCM_INSERTITEM: {
        auto* it = reinterpret_cast<TCITEM*>(lp);
        if (!it) return -1;
        // The index is clamped: a negative one inserts at the front and one past the end appends.
        // The index actually used is returned.
        int i = std::max(0, std::min((int)wp, (int)t->items.size()));
        TabItem ti;
        if ((it->mask & TCIF_TEXT) && it->pszText) ti.text = it->pszText;
        if (it->mask & TCIF_IMAGE) ti.image = it->iImage;
        if (it->mask & TCIF_PARAM) ti.data = it->lParam;
        t->items.insert(t->items.begin() + i, ti);
        // The first item becomes the selected one. Later, an item inserted at or before the
        // selection moves the index up, so the same tab stays selected: with tab 1 selected,
        // inserting at 0 makes it 2. No notice is sent in either case.
        if (t->cur < 0) t->cur = 0;
        else if (i <= t->cur && t->items.size() > 1) ++t->cur;
        ::InvalidateRect(h, nullptr, TRUE);
        return i;
    }
    case TCM_DELETEITEM:
        if ((int)wp < 0 || wp >= t->items.size()) return FALSE;
        t->items.erase(t->items.begin() + (int)wp);
        // Keeps the index inside the list after the last tab was removed; when no items remain it
        // becomes -1.
        if (t->cur >= (int)t->items.size()) t->cur = (int)t->items.size() - 1;
        ::InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_DELETEALLITEMS: t->items.clear(); t->cur = -1; ::InvalidateRect(h, nullptr, TRUE); return TRUE;
    case TCM_GETITEMCOUNT: return (LRESULT)t->items.size();
    case TCM_GETCURSEL: case TCM_GETCURFOCUS: return t->cur;
    case TCM_SETCURSEL: case TCM_SETCURFOCUS: {
        int old = t->cur;
        // An invalid index changes nothing and returns -1. Unlike a click, this message changes
        // the tab without TCN_SELCHANGING or TCN_SELCHANGE, so the program must switch its pages
        // itself.
        if ((int)wp < 0 || wp >= t->items.size()) return -1;
        t->cur = (int)wp;
        ::InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_GETITEMRECT:
        if ((int)wp < 0 || wp >= t->items.size() || !lp) return FALSE;
        *reinterpret_cast<RECT*>(lp) = tabItemRect(h, t, (int)wp);
        return TRUE;
    case TCM_GETITEM: case TCM_SETITEM: {
        auto* it = reinterpret_cast<TCITEM*>(lp);
        if (!it || (int)wp < 0 || wp >= t->items.size()) return FALSE;
        TabItem& ti = t->items[wp];
        if (msg == TCM_GETITEM) {
            if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0) {
                // One place is kept for the terminator: with room for 4 characters, "Settings" is
                // returned as "Set".
                size_t n = std::min<size_t>(ti.text.size(), (size_t)it->cchTextMax - 1);
                wmemcpy(it->pszText, ti.text.data(), n);
                it->pszText[n] = 0;
            }
            if (it->mask & TCIF_IMAGE) it->iImage = ti.image;
            if (it->mask & TCIF_PARAM) it->lParam = ti.data;
        } else {
            // Only the fields named in the mask are replaced; the rest of the item is kept.
            if ((it->mask & TCIF_TEXT) && it->pszText) ti.text = it->pszText;
            if (it->mask & TCIF_IMAGE) ti.image = it->iImage;
            if (it->mask & TCIF_PARAM) ti.data = it->lParam;
            ::InvalidateRect(h, nullptr, TRUE);
        }
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        RECT* r = reinterpret_cast<RECT*>(lp);
        if (!r) return 0;
        int th = tabHeight(h);
        // A non-zero wp goes from the page area to the size of the whole control; zero goes the
        // other way. With a tab height of 24, a control of 200 by 100 at the origin leaves a page
        // from 2 to 198 across and from 26 to 98 down. The two directions undo each other exactly.
        if (wp) { r->top -= th + 2; r->left -= 2; r->right += 2; r->bottom += 2; }
        else { r->top += th + 2; r->left += 2; r->right -= 2; r->bottom -= 2; }
        return 0;
    }
    case TCM_SETIMAGELIST: { LRESULT o = (LRESULT)t->il; t->il = (HIMAGELIST)lp; return o; }
    case TCM_GETIMAGELIST: return (LRESULT)t->il;
    case TCM_HITTEST: {
        // This local structure is laid over the caller's memory, so its order and field types must
        // match what callers pass.
        struct HT { POINT pt; UINT flags; };
        auto* ht = reinterpret_cast<HT*>(lp);
        if (!ht) return -1;
        for (int i = 0; i < (int)t->items.size(); ++i) {
            RECT r = tabItemRect(h, t, i);
            if (PtInRect(&r, ht->pt)) { ht->flags = 6; return i; }
        }
        ht->flags = 1;
        return -1;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        ::SetFocus(h);
        POINT pt{(short)LOWORD(lp), (short)HIWORD(lp)};
        for (int i = 0; i < (int)t->items.size(); ++i) {
            RECT r = tabItemRect(h, t, i);
            if (PtInRect(&r, pt)) { tabSelect(h, t, i, true); break; }
        }
        // The click notice follows the selection notices and is sent even if no tab was hit or the
        // parent refused the change.
        notifyParentNM(h, NM_CLICK, nullptr);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_LEFT) tabSelect(h, t, t->cur - 1, true);
        else if (wp == VK_RIGHT) tabSelect(h, t, t->cur + 1, true);
        return 0;
    // The selected tab shows a focus rectangle, so gaining or losing the focus needs a repaint.
    case WM_SETFOCUS: case WM_KILLFOCUS: ::InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        ::GetClientRect(h, &rc);
        HBRUSH br = ctlColor(h, WM_CTLCOLORDLG, dc);
        // If the parent supplies no brush, the button face colour is used, so the area behind the
        // tabs is still painted.
        fillBrush(dc, rc, br ? br : GetSysColorBrush(COLOR_BTNFACE));
        int th = tabHeight(h);
        RECT body{0, th, rc.right, rc.bottom};
        CDC* d = CDC::FromHandle(dc);
        d->Draw3dRect(&body, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        SetBkMode(dc, TRANSPARENT);
        for (int i = 0; i < (int)t->items.size(); ++i) {
            RECT r = tabItemRect(h, t, i);
            bool sel = i == t->cur;
            // The selected tab grows by 2 pixels and reaches one row further down than the others.
            // With a height of 24, the top line of the body lies in row 24; the selected tab
            // covers that row and so looks joined to its page.
            if (sel) InflateRect(&r, 2, 2);
            r.bottom = th + (sel ? 1 : 0);
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            d->FillSolidRect(r.left, r.top, r.right - r.left, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
            d->FillSolidRect(r.left, r.top, 1, r.bottom - r.top, GetSysColor(COLOR_BTNHIGHLIGHT));
            d->FillSolidRect(r.right - 1, r.top, 1, r.bottom - r.top, GetSysColor(COLOR_3DDKSHADOW));
            RECT tr = r;
            if (t->items[i].image >= 0 && t->il) {
                // The image is centred for a height of 16 pixels. The text area then loses the
                // same 18 pixels that tabItemRect added to the width.
                ImageList_Draw(t->il, t->items[i].image, dc, tr.left + 4, tr.top + (tr.bottom - tr.top - 16) / 2, ILD_TRANSPARENT);
                tr.left += 18;
            }
            SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            DrawText(dc, t->items[i].text.c_str(), (int)t->items[i].text.size(), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            if (sel && ::GetFocus() == h) {
                RECT f = r;
                InflateRect(&f, -3, -3);
                DrawFocusRect(dc, &f);
            }
        }
        EndPaint(h, &ps);
        return 0;
    }
    default: return defProc(h, msg, wp, lp);
    }
}

// ---- the factory ----
WNDPROC classProc(WKind k) {
    // Must stay in step with makeControl: the procedures cast the window's control object to their
    // own type without a check, so a kind paired with the wrong object would read foreign memory.
    // Kinds without an entry get the default procedure.
    switch (k) {
    case WKind::Button: return &buttonProc;
    case WKind::Static: return &staticProc;
    case WKind::Edit: return &editProc;
    case WKind::Combo: return &comboProc;
    case WKind::ListView: return &listProc;
    case WKind::Header: return &headerProc;
    case WKind::Tab: return &tabProc;
    case WKind::Progress: return &progressProc;
    case WKind::Slider: return &sliderProc;
    case WKind::IpAddress: return &ipProc;
    case WKind::Dialog: return &dlgProc;
    default: return &defProc;
    }
}

std::unique_ptr<Control> makeControl(WKind k) {
    // Creates the state object that the matching procedure from classProc expects. The kinds
    // listed together are passed on to makeControl2. Others, such as dialogs, get null because
    // they have no entry here.
    switch (k) {
    case WKind::Button: return std::make_unique<ButtonCtl>();
    case WKind::Static: return std::make_unique<StaticCtl>();
    case WKind::Progress: return std::make_unique<ProgressCtl>();
    case WKind::Slider: return std::make_unique<SliderCtl>();
    case WKind::Tab: return std::make_unique<TabCtl>();
    case WKind::Edit: case WKind::Combo: case WKind::ListView: case WKind::Header: case WKind::IpAddress:
        return makeControl2(k);
    default: return nullptr;
    }
}

}  // namespace uiimpl

// ---- class-library wrappers ----
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
// Lets a button class draw itself: the parent's WM_DRAWITEM ends up in the virtual DrawItem. The
// base version is empty, so an owner-drawn button shows nothing unless a derived class overrides
// it. The message counts as handled either way.
BOOL CButton::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* res) {
    if (msg == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (res) *res = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(msg, wp, lp, res);
}
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
BOOL CStatic::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* res) {
    // The same route as for buttons, used by statics of type SS_OWNERDRAW.
    if (msg == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
        if (res) *res = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(msg, wp, lp, res);
}
CImageList* CTabCtrl::SetImageList(CImageList* il) {
    // A null list sends a null handle, which removes the images. The result wraps the list that
    // was set before. The tab control does not repaint on this message.
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TCM_SETIMAGELIST, 0, (LPARAM)(il ? il->m_hImageList : nullptr)));
}
LONG CTabCtrl::InsertItem(int i, LPCTSTR text) {
    TCITEM it{};
    it.mask = TCIF_TEXT;
    // The cast only satisfies the structure's type. Inserting reads the text and copies it into
    // the item, so literals and temporary strings may be passed; a null text gives an empty
    // caption.
    it.pszText = const_cast<LPTSTR>(text);
    return InsertItem(i, &it);
}
