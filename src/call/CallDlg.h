// The call module page (dialog 12000): module 0 of the main window. The dial pad, the call
// screen and the call handling come with the call module; this class is the page's frame
// and everything the main window relies on.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include <HostAPI.h>

class CCallDlg : public CDialog {
public:
    enum { IDD = 12000 };
    // Controls of the page's template: its title and a line under it.
    enum { IDC_CALL_TITLE = 12001, IDC_CALL_HINT = 12002 };

    explicit CCallDlg(CWnd* pMainWnd = nullptr);
    ~CCallDlg() override;

    // Registers or removes the page's device observer (plain callback) when voice calls
    // are switched on and the library offers the call.
    void RegisterCallBack();
    void UnRegisterCallBack();
    BOOL IsCallBackRegistered() const { return m_bRegistered; }

    // FALSE (after telling the user) while a call is dialling, ringing or connected.
    BOOL EnableClose();

    // A call is dialling, ringing or connected.
    BOOL IsCallActive() const { return m_bCallActive; }
    void SetCallActive(BOOL active) { m_bCallActive = active; }

    // What the page last heard from the main window.
    UINT GetLastCardMsg() const { return m_uLastCardMsg; }
    DWORD GetMinLockStatus() const { return m_dwMinLock; }
    BOOL IsEmergencyMode() const { return m_bEmergency; }
    int GetPBReadyMask() const { return m_nPBReady; }
    int GetActivateCount() const { return m_nActivate; }

    // Device events of the call group reach the page as packets (WM_QVMSG).
    static void OnDeviceEvent(uint32_t dwEventId, void* pData);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnCardState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOriginateCall(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPBMReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMinLockStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEmergencyOn(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEmergencyOff(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBeforeSwitch(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnModuleActivate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pMainWnd;
    CBrush m_brush;
    BOOL m_bRegistered = FALSE;
    BOOL m_bCallActive = FALSE;
    UINT m_uLastCardMsg = 0;
    DWORD m_dwMinLock = 0;
    BOOL m_bEmergency = FALSE;
    int m_nPBReady = 0;
    int m_nActivate = 0;
};
