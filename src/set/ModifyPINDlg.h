// Dialog 166: changes the PIN.
#pragma once

#include "set/PinDlgBase.h"

// Collects the current PIN, a new one and its confirmation, each as an edit control paired with a
// string. The overrides plug into CPinDlgBase, and the destructor wipes the strings.
class CModifyPINDlg : public CPinDlgBase {
public:
    enum { IDD = 166 };
    enum { IDC_OLD_PIN = 1057, IDC_NEW_PIN = 1055, IDC_CONFIRM_PIN = 1056, IDC_REMAIN = 1046 };

    explicit CModifyPINDlg(CWnd* pParent = nullptr);
    ~CModifyPINDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ClearCodes() override;

private:

    CEditEx m_editConfirm;
    CEditEx m_editNewPin;
    CEditEx m_editOldPin;
    CString m_strNewPin;
    CString m_strConfirmPin;
    CString m_strOldPin;
};
