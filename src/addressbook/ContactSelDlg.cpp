/*
 * Lets the user tick which numbers of a contact to use and joins the choices of several contacts
 * into one list. CollectContactNumbers creates a fresh dialog object for each contact, gives it
 * the earlier choice if "Apply to all" was ticked, and then calls SetContact. That call either
 * builds the result without a window or leaves the choice to DoModal, where OnOK builds it. The
 * collection then takes the result, the count and the ticks from the object.
 */
#include "addressbook/ContactSelDlg.h"

#include "addressbook/AddressPickerPaint.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"

#include <iterator>

namespace {

constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// Controls in z-order: the group frame lies at the bottom so the boxes on it take the clicks.
const DLGITEMTEMPLATEEX kItems[] = {
    {CContactSelDlg::IDC_NAME_LABEL, DLGK_STATIC, SS_LEFT, 0, {20, 28, 60, 18}, L"Name:"},
    {CContactSelDlg::IDC_NAME, DLGK_STATIC, SS_LEFT, 0, {86, 28, 176, 18}, L""},
    {CContactSelDlg::IDC_CHECK_MOBILE, DLGK_BUTTON, kCheck, 0, {20, 52, 84, 20}, L"Mobile"},
    {CContactSelDlg::IDC_MOBILE, DLGK_STATIC, SS_LEFT, 0, {110, 54, 152, 18}, L""},
    {CContactSelDlg::IDC_CHECK_HOME, DLGK_BUTTON, kCheck, 0, {20, 78, 84, 20}, L"Home"},
    {CContactSelDlg::IDC_HOME, DLGK_STATIC, SS_LEFT, 0, {110, 80, 152, 18}, L""},
    {CContactSelDlg::IDC_CHECK_OFFICE, DLGK_BUTTON, kCheck, 0, {20, 104, 84, 20}, L"Office"},
    {CContactSelDlg::IDC_OFFICE, DLGK_STATIC, SS_LEFT, 0, {110, 106, 152, 18}, L""},
    {CContactSelDlg::IDC_APPLY_ALL, DLGK_BUTTON, kCheck, 0, {12, 140, 250, 20}, L"Apply to all items"},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {104, 172, 80, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {192, 172, 80, 26}, L"Cancel"},
    {CContactSelDlg::IDC_GROUP, DLGK_BUTTON, BS_GROUPBOX, 0, {8, 6, 264, 128}, L"Contact Info"},
};
const DLGTEMPLATEEX kDlg = {CContactSelDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                            {0, 0, 280, 208}, L"Please select number", nullptr, 0, FALSE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

CContactSelDlg::CContactSelDlg(CWnd* parent) : CDialog(IDD, parent) {}

CContactSelDlg::~CContactSelDlg() = default;

void CContactSelDlg::SetTicks(BOOL mobile, BOOL home, BOOL office)
{
    m_bMobile = mobile;
    m_bHome = home;
    m_bOffice = office;
}

void CContactSelDlg::SetContact(const CAddressRecord& record)
{
    m_strName = record.GetName();
    m_strMobile = record.GetNumberMobile();
    m_strHome = record.GetNumberHome();
    m_strOffice = record.GetNumberOffice();
    // With mobile and home preset, a contact that has only a mobile number clears the flag here,
    // so BuildNumbers is skipped and CollectContactNumbers opens the dialog for it.
    if (m_bApplyAll && ((m_bMobile && m_strMobile.IsEmpty()) || (m_bHome && m_strHome.IsEmpty()) ||
                        (m_bOffice && m_strOffice.IsEmpty())))
        m_bApplyAll = FALSE;
    if (m_bApplyAll)
        BuildNumbers();
}

INT_PTR CContactSelDlg::DoModal()
{
    // Ticks from a preset that did not fit this contact must not show up as the user's choice.
    SetTicks(FALSE, FALSE, FALSE);
    return CDialog::DoModal();
}

// Appends to m_strResult and m_nCount without clearing them, so it may run only once per object.
// With mobile 111 and office 333 ticked the result is ";111;333" and the count 2.
void CContactSelDlg::BuildNumbers()
{
    const struct {
        BOOL ticked;
        const CString& number;
    } order[] = {{m_bMobile, m_strMobile}, {m_bHome, m_strHome}, {m_bOffice, m_strOffice}};
    for (const auto& n : order) {
        if (!n.ticked)
            continue;
        m_strResult += L";";
        m_strResult += n.number;
        ++m_nCount;
    }
}

void CContactSelDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // The first exchange, run by CDialog::OnInitDialog, attaches these buttons; OnInitDialog can
    // enable or disable them only after that.
    DDX_Control(pDX, IDC_APPLY_ALL, m_checkApplyAll);
    DDX_Control(pDX, IDC_CHECK_OFFICE, m_checkOffice);
    DDX_Control(pDX, IDC_CHECK_MOBILE, m_checkMobile);
    DDX_Control(pDX, IDC_CHECK_HOME, m_checkHome);
    DDX_Check(pDX, IDC_APPLY_ALL, m_bApplyAll);
    DDX_Check(pDX, IDC_CHECK_HOME, m_bHome);
    DDX_Check(pDX, IDC_CHECK_MOBILE, m_bMobile);
    DDX_Check(pDX, IDC_CHECK_OFFICE, m_bOffice);
    DDX_Text(pDX, IDC_HOME, m_strHome);
    DDX_Text(pDX, IDC_MOBILE, m_strMobile);
    DDX_Text(pDX, IDC_OFFICE, m_strOffice);
}

BOOL CContactSelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    // The entries hold references, so clearing tick below changes the dialog's own member. A
    // number that is missing cannot be ticked.
    const struct {
        const CString& number;
        BOOL& tick;
        CButton& box;
    } numbers[] = {{m_strMobile, m_bMobile, m_checkMobile},
                   {m_strHome, m_bHome, m_checkHome},
                   {m_strOffice, m_bOffice, m_checkOffice}};
    for (const auto& n : numbers) {
        if (!n.number.IsEmpty())
            continue;
        n.tick = FALSE;
        n.box.EnableWindow(FALSE);
    }
    m_checkApplyAll.EnableWindow(m_bApplyAllEnabled);

    addrpicker::ShowFitted(this, IDC_NAME, m_strName);
    // The base class's exchange ran before the ticks were cleared and the texts loaded, so the
    // members are written to the controls once more.
    UpdateData(FALSE);
    return TRUE;
}

void CContactSelDlg::OnOK()
{
    UpdateData(TRUE);
    BuildNumbers();
    EndDialog(IDOK);
}

void CContactSelDlg::OnCancel()
{
    // The ticks are read back although the choice is dropped; no result is built.
    UpdateData(TRUE);
    EndDialog(IDCANCEL);
}

BOOL CollectContactNumbers(CWnd* parent, CWnd* list, const std::vector<CAddressRecord>& contacts, CString& numbers)
{
    numbers.Empty();
    int total = 0;
    int remaining = static_cast<int>(contacts.size());
    BOOL savedApplyAll = FALSE, savedMobile = FALSE, savedHome = FALSE, savedOffice = FALSE;
    CString collected;
    for (const CAddressRecord& record : contacts) {
        CContactSelDlg dlg(parent);
        const BOOL hasNumber = record.GetNumberMobile()[0] != 0 || record.GetNumberHome()[0] != 0 ||
                               record.GetNumberOffice()[0] != 0;
        // The box is offered only if another contact follows, no choice is kept yet and this
        // contact has a number. With three contacts remaining is 3, 2, 1, so the last one cannot
        // tick it.
        dlg.EnableApplyAll(remaining != 1 && !savedApplyAll && hasNumber);
        --remaining;
        if (savedApplyAll) {
            dlg.SetApplyAll(TRUE);
            dlg.SetTicks(savedMobile, savedHome, savedOffice);
        }
        dlg.SetContact(record);
        // When the preset survived SetContact the result is already built and no window opens.
        if (!dlg.GetApplyAll() && dlg.DoModal() != IDOK)
            return FALSE;
        // The first "Apply to all" choice is kept to the end: a later contact that lacked a number
        // and was asked separately does not replace it.
        if (!savedApplyAll) {
            savedApplyAll = dlg.GetApplyAll();
            savedMobile = dlg.GetMobileTick();
            savedHome = dlg.GetHomeTick();
            savedOffice = dlg.GetOfficeTick();
        }
        collected += dlg.GetResult();
        total += dlg.GetCount();
    }
    // Each result begins with ";", so only the front needs trimming: ";111;222" becomes "111;222".
    collected.TrimLeft(L';');
    const HWND owner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
    // Checked after the last contact, over the total: 20 numbers pass and 21 are refused.
    if (total > kMaxSmsRecipients) {
        ResMessageBox(owner, QVIDS_ERRO_MUCH_NUMBERS, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        if (list != nullptr)
            list->SetFocus();
        return FALSE;
    }
    if (collected.IsEmpty()) {
        ResMessageBox(owner, QVIDS_ADDR_ERROR_NOMOBILE, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    numbers = collected;
    return TRUE;
}
