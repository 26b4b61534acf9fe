/*
 * Runs the tabbed options dialog: opens the profile, hands it to four pages, creates them inside
 * the tab control and shows one at a time. m_pageList holds the pages that have a tab, in tab
 * order, so one index serves both; m_pCurPage is the page on show and stays null if the profile
 * did not open. After the first page is shown, SelectTab makes the page switches, whether the user
 * clicked or OnOK found a problem. OnOK checks the sound paths of the alert pages that have a tab
 * before it writes anything, then writes all four pages.
 */
#include "set/TabSetDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "framework/ModuleCtrl.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

const DLGITEMTEMPLATEEX kItems[] = {
    {CTabSetDlg::IDC_TAB, DLGK_TAB, WS_TABSTOP, 0, {8, 8, 384, 258}, L""},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {214, 276, 86, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {306, 276, 86, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kDlg = {CTabSetDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                            {0, 0, 400, 312}, L"Options", nullptr, 0, FALSE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

void Log(WORD level, LPCTSTR text, const char* file, int line)
{
    WriteLog(LOG_MOD_GENERAL, level, CString(text), file, line);
}

}  // namespace

BEGIN_MESSAGE_MAP(CTabSetDlg, CDialog)
    ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnSelChangeTab)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabSetDlg::CTabSetDlg(CWnd* parent) : CDialog(IDD, parent), m_pCurPage(nullptr) {}

CTabSetDlg::~CTabSetDlg() = default;

BOOL CTabSetDlg::IsModuleEnabled(UINT module) const
{
    return CModuleCtrl::Instance()->IsModuleLoaded(module);
}

BOOL CTabSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    m_pageList.clear();
    m_pCurPage = nullptr;
    m_tabCtrl.SubclassDlgItem(IDC_TAB, this);

    // No page is created without the profile: the tab control stays empty, and the null m_pCurPage
    // tells OnOK to close at once.
    if (!m_dataProfile.Init(_T("DataCardInfo.ini"))) {
        Log(LOG_ERROR, _T("m_dataProfile.Init() failed"), __FILE__, __LINE__);
        return TRUE;
    }
    Log(LOG_INFO, _T("m_dataProfile.Init() ok"), __FILE__, __LINE__);
    for (CTabPageDlg* page : {static_cast<CTabPageDlg*>(&m_runSetDlg), static_cast<CTabPageDlg*>(&m_promptsDlg),
                              static_cast<CTabPageDlg*>(&m_smsPromptDlg), static_cast<CTabPageDlg*>(&m_standbyDlg)})
        page->SetProfile(&m_dataProfile);

    // The pages fill the tab's display area: from the tab row down, the tab's top offset kept
    // free at the right and bottom.
    CRect item(0, 0, 0, 0);
    CRect client;
    m_tabCtrl.GetClientRect(&client);
    // GetItemRect needs a tab to measure, so an empty one is put in and removed again. With a tab
    // from (2, 2) down to 22 in a client area of 384 by 258, the page rectangle runs from (2, 24)
    // to (382, 256).
    m_tabCtrl.InsertItem(0, _T(""));
    m_tabCtrl.GetItemRect(0, &item);
    m_tabCtrl.DeleteAllItems();
    m_rcPage.SetRect(item.left, item.bottom + item.top, client.right - item.top, client.bottom - item.top);

    // The run page always has a tab and comes first, so it is tab 0; the call page takes 1 and the
    // message page 2, or 1 if the call module is off. OnOK counts on this order.
    AddPage(m_runSetDlg, CTabRunSetDlg::IDD, QVIDS_TAB_DLG_RUNSET);
    AddPage(m_promptsDlg, CTabPromptsDlg::IDD, IsModuleEnabled(MODULE_CALL) ? QVIDS_TAB_DLG_CALL_PROMPTS : nullptr);
    AddPage(m_smsPromptDlg, CTabSmsPromptDlg::IDD, IsModuleEnabled(MODULE_SMS) ? QVIDS_TAB_DLG_SMS_PROMPTS : nullptr);
    AddPage(m_standbyDlg, CTabStandbyDlg::IDD, QVIDS_TAB_DLG_STANDBY);

    m_runSetDlg.ShowWindow(SW_SHOW);
    m_pCurPage = &m_runSetDlg;
    m_tabCtrl.SetCurSel(0);
    return TRUE;
}

void CTabSetDlg::AddPage(CTabPageDlg& page, UINT idd, LPCTSTR tabTextId)
{
    // The tab control is the parent, so m_rcPage is in its client coordinates. Creation runs the
    // page's OnInitDialog, which reads the profile, so SetProfile must come first.
    page.Create(idd, &m_tabCtrl);
    page.MoveWindow(&m_rcPage);
    page.ShowWindow(SW_HIDE);
    if (tabTextId == nullptr)
        return;   // created for its settings, never shown
    CString text;
    CResMgr::Instance()->GetString(text, tabTextId);
    // The list size before push_back is the new tab's index, which keeps tab n and m_pageList[n]
    // the same page.
    m_tabCtrl.InsertItem(static_cast<int>(m_pageList.size()), text);
    m_pageList.push_back(&page);
}

int CTabSetDlg::TabIndexOf(const CTabPageDlg* page) const
{
    for (size_t i = 0; i < m_pageList.size(); ++i)
        if (m_pageList[i] == page)
            return static_cast<int>(i);
    return -1;
}

void CTabSetDlg::SelectTab(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pageList.size()))
        return;
    if (m_tabCtrl.GetCurSel() != index)
        m_tabCtrl.SetCurSel(index);
    CTabPageDlg* next = m_pageList[static_cast<size_t>(index)];
    if (next == m_pCurPage)
        return;
    if (m_pCurPage != nullptr) {
        m_pCurPage->OnLeavePage();
        m_pCurPage->ShowWindow(SW_HIDE);
    }
    m_pCurPage = next;
    m_pCurPage->ShowWindow(SW_SHOW);
}

void CTabSetDlg::OnSelChangeTab(NMHDR*, LRESULT* pResult)
{
    SelectTab(m_tabCtrl.GetCurSel());
    *pResult = 0;
}

BOOL CTabSetDlg::CheckSoundPath(CAlertPageDlg& page, int tabIndex, const CString& path)
{
    const options::PathCheck check = options::CheckSoundPath(path);
    if (check == options::PATH_OK)
        return TRUE;
    // The page has to be visible before the message appears and its field takes the focus.
    SelectTab(tabIndex);
    if (check == options::PATH_NOT_STORABLE) {
        ResMessageBox(page.GetSafeHwnd(), QVIDS_CANNOT_SAVE_UNICODE, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
    } else {
        CString text, caption;
        CResMgr::Instance()->GetString(text, QVIDS_FILE_IS_INEXISTENT);
        CResMgr::Instance()->GetString(caption, QVIDS_CALL_WARN_CAPTION);
        ::MessageBox(page.GetSafeHwnd(), path + _T("\r\n") + text, caption, MB_OK | MB_ICONEXCLAMATION);
    }
    if (CWnd* field = page.GetDlgItem(page.GetPathId()))
        field->SetFocus();
    return FALSE;
}

void CTabSetDlg::OnOK()
{
    if (m_pCurPage == nullptr) {
        // Without the profile there is nothing to store.
        EndDialog(IDOK);
        return;
    }
    int tabIndex = 1;
    // An alert page without a tab is not checked, since the user could not reach its field to
    // correct it.
    if (IsModuleEnabled(MODULE_CALL)) {
        m_promptsDlg.TakeValues();
        if (!CheckSoundPath(m_promptsDlg, tabIndex, m_promptsDlg.GetSettings().strVoicePath))
            return;
        ++tabIndex;
    }
    if (IsModuleEnabled(MODULE_SMS)) {
        m_smsPromptDlg.TakeValues();
        if (!CheckSoundPath(m_smsPromptDlg, tabIndex, m_smsPromptDlg.GetSettings().strVoicePath))
            return;
    }

    // Every page is written, also one without a tab; a failure keeps the dialog open, so the
    // user knows the settings are not stored and can try again or cancel.
    CTabPageDlg* firstFailed = nullptr;
    BOOL untold = FALSE;
    for (CTabPageDlg* page : {static_cast<CTabPageDlg*>(&m_runSetDlg), static_cast<CTabPageDlg*>(&m_promptsDlg),
                              static_cast<CTabPageDlg*>(&m_smsPromptDlg), static_cast<CTabPageDlg*>(&m_standbyDlg)}) {
        // Pages before a failure stay stored and later ones are still written; a new OK writes
        // them all again.
        const CTabPageDlg::SaveResult result = page->SetDataToFile();
        if (result == CTabPageDlg::SAVE_OK)
            continue;
        if (firstFailed == nullptr)
            firstFailed = page;
        // Set only for SAVE_FAILED: a page that returned SAVE_FAILED_SHOWN has given its own
        // message, so it does not call for the general one below.
        untold |= result == CTabPageDlg::SAVE_FAILED;
    }
    if (firstFailed == nullptr) {
        EndDialog(IDOK);
        return;
    }
    Log(LOG_ERROR, _T("CTabSetDlg::OnOK() the settings were not all stored"), __FILE__, __LINE__);
    // An index of -1 means the failed page has no tab; the current page then stays on show.
    const int index = TabIndexOf(firstFailed);
    if (index >= 0)
        SelectTab(index);
    if (untold)
        ResMessageBox(m_hWnd, QVIDS_OPTIONS_SAVE_FAILED, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
}

void CTabSetDlg::OnDestroy()
{
    m_pageList.clear();
    m_pCurPage = nullptr;
    CDialog::OnDestroy();
}
