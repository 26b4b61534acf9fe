/*
 * Asks for the SIM PIN and uses it to switch the PIN request on or off, as m_nMode says. OnOK
 * checks the typed code, passes it to the API, wipes it and refreshes the card's state with
 * Requery. The PIN state read after that decides whether the dialog stays open for another attempt
 * or closes.
 */
#include "set/InputPINDlg.h"

#include "ResMgr/ResMgr.h"
#include "common/NetCardStatus.h"
#include "netapi/ApiLoader.h"
#include "set/PinCode.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

const DLGITEMTEMPLATEEX kInputItems[] = {
    {1101, DLGK_STATIC, SS_LEFT, 0, {20, 18, 260, 18}, L"Enter the PIN of the SIM card:"},
    {1102, DLGK_STATIC, SS_LEFT, 0, {20, 53, 90, 18}, L"PIN:"},
    {CInputPINDlg::IDC_PIN, DLGK_EDIT, ES_AUTOHSCROLL | ES_PASSWORD | ES_NUMBER | WS_BORDER | WS_TABSTOP, 0,
     {120, 50, 160, 22}, L""},
    {1103, DLGK_STATIC, SS_LEFT, 0, {20, 84, 90, 18}, L"Attempts left:"},
    {CInputPINDlg::IDC_REMAIN, DLGK_STATIC, SS_LEFT, 0, {120, 84, 60, 18}, L""},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {110, 114, 80, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {200, 114, 80, 26}, L"Cancel"},
};
// The caption is empty here because it depends on the mode; OnInitDialog sets it.
const DLGTEMPLATEEX kInputDlg = {CInputPINDlg::IDD,
                                 DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                 0, {0, 0, 300, 154}, L"", L"Arial", 9, FALSE,
                                 kInputItems, std::size(kInputItems)};
UI_REGISTER_DIALOG(kInputDlg);

}  // namespace

CInputPINDlg::CInputPINDlg(CWnd* pParent) : CPinDlgBase(IDD, pParent) {}

// Covers the ways out that do not pass through the wipe in OnOK, such as Cancel.
CInputPINDlg::~CInputPINDlg()
{
    pincode::Wipe(m_strPin);
}

void CInputPINDlg::DoDataExchange(CDataExchange* pDX)
{
    CPinDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PIN, m_editPin);
    DDX_Text(pDX, IDC_PIN, m_strPin);
}

BOOL CInputPINDlg::OnInitDialog()
{
    CPinDlgBase::OnInitDialog();
    SetupCodeField(m_editPin, pincode::PinMaxLength());
    CString caption;
    if (m_nMode == MODE_ENABLE)
        CResMgr::Instance()->GetString(caption, QVIDS_ENABLE_WINDOWSTXT);
    else if (m_nMode == MODE_DISABLE)
        CResMgr::Instance()->GetString(caption, QVIDS_DISABLE_WINDOWSTXT);
    SetWindowText(caption);
    ShowRemainTimes(IDC_REMAIN);
    FocusField(m_editPin);
    // FALSE tells the dialog manager that the focus has been set here; TRUE would let it choose
    // the control itself.
    return FALSE;
}

// The dialog can close with IDOK after a refused PIN too, so the result of DoModal does not tell
// the caller that the change was made.
void CInputPINDlg::OnOK()
{
    Log(LOG_FUNC, _T("CInputPINDlg::OnOK() is called"), __FILE__, __LINE__);
    UpdateData(TRUE);
    if (!CheckCodes({{pincode::IsValidPin(m_strPin, pincode::kPinMaxLen), QVIDS_PIN_LESS, &m_editPin}}, {&m_strPin}))
        return;

    uint32_t err = 0;
    BOOL accepted = FALSE;
    {
        // The inner block ends the life of the 8-bit copy of the PIN before the requery and the
        // message boxes, which may take a while.
        const CPinCodeA pin(m_strPin);
        if (m_nMode == MODE_ENABLE) {
            accepted = ApiSRVEnablePin != nullptr && ApiSRVEnablePin(0, pin.c_str(), &err) != 0;
            Log(LOG_INFO, _T("CInputPINDlg::OnOK() SRVEnablePin"), __FILE__, __LINE__, accepted,
                static_cast<long>(err));
        } else if (m_nMode == MODE_DISABLE) {
            accepted = ApiSRVDisablePin != nullptr && ApiSRVDisablePin(0, pin.c_str(), &err) != 0;
            Log(LOG_INFO, _T("CInputPINDlg::OnOK() SRVDisablePin"), __FILE__, __LINE__, accepted,
                static_cast<long>(err));
        }
    }
    pincode::Wipe(m_strPin);
    Requery(TRUE);
    if (m_bDeviceLost)
        return;

    if (accepted) {
        PromptBox(m_nMode == MODE_ENABLE ? QVIDS_ENABLEPIN_SUCCESS : QVIDS_DISABLEPIN_SUCCESS);
        EndDialog(IDOK);
        return;
    }
    const DWORD state = CNetCardStatus::Instance().GetPinState();
    // In states 1 to 3 the user may try again: the new number of attempts is shown and the field
    // is emptied. States 4 and 5 close the dialog without a message, and any other value closes it
    // after a general error.
    if (state >= 1 && state <= 3) {
        PromptBox(QVIDS_PROMPT_PINVERIFYFAILED);
        ShowRemainTimes(IDC_REMAIN);
        ClearCodes();
        // Brings the edit control in line with the member that ClearCodes has just emptied.
        UpdateData(FALSE);
        FocusField(m_editPin);
    } else if (state == 4 || state == 5) {
        EndDialog(IDOK);
    } else {
        PromptBox(QVIDS_ERRO_NO_DEF);
        EndDialog(IDOK);
    }
}

void CInputPINDlg::ClearCodes()
{
    ClearField(m_editPin, m_strPin);
}
