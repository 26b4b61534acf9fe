/*
 * Keeps the table of page windows and the id of the current page, and looks pages up by id for
 * switching, moving and messaging. A message goes from id to window handle, which must pass
 * IsWindow before delivery. Switching hides the current page, shows the new one, records its id
 * and passes it to the toolbar. The table owns its entries, not the windows they point to.
 */
#include "framework/ModuleWndMgr.h"

#include "framework/Messages.h"

namespace {
const HWND kNoWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
}

CModuleWndMgr::CModuleWndMgr() : m_nCurModule(MODULE_NONE), m_pToolbar(nullptr), m_pfnSelect(nullptr) {}

CModuleWndMgr::~CModuleWndMgr() {
    for (CModuleWnd* m : m_modules) delete m;   // the windows stay with their owners
    m_modules.clear();
}

// Entries keep the order of these calls, which decides the page SwitchToFirstModule takes.
void CModuleWndMgr::AddModule(UINT id, CWnd* wnd) { m_modules.push_back(new CModuleWnd(id, wnd)); }

CModuleWndMgr::CModuleWnd* CModuleWndMgr::FindModule(UINT id) const {
    CModuleCtrl::Instance();
    if (!CModuleCtrl::IsValidModuleId(id)) return nullptr;
    for (CModuleWnd* m : m_modules)
        if (m->m_nModuleId == id) return m;
    return nullptr;
}

CWnd* CModuleWndMgr::GetModuleWnd(UINT id) const {
    CModuleWnd* m = FindModule(id);
    return m ? m->m_pWnd : nullptr;
}

HWND CModuleWndMgr::GetModuleHwnd(UINT id) const {
    CWnd* wnd = GetModuleWnd(id);
    return wnd ? wnd->GetSafeHwnd() : kNoWindow;
}

// Only records the id, unchecked: no window is shown or hidden and the toolbar stays as it is. The
// previous id goes back to the caller.
UINT CModuleWndMgr::SetCurModule(UINT id) {
    UINT previous = m_nCurModule;
    m_nCurModule = id;
    return previous;
}

BOOL CModuleWndMgr::HasCurModule() const { return CModuleCtrl::IsValidModuleId(m_nCurModule); }

BOOL CModuleWndMgr::SwitchModule(UINT id) {
    // An unknown id is turned down before anything changes, so the current page stays visible.
    CModuleWnd* page = FindModule(id);
    if (!page) return FALSE;
    if (HasCurModule()) {
        // Open menus close and mouse capture ends before the page goes.
        CancelModeCurModule();
        if (CWnd* cur = GetCurModuleWnd()) cur->ShowWindow(SW_HIDE);
    }
    // A page added with a null window still becomes current, and the toolbar follows it all the
    // same.
    if (page->m_pWnd) {
        page->m_pWnd->ShowWindow(SW_SHOWNORMAL);
        ::PostMessage(page->m_pWnd->GetSafeHwnd(), WM_MODULE_ACTIVATE, 0, 0);
    }
    m_nCurModule = id;
    UpdateToolbar(id);
    return TRUE;
}

void CModuleWndMgr::SwitchToFirstModule() {
    if (m_modules.empty()) return;
    m_nCurModule = m_modules.front()->m_nModuleId;
    SwitchModule(m_nCurModule);
}

BOOL CModuleWndMgr::ShowCurModule(int showCmd) {
    CWnd* cur = HasCurModule() ? GetCurModuleWnd() : nullptr;
    if (!cur) return FALSE;
    // Unlike SwitchModule, which posts the activation, this method waits until the page has
    // handled it.
    cur->ShowWindow(showCmd);
    ::SendMessage(cur->GetSafeHwnd(), WM_MODULE_ACTIVATE, 0, 0);
    return TRUE;
}

LRESULT CModuleWndMgr::SendToModule(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) const {
    HWND wnd = GetModuleHwnd(id);
    // Catches the kNoWindow marker as well as a window destroyed since it was added.
    if (!::IsWindow(wnd)) return MODULE_NO_WINDOW;
    return ::SendMessage(wnd, msg, wParam, lParam);
}

BOOL CModuleWndMgr::PostToModule(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) const {
    HWND wnd = GetModuleHwnd(id);
    if (!::IsWindow(wnd)) return FALSE;
    return ::PostMessage(wnd, msg, wParam, lParam);
}

LRESULT CModuleWndMgr::SendToCurModule(UINT msg, WPARAM wParam, LPARAM lParam) const {
    if (!HasCurModule()) return MODULE_NO_WINDOW;
    return SendToModule(m_nCurModule, msg, wParam, lParam);
}

BOOL CModuleWndMgr::PostToCurModule(UINT msg, WPARAM wParam, LPARAM lParam) const {
    if (!HasCurModule()) return FALSE;
    return PostToModule(m_nCurModule, msg, wParam, lParam);
}

void CModuleWndMgr::SendToAllModules(UINT msg, WPARAM wParam, LPARAM lParam) const {
    for (CModuleWnd* m : m_modules) SendToModule(m->m_nModuleId, msg, wParam, lParam);
}

BOOL CModuleWndMgr::MoveModule(UINT id, const RECT& rect, BOOL repaint) {
    CWnd* wnd = GetModuleWnd(id);
    if (!wnd) return FALSE;
    // MoveWindow takes a size, not a second corner: left 10 and right 110 give a width of 100.
    wnd->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
    return TRUE;
}

void CModuleWndMgr::UpdateToolbar(UINT id) {
    if (m_pToolbar && m_pfnSelect) m_pfnSelect(m_pToolbar, id);
}

void CModuleWndMgr::CollectWindowTree(HWND root, std::vector<HWND>& out) {
    if (!::IsWindow(root)) return;
    out.push_back(root);
    // Each child is followed by its own descendants before the next sibling: A with children B and
    // C, and D below B, gives A, B, D, C.
    for (HWND child = ::GetWindow(root, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        CollectWindowTree(child, out);
}

void CModuleWndMgr::CancelModeCurModule() const {
    CWnd* cur = HasCurModule() ? GetCurModuleWnd() : nullptr;
    if (!cur) return;
    std::vector<HWND> windows;
    CollectWindowTree(cur->GetSafeHwnd(), windows);
    for (HWND w : windows) ::PostMessage(w, WM_CANCELMODE, 0, 0);
}
