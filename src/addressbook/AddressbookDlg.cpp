#include "addressbook/AddressbookDlg.h"

#include "controls/PageFrame.h"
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

BEGIN_MESSAGE_MAP(CAddressbookDlg, CModulePage)
    ON_MESSAGE(WM_FETCHNUMBER, OnFetchNumber)
    ON_MESSAGE(WM_ADDR_IMPORT_CSV, OnImportCsv)
    ON_MESSAGE(WM_ADDR_EXPORT_CSV, OnExportCsv)
    ON_MESSAGE(WM_ADDR_MANAGE, OnAddrManage)
    ON_MESSAGE(WM_ADDR_POPUP_SHOW, OnPopupShow)
END_MESSAGE_MAP()

CAddressbookDlg::CAddressbookDlg(CWnd* pMainWnd) : CModulePage(IDD, pMainWnd, kPageBack, IDC_ADDR_TITLE) {}

CAddressbookDlg::~CAddressbookDlg() = default;

LPCTSTR CAddressbookDlg::GetCloseRefusal() const
{
    if (m_bTransfer)
        return QVIDS_ADRBK_ERROR_TRANING;
    if (m_bBusy)
        return QVIDS_ADDR_SYS_BUSY;
    return nullptr;
}

LPCTSTR CAddressbookDlg::GetUnsavedQuestion() const
{
    return m_bUnsaved ? QVIDS_ADDRESS_ASK_SAVE : nullptr;
}

void CAddressbookDlg::DropUnsaved()
{
    m_bUnsaved = FALSE;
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
