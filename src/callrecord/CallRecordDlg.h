// The call-log module page (dialog 23001): module 3 of the main window. The three call lists
// come with the call-log module; this class is the page's frame and everything the main
// window and the database facade rely on.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

class CCallRecordDlg : public CDialog {
public:
    enum { IDD = 23001 };
    enum { IDC_CALLREC_TITLE = 23002, IDC_CALLREC_HINT = 23003 };

    explicit CCallRecordDlg(CWnd* pMainWnd = nullptr);
    ~CCallRecordDlg() override;

    UINT GetLastCardMsg() const { return m_uLastCardMsg; }
    int GetRecordAddCount() const { return m_nRecordAdd; }
    int GetActivateCount() const { return m_nActivate; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg LRESULT OnCardState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCallRecordAdd(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnContactChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBeforeSwitch(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnModuleActivate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pMainWnd;
    CBrush m_brush;
    BOOL m_bAttached = FALSE;
    UINT m_uLastCardMsg = 0;
    int m_nRecordAdd = 0;
    int m_nActivate = 0;
};
