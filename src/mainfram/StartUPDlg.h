// The start-up dialog (dialog 22001): follows the modem from "nothing plugged in" to a usable
// SIM, keeps the card state in the card-state store and tells the main window each state with
// the card-state messages. It is shown while the device or the SIM is missing or being
// detected, hidden (shrunk to nothing) once the SIM is usable, and never closed. Once the SIM
// is usable it runs the PIN step.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include "controls/BitmapEx.h"
#include "controls/BmpButton.h"
#include "controls/StaticEx.h"
#include "mainfram/QVMsgDlg.h"

class CStartUPDlg : public CQVMsgDlg {
public:
    enum { IDD = 22001 };
    enum { IDC_STARTUP_TEXT = 1044, IDC_STARTUP_HIDE = 22002 };
    enum : UINT_PTR { ID_TIMER_DEVICE = 4012, ID_TIMER_RADIO = 4014 };
    static constexpr UINT kDeviceTimeoutMs = 40000;
    static constexpr UINT kRadioRecheckMs = 5000;
    // The exit code when no device answers.
    static constexpr int kExitNoDevice = -1;
    // The PIN step's queries and pauses.
    static constexpr int kPinQueryTries = 4;
    static constexpr DWORD kPinQueryPauseMs = 150;

    explicit CStartUPDlg(CWnd* pParent = nullptr);
    ~CStartUPDlg() override;

    // Subscribes to the card status service and starts the 40-second device check.
    void RegisterNotify();
    void UnregisterNotify();
    // 5 (SW_SHOW) shows the dialog, anything else hides it.
    void ShowStartup(int nCmdShow);

    int OnQVMsg(QVMsg* pMsg) override;
    // One event handled as if the card status service had delivered it (the main window
    // hands over the removal after a device restart this way).
    int HandleEvent(DWORD dwEventId, const BYTE* pData, DWORD dwLen);

    const CString& GetStatusText() const { return m_strStatus; }
    // The wait of the device check; tests run it on a faster clock.
    void SetDeviceTimeout(UINT ms) { m_nDeviceTimeoutMs = ms; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnHide();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    int OnDeviceReject(const BYTE* pData, DWORD dwLen);
    int OnDeviceInsert(const BYTE* pData, DWORD dwLen);
    int OnMsAvailable(const BYTE* pData, DWORD dwLen);
    int OnSimStateChange(const BYTE* pData, DWORD dwLen);
    int OnMsUnavailable(const BYTE* pData, DWORD dwLen);
    int OnPBMReady(const BYTE* pData, DWORD dwLen);
    int OnWMSReady(const BYTE* pData, DWORD dwLen);
    int OnPBMReadyEx(const BYTE* pData, DWORD dwLen);
    int OnPlmnId(const BYTE* pData, DWORD dwLen);
    int OnMINLock(const BYTE* pData, DWORD dwLen);

    DECLARE_MESSAGE_MAP()

private:
    static const EventRow<CStartUPDlg> s_eventTable[];

    void CheckDevStatus();
    void QuerySimStatus();
    void SimStateChange(DWORD dwStatus);
    void SimCardStatusChenged(DWORD dwStatus);
    void QuerySimPinStatus();
    void SetWindowZero();
    void SetStatus(LPCTSTR textId);
    void RepaintParent();
    LRESULT SendToParent(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // A change of the device: the start-up window shown with textId, the main window told
    // the message and that the device state changed.
    void ShowDeviceChange(LPCTSTR textId, UINT msg);

    CStaticEx m_status;
    CFont m_staticFont;
    CRect m_rcShown;
    CBmpButton m_btnHide;
    CBitmapEx m_bkg;
    HWND m_hParent = nullptr;

    CString m_strStatus;
    CSize m_bkgSize{340, 120};
    UINT m_nDeviceTimeoutMs = kDeviceTimeoutMs;
};
