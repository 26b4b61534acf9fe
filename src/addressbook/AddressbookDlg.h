// The contacts module page (dialog 21001): module 2 of the main window. The contact lists,
// the detail pane and the transfers come with the contacts module; this class is the page's
// frame and everything the main window relies on.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

class CAddressbookDlg : public CDialog {
public:
    enum { IDD = 21001 };
    enum { IDC_ADDR_TITLE = 21002, IDC_ADDR_HINT = 21003 };

    explicit CAddressbookDlg(CWnd* pMainWnd = nullptr);
    ~CAddressbookDlg() override;

    // FALSE (after telling the user why) while a transfer runs or the contacts code is busy;
    // an unsaved contact is offered for saving first.
    BOOL EnableClose();

    // Non-null exactly while a SIM or CSV transfer runs (read to refuse a suspend).
    CWnd* GetTransferProgress() const { return m_pTransferProgress; }

    void SetTransferRunning(BOOL running) { m_bTransfer = running; }
    void SetBusy(BOOL busy) { m_bBusy = busy; }
    void SetUnsavedContact(BOOL unsaved) { m_bUnsaved = unsaved; }

    UINT GetLastCardMsg() const { return m_uLastCardMsg; }
    // The main window's size type as last told (0 restored, 1 minimised, 2 maximised or tray).
    int GetPopupShowType() const { return m_nPopupShow; }
    int GetActivateCount() const { return m_nActivate; }
    int GetImportCount() const { return m_nImport; }
    int GetExportCount() const { return m_nExport; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg LRESULT OnCardState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFetchNumber(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImportCsv(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnExportCsv(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddrManage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopupShow(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBeforeSwitch(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnModuleActivate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pMainWnd;
    CBrush m_brush;
    CWnd* m_pTransferProgress = nullptr;
    BOOL m_bTransfer = FALSE;
    BOOL m_bBusy = FALSE;
    BOOL m_bUnsaved = FALSE;
    UINT m_uLastCardMsg = 0;
    int m_nPopupShow = 0;
    int m_nActivate = 0;
    int m_nImport = 0;
    int m_nExport = 0;
};
