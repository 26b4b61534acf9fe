// Dialog 167: switches the PIN request on (mode 1) or off (mode 0).
#pragma once

#include "set/PinDlgBase.h"

class CInputPINDlg : public CPinDlgBase {
public:
    enum { IDD = 167 };
    enum { IDC_PIN = 1045, IDC_REMAIN = 1046 };
    enum : DWORD { MODE_DISABLE = 0, MODE_ENABLE = 1 };

    explicit CInputPINDlg(CWnd* pParent = nullptr);
    ~CInputPINDlg() override;

    // Set by the caller before DoModal.
    DWORD m_nMode = MODE_DISABLE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ClearCodes() override;

private:
    CEditEx m_editPin;
    CString m_strPin;
};
