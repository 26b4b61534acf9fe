// Dialogs: templates and their loader, modal and modeless dialogs, dialog
// navigation (Enter, Esc, Tab), dialog items and data exchange.
#include <QFontMetrics>

#include <map>

#include "wnd_impl.h"

using namespace uiimpl;

namespace {
// The map is built on first use and never freed, so a template can be registered during static
// initialisation and looked up as late as program exit.
std::map<UINT, const DLGTEMPLATEEX*>& templates() {
    static auto* m = new std::map<UINT, const DLGTEMPLATEEX*>();
    return *m;
}
DLGTEXTRESOLVER g_resolver = nullptr;
// Hands the procedure from CreateDialogParam to createFromTemplate; being per thread, two threads
// making dialogs at once cannot take each other's procedure.
thread_local DLGPROC t_pendingProc = nullptr;
thread_local LPARAM t_pendingParam = 0;
// Guards both templates() and dlgProcs(). It is not recursive, so no dialog code may be called
// while it is held.
std::mutex g_tplMu;
// One entry for each dialog made with a procedure, added in createFromTemplate and removed at
// WM_NCDESTROY, so that a reused handle does not inherit an old procedure.
std::map<HWND, std::pair<DLGPROC, LPARAM>>& dlgProcs() {
    static auto* m = new std::map<HWND, std::pair<DLGPROC, LPARAM>>();
    return *m;
}

LPCTSTR kindClass(DLGITEMKIND k, LPCTSTR custom) {
    switch (k) {
    case DLGK_STATIC: return WC_STATIC;
    case DLGK_BUTTON: return WC_BUTTON;
    case DLGK_EDIT: return WC_EDIT;
    case DLGK_COMBOBOX: return WC_COMBOBOX;
    case DLGK_LISTVIEW: return WC_LISTVIEW;
    case DLGK_TAB: return WC_TABCONTROL;
    case DLGK_PROGRESS: return PROGRESS_CLASS;
    case DLGK_SLIDER: return TRACKBAR_CLASS;
    case DLGK_IPADDRESS: return WC_IPADDRESS;
    case DLGK_HEADER: return WC_HEADER;
    case DLGK_CUSTOM: return custom;
    }
    return WC_STATIC;
}

// Owner-drawn buttons count as push buttons here, so Enter presses them. DM_SETDEFID tests the
// exact type as well, because changing their style would end the owner drawing.
bool isPushButton(HWND h) {
    auto w = wnd(h);
    if (!w || w->kind != WKind::Button) return false;
    DWORD t = (DWORD)GetWindowLongPtr(h, GWL_STYLE) & BS_TYPEMASK;
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW;
}
}  // namespace

// Keeps the pointer, not a copy, so the template must outlive every lookup. Registering an id
// again replaces the earlier template.
void RegisterDialogTemplate(const DLGTEMPLATEEX* t) {
    if (!t) return;
    std::lock_guard<std::mutex> g(g_tplMu);
    templates()[t->id] = t;
}

const DLGTEMPLATEEX* FindDialogTemplate(UINT id) {
    std::lock_guard<std::mutex> g(g_tplMu);
    auto it = templates().find(id);
    return it == templates().end() ? nullptr : it->second;
}

void SetDialogTextResolver(DLGTEXTRESOLVER fn) { g_resolver = fn; }

namespace uiimpl {

bool isDialog(HWND h) {
    auto w = wnd(h);
    return w && w->kind == WKind::Dialog;
}

// A null control is not among the tab stops, so the walk answers with the first one, or with null
// when the dialog has none.
static HWND firstTabStop(HWND dlg) { return GetNextDlgTabItem(dlg, nullptr, FALSE); }

// The default behaviour of every dialog. One made with a DLGPROC offers it each message first; one
// with a CDialog gets here through m_pfnSuper, for what the object leaves over.
LRESULT CALLBACK dlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    {
        DLGPROC p = nullptr;
        {
            // The pointer is copied and the lock released before the call, since the procedure may
            // create or destroy dialogs, which takes the same mutex.
            std::lock_guard<std::mutex> g(g_tplMu);
            auto it = dlgProcs().find(h);
            if (it != dlgProcs().end()) p = it->second.first;
        }
        // WM_NCDESTROY goes past the procedure, otherwise a nonzero answer would skip the clean-up
        // below. The result of a colour message is read as a brush handle, so TRUE must not be
        // returned for it.
        if (p && msg != WM_NCDESTROY && p(h, msg, wp, lp)) return msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSTATIC ? 0 : TRUE;
    }
    // Looked up only now because the procedure may have destroyed the window; w and d can
    // therefore be null in the cases below.
    auto w = wnd(h);
    DialogState* d = w ? w->dlg : nullptr;
    switch (msg) {
    case DM_GETDEFID: return d ? MAKELONG(d->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (d) {
            // The old default button loses its look before the new one gains it, so two never show
            // it together. The id is recorded even when no control carries it.
            HWND old = ::GetDlgItem(h, (int)d->defId);
            if (old && isPushButton(old) && ((DWORD)GetWindowLongPtr(old, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                ::SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            d->defId = (UINT)wp;
            HWND nb = ::GetDlgItem(h, (int)wp);
            if (nb && isPushButton(nb) && ((DWORD)GetWindowLongPtr(nb, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON)
                ::SendMessage(nb, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        return TRUE;
    case WM_NEXTDLGCTL: {
        HWND target;
        // A nonzero low word of lp makes wp the window to focus; otherwise wp is a direction,
        // nonzero meaning backwards from the current focus.
        if (LOWORD(lp)) target = (HWND)wp;
        else target = GetNextDlgTabItem(h, ::GetFocus(), wp != 0);
        if (target) ::SetFocus(target);
        return 0;
    }
    case WM_SETFOCUS: {
        // The remembered control may have been destroyed or moved to another parent since, so it
        // is checked before use; the first tab stop stands in for it.
        HWND t = d && d->focusSaved && IsWindow(d->focusSaved) && ::IsChild(h, d->focusSaved) ? d->focusSaved : firstTabStop(h);
        if (t) ::SetFocus(t);
        return 0;
    }
    case WM_CLOSE: {
        // Closing counts as pressing Cancel: a disabled Cancel button blocks it, while a dialog
        // without that button still gets the command, with a null control handle.
        HWND cancel = ::GetDlgItem(h, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) return 0;
        ::PostMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
        return 0;
    }
    case WM_COMMAND:
        // A dialog without an object of its own ends on OK and Cancel.
        if (w && !w->cwnd && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) && HIWORD(wp) == BN_CLICKED) {
            bool hasProc;
            {
                // A dialog with a procedure must call EndDialog itself. The lock ends with this
                // block, before EndDialog sends further messages.
                std::lock_guard<std::mutex> g(g_tplMu);
                hasProc = dlgProcs().count(h) > 0;
            }
            if (!hasProc) ::EndDialog(h, LOWORD(wp));
        }
        return 0;
    // TRUE tells createFromTemplate to place the initial focus.
    case WM_INITDIALOG: return TRUE;
    case WM_NCDESTROY: {
        {
            std::lock_guard<std::mutex> g(g_tplMu);
            dlgProcs().erase(h);
        }
        DialogState* ds = w ? w->dlg : nullptr;
        // The state is detached before defProc runs and deleted after it, so code reached from
        // there finds null, which the modal loops take as the end of the dialog.
        if (w) w->dlg = nullptr;
        LRESULT r = defProc(h, msg, wp, lp);
        delete ds;
        return r;
    }
    default: return defProc(h, msg, wp, lp);
    }
}

// Makes the window of a template and its controls; sends WM_INITDIALOG.
HWND createFromTemplate(const DLGTEMPLATEEX* t, HWND parent, CWnd* obj, LPARAM initParam, bool modal) {
    if (!t) return nullptr;
    bool child = (t->style & WS_CHILD) != 0;
    HFONT font = nullptr;
    if (t->fontFace || t->pointSize > 0) {
        LOGFONT lf{};
        // A negative height asks for the character height at 96 dots per inch: 9 points give -12,
        // and the fallback of 8 points gives -11 after rounding.
        lf.lfHeight = -MulDiv(t->pointSize > 0 ? t->pointSize : 8, 96, 72);
        lf.lfWeight = FW_NORMAL;
        // The structure was zeroed, so copying one character less than the field holds leaves a
        // terminator after a long name.
        if (t->fontFace) wcsncpy(lf.lfFaceName, t->fontFace, LF_FACESIZE - 1);
        font = CreateFontIndirect(&lf);
    } else {
        font = defaultGuiFont();
    }
    // Dialog base units from the font: average width of the letters, and the height.
    int bx = 6, by = 13;
    {
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, font);
        SIZE sz;
        const wchar_t* letters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        GetTextExtentPoint32(dc, letters, 52, &sz);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        // Rounds the average of 52 letters to the nearest pixel: a width of 364 gives 364 / 26 =
        // 14, then (14 + 1) / 2 = 7. The minimum of 1 keeps controls from collapsing to nothing.
        bx = std::max<int>(1, (sz.cx / 26 + 1) / 2);
        by = std::max<int>(1, tm.tmHeight);
        DeleteDC(dc);
    }
    // Template rectangles hold width and height in right and bottom; the result holds edges. With
    // bx 7 and by 16, {8, 16, 40, 12} becomes x 14, y 32, width 70, height 24, thus {14, 32, 84,
    // 56}.
    auto conv = [&](const RECT& r) -> RECT {
        if (!t->dialogUnits) return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
        int x = MulDiv(r.left, bx, 4), y = MulDiv(r.top, by, 8);
        int w = MulDiv(r.right, bx, 4), h = MulDiv(r.bottom, by, 8);
        return RECT{x, y, x + w, y + h};
    };
    RECT dr = conv(t->rect);
    // The window starts hidden and is shown at the end, after its controls exist and WM_INITDIALOG
    // has run, so a half-filled dialog does not appear.
    DWORD style = t->style & ~WS_VISIBLE;
    if (!child && parent) {
        // Positions are relative to the owner's client area unless the template says otherwise.
        if (!(t->style & DS_ABSALIGN)) {
            POINT o{0, 0};
            ::ClientToScreen(parent, &o);
            OffsetRect(&dr, o.x, o.y);
        }
    }
    CREATESTRUCT cs{};
    cs.lpCreateParams = (LPVOID)initParam;
    cs.hwndParent = parent;
    cs.x = dr.left;
    cs.y = dr.top;
    cs.cx = dr.right - dr.left;
    cs.cy = dr.bottom - dr.top;
    cs.style = (LONG)style;
    cs.dwExStyle = t->exStyle;
    cs.lpszName = t->caption;
    cs.lpszClass = WC_DIALOG;
    // With an object, messages enter through AfxWndProc and fall back to dlgProc by way of
    // m_pfnSuper; without one, dlgProc is the window procedure itself.
    HWND h = createWindow(cs, WKind::Dialog, obj ? &AfxWndProc : &dlgProc, obj, nullptr, false);
    if (!h) return nullptr;
    if (obj) obj->m_pfnSuper = &dlgProc;
    // Taken and cleared before any control is made or WM_INITDIALOG is sent, so a dialog created
    // from within those steps does not pick up this procedure.
    if (t_pendingProc) {
        std::lock_guard<std::mutex> g(g_tplMu);
        dlgProcs()[h] = {t_pendingProc, t_pendingParam};
        t_pendingProc = nullptr;
    }
    auto w = wnd(h);
    // Owned by the window and deleted at WM_NCDESTROY. It is attached before the create messages
    // go out, so their handlers already find it.
    auto* ds = new DialogState();
    ds->modal = modal;
    ds->dluX = bx;
    ds->dluY = by;
    w->dlg = ds;
    w->font = font;
    if (obj) obj->PreSubclassWindow();
    if (!sendCreateMessages(h, cs)) return nullptr;
    for (size_t i = 0; i < t->itemCount; ++i) {
        const DLGITEMTEMPLATEEX& it = t->items[i];
        RECT r = conv(it.rect);
        CString text = it.text ? it.text : L"";
        // A text id takes precedence over the literal text, but only while a resolver is set;
        // without one the literal stays.
        if (it.textId && g_resolver) text = g_resolver(t->id, it.id, it.textId);
        DWORD st = it.style | WS_CHILD | (it.hidden ? 0 : WS_VISIBLE);
        LPCTSTR cls = kindClass(it.kind, it.className);
        HWND c = CreateWindowEx(it.exStyle, cls, text, st, r.left, r.top, r.right - r.left, r.bottom - r.top, h,
                                (HMENU)(intptr_t)it.id, nullptr, nullptr);
        // A control that cannot be made is left out and the rest of the dialog is still built, so
        // later lookups of its id give null.
        if (!c) continue;
        ::SendMessage(c, WM_SETFONT, (WPARAM)font, FALSE);
        // With several default buttons in one template, the last one becomes the answer to
        // DM_GETDEFID.
        if (it.kind == DLGK_BUTTON && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) ds->defId = (UINT)it.id;
    }
    if (t->menuId) ::SetMenu(h, ::LoadMenu(nullptr, MAKEINTRESOURCE(t->menuId)));
    HWND first = firstTabStop(h);
    // A zero answer means the handler has set the focus itself, so it is left alone. The handler
    // may also have destroyed the dialog, and ds with it, hence the IsWindow test before ds is
    // touched.
    if (::SendMessage(h, WM_INITDIALOG, (WPARAM)first, initParam) && IsWindow(h)) {
        // Searched again because the handler may have hidden, disabled or added controls. A
        // modeless dialog that stays hidden only remembers the control, and WM_SETFOCUS uses it
        // later.
        HWND f = firstTabStop(h);
        if (f && (t->style & WS_VISIBLE || modal)) ::SetFocus(f);
        else if (f) ds->focusSaved = f;
    }
    if (!IsWindow(h)) return nullptr;
    // Done before the window is shown, so it does not jump on screen.
    if (!child && (t->style & DS_CENTER)) CWnd::FromHandle(h)->CenterWindow();
    if (t->style & WS_VISIBLE) ::ShowWindow(h, SW_SHOW);
    return h;
}

}  // namespace uiimpl

// ---- plain calls ----
static const DLGTEMPLATEEX* templateOf(LPCTSTR name) {
    // Templates are registered by number only, so a name that is a real string finds nothing and
    // the callers report failure.
    if (!IS_INTRESOURCE(name)) return nullptr;
    return FindDialogTemplate((UINT)(uintptr_t)name);
}

HWND CreateDialogParam(HINSTANCE, LPCTSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    const DLGTEMPLATEEX* t = templateOf(name);
    if (!t) return nullptr;
    // The procedure must see WM_INITDIALOG, so it is known before the window exists.
    t_pendingProc = proc;
    t_pendingParam = param;
    HWND h = createFromTemplate(t, parent, nullptr, param, false);
    // Cleared again in case creation failed before the procedure was taken; otherwise the next
    // dialog on this thread would get it.
    t_pendingProc = nullptr;
    return h;
}

// Blocks until the dialog ends and returns the value given to EndDialog, or -1 when the dialog
// could not be made or the program is quitting.
INT_PTR DialogBoxParam(HINSTANCE inst, LPCTSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    HWND owner = parent ? GetAncestorTopLevel(parent) : nullptr;
    // Only an owner disabled here is enabled again. For a dialog opened over another modal one, an
    // owner that was already disabled stays so for the outer dialog.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    HWND h = CreateDialogParam(inst, name, parent, proc, param);
    if (!h) {
        if (ownerWasEnabled) EnableWindow(owner, TRUE);
        return -1;
    }
    auto w = wnd(h);
    // CreateDialogParam makes every dialog modeless; the flag makes EndDialog enable the owner and
    // wake the loop below.
    if (w->dlg) w->dlg->modal = true;
    ::ShowWindow(h, SW_SHOW);
    // The window is looked up afresh at each test, so the loop also ends when the dialog is
    // destroyed without EndDialog.
    runModal([h] { auto ww = wnd(h); return !ww || !ww->dlg || ww->dlg->ended; });
    INT_PTR r = g_quit ? -1 : (w->dlg ? w->dlg->result : -1);
    // Enabled before the dialog is destroyed, because a disabled window cannot be activated and
    // another program's window could come forward instead.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (IsWindow(h)) ::DestroyWindow(h);
    return r;
}

// Records the result and hides the window but does not destroy it: DialogBoxParam and DoModal do
// that once their loop returns, and a modeless dialog is left to its creator.
BOOL EndDialog(HWND h, INT_PTR result) {
    auto w = wnd(h);
    if (!w || !w->dlg) return FALSE;
    w->dlg->ended = true;
    w->dlg->result = result;
    if (w->dlg->modal) {
        // The owner comes back before the dialog goes, so the focus can return to it.
        HWND owner = GetOwnerWindow(h);
        if (owner && !IsWindowEnabled(owner)) EnableWindow(owner, TRUE);
        ::ShowWindow(h, SW_HIDE);
        // The ended flag is set by now, so the woken loop sees it when it tests its condition.
        wakeModal();
    } else {
        ::ShowWindow(h, SW_HIDE);
    }
    return TRUE;
}

namespace {
// Windows whose controls belong to their dialog's keyboard walk: pages (child dialogs), the
// tab control that holds them, and windows marked as control parents.
bool walksInto(HWND c) {
    auto w = uiimpl::wnd(c);
    // Only child windows qualify, which also stops the climb in dialogRoot at a top-level dialog.
    if (!w || !w->child) return false;
    DWORD ex = (DWORD)GetWindowLongPtr(c, GWL_EXSTYLE);
    return (ex & WS_EX_CONTROLPARENT) || w->kind == uiimpl::WKind::Dialog || w->kind == uiimpl::WKind::Tab;
}

// Appends the stops depth first, a container ahead of its contents. A hidden or disabled container
// is skipped together with everything inside it.
void collectTabStops(HWND parent, std::vector<HWND>& stops) {
    for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        // The control's own visibility: while a dialog is still hidden (WM_INITDIALOG)
        // its first tab stop must still be found.
        auto w = uiimpl::wnd(c);
        if (!w || !w->visible || !IsWindowEnabled(c)) continue;
        if ((DWORD)GetWindowLongPtr(c, GWL_STYLE) & WS_TABSTOP) stops.push_back(c);
        if (walksInto(c)) collectTabStops(c, stops);
    }
}

// The dialog whose walk a page's keys take part in: the outermost dialog reached through pages.
HWND dialogRoot(HWND dlg) {
    HWND root = dlg;
    // From a page in a tab control the climb goes page, tab control, dialog. The root moves only
    // at dialogs, so the tab control is passed through without becoming one.
    for (HWND h = dlg; walksInto(h);) {
        h = ::GetParent(h);
        if (uiimpl::isDialog(h)) root = h;
    }
    return root;
}
}  // namespace

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
    std::vector<HWND> stops;
    collectTabStops(dlg, stops);
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), ctl);
    // A control that is no stop, or null, enters the ring at its end when going backwards and at
    // its start otherwise.
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    size_t i = (size_t)(it - stops.begin());
    // The walk wraps round. With three stops, going back from index 0 gives (0 + 3 - 1) % 3 = 2;
    // adding the size first keeps the unsigned index from going below zero.
    return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) { return GetNextDlgTabItem(dlg, ctl, previous); }

// TRUE means the key was used up and the caller must not dispatch the message; FALSE leaves it to
// the focused control.
BOOL IsDialogMessage(HWND dlg, LPMSG m) {
    if (!m || !dlg || !(m->hwnd == dlg || ::IsChild(dlg, m->hwnd))) return FALSE;
    // Keys typed on a page act on the outermost dialog, so Tab walks across pages and Enter and
    // Esc reach its buttons.
    dlg = dialogRoot(dlg);
    if (m->message != WM_KEYDOWN && m->message != WM_CHAR) return FALSE;
    UINT vk = (UINT)m->wParam;
    bool isKeyChar = m->message == WM_CHAR && (vk == '\r' || vk == 0x1B || vk == '\t');
    if (m->message == WM_CHAR && !isKeyChar) return FALSE;
    if (m->message == WM_KEYDOWN && vk != VK_RETURN && vk != VK_ESCAPE && vk != VK_TAB) return FALSE;
    // The character is turned back into its key, so the control is asked the same question for
    // both messages and the two are treated alike.
    if (m->message == WM_CHAR) vk = vk == '\r' ? VK_RETURN : vk == 0x1B ? VK_ESCAPE : VK_TAB;
    HWND focus = ::GetFocus();
    UINT code = 0;
    // The focused control may claim keys for itself, such as Tab or Enter in a multi-line edit;
    // its answer comes before any navigation.
    if (focus && (focus == dlg || ::IsChild(dlg, focus))) code = (UINT)::SendMessage(focus, WM_GETDLGCODE, vk, (LPARAM)m);
    if (code & DLGC_WANTALLKEYS) return FALSE;
    if (vk == VK_TAB && (code & DLGC_WANTTAB)) return FALSE;
    if (m->message == WM_CHAR) return TRUE;   // the key-down did the work
    switch (vk) {
    case VK_TAB: {
        bool shift = GetKeyState(VK_SHIFT) < 0;
        HWND next = GetNextDlgTabItem(dlg, focus, shift);
        if (next) ::SetFocus(next);
        return TRUE;
    }
    case VK_RETURN: {
        // A focused push button takes Enter ahead of the default button.
        if (focus && isPushButton(focus) && ::IsChild(dlg, focus)) {
            ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(focus), BN_CLICKED), (LPARAM)focus);
            return TRUE;
        }
        DWORD def = (DWORD)::SendMessage(dlg, DM_GETDEFID, 0, 0);
        // A dialog that reports no default button gets IDOK, so Enter works as OK even without a
        // button of that id.
        UINT id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        HWND b = ::GetDlgItem(dlg, (int)id);
        if (b && !IsWindowEnabled(b)) { MessageBeep(0); return TRUE; }
        ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b);
        return TRUE;
    }
    case VK_ESCAPE: {
        HWND b = ::GetDlgItem(dlg, IDCANCEL);
        // The key is still used up when Cancel is disabled, so it does not reach the focused
        // control.
        if (b && !IsWindowEnabled(b)) return TRUE;
        ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)b);
        return TRUE;
    }
    default: return FALSE;
    }
}

// Converts all four edges in place, unlike the template rectangles, which hold sizes. A window
// without dialog state uses units of 6 by 13: a right edge of 50 becomes 75.
BOOL MapDialogRect(HWND dlg, LPRECT r) {
    auto w = wnd(dlg);
    if (!w || !r) return FALSE;
    int bx = w->dlg ? w->dlg->dluX : 6, by = w->dlg ? w->dlg->dluY : 13;
    r->left = MulDiv(r->left, bx, 4);
    r->right = MulDiv(r->right, bx, 4);
    r->top = MulDiv(r->top, by, 8);
    r->bottom = MulDiv(r->bottom, by, 8);
    return TRUE;
}

// ---- dialog items ----
BOOL SetDlgItemText(HWND dlg, int id, LPCTSTR text) {
    HWND h = ::GetDlgItem(dlg, id);
    if (!h) return FALSE;
    ::SendMessage(h, WM_SETTEXT, 0, (LPARAM)(text ? text : L""));
    return TRUE;
}

UINT GetDlgItemText(HWND dlg, int id, LPTSTR buf, int n) {
    HWND h = ::GetDlgItem(dlg, id);
    // A usable buffer is terminated even when the control is missing, so GetDlgItemInt can parse
    // it without a check.
    if (!h || !buf || n <= 0) { if (buf && n > 0) buf[0] = 0; return 0; }
    return (UINT)::SendMessage(h, WM_GETTEXT, n, (LPARAM)buf);
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT v, BOOL isSigned) {
    wchar_t b[32];
    // The flag only chooses how the same bits are read: 0xFFFFFFFF is written as -1 when signed
    // and as 4294967295 otherwise.
    if (isSigned) swprintf(b, 32, L"%d", (int)v);
    else swprintf(b, 32, L"%u", v);
    return SetDlgItemText(dlg, id, b);
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned) {
    wchar_t b[64];
    GetDlgItemText(dlg, id, b, 64);
    wchar_t* end = nullptr;
    const wchar_t* s = b;
    while (*s == L' ') ++s;
    long long v = isSigned ? wcstoll(s, &end, 10) : (long long)wcstoull(s, &end, 10);
    // At least one digit must have been read, and only spaces may follow the number: " 12 " gives
    // 12, while "12a" and an empty text fail.
    bool good = end && end != s;
    while (good && *end == L' ') ++end;
    good = good && *end == 0;
    if (ok) *ok = good;
    // Failure also returns 0, so a caller that must tell it from a real zero has to pass ok.
    return good ? (UINT)v : 0;
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) { return ::SendDlgItemMessage(dlg, id, BM_SETCHECK, check, 0) == 0; }
UINT IsDlgButtonChecked(HWND dlg, int id) { return (UINT)::SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0); }
BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
    // Every id of the range is visited, so the ids of a group must be consecutive. Missing ones
    // are passed over, and a check outside the range clears the whole group.
    for (int id = first; id <= last; ++id) ::SendDlgItemMessage(dlg, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND h = ::GetDlgItem(dlg, id);
    return h ? ::SendMessage(h, msg, wp, lp) : 0;
}

// ---- data exchange ----
HWND CDataExchange::PrepareCtrl(int id) {
    m_idLastControl = id;
    return ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
}
// Marks the exchange as failed but returns normally; the caller has to stop by itself, as
// ddxNumber does.
void CDataExchange::Fail() { m_idLastControl = -1; }

void DDX_Text(CDataExchange* dx, int id, CString& v) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) CWnd::FromHandle(h)->GetWindowText(v);
    else CWnd::FromHandle(h)->SetWindowText(v);
}
template <class T> static void ddxNumber(CDataExchange* dx, int id, T& v, bool isSigned) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        BOOL ok = FALSE;
        UINT r = GetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, &ok, isSigned);
        // The variable keeps its former value when the text is not a number.
        if (!ok) { dx->Fail(); return; }
        // The step through int keeps the sign where T is wider than UINT: -1 arrives as 0xFFFFFFFF
        // and would become 4294967295 in a 64-bit long.
        v = isSigned ? (T)(int)r : (T)r;
    } else {
        SetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, (UINT)v, isSigned);
    }
}
void DDX_Text(CDataExchange* dx, int id, int& v) { ddxNumber(dx, id, v, true); }
void DDX_Text(CDataExchange* dx, int id, UINT& v) { ddxNumber(dx, id, v, false); }
void DDX_Text(CDataExchange* dx, int id, long& v) { ddxNumber(dx, id, v, true); }
void DDX_Check(CDataExchange* dx, int id, int& v) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) v = (int)::SendMessage(h, BM_GETCHECK, 0, 0);
    else ::SendMessage(h, BM_SETCHECK, (WPARAM)v, 0);
}
void DDX_Radio(CDataExchange* dx, int id, int& v) {
    // The group runs from this button to the next control with WS_GROUP.
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    // Stays -1 when no button of the group is checked. In the other direction, a v of -1 matches
    // no index and clears them all.
    if (dx->m_bSaveAndValidate) v = -1;
    int i = 0;
    for (HWND c = h; c; c = ::GetWindow(c, GW_HWNDNEXT), ++i) {
        if (c != h && ((DWORD)GetWindowLongPtr(c, GWL_STYLE) & WS_GROUP)) break;
        auto w = wnd(c);
        // The loop adds one even on continue, so the decrement leaves the index unchanged. For
        // radio, label, radio, the second radio button gets index 1, not 2.
        if (!w || w->kind != WKind::Button) { --i; continue; }
        DWORD t = (DWORD)GetWindowLongPtr(c, GWL_STYLE) & BS_TYPEMASK;
        if (t != BS_RADIOBUTTON && t != BS_AUTORADIOBUTTON && t != BS_OWNERDRAW) { --i; continue; }
        if (dx->m_bSaveAndValidate) {
            if (::SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED) v = i;
        } else {
            ::SendMessage(c, BM_SETCHECK, i == v ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) index = (int)::SendMessage(h, CB_GETCURSEL, 0, 0);
    else ::SendMessage(h, CB_SETCURSEL, (WPARAM)index, 0);
}
void DDX_CBString(CDataExchange* dx, int id, CString& v) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        CWnd::FromHandle(h)->GetWindowText(v);
    } else {
        // The search starts before the first entry and wants the whole string. Text not in the
        // list goes into the control as typed text instead.
        int i = (int)::SendMessage(h, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCTSTR)v);
        if (i >= 0) ::SendMessage(h, CB_SETCURSEL, i, 0);
        else CWnd::FromHandle(h)->SetWindowText(v);
    }
}
void DDX_Control(CDataExchange* dx, int id, CWnd& c) {
    // Attaches on the first exchange only and does so in either direction; later exchanges find
    // the handle set and leave the object as it is.
    if (c.m_hWnd) return;
    HWND h = dx->PrepareCtrl(id);
    if (h) c.SubclassWindow(h);
}
void DDV_MaxChars(CDataExchange* dx, const CString& v, int maxChars) {
    // Checks only on the way out of the controls. It tests the variable, so it must come after the
    // DDX_Text that fills it.
    if (dx->m_bSaveAndValidate && v.GetLength() > maxChars) dx->Fail();
}

// ---- CDialog ----
CDialog::CDialog() = default;
CDialog::CDialog(UINT id, CWnd* parent) : m_nIDHelp(id), m_pParentWnd(parent), m_lpszTemplateName(MAKEINTRESOURCE(id)) {}
CDialog::CDialog(LPCTSTR name, CWnd* parent) : m_pParentWnd(parent), m_lpszTemplateName(name) {
    if (IS_INTRESOURCE(name)) m_nIDHelp = (UINT)(uintptr_t)name;
}
CDialog::~CDialog() = default;

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOKCommand)
    ON_COMMAND(IDCANCEL, OnCancelCommand)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// Fills the controls from the members. An override that sets the focus itself must return FALSE,
// or createFromTemplate moves it to the first tab stop.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // If the exchange fails, the dialog stays open with the user's input.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
    // Kept in the object too, because DoModal falls back on it when the dialog's state is already
    // gone.
    m_nModalResult = result;
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::Create(UINT id, CWnd* parent) {
    m_nIDHelp = id;
    m_lpszTemplateName = MAKEINTRESOURCE(id);
    return CreateIndirect(FindDialogTemplate(id), parent);
}

BOOL CDialog::Create(LPCTSTR name, CWnd* parent) {
    if (!IS_INTRESOURCE(name)) return FALSE;
    return Create((UINT)(uintptr_t)name, parent);
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATEEX* t, CWnd* parent) {
    // An object holds one window at a time, so a second Create is refused until the first is gone;
    // an unknown id arrives here as a null template.
    if (!t || m_hWnd) return FALSE;
    m_pParentWnd = parent;
    m_bModal = false;
    HWND p = parent ? parent->m_hWnd : nullptr;
    if (!p && !(t->style & WS_CHILD)) {
        CWnd* main = AfxGetMainWnd();
        // An unowned dialog belongs to the main window, unless this dialog is the main window
        // itself.
        if (main && main != this) p = main->m_hWnd;
    }
    return createFromTemplate(t, p, this, 0, false) != nullptr;
}

INT_PTR CDialog::DoModal() {
    const DLGTEMPLATEEX* t = m_lpszTemplateName ? templateOf(m_lpszTemplateName) : nullptr;
    if (!t) return -1;
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!parent) {
        CWnd* main = AfxGetMainWnd();
        if (main && main->m_hWnd && IsWindow(main->m_hWnd)) parent = main->m_hWnd;
    }
    HWND owner = parent ? GetAncestorTopLevel(parent) : nullptr;
    bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
    m_bModal = true;
    // Reset so that an object shown a second time cannot return the result of its first run.
    m_nModalResult = -1;
    HWND h = createFromTemplate(t, parent, this, 0, true);
    if (!h) {
        if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
        return -1;
    }
    auto w = wnd(h);
    // OnInitDialog may already have called EndDialog; the dialog is then neither shown nor run,
    // and its result is returned at once.
    bool ended = w->dlg && w->dlg->ended;
    if (!ended) {
        // A template placed at 0, 0 is taken as having no position of its own and is centred as
        // well.
        if (!(t->style & WS_CHILD) && (t->style & DS_CENTER || (t->rect.left == 0 && t->rect.top == 0))) CenterWindow();
        ::ShowWindow(h, SW_SHOW);
        runModal([h] { auto ww = wnd(h); return !ww || !ww->dlg || ww->dlg->ended; });
    }
    // A result already given to EndDialog counts even while the program is quitting; -1 is for a
    // dialog that the quit cut short.
    INT_PTR r = g_quit && !(w->dlg && w->dlg->ended) ? -1 : (w->dlg ? w->dlg->result : m_nModalResult);
    if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
    if (IsWindow(h)) ::DestroyWindow(h);
    // Handlers run during the loop may have destroyed the owner, so it is tested again before
    // activation.
    if (owner && IsWindow(owner) && ownerWasEnabled) ::SetActiveWindow(owner);
    m_bModal = false;
    return r;
}

BOOL CDialog::PreTranslateMessage(MSG* m) {
    // Only keyboard messages go to the dialog walk; the rest are dispatched as usual.
    if (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST) return ::IsDialogMessage(m_hWnd, m);
    return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT id, int code, WPARAM wp, LPARAM lp, LRESULT* res) {
    return CWnd::OnCmdMsg(id, code, wp, lp, res);
}

void CDialog::SetDefID(UINT id) { ::SendMessage(m_hWnd, DM_SETDEFID, id, 0); }
DWORD CDialog::GetDefID() const { return (DWORD)::SendMessage(m_hWnd, DM_GETDEFID, 0, 0); }
void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
// The TRUE in lp marks wp as a window handle; the two calls above leave lp at 0, so there wp is a
// direction.
void CDialog::GotoDlgCtrl(CWnd* c) { if (c) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, (WPARAM)c->m_hWnd, TRUE); }
