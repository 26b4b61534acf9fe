// The contact list (dialog 21026): every PC contact as a row of a sortable report list,
// with New, Modify, Delete, Dial, Send and Find, and search mode with its paced scan.
#pragma once

#include "addressbook/SearchController.h"
#include "controls/BitmapEx.h"
#include "controls/BmpBtnEx.h"
#include "controls/ListCtrlDrawHead.h"
#include "database/AddressRecord.h"

#include <ui/ui.h>

#include <atomic>
#include <thread>

// The choosers the list asks when a contact has several numbers (the contact pickers).
// Without one the list takes the plain choice: for a call the last number in the order
// mobile, home, office; for a message each contact's mobile number.
class IContactChooser {
public:
    enum : UINT { kTickMobile = 1, kTickHome = 2, kTickOffice = 4 };
    virtual ~IContactChooser() = default;
    // One of the numbers (mobile, home, office; empty ones blank); FALSE when cancelled.
    virtual BOOL ChooseCallNumber(CWnd* owner, const CString numbers[3], CString& chosen) = 0;
    // Which numbers of the contact go into a message; applyAll presets the contacts after
    // it. FALSE when cancelled.
    virtual BOOL ChooseSmsNumbers(CWnd* owner, const CAddressRecord& contact, UINT& ticks, BOOL& applyAll) = 0;
};

// Shared by the list and its pump thread; the list frees it after joining the thread.
struct SAddrPumpCtx {
    HWND hWnd = nullptr;
    WPARAM generation = 0;   // carried by each step, so a late step of an old scan is known
    std::atomic<bool> bStop{false};
    std::atomic<bool> bReady{true};
};

class CAddressListDlg : public CDialog {
public:
    enum { IDD = 21026 };
    enum {
        IDC_LIST_MODIFY = 21004,
        IDC_LIST_DELETE = 21005,
        IDC_LIST_SEND = 21006,
        IDC_LIST_DIAL = 21007,
        IDC_LIST_NEW = 21008,
        IDC_LIST_CONTACTS = 21024,
        IDC_LIST_FIND = 21140,
    };
    enum { IDR_LIST_MENU = 229 };
    enum {
        ID_MENU_EDIT = 32815,
        ID_MENU_DELETE = 32816,
        ID_MENU_CALL = 32817,
        ID_MENU_SEND = 32818,
        ID_MENU_FIND = 32819,
        ID_MENU_NEW = 32824,
    };

    explicit CAddressListDlg(CWnd* pParent = nullptr);
    ~CAddressListDlg() override;

    void AddItem(const CAddressRecord* pRecord);
    void AppendItem(const CAddressRecord* pRecord);
    void UpdateItem(const CAddressRecord* pRecord);
    void GetItemRecord(CAddressRecord& record, int nItem) const;
    BOOL HaveUnicodeItem();
    // The page was shown or hidden: the panel goes with it.
    void ShowSearchPanel(BOOL bShow);

    // The main window that takes calls and messages (the page's parent by default).
    void SetMainWnd(CWnd* pMain) { m_pMainWnd = pMain; }
    void SetChooser(IContactChooser* pChooser) { m_pChooser = pChooser; }

    // Whole word, match case, name as a prefix, other fields anywhere.
    static bool MatchFilter(const SAddrSearchFilter& filter, const CAddressRecord& record);
    // The numbers of the selected rows for a message, joined by ";"; FALSE when refused or cancelled.
    BOOL CollectSMSNumbers();
    const CString& GetSmsNumbers() const { return m_strNumbers; }

    CListCtrlDrawHead& GetList() { return m_list; }
    CSearchController* GetSearchPanel() const { return m_pSearchDlg; }
    BOOL IsSearchMode() const { return m_bSearchMode; }
    BOOL IsScanning() const { return m_pPump != nullptr; }
    int GetFoundCount() const { return m_nFound; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnBtnNew();
    afx_msg void OnBtnEdit();
    afx_msg void OnBtnDelete();
    afx_msg void OnBtnDial();
    afx_msg void OnBtnSendSMS();
    afx_msg void OnBtnFind();
    afx_msg void OnDblClk(NMHDR* hdr, LRESULT* pResult);
    afx_msg void OnCountChanged(NMHDR* hdr, LRESULT* pResult);
    afx_msg LRESULT OnEnterKey(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeleteKey(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListRefresh(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSearchStart(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSearchStop(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLoadNext(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSearchClosed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStatusRect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopupShow(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListContextMenu(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void InsertRow(int at, const CAddressRecord* pRecord);
    int FindRow(int id) const;
    void SetRowTexts(int row, const CAddressRecord* pRecord);
    void LoadAll(BOOL append);
    void LayoutButtons();
    void Prompt(LPCTSTR textId);
    void DbError();
    CWnd* MainWnd();
    void CreateSearchPanel();
    void DestroySearchPanel();
    void LeaveSearchMode();
    // Ends the running scan: the pump joined and freed; the panel told.
    void EndScan(BOOL resort);
    void NotifySearchDone();

    CWnd* m_pMainWnd = nullptr;
    IContactChooser* m_pChooser = nullptr;
    CBmpBtnEx m_btnFind, m_btnSend, m_btnNew, m_btnModify, m_btnDial, m_btnDelete;
    CListCtrlDrawHead m_list;
    CString m_strNumbers;
    CImageList m_imgSort;
    CBitmapEx m_bmpSort;
    CBrush m_brushBk, m_brushFrame;
    CRect m_rcFrame{0, 0, 560, 352};
    SAddrSearchFilter m_filter;
    BOOL m_bStopSearch = FALSE;
    int m_nFound = 0;
    int m_nSavedSortColumn = 0;
    BOOL m_bSavedSortAscending = TRUE;
    CSearchController* m_pSearchDlg = nullptr;
    RECT m_rcStatus{};
    BOOL m_bSearchMode = FALSE;
    SAddrPumpCtx* m_pPump = nullptr;
    std::thread m_pumpThread;
    WPARAM m_nGeneration = 0;
    long m_lScanLastID = 0;   // the scan walks the ids upward, whatever else moves the shared cursor
    BOOL m_bFiltered = FALSE;
    BOOL m_bPageShown = FALSE;   // the contacts page is the one shown
};
