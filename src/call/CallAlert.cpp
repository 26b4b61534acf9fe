// Incoming-call alerting of the call page: the ring tone, the pop-up on the notifier thread
// and the waiting call offered during a talk.
#include "call/CallDlg.h"

#include "call/CallPageText.h"
#include "common/DSDialProfile.h"
#include "common/DeviceCall.h"
#include "netapi/ApiLoader.h"
#include "common/SysInfo.h"
#include "framework/Messages.h"

#include <new>

using callpage::CallLog;

namespace {

constexpr DWORD kAppearMs = 500;
constexpr DWORD kIncomingStayMs = 6000;
constexpr DWORD kDisappearMs = 500;

// PathFileExists is also true for a directory, so this checks that the path exists, not that it
// can be played.
BOOL IsExistingFile(const CString& path)
{
    return !path.IsEmpty() && ::PathFileExists(path);
}

}  // namespace

// ---------------------------------------------------------------- incoming call

BOOL CCallDlg::CheckIncomingBusy(const SCallEventIncomType& in)
{
    // TRUE tells the caller that the page is free to take the new call; FALSE means the event has
    // been dealt with here.
    if (m_enCallStatus == Call_Status_Idle || m_enCallStatus == Call_Status_Typing)
        return TRUE;
    if (in.hCall == m_hCall)
        return FALSE;   // a repeat of the current call
    uint32_t err = 0;
    // Reached only for a different call. The handle comparison has to come first, or a repeated
    // event for the current call would hang that call up.
    if (!DEVICE_CALL(LOG_MOD_CALL, CMEndCall, err, in.hCall))
        CallLog(LOG_ERROR, L"ending a second incoming call failed", static_cast<long>(in.hCall), static_cast<long>(err));
    return FALSE;
}

// Closes the dialogs by posting them a Cancel, so each ends through its own command handling and
// this call does not wait for it. A dialog without a window is skipped.
void CCallDlg::ClosePopupDialogs()
{
    if (m_dlgLastRecord.GetSafeHwnd() != nullptr)
        m_dlgLastRecord.PostMessage(WM_COMMAND, IDCANCEL, 0);
    if (m_pBookDlg != nullptr && m_pBookDlg->GetSafeHwnd() != nullptr)
        m_pBookDlg->PostMessage(WM_COMMAND, IDCANCEL, 0);
}

void CCallDlg::AlertIncomingCall()
{
    PlayRing();
    ShowIncomingNotify();
}

// Tries the configured file first, then callvoice.wav in the program folder. An empty result means
// that neither exists, and the caller then offers the call silently.
CString CCallDlg::GetRingPath()
{
    TCHAR configured[MAX_PATH] = {};
    if (ReadMainSetString(_T("CallVoicePath"), configured, MAX_PATH) != 1)
        configured[0] = 0;
    // A failed read has emptied the buffer, so that case falls through to the default just as a
    // missing file does.
    if (IsExistingFile(configured))
        return configured;
    const CString fallback = CSysInfo::GetAppDir() + _T("callvoice.wav");
    if (IsExistingFile(fallback))
        return fallback;
    CString text;
    text.Format(L"Sound file <%s> does not exist.", fallback.GetString());
    CallLog(LOG_WARN, text);
    return CString();
}

void CCallDlg::PlayRing()
{
    const CString path = GetRingPath();
    if (path.IsEmpty()) {
        CallLog(LOG_WARN, L"no ring tone: the call is offered without sound");
        return;
    }
    // The ring of an earlier call has ended; a player still closing must not refuse this one.
    m_ringWave.Stop();
    if (!m_ringWave.PlayLoop(path))
        CallLog(LOG_ERROR, L"the ring tone did not play");
}

BOOL CCallDlg::IsPopupWanted() const
{
    // Only a setting that was read and is 0 turns the pop-up off; a stored 1 or 5 both show it.
    DWORD value = 1;
    // A setting that cannot be read shows the pop-up.
    return ReadMainSetDword(_T("CallHaveWnd"), value) != 1 || value != 0;
}

void CCallDlg::ShowIncomingNotify()
{
    if (!IsPopupWanted()) {
        ActivateForeground();
        CWnd* app = AfxGetMainWnd();
        // Windows may refuse to bring a program to the front, so the result is checked. The focus
        // moves only when the page is visible and the main window really is in the foreground,
        // which keeps it from being set while the user types elsewhere.
        if (IsWindowVisible() && app != nullptr && ::GetForegroundWindow() == app->GetSafeHwnd())
            SetDialFocus();
        return;
    }
    // A withheld caller has no number: the pop-up says so as the page does.
    const CString text =
        !m_strCallName.IsEmpty() ? m_strCallName : !m_strCallNumber.IsEmpty() ? m_strCallNumber : GetNumberFieldText();
    // The order matters: the messages go to one thread's queue and are taken in the order posted,
    // so the stay mode and the reject button are set before the pop-up appears.
    NotifyAlways(TRUE);
    NotifySetCancelBtn(QVIDB_CALL_BITMAP_REFUSE, QVIDS_BUTTON_REJECT);
    NotifyShow(CResMgr::Text(QVIDS_CALL_NEW), text, kAppearMs, kIncomingStayMs, kDisappearMs, 1);
}

void CCallDlg::ShowWaitingCall(const CString& name, const CString& number, const CString& shown)
{
    SCallLeg leg;
    // The leg starts out recorded as a missed call, with its own start ticks, so it is kept apart
    // from the call in progress.
    InitCallRecordFor(leg.record, name, number, DB_CALL_MISSED, L'Y');
    leg.startTicks = m_callDb.Clock().GetTicks();
    m_bWaitingShown = TRUE;
    m_bDtmfStatus = FALSE;
    SetLcdNumber(shown);
    ShowName(name);
    ShowStatus(QVIDS_CALL_HOLD_STR);
    // The number field is locked while it shows the waiting caller, so typing cannot alter that
    // number.
    if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER))
        field->EnableWindow(FALSE);
    // The list stores a copy, so the leg must be filled in completely before this line; later
    // changes to the local one would be lost.
    m_lstCallLegs.push_back(leg);
    ActivateForeground();
}

// ---------------------------------------------------------------- the pop-up's thread

BOOL CCallDlg::PostToNotifier(UINT message, WPARAM wParam, LPARAM lParam)
{
    // FALSE when the thread is not running or the post fails. The message has then not been
    // delivered, and whatever its parameters point to still belongs to the caller.
    return m_notifyThread.IsRunning() && m_notifyThread.PostThreadMessage(message, wParam, lParam);
}

void CCallDlg::NotifyShow(const CString& title, const CString& text, DWORD appear, DWORD stay, DWORD disappear,
                          DWORD flag)
{
    // On the heap because the posted message outlives this call. After a successful post the block
    // belongs to the notifier thread and must not be touched here; after a failed one it is
    // deleted below. If memory runs out, the pop-up is simply left out.
    auto* info = new (std::nothrow) SNotifyShowInfo;
    if (info == nullptr)
        return;
    info->strTitle = title;
    info->strLine1 = text;
    info->dwAppear = appear;
    info->dwStay = stay;
    info->dwDisappear = disappear;
    info->dwFlag = flag;
    if (!PostToNotifier(WM_CALL_NOTIFY_SHOW, reinterpret_cast<WPARAM>(info), 0)) {
        CallLog(LOG_ERROR, L"the call pop-up could not be shown", static_cast<long>(::GetLastError()));
        delete info;
    }
}

void CCallDlg::NotifyHide(BOOL slide)
{
    if (!PostToNotifier(WM_CALL_NOTIFY_HIDE, slide ? 1 : 0, 0))
        CallLog(LOG_ERROR, L"the call pop-up could not be hidden", static_cast<long>(::GetLastError()));
}

void CCallDlg::NotifyAlways(BOOL on)
{
    if (!PostToNotifier(WM_CALL_NOTIFY_ALWAY, on ? 1 : 0, 0))
        CallLog(LOG_ERROR, L"the call pop-up's stay could not be set", static_cast<long>(::GetLastError()));
}

void CCallDlg::NotifySetCancelBtn(LPCTSTR bitmapId, LPCTSTR textId)
{
    // Only the two pointers travel, not the text behind them, so callers must pass identifiers
    // that stay valid until the other thread has read them, never a temporary string's buffer.
    if (!PostToNotifier(WM_CALL_NOTIFY_SETCANCELBTN, reinterpret_cast<WPARAM>(bitmapId),
                        reinterpret_cast<LPARAM>(textId)))
        CallLog(LOG_ERROR, L"the call pop-up's button could not be set", static_cast<long>(::GetLastError()));
}

// The pop-up is asked to slide away even when no tone is playing, since a call can be offered
// without sound. The main window is told last, after the tone has been stopped.
void CCallDlg::StopRing()
{
    NotifyHide(TRUE);
    if (m_ringWave.IsPlaying())
        m_ringWave.Stop();
    PostToMain(WM_CALL_RING_STOP, 0, 0);
}
