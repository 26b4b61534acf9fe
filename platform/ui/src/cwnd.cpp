// CWnd, message maps and reflection, and the window's device contexts.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <map>
#include <vector>

#include "wnd_impl.h"

using namespace uiimpl;

// ---- message maps ----
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The entry with a null pfn ends the table, and DispatchMsgMap stops there. This map has no
    // base map, so it also ends the walk for the classes above it.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks from the object's own class map towards the base maps, and the first entry that fits
// decides the outcome. The value searched for is lookup, while msg is what the handler receives,
// so a reflected or thread message can be found under a marked number and still arrive with its
// plain one. TRUE means a handler ran and accepted the message; res may be null.
BOOL CCmdTarget::DispatchMsgMap(UINT msg, UINT code, UINT id, WPARAM wp, LPARAM lp, LRESULT* res, UINT lookup) {
    bool coded = lookup == WM_COMMAND || lookup == WM_NOTIFY || lookup == AFX_REFLECT + WM_COMMAND ||
                 lookup == AFX_REFLECT + WM_NOTIFY;
    for (const AFX_MSGMAP* m = GetMessageMap(); m; m = m->pfnGetBaseMap ? m->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = m->lpEntries; e && e->pfn; ++e) {
            // The number of a registered message is known only at run time, so the entry holds a
            // pointer to it. Requiring lookup to equal msg keeps these entries out of reflected
            // and thread lookups.
            if (e->nMessage == AFX_REGISTERED) {
                if (!e->pRegMsg || *e->pRegMsg != msg || lookup != msg) continue;
            } else if (e->nMessage != lookup) {
                continue;
            }
            // Command and notify entries must also fit the code and an inclusive id range: an
            // entry for ids 100 to 110 takes 105 and passes over 111. Reflected lookups come with
            // id 0, so their entries need a range that includes 0.
            if (coded && (e->nCode != code || id < e->nID || id > e->nLastID)) continue;
            LRESULT r = 0;
            if (e->pfn(this, msg, wp, lp, &r)) {
                if (res) *res = r;
                return TRUE;
            }
            // A handler that declines ends the search. Later entries and base maps are not tried,
            // and the caller falls back to its default path.
            return FALSE;
        }
        // A map that names itself as its own base would otherwise keep the loop running forever.
        if (!m->pfnGetBaseMap || m->pfnGetBaseMap() == m) break;
    }
    return FALSE;
}

// Takes only messages posted to the thread, which have no window. The first lookup carries the
// thread mark and cannot match a registered entry, because those need lookup and msg to be equal;
// hence the second, unmarked lookup.
BOOL AfxDispatchThreadMessage(CCmdTarget* t, MSG* m) {
    if (!t || !m || m->hwnd) return FALSE;
    LRESULT r = 0;
    if (t->DispatchMsgMap(m->message, 0, 0, m->wParam, m->lParam, &r, AFX_THREADMSG | m->message)) return TRUE;
    return t->DispatchMsgMap(m->message, 0, 0, m->wParam, m->lParam, &r, m->message);   // registered ones
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, WPARAM wp, LPARAM lp, LRESULT* res) {
    return DispatchMsgMap(WM_COMMAND, (UINT)code, id, wp, lp, res, WM_COMMAND);
}

// The three calls share one counter interface in the application object: 1 begins, -1 ends and 0
// restores without changing the nesting. Without an application object they do nothing.
void CCmdTarget::BeginWaitCursor() { if (AfxGetApp()) AfxGetApp()->DoWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { if (AfxGetApp()) AfxGetApp()->DoWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { if (AfxGetApp()) AfxGetApp()->DoWaitCursor(0); }

// ---- current message ----
namespace {
// Messages now being handled on this thread, innermost last. It is a stack because a handler can
// send another message before it returns, and the outer one must be current again afterwards.
thread_local std::vector<MSG> t_msgs;
// Pushes and pops in step with the C++ scope, so the stack stays balanced even when a handler
// leaves by an exception. Time and cursor position are stored as zero.
struct MsgScope {
    MsgScope(HWND h, UINT m, WPARAM w, LPARAM l) { t_msgs.push_back(MSG{h, m, w, l, 0, {0, 0}}); }
    ~MsgScope() { t_msgs.pop_back(); }
};
// Guards the map of temporary objects for handles that wnd() does not know.
std::mutex g_foreignMu;
std::map<HWND, CWnd*>& foreignTemps() {
    // Allocated once and never deleted, so the map is still usable while other static objects are
    // being destroyed.
    static auto* m = new std::map<HWND, CWnd*>();
    return *m;
}
}  // namespace

// Leads from a window handle to its C++ object. Without an attached object the message goes
// straight to defProc; otherwise it becomes the current message and goes through WindowProc.
LRESULT CALLBACK AfxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto w = wnd(h);
    CWnd* c = w ? w->cwnd : nullptr;
    if (!c) return defProc(h, msg, wp, lp);
    if (msg == WM_PAINT) {
        std::lock_guard<std::recursive_mutex> g(lock());
        // Cleared before the handler runs, so the flag is reset even if the handler never calls
        // BeginPaint.
        w->paintQueued = false;
    }
    LRESULT r;
    {
        MsgScope scope(h, msg, wp, lp);
        r = c->WindowProc(msg, wp, lp);
    }
    // The handler has already seen this message with m_hWnd still valid. Now the link is cut on
    // both sides, and PostNcDestroy comes last because an override may delete the object; c must
    // not be used after it.
    if (msg == WM_NCDESTROY) {
        onNcDestroy(h);
        w->cwnd = nullptr;
        c->m_hWnd = nullptr;
        c->PostNcDestroy();
    }
    return r;
}

WNDPROC CWnd::GetAfxWndProc() { return &AfxWndProc; }

// The main window of the current thread wins; the application's is the fallback when the thread
// has none. The result can be null.
CWnd* AfxGetMainWnd() {
    if (CWinThread* t = AfxGetThread()) if (t->m_pMainWnd) return t->m_pMainWnd;
    if (CWinApp* a = AfxGetApp()) return a->m_pMainWnd;
    return nullptr;
}

// ---- CWnd ----
CWnd::CWnd() = default;
// These objects only carry special z-order handles in m_hWnd, so that SetWindowPos can read them
// like any other window object.
const CWnd CWnd::wndTop(Special{}, HWND_TOP);
const CWnd CWnd::wndBottom(Special{}, HWND_BOTTOM);
const CWnd CWnd::wndTopMost(Special{}, HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(Special{}, HWND_NOTOPMOST);

CWnd::~CWnd() {
    // A temporary object merely refers to a window and must not destroy it. The check on w->cwnd
    // also leaves the window alone when another object is attached to it.
    if (m_hWnd && !m_bTemporary) {
        auto w = wnd(m_hWnd);
        if (w && w->cwnd == this) {
            // Destroys the window only on the thread that owns it. The derived part of the object
            // is already gone here, so virtual calls made during this destruction reach CWnd's
            // versions; a class that needs its own handlers must destroy the window earlier.
            if (w->thread == GetCurrentThreadId()) ::DestroyWindow(m_hWnd);
            else {
                // On another thread the window lives on without this object, so the link is
                // cleared and its former procedure takes over the messages.
                w->cwnd = nullptr;
                SetWindowProc(m_hWnd, m_pfnSuper ? m_pfnSuper : &defProc);
            }
        }
    }
}

HWND CWnd::GetSafeHwnd() const {
    const CWnd* self = this;
    // A compiler may assume that this is never null and drop the test below. Passing the pointer
    // through an empty asm statement hides where it came from, so the test stays.
    asm volatile("" : "+r"(self));   // callers may use a null object, as the class library allows
    return self ? self->m_hWnd : nullptr;
}

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// Returns only an object that was attached or created for the window and never makes a temporary
// one, so null is a normal answer.
CWnd* CWnd::FromHandlePermanent(HWND h) {
    auto w = wnd(h);
    return w ? w->cwnd : nullptr;
}

// A temporary object of the control's own class, so that casting it to that class is sound.
static CWnd* newTemp(WKind k) {
    switch (k) {
    case WKind::Button: return new CButton();
    case WKind::Static: return new CStatic();
    case WKind::Edit: return new CEdit();
    case WKind::Combo: return new CComboBox();
    case WKind::ListView: return new CListCtrl();
    case WKind::Header: return new CHeaderCtrl();
    case WKind::Tab: return new CTabCtrl();
    case WKind::Progress: return new CProgressCtrl();
    case WKind::Slider: return new CSliderCtrl();
    case WKind::IpAddress: return new CIPAddressCtrl();
    case WKind::ScrollBar: return new CScrollBar();
    default: return new CWnd();
    }
}

// Prefers the attached object, then a cached temporary one. Repeated calls for a window without an
// attached object give the same temporary pointer, which the caller must not delete.
CWnd* CWnd::FromHandle(HWND h) {
    if (!h) return nullptr;
    auto w = wnd(h);
    if (w) {
        if (w->cwnd) return w->cwnd;
        // Two threads asking at once must not both create a temporary object, so the test and the
        // creation happen under one lock.
        std::lock_guard<std::recursive_mutex> g(lock());
        if (!w->temp) {
            w->temp = newTemp(w->kind);
            w->temp->m_hWnd = h;
            w->temp->m_bTemporary = true;
        }
        return w->temp;
    }
    std::lock_guard<std::mutex> g(g_foreignMu);
    // Indexing inserts a null slot for a new handle, and the reference lets the code below fill it
    // without a second search.
    CWnd*& t = foreignTemps()[h];
    if (!t) {
        t = new CWnd();
        t->m_hWnd = h;
        t->m_bTemporary = true;
    }
    return t;
}

// Only links the object and the window; the window procedure stays as it is. It fails for an
// unknown handle and for a window that already has an object, even if that object is this one.
BOOL CWnd::Attach(HWND h) {
    auto w = wnd(h);
    if (!w || w->cwnd) return FALSE;
    m_hWnd = h;
    w->cwnd = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    // The back link is cleared only if it points here, so detaching a temporary object does not
    // cut off the permanent one.
    if (auto w = wnd(h)) if (w->cwnd == this) w->cwnd = nullptr;
    m_hWnd = nullptr;
    return h;
}

// The object is attached before the procedure is replaced, because AfxWndProc finds it through
// that link. PreSubclassWindow runs in between, with m_hWnd valid but the old procedure still in
// place.
BOOL CWnd::SubclassWindow(HWND h) {
    auto w = wnd(h);
    if (!w || (w->cwnd && w->cwnd != this)) return FALSE;
    if (!Attach(h)) return FALSE;
    PreSubclassWindow();
    WNDPROC old = SetWindowProc(h, &AfxWndProc);
    // Saving AfxWndProc as the parent procedure would send default handling back into this object.
    // In that case the class procedure of the window's kind is used, unless one is already stored.
    if (old != &AfxWndProc) m_pfnSuper = old;
    if (!m_pfnSuper) m_pfnSuper = classProc(w->kind);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    HWND h = ::GetDlgItem(parent->m_hWnd, (int)id);
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    HWND h = m_hWnd;
    if (!h) return nullptr;
    // The former procedure goes back before the link is dropped. The window itself survives, and
    // its handle is returned to the caller.
    SetWindowProc(h, m_pfnSuper ? m_pfnSuper : &defProc);
    m_pfnSuper = nullptr;
    return Detach();
}

// An override may change the creation data in place, or return FALSE to stop CreateEx before a
// window exists.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::Create(LPCTSTR cls, LPCTSTR title, DWORD style, const RECT& r, CWnd* parent, UINT id, void*) {
    return CreateEx(0, cls, title, style | WS_CHILD, r, parent, id, nullptr);
}

// Turns the edges into position and size: left 10 and right 110 become x 10 and width 100. The
// control id travels in the menu argument, as a child window has no menu.
BOOL CWnd::CreateEx(DWORD ex, LPCTSTR cls, LPCTSTR title, DWORD style, const RECT& r, CWnd* parent, UINT id, LPVOID param) {
    return CreateEx(ex, cls, title, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    parent ? parent->m_hWnd : nullptr, (HMENU)(uintptr_t)id, param);
}

BOOL CWnd::CreateEx(DWORD ex, LPCTSTR cls, LPCTSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                    HMENU idOrMenu, LPVOID param) {
    if (m_hWnd) return FALSE;
    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hMenu = idOrMenu;
    cs.hwndParent = parent;
    cs.x = x; cs.y = y; cs.cx = cx; cs.cy = cy;
    cs.style = (LONG)style;
    cs.lpszName = title;
    cs.lpszClass = cls;
    cs.dwExStyle = ex;
    if (!PreCreateWindow(cs)) return FALSE;
    // A class may be given as a small integer instead of a string. That value cannot be read as
    // text, so it is treated as an empty name.
    std::wstring c = cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass) ? cs.lpszClass : L"";
    WKind kind = kindFromClass(c);
    // A registered class supplies its own procedure and, as kind is passed by address, can also
    // change the kind. Only without one does the built-in procedure for the kind apply.
    WNDPROC super = registeredProc(c, &kind);
    if (!super) super = classProc(kind);
    m_pfnSuper = super;
    // m_pfnSuper is set before this call so that a message arriving during creation already has a
    // default procedure to go to.
    HWND h = createWindow(cs, kind, &AfxWndProc, this, makeControl(kind), false);
    if (!h) { m_pfnSuper = nullptr; return FALSE; }
    // The override sees a valid window before the creation messages are sent, the same point at
    // which SubclassWindow callers can prepare the control.
    PreSubclassWindow();
    if (!sendCreateMessages(h, cs)) return FALSE;
    // For a child window the same field holds the control id, so it is used as a menu only for
    // other windows.
    if (!(cs.style & WS_CHILD) && cs.hMenu) ::SetMenu(h, cs.hMenu);
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
void CWnd::CalcWindowRect(LPRECT r, UINT) { ::AdjustWindowRectEx(r, GetStyle(), ::GetMenu(m_hWnd) != nullptr, GetExStyle()); }

// The message maps come first; DefWindowProc runs only when no handler accepted the message.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (!OnWndMsg(msg, wp, lp, &r)) r = DefWindowProc(msg, wp, lp);
    return r;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Calling AfxWndProc from here would lead back to WindowProc and recurse without end, so that
    // value is treated like a missing procedure.
    if (m_pfnSuper && m_pfnSuper != &AfxWndProc) return CallWindowProc(m_pfnSuper, m_hWnd, msg, wp, lp);
    return defProc(m_hWnd, msg, wp, lp);
}

// Runs default handling with the parameters the message arrived with, so values a handler has
// changed in its own arguments have no effect. Outside message handling it returns 0.
LRESULT CWnd::Default() {
    if (t_msgs.empty()) return 0;
    // Copied, because default handling can send further messages, and pushing those may move the
    // vector's storage.
    MSG m = t_msgs.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// The pointer leads into the message stack and may become invalid as soon as another message is
// pushed or this one ends.
const MSG* CWnd::GetCurrentMessage() { return t_msgs.empty() ? nullptr : &t_msgs.back(); }

static BOOL reflectTo(HWND child, UINT msg, WPARAM wp, LPARAM lp, LRESULT* res) {
    // Only a permanent object can have handlers of its own, so there is no point in creating a
    // temporary one here.
    CWnd* c = CWnd::FromHandlePermanent(child);
    if (!c) return FALSE;
    return c->OnChildNotify(msg, wp, lp, res);
}

BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* res) {
    if (t_msgs.empty()) return FALSE;
    MSG m = t_msgs.back();
    return reflectTo(child, m.message, m.wParam, m.lParam, res);
}

// TRUE stops the message with *res as its result; FALSE sends it on to DefWindowProc. For colour,
// drawing and scroll messages this window's own map is asked before the child's, whereas OnCommand
// and OnNotify ask the child first.
BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* res) {
    switch (msg) {
    case WM_COMMAND:
        if (OnCommand(wp, lp)) { *res = 0; return TRUE; }
        return FALSE;
    case WM_NOTIFY: {
        LRESULT r = 0;
        if (OnNotify(wp, lp, &r)) { *res = r; return TRUE; }
        return FALSE;
    }
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        // The colour messages share one map entry under WM_CTLCOLOR. The real number is still
        // passed as msg, so the kind of control is not lost.
        if (DispatchMsgMap(msg, 0, 0, wp, lp, res, WM_CTLCOLOR)) return TRUE;
        // lp names the window being coloured. When that is this window itself, there is no child
        // to reflect to.
        if ((HWND)lp != m_hWnd && reflectTo((HWND)lp, msg, wp, lp, res)) return TRUE;
        return FALSE;
    case WM_DRAWITEM:
        if (DispatchMsgMap(msg, 0, 0, wp, lp, res, WM_DRAWITEM)) return TRUE;
        if (lp && reflectTo(reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem, msg, wp, lp, res)) { *res = TRUE; return TRUE; }
        return FALSE;
    case WM_HSCROLL: case WM_VSCROLL:
        if (DispatchMsgMap(msg, 0, 0, wp, lp, res, msg)) return TRUE;
        // lp is zero when the window's own scroll bar sent the message, and then there is no
        // control to reflect to.
        if (lp && reflectTo((HWND)lp, msg, wp, lp, res)) return TRUE;
        return FALSE;
    default:
        return DispatchMsgMap(msg, 0, 0, wp, lp, res, msg);
    }
}

BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp) {
    HWND ctl = (HWND)lp;
    UINT id = LOWORD(wp);
    int code = HIWORD(wp);
    LRESULT r = 0;
    if (ctl && ctl != m_hWnd && reflectTo(ctl, WM_COMMAND, wp, lp, &r)) return TRUE;
    // Accelerators arrive with 1 in the high word and menus with 0. Clearing it lets one entry
    // serve both: wp 0x00010065 becomes id 101 with code 0.
    if (!ctl) code = 0;   // menus and accelerators
    return OnCmdMsg(id, code, wp, lp, &r);
}

BOOL CWnd::OnNotify(WPARAM wp, LPARAM lp, LRESULT* res) {
    NMHDR* h = reinterpret_cast<NMHDR*>(lp);
    if (!h) return FALSE;
    // The sending control gets the first chance; if it accepts, the parent's map is never
    // consulted.
    if (h->hwndFrom && h->hwndFrom != m_hWnd && reflectTo(h->hwndFrom, WM_NOTIFY, wp, lp, res)) return TRUE;
    return DispatchMsgMap(WM_NOTIFY, h->code, (UINT)h->idFrom, wp, lp, res, WM_NOTIFY);
}

BOOL CWnd::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* res) { return ReflectChildNotify(msg, wp, lp, res); }

// Looks the message up in the control's own map under its number plus AFX_REFLECT, which keeps
// reflected handlers apart from those for messages of the control's own children. The id is 0
// because the control is already known.
BOOL CWnd::ReflectChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* res) {
    switch (msg) {
    case WM_COMMAND: return DispatchMsgMap(msg, HIWORD(wp), 0, wp, lp, res, AFX_REFLECT + WM_COMMAND);
    case WM_NOTIFY: {
        NMHDR* h = reinterpret_cast<NMHDR*>(lp);
        return h && DispatchMsgMap(msg, h->code, 0, wp, lp, res, AFX_REFLECT + WM_NOTIFY);
    }
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        return DispatchMsgMap(msg, 0, 0, wp, lp, res, AFX_REFLECT + WM_CTLCOLOR);
    default: return DispatchMsgMap(msg, 0, 0, wp, lp, res, AFX_REFLECT + msg);
    }
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers the message to the target window and then to its parents, until one of them consumes it.
// Windows without a permanent object are passed over, stop itself still gets its turn, and the
// walk does not go beyond the first window that is not a child.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* m) {
    for (HWND h = m->hwnd; h; ) {
        CWnd* c = FromHandlePermanent(h);
        if (c && c->PreTranslateMessage(m)) return TRUE;
        if (h == stop) break;
        if (!(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;
        h = ::GetParent(h);
    }
    return FALSE;
}

// Bit 0 of m_nFlags is set while the modal loop should go on.
BOOL CWnd::ContinueModal() { return (m_nFlags & 1) != 0; }
void CWnd::EndModalLoop(int result) {
    // The result is stored before the flag is cleared, so the loop finds it ready when it ends.
    // The wake-up makes a waiting loop test its condition again.
    m_nModalResult = result;
    m_nFlags &= ~1;
    wakeModal();
}
int CWnd::RunModalLoop(DWORD) {
    m_nFlags |= 1;
    // The loop also ends when the window is destroyed without EndModalLoop, and the result is then
    // whatever m_nModalResult last held.
    runModal([this] { return !ContinueModal() || !m_hWnd; });
    m_nFlags &= ~1;
    return m_nModalResult;
}

// ---- state ----
DWORD CWnd::GetStyle() const { return (DWORD)GetWindowLongPtr(m_hWnd, GWL_STYLE); }
DWORD CWnd::GetExStyle() const { return (DWORD)GetWindowLongPtr(m_hWnd, GWL_EXSTYLE); }

BOOL CWnd::ModifyStyle(HWND h, DWORD remove, DWORD add, UINT flags) {
    DWORD s = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    // Removal comes before addition, so a bit named in both ends up set: 0x50 with 0x10 removed
    // and 0x01 added gives 0x41. If nothing changes, FALSE is returned and no redraw follows.
    DWORD n = (s & ~remove) | add;
    if (n == s) return FALSE;
    SetWindowLongPtr(h, GWL_STYLE, (LONG_PTR)n);
    if (auto w = wnd(h)) {
        // The control is updated on the GUI thread. The handle is looked up again there because
        // the window may no longer exist by then.
        runOnGui([h] { auto ww = wnd(h); if (ww && ww->ctl) ww->ctl->styleChanged(ww.get()); });
        invalidate(w.get(), nullptr, true);
    }
    if (flags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return ModifyStyle(m_hWnd, remove, add, flags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    DWORD s = GetExStyle();
    DWORD n = (s & ~remove) | add;
    if (n == s) return FALSE;
    SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, (LONG_PTR)n);
    // The topmost bit also affects stacking, so when it changes the window is moved into or out of
    // the topmost group.
    if (((s ^ n) & WS_EX_TOPMOST)) ::SetWindowPos(m_hWnd, (n & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

int CWnd::SetDlgCtrlID(int id) { return (int)SetWindowLongPtr(m_hWnd, GWL_ID, id); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* p) {
    HWND np = p ? p->m_hWnd : nullptr;
    HWND old = ::SetParent(m_hWnd, np);
    HWND h = m_hWnd;
    if (auto w = wnd(h)) {
        // Only a child window that moves to a real parent needs its widget placed elsewhere.
        if (w->child && np) {
            runOnGui([h, np] {
                auto ww = wnd(h);
                QWidget* ph = hostOf(np);
                if (!ww || !ww->outer || !ph) return;
                // Qt hides a widget and moves it to the origin when its parent changes, so
                // geometry and visibility are put back afterwards.
                bool vis = ww->visible;
                ww->outer->setParent(ph);
                setWidgetGeometry(ww.get());
                ww->outer->setVisible(vis);
            });
        }
    }
    return FromHandle(old);
}
CWnd* CWnd::GetOwner() const { return FromHandle(GetOwnerWindow(m_hWnd) ? GetOwnerWindow(m_hWnd) : ::GetParent(m_hWnd)); }
void CWnd::SetOwner(CWnd*) {}
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(GetAncestorTopLevel(m_hWnd)); }
CWnd* CWnd::GetParentOwner() const {
    // Climbs until it reaches a window without WS_CHILD, starting with this window itself.
    HWND h = m_hWnd;
    while (h && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return FromHandle(h);
}
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetWindow(m_hWnd, GW_CHILD)); }
CWnd* CWnd::GetLastActivePopup() const { return FromHandle(::GetLastActivePopup(m_hWnd)); }
// Searches depth first, testing a child before its own descendants. With permanentOnly, a matching
// child without a permanent object is not returned, but the search still continues below it.
CWnd* CWnd::GetDescendantWindow(int id, BOOL permanentOnly) const {
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if ((int)::GetDlgCtrlID(c) == id) {
            CWnd* p = FromHandlePermanent(c);
            if (p || !permanentOnly) return p ? p : FromHandle(c);
        }
        if (CWnd* d = FromHandle(c)->GetDescendantWindow(id, permanentOnly)) return d;
    }
    return nullptr;
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, BOOL prev) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, ctl ? ctl->m_hWnd : nullptr, prev));
}

void CWnd::SetWindowText(LPCTSTR text) { ::SendMessage(m_hWnd, WM_SETTEXT, 0, (LPARAM)(text ? text : L"")); }
int CWnd::GetWindowText(LPTSTR buf, int n) const { return (int)::SendMessage(m_hWnd, WM_GETTEXT, n, (LPARAM)buf); }
int CWnd::GetWindowTextLength() const { return (int)::SendMessage(m_hWnd, WM_GETTEXTLENGTH, 0, 0); }
void CWnd::GetWindowText(CString& s) const {
    int n = GetWindowTextLength();
    // One extra character leaves room for the terminator: text of length 5 needs a buffer of 6.
    // The string is then cut to the count actually copied, which may differ from the length asked
    // for earlier.
    std::wstring b((size_t)n + 1, L'\0');
    int got = (int)::SendMessage(m_hWnd, WM_GETTEXT, n + 1, (LPARAM)b.data());
    b.resize((size_t)std::max(0, got));
    s = CString(b);
}
int CWnd::GetDlgItemText(int id, CString& s) const {
    // Emptied first, so that a missing control leaves an empty string instead of the caller's old
    // text.
    s.Empty();
    HWND h = ::GetDlgItem(m_hWnd, id);
    if (!h) return 0;
    FromHandle(h)->GetWindowText(s);
    return s.GetLength();
}
void CWnd::SetFont(CFont* f, BOOL redraw) { ::SendMessage(m_hWnd, WM_SETFONT, (WPARAM)(f ? f->m_hObject : nullptr), redraw); }
CFont* CWnd::GetFont() const { return CFont::FromHandle((HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0)); }
HICON CWnd::SetIcon(HICON i, BOOL big) { return (HICON)::SendMessage(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, (LPARAM)i); }
HICON CWnd::GetIcon(BOOL big) const { return (HICON)::SendMessage(m_hWnd, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0); }
// Tests the ids in ascending order, both ends included, so the group must use consecutive ids. 0
// means that none is checked.
int CWnd::GetCheckedRadioButton(int first, int last) {
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id)) return id;
    return 0;
}

// A RECT has the layout of two points, left-top and right-bottom, which are converted one after
// the other.
void CWnd::ClientToScreen(LPRECT r) const { ::ClientToScreen(m_hWnd, (LPPOINT)r); ::ClientToScreen(m_hWnd, ((LPPOINT)r) + 1); }
void CWnd::ScreenToClient(LPRECT r) const { ::ScreenToClient(m_hWnd, (LPPOINT)r); ::ScreenToClient(m_hWnd, ((LPPOINT)r) + 1); }
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    HWND a = after == (const CWnd*)nullptr ? HWND_TOP : after->m_hWnd;
    // The class library's special objects wndTop, wndTopMost... are plain handles here.
    return ::SetWindowPos(m_hWnd, a, x, y, cx, cy, flags);
}

void CWnd::CenterWindow(CWnd* alt) {
    RECT me;
    ::GetWindowRect(m_hWnd, &me);
    int w = me.right - me.left, h = me.bottom - me.top;
    RECT area;
    bool child = GetStyle() & WS_CHILD;
    HWND center = alt ? alt->m_hWnd : (child ? ::GetParent(m_hWnd) : GetOwnerWindow(m_hWnd));
    // A child is placed in client coordinates, which start at zero: in a parent 400 wide, a child
    // 100 wide goes to x 150.
    if (child) {
        ::GetClientRect(center, &area);
        ::MoveWindow(m_hWnd, (area.right - w) / 2, (area.bottom - h) / 2, w, h, TRUE);
        return;
    }
    // A hidden or minimized owner gives no useful place to centre on, so the work area is used
    // instead.
    if (center && ::IsWindowVisible(center) && !::IsIconic(center)) ::GetWindowRect(center, &area);
    else SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    RECT wa;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0);
    // Keeps the window inside the work area. With an area from 0 to 1920 and a width of 400, x
    // 1700 becomes 1520. The lower limit is applied last, so a window that is too wide keeps its
    // left edge in view.
    x = std::max<int>(wa.left, std::min<int>(x, wa.right - w));
    y = std::max<int>(wa.top, std::min<int>(y, wa.bottom - h));
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The caller owns the returned object and hands it back through ReleaseDC, which also deletes it.
CDC* CWnd::GetDC() {
    HDC h = ::GetDC(m_hWnd);
    if (!h) return nullptr;
    CDC* d = new CDC();
    d->Attach(h);
    return d;
}
CDC* CWnd::GetWindowDC() { return GetDC(); }
int CWnd::ReleaseDC(CDC* dc) {
    if (!dc) return 0;
    // Detaching first leaves the CDC without a handle, so deleting it afterwards does not touch
    // the released context.
    int r = ::ReleaseDC(m_hWnd, dc->Detach());
    delete dc;
    return r;
}
CDC* CWnd::BeginPaint(LPPAINTSTRUCT ps) { return CDC::FromHandle(::BeginPaint(m_hWnd, ps)); }
void CWnd::EndPaint(LPPAINTSTRUCT ps) { ::EndPaint(m_hWnd, ps); }

void CWnd::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CWnd::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
// TRUE in lParam says that wParam is a window handle; the two calls above pass 0 there, and wParam
// then gives the direction.
void CWnd::GotoDlgCtrl(CWnd* c) { if (c) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, (WPARAM)c->m_hWnd, TRUE); }

BOOL CWnd::UpdateData(BOOL save) {
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    // DoDataExchange reports through the exchange object: -1 left in m_idLastControl makes the
    // result FALSE.
    return dx.m_idLastControl != -1;
}
void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM wp, LPARAM lp, BOOL deep, BOOL permanentOnly) {
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!permanentOnly || FromHandlePermanent(c)) ::SendMessage(c, msg, wp, lp);
        // The message just sent may have destroyed the child, so it is checked again before going
        // deeper.
        if (deep && IsWindow(c)) FromHandle(c)->SendMessageToDescendants(msg, wp, lp, deep, permanentOnly);
    }
}

namespace {
// Guards both maps below, which hold scroll values by window handle and bar, apart from the window
// itself.
std::mutex g_scrollMu;
std::map<std::pair<HWND, int>, std::pair<int, int>> g_scrollRange;
std::map<std::pair<HWND, int>, int> g_scrollPos;
}  // namespace
int CWnd::SetScrollPos(int bar, int pos, BOOL) {
    std::lock_guard<std::mutex> g(g_scrollMu);
    // A first call creates the entry with 0, which is then returned as the old position.
    int& p = g_scrollPos[{m_hWnd, bar}];
    int old = p;
    p = pos;
    return old;
}
int CWnd::GetScrollPos(int bar) const {
    std::lock_guard<std::mutex> g(g_scrollMu);
    // Uses find so that merely asking does not add an entry; an unset position reads as 0.
    auto it = g_scrollPos.find({m_hWnd, bar});
    return it == g_scrollPos.end() ? 0 : it->second;
}
void CWnd::SetScrollRange(int bar, int lo, int hi, BOOL) {
    std::lock_guard<std::mutex> g(g_scrollMu);
    g_scrollRange[{m_hWnd, bar}] = {lo, hi};
}
void CWnd::ShowScrollBar(UINT, BOOL) {}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) { return ::MessageBox(m_hWnd, text, caption, type); }

// ---- default handlers ----
int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
// The handlers below that only call Default pass the current message on with its original
// parameters. An override that calls its base version therefore gets default handling, whatever
// arguments it passes.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
// When a parent handles WM_CTLCOLOR in its own map, OnWndMsg does not reflect the message. Calling
// this base version gives the control its chance to choose the brush before default handling.
HBRUSH CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT) {
    LRESULT r = 0;
    if (pWnd && pWnd->m_hWnd != m_hWnd && !t_msgs.empty()) {
        MSG m = t_msgs.back();
        if (reflectTo(pWnd->m_hWnd, m.message, m.wParam, m.lParam, &r)) return (HBRUSH)r;
    }
    (void)pDC;
    return (HBRUSH)Default();
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
    LRESULT r = 0;
    // As with colours, the control that owns the item may draw it itself, and default handling is
    // skipped if it does.
    if (dis && !t_msgs.empty() && reflectTo(dis->hwndItem, WM_DRAWITEM, t_msgs.back().wParam, (LPARAM)dis, &r)) return;
    Default();
}
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }
BOOL CWnd::OnQueryEndSession() { return (BOOL)Default(); }
void CWnd::OnEndSession(BOOL) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return (BOOL)Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
UINT CWnd::OnPowerBroadcast(UINT, LPARAM) { return (UINT)Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
LRESULT CWnd::OnDisplayChange(WPARAM, LPARAM) { return Default(); }

// ---- window device contexts ----

HDC GetDC(HWND h) {
    // Without a particular window, the context draws on its own black image of screen size, so
    // nothing drawn here appears on the real screen.
    if (!h || h == GetDesktopWindow()) {
        auto d = std::make_shared<DcObj>();
        d->type = DcObj::Screen;
        d->screenImg = QImage(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), QImage::Format_RGB32);
        d->screenImg.fill(Qt::black);
        d->st.font = getObj(defaultGuiFont());
        d->st.pen = stockObj(BLACK_PEN);
        d->st.brush = stockObj(WHITE_BRUSH);
        return static_cast<HDC>(addObj(d));
    }
    auto w = wnd(h);
    if (!w) return nullptr;
    // Drawing goes to the window's stored surface, with the whole client area as its region,
    // unlike BeginPaint, which passes the update region.
    HDC dc = newWindowDc(w->surface, QRegion(QRect(QPoint(), w->clientSize())), false);
    if (w->font) SelectObject(dc, w->font);
    return dc;
}
HDC GetWindowDC(HWND h) { return GetDC(h); }
int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

HDC BeginPaint(HWND h, LPPAINTSTRUCT ps) {
    auto w = wnd(h);
    if (!w || !ps) return nullptr;
    QRegion rgn;
    bool erase;
    {
        // Region and erase flag are taken and cleared in one step. Anything invalidated from here
        // on collects in a fresh region and is not lost with this paint.
        std::lock_guard<std::recursive_mutex> g(lock());
        rgn = w->update;
        erase = w->erase;
        w->update = QRegion();
        w->erase = false;
        w->paintQueued = false;
    }
    {
        // A QImage of zero size cannot be painted on, so the surface is at least one pixel each
        // way.
        QSize sz = w->clientSize().expandedTo(QSize(1, 1));
        std::lock_guard<std::mutex> g(w->surface->mu);
        if (w->surface->img.size() != sz) {
            QImage img(sz, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            // Source mode copies the old pixels together with their transparency. What lay outside
            // the old image stays transparent.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, w->surface->img);
            p.end();
            w->surface->img = img;
        }
        if (w->child && erase && !rgn.isEmpty()) {
            // A child starts from nothing, so what its parent drew shows where it draws nothing.
            QPainter p(&w->surface->img);
            // Drawing a transparent colour in the normal mode would change nothing; Clear mode
            // really resets the pixels.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            for (const QRect& r : rgn) p.fillRect(r, Qt::transparent);
        }
    }
    *ps = PAINTSTRUCT{};
    HDC dc = newWindowDc(w->surface, rgn, true);
    if (w->font) SelectObject(dc, w->font);
    ps->hdc = dc;
    ps->rcPaint = rgn.isEmpty() ? RECT{0, 0, 0, 0} : wr(rgn.boundingRect());
    ps->fErase = TRUE;
    // Sent after the surface lock has been released, because the handler draws through dc on that
    // same surface. A nonzero reply means the background is done, so fErase becomes FALSE.
    if (erase) ps->fErase = ::SendMessage(h, WM_ERASEBKGND, (WPARAM)dc, 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    RECT r = ps->rcPaint;
    DeleteDC(ps->hdc);
    QRect q = qr(r);
    // Painting has only changed the stored surface; this asks the host widget to show the painted
    // rectangle. The rectangle is captured by value, so the lambda does not depend on ps.
    runOnGui([h, q] { if (QWidget* host = hostOf(h)) host->update(q); });
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* w) : m_hWnd(w ? w->m_hWnd : nullptr) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
// EndPaint deletes the context through m_ps, so the handle is detached first to keep it from being
// released twice. If BeginPaint gave no context, neither call is made.
CPaintDC::~CPaintDC() { if (m_hDC) { Detach(); ::EndPaint(m_hWnd, &m_ps); } }
CClientDC::CClientDC(CWnd* w) : m_hWnd(w ? w->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }
CClientDC::~CClientDC() { if (m_hDC) ::ReleaseDC(m_hWnd, Detach()); }
CWindowDC::CWindowDC(CWnd* w) : m_hWnd(w ? w->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }
CWindowDC::~CWindowDC() { if (m_hDC) ::ReleaseDC(m_hWnd, Detach()); }
CWnd* CDC::GetWindow() const {
    // Contexts without a window surface, such as the screen context from GetDC, have no window and
    // give null.
    auto d = dc(m_hDC);
    return d && d->surface ? CWnd::FromHandle(d->surface->hwnd) : nullptr;
}
