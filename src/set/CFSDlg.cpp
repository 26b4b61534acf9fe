/*
 * Turns a call forwarding type and a telephone number into a service code and passes it to the
 * main window to be dialled. The selected row of the type list is also the index into CStorage,
 * which supplies the register and de-register codes. Each change of type or number goes through
 * UpdateButtons, which decides what can be done next. Both action buttons and the Enter key meet
 * in DoCode, which builds the code, posts it and closes the dialog.
 */
#include "set/CFSDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "addressbook/AddressPopUpDlg.h"
#include "common/Storage.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <iterator>
#include <new>

namespace {

// The texts here are only the starting ones, since OnInitDialog calls SetDlgTexts for this dialog.
// The order of the items is also their tab order.
const DLGITEMTEMPLATEEX kCfsItems[] = {
    {1120, DLGK_STATIC, SS_LEFT, 0, {16, 19, 110, 18}, L"Forwarding type:"},
    {CCFSDlg::IDC_CFS_TYPE, DLGK_COMBOBOX, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, {130, 16, 240, 160}, nullptr},
    {1122, DLGK_STATIC, SS_LEFT, 0, {16, 53, 110, 18}, L"Forward to:"},
    {CCFSDlg::IDC_CFS_NUMBER, DLGK_EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, {130, 50, 240, 22}, L""},
    {CCFSDlg::IDC_CFS_CONTACTS, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {378, 48, 90, 26}, L"Contacts..."},
    {CCFSDlg::IDC_CFS_NOTE, DLGK_STATIC, SS_LEFT, 0, {16, 86, 452, 48}, L""},
    {CCFSDlg::IDC_CFS_REGISTER, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {188, 144, 90, 26}, L"Register"},
    {CCFSDlg::IDC_CFS_DEREGISTER, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {283, 144, 90, 26}, L"De-register"},
    {CCFSDlg::IDC_CFS_CANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {378, 144, 90, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kCfsDlg = {CCFSDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                               {0, 0, 484, 184}, L"Call forwarding", L"Arial", 9, FALSE, kCfsItems,
                               std::size(kCfsItems)};
UI_REGISTER_DIALOG(kCfsDlg);

// Takes the line from the caller, because __LINE__ written here would name this function each
// time.
void Log(WORD level, LPCTSTR text, int line)
{
    WriteLog(LOG_MOD_CALL, level, CString(text), __FILE__, line);
}

}  // namespace

BEGIN_MESSAGE_MAP(CCFSDlg, CDialog)
    ON_BN_CLICKED(IDC_CFS_REGISTER, OnBtnRegister)
    ON_BN_CLICKED(IDC_CFS_DEREGISTER, OnBtnDeregister)
    ON_BN_CLICKED(IDC_CFS_CONTACTS, OnBtnContacts)
    ON_BN_CLICKED(IDC_CFS_CANCEL, OnBtnCancel)
    ON_EN_CHANGE(IDC_CFS_NUMBER, OnChangeNumber)
    ON_CBN_SELCHANGE(IDC_CFS_TYPE, OnSelchangeType)
END_MESSAGE_MAP()

CCFSDlg::CCFSDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CCFSDlg::~CCFSDlg() = default;

void CCFSDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CFS_NUMBER, m_editNumber);
    DDX_Control(pDX, IDC_CFS_TYPE, m_comboType);
}

// Finds how long a number may be so that the finished code stays within kMaxCode. "**21*$#" has 6
// fixed characters, which leaves kMaxCode - 6 for the number. With two "$" and 35 characters left,
// each gets 17, as the division rounds down. A fixed part that fills or exceeds the maximum gives
// 0.
int CCFSDlg::NumberLimit(const CString& regCode)
{
    int placeholders = 0;
    for (int i = 0; i < regCode.GetLength(); ++i)
        placeholders += regCode[i] == L'$' ? 1 : 0;
    if (regCode.IsEmpty() || placeholders == 0)
        return kMaxCode;
    // Each "$" takes the whole number, so the room left is shared among them.
    const int fixed = regCode.GetLength() - placeholders;
    const int room = (kMaxCode - fixed) / placeholders;
    return room > 0 ? room : 0;
}

// Puts the number in place of every "$": "**21*$#" with 123 becomes "**21*123#". A code without
// "$" comes back unchanged and the number is ignored.
CString CCFSDlg::BuildCode(const CString& regCode, const CString& number)
{
    CString code;
    for (int i = 0; i < regCode.GetLength(); ++i) {
        if (regCode[i] == L'$')
            code += number;
        else
            code += regCode[i];
    }
    return code;
}

int CCFSDlg::GetNumberLimit() const
{
    // The list may have no window yet, which counts as no selection and gives the full kMaxCode.
    const int sel = m_comboType.GetSafeHwnd() != nullptr ? m_comboType.GetCurSel() : -1;
    if (sel < 0)
        return kMaxCode;
    return NumberLimit(CStorage::Instance()->GetRegCode(sel));
}

BOOL CCFSDlg::OnInitDialog()
{
    // The base class has to run first: it attaches m_comboType and m_editNumber to their controls
    // through DoDataExchange.
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    m_comboType.ResetContent();
    CStorage* storage = CStorage::Instance();
    // Rows are added in storage order and the list has no sort style, so a row number can be used
    // directly as a storage index. Sorting the list would pair types with the wrong codes.
    for (int i = 0; i < storage->GetCount(); ++i)
        m_comboType.AddString(storage->GetCFType(i));
    if (m_comboType.GetCount() > 0)
        m_comboType.SetCurSel(0);
    // Selecting a row from code sends no change notice, so the remembered row, the limit and the
    // buttons are set up by hand here.
    m_nCurSel = m_comboType.GetCurSel();
    m_editNumber.SetValidChars(TRUE, L"+*#");
    m_editNumber.SetGsmLenCheck(FALSE);
    ApplyLimit();
    UpdateButtons();
    return TRUE;
}

void CCFSDlg::ApplyLimit()
{
    m_editNumber.SetLimitText(static_cast<UINT>(GetNumberLimit()));
}

CString CCFSDlg::NumberText() const
{
    CString text;
    m_editNumber.GetWindowText(text);
    return text;
}

void CCFSDlg::Enable(int id, BOOL on)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(on);
}

// Enables everything and then takes away what does not fit, so no state is left over from the
// previous type. Register and De-register are never enabled together: with a register code
// present, an empty number rules out the first and a filled one the second.
void CCFSDlg::UpdateButtons()
{
    for (int id : {IDC_CFS_REGISTER, IDC_CFS_NUMBER, IDC_CFS_CONTACTS, IDC_CFS_DEREGISTER})
        Enable(id, TRUE);
    const int sel = m_comboType.GetCurSel();
    CStorage* storage = CStorage::Instance();
    // No selection is treated like a type without a register code.
    const CString reg = sel >= 0 ? storage->GetRegCode(sel) : CString();
    const CString dereg = sel >= 0 ? storage->GetDeregCode(sel) : CString();
    LPCTSTR note = nullptr;
    if (reg.IsEmpty()) {
        for (int id : {IDC_CFS_REGISTER, IDC_CFS_NUMBER, IDC_CFS_CONTACTS})
            Enable(id, FALSE);
        note = QVIDS_CFS_DE_REGISTER;
    } else {
        if (dereg.IsEmpty())
            Enable(IDC_CFS_DEREGISTER, FALSE);
        if (NumberText().IsEmpty()) {
            Enable(IDC_CFS_REGISTER, FALSE);
            note = QVIDS_CFS_TO_REGISTER;
        } else {
            // With a number entered De-register is off in both cases; the note differs by whether
            // the type has a de-register code at all.
            note = dereg.IsEmpty() ? QVIDS_CFS_REGISTER : QVIDS_CFS_TO_DE_REGISTER;
            Enable(IDC_CFS_DEREGISTER, FALSE);
        }
    }
    CString text;
    CResMgr::Instance()->GetString(text, note);
    SetDlgItemText(IDC_CFS_NOTE, text);
}

void CCFSDlg::OnChangeNumber()
{
    UpdateButtons();
}

void CCFSDlg::OnSelchangeType()
{
    const int sel = m_comboType.GetCurSel();
    // Choosing the same type again keeps the number. A different type clears it, since it may be
    // too long for the new code, and then sets the new limit.
    if (sel != m_nCurSel) {
        m_editNumber.SetWindowText(L"");
        m_nCurSel = sel;
        ApplyLimit();
    }
    UpdateButtons();
}

// Leaves number untouched unless the picker was closed with OK.
BOOL CCFSDlg::ChooseContact(CString& number)
{
    CAddressPopUpDlg picker(this);
    picker.SetCallMode(TRUE);
    picker.SetSelectOnly(TRUE);
    if (picker.DoModal() != IDOK)
        return FALSE;
    number = picker.GetNumber();
    return TRUE;
}

void CCFSDlg::OnBtnContacts()
{
    CString number;
    if (!ChooseContact(number))
        return;
    // The field's limit holds back typing but not SetWindowText, so a picked number is measured
    // here. One that is too long is refused whole, and the field keeps what it had.
    const int limit = GetNumberLimit();
    if (number.GetLength() > limit) {
        ResPromptBox(m_hWnd, QVIDS_CFS_TELE_LIMIT, limit);
        return;
    }
    m_editNumber.SetWindowText(number);
    UpdateButtons();
}

void CCFSDlg::OnBtnRegister()
{
    DoCode(TRUE);
}

void CCFSDlg::OnBtnDeregister()
{
    DoCode(FALSE);
}

void CCFSDlg::OnBtnCancel()
{
    EndDialog(IDCANCEL);
}

// Ends with IDCANCEL even after posting a code, so the caller of DoModal cannot tell this from a
// press of Cancel.
void CCFSDlg::DoCode(BOOL bRegister)
{
    const int sel = m_comboType.GetCurSel();
    if (sel < 0)
        return;
    CStorage* storage = CStorage::Instance();
    const CString code =
        bRegister ? BuildCode(storage->GetRegCode(sel), NumberText()) : storage->GetDeregCode(sel);
    PostCode(code);
    EndDialog(IDCANCEL);
}

void CCFSDlg::PostCode(const CString& code)
{
    CWnd* main = m_pMainWnd != nullptr ? m_pMainWnd : AfxGetMainWnd();
    // The message is handled after this call has returned, perhaps after the dialog is gone, so
    // the text travels as a heap copy. A successful post passes it on with the message; it is
    // deleted here only when the post failed or there is no main window.
    auto* text = new (std::nothrow) CString(code);
    if (text == nullptr)
        return;
    if (main == nullptr || !main->PostMessage(WM_ORIGINATECALL, reinterpret_cast<WPARAM>(text), 0)) {
        Log(LOG_ERROR, L"call forwarding code not posted", __LINE__);
        delete text;
    }
}

BOOL CCFSDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter in the number field acts as Register when a number is present and as De-register when
    // it is empty, provided that button is enabled. The key is consumed even if it is not, because
    // the dialog's default handling would otherwise take Enter as OK.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_editNumber.GetSafeHwnd()) {
        const int button = NumberText().IsEmpty() ? IDC_CFS_DEREGISTER : IDC_CFS_REGISTER;
        CWnd* item = GetDlgItem(button);
        if (item != nullptr && item->IsWindowEnabled())
            DoCode(button == IDC_CFS_REGISTER);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
