// The SMS module page (dialog 18039): module 1 of the main window. It hosts the folder lists
// pane, runs the road of incoming messages (SMSDlgReceive.cpp) and answers the main window's
// requests and its question whether the program may close.
#pragma once

#include "call/NotifyThread.h"
#include "controls/BitmapEx.h"
#include "controls/ModulePage.h"
#include "controls/RadioButtonEx.h"
#include "database/SMSRecord.h"
#include "sms/SMSDetailDlg.h"
#include "sms/SMSEditDlg.h"
#include "sms/SMSList.h"
#include "util/WaveMidi.h"

class CSMSDlg;
// The page the device callback reaches; set by the constructor.
extern CSMSDlg* g_pSMSDlg;

class CSMSDlg : public CModulePage {
public:
    enum { IDD = 18039 };
    enum { IDC_SMS_TITLE = 18040 };
    enum {
        IDC_BTN_EDIT = 18169,
        IDC_BTN_DRAFT = 18170,
        IDC_BTN_TRASH = 18171,
        IDC_BTN_NOTE = 18172,
        IDC_BTN_INBOX = 18173,
        IDC_BTN_OUTBOX = 18174,
    };
    // Views of the folder buttons; VIEW_NONE while the detail pane is shown.
    enum { VIEW_NONE = -1, VIEW_EDIT = 0, VIEW_INBOX, VIEW_OUTBOX, VIEW_DRAFT, VIEW_TRASH, VIEW_NOTE, VIEW_COUNT };
    // Arrival kinds: 0 announced by the plain event, 1 by the extended one (no pop-up title).
    enum { ARRIVAL_PLAIN = 0, ARRIVAL_EX = 1 };

    // What keeps the program from closing, in the order the page reports it.
    enum BusyReason {
        BUSY_NONE = 0,
        BUSY_MANAGER_TRANSFER,   // the storage manager's transfer window is open
        BUSY_SENDING,
        BUSY_OPERATING,          // records are being processed
        BUSY_EXPORTING,          // messages go to the SIM
        BUSY_IMPORTING,          // messages come from the SIM
    };

    // What a reader thread hands back to the page, in every outcome (WM_SMS_READ_DONE,
    // wParam; the page deletes it). The page stores, and only then deletes on the device.
    struct SReadResult {
        int nKind = ARRIVAL_PLAIN;
        DWORD dwIndex = 0;
        BOOL bRead = FALSE;
        uint32_t dwError = 0;
        SSmsMsgType msg{};
    };

    explicit CSMSDlg(CWnd* pMainWnd = nullptr);
    ~CSMSDlg() override;

    // Stops the list's running SIM transfer before the device restarts.
    void StopProgress();
    // TRUE: the list delays its posted updates by 1500 ms while the notifier slides.
    void SetListPostDelay(BOOL delay);
    BOOL GetListPostDelay() const { return m_bListPostDelay; }

    // Non-null exactly while a SIM import or export of messages runs (read to refuse a suspend).
    CWnd* GetSimTransferProgress() const
    {
        return m_dlgList.GetSafeHwnd() != nullptr ? m_dlgList.GetSimTransferProgress() : nullptr;
    }

    // What the storage manager reports while it is open; see GetCloseRefusal.
    void SetPaneBusy(BusyReason reason) { m_busy = reason; }
    // Called by the folder lists while they process records: wait cursor, controls disabled.
    void SetBusy(BOOL busy);
    BOOL IsBusy() const { return m_bBusy; }
    void EnableControls(BOOL enable);

    // The shown view and pane letter ('R', 'S', 'B', 'U', 'N' folders, 'E' composer, 'C' detail).
    int GetCurView() const { return m_nCurView; }
    BOOL IsViewMarked(int view) const { return view >= 0 && view < VIEW_COUNT && m_btnViews[view].m_bChecked != 0; }
    TCHAR GetCurPane() const { return m_chCurPane; }
    // The counter the title strip shows (empty without a folder).
    CString GetCountText();
    CRect GetTitleRect() const { return m_rcTitle; }
    CRect GetPaneRect() const { return m_rcPane; }

    // Bit 0 SIM store, bit 1 device store, as announced.
    int GetStoreReadyMask() const { return m_nStoreReady; }
    int GetStoreReadyCount() const { return m_nStoreReadyCount; }
    int GetStopProgressCount() const { return m_nStopProgress; }

    // ---- the incoming road, for the main window and tests ----
    CSMSList& GetList() { return m_dlgList; }
    CSMSEditDlg& GetEditor() { return m_dlgEdit; }
    CSMSDetailDlg& GetDetail() { return m_dlgDetail; }
    CNotifyThread& GetNotifyThread() { return m_NotifyThread; }
    DWORD GetReaderCount() const { return m_dwReadSimSmsThead; }
    const CSMSRecord& GetNewSms() const { return m_recNewSms; }
    BOOL IsAlertPending() const { return m_bAlertPending; }
    BOOL IsRinging() const { return m_chCallRinging == L'Y'; }
    BOOL IsSimReadyPending() const { return m_bSimReadyPending; }
    BOOL IsNvReadyPending() const { return m_bNvReadyPending; }

    // Thread entry of one reader: reads the announced message and hands it back.
    static DWORD WINAPI ReadSimSmsThread(LPVOID pParam);

protected:
    BOOL OnInitDialog() override;

    // Closing is refused while the page is busy; an unsaved message is offered for saving.
    LPCTSTR GetCloseRefusal() const override;
    LPCTSTR GetUnsavedQuestion() const override;
    BOOL KeepUnsaved() override;
    void DropUnsaved() override;
    void OnCloseRefused(BOOL unsaved) override;

    // The SMS observer's events, on the page's thread.
    void OnDeviceEvent(DWORD dwEventId, const BYTE* pData, DWORD dwLen) override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnFolderButton(UINT id);
    afx_msg LRESULT OnListCountChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDetailHide(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowDetail(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDetailDelete(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPassSave(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPassSent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPassDeleteDraft(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPassExportSim(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPassCardDisable(WPARAM wParam, LPARAM lParam);
    // The composer's entries and relays (SMSDlgEdit.cpp).
    afx_msg LRESULT OnSendSMS(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnForward(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEditDraft(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPassStoreResult(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPassSendResult(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPassBeforeSwitch(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPageActivate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSMSManage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStoreReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImportSim(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListThreadExit(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMsgArrived(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnReadDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMemFull(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCallIncoming(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCallRingStop(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNotifierOk(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNotifierCancel(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ClickView(int view);
    void MarkView(int view, BOOL checked);
    void SwitchToFolder(TCHAR letter);
    void SwitchToEditor();
    void HideCurrentPane();
    // The composer (SMSDlgEdit.cpp).
    BOOL CreateEditor();
    void ShowEditor(BOOL show);
    void FocusEditor();
    BOOL IsEditorFree() const;
    // TRUE when a new text may go into the composer now; otherwise says why.
    BOOL MayOpenEditor();
    void RelaySendResult(DWORD dwResult);
    // The detail pane (SMSDlgDetail.cpp).
    BOOL CreateDetail();
    void ShowDetail(BOOL show);
    void InvalidateTitle();

    // The receive road (SMSDlgReceive.cpp).
    void StartReader(int nKind, DWORD dwIndex);
    // Stores the message; the new SMS id or -1 when refused.
    long SaveToInbox(CSMSRecord& record);
    void DeleteOnDevice(DWORD dwIndex);
    void ReaderDone();
    void Replay();
    void NotifyNewSms(int nKind);
    BOOL ShowNotifier(const CString& title, const CString& text, const CString& extra, DWORD appear, DWORD stay,
                      DWORD disappear, DWORD flag);
    void HideNotifier(WPARAM wParam);
    void ShowStoreRefused();
    void RestoreActiveWindow();
    HWND MainHwnd() const;

    CSMSList m_dlgList;
    CSMSEditDlg m_dlgEdit;
    CSMSDetailDlg m_dlgDetail;
    CRadioButtonEx m_btnViews[VIEW_COUNT];
    CBitmapEx m_bmpBoxTitle;
    CBitmapEx m_bmpLeftBkg;
    CFont m_fontCount;
    CRect m_rcBkg;
    CRect m_rcTitle;
    CRect m_rcPane;
    int m_nCurView = VIEW_NONE;
    TCHAR m_chCurPane = L'R';
    BOOL m_bBusy = FALSE;
    CNotifyThread m_NotifyThread;
    CWaveMidi m_WaveMidi;
    BOOL m_bListPostDelay = FALSE;
    BusyReason m_busy = BUSY_NONE;
    int m_nStoreReady = 0;
    int m_nStoreReadyCount = 0;
    int m_nStopProgress = 0;

    DWORD m_dwReadSimSmsThead = 0;
    BOOL m_bImportSimPending = FALSE;
    BOOL m_bSimReadyPending = FALSE;
    BOOL m_bNvReadyPending = FALSE;
    BOOL m_bAlertPending = FALSE;
    int m_nPendingKind = ARRIVAL_PLAIN;
    WCHAR m_chCallRinging = L'N';
    CSMSRecord m_recNewSms;
    BOOL m_bSimFullShown = FALSE;
    BOOL m_bNvFullShown = FALSE;
    BOOL m_bStoreRefusedShown = FALSE;
    DWORD m_dwHaveVoice = 1;
    DWORD m_dwHaveWnd = 1;
};
