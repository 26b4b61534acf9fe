// The main window as the hub of the device state: device event packets, the card-state
// messages of the start-up dialog and the notices of the pages.
#include "mainfram/MainFramDlg.h"

#include "ResMgr/ResMgr.h"
#include "database/CallRecord.h"
#include "common/HostStatus.h"
#include "common/NetCardStatus.h"
#include "dial/DataService.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "mainfram/AppBox.h"
#include "util/WriteLog.h"

// Device events and page notices both end up here and are passed on to the page or status window
// concerned. A packet enters through OnQVMsg, is matched in the event table, and its handler
// either calls a state handler directly or sends the window itself a message. State changes go to
// all modules and then to the status panel, while narrower notices go to one page. Sent messages
// are finished before the next line runs; posted ones wait in the queue, so swapping the two
// changes the order in which windows learn of a state.
#define RELAYLOG(level, text) WriteLog(LOG_MOD_GENERAL, level, CString(text), __FILE__, __LINE__)

namespace {

// A stored voice-mail count outside this range counts as none.
constexpr int kVoiceMailMax = 9000;
// The count that asks for the stored one.
constexpr WPARAM kVoiceMailStored = 10000;

}  // namespace

// The scan stops at the row with the null handler, so that row must stay last. The first row with
// a matching id wins, and an id without a row gives 0.
const CQVMsgDlg::EventRow<CMainFramDlg> CMainFramDlg::s_eventTable[] = {
    {RZ_DEV_EVENT_MS_AVAILABLE, &CMainFramDlg::OnMsAvailable},
    {RZ_DEV_EVENT_MS_UNAVAILABLE, &CMainFramDlg::OnMsUnavailable},
    {RZ_SRV_EVENT_SRV_STATE, &CMainFramDlg::OnSrvStateChange},
    {RZ_WMS_EVENT_READY_EX, &CMainFramDlg::OnSMSReadyEx},
    {RZ_SRV_EVENT_RSSI, &CMainFramDlg::OnRssiChange},
    {RZ_SRV_EVENT_SYS_MODE, &CMainFramDlg::OnSysModeChange},
    {RZ_SRV_EVENT_ROAM_STATE, &CMainFramDlg::OnRoamStateChange},
    {RZ_SRV_EVENT_SRV_DOMAIN, &CMainFramDlg::OnSrvDomainChange},
    {RZ_SRV_EVENT_STATUS_OTHER, &CMainFramDlg::OnStatusOther},
    {0, nullptr},
};

int CMainFramDlg::OnQVMsg(QVMsg* pMsg)
{
    // The caller frees the packet as soon as this returns, so a handler must copy any payload
    // bytes it wants to keep or post.
    return ScanEventTable(this, s_eventTable, pMsg);
}

int CMainFramDlg::OnMsAvailable(const BYTE*, DWORD)
{
    // Nothing is relayed for this event, and the 0 is the same result an id without a row gives.
    return 0;
}

int CMainFramDlg::OnMsUnavailable(const BYTE*, DWORD)
{
    return 0;
}

int CMainFramDlg::OnSrvStateChange(const BYTE* pData, DWORD dwLen)
{
    // A packet without its status byte is not read past its end.
    if (pData == nullptr || dwLen < 1)
        return 0;
    WriteLog(LOG_MOD_GENERAL, LOG_TRACE, CString(_T("CMainFramDlg::OnSrvStateChange()")), __FILE__, __LINE__,
             pData[0]);
    // Only this one status value counts as logged on; every other value takes the not-logged-on
    // path. The handlers are called directly, so the relay is complete before the packet is freed.
    if (pData[0] == RZ_SYS_SRV_STATUS_SRV)
        OnNetLogon(0, 0);
    else
        OnNetNotLogon(0, 0);
    return 0;
}

// The first byte names the store, 0 for the SIM and 1 for NV, and a flag per store lets only the
// first report through. For example, a first packet with byte 0 sets the SIM flag and sends
// WM_SMS_STORE_READY with 0; a second one returns early while the flag is still set.
int CMainFramDlg::OnSMSReadyEx(const BYTE* pData, DWORD dwLen)
{
    if (pData == nullptr || dwLen < 1)
        return 0;
    CNetCardStatus& store = CNetCardStatus::Instance();
    const BYTE which = pData[0];
    if (which == 0) {
        if (store.IsSimSMSReady())
            return 0;
        store.SetSimSMSReady(TRUE);
    } else if (which == 1) {
        if (store.IsNVSMSReady())
            return 0;
        store.SetNVSMSReady(TRUE);
    } else {
        // An unknown store number is logged and dropped before any flag is set or message sent.
        WriteLog(LOG_MOD_GENERAL, LOG_WARN, CString(_T("OnSMSReadyEx(): unknown store")), __FILE__, __LINE__, which);
        return 0;
    }
    // Sent after the flag is set, so a receiver that asks CNetCardStatus already finds the store
    // ready.
    SendMessage(WM_SMS_STORE_READY, which, 0);
    return 0;
}

int CMainFramDlg::OnRssiChange(const BYTE*, DWORD)
{
    // The payload is ignored; the event only signals that the status display should be refreshed.
    SendMessage(WM_NETSTATUS_UPDATE, 0, 0);
    return 0;
}

int CMainFramDlg::OnSysModeChange(const BYTE*, DWORD)
{
    SendMessage(WM_NETSTATUS_UPDATE, 0, 0);
    return 0;
}

int CMainFramDlg::OnRoamStateChange(const BYTE*, DWORD)
{
    // Posted rather than sent, so the event handler returns before the refresh is even passed on.
    PostMessage(WM_NETSTATUS_UPDATE, 0, 0);
    return 0;
}

int CMainFramDlg::OnSrvDomainChange(const BYTE*, DWORD)
{
    PostMessage(WM_NETSTATUS_UPDATE, 0, 0);
    return 0;
}

int CMainFramDlg::OnStatusOther(const BYTE*, DWORD)
{
    SendMessage(WM_NETSTATUS_UPDATE, 0, 0);
    return 0;
}

// ---- card, SIM and network states ----

void CMainFramDlg::RelayState(UINT msg)
{
    RefreshMenuState();
    // Being posted, this refresh normally reaches the panel after the two sends below, unless one
    // of their receivers runs a message loop of its own.
    m_statusDlg.PostMessage(WM_NETSTATUS_UPDATE, 0, 0);
    m_wndMgr.SendToAllModules(msg, 0, 0);
    m_statusDlg.SendMessage(msg, 0, 0);
}

LRESULT CMainFramDlg::OnNoNetCard(WPARAM, LPARAM)
{
    RelayState(WM_NONETCARD);
    return 0;
}

LRESULT CMainFramDlg::OnNetCardInsert(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CMainFramDlg::OnNetCardEnable(WPARAM, LPARAM)
{
    RELAYLOG(LOG_TRACE, L"CMainFramDlg::OnNetCardEnable()");
    RelayState(WM_NETCARDENABLE);
    CIniData sys;
    uint32_t status = 0, err = 0;
    // The checks run left to right: the library function is tested for null before it is called,
    // and status is used only when the call succeeded. If any check fails, the call page gets no
    // lock message from here.
    if (sys.Init(_T("SysConfig.dat")) && sys.IsSupportMINLock() && ApiSRVGetMINLockStatus != nullptr &&
        ApiSRVGetMINLockStatus(&status, &err))
        m_callDlg.SendMessage(WM_MINLOCK_STATUS, status, 0);
    return 0;
}

LRESULT CMainFramDlg::OnNetCardDisable(WPARAM, LPARAM)
{
    RELAYLOG(LOG_TRACE, L"CMainFramDlg::OnNetCardDisable()");
    RelayState(WM_NETCARDDISABLE);
    // No device is asked here; the call page is given the fixed value 1. Emergency mode is then
    // ended through the window's own message, after the pages have heard of the disabled card.
    m_callDlg.SendMessage(WM_MINLOCK_STATUS, 1, 0);
    SendMessage(WM_EMERGENCY_MODE_OFF, 0, 0);
    return 0;
}

LRESULT CMainFramDlg::OnNoSimCard(WPARAM, LPARAM)
{
    RELAYLOG(LOG_TRACE, L"CMainFramDlg::OnNoSimCard()");
    RelayState(WM_NOSIMCARD);
    return 0;
}

LRESULT CMainFramDlg::OnSimCardOk(WPARAM, LPARAM)
{
    RELAYLOG(LOG_TRACE, L"CMainFramDlg::OnSimCardOk()");
    RelayState(WM_SIMCARDOK);
    // Runs after the relay, so the current page has already been told of the usable SIM when it is
    // activated.
    ActivateCurPage();
    return 0;
}

LRESULT CMainFramDlg::OnNetNotLogon(WPARAM, LPARAM)
{
    RELAYLOG(LOG_TRACE, L"CMainFramDlg::OnNetNotLogon()");
    RelayState(WM_NETNOTLOGON);
    return 0;
}

LRESULT CMainFramDlg::OnNetLogon(WPARAM, LPARAM)
{
    RELAYLOG(LOG_TRACE, L"CMainFramDlg::OnNetLogon()");
    // RelayState is not used because the order differs: the pages and the panel hear of the logon
    // first, then an open connection is queried, and the menu is refreshed last.
    m_wndMgr.SendToAllModules(WM_NETLOGON, 0, 0);
    m_statusDlg.SendMessage(WM_NETLOGON, 0, 0);
    if (m_bConnected) {
        RELAYLOG(LOG_TRACE, L"CMainFramDlg::OnNetLogon Ok");
        CDataService::Instance().QueryHaveConnected();
    }
    RefreshMenuState();
    m_statusDlg.PostMessage(WM_NETSTATUS_UPDATE, 0, 0);
    return 0;
}

LRESULT CMainFramDlg::OnRomSim(WPARAM, LPARAM)
{
    RELAYLOG(LOG_TRACE, L"CMainFramDlg::OnRomSim()");
    RefreshMenuState();
    // A device-bound SIM is used as a usable one.
    m_wndMgr.SendToAllModules(WM_SIMCARDOK, 0, 0);
    // Unlike OnSimCardOk, this path posts no status refresh and does not activate the current
    // page.
    m_statusDlg.SendMessage(WM_SIMCARDOK, 0, 0);
    return 0;
}

LRESULT CMainFramDlg::OnPBMReady(WPARAM wParam, LPARAM)
{
    RefreshMenuState();
    m_wndMgr.SendToModule(MODULE_CALL, WM_PBMREADY, wParam, 0);
    return 0;
}

LRESULT CMainFramDlg::OnSMSStoreReady(WPARAM wParam, LPARAM lParam)
{
    RefreshMenuState();
    m_statusDlg.PostMessage(WM_NETSTATUS_UPDATE, 0, 0);
    // wParam is still the store number from OnSMSReadyEx, 0 or 1, and only the SMS page receives
    // it.
    m_wndMgr.SendToModule(MODULE_SMS, WM_SMS_STORE_READY, wParam, lParam);
    return 0;
}

LRESULT CMainFramDlg::OnNetStatusUpdate(WPARAM, LPARAM)
{
    m_statusDlg.PostMessage(WM_NETSTATUS_UPDATE, 0, 0);
    return 0;
}

// ---- notices of the pages ----

LRESULT CMainFramDlg::OnSMSUnreadChanged(WPARAM, LPARAM)
{
    m_statusDlg.PostMessage(WM_SMS_UNREAD_CHANGED, 0, 0);
    return 0;
}

LRESULT CMainFramDlg::OnVoiceMailCount(WPARAM wParam, LPARAM lParam)
{
    int count = static_cast<int>(wParam);
    // The request value 10000 lies above kVoiceMailMax, so it cannot be mistaken for a count in
    // range. A stored 9000 is passed on as it is, while a stored 9001 or -1 becomes 0. Any other
    // wParam is taken as a new count and saved before the panel is told.
    if (wParam == kVoiceMailStored) {
        count = m_iniData.GetVoiceMailNum();
        if (count < 0 || count > kVoiceMailMax)
            count = 0;
    } else {
        m_iniData.SetVoiceMailNum(count);
    }
    WriteLog(LOG_MOD_GENERAL, LOG_TRACE, CString(_T("CMainFramDlg::OnVoiceMailCount()")), __FILE__, __LINE__, count);
    m_statusDlg.PostMessage(WM_VOICEMAIL_COUNT, static_cast<WPARAM>(count), lParam);
    return 1;
}

LRESULT CMainFramDlg::OnQueryStatusRect(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 1)
        return 0;
    // Sent, not posted, so the panel has dealt with lParam before the 1 tells the caller that the
    // request was passed on.
    m_statusDlg.SendMessage(WM_QUERY_STATUS_RECT, 0, lParam);
    return 1;
}

LRESULT CMainFramDlg::OnMissedCallsChanged(WPARAM, LPARAM)
{
    m_statusDlg.PostMessage(WM_MISSED_CALLS_CHANGED, 0, 0);
    return 0;
}

// wParam carries a heap-allocated CCallRecord, and ownership comes with the message. The result of
// the post decides who deletes it, so the sender must not touch the record afterwards.
LRESULT CMainFramDlg::OnCallRecordAdd(WPARAM wParam, LPARAM lParam)
{
    // The record travels on to the call log, which owns it; with no call log to take it, it ends here.
    if (!m_wndMgr.PostToModule(MODULE_CALLRECORD, WM_CALLRECORD_ADD, wParam, lParam))
        delete reinterpret_cast<CCallRecord*>(wParam);
    return 0;
}

LRESULT CMainFramDlg::OnCallIncoming(WPARAM wParam, LPARAM lParam)
{
    m_wndMgr.PostToModule(MODULE_SMS, WM_CALL_INCOMING, wParam, lParam);
    return 0;
}

LRESULT CMainFramDlg::OnCallRingStop(WPARAM wParam, LPARAM lParam)
{
    // The current page is activated before the SMS page's notice is queued; with no current page
    // only the notice goes out.
    if (m_wndMgr.HasCurModule())
        m_wndMgr.SendToCurModule(WM_MODULE_ACTIVATE, 0, 0);
    m_wndMgr.PostToModule(MODULE_SMS, WM_CALL_RING_STOP, wParam, lParam);
    return 0;
}

LRESULT CMainFramDlg::OnIndicatorOn(WPARAM wParam, LPARAM lParam)
{
    // A non-zero wParam wins over lParam: (1, 1) lights the missed-call indicator, (0, 1) the SMS
    // report and (0, 0) the new SMS.
    WPARAM which = CStatusDlg::IND_NEW_SMS;
    if (wParam != 0)
        which = CStatusDlg::IND_MISSED_CALL;
    else if (lParam != 0)
        which = CStatusDlg::IND_SMS_REPORT;
    m_statusDlg.SendMessage(WM_STATUS_INDICATOR, which, 1);
    return 0;
}

LRESULT CMainFramDlg::OnIndicatorSeen(WPARAM, LPARAM)
{
    const UINT cur = m_wndMgr.GetCurModule();
    if ((cur != MODULE_SMS && cur != MODULE_CALLRECORD) || !m_wndMgr.HasCurModule())
        return 0;
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CRect window;
    GetWindowRect(&window);
    // Both the cursor and the rectangle are in screen coordinates. With the cursor outside the
    // window the page does not count as seen, and the indicators stay lit.
    if (!window.PtInRect(cursor))
        return 0;
    if (cur == MODULE_SMS) {
        m_statusDlg.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_NEW_SMS, 0);
        m_statusDlg.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_SMS_REPORT, 0);
    } else {
        m_statusDlg.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_MISSED_CALL, 0);
    }
    return 0;
}

LRESULT CMainFramDlg::OnIndUnreadSmsOff(WPARAM, LPARAM)
{
    m_statusDlg.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_NEW_SMS, 0);
    return 0;
}

LRESULT CMainFramDlg::OnIndSmsReportOff(WPARAM, LPARAM)
{
    m_statusDlg.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_SMS_REPORT, 0);
    return 0;
}

LRESULT CMainFramDlg::OnIndMissedCallOff(WPARAM, LPARAM)
{
    m_statusDlg.SendMessage(WM_STATUS_INDICATOR, CStatusDlg::IND_MISSED_CALL, 0);
    return 0;
}

LRESULT CMainFramDlg::OnHostStatusUpdate(WPARAM wParam, LPARAM lParam)
{
    // lParam picks the status, 2 for calls and 3 for SMS, and other values are ignored. The value
    // is inverted: wParam 1 stores 0, anything else stores 1.
    if (lParam == 2)
        CHostStatus::Instance()->SetCallStatus(wParam == 1 ? 0 : 1);
    else if (lParam == 3)
        CHostStatus::Instance()->SetSMSStatus(wParam == 1 ? 0 : 1);
    return 0;
}

LRESULT CMainFramDlg::OnNotifierShown(WPARAM wParam, LPARAM)
{
    // The SMS dialog is touched only while its module is registered.
    if (m_wndMgr.FindModule(MODULE_SMS) != nullptr)
        m_smsDlg.SetListPostDelay(wParam != 0);
    return 0;
}

LRESULT CMainFramDlg::OnResetDevice(WPARAM, LPARAM)
{
    m_smsDlg.StopProgress();
    uint32_t err = 0;
    // A missing library function gives FALSE with err still 0, and so ends in the same error box
    // as a failed reset.
    const BOOL ok = ApiSRVResetMs != nullptr && ApiSRVResetMs(&err);
    WriteLog(LOG_MOD_GENERAL, ok ? LOG_TRACE : LOG_ERROR, CString(_T("CMainFramDlg::OnResetDevice() SRVResetMs")),
             __FILE__, __LINE__, ok, static_cast<long>(err));
    if (ok)
        m_startupDlg.HandleEvent(RZ_DEV_EVENT_DEVICE_REJECT, nullptr, 0);
    else
        AppResBox(m_hWnd, QVIDS_ERRO_NO_DEF, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
    return 0;
}

LRESULT CMainFramDlg::OnMenuRefresh(WPARAM, LPARAM)
{
    RefreshMenuState();
    return 0;
}

LRESULT CMainFramDlg::OnEmergencyModeOn(WPARAM, LPARAM)
{
    m_callDlg.SendMessage(WM_EMERGENCY_MODE_ON, 0, 0);
    ActivateCurPage();
    return 0;
}

LRESULT CMainFramDlg::OnEmergencyModeOff(WPARAM, LPARAM)
{
    m_callDlg.SendMessage(WM_EMERGENCY_MODE_OFF, 0, 0);
    ActivateCurPage();
    return 0;
}

LRESULT CMainFramDlg::OnPumpTimers(WPARAM, LPARAM)
{
    m_statusDlg.SendMessage(WM_PUMP_TIMERS, 0, 0);
    return 0;
}

LRESULT CMainFramDlg::OnMinLockStatus(WPARAM wParam, LPARAM lParam)
{
    m_callDlg.SendMessage(WM_MINLOCK_STATUS, wParam, lParam);
    return 0;
}

LRESULT CMainFramDlg::OnRestoreFocus(WPARAM, LPARAM)
{
    // The current module is checked before its window is fetched. Without one nothing is posted,
    // yet the result is still 1.
    if (CWnd* cur = m_wndMgr.HasCurModule() ? m_wndMgr.GetCurModuleWnd() : nullptr)
        cur->PostMessage(WM_SETFOCUS, 0, 0);
    return 1;
}
