// The call module page (dialog 12000): module 0 of the main window. The dial pad, the call
// screen and the call handling come with the call module; this class is the page's frame
// and everything the main window relies on.
#pragma once

#include "controls/ModulePage.h"

class CCallDlg : public CModulePage {
public:
    enum { IDD = 12000 };
    // Controls of the page's template: its title and a line under it.
    enum { IDC_CALL_TITLE = 12001, IDC_CALL_HINT = 12002 };

    explicit CCallDlg(CWnd* pMainWnd = nullptr);
    ~CCallDlg() override;

    // A call is dialling, ringing or connected.
    BOOL IsCallActive() const { return m_bCallActive; }
    void SetCallActive(BOOL active) { m_bCallActive = active; }

    // What the page last heard from the main window.
    DWORD GetMinLockStatus() const { return m_dwMinLock; }
    BOOL IsEmergencyMode() const { return m_bEmergency; }
    int GetPBReadyMask() const { return m_nPBReady; }

protected:
    // Closing is refused (and the page takes the focus) while a call is dialling, ringing or
    // connected.
    LPCTSTR GetCloseRefusal() const override;
    void OnCloseRefused(BOOL unsaved) override;
    void OnCardStateChanged(UINT message) override;

    afx_msg LRESULT OnOriginateCall(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPBMReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMinLockStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEmergencyOn(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEmergencyOff(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bCallActive = FALSE;
    DWORD m_dwMinLock = 0;
    BOOL m_bEmergency = FALSE;
    int m_nPBReady = 0;
};
