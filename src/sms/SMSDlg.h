// The SMS module page (dialog 18039): module 1 of the main window. The folder lists, the
// editor and the storage manager come with the SMS module; this class is the page's frame and
// everything the main window relies on.
#pragma once

#include "controls/ModulePage.h"

class CSMSDlg : public CModulePage {
public:
    enum { IDD = 18039 };
    enum { IDC_SMS_TITLE = 18040, IDC_SMS_HINT = 18041 };

    // What keeps the program from closing, in the order the page reports it.
    enum BusyReason {
        BUSY_NONE = 0,
        BUSY_MANAGER_TRANSFER,   // the storage manager's transfer window is open
        BUSY_SENDING,
        BUSY_OPERATING,          // records are being processed
        BUSY_EXPORTING,          // messages go to the SIM
        BUSY_IMPORTING,          // messages come from the SIM
    };

    explicit CSMSDlg(CWnd* pMainWnd = nullptr);
    ~CSMSDlg() override;

    // Stops the list's running SIM transfer before the device restarts.
    void StopProgress();
    // TRUE: the list delays its posted updates by 1500 ms while the notifier slides.
    void SetListPostDelay(BOOL delay) { m_bListPostDelay = delay; }
    BOOL GetListPostDelay() const { return m_bListPostDelay; }

    // Non-null exactly while a SIM import or export of messages runs (read to refuse a suspend).
    CWnd* GetSimTransferProgress() const { return m_pSimTransferProgress; }

    void SetBusy(BusyReason reason) { m_busy = reason; }
    void SetUnsavedMessage(BOOL unsaved) { m_bUnsaved = unsaved; }

    // Bit 0 SIM store, bit 1 device store, as announced.
    int GetStoreReadyMask() const { return m_nStoreReady; }
    int GetStoreReadyCount() const { return m_nStoreReadyCount; }
    int GetStopProgressCount() const { return m_nStopProgress; }

protected:
    // Closing is refused while the page is busy; an unsaved message is offered for saving.
    LPCTSTR GetCloseRefusal() const override;
    LPCTSTR GetUnsavedQuestion() const override;
    void DropUnsaved() override;

    afx_msg LRESULT OnSendSMS(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSMSManage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStoreReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCallIncoming(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCallRingStop(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pSimTransferProgress = nullptr;
    BOOL m_bListPostDelay = FALSE;
    BOOL m_bUnsaved = FALSE;
    BusyReason m_busy = BUSY_NONE;
    int m_nStoreReady = 0;
    int m_nStoreReadyCount = 0;
    int m_nStopProgress = 0;
};
