// The call-log module page (dialog 23001): module 3 of the main window. The three call lists
// come with the call-log module; this class is the page's frame and everything the main
// window and the database facade rely on.
#pragma once

#include "controls/ModulePage.h"

class CCallRecordDlg : public CModulePage {
public:
    enum { IDD = 23001 };
    enum { IDC_CALLREC_TITLE = 23002, IDC_CALLREC_HINT = 23003 };

    explicit CCallRecordDlg(CWnd* pMainWnd = nullptr);
    ~CCallRecordDlg() override;

    int GetRecordAddCount() const { return m_nRecordAdd; }

protected:
    BOOL OnInitDialog() override;

    afx_msg LRESULT OnCallRecordAdd(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnContactChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bAttached = FALSE;
    int m_nRecordAdd = 0;
};
