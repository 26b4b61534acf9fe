// The call-forwarding dialog (template 224): the operator's forwarding types, the forward-to
// number, and Register or De-register, which dial the type's code through the call page.
#pragma once

#include "controls/EditEx.h"

#include <ui/ui.h>

class CCFSDlg : public CDialog {
public:
    enum { IDD = 224 };
    enum {
        IDC_CFS_TYPE = 1119,
        IDC_CFS_NOTE = 1121,
        IDC_CFS_NUMBER = 1129,
        IDC_CFS_REGISTER = 1130,
        IDC_CFS_CANCEL = 1132,
        IDC_CFS_DEREGISTER = 18192,
        IDC_CFS_CONTACTS = 18193,
    };
    // The longest number the call page dials.
    enum { kMaxCode = 32 };

    explicit CCFSDlg(CWnd* pParent = nullptr);
    ~CCFSDlg() override;

    // The window that dials the code (the application's main window when not set).
    void SetMainWnd(CWnd* pMain) { m_pMainWnd = pMain; }

    // The longest forward-to number for a registration code: the finished code, every "$"
    // replaced by the number, stays within 32 characters. 32 without a code or without "$".
    static int NumberLimit(const CString& regCode);
    // The code with every "$" replaced by the number.
    static CString BuildCode(const CString& regCode, const CString& number);

    int GetNumberLimit() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;

    // The contact picker in call mode; TRUE with a chosen number.
    virtual BOOL ChooseContact(CString& number);

    afx_msg void OnBtnRegister();
    afx_msg void OnBtnDeregister();
    afx_msg void OnBtnContacts();
    afx_msg void OnBtnCancel();
    afx_msg void OnChangeNumber();
    afx_msg void OnSelchangeType();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateButtons();
    void ApplyLimit();
    void DoCode(BOOL bRegister);
    void PostCode(const CString& code);
    CString NumberText() const;
    void Enable(int id, BOOL on);

    CEditEx m_editNumber;
    CComboBox m_comboType;
    int m_nCurSel = -1;
    CWnd* m_pMainWnd = nullptr;
};
