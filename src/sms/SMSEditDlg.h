// The message composer pane of the SMS page: the recipient numbers, the text,
// Contacts, Send, Save and Clear, drafts, and the send engine that cuts the
// text into parts, submits them one at a time to every number, follows the
// device's results, files each part and ends with a summary.
//
// A child dialog: the page creates it with Create(IDD, page) and relays the
// device's send results (OnSendResult) and the folder lists' draft store
// results (WM_SMS_STORE_RESULT) to it. Records for the folders are posted to
// the parent (WM_SMS_SAVE, WM_SMS_SENT, WM_SMS_DELETE_DRAFT).
#pragma once

#include <ui/controls.h>
#include <ui/dialog.h>
#include <ui/ui.h>

#include "HostAPI.h"
#include "controls/BmpButton.h"
#include "controls/EditEx.h"
#include "controls/ProgressDlg.h"
#include "database/SMSRecord.h"
#include "sms/SMSPane.h"

#include <vector>

class CSMSEditDlg : public CSMSPane {
public:
    enum { IDD = 18087 };
    enum {
        IDC_BTN_SAVE = 18050,
        IDC_BTN_SEND = 18055,
        IDC_BTN_CLEAR = 18058,
        IDC_EDIT_NUMBERS = 18062,
        IDC_EDIT_CONTENT = 18064,
        IDC_BTN_CONTACTS = 18065,
    };
    static constexpr UINT_PTR kSendTimer = 4020;
    static constexpr UINT kSendTimeoutMs = 30000;
    static constexpr int kMaxNumbers = 20;
    static constexpr int kMaxNumberLen = 20;
    static constexpr int kMaxParts = 15;
    static constexpr int kMaxContent = 1000;
    static constexpr int kMaxNumberList = 420;
    static constexpr int kTriesPerQuestion = 3;
    static constexpr int kStoreRounds = 8;

    explicit CSMSEditDlg(CWnd* pParent = nullptr);
    ~CSMSEditDlg() override;

    // ---- called by the SMS page ----
    void SetContent(const CString& strContent);
    void SetNumbers(const CString& strNumbers);
    CString GetContent();
    // Stores the text as a draft (the old opened draft goes only once the
    // folder lists confirm the new one). FALSE when nothing was stored.
    BOOL SaveDraft();
    // SaveDraft that waits for the folder lists' answer: TRUE only when the
    // draft is stored (the close question and replacing unsaved text).
    BOOL SaveDraftNow();
    CString GetEditTitle() const;
    // The device's result for the part waiting for it (lParam of the page's
    // WM_SMS_SEND_RESULT).
    void OnSendResult(DWORD dwResult);
    // Before the pane's text is replaced: TRUE when it may go (nothing
    // unsaved, or the user saved or dropped it), FALSE when the user kept it.
    BOOL MayReplaceContent();
    // New numbers and text for the pane, not from the drafts.
    void ReplaceContent(const CString& strNumbers, const CString& strContent);
    // Opens a stored draft in the pane (the page copies the record in).
    void OpenDraft(const CSMSRecord& draft, const CString& strNumbers, const CString& strContent);

    // The SMS sending mark of the card-state store, with a menu refresh.
    static void SetSendingFlag(BOOL bSending);

    // ---- the send engine (public for the page and for tests) ----
    int SplitContent();
    BOOL HandlePreSendMsg();
    BOOL SendOneMessage();
    void EndSend();
    void ShowSendSummary();
    static BOOL IsResendAllowed(WORD wCause);
    // The text id of a cause; NULL when the table has none.
    static LPCTSTR GetCauseTextId(WORD wCause);
    CString GetSendFailReason(DWORD dwResult) const;
    CString GetSendFailText(DWORD dwResult) const;
    static CString OrdinalSuffix(int n);
    CString GetStatusText() const;
    // Number splitting: the count, 0 after a refusal (with its box).
    int SplitNumbers();

    WCHAR GetSendState() const { return m_wSendState; }
    BOOL IsSaved() const { return m_bSaved; }
    BYTE GetSourceBox() const { return m_chSourceBox; }
    void SetSourceBox(BYTE ch) { m_chSourceBox = ch; }
    int GetPartCount() const { return m_nPartCount; }
    int GetNumberCount() const { return m_nNumberCount; }
    int GetProcessed() const { return m_nProcessed; }
    int GetSentOK() const { return m_nSentOK; }
    int GetFailed() const { return m_nFailed; }
    int GetTotal() const { return m_nTotal; }
    int GetLastProgress() const { return m_nLastProgress; }
    const SSmsSendType& GetSendRecord(int i) const { return m_sendRecords[i]; }
    WCHAR GetCodeType() const { return m_wCodeType; }
    LPCTSTR GetNumber(int i) const { return m_szNumbers[i]; }
    CProgressDlg& GetProgressDlg() { return m_dlgProgress; }
    BOOL IsAwaitingStore() const { return m_bAwaitStore; }
    // The progress positions of the run so far, one a submission.
    const std::vector<int>& GetProgressSteps() const { return m_progressSteps; }

    CSMSRecord m_recDraft;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnBtnSend();
    afx_msg void OnBtnSave();
    afx_msg void OnBtnClear();
    afx_msg void OnBtnContacts();
    afx_msg void OnContentChange();
    afx_msg LRESULT OnSendSMS(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStoreResult(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClosePicker(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNetCardDisable(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSendCancel(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    std::vector<CRect> GetFrames() const override { return {m_rcNumbers, m_rcContent}; }
    DECLARE_MESSAGE_MAP()

protected:
    // The contact picker in its message mode: the chosen numbers joined by
    // ";"; FALSE when it was cancelled or there is none.
    virtual BOOL RunContactPicker(CString& strChosen);

private:
    void SendCurrentMessage();
    void LockControls(BOOL bLock);
    void FocusNumbers();
    void ShowNumbersEnd();
    void Recount();
    CString PartText(int nPart) const;
    // Files the part just submitted: as sent in the outbox, or kept as a
    // draft to that number when it did not go.
    void StoreSentPart(BOOL bSent);
    // The part waiting for its result gave up (failed for good or timed out).
    void GiveUpPart();
    void PartSent();
    void FocusProgress();
    void StartResultTimer();
    void StopResultTimer();
    void SetProgress();
    void DeleteOpenedDraftOnce();

    BOOL m_bSaved = TRUE;
    CBmpButton m_btnSave, m_btnSend, m_btnClear, m_btnContacts;
    CEditEx m_editNumbers;
    CEditEx m_editContent;
    CString m_strNumbers;
    BYTE m_chSourceBox = 'N';
    WCHAR m_wSendState = L'F';
    int m_nTries = 0;
    BOOL m_bCancelled = FALSE;
    int m_nSentOK = 0;
    int m_nProcessed = 0;
    int m_nPartIndex = 0;
    int m_nNumberIndex = 0;
    int m_nTotal = 0;
    int m_nNumberCount = 0;
    int m_nPartCount = 0;
    int m_nFailed = 0;            // parts given up for good in this run
    int m_nLastProgress = 0;
    BOOL m_bPending = FALSE;      // a submitted part waits for its result
    long m_lSendDraftID = 0;      // opened draft to delete once a part of the run went
    BOOL m_bAwaitStore = FALSE;   // a draft store waits for the folder lists
    long m_lReplaceDraftID = 0;   // opened draft the store in progress replaces
    CString m_strContent;
    TCHAR m_szNumbers[kMaxNumbers][33] = {};
    SSmsSendType m_sendRecords[kMaxParts] = {};
    WCHAR m_wCodeType = L'A';
    CRect m_rcNumbers{76, 4, 459, 25};
    CRect m_rcContent{0, 30, 459, 350};
    std::vector<DWORD> m_arrWrongNumbers;
    std::vector<int> m_progressSteps;
    CProgressDlg m_dlgProgress;
    BYTE m_byCoding = 3;
    int m_nBytesPerPart = 160;
    int m_nTotalBytes = 0;
    int m_nChunkLen = 0;
    HWND m_hPicker = nullptr;     // the picker while it runs modally
};
