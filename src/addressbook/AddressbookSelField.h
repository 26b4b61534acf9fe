// The field chooser (dialog 21092): which number field of the PC contact takes a SIM entry's
// number, and whether that choice holds for the remaining entries.
#pragma once

#include <ui/dialog.h>

class CAddressbookSelField : public CDialog {
public:
    enum { IDD = 21092 };
    enum {
        IDC_FIELD_MOBILE = 21093,
        IDC_FIELD_HOME = 21094,
        IDC_FIELD_OFFICE = 21095,
        IDC_FIELD_APPLY_ALL = 21096,
        IDC_FIELD_NAME = 21128,
        IDC_FIELD_NUMBER = 21129,
    };

    explicit CAddressbookSelField(CWnd* parent = nullptr);

    BOOL m_bApplyAll = FALSE;
    int m_nField = 0;   // 0 mobile, 1 home, 2 office
    CString m_strName;
    CString m_strNumber;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The "apply to all" box is read also when the choice is cancelled.
    void OnCancel() override;
};
