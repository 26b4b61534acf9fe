// The contacts module page (dialog 21001): module 2 of the main window. It holds the contact
// list and the contact form in one area, paints the header with the "%d/1000" counter, does
// the database work of the contact transfers' workers on the user-interface thread and
// answers the main window's close question.
#pragma once

#include "addressbook/AddressDetailDlg.h"
#include "addressbook/AddressListDlg.h"
#include "controls/BitmapEx.h"
#include "controls/ModulePage.h"

class CAddressbookDlg : public CModulePage {
public:
    enum { IDD = 21001 };
    enum { IDC_ADDR_TITLE = 21002 };

    explicit CAddressbookDlg(CWnd* pMainWnd = nullptr);
    ~CAddressbookDlg() override;

    // Non-null exactly while a SIM or CSV transfer runs (read to refuse a suspend).
    CWnd* GetTransferProgress() const;
    // The storage manager while its dialog is open, else NULL.
    class CAddressManage* GetAddrManage() const { return m_pAddrManage; }

    void SetBusy(BOOL busy) { m_bBusy = busy; }

    // The main window's size type as last told (0 restored, 1 minimised, 2 maximised or tray).
    int GetPopupShowType() const { return m_nPopupShow; }
    int GetImportCount() const { return m_nImport; }
    int GetExportCount() const { return m_nExport; }

    CAddressListDlg& GetListPane() { return m_dlgList; }
    CAddressDetailDlg& GetDetailForm() { return m_dlgDetail; }
    BOOL IsListShown() const { return m_bListShown; }
    // The counter's text as painted.
    CString GetCounterText() const;

protected:
    // Closing is refused while a transfer runs or a nested pump serves messages; a changed,
    // non-empty contact form is offered for saving.
    LPCTSTR GetCloseRefusal() const override;
    LPCTSTR GetUnsavedQuestion() const override;
    BOOL KeepUnsaved() override;
    BOOL OnInitDialog() override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg LRESULT OnDetailShow(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListShow(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFetchNumber(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImportCsv(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnExportCsv(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSimToPc(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPcToSim(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddrManage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddRecord(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFindRecord(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTransferDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPageActivate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopupShow(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListCountChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ShowPane(BOOL list);
    void FocusPane();
    // Another transfer runs: its window comes forward with the busy prompt; FALSE.
    BOOL IsTransferIdle();
    // The progress window with the operation text; FALSE after the error box.
    BOOL CreateProgressDlg(LPCTSTR textId);
    void DestroyProgressDlg();
    // Disables the page and starts the worker with its heap job (freed here when it does
    // not start).
    template <class Job>
    void StartTransfer(LPTHREAD_START_ROUTINE worker, Job* job);
    // The checks of the launchers that need the contact count: FALSE after the box.
    BOOL HaveContacts();

    class CAddrProgressDlg* m_pProgressDlg = nullptr;
    class CAddressManage* m_pAddrManage = nullptr;
    BOOL m_bMoveSim = FALSE;
    CString m_strFilePath;
    CBrush m_brushBk;
    CBitmapEx m_bmpHead;
    int m_nHeadWidth = 0, m_nHeadHeight = 0;
    BOOL m_bListShown = TRUE;
    CAddressDetailDlg m_dlgDetail;
    CAddressListDlg m_dlgList;
    BOOL m_bBusy = FALSE;
    int m_nPopupShow = 0;
    int m_nImport = 0;
    int m_nExport = 0;
};

// Stores a new contact under a new id, under the database lock: 1 stored, 2 no free id,
// 0 refused; the reply holds the text id of a refusal. A refused contact's id goes back.
LRESULT StoreNewContact(CAddressRecord* record, CString* reply);

// The number of contacts in the database, taken under its lock; -1 when it cannot be read.
int CountContactsLocked();

// What a transfer's worker reads in the export's file object (the fields the page touches).
struct SAddrFindCursor {
    long m_nLastPID = 0;
    CString m_strError;
};
