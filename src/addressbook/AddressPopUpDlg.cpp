/*
 * Runs a modal list of contacts and turns the selected rows into text for the caller. OnInitDialog
 * fills the list and sets up the call or SMS form, so the mode setters must be called before
 * DoModal. OK and a double click both end in OnOK, which hands over to OnConfirmCall or
 * OnConfirmSMS and closes the dialog only when that returns TRUE. The nested number chooser is a
 * member that takes its numbers and mode from here before it runs.
 */
#include "addressbook/AddressPopUpDlg.h"

#include "addressbook/AddressPickerPaint.h"
#include "addressbook/ContactSelDlg.h"
#include "addressbook/PcContacts.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"

#include <iterator>
#include <vector>

namespace {

constexpr int kClientHeight = 288;
// LayOut derives the list height from this: 249 - 3 = 246, the height in the template below.
constexpr int kFrameBottom = 249;

const DLGITEMTEMPLATEEX kItems[] = {
    {CAddressPopUpDlg::IDC_LIST_CONTACT, DLGK_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 0,
     {3, 2, 200, 246}, nullptr},
    {IDOK, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {2, 255, 73, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {131, 255, 73, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kDlg = {CAddressPopUpDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                            {0, 0, addrpicker::kClientWidth, kClientHeight}, L"Select Contact(s)", nullptr, 0, FALSE,
                            kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CAddressPopUpDlg, CDialog)
    ON_NOTIFY(NM_DBLCLK, CAddressPopUpDlg::IDC_LIST_CONTACT, OnDblclkList)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CAddressPopUpDlg::CAddressPopUpDlg(CWnd* parent) : CDialog(IDD, parent), m_dlgSelNum(this) {}

CAddressPopUpDlg::~CAddressPopUpDlg() = default;

void CAddressPopUpDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_LIST_CONTACT, m_list);
}

BOOL CAddressPopUpDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_list and the buttons to their windows;
    // they can't be used before it.
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    // OnConfirmCall reads just the first selected row, so call mode allows no second one. SMS mode
    // keeps multiple selection.
    if (m_bCallMode)
        m_list.ModifyStyle(0, LVS_SINGLESEL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    addrpicker::MakeSortImages(m_ilSort, m_bmpSort, m_list);

    CString text;
    m_list.InsertColumn(COL_NAME, res->GetString(text, QVIDS_ADRBK_COLUMN_NAME), LVCFMT_LEFT, 136);
    m_list.InsertColumn(COL_MOBILE, res->GetString(text, QVIDS_ADRBK_COLUMN_MOBILE), LVCFMT_LEFT, 100);
    m_list.InsertColumn(COL_HOME, res->GetString(text, QVIDS_ADRBK_COLUMN_HOME), LVCFMT_LEFT, 80);
    m_list.InsertColumn(COL_OFFICE, res->GetString(text, QVIDS_ADRBK_COLUMN_CORP), LVCFMT_LEFT, 80);
    LoadContacts();

    const POINT okAt = {2, 255}, cancelAt = {131, 255};
    addrpicker::SkinOkButton(m_btnOK, okAt, m_bCallMode && !m_bSelectOnly);
    if (m_bCallMode) {
        // Both flags are passed on at each opening in call mode, so the chooser's OK button gets
        // the same look as this dialog's.
        m_dlgSelNum.SetSelectOnly(m_bSelectOnly);
        m_dlgSelNum.SetCallMode(TRUE);
        SetWindowText(res->GetString(text, QVIDS_BOOK_DLG_CAPTION_CALL));
    }
    m_btnCancel.SetSkin(QVIDB_ADDR_POP_CANCEL, &cancelAt, QVIDS_BUTTON_CANCEL);
    return addrpicker::LayOut(this, m_list, kClientHeight, kFrameBottom);
}

void CAddressPopUpDlg::LoadContacts()
{
    BeginWaitCursor();
    const BOOL loaded = LoadPcContactRows(m_list);
    // The wait cursor ends before the box below, which waits for the user. After a failed load the
    // dialog still opens.
    EndWaitCursor();
    if (!loaded)
        ResMessageBox(GetSafeHwnd(), QVIDS_ADRBK_ERROR_DB, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
}

void CAddressPopUpDlg::OnOK()
{
    if (m_list.GetNextItem(-1, LVNI_SELECTED) < 0) {
        ResMessageBox(GetSafeHwnd(), QVIDS_LIST_NO_ITEM_SELECTED, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // FALSE leaves the dialog open with its rows, so the user can choose again.
    if (m_bCallMode ? OnConfirmCall() : OnConfirmSMS())
        EndDialog(IDOK);
}

void CAddressPopUpDlg::OnCancel()
{
    // The chooser has a window only while its modal loop runs inside OnConfirmCall. The posted
    // cancel ends that inner loop, so DoModal there doesn't return IDOK, OnConfirmCall returns
    // FALSE, and OnOK doesn't replace this IDCANCEL with IDOK.
    if (m_dlgSelNum.GetSafeHwnd() != nullptr)
        m_dlgSelNum.PostMessage(WM_COMMAND, IDCANCEL, 0);
    EndDialog(IDCANCEL);
}

// Sets the name and number from the selected row and opens the chooser only for two or more
// numbers. Both members are written before the outcome is known, so they count only once the
// dialog ends with IDOK.
BOOL CAddressPopUpDlg::OnConfirmCall()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    m_strName = m_list.GetItemText(row, COL_NAME);
    const CString numbers[] = {m_list.GetItemText(row, COL_MOBILE), m_list.GetItemText(row, COL_HOME),
                               m_list.GetItemText(row, COL_OFFICE)};
    m_dlgSelNum.SetNumbers(numbers[0], numbers[1], numbers[2]);
    int count = 0;
    for (const CString& n : numbers) {
        if (n.IsEmpty())
            continue;
        ++count;
        // Holds the last number that isn't empty, which is the right one when count ends at 1:
        // with only home "456" filled, count is 1 and m_strNumber is "456". With more, the
        // chooser's answer replaces it.
        m_strNumber = n;
    }
    if (count == 0) {
        ResMessageBox(GetSafeHwnd(), QVIDS_ADDR_ERROR_NOMOBILE, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    if (count == 1)
        return TRUE;
    if (m_dlgSelNum.DoModal() != IDOK) {
        // The chooser took the focus, so the row is marked again for another try.
        m_list.SetFocus();
        m_list.SetItemState(row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        return FALSE;
    }
    m_strNumber = m_dlgSelNum.GetNumber();
    return TRUE;
}

BOOL CAddressPopUpDlg::OnConfirmSMS()
{
    m_strNumbers.Empty();
    std::vector<CAddressRecord> contacts;
    // Starting from -1 finds the first selected row, and each later search starts after the row
    // just found, so contacts are collected from top to bottom until -1 comes back.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
        CAddressRecord record;
        record.SetName(m_list.GetItemText(row, COL_NAME));
        record.SetID(static_cast<int>(m_list.GetItemData(row)));
        record.SetNumberMobile(m_list.GetItemText(row, COL_MOBILE));
        record.SetNumberHome(m_list.GetItemText(row, COL_HOME));
        record.SetNumberOffice(m_list.GetItemText(row, COL_OFFICE));
        contacts.push_back(record);
    }
    // Its result decides whether the dialog closes.
    return CollectContactNumbers(this, &m_list, contacts, m_strNumbers);
}

void CAddressPopUpDlg::OnDblclkList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // A double click on empty space can leave nothing selected; the test keeps OnOK from showing
    // its box then.
    if (m_list.GetNextItem(-1, LVNI_SELECTED) >= 0)
        OnOK();
}

void CAddressPopUpDlg::OnPaint()
{
    addrpicker::PaintBackground(this, kFrameBottom);
}
