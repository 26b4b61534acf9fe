// The progress window (dialog 221): a line of text, a bar and an optional
// cancel button. Modeless; Enter and Esc do nothing, its owner destroys it.
#pragma once

#include <ui/controls.h>
#include <ui/dialog.h>

class CProgressDlg : public CDialog {
public:
    enum { IDD = 221 };
    enum { IDC_PROGRESS_CANCEL = 18191, IDC_PROGRESS_BAR = 1076, IDC_PROGRESS_TEXT = 1116 };

    explicit CProgressDlg(CWnd* pParent = nullptr);
    ~CProgressDlg() override;

    // Makes the window cancellable; before Create.
    void EnableCancel();
    // The text shown once cancel was pressed.
    void SetCancelText(const CString& strText);
    // Creates the modeless window with the parent (may be NULL), sets the text and shows it.
    BOOL Create(const CString& strText, CWnd* pParent);
    // These act only while the window exists. The range takes 16 bits each.
    void SetRange(int nLower, int nUpper);
    // An empty text keeps the one shown.
    void SetProgress(int nPos, const CString& strText);
    void OffsetPos(int nDelta);

    CButton m_btnCancel;
    CProgressCtrl m_ctlProgress;
    CString m_strText;
    BOOL m_bCancellable = FALSE;
    CString m_strCancelText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg LRESULT OnProgressPos(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgressRange(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCancelButton();
    DECLARE_MESSAGE_MAP()

    CWnd* m_pParent = nullptr;
};
