// The folder lists pane of the SMS page (dialog 18086): inbox, outbox, drafts,
// trash and status reports over one preview. Every PC message enters and
// leaves the database through this window: it owns the SMS data set, keeps
// each folder and the trash at no more than 1000 messages, and shows a row
// only for what the database has taken.
//
// Folder letters: 'R' inbox, 'S' outbox, 'B' drafts, 'N' reports (the record's
// box letter) and 'U' the trash, which holds records of any box whose deleted
// flag is 'Y'. Reports never go to the trash.
#pragma once

#include "controls/BmpBtnEx.h"
#include "controls/EditEx.h"
#include "controls/ListCtrlDrawHead.h"
#include "controls/ProgressDlg.h"
#include "controls/ProgressThread.h"
#include "database/SMSRecord.h"
#include "sms/SMSPane.h"

#include <ui/ui.h>
#include <win/win.h>

#include <vector>

class CAddrProgressDlg;

class CSMSList : public CSMSPane {
public:
    enum { IDD = 18086 };
    enum {
        IDC_SMS_PREVIEW = 1088,
        IDC_LIST_OUTBOX = 18048,
        IDC_LIST_INBOX = 18051,
        IDC_LIST_REPORT = 18054,
        IDC_LIST_DRAFT = 18056,
        IDC_LIST_TRASH = 18057,
    };
    // Folder command buttons and the context menu's commands.
    enum {
        IDC_BTN_EDIT = 18060,
        IDC_BTN_SEND = 18061,
        IDC_BTN_FORWARD = 18063,
        IDC_BTN_REPLY = 18066,
        IDC_BTN_CALL = 18068,
        IDC_BTN_GET_NUMBER = 18069,
        IDC_BTN_RESTORE = 18071,
        IDC_BTN_DELETE = 18072,
    };
    enum { IDR_SMS_MENU = 226 };
    enum {
        ID_MENU_EXPORT = 32801,
        ID_MENU_SEND = 32802,
        ID_MENU_LOCK = 32803,
        ID_MENU_FORWARD = 32804,
        ID_MENU_CALL = 32805,
        ID_MENU_GETNUMBER = 32806,
        ID_MENU_EDIT = 32807,
        ID_MENU_DELETE = 32808,
        ID_MENU_UNLOCK = 32809,
        ID_MENU_RESTORE = 32810,
        ID_MENU_REPLY = 32811,
    };
    // Images of the icon list.
    enum { IMG_READ = 0, IMG_UNREAD = 1, IMG_LOCK = 2, IMG_UNLOCK = 3 };
    static constexpr UINT_PTR kStepTimer = 4021;
    static constexpr int kMaxLocked = 100;
    static constexpr int kMaxSendRows = 20;
    static constexpr TCHAR BOX_TRASH = L'U';
    // Messages a folder (and the trash) holds at most.
    static constexpr int kFolderLimit = 1000;
    // Parts of the longest draft the composer writes.
    static constexpr int kMaxParts = 15;

    explicit CSMSList(CWnd* pParent = nullptr);
    ~CSMSList() override;

    // ---- called by the SMS page ----
    // Reloads all five lists from the database.
    void LoadFromDB();
    // Shows the first n parts of the part buffer as one message.
    void InsertGatheredParts(int nCount);
    // 'R': the image of column 1, 'N': of column 0; chRead 'Y' read, else unread.
    void SetReadIcon(TCHAR chBox, int nRow, TCHAR chRead);
    void SetPostDelay(UINT uMs) { m_uPostDelay = uMs; }
    UINT GetPostDelay() const { return m_uPostDelay; }
    // Parts waiting in the part buffer. A composer's draft gathers in a
    // buffer of its own and is shown only when its last part is stored, so
    // this is 0 whenever the page looks.
    int GetPartCount() const { return m_nPartCount; }

    // ---- rows ----
    // Adds the record's row to its folder (the trash when deleted is 'Y').
    void InsertRecord(CSMSRecord& record);
    // Content column of a folder letter; -1 for another letter.
    int GetContentCol(TCHAR chBox);
    // The list of a folder letter; NULL for another letter.
    CListCtrlDrawHead* GetCurBoxPtr(TCHAR chBox);
    // Marks an unread inbox or report row read in the database and then in
    // the list; FALSE (the row unchanged) when the database refused.
    BOOL MarkRowRead(TCHAR chBox, int nRow);

    // ---- storing, moving, deleting ----
    // lMode: -1 the storage manager (a full folder refuses); 0 received or
    // sent; 1 SIM import; n >= 2 the number of parts of a composer's draft,
    // each part in its own call with its part number. The SMS id, or -1.
    long SaveRecord(CSMSRecord* pRecord, long lMode);
    // Moves a message to the trash, or deletes it (reports always). pbStored
    // (may be NULL) tells whether the database change was made, also when
    // the row was then not found.
    BOOL RemoveRecord(CSMSRecord& record, BOOL bDelete, BOOL* pbStored = nullptr);
    BOOL MoveDraftToTrash(CSMSRecord& record, BOOL* pbStored = nullptr);
    BOOL InsertTrashRow(CSMSRecord& record, const CString& strContent);
    BOOL DeleteTrashRecord(CSMSRecord& record, BOOL* pbStored = nullptr);
    BOOL DeleteReportRecord(CSMSRecord& record, BOOL* pbStored = nullptr);
    BOOL IsRecordLocked(CSMSRecord& record);
    // Restore: the id to move out of a full folder first (0 when it has room,
    // DB_INVALID_ID when nothing can go), the move itself, and the restore
    // of one trash row into the folder of its box letter.
    long GetEvictID(TCHAR chBox);
    BOOL EvictToTrash(long lSMSID, TCHAR chBox);
    BOOL RestoreRecord(int nTrashRow);
    // One trash row back to its folder, making room there first.
    BOOL RestoreTrashRow(int nTrashRow);

    // ---- folder commands (SMSListCmd.cpp) ----
    // Shows the command buttons of a folder, laid out from the right.
    void ShowFolderButtons(TCHAR chBox);
    // TRUE while a delete or restore batch runs.
    BOOL IsBatchRunning() const { return m_batch.uMessage != 0; }
    CBmpBtnEx& GetCommandButton(int id);
    // ---- SIM message jobs (SMSListSim.cpp) ----
    // The receive road leaves the arrival of such an index to the job under way.
    BOOL IsInImportList(DWORD dwIndex) const;
    // Stops a running import or unread check and closes its progress window.
    void StopProgress();
    // The progress window of a running SIM import or export; NULL otherwise.
    CWnd* GetSimTransferProgress() const;
    // The export's thread procedure (its parameter comes from the list).
    static DWORD WINAPI SimSMSExportThread(LPVOID pParam);

    // ---- state ----
    TCHAR m_chState = L'F';   // 'F' free, 'C' checking, 'I' importing, 'E' exporting
    int m_nPartCount = 0;
    TCHAR m_chBox = L'R';
    int m_nUnreadTop = 0;
    BOOL m_bLoading = FALSE;

    CEditEx m_editContent;
    CListCtrlDrawHead m_listDraft;
    CListCtrlDrawHead m_listReport;
    CListCtrlDrawHead m_listTrash;
    CListCtrlDrawHead m_listInbox;
    CListCtrlDrawHead m_listOutbox;
    CString m_strContent;
    int m_nInboxLockCount = 0;
    int m_nOutboxLockCount = 0;
    long m_lDraftSMSID = 0;
    CSMSRecord m_PartRecords[kMaxParts];
    // The device indexes a job still has to handle: its own copy, each index
    // dropped just before its message leaves the device.
    std::vector<DWORD> m_ImportList;
    CAddrProgressDlg* m_pTransferDlg = nullptr;
    CProgressDlg m_dlgProgress;
    CProgressThread m_ProgressThread;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnDestroy();
    std::vector<CRect> GetFrames() const override { return {m_rcList, m_rcEdit}; }
    afx_msg LRESULT OnSMSSave(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListDel(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeleteDraft(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDataSetChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnContactChanged(WPARAM wParam, LPARAM lParam);
    // SIM message jobs (SMSListSim.cpp).
    afx_msg LRESULT OnSmsEventReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSIMUnreadSMS(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSimSMSImport(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSimSMSExport(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSimSMSRecord(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSimSMSExportStep(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnImportIndexDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSMSThreadExit(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnJobError(WPARAM wParam, LPARAM lParam);
    afx_msg void OnClickList(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnItemChangedList(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListCountChanged(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    // Folder commands (SMSListCmd.cpp).
    afx_msg void OnBtnEdit();
    afx_msg void OnBtnCall();
    afx_msg void OnBtnDelete();
    afx_msg void OnBtnGetNumber();
    afx_msg void OnBtnRestore();
    afx_msg void OnBtnSend();
    afx_msg void OnBtnReply();
    afx_msg void OnBtnForward();
    afx_msg void OnMenuExport();
    afx_msg void OnMenuLock();
    afx_msg void OnMenuUnlock();
    afx_msg LRESULT OnListContextMenu(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListEnter(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListDeleteKey(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDblclkList(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnDeleteNext(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRestoreNext(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    // The parts of the composer's draft being stored, kept apart from every
    // other record so that nothing stored between its parts can mix in.
    // Its id is m_lDraftSMSID.
    struct SDraftStore {
        long nParts = 0;
        long nGot = 0;
        BOOL bFailed = FALSE;   // the rest of this draft is dropped
        CSMSRecord parts[kMaxParts];
    };

    void CreateColumns();

    // Folder commands (SMSListCmd.cpp).
    // A batch works on the ids it was started with, so that rows stored, evicted or moved
    // while it runs are never taken for the ones the user chose.
    struct SBatch {
        UINT uMessage = 0;   // WM_SMS_DELETE_NEXT or WM_SMS_RESTORE_NEXT; 0 when none runs
        TCHAR chBox = 0;
        std::vector<long> ids;
        size_t next = 0;
        BOOL bLockedLeft = FALSE;
    };
    void InitCommands();
    CListCtrlDrawHead* ShownList();
    // The one selected row of the shown folder; -1 after its prompt.
    int SingleSelected(CListCtrlDrawHead& list, BOOL bFocusBack);
    std::vector<long> SelectedIDs(CListCtrlDrawHead& list);
    void Prompt(LPCTSTR textId);
    // FALSE after the prompt when the device cannot use the number.
    BOOL UsableNumber(const CString& strNumber);
    void PostToMain(UINT uMsg, CString* pText, CString* pExtra = nullptr);
    void ShowMessage();
    // Double-click and Enter: a draft opens in the composer, a message in the detail pane.
    void OpenRow(TCHAR chBox);
    void SetPageBusy(BOOL bBusy);
    void StartBatch(UINT uMsg, TCHAR chBox, CListCtrlDrawHead& list);
    // One step of the running batch: FALSE when it is over.
    BOOL DeleteOne(long lSMSID);
    void EndDeleteBatch();
    void EndRestoreBatch();
    void NextStep();
    void PostDelayed(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void SetLock(BOOL bLock);
    void RefreshMain();
    void InsertInboxRow(CSMSRecord& record);
    void InsertOutboxRow(CSMSRecord& record);
    void InsertDraftRow(CSMSRecord& record);
    void InsertReportRow(CSMSRecord& record);
    void SetSubImage(CListCtrlDrawHead& list, int nRow, int nCol, int nImage);
    int GetSubImage(CListCtrlDrawHead& list, int nRow, int nCol);
    void ShowPreview(TCHAR chBox, int nRow);
    TCHAR BoxOfList(UINT id) const;
    int FindRow(CListCtrlDrawHead& list, long lSMSID);
    CString RowContent(TCHAR chBox, long lSMSID);
    BOOL DeleteRow(TCHAR chBox, long lSMSID);

    // Storing.
    long SaveDraftStart(CSMSRecord& record, long lMode);
    long SaveDraftPart(CSMSRecord& record, long lMode);
    // Room, a new id and the insert; the id, or -1 with nothing stored.
    long StoreNew(CSMSRecord& record, long lMode);
    // Removes what a draft stored so far and drops its remaining parts.
    void FailDraft(long lPart);
    void ShowGathered(const CSMSRecord* pParts, int nCount);
    void PostStoreResult(WPARAM wResult);
    // Brings the folder of a letter below the limit before a store; FALSE
    // when it cannot (refused in mode -1, nothing to move, a move that failed
    // or did not lower the count).
    BOOL MakeRoom(TCHAR chBox, long lMode);
    BOOL MakeTrashRoom();
    BOOL EvictOldest(TCHAR chBox, long lSMSID);
    BOOL ListDel(CSMSRecord& record, BOOL bDelete);
    // Deletes every part of a message and its row in the given list.
    BOOL DeleteForGood(long lSMSID, TCHAR chList, BOOL* pbStored);

    // Facade calls under its lock; an engine failure reads as a refusal
    // (-1 counts, DB_INVALID_ID ids, FALSE reads).
    int FolderCount(TCHAR chBox);
    long OldestID(TCHAR chBox);
    long AllocID();
    BOOL FreeID(long lSMSID);
    BOOL ReadPart0(long lSMSID, CSMSRecord& out);
    BOOL DataAdded(CSMSRecord& record);
    BOOL DataModified(CSMSRecord& record);
    BOOL DataRemoved(CSMSRecord& record);

    HWND PageWnd() const;
    HWND MainWnd() const;
    HWND BoxOwner() const;
    void PostUnreadChanged();
    void DbErrorBox();

    // SIM message jobs.
    // Opens the progress window of an import with its text; FALSE when it cannot.
    BOOL OpenImportProgress(LPCTSTR textId, CWnd* pCentreOn);
    // Runs an import or unread job on the progress thread; FALSE (the job
    // deleted, the list free again, the user told) when it cannot start.
    BOOL StartImportJob(CAbsProgressStrategy* pJob, const std::vector<DWORD>& indexes, BOOL bModuleBusy);
    void JobNotStarted();
    void EndJob(int nSucceeded, int nFailed);
    CString JobSummary(int nSucceeded, int nFailed) const;
    void CloseJobWindows();
    int m_nJobTotal = 0;         // rows or messages the running job was given
    BOOL m_bJobModuleBusy = FALSE;
    BOOL m_bJobStoreRefused = FALSE;   // the refused store of this job has been reported
    int m_nJobBoxes = 0;         // job boxes on screen; the end waits for them
    BOOL m_bExitPending = FALSE;
    int m_nPendingSucceeded = 0;
    int m_nPendingFailed = 0;

    SDraftStore m_draft;
    SBatch m_batch;
    CBmpBtnEx m_btnReply, m_btnForward, m_btnSend, m_btnRestore, m_btnGetNumber, m_btnDelete, m_btnCall, m_btnEdit;
    UINT m_uPostMsg = 0;
    WPARAM m_wPostParam = 0;
    LPARAM m_lPostParam = 0;
    CImageList m_ilIcons;
    CImageList m_ilSortArrows;
    CRect m_rcList{0, 0, 459, 204};
    CRect m_rcEdit{0, 206, 459, 353};
    UINT m_uPostDelay = 0;
    BOOL m_bEnglish = FALSE;
    BOOL m_bMarking = FALSE;
    // The row a selection change has just previewed, for the click that follows it.
    int m_nJustSelected = -1;
    UINT m_uJustSelectedList = 0;
};
