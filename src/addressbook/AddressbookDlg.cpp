#include "addressbook/AddressbookDlg.h"

#include "controls/PageFrame.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"

#include <iterator>

namespace {

constexpr COLORREF kPageBack = RGB(255, 255, 255);
constexpr int kBandHeight = pageframe::kBandHeight;

const DLGITEMTEMPLATEEX kAddrItems[] = {
    {CAddressbookDlg::IDC_ADDR_TITLE, DLGK_STATIC, SS_LEFT | SS_CENTERIMAGE, 0, {12, 0, 400, kBandHeight}, L"Contacts"},
    {CAddressbookDlg::IDC_ADDR_HINT, DLGK_STATIC, SS_LEFT, 0, {12, 44, 540, 20}, L""},
};
const DLGTEMPLATEEX kAddrDlg = {CAddressbookDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 564, 411}, L"", L"Arial", 9,
                                FALSE, kAddrItems, std::size(kAddrItems)};
UI_REGISTER_DIALOG(kAddrDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CAddressbookDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_NONETCARD, OnCardState)
    ON_MESSAGE(WM_NETCARDINSERT, OnCardState)
    ON_MESSAGE(WM_NETCARDENABLE, OnCardState)
    ON_MESSAGE(WM_NETCARDDISABLE, OnCardState)
    ON_MESSAGE(WM_NOSIMCARD, OnCardState)
    ON_MESSAGE(WM_LOCKSIMCARD, OnCardState)
    ON_MESSAGE(WM_SIMCARDOK, OnCardState)
    ON_MESSAGE(WM_NETNOTLOGON, OnCardState)
    ON_MESSAGE(WM_NETLOGON, OnCardState)
    ON_MESSAGE(WM_FETCHNUMBER, OnFetchNumber)
    ON_MESSAGE(WM_ADDR_IMPORT_CSV, OnImportCsv)
    ON_MESSAGE(WM_ADDR_EXPORT_CSV, OnExportCsv)
    ON_MESSAGE(WM_ADDR_MANAGE, OnAddrManage)
    ON_MESSAGE(WM_ADDR_POPUP_SHOW, OnPopupShow)
    ON_MESSAGE(WM_BEFORESWITCH, OnBeforeSwitch)
    ON_MESSAGE(WM_MODULE_ACTIVATE, OnModuleActivate)
END_MESSAGE_MAP()

CAddressbookDlg::CAddressbookDlg(CWnd* pMainWnd) : CDialog(IDD, pMainWnd), m_pMainWnd(pMainWnd)
{
    m_brush.CreateSolidBrush(kPageBack);
}

CAddressbookDlg::~CAddressbookDlg() = default;

BOOL CAddressbookDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    return TRUE;
}

BOOL CAddressbookDlg::EnableClose()
{
    if (m_bTransfer) {
        ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_TRANING, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    if (m_bBusy) {
        ResMessageBox(m_hWnd, QVIDS_ADDR_SYS_BUSY, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    if (m_bUnsaved) {
        const int answer = ResMessageBox(m_hWnd, QVIDS_ADDRESS_ASK_SAVE, QVIDS_CAPTION_PROMPT,
                                         MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return FALSE;
        m_bUnsaved = FALSE;
    }
    return TRUE;
}

void CAddressbookDlg::OnPaint()
{
    pageframe::Paint(this, kPageBack);
}

HBRUSH CAddressbookDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    return pageframe::CtlColor(pDC, pWnd, nCtlColor, IDC_ADDR_TITLE, m_brush);
}

LRESULT CAddressbookDlg::OnCardState(WPARAM, LPARAM)
{
    m_uLastCardMsg = GetCurrentMessage() ? GetCurrentMessage()->message : 0;
    return 0;
}

LRESULT CAddressbookDlg::OnFetchNumber(WPARAM wParam, LPARAM)
{
    // The page owns the heap number; the detail pane that opens it comes with the module.
    delete reinterpret_cast<CString*>(wParam);
    return 0;
}

LRESULT CAddressbookDlg::OnImportCsv(WPARAM, LPARAM)
{
    ++m_nImport;
    return 0;
}

LRESULT CAddressbookDlg::OnExportCsv(WPARAM, LPARAM)
{
    ++m_nExport;
    return 0;
}

LRESULT CAddressbookDlg::OnAddrManage(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CAddressbookDlg::OnPopupShow(WPARAM wParam, LPARAM)
{
    m_nPopupShow = static_cast<int>(wParam);
    return 0;
}

LRESULT CAddressbookDlg::OnBeforeSwitch(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CAddressbookDlg::OnModuleActivate(WPARAM, LPARAM)
{
    ++m_nActivate;
    if (IsWindowVisible())
        SetFocus();
    return 0;
}
