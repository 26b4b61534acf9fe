/*
 * Keeps one icon in the notification area and answers its mouse events. m_nid is the shared state:
 * a non-null hIcon means the icon is there, which lets SetIcon choose between adding, changing and
 * deleting. SetNotificationWnd should come before SetIcon, because only SetIcon passes the window
 * and callback message to the shell.
 */
#include "mainfram/TrayIcon.h"

#include "ResMgr/ResMgr.h"
#include "util/WriteLog.h"

#include <cstring>

const UINT g_uTaskbarCreatedMsg = ::RegisterWindowMessage(_T("TaskbarCreated"));

CTrayIcon::CTrayIcon()
{
    std::memset(&m_nid, 0, sizeof(m_nid));
    m_nid.cbSize = sizeof(m_nid);
}

CTrayIcon::~CTrayIcon()
{
    SetIcon(0u);
}

void CTrayIcon::SetNotificationWnd(CWnd* pOwner, UINT uCallbackMsg)
{
    m_nid.hWnd = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    m_nid.uCallbackMessage = uCallbackMsg;
}

BOOL CTrayIcon::SetIcon(UINT uIconId)
{
    if (uIconId == 0)
        return SetIcon(static_cast<HICON>(nullptr), nullptr);
    CString tip;
    CResMgr::Instance()->GetString(tip, QVIDS_PRODUCT_NAME);
    HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(uIconId) : ::LoadIcon(nullptr, MAKEINTRESOURCE(uIconId));
    return SetIcon(icon, tip);
}

BOOL CTrayIcon::SetIcon(HICON hIcon, LPCTSTR lpTip)
{
    DWORD operation;
    m_nid.uFlags = 0;
    if (hIcon != nullptr) {
        operation = m_nid.hIcon != nullptr ? NIM_MODIFY : NIM_ADD;
        m_nid.hIcon = hIcon;
        m_nid.uFlags |= NIF_ICON;
    } else {
        if (m_nid.hIcon == nullptr)
            return TRUE;
        operation = NIM_DELETE;
    }
    if (lpTip != nullptr) {
        // wcsncpy writes no terminator when the tip fills the limit, so one is set by hand.
        std::wcsncpy(m_nid.szTip, lpTip, kTipChars);
        m_nid.szTip[kTipChars] = L'\0';
    }
    if (m_nid.szTip[0] != L'\0')
        m_nid.uFlags |= NIF_TIP;
    if (m_nid.uCallbackMessage != 0 && m_nid.hWnd != nullptr)
        m_nid.uFlags |= NIF_MESSAGE;
    const BOOL ok = Shell_NotifyIcon(operation, &m_nid);
    // After a failure the icon counts as absent, so the next SetIcon adds it instead of changing
    // one that is not there.
    if (operation == NIM_DELETE || !ok)
        m_nid.hIcon = nullptr;
    return ok;
}

LRESULT CTrayIcon::OnTrayNotification(WPARAM uId, LPARAM lEvent)
{
    // The id is 0 because the constructor clears m_nid and nothing sets uID.
    if (uId != 0 || (lEvent != WM_RBUTTONUP && lEvent != WM_LBUTTONDBLCLK))
        return 0;
    CWnd* pMain = AfxGetMainWnd();
    if (pMain == nullptr)
        pMain = CWnd::FromHandle(m_nid.hWnd);
    if (pMain == nullptr || pMain->GetSafeHwnd() == nullptr)
        return 0;
    if (!pMain->IsWindowEnabled()) {
        // A modal dialog is open: bring it forward instead of offering the menu.
        pMain->SetForegroundWindow();
        CWnd* pPopup = pMain->GetLastActivePopup();
        if (pPopup != nullptr && pPopup->GetSafeHwnd() != pMain->GetSafeHwnd())
            pPopup->SetForegroundWindow();
        return 0;
    }
    CMenu menu;
    if (!menu.LoadMenu(IDR_TRAY_MENU))
        return 0;
    CResMgr::Instance()->SetMenuTexts(&menu, IDR_TRAY_MENU);
    CMenu* pSub = menu.GetSubMenu(0);
    if (pSub == nullptr)
        return 0;
    CWnd* pOwner = CWnd::FromHandle(m_nid.hWnd);
    if (lEvent == WM_RBUTTONUP) {
        pSub->SetDefaultItem(0, TRUE);
        // The owner is brought to the foreground before the menu opens; otherwise Windows would
        // leave the menu open when the user clicks elsewhere. A double-click opens no menu and
        // runs its first item directly.
        CPoint pos;
        ::GetCursorPos(&pos);
        ::SetForegroundWindow(m_nid.hWnd);
        pSub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pos.x, pos.y, pOwner);
    } else {
        ::SendMessage(m_nid.hWnd, WM_COMMAND, pSub->GetMenuItemID(0), 0);
    }
    menu.DestroyMenu();
    return 1;
}
