/*
 * Joins a list to its self-painted header and shows a context menu for it. The header window can
 * be present when the list is subclassed or only after its creation, so SubclassHeader is tried at
 * both points and does nothing once attached.
 */
#include "controls/ListCtrlDrawHead.h"

#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"

BEGIN_MESSAGE_MAP(CListCtrlDrawHead, CListCtrlEx)
    ON_WM_CREATE()
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CListCtrlDrawHead::CListCtrlDrawHead() = default;

CListCtrlDrawHead::~CListCtrlDrawHead() = default;

void CListCtrlDrawHead::SetFixedColumn(int column)
{
    CListCtrlEx::SetFixedColumn(column);
    // The header needs the column too, for its cursor handling.
    m_header.SetFixedColumn(column);
}

void CListCtrlDrawHead::SetPopupMenu(UINT menuId, int subMenu)
{
    m_nMenuId = menuId;
    m_nSubMenu = subMenu;
}

void CListCtrlDrawHead::SubclassHeader()
{
    if (m_header.GetSafeHwnd() != nullptr)
        return;
    HWND header = ::GetDlgItem(m_hWnd, 0);
    if (header == nullptr) {
        CHeaderCtrl* control = GetHeaderCtrl();
        header = control != nullptr ? control->GetSafeHwnd() : nullptr;
    }
    if (header != nullptr)
        m_header.SubclassWindow(header);
}

void CListCtrlDrawHead::PreSubclassWindow()
{
    CListCtrlEx::PreSubclassWindow();
    SubclassHeader();
}

int CListCtrlDrawHead::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CListCtrlEx::OnCreate(cs);
    if (result != -1)
        SubclassHeader();
    return result;
}

CPoint CListCtrlDrawHead::MenuPoint(CPoint point, const CRect& windowRect)
{
    // The keyboard opens the menu with -1, -1 instead of a position; it then appears at the centre
    // of the list.
    if (point.x == -1 && point.y == -1)
        return windowRect.CenterPoint();
    return point;
}

void CListCtrlDrawHead::OnContextMenu(CWnd*, CPoint point)
{
    if (m_nMenuId == 0)
        return;
    CMenu menu;
    if (!menu.LoadMenu(m_nMenuId))
        return;
    CResMgr::Instance()->SetMenuTexts(&menu, m_nMenuId);
    CRect window;
    GetWindowRect(&window);
    const CPoint at = MenuPoint(point, window);
    CMenu* popup = menu.GetSubMenu(m_nSubMenu);
    CWnd* parent = GetParent();
    if (popup != nullptr && popup->GetSafeHmenu() != nullptr && parent != nullptr) {
        // Sent, not posted: the parent can adjust the items before the menu shows, and the popup
        // pointer is valid only until DestroyMenu below.
        parent->SendMessage(WM_LIST_CONTEXTMENU, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(popup));
        popup->TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, parent);
    }
    menu.DestroyMenu();
}
