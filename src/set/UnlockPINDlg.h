// Dialog 165: the PUK must be entered, with a new PIN.
#pragma once

#include "set/PinDlgBase.h"

class CUnlockPINDlg : public CPinDlgBase {
public:
    enum { IDD = 165 };
    enum { IDC_PUK = 1050, IDC_NEW_PIN = 1045, IDC_CONFIRM_PIN = 1046, IDC_REMAIN = 1052 };

    explicit CUnlockPINDlg(CWnd* pParent = nullptr);
    ~CUnlockPINDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void ClearCodes() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    // The SIM did not end up unlocked: says what state it found.
    void ReportFailure(DWORD state, BOOL closeWhenUnknown);

    CButton m_btnCancel;
    CButton m_btnOK;
    CEditEx m_editPuk;
    CEditEx m_editConfirm;
    CEditEx m_editNewPin;
    CString m_strPuk;
    CString m_strNewPin;
    CString m_strConfirmPin;
};
