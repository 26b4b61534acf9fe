// The Options dialog: a tab control with the start-up, call-alert, message-alert and standby
// pages over one profile of "DataCardInfo.ini". Pages write their settings only on OK.
#pragma once

#include "common/DSDialProfile.h"
#include "set/TabPromptsDlg.h"
#include "set/TabRunSetDlg.h"
#include "set/TabSmsPromptDlg.h"
#include "set/TabStandbyDlg.h"

#include <vector>

class CTabSetDlg : public CDialog {
public:
    enum { IDD = 184 };
    enum { IDC_TAB = 1089 };

    explicit CTabSetDlg(CWnd* parent = nullptr);
    ~CTabSetDlg() override;

    // The pages with a tab, in tab order, and the one shown.
    const std::vector<CTabPageDlg*>& GetPages() const { return m_pageList; }
    CTabPageDlg* GetCurrentPage() const { return m_pCurPage; }
    CTabRunSetDlg& GetRunPage() { return m_runSetDlg; }
    CTabPromptsDlg& GetCallPage() { return m_promptsDlg; }
    CTabSmsPromptDlg& GetSmsPage() { return m_smsPromptDlg; }
    CTabStandbyDlg& GetStandbyPage() { return m_standbyDlg; }
    // Selects a tab as the user would.
    void SelectTab(int index);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Whether a page module of this build is on (the call and message pages depend on it).
    virtual BOOL IsModuleEnabled(UINT module) const;

    afx_msg void OnSelChangeTab(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void AddPage(CTabPageDlg& page, UINT idd, LPCTSTR tabTextId);
    // FALSE (with the page's tab selected and the user told) when the page's sound path
    // cannot be stored.
    BOOL CheckSoundPath(CAlertPageDlg& page, int tabIndex, const CString& path);
    int TabIndexOf(const CTabPageDlg* page) const;

    CTabCtrl m_tabCtrl;
    CTabRunSetDlg m_runSetDlg;
    CTabPromptsDlg m_promptsDlg;
    CTabSmsPromptDlg m_smsPromptDlg;
    CTabStandbyDlg m_standbyDlg;
    CDSDialProfile m_dataProfile;
    CTabPageDlg* m_pCurPage;
    std::vector<CTabPageDlg*> m_pageList;
    CRect m_rcPage;
};
