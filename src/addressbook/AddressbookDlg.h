// The contacts module page (dialog 21001): module 2 of the main window. The contact lists,
// the detail pane and the transfers come with the contacts module; this class is the page's
// frame and everything the main window relies on.
#pragma once

#include "controls/ModulePage.h"

class CAddressbookDlg : public CModulePage {
public:
    enum { IDD = 21001 };
    enum { IDC_ADDR_TITLE = 21002, IDC_ADDR_HINT = 21003 };

    explicit CAddressbookDlg(CWnd* pMainWnd = nullptr);
    ~CAddressbookDlg() override;

    // Non-null exactly while a SIM or CSV transfer runs (read to refuse a suspend).
    CWnd* GetTransferProgress() const { return m_pTransferProgress; }

    void SetTransferRunning(BOOL running) { m_bTransfer = running; }
    void SetBusy(BOOL busy) { m_bBusy = busy; }
    void SetUnsavedContact(BOOL unsaved) { m_bUnsaved = unsaved; }

    // The main window's size type as last told (0 restored, 1 minimised, 2 maximised or tray).
    int GetPopupShowType() const { return m_nPopupShow; }
    int GetImportCount() const { return m_nImport; }
    int GetExportCount() const { return m_nExport; }

protected:
    // Closing is refused while a transfer runs or the contacts code is busy; an unsaved
    // contact is offered for saving.
    LPCTSTR GetCloseRefusal() const override;
    LPCTSTR GetUnsavedQuestion() const override;
    void DropUnsaved() override;

    afx_msg LRESULT OnFetchNumber(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImportCsv(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnExportCsv(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddrManage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopupShow(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pTransferProgress = nullptr;
    BOOL m_bTransfer = FALSE;
    BOOL m_bBusy = FALSE;
    BOOL m_bUnsaved = FALSE;
    int m_nPopupShow = 0;
    int m_nImport = 0;
    int m_nExport = 0;
};
