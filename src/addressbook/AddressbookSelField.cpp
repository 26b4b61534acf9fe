/*
 * Asks which number field is to take one entry's number, showing its name and number above three
 * radio buttons; the caller fills the texts before DoModal and reads m_nField and m_bApplyAll
 * afterwards.
 */
#include "addressbook/AddressbookSelField.h"

#include "addressbook/AddressPickerPaint.h"
#include "ResMgr/ResMgr.h"

#include <ui/gdi.h>

#include <iterator>

namespace {

constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// The three radio buttons must stay adjacent and in this order, with WS_GROUP on the first and on
// the control after the last: DDX_Radio walks the group and stores the position, so Office gives
// 2.
const DLGITEMTEMPLATEEX kItems[] = {
    {CAddressbookSelField::IDC_FIELD_NAME, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {16, 12, 248, 18}, L""},
    {CAddressbookSelField::IDC_FIELD_NUMBER, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {16, 32, 248, 18}, L""},
    {CAddressbookSelField::IDC_FIELD_MOBILE, DLGK_BUTTON, kRadio | WS_GROUP, 0, {24, 60, 240, 20}, L"Mobile"},
    {CAddressbookSelField::IDC_FIELD_HOME, DLGK_BUTTON, kRadio, 0, {24, 84, 240, 20}, L"Home"},
    {CAddressbookSelField::IDC_FIELD_OFFICE, DLGK_BUTTON, kRadio, 0, {24, 108, 240, 20}, L"Office"},
    {CAddressbookSelField::IDC_FIELD_APPLY_ALL, DLGK_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0,
     {16, 140, 248, 20}, L"Apply to all"},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, {60, 172, 80, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {150, 172, 80, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kDlg = {CAddressbookSelField::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                            0, {0, 0, 280, 210}, L"", L"Arial", 9, FALSE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

CAddressbookSelField::CAddressbookSelField(CWnd* parent) : CDialog(IDD, parent) {}

void CAddressbookSelField::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_FIELD_APPLY_ALL, m_bApplyAll);
    DDX_Radio(pDX, IDC_FIELD_MOBILE, m_nField);
}

BOOL CAddressbookSelField::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    addrpicker::ShowFitted(this, IDC_FIELD_NAME, m_strName);
    addrpicker::ShowFitted(this, IDC_FIELD_NUMBER, m_strNumber);
    return TRUE;
}

void CAddressbookSelField::OnCancel()
{
    // CDialog::OnCancel does no data exchange, so the box is read by hand while the window still
    // exists; m_nField keeps the value it had.
    m_bApplyAll = IsDlgButtonChecked(IDC_FIELD_APPLY_ALL) == BST_CHECKED ? TRUE : FALSE;
    CDialog::OnCancel();
}
