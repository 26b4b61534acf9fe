// Dialog 164: the PIN must be entered.
#pragma once

#include "set/PinDlgBase.h"

class CVerifyPINDlg : public CPinDlgBase {
public:
    enum { IDD = 164 };
    // The numbers belong to this template alone: 1046 is the attempts label here but the confirm
    // field in CUnlockPINDlg.
    enum { IDC_PIN = 1045, IDC_REMAIN = 1046 };

    explicit CVerifyPINDlg(CWnd* pParent = nullptr);
    ~CVerifyPINDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void ClearCodes() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    CEditEx m_editPin;
    // Filled from m_editPin by UpdateData(TRUE) in OnOK and wiped once sent.
    CString m_strPin;
    CButton m_btnOK;
    CButton m_btnCancel;
};
