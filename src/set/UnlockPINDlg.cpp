/*
 * Unblocks the SIM's PIN with a PUK and a new PIN typed twice. OnOK checks the codes, sends them
 * and wipes its strings. An accepted request is not yet a success, so the dialog goes busy and a
 * timer leads to OnTimer, which queries the PIN state again and judges by that; after a rejected
 * request the query is made at once. Both ways use ReportFailure to turn a bad state into a
 * message and a next step, and both stop early if the device is lost.
 */
#include "set/UnlockPINDlg.h"

#include "ResMgr/ResMgr.h"
#include "common/NetCardStatus.h"
#include "netapi/ApiLoader.h"
#include "set/PinCode.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

// ES_NUMBER stops typed letters but not pasted ones, so OnOK still has to check the codes.
const DLGITEMTEMPLATEEX kUnlockItems[] = {
    {1101, DLGK_STATIC, SS_LEFT, 0, {20, 16, 290, 34}, L"The PIN is blocked. Enter the PUK and a new PIN."},
    {1102, DLGK_STATIC, SS_LEFT, 0, {20, 61, 120, 18}, L"PUK:"},
    {CUnlockPINDlg::IDC_PUK, DLGK_EDIT, ES_AUTOHSCROLL | ES_PASSWORD | ES_NUMBER | WS_BORDER | WS_TABSTOP, 0,
     {150, 58, 160, 22}, L""},
    {1103, DLGK_STATIC, SS_LEFT, 0, {20, 93, 120, 18}, L"New PIN:"},
    {CUnlockPINDlg::IDC_NEW_PIN, DLGK_EDIT, ES_AUTOHSCROLL | ES_PASSWORD | ES_NUMBER | WS_BORDER | WS_TABSTOP, 0,
     {150, 90, 160, 22}, L""},
    {1104, DLGK_STATIC, SS_LEFT, 0, {20, 125, 120, 18}, L"Confirm new PIN:"},
    {CUnlockPINDlg::IDC_CONFIRM_PIN, DLGK_EDIT, ES_AUTOHSCROLL | ES_PASSWORD | ES_NUMBER | WS_BORDER | WS_TABSTOP,
     0, {150, 122, 160, 22}, L""},
    {1105, DLGK_STATIC, SS_LEFT, 0, {20, 156, 120, 18}, L"PUK attempts left:"},
    {CUnlockPINDlg::IDC_REMAIN, DLGK_STATIC, SS_LEFT, 0, {150, 156, 60, 18}, L""},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {140, 186, 80, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {230, 186, 80, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kUnlockDlg = {CUnlockPINDlg::IDD,
                                  DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                  0, {0, 0, 330, 226}, L"Unblock PIN", L"Arial", 9, FALSE,
                                  kUnlockItems, std::size(kUnlockItems)};
UI_REGISTER_DIALOG(kUnlockDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CUnlockPINDlg, CPinDlgBase)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CUnlockPINDlg::CUnlockPINDlg(CWnd* pParent) : CPinDlgBase(IDD, pParent) {}

CUnlockPINDlg::~CUnlockPINDlg()
{
    // Covers the ways out in which OnOK did not get as far as its own wiping.
    pincode::Wipe(m_strPuk);
    pincode::Wipe(m_strNewPin);
    pincode::Wipe(m_strConfirmPin);
}

void CUnlockPINDlg::DoDataExchange(CDataExchange* pDX)
{
    CPinDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDC_PUK, m_editPuk);
    DDX_Control(pDX, IDC_CONFIRM_PIN, m_editConfirm);
    DDX_Control(pDX, IDC_NEW_PIN, m_editNewPin);
    DDX_Text(pDX, IDC_PUK, m_strPuk);
    DDX_Text(pDX, IDC_NEW_PIN, m_strNewPin);
    DDX_Text(pDX, IDC_CONFIRM_PIN, m_strConfirmPin);
}

BOOL CUnlockPINDlg::OnInitDialog()
{
    CPinDlgBase::OnInitDialog();
    const int pinMax = pincode::PinMaxLength();
    SetupCodeField(m_editPuk, pincode::kPukLen);
    SetupCodeField(m_editNewPin, pinMax);
    SetupCodeField(m_editConfirm, pinMax);
    ShowRemainTimes(IDC_REMAIN);
    SetForegroundWindow();
    FocusField(m_editPuk);
    // FALSE because the focus was set by hand; TRUE would let the dialog move it to its default
    // control.
    return FALSE;
}

// Field and string are cleared together: with only the field cleared, a later UpdateData(FALSE)
// would put the old code back.
void CUnlockPINDlg::ClearCodes()
{
    ClearField(m_editPuk, m_strPuk);
    ClearField(m_editNewPin, m_strNewPin);
    ClearField(m_editConfirm, m_strConfirmPin);
}

void CUnlockPINDlg::OnOK()
{
    // Enter can still reach OnOK while the result timer runs; a second request must not start
    // then.
    if (m_bBusy)
        return;
    UpdateData(TRUE);
    if (!CheckCodes({{pincode::IsValidPuk(m_strPuk), QVIDS_PINPUK_EMPTY, &m_editPuk},
                     {pincode::IsValidPin(m_strNewPin, pincode::kPinMaxLen), QVIDS_PIN_LESS, &m_editNewPin},
                     {pincode::IsValidPin(m_strConfirmPin, pincode::kPinMaxLen), QVIDS_PIN_LESS, &m_editConfirm},
                     // exact comparison: case and blanks count
                     {m_strNewPin == m_strConfirmPin, QVIDS_UNLOCK_PINCOMPAREERROR, &m_editConfirm}},
                    {&m_strPuk, &m_strNewPin, &m_strConfirmPin}))
        return;

    BYTE status = 0;
    uint32_t err = 0;
    BOOL accepted = FALSE;
    {
        // The block ends the lives of both converted copies right after the call, the only place
        // their pointers are needed.
        const CPinCodeA puk(m_strPuk);
        const CPinCodeA pin(m_strNewPin);
        // A missing call counts as a rejection, with status and err still 0.
        accepted = ApiSRVUnblockPin != nullptr && ApiSRVUnblockPin(0, puk.c_str(), pin.c_str(), &status, &err) != 0;
    }
    pincode::Wipe(m_strPuk);
    pincode::Wipe(m_strNewPin);
    pincode::Wipe(m_strConfirmPin);

    if (accepted) {
        Log(LOG_INFO, _T("CUnlockPINDlg::OnOK() SRVUnblockPin accepted"), __FILE__, __LINE__, status);
        SetBusy(TRUE, &m_btnOK, &m_btnCancel);
        SetTimer(ID_TIMER_PIN_RESULT, kPinResultMs);
        RedrawWindow();
        return;
    }

    // The query comes before GetPinState, so that the failure is judged by the state after the
    // attempt and not by the one before it.
    Requery(TRUE);
    Log(LOG_WARN, _T("CUnlockPINDlg::OnOK() SRVUnblockPin rejected"), __FILE__, __LINE__, status,
        static_cast<long>(err));
    if (m_bDeviceLost)
        return;
    ReportFailure(CNetCardStatus::Instance().GetPinState(), FALSE);
}

// closeWhenUnknown matters only in the last branch: it is TRUE after an accepted request and FALSE
// after a rejected one, where the user can try again. State 0 closes the dialog and 4 or 5 keeps
// it open, whatever the flag says.
void CUnlockPINDlg::ReportFailure(DWORD state, BOOL closeWhenUnknown)
{
    if (state == 0) {
        CResMgr* res = CResMgr::Instance();
        CString failure, blocked, caption;
        res->GetString(failure, QVIDS_UNLOCKPIN_FAILURE);
        res->GetString(blocked, QVIDS_ERROR_PIN_CODE_PERM_BLOCKED);
        res->GetString(caption, QVIDS_CAPTION_PROMPT);
        ::MessageBox(m_hWnd, failure + _T(",") + blocked, caption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        // Success ends with IDOK too, so the caller cannot tell the two apart by the dialog's
        // result.
        EndDialog(IDOK);
    } else if (state == 4 || state == 5) {
        PromptBox(QVIDS_PROMPT_PUKVERIFYFAILED);
        ShowRemainTimes(IDC_REMAIN);
        ClearCodes();
        FocusField(m_editPuk);
        UpdateData(FALSE);
    } else {
        Log(LOG_WARN, _T("CUnlockPINDlg: unexpected PIN state after the PUK"), __FILE__, __LINE__,
            static_cast<long>(state));
        ClearCodes();
        PromptBox(QVIDS_ERRO_NO_DEF);
        if (closeWhenUnknown)
            EndDialog(IDOK);
    }
}

void CUnlockPINDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != ID_TIMER_PIN_RESULT) {
        CPinDlgBase::OnTimer(nIDEvent);
        return;
    }
    // A timer repeats until it is killed, and the message boxes below let messages through, so it
    // is stopped before anything else.
    KillTimer(ID_TIMER_PIN_RESULT);
    const BOOL known = Requery(FALSE);
    // Done before the outcome is looked at, so the dialog does not stay busy in any of the cases
    // below.
    SetBusy(FALSE, &m_btnOK, &m_btnCancel);
    if (m_bDeviceLost)
        return;
    if (!known) {
        // Nothing says the SIM took the PUK: no success is claimed.
        ClearCodes();
        PromptBox(QVIDS_ERRO_NO_DEF);
        FocusField(m_editPuk);
        return;
    }
    const DWORD state = CNetCardStatus::Instance().GetPinState();
    if (state == 1 || state == 2) {
        PromptBox(QVIDS_UNLOCKPIN_SUCCESS);
        EndDialog(IDOK);
        return;
    }
    Log(LOG_WARN, _T("CUnlockPINDlg: the SIM is still locked after an accepted PUK"), __FILE__, __LINE__,
        static_cast<long>(state));
    ReportFailure(state, TRUE);
}

void CUnlockPINDlg::OnCancel()
{
    // Esc and the close box arrive here as well as the button, so all three go through the base
    // class's cancel handling.
    CancelPinRequest(QVIDS_PIN_CANCELPROMPT, m_editPuk);
}
