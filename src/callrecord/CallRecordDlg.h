// The call-log module page (dialog 23001): module 3 of the main window. The stored calls in
// three lists (missed, received, dialled), one shown at a time behind three switches, with a
// counter above it; from there the user calls back, writes to, saves or deletes the selected
// calls, and a click on a new missed call marks it seen.
#pragma once

#include "controls/BitmapEx.h"
#include "controls/BmpBtnEx.h"
#include "controls/ListCtrlDrawHead.h"
#include "controls/ModulePage.h"
#include "controls/RadioButtonEx.h"
#include "database/CallRecord.h"

class CCallRecordDlg : public CModulePage {
public:
    enum { IDD = 23001 };
    enum {
        IDC_CALLREC_TITLE = 23002,
        IDC_LIST_MISSED = 24010,
        IDC_LIST_RECEIVED = 24020,
        IDC_LIST_DIALED = 24030,
        IDC_BTN_RECEIVED = 24040,
        IDC_BTN_MISSED = 24050,
        IDC_BTN_DIALED = 24060,
        IDC_BTN_SMS = 24070,
        IDC_BTN_CALL = 24080,
        IDC_BTN_GET_NUMBER = 24090,
        IDC_BTN_DELETE = 24100,
    };
    enum { IDR_CALLREC_MENU = 230 };
    enum { ID_MENU_CALL = 32820, ID_MENU_SEND = 32821, ID_MENU_GET_NUMBER = 32822, ID_MENU_DELETE = 32823 };
    // Row icons, in the order of the image list.
    enum { ICON_VIEW = 0, ICON_UNVIEW = 1, ICON_RECEIVED = 2, ICON_DIALED = 3 };
    // Shown list codes.
    enum { SHOWN_RECEIVED = 0, SHOWN_MISSED = 1, SHOWN_DIALED = 2 };
    // Switch indices.
    enum { SWITCH_NONE = -1, SWITCH_MISSED = 0, SWITCH_RECEIVED = 1, SWITCH_DIALED = 2 };
    enum { kMaxSmsNumbers = 20 };
    // Columns.
    enum { COL_NAME = 0, COL_NUMBER = 1, COL_TIME = 2, COL_DURATION = 3 };

    explicit CCallRecordDlg(CWnd* pMainWnd = nullptr);
    ~CCallRecordDlg() override;

    // The list of a record type ('U', 'A', 'S'); NULL for another type.
    CListCtrlDrawHead* ListOfType(TCHAR type);
    // The shown list's code, from the current list.
    int GetShownList() const;
    int GetSwitchIndex() const { return m_nSwitchIndex; }
    // "%d/1000" of the shown list; empty before a switch was pressed.
    CString GetCounterText() const;

    // The numbers of the selected rows joined by ";", or FALSE after the box that says why.
    // single: only one row may be selected. count: the number of selected rows.
    BOOL DispatchSelectList(BOOL single, int& count, CString& numbers);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnBtnMissed();
    afx_msg void OnBtnReceived();
    afx_msg void OnBtnDialed();
    afx_msg void OnBtnCallrecordCall();
    afx_msg void OnBtnCallrecordSms();
    afx_msg void OnBtnCallrecordGetNumber();
    afx_msg void OnBtnCallrecordDelete();
    afx_msg void OnClickMissedList(NMHDR* hdr, LRESULT* pResult);
    afx_msg void OnMissedItemChanged(NMHDR* hdr, LRESULT* pResult);
    afx_msg void OnListCountChanged(UINT id, NMHDR* hdr, LRESULT* pResult);
    afx_msg LRESULT OnDeleteKey(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCallRecordUpdate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnContactChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListContextMenu(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPageActivate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int LoadCallRecords();
    void InsertRecordToList(CCallRecord& record);
    void MarkSeen(int row);
    // Switch to the list of a switch index.
    void SwitchTo(int index);
    void LayoutButtons();
    void InvalidateCounter();
    void Prompt(LPCTSTR textId);
    void DbError();
    void FocusList();
    BOOL PostToMain(UINT message, WPARAM wParam, LPARAM lParam);
    // Posts a heap copy of the text as wParam; the main window frees it, or this when the post fails.
    BOOL PostTextToMain(UINT message, const CString& text, LPARAM lParam);

    CRadioButtonEx m_btnMissed, m_btnDialed, m_btnReceived;
    CBmpBtnEx m_btnSms, m_btnGetNumber, m_btnDelete, m_btnCall;
    CListCtrlDrawHead m_listDialed, m_listMissed, m_listReceived;
    CRect m_rcCounter;
    int m_nNewMissed = 0;
    CListCtrlDrawHead* m_pCurList = nullptr;
    CImageList m_imgIcons;
    CImageList m_imgSort;
    CBitmapEx m_bmpSort;
    CRect m_rcList;
    CBrush m_brushBk, m_brushFrame;
    CBitmapEx m_bmpLeft, m_bmpHead;
    BITMAP m_infoLeft{}, m_infoHead{};
    int m_nStripeHeight = 0;
    int m_nListLeft = 0;
    int m_nSwitchIndex = SWITCH_NONE;
    BOOL m_bAttached = FALSE;
    BOOL m_bDeleting = FALSE;
};
