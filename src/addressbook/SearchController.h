// The contact search panel (dialog 2366): a small floating window over the status panel in
// which the user states a search; the list pane runs it and the panel shows the result.
#pragma once

#include <ui/ui.h>

// A search condition, from the panel to the list pane on the heap; the pane frees it.
struct SAddrSearchFilter {
    int nField = 0;   // 0 name, 1 mobile, 2 home, 3 office, 4 e-mail, 5 other
    CString strValue;
    BOOL bWholeWord = FALSE;
    BOOL bMatchCase = FALSE;
};

class CSearchController : public CDialog {
public:
    enum { IDD = 2366 };
    enum {
        IDC_SEARCH_GROUP_CONDITION = 1145,
        IDC_SEARCH_GROUP_MATCHING = 1146,
        IDC_SEARCH_LABEL_FIELD = 1181,
        IDC_SEARCH_LABEL_VALUE = 1182,
        IDC_SEARCH_WHOLE_WORD = 21132,
        IDC_SEARCH_MATCH_CASE = 21133,
        IDC_SEARCH_FIELD = 21134,
        IDC_SEARCH_VALUE = 21135,
        IDC_SEARCH_NOW = 35136,
        IDC_SEARCH_RESULT = 35137,
        IDC_SEARCH_STOP = 35138,
    };
    // The list pane's Find/Back button, clicked when the user closes the panel.
    enum { IDC_LIST_FIND = 21140 };

    explicit CSearchController(CWnd* pParent = nullptr);
    ~CSearchController() override;

    BOOL Create(CWnd* pOwner);
    void SetListWnd(HWND hWnd) { m_hListWnd = hWnd; }
    void FitToWidth();
    // Set by the list pane when it takes the panel down itself: no click back then.
    void Detach() { m_bDetached = TRUE; }
    // Whether the contacts page is the one shown (the panel shows only over it), as the
    // list pane keeps it.
    void SetPageShownFlag(const BOOL* shown) { m_pPageShown = shown; }

    // The rectangles FitToWidth moves, in screen coordinates.
    struct Layout {
        CRect panel, condition, field, value, matching, searchNow, stop;
    };
    static void FitLayout(Layout& l);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;

    afx_msg void OnBtnSearchNow();
    afx_msg void OnBtnStop();
    afx_msg LRESULT OnSearchDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopupShow(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLoadNext(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ResetFields();

    CStatic m_stResult;
    CComboBox m_cbField;
    CEdit m_edValue;
    CString m_strValue;
    BOOL m_bMatchCase = FALSE;
    BOOL m_bWholeWord = FALSE;
    int m_nField = -1;
    HWND m_hListWnd = nullptr;
    BOOL m_bDetached = FALSE;
    const BOOL* m_pPageShown = nullptr;
};
