// The SMS storage manager (dialog 131): two stores side by side, the PC, the
// modem's memory or the SIM, each with a folder, and the selected messages
// copied or moved from one side to the other (SmsManageTransfer.cpp).
//
// The PC side comes from the database, the device sides from a reader thread
// that queues what it reads for the user-interface thread. Each store's
// records are kept in a cache for the dialog's life, keyed like the rows:
// the SMS id on the PC, the device index on the SIM and the modem memory.
// The PC cache follows every change of the SMS data set while the dialog is
// open. Worker threads never touch a control, a cache or a box: rows and
// caches change on the user-interface thread, which also shows the boxes.
#pragma once

#include "controls/ListCtrlEx.h"
#include "controls/ProgressDlg.h"
#include "database/IDataOp.h"
#include "database/SMSRecord.h"
#include "sms/BufferList.h"

#include <ui/ui.h>
#include <win/win.h>

#include "HostAPI.h"

#include <list>
#include <memory>
#include <vector>

class CSMSList;

class CSmsManage : public CDialog, public IDataOp {
public:
    enum { IDD = 131 };
    enum {
        IDC_MANAGE_TO_RIGHT = 1000,
        IDC_MANAGE_RIGHT_INBOX = 1001,
        IDC_MANAGE_LEFT_INBOX = 1002,
        IDC_MANAGE_TO_LEFT = 1003,
        IDC_MANAGE_LEFT_STORE = 1008,
        IDC_MANAGE_RIGHT_BOX = 1009,
        IDC_MANAGE_MOVE = 1010,
        IDC_MANAGE_COPY = 1011,
        IDC_MANAGE_LEFT_BOX = 1014,
        IDC_MANAGE_RIGHT_STORE = 1016,
        IDC_MANAGE_LEFT_OUTBOX = 1097,
        IDC_MANAGE_LEFT_DRAFT = 1098,
        IDC_MANAGE_RIGHT_OUTBOX = 1100,
        IDC_MANAGE_RIGHT_DRAFT = 1101,
        IDC_MANAGE_LEFT_REPORT = 1103,
        IDC_MANAGE_RIGHT_REPORT = 1104,
        IDC_MANAGE_LEFT_FRAME = 1105,
        IDC_MANAGE_RIGHT_FRAME = 1106,
        IDC_MANAGE_LEFT_VOICE = 35132,
        IDC_MANAGE_RIGHT_VOICE = 35133,
    };
    enum { SMS_STORE_PC = 0, SMS_STORE_NV = 1, SMS_STORE_SIM = 2 };
    enum { BOX_INBOX = 0, BOX_OUTBOX = 1, BOX_DRAFT = 2, BOX_REPORT = 3, BOX_VOICE = 4, BOX_COUNT = 5 };
    static constexpr UINT_PTR kStartTimer = 4022;
    // SIM states that keep the SIM out of the first store lists.
    static constexpr uint32_t kSimAbsent = 0;
    static constexpr uint32_t kSimBound = 240;

    // One device message on its way from a reader to the user-interface thread.
    struct RZSMSMsgAppEntry {
        DWORD dwIndex = 0;
        DWORD dwParam = 0;   // 1 left side, 0 right side
        BOOL (CSmsManage::*pfnHandler)(RZSMSMsgAppEntry* pEntry) = nullptr;
        SSmsMsgType stMsg{};
    };

    explicit CSmsManage(CWnd* pParent = nullptr);
    ~CSmsManage() override;

    void SetSmsList(CSMSList* pList)
    {
        if (pList != nullptr)
            m_pSmsList = pList;
    }
    // The SIM's and the modem memory's message stores are ready (from the page).
    void SetSimPbReady(DWORD dw) { m_bSimPbReady = dw; }
    void SetNvPbReady(DWORD dw) { m_bNvPbReady = dw; }
    // The reading or transfer window is open (the page does not close meanwhile).
    BOOL HasProgress() const { return m_dlgProgress.GetSafeHwnd() != nullptr; }

    // The SMS data set's changes (through WM_DATASET_NOTIFY): each takes a
    // heap CSMSRecord, applies it and deletes it.
    BOOL Add(IDataOp* pData) override;
    BOOL Modify(IDataOp* pData) override;
    BOOL Remove(IDataOp* pData) override;
    BOOL Get(IDataOp* pData) override;

    // ---- for the tests and the transfers ----
    int GetStore(BOOL bLeft) const { return bLeft ? m_nLeftStore : m_nRightStore; }
    int GetBox(BOOL bLeft) const { return bLeft ? m_nLeftBox : m_nRightBox; }
    CListCtrlEx& GetList(BOOL bLeft, int nBox) { return m_lists[(bLeft ? 0 : BOX_COUNT) + nBox]; }
    size_t GetCacheSize(int nStore) const { return CacheOf(nStore).size(); }
    const CSMSRecord* FindCached(int nStore, long lKey) const;
    BOOL IsTransferring() const { return m_bTransferring; }


    CComboBox m_cmbRightBox;
    CComboBox m_cmbLeftBox;
    CComboBox m_cmbRightStore;
    CComboBox m_cmbLeftStore;
    int m_nTransferMode = 0;   // 0 copy, 1 move

protected:
    // A cached record and its key (a device index may exceed every SMS id).
    struct SCached {
        long key;
        CSMSRecord record;
    };
    using Cache = std::list<SCached>;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}

    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLeftStore();
    afx_msg void OnRightStore();
    afx_msg void OnLeftBox();
    afx_msg void OnRightBox();
    afx_msg void OnBtnToRight();
    afx_msg void OnBtnToLeft();
    afx_msg LRESULT OnProgressPos(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgressRange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTransferDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLoadProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnVoiceMailRecord(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnConvertRecord(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDataSetNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTransferAdded(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTransferRemoved(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Opening.
    void InitCombo();
    void InitList();
    void InitListHead();
    void FillBoxCombo(CComboBox& combo, BOOL bWithVoice, int nKeep);
    void UpdateTypeCmb(CComboBox& other, int nExclude, int nKeep);
    void UpdatePosCmd(BOOL bLeft);
    void OnStoreChosen(BOOL bLeft);
    void OnBoxChosen(BOOL bLeft);
    void ShowSide(BOOL bLeft);
    void UpdateButtons();
    void ClearSide(BOOL bLeft);
    void FocusFirstRows(BOOL bLeft);

    // Filling a side.
    BOOL InsertList(int nStore, BOOL bLeft);
    BOOL InsertPcList(BOOL bLeft);
    BOOL InsertDeviceList(int nStore, BOOL bLeft);
    void InsertCachedRows(int nStore, BOOL bLeft);
    BOOL AddSimSmsToList(RZSMSMsgAppEntry* pEntry);
    BOOL AddNvSmsToList(RZSMSMsgAppEntry* pEntry);
    BOOL AddDeviceSmsToList(RZSMSMsgAppEntry* pEntry, int nStore);
    void DrainEntries();
    void InsertVoiceMailRow(BOOL bLeft);
    static DWORD WINAPI ReaderThread(LPVOID pParam);

    // Rows and caches.
    BOOL InsertRecordRow(BOOL bLeft, long lKey, CSMSRecord& record);
    // The name, number, time and content columns of a row.
    void SetRowTexts(CListCtrlEx& list, int nRow, int nBox, CSMSRecord& record);
    int BoxOfLetter(TCHAR chBox) const;
    int FindRow(CListCtrlEx& list, long lKey) const;
    BOOL DeleteRow(BOOL bLeft, int nBox, long lKey);
    BOOL SideShowsPc(BOOL bLeft) const;
    Cache& CacheOf(int nStore);
    const Cache& CacheOf(int nStore) const;
    CSMSRecord* GetSMSRecord(int nStore, long lKey);
    BOOL UpdateSMSRecord(int nStore, long lKey, const CSMSRecord& record);
    BOOL DelSMSRecord(int nStore, long lKey);
    void AddToCache(int nStore, long lKey, const CSMSRecord& record);

    // Progress window.
    void CreateProgress(LPCTSTR textId);
    void DestroyProgress();

    // Transfers (SmsManageTransfer.cpp).
    // The selection of one side to the other; a side without one says so.
    void StartTransferFrom(BOOL bLeft);
    BOOL TransmitData(BOOL bToRight);
    static DWORD WINAPI TransferThread(LPVOID pParam);

    CListCtrlEx m_lists[2 * BOX_COUNT];
    CSMSList* m_pSmsList = nullptr;
    BOOL m_bLeftChanged = TRUE;
    BOOL m_bHasVoiceMail = FALSE;
    CSMSRecord m_recVoiceMail;
    // By store: FALSE after its last reading failed, so choosing it again reads again.
    BOOL m_bReadOk[3] = {TRUE, TRUE, TRUE};
    CImageList m_ilSort;
    CImageList m_ilIcons;
    int m_nLeftStore = 0;
    int m_nLeftBox = 0;
    int m_nRightStore = 0;
    int m_nRightBox = 0;
    DWORD m_bSimPbReady = 0;
    DWORD m_bNvPbReady = 0;
    BOOL m_bToRight = TRUE;
    Cache m_PcCache;
    Cache m_SimCache;
    Cache m_NvCache;
    Cache* m_pLoadingCache = nullptr;
    int m_nLoadingStore = -1;
    BOOL m_bFillPending = FALSE;   // a side waits for the reading under way
    BOOL m_bPendingLeft = FALSE;
    BOOL m_bObserving = FALSE;
    BOOL m_bTransferring = FALSE;
    CProgressDlg m_dlgProgress;
};

// The entries the readers queue for the user-interface thread.
extern CBufferList<CSmsManage::RZSMSMsgAppEntry*> g_SmsEntryBuffer;
