/*
 * Runs the search dialog of the contact list without doing any searching itself. Search Now packs
 * the fields into a heap filter and posts it to the list window, which reports back with
 * WM_ADDR_SEARCH_DONE; Stop only posts a request. The two buttons carry the state: Search Now
 * stays disabled from the start of a search until that report, so one search runs at a time.
 * Closing the window is posted to the list too, unless the dialog object itself is being
 * destroyed. FitToWidth adapts the controls to the dialog's width.
 */
#include "addressbook/SearchController.h"

#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"

#include <iterator>

namespace {

const DLGITEMTEMPLATEEX kSearchItems[] = {
    {CSearchController::IDC_SEARCH_GROUP_CONDITION, DLGK_BUTTON, BS_GROUPBOX, 0, {8, 4, 216, 74}, L"Condition"},
    {CSearchController::IDC_SEARCH_LABEL_FIELD, DLGK_STATIC, SS_LEFT, 0, {16, 24, 44, 20}, L"Field:"},
    {CSearchController::IDC_SEARCH_FIELD, DLGK_COMBOBOX, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0,
     {64, 22, 152, 160}, nullptr},
    {CSearchController::IDC_SEARCH_LABEL_VALUE, DLGK_STATIC, SS_LEFT, 0, {16, 50, 44, 20}, L"Value:"},
    {CSearchController::IDC_SEARCH_VALUE, DLGK_EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, {64, 48, 152, 22},
     L""},
    {CSearchController::IDC_SEARCH_GROUP_MATCHING, DLGK_BUTTON, BS_GROUPBOX, 0, {8, 82, 216, 62}, L"Matching Type"},
    {CSearchController::IDC_SEARCH_WHOLE_WORD, DLGK_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 0, {16, 100, 200, 18},
     L"Match Whole Word Only"},
    {CSearchController::IDC_SEARCH_MATCH_CASE, DLGK_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 0, {16, 120, 200, 18},
     L"Match Case"},
    {CSearchController::IDC_SEARCH_NOW, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {8, 152, 104, 26},
     L"Search Now"},
    {CSearchController::IDC_SEARCH_STOP, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {120, 152, 104, 26},
     L"Stop Search"},
    {CSearchController::IDC_SEARCH_RESULT, DLGK_STATIC, SS_LEFT, 0, {8, 184, 216, 36}, L""},
};
const DLGTEMPLATEEX kSearchDlg = {CSearchController::IDD, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {0, 0, 232, 224},
                                  L"Search", L"Arial", 9, FALSE, kSearchItems, std::size(kSearchItems)};
UI_REGISTER_DIALOG(kSearchDlg);

// The position in this table is the combo box index and so becomes nField of the filter: 0 for the
// name up to 4 for the e-mail. A new order here changes which field is searched.
const LPCTSTR kFieldTexts[] = {QVIDS_ADRBK_COLUMN_NAME, QVIDS_ADRBK_COLUMN_MOBILE, QVIDS_ADRBK_COLUMN_HOME,
                               QVIDS_ADRBK_COLUMN_CORP, QVIDS_ADRBK_COLUMN_EMAIL};

}  // namespace

BEGIN_MESSAGE_MAP(CSearchController, CDialog)
    ON_BN_CLICKED(IDC_SEARCH_NOW, OnBtnSearchNow)
    ON_BN_CLICKED(IDC_SEARCH_STOP, OnBtnStop)
    ON_MESSAGE(WM_ADDR_SEARCH_DONE, OnSearchDone)
    ON_MESSAGE(WM_ADDR_POPUP_SHOW, OnPopupShow)
    ON_MESSAGE(WM_ADDR_LOAD_NEXT, OnLoadNext)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSearchController::CSearchController(CWnd* pParent) : CDialog(IDD, pParent) {}

CSearchController::~CSearchController()
{
    // Set before DestroyWindow, which runs OnDestroy at once; otherwise the list would get a
    // message about a user closing the dialog.
    m_bDetached = TRUE;
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CSearchController::Create(CWnd* pOwner)
{
    return CDialog::Create(IDD, pOwner);
}

void CSearchController::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SEARCH_RESULT, m_stResult);
    DDX_Control(pDX, IDC_SEARCH_FIELD, m_cbField);
    DDX_Control(pDX, IDC_SEARCH_VALUE, m_edValue);
    // The value lines run on each UpdateData, in the direction it is given; ResetFields writes the
    // members to the controls and OnBtnSearchNow reads them back.
    DDX_Text(pDX, IDC_SEARCH_VALUE, m_strValue);
    DDX_Check(pDX, IDC_SEARCH_MATCH_CASE, m_bMatchCase);
    DDX_Check(pDX, IDC_SEARCH_WHOLE_WORD, m_bWholeWord);
    DDX_CBIndex(pDX, IDC_SEARCH_FIELD, m_nField);
}

void CSearchController::ResetFields()
{
    m_nField = -1;
    m_strValue.Empty();
    m_bMatchCase = FALSE;
    m_bWholeWord = FALSE;
    UpdateData(FALSE);
}

BOOL CSearchController::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    ResetFields();
    CString text;
    // InsertString keeps the given positions even in a sorting combo box, where AddString would
    // not.
    for (int i = 0; i < static_cast<int>(std::size(kFieldTexts)); ++i)
        m_cbField.InsertString(i, res->GetString(text, kFieldTexts[i]));
    // Comes after ResetFields, which leaves no field selected. m_nField itself follows with the
    // UpdateData in OnBtnSearchNow.
    m_cbField.SetCurSel(0);
    GetDlgItem(IDC_SEARCH_STOP)->EnableWindow(FALSE);
    return TRUE;
}

void CSearchController::OnBtnSearchNow()
{
    GetDlgItem(IDC_SEARCH_NOW)->EnableWindow(FALSE);
    GetDlgItem(IDC_SEARCH_STOP)->EnableWindow(TRUE);
    UpdateData(TRUE);
    // On the heap because PostMessage returns before the list has handled the message. Once
    // posted, the filter belongs to the receiver; if posting fails it is freed here and the
    // buttons go back, as no report will come.
    auto* filter = new SAddrSearchFilter;
    filter->nField = m_nField;
    filter->strValue = m_strValue;
    filter->bWholeWord = m_bWholeWord;
    filter->bMatchCase = m_bMatchCase;
    CString text;
    m_stResult.SetWindowText(CResMgr::Instance()->GetString(text, QVIDS_SEARCH_WORKING));
    if (!::PostMessage(m_hListWnd, WM_ADDR_SEARCH_START, reinterpret_cast<WPARAM>(filter), 0)) {
        delete filter;
        GetDlgItem(IDC_SEARCH_NOW)->EnableWindow(TRUE);
        GetDlgItem(IDC_SEARCH_STOP)->EnableWindow(FALSE);
    }
}

void CSearchController::OnBtnStop()
{
    GetDlgItem(IDC_SEARCH_STOP)->EnableWindow(FALSE);
    ::PostMessage(m_hListWnd, WM_ADDR_SEARCH_STOP, 0, 0);
    // Search Now comes back with the end of the stopped scan, so a new search is never
    // given to a pane that would still drop it.
}

LRESULT CSearchController::OnSearchDone(WPARAM wParam, LPARAM lParam)
{
    GetDlgItem(IDC_SEARCH_NOW)->EnableWindow(TRUE);
    GetDlgItem(IDC_SEARCH_STOP)->EnableWindow(FALSE);
    CResMgr* res = CResMgr::Instance();
    CString first, second;
    // wParam is the number of matches, lParam is nonzero for a stopped scan. A scan stopped after
    // 3 matches shows the stopped text and, below it, the found text with 3.
    res->GetString(first, lParam != 0 ? QVIDS_SEARCH_STOPPED : QVIDS_SEARCH_COMPLETE);
    if (wParam != 0) {
        CString format;
        second.Format(res->GetString(format, QVIDS_SEARCH_FOUND), static_cast<int>(wParam));
    } else {
        res->GetString(second, QVIDS_SEARCH_NONE);
    }
    m_stResult.SetWindowText(first + L"\n" + second);
    return 1;
}

LRESULT CSearchController::OnPopupShow(WPARAM wParam, LPARAM)
{
    if (wParam == 2) {
        // The flag is read through the pointer when the message arrives, so it reflects the page's
        // state at that moment. Without a pointer or with the flag off, the dialog stays as it is.
        if (m_pPageShown != nullptr && *m_pPageShown)
            ShowWindow(SW_SHOW);
    } else {
        ShowWindow(SW_HIDE);
    }
    return 1;
}

LRESULT CSearchController::OnLoadNext(WPARAM wParam, LPARAM lParam)
{
    ::PostMessage(m_hListWnd, WM_ADDR_LOAD_NEXT, wParam, lParam);
    return 1;
}

void CSearchController::OnCancel()
{
    CDialog::OnCancel();
    // For a modeless dialog CDialog::OnCancel only hides the window; this call ends it and leads
    // to OnDestroy. The C++ object remains.
    DestroyWindow();
}

void CSearchController::OnDestroy()
{
    CDialog::OnDestroy();
    // Closed by the user: the pane stops a running scan and leaves search mode. A click on
    // Find/Back would not do while a scan keeps that button disabled.
    if (!m_bDetached && m_hListWnd != nullptr)
        ::PostMessage(m_hListWnd, WM_ADDR_SEARCH_CLOSED, 0, 0);
}

void CSearchController::FitLayout(Layout& l)
{
    // How far the right edges must move for the condition box to have the same margin on both
    // sides. With a panel of 0 to 208 and a box of 8 to 224, this is (208 - 224) - (8 - 0) = -24,
    // and the box ends at 200.
    const int dx = (l.panel.right - l.condition.right) - (l.condition.left - l.panel.left);
    for (CRect* r : {&l.condition, &l.field, &l.value, &l.matching})
        r->right += dx;
    const int oldStopWidth = l.stop.Width();
    const int stopRight = l.stop.right + dx;
    // Middle of the room both buttons share. With Search Now at 8 to 112, Stop at 120 to 224 and
    // dx -24, stopRight is 200 and the middle is 104.
    const int middle = l.searchNow.left + (stopRight - l.searchNow.left) / 2;
    // Stop keeps its width if it fits right of the middle. In the example 104 + 104 is beyond 200,
    // so Stop shrinks to 104 to 200 and Search Now is cut to end at 104.
    if (middle + oldStopWidth <= stopRight)
        l.stop.left += dx;
    else
        l.stop.left = middle;
    l.stop.right = stopRight;
    if (l.searchNow.right > middle)
        l.searchNow.right = middle;
}

void CSearchController::FitToWidth()
{
    Layout l;
    GetWindowRect(&l.panel);
    // The two arrays run in parallel, so an entry added to one needs its partner at the same place
    // in the other.
    const int ids[] = {IDC_SEARCH_GROUP_CONDITION, IDC_SEARCH_FIELD, IDC_SEARCH_VALUE, IDC_SEARCH_GROUP_MATCHING,
                       IDC_SEARCH_NOW, IDC_SEARCH_STOP};
    CRect* rects[] = {&l.condition, &l.field, &l.value, &l.matching, &l.searchNow, &l.stop};
    // All rectangles are measured in screen coordinates before any control moves, as FitLayout
    // compares them with one another.
    for (size_t i = 0; i < std::size(ids); ++i)
        GetDlgItem(ids[i])->GetWindowRect(rects[i]);
    FitLayout(l);
    for (size_t i = 0; i < std::size(ids); ++i) {
        CRect r(*rects[i]);
        // MoveWindow takes a child's position relative to the client area of its parent, so the
        // screen rectangle is converted first.
        ScreenToClient(&r);
        GetDlgItem(ids[i])->MoveWindow(&r);
    }
}
