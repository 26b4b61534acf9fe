// The PIN flows behind the menu commands Validate, Modify PIN, Enable and
// Disable and behind the start-up PIN step. One object per flow, made on the
// caller's stack; the outcome is the PIN state in the card-state store.
#pragma once

#include <win/win.h>

class CPinOperater {
public:
    explicit CPinOperater(HWND hOwnerWnd);
    virtual ~CPinOperater();

    void VerifyPin();
    void ModifyPin();
    void EnablePin();
    void DisablePin();

    // Four queries with 150 ms pauses between failures.
    static constexpr int kQueryTries = 4;
    static constexpr DWORD kQueryPauseMs = 150;

protected:
    BOOL QueryPinState();
    void UnlockIfBlocked();
    void NotifyEmergencyMode();

private:
    // Shows QVIDS_ERRO_NO_DEF when the state does not allow the operation.
    BOOL StateAllows(DWORD state, BOOL (*allowed)(DWORD), LPCTSTR flow);
    int InfoBox(LPCTSTR textId);

    HWND m_hOwnerWnd;
    BOOL m_bSupportEmergency;
    // A dialog of the flow was closed because the device or the SIM went away.
    BOOL m_bDeviceLost = FALSE;
};

// OK/Cancel question whether to restart the device that allows emergency calls only.
int AskEmergencyReset(HWND owner, const CString& deviceName);

// The window that takes the reset and emergency-mode notices: the program's main window.
HWND GetPinNoticeWnd();
