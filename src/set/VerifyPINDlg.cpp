/*
 * Runs the PIN prompt from its template to the verify call and the wait for the result. OnOK
 * checks the typed text, passes it to ApiSRVVerifyPin and then lets Requery and the PIN state in
 * CNetCardStatus decide between closing and asking again. If an accepted PIN is not confirmed at
 * once, the timer started in OnOK makes one last query and closes the dialog.
 */
#include "set/VerifyPINDlg.h"

#include "common/NetCardStatus.h"
#include "netapi/ApiLoader.h"
#include "set/PinCode.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

const DLGITEMTEMPLATEEX kVerifyItems[] = {
    {1101, DLGK_STATIC, SS_LEFT, 0, {20, 18, 260, 18}, L"Enter the PIN of the SIM card:"},
    {1102, DLGK_STATIC, SS_LEFT, 0, {20, 53, 90, 18}, L"PIN:"},
    {CVerifyPINDlg::IDC_PIN, DLGK_EDIT, ES_AUTOHSCROLL | ES_PASSWORD | ES_NUMBER | WS_BORDER | WS_TABSTOP, 0,
     {120, 50, 160, 22}, L""},
    {1103, DLGK_STATIC, SS_LEFT, 0, {20, 84, 90, 18}, L"Attempts left:"},
    {CVerifyPINDlg::IDC_REMAIN, DLGK_STATIC, SS_LEFT, 0, {120, 84, 60, 18}, L""},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {110, 114, 80, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {200, 114, 80, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kVerifyDlg = {CVerifyPINDlg::IDD,
                                  DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                  0, {0, 0, 300, 154}, L"Enter PIN", L"Arial", 9, FALSE,
                                  kVerifyItems, std::size(kVerifyItems)};
UI_REGISTER_DIALOG(kVerifyDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CVerifyPINDlg, CPinDlgBase)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CVerifyPINDlg::CVerifyPINDlg(CWnd* pParent) : CPinDlgBase(IDD, pParent) {}

CVerifyPINDlg::~CVerifyPINDlg()
{
    // Second wipe, for the paths that close the dialog without reaching the one in OnOK.
    pincode::Wipe(m_strPin);
}

void CVerifyPINDlg::DoDataExchange(CDataExchange* pDX)
{
    CPinDlgBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PIN, m_editPin);
    DDX_Text(pDX, IDC_PIN, m_strPin);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

BOOL CVerifyPINDlg::OnInitDialog()
{
    CPinDlgBase::OnInitDialog();
    SetupCodeField(m_editPin, pincode::PinMaxLength());
    ClearCodes();
    SetForegroundWindow();
    FocusField(m_editPin);
    ShowRemainTimes(IDC_REMAIN);
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose the
    // control itself.
    return FALSE;
}

void CVerifyPINDlg::OnOK()
{
    // Between an accepted PIN and its timer the dialog stays open, so a second OK must not send
    // the PIN again.
    if (m_bBusy)
        return;
    UpdateData(TRUE);
    if (!CheckCodes({{pincode::IsValidPin(m_strPin, pincode::kPinMaxLen), QVIDS_PIN_LESS, &m_editPin}}, {&m_strPin}))
        return;

    BYTE status = 0;
    uint32_t err = 0;
    BOOL accepted = FALSE;
    {
        // The block ends the life of the narrow copy right after the call. An API function that is
        // not loaded takes the same path as a rejected PIN.
        const CPinCodeA pin(m_strPin);
        accepted = ApiSRVVerifyPin != nullptr && ApiSRVVerifyPin(0, pin.c_str(), &status, &err) == 1;
    }
    pincode::Wipe(m_strPin);

    if (accepted) {
        Log(LOG_INFO, _T("CVerifyPINDlg::OnOK() SRVVerifyPin accepted"), __FILE__, __LINE__, status);
        SetBusy(TRUE, &m_btnOK, &m_btnCancel);
        // If Requery succeeds at once, the timer is cancelled and the dialog closes; otherwise the
        // buttons stay busy until OnTimer ends the wait after kPinResultMs.
        SetTimer(ID_TIMER_PIN_RESULT, kPinResultMs);
        if (Requery(FALSE)) {
            KillTimer(ID_TIMER_PIN_RESULT);
            SetBusy(FALSE, &m_btnOK, &m_btnCancel);
            EndDialog(IDOK);
        }
        return;
    }

    Log(LOG_WARN, _T("CVerifyPINDlg::OnOK() SRVVerifyPin rejected"), __FILE__, __LINE__, status,
        static_cast<long>(err));
    Requery(TRUE);
    if (m_bDeviceLost)
        return;
    const DWORD state = CNetCardStatus::Instance().GetPinState();
    if (state == 3) {
        PromptBox(QVIDS_PROMPT_PINVERIFYFAILED);
        ShowRemainTimes(IDC_REMAIN);
        ClearCodes();
        FocusField(m_editPin);
        UpdateData(FALSE);
    } else if (state == 4 || state == 5) {
        // States 4 and 5 close with IDOK although the PIN was rejected, so IDOK alone does not
        // tell the caller that it was accepted.
        EndDialog(IDOK);
    } else {
        Log(LOG_WARN, _T("CVerifyPINDlg::OnOK() PIN state is wrong after the verification"), __FILE__, __LINE__,
            static_cast<long>(state));
        ClearCodes();
        PromptBox(QVIDS_ERRO_NO_DEF);
    }
}

void CVerifyPINDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != ID_TIMER_PIN_RESULT) {
        CPinDlgBase::OnTimer(nIDEvent);
        return;
    }
    // Makes the timer fire once: the message loop of a box shown below would otherwise deliver
    // further ticks.
    KillTimer(ID_TIMER_PIN_RESULT);
    if (!Requery(FALSE) && CNetCardStatus::Instance().GetSimState() != CNetCardStatus::SIM_NONE)
        PromptBox(QVIDS_ERRO_NO_DEF);
    SetBusy(FALSE, &m_btnOK, &m_btnCancel);
    EndDialog(IDOK);
}

void CVerifyPINDlg::OnCancel()
{
    CancelPinRequest(QVIDS_PIN_SKIPPROMPT, m_editPin);
}

void CVerifyPINDlg::ClearCodes()
{
    ClearField(m_editPin, m_strPin);
}
