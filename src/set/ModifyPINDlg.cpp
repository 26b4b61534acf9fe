/*
 * Changes the SIM PIN from three typed codes: the current one, the new one and its confirmation.
 * OnOK validates them together, makes one API call, wipes the members and refreshes the card's
 * state with Requery. A refused change empties the fields, and the PIN state then decides whether
 * the dialog stays open. The window, focus and message helpers come from CPinDlgBase.
 */
#include "set/ModifyPINDlg.h"

#include "common/NetCardStatus.h"
#include "netapi/ApiLoader.h"
#include "set/PinCode.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

// The order of the items is also the tab order: current PIN, new PIN, confirmation, OK, Cancel.
const DLGITEMTEMPLATEEX kModifyItems[] = {
    {1101, DLGK_STATIC, SS_LEFT, 0, {20, 21, 120, 18}, L"Current PIN:"},
    {CModifyPINDlg::IDC_OLD_PIN, DLGK_EDIT, ES_AUTOHSCROLL | ES_PASSWORD | ES_NUMBER | WS_BORDER | WS_TABSTOP, 0,
     {150, 18, 160, 22}, L""},
    {1102, DLGK_STATIC, SS_LEFT, 0, {20, 53, 120, 18}, L"New PIN:"},
    {CModifyPINDlg::IDC_NEW_PIN, DLGK_EDIT, ES_AUTOHSCROLL | ES_PASSWORD | ES_NUMBER | WS_BORDER | WS_TABSTOP, 0,
     {150, 50, 160, 22}, L""},
    {1103, DLGK_STATIC, SS_LEFT, 0, {20, 85, 120, 18}, L"Confirm new PIN:"},
    {CModifyPINDlg::IDC_CONFIRM_PIN, DLGK_EDIT, ES_AUTOHSCROLL | ES_PASSWORD | ES_NUMBER | WS_BORDER | WS_TABSTOP,
     0, {150, 82, 160, 22}, L""},
    {1104, DLGK_STATIC, SS_LEFT, 0, {20, 116, 120, 18}, L"Attempts left:"},
    {CModifyPINDlg::IDC_REMAIN, DLGK_STATIC, SS_LEFT, 0, {150, 116, 60, 18}, L""},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {140, 146, 80, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {230, 146, 80, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kModifyDlg = {CModifyPINDlg::IDD,
                                  DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                  0, {0, 0, 330, 186}, L"Change PIN", L"Arial", 9, FALSE,
                                  kModifyItems, std::size(kModifyItems)};
UI_REGISTER_DIALOG(kModifyDlg);

}  // namespace

CModifyPINDlg::CModifyPINDlg(CWnd* pParent) : CPinDlgBase(IDD, pParent) {}

// Cancel does not pass through the wipe in OnOK, so the members are wiped here as well.
CModifyPINDlg::~CModifyPINDlg()
{
    pincode::Wipe(m_strNewPin);
    pincode::Wipe(m_strConfirmPin);
    pincode::Wipe(m_strOldPin);
}

void CModifyPINDlg::DoDataExchange(CDataExchange* pDX)
{
    CPinDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONFIRM_PIN, m_editConfirm);
    DDX_Control(pDX, IDC_NEW_PIN, m_editNewPin);
    DDX_Control(pDX, IDC_OLD_PIN, m_editOldPin);
    DDX_Text(pDX, IDC_NEW_PIN, m_strNewPin);
    DDX_Text(pDX, IDC_CONFIRM_PIN, m_strConfirmPin);
    DDX_Text(pDX, IDC_OLD_PIN, m_strOldPin);
}

BOOL CModifyPINDlg::OnInitDialog()
{
    CPinDlgBase::OnInitDialog();
    // One limit serves all three fields, so a new PIN that fits its own field also fits the
    // confirmation.
    const int pinMax = pincode::PinMaxLength();
    SetupCodeField(m_editOldPin, pinMax);
    SetupCodeField(m_editNewPin, pinMax);
    SetupCodeField(m_editConfirm, pinMax);
    ShowRemainTimes(IDC_REMAIN);
    FocusField(m_editOldPin);
    return FALSE;
}

// Each call takes the control together with its member, so that the typed text and its copy are
// cleared as a pair.
void CModifyPINDlg::ClearCodes()
{
    ClearField(m_editOldPin, m_strOldPin);
    ClearField(m_editNewPin, m_strNewPin);
    ClearField(m_editConfirm, m_strConfirmPin);
}

void CModifyPINDlg::OnOK()
{
    UpdateData(TRUE);
    // Each entry pairs a condition with the message and the field to use when it does not hold.
    // The comparison comes last, after the three codes have been checked one by one. When the
    // check fails, the dialog stays open and the API is not called, so no attempt is spent.
    if (!CheckCodes({{pincode::IsValidPin(m_strOldPin, pincode::kPinMaxLen), QVIDS_PIN_LESS, &m_editOldPin},
                     {pincode::IsValidPin(m_strNewPin, pincode::kPinMaxLen), QVIDS_PIN_LESS, &m_editNewPin},
                     {pincode::IsValidPin(m_strConfirmPin, pincode::kPinMaxLen), QVIDS_PIN_LESS, &m_editConfirm},
                     {m_strNewPin == m_strConfirmPin, QVIDS_UNLOCK_PINCOMPAREERROR, &m_editConfirm}},
                    {&m_strOldPin, &m_strNewPin, &m_strConfirmPin}))
        return;

    uint32_t err = 0;
    BOOL accepted = FALSE;
    {
        // The 8-bit copies live only inside this block and are gone before the requery and any
        // message box.
        const CPinCodeA oldPin(m_strOldPin);
        const CPinCodeA newPin(m_strNewPin);
        accepted = ApiSRVChangePin != nullptr && ApiSRVChangePin(0, oldPin.c_str(), newPin.c_str(), &err) == 1;
    }
    // Both outcomes pass through here, so the members are wiped whether or not the card took the
    // change.
    pincode::Wipe(m_strOldPin);
    pincode::Wipe(m_strNewPin);
    pincode::Wipe(m_strConfirmPin);
    Requery(TRUE);
    if (m_bDeviceLost)
        return;

    if (accepted) {
        Log(LOG_INFO, _T("CModifyPINDlg::OnOK() SRVChangePin accepted"), __FILE__, __LINE__);
        PromptBox(QVIDS_MODIFYPIN_SUCCESS);
        EndDialog(IDOK);
        return;
    }

    Log(LOG_WARN, _T("CModifyPINDlg::OnOK() SRVChangePin rejected"), __FILE__, __LINE__, static_cast<long>(err));
    // The wipe above reached only the members, while the edit controls still hold the typed codes.
    // They are emptied before the state is looked at, so every branch below starts with blank
    // fields.
    ClearCodes();
    UpdateData(FALSE);
    const DWORD state = CNetCardStatus::Instance().GetPinState();
    // States 1 to 3 allow another attempt, starting again at the current PIN. States 4 and 5 close
    // the dialog without a message.
    if (state >= 1 && state <= 3) {
        PromptBox(QVIDS_PROMPT_PINVERIFYFAILED);
        ShowRemainTimes(IDC_REMAIN);
        FocusField(m_editOldPin);
    } else if (state == 4 || state == 5) {
        EndDialog(IDOK);
    } else {
        Log(LOG_WARN, _T("CModifyPINDlg::OnOK() unexpected PIN state"), __FILE__, __LINE__,
            static_cast<long>(state));
        // Unlike the branch above, this one does not end the dialog; the user can type the codes
        // again or cancel.
        ErrorBox(QVIDS_ERRO_NO_DEF);
    }
}
