// The program's icon in the notification area: the tray menu on a right-click, the main window
// on a double-click, and a waiting modal dialog brought forward instead while one is open.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

// The message the desktop sends when its task bar (and tray) was created again.
extern const UINT g_uTaskbarCreatedMsg;

class CTrayIcon : public CCmdTarget {
public:
    enum { IDR_TRAY_MENU = 2000, ID_TRAY_OPEN = 2001, ID_TRAY_EXIT = 2002 };
    static constexpr int kTipChars = 63;

    CTrayIcon();
    ~CTrayIcon() override;

    void SetNotificationWnd(CWnd* pOwner, UINT uCallbackMsg);
    // A non-zero id shows the program's icon of that id with the product name as tip; 0 removes it.
    BOOL SetIcon(UINT uIconId);
    // The primitive: add, modify or delete as the icon's state asks.
    BOOL SetIcon(HICON hIcon, LPCTSTR lpTip);
    LRESULT OnTrayNotification(WPARAM uId, LPARAM lEvent);

    BOOL IsShown() const { return m_nid.hIcon != nullptr; }
    const NOTIFYICONDATA& GetData() const { return m_nid; }

private:
    NOTIFYICONDATA m_nid;
};
