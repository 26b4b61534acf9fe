// Whether a voice call or a message transfer is running and whether the user lets the PC fall
// asleep on its own; keeps the platform's execution state in step.
#pragma once

#include <win/win.h>

// lParam of WM_HOSTSTATUS_UPDATE: what changed; wParam HOSTSTATUS_IDLE means idle, else busy.
enum : LPARAM { HOSTSTATUS_CALL = 2, HOSTSTATUS_SMS = 3 };
enum : WPARAM { HOSTSTATUS_IDLE = 1 };

class CHostStatus {
public:
    static CHostStatus* Instance();

    CHostStatus();
    CHostStatus(const CHostStatus&) = delete;
    CHostStatus& operator=(const CHostStatus&) = delete;
    virtual ~CHostStatus();

    void SetCallStatus(DWORD busy);
    void SetSMSStatus(DWORD busy);
    void SetAllowStandby(DWORD allow);
    // The data connection changed: apply the state again, so that a connection made while
    // nothing else is busy also keeps the PC awake.
    void OnDataStateChanged();

    BOOL IsCallIdle() const { return m_dwCallBusy == 0; }
    BOOL IsSMSIdle() const { return m_dwSMSBusy == 0; }
    DWORD GetAllowStandby() const { return m_dwAllowStandby; }

    // The data service's state is 0 (disconnected) or 4 (disconnecting).
    static BOOL IsDataIdle();
    // Where the data service's state comes from; the data service installs its reader. Without
    // one the data connection counts as idle.
    typedef DWORD (*DataStateFn)();
    static void SetDataStateSource(DataStateFn fn);

private:
    // Sets the execution state; idleText / busyText are logged with the stored choice.
    void Apply(LPCTSTR idleText, LPCTSTR busyText, bool withChoice);

    DWORD m_dwCallBusy;
    DWORD m_dwSMSBusy;
    DWORD m_dwAllowStandby;
};
