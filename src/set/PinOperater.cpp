/*
 * Runs a PIN flow from a fresh state query to the notice for the main window. The flows check the
 * state in the shared store, open a modal dialog where one fits, and then go to UnlockIfBlocked,
 * which reads the store again because the dialog may have changed it. UnlockIfBlocked offers the
 * unlock dialog in states 4 and 5 and finishes with NotifyEmergencyMode. Once a dialog reports a
 * device loss, m_bDeviceLost ends the flow without a further dialog or notice.
 */
#include "set/PinOperater.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/IniData.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"
#include "set/InputPINDlg.h"
#include "set/ModifyPINDlg.h"
#include "set/UnlockPINDlg.h"
#include "set/VerifyPINDlg.h"
#include "util/WriteLog.h"

namespace {

void Log(WORD level, LPCTSTR text, const char* file, int line, long n1 = 0)
{
    const CString message(text);
    WriteLog(LOG_MOD_GENERAL, level, &message, file, line, n1);
}

// Used for both modify and disable. States 4 and 5 pass as well, although UnlockIfBlocked opens
// the unlock dialog for them; 0, 1 and 6 do not.
BOOL ModifyAllowed(DWORD state) { return state >= 2 && state <= 5 ? TRUE : FALSE; }
BOOL EnableAllowed(DWORD state) { return state == 1 ? TRUE : FALSE; }

// Reads the store without asking the device; call QueryPinState first where a fresh value matters.
DWORD PinState() { return CNetCardStatus::Instance().GetPinState(); }

}  // namespace

HWND GetPinNoticeWnd()
{
    // The stored handle can outlive its window, hence IsWindow. The fallback may give NULL too, so
    // callers test the result.
    HWND main = CNetCardStatus::Instance().GetMainWnd();
    if (main != nullptr && ::IsWindow(main))
        return main;
    CWnd* app = AfxGetMainWnd();
    return app != nullptr ? app->GetSafeHwnd() : nullptr;
}

int AskEmergencyReset(HWND owner, const CString& deviceName)
{
    return ResMessageBoxV(owner, QVIDS_CAPTION_PROMPT, MB_OKCANCEL | MB_ICONQUESTION, QVIDS_PIN_EMERGENCY,
                          CResArgs{CResArg(deviceName)});
}

CPinOperater::CPinOperater(HWND hOwnerWnd) : m_hOwnerWnd(hOwnerWnd)
{
    CIniData sys;
    // Read once per object. Without "SysConfig.dat" the flag is FALSE and NotifyEmergencyMode does
    // nothing.
    m_bSupportEmergency = sys.Init(_T("SysConfig.dat")) && sys.IsSupportEmergencyMode();
}

CPinOperater::~CPinOperater() = default;

int CPinOperater::InfoBox(LPCTSTR textId)
{
    return ResMessageBox(m_hOwnerWnd, textId, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
}

BOOL CPinOperater::QueryPinState()
{
    CNetCardStatus& store = CNetCardStatus::Instance();
    // The pause follows each failure, the last included, so four failures block the calling thread
    // for at least about 600 ms (4 x 150) besides the queries themselves.
    for (int i = 0; i < kQueryTries; ++i) {
        if (store.QueryPinStatus())
            return TRUE;
        Sleep(kQueryPauseMs);
    }
    Log(LOG_ERROR, _T("CPinOperater::QueryPinState() the PIN state cannot be read"), __FILE__, __LINE__);
    InfoBox(QVIDS_ERRO_NO_DEF);
    return FALSE;
}

void CPinOperater::VerifyPin()
{
    if (!QueryPinState())
        return;
    const DWORD state = PinState();
    switch (state) {
    // UnlockIfBlocked would open no dialog for state 0, so the user gets the message and the main
    // window its notice directly.
    case 0:
        InfoBox(QVIDS_ERROR_PIN_CODE_PERM_BLOCKED);
        NotifyEmergencyMode();
        break;
    // Nothing to enter in these states; the flow ends without a dialog or a notice.
    case 1:
    case 2:
        break;
    case 3: {
        CVerifyPINDlg dlg(nullptr);
        dlg.DoModal();
        // Must be set before UnlockIfBlocked, which returns at once when it is TRUE.
        m_bDeviceLost = dlg.WasClosedByDeviceLoss();
        UnlockIfBlocked();
        break;
    }
    case 4:
    case 5:
        UnlockIfBlocked();
        break;
    case 6: {
        CString device;
        CResMgr::Instance()->GetProductText(device, QVIDS_DEVICE_NAME);
        if (AskEmergencyReset(m_hOwnerWnd, device) == IDOK) {
            // SendMessage returns only after the main window has handled the reset, so the notice
            // below uses the state the store holds by then. The notice also goes out when the user
            // cancels.
            HWND main = GetPinNoticeWnd();
            if (main != nullptr)
                ::SendMessage(main, WM_RESET_DEVICE, 0, 0);
        }
        NotifyEmergencyMode();
        break;
    }
    default:
        Log(LOG_WARN, _T("CPinOperater::VerifyPin() the PIN state is undefined"), __FILE__, __LINE__,
            static_cast<long>(state));
        InfoBox(QVIDS_ERRO_NO_DEF);
        // With an unknown state such as 9 still in the store, no unlock dialog opens and only the
        // notice remains.
        UnlockIfBlocked();
        break;
    }
}

BOOL CPinOperater::StateAllows(DWORD state, BOOL (*allowed)(DWORD), LPCTSTR flow)
{
    // The caller supplies the rule, ModifyAllowed or EnableAllowed; flow serves only to name the
    // operation in the log.
    if (allowed(state))
        return TRUE;
    CString text;
    text.Format(_T("%s: the operation does not fit the PIN protection state"), flow);
    Log(LOG_WARN, text, __FILE__, __LINE__, static_cast<long>(state));
    InfoBox(QVIDS_ERRO_NO_DEF);
    return FALSE;
}

void CPinOperater::ModifyPin()
{
    // A failed query has already shown its own box, and || then skips StateAllows, so the user
    // sees one message.
    if (!QueryPinState() || !StateAllows(PinState(), ModifyAllowed, _T("CPinOperater::ModifyPin()")))
        return;
    CModifyPINDlg dlg(nullptr);
    dlg.DoModal();
    m_bDeviceLost = dlg.WasClosedByDeviceLoss();
    UnlockIfBlocked();
}

void CPinOperater::DisablePin()
{
    if (!QueryPinState() || !StateAllows(PinState(), ModifyAllowed, _T("CPinOperater::DisablePin()")))
        return;
    CInputPINDlg dlg(nullptr);
    // The mode has to be set before DoModal, as one dialog class serves both disabling and
    // enabling.
    dlg.m_nMode = CInputPINDlg::MODE_DISABLE;
    dlg.DoModal();
    m_bDeviceLost = dlg.WasClosedByDeviceLoss();
    UnlockIfBlocked();
}

void CPinOperater::EnablePin()
{
    // Only state 1 lets the PIN be enabled; in any other state the user gets the error text and no
    // dialog.
    if (!QueryPinState() || !StateAllows(PinState(), EnableAllowed, _T("CPinOperater::EnablePin()")))
        return;
    CInputPINDlg dlg(nullptr);
    dlg.m_nMode = CInputPINDlg::MODE_ENABLE;
    dlg.DoModal();
    m_bDeviceLost = dlg.WasClosedByDeviceLoss();
    UnlockIfBlocked();
}

void CPinOperater::UnlockIfBlocked()
{
    // The device went away under the dialog: nothing is left to unlock or to announce.
    if (m_bDeviceLost)
        return;
    // Read after the caller's dialog: a state of 3 at the start of VerifyPin may be 4 by now.
    const DWORD state = PinState();
    if (state == 4 || state == 5) {
        CUnlockPINDlg dlg(nullptr);
        dlg.DoModal();
        m_bDeviceLost = dlg.WasClosedByDeviceLoss();
        if (m_bDeviceLost)
            return;
    }
    NotifyEmergencyMode();
}

void CPinOperater::NotifyEmergencyMode()
{
    if (!m_bSupportEmergency)
        return;
    HWND main = GetPinNoticeWnd();
    if (main == nullptr)
        return;
    // Read at the last moment, so the notice reflects the result of an unlock. 0 and 6 send ON;
    // any other state, such as 2, sends OFF, even if ON was not sent before.
    const DWORD state = PinState();
    ::SendMessage(main, state == 0 || state == 6 ? WM_EMERGENCY_MODE_ON : WM_EMERGENCY_MODE_OFF, 0, 0);
}
