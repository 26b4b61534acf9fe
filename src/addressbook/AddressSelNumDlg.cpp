/*
 * Lists the numbers given by SetNumbers, one row for each that isn't empty, and keeps the one
 * confirmed. OnInitDialog builds the rows from the stored strings, so SetNumbers and the mode
 * setters must come before DoModal. OK or a double click copies the row's number for GetNumber,
 * and OnDestroy drops the sort images so that the next run makes new ones.
 */
#include "addressbook/AddressSelNumDlg.h"

#include "addressbook/AddressPickerPaint.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"

#include <iterator>

namespace {

constexpr int kClientHeight = 180;
// LayOut makes the list 141 - 3 = 138 high, as in the template below.
constexpr int kFrameBottom = 141;

const DLGITEMTEMPLATEEX kItems[] = {
    {CAddressSelNumDlg::IDC_LIST_NUMBER, DLGK_LISTVIEW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
     0, {3, 2, 200, 138}, nullptr},
    {IDOK, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {2, 148, 73, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {131, 148, 73, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kDlg = {CAddressSelNumDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                            {0, 0, addrpicker::kClientWidth, kClientHeight}, L"Select Phone Number", nullptr, 0, FALSE,
                            kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CAddressSelNumDlg, CDialog)
    ON_NOTIFY(NM_DBLCLK, CAddressSelNumDlg::IDC_LIST_NUMBER, OnDblclkList)
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CAddressSelNumDlg::CAddressSelNumDlg(CWnd* parent) : CDialog(IDD, parent) {}

CAddressSelNumDlg::~CAddressSelNumDlg() = default;

void CAddressSelNumDlg::SetNumbers(const CString& mobile, const CString& home, const CString& office)
{
    // Only stored here: rows of a chooser that is already open don't change.
    m_strMobile = mobile;
    m_strHome = home;
    m_strOffice = office;
}

void CAddressSelNumDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_LIST_NUMBER, m_list);
}

BOOL CAddressSelNumDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    addrpicker::MakeSortImages(m_ilSort, m_bmpSort, m_list);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CString text;
    m_list.InsertColumn(0, res->GetString(text, QVIDS_ADRBK_LIST_HEAD_TYPE), LVCFMT_LEFT, 56);
    m_list.InsertColumn(1, res->GetString(text, QVIDS_ADRBK_LIST_HEAD_NUMBER), LVCFMT_LEFT, 100);

    const struct {
        LPCTSTR type;
        const CString& number;
    } rows[] = {{QVIDS_ADRBK_COLUMN_MOBILE, m_strMobile},
                {QVIDS_ADRBK_COLUMN_HOME, m_strHome},
                {QVIDS_ADRBK_COLUMN_CORP, m_strOffice}};
    // Empty numbers leave no gap, because the item count is the next index: mobile "123" and
    // office "456" become rows 0 and 1. The row index therefore doesn't tell which kind of number
    // it is.
    for (const auto& r : rows) {
        if (r.number.IsEmpty())
            continue;
        const int row = m_list.InsertItem(m_list.GetItemCount(), res->GetString(text, r.type));
        m_list.SetItemText(row, 1, r.number);
    }

    const POINT okAt = {2, 148}, cancelAt = {131, 148};
    // m_bCallMode starts as TRUE, so an owner that sets neither flag gets the Call button.
    addrpicker::SkinOkButton(m_btnOK, okAt, m_bCallMode && !m_bSelectOnly);
    m_btnCancel.SetSkin(QVIDB_ADDR_SEL_CANCEL, &cancelAt, QVIDS_BUTTON_CANCEL);
    return addrpicker::LayOut(this, m_list, kClientHeight, kFrameBottom);
}

void CAddressSelNumDlg::OnOK()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        ResMessageBox(GetSafeHwnd(), QVIDS_LIST_NO_ITEM_SELECTED, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Read from the row itself, so no mapping back to mobile, home or office is needed.
    m_strNumber = m_list.GetItemText(row, 1);
    EndDialog(IDOK);
}

void CAddressSelNumDlg::OnCancel()
{
    // m_strNumber keeps its value from an earlier run, so the owner must check for IDOK before it
    // uses GetNumber.
    EndDialog(IDCANCEL);
}

void CAddressSelNumDlg::OnDblclkList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // Without a selected row OnOK would show its box, so such a double click is ignored.
    if (m_list.GetNextItem(-1, LVNI_SELECTED) >= 0)
        OnOK();
}

void CAddressSelNumDlg::OnPaint()
{
    addrpicker::PaintBackground(this, kFrameBottom);
}

void CAddressSelNumDlg::OnDestroy()
{
    // The object outlives its window. Clearing the handle makes MakeSortImages build the list
    // again at the next opening; with the handle left set, it would skip that step.
    m_ilSort.DeleteImageList();
    CDialog::OnDestroy();
}
