/*
 * Turns modem, SIM and network events into packets for the subscribed windows, and keeps mode,
 * service status and signal current on the way. An id coming off the service thread's queue is
 * looked up in one table. Most handlers then relay the payload unchanged, while the state handlers
 * first update the members and the CNetCardStatus store and notify afterwards. Reads from the
 * device that fail start a shared retry timer, which leads back to a full re-read. The window list
 * is shared between threads and is guarded by m_wndLock.
 */
#include "cardstatus/CardStatus.h"

#include "common/NetCardStatus.h"
#include "framework/IQSyncObject.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <algorithm>
#include <cstring>

// WriteLog takes the text by CString pointer, so the macro builds a local one. The do/while keeps
// it a single statement after an unbraced if, and __VA_OPT__ drops the comma when no values
// follow.
#define CARDSTATUS_LOG(level, text, ...)                                     \
    do {                                                                     \
        CString log_text_(text);                                             \
        WriteLog(0, (level), &log_text_, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)

namespace {

// Copies byte by byte because the payload need not be aligned for a DWORD. The caller must have
// checked that four bytes are there.
DWORD ReadU32(const BYTE* pData)
{
    DWORD value = 0;
    std::memcpy(&value, pData, sizeof(value));
    return value;
}

}  // namespace

// Device events, the service's own message and the two timer ids share this one table, so a new id
// must not collide with any of them. The zero row stays last as the end mark.
const QVServiceEvent<CCardStatus> CCardStatus::g_CardStatusEventMap[] = {
    {RZ_DEV_EVENT_DEVICE_REJECT, &CCardStatus::OnDeviceReject},
    {RZ_DEV_EVENT_DEVICE_INSERT, &CCardStatus::OnDeviceInsert},
    {RZ_DEV_EVENT_MS_AVAILABLE, &CCardStatus::OnMsAvailable},
    {RZ_DEV_EVENT_MS_UNAVAILABLE, &CCardStatus::OnMsUnavailable},
    {RZ_SRV_EVENT_SIM_STATE, &CCardStatus::OnSimStateChange},
    {RZ_PBM_EVENT_READY, &CCardStatus::OnPBMReady},
    {RZ_PBM_EVENT_READY_EX, &CCardStatus::OnPBMReadyEx},
    {RZ_WMS_EVENT_READY, &CCardStatus::OnWMSReady},
    {RZ_WMS_EVENT_READY_EX, &CCardStatus::OnWMSReadyEx},
    {RZ_SRV_EVENT_SYS_MODE, &CCardStatus::OnSysModeChange},
    {RZ_SRV_EVENT_SRV_STATE, &CCardStatus::OnSrvStateChange},
    {RZ_SRV_EVENT_RSSI, &CCardStatus::OnRSSIChange},
    {RZ_SRV_EVENT_STATUS_OTHER, &CCardStatus::OnIgnoredEvent},
    {RZ_SRV_EVENT_PLMN_ID, &CCardStatus::OnPlmnId},
    {RZ_SRV_EVENT_ROAM_STATE, &CCardStatus::OnRoamStateChange},
    {RZ_SRV_EVENT_SRV_DOMAIN, &CCardStatus::OnSrvDomainChange},
    {QVMSG_SYNC_SYS_STATUS, &CCardStatus::OnSyncSysStatus},
    {ID_TIMER_SYNC_RETRY, &CCardStatus::OnSyncSysStatusTimer},
    {ID_TIMER_SYNC_SRV_STATUS, &CCardStatus::OnSyncSrvStatusTimer},
    {RZ_SRV_EVENT_MIN_LOCK, &CCardStatus::OnMinLockStatus},
    {0, nullptr},
};

CCardStatus& CCardStatus::Instance()
{
    static CCardStatus instance;
    return instance;
}

CCardStatus::CCardStatus() = default;

// Stopping is done here and not left to the base destructor, because by then this class's handlers
// and members are already gone.
CCardStatus::~CCardStatus()
{
    // The thread calls into this object; it must end before the object does.
    if (m_msgThread.IsRunning())
        LazyUninit();
}

int CCardStatus::OnQVMsg(QVMsg* pMsg)
{
    return DispatchEvent(this, g_CardStatusEventMap, pMsg);
}

int CCardStatus::LazyInit()
{
    // Nothing is read from the device here: mode, status and signal stay zero until an event
    // arrives or PostSyncSysStatus is called.
    QVServiceBase::LazyInit();
    return 0;
}

void CCardStatus::LazyUninit()
{
    QVServiceBase::LazyUninit();
}

void CCardStatus::AddNotifyWnd(HWND hWnd, DWORD /*dwIgnored*/)
{
    // NotifyWnds walks the same vector on the service thread; a push_back without the lock could
    // move the elements under it.
    CIQSyncObject guard(m_wndLock);
    m_wnds.push_back(hWnd);
}

void CCardStatus::RemoveNotifyWnd(HWND hWnd)
{
    CIQSyncObject guard(m_wndLock);
    // Removes the first match only, so a window added twice must be removed twice. An unknown
    // handle is ignored. Packets posted before the removal may still be waiting in the window's
    // queue.
    auto it = std::find(m_wnds.begin(), m_wnds.end(), hWnd);
    if (it != m_wnds.end())
        m_wnds.erase(it);
}

void CCardStatus::PostSyncSysStatus()
{
    // Only queues the request; the device calls run later on the service thread, in
    // OnSyncSysStatus.
    PostQVMsg(QVMSG_SYNC_SYS_STATUS, nullptr, 0);
}

BOOL CCardStatus::HasData(const wchar_t* handler, DWORD dwLen, DWORD dwNeeded) const
{
    // Longer events pass, and only the leading bytes are used. Since OnRZNotify gives a null
    // payload the length 0, passing with a need of one or more also means that the device event
    // has a payload.
    if (dwLen >= dwNeeded)
        return TRUE;
    CString text;
    text.Format(L"%s : event data too short, ignored.", handler);
    WriteLog(0, 4, &text, __FILE__, __LINE__, static_cast<long>(dwLen), static_cast<long>(dwNeeded));
    return FALSE;
}

// ---- forwarding handlers ----

int CCardStatus::OnDeviceReject(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnDeviceReject...", 0, 0, static_cast<long>(dwLen));
    // The bytes are relayed without a length check because nothing here reads them. The other
    // plain forwarding handlers work the same way.
    NotifyWnds(RZ_DEV_EVENT_DEVICE_REJECT, pData, dwLen);
    return 0;
}

int CCardStatus::OnDeviceInsert(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnDeviceInsert...", 0, 0, static_cast<long>(dwLen));
    NotifyWnds(RZ_DEV_EVENT_DEVICE_INSERT, pData, dwLen);
    return 0;
}

int CCardStatus::OnMsAvailable(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnMsAvailable...", 0, 0, static_cast<long>(dwLen));
    NotifyWnds(RZ_DEV_EVENT_MS_AVAILABLE, pData, dwLen);
    return 0;
}

int CCardStatus::OnMsUnavailable(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnMsUnavailable...", 0, 0, static_cast<long>(dwLen));
    NotifyWnds(RZ_DEV_EVENT_MS_UNAVAILABLE, pData, dwLen);
    return 0;
}

int CCardStatus::OnSimStateChange(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnSimStateChange...", 0, 0, static_cast<long>(dwLen));
    NotifyWnds(RZ_SRV_EVENT_SIM_STATE, pData, dwLen);
    return 0;
}

int CCardStatus::OnPBMReady(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnPBMReady...", 0, 0, static_cast<long>(dwLen));
    NotifyWnds(RZ_PBM_EVENT_READY, pData, dwLen);
    return 0;
}

int CCardStatus::OnPBMReadyEx(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnPBMReadyEx...", 0, 0, static_cast<long>(dwLen));
    NotifyWnds(RZ_PBM_EVENT_READY_EX, pData, dwLen);
    return 0;
}

int CCardStatus::OnWMSReady(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnWMSReady...", 0, 0, static_cast<long>(dwLen));
    NotifyWnds(RZ_WMS_EVENT_READY, pData, dwLen);
    return 0;
}

int CCardStatus::OnWMSReadyEx(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnWMSReadyEx...", 0, 0, static_cast<long>(dwLen));
    NotifyWnds(RZ_WMS_EVENT_READY_EX, pData, dwLen);
    return 0;
}

int CCardStatus::OnPlmnId(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnPlmnId...", 0, 0, static_cast<long>(dwLen));
    NotifyWnds(RZ_SRV_EVENT_PLMN_ID, pData, dwLen);
    return 0;
}

int CCardStatus::OnRoamStateChange(const BYTE* pData, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnRoamStateChange...", 0, 0, static_cast<long>(dwLen));
    NotifyWnds(RZ_SRV_EVENT_ROAM_STATE, pData, dwLen);
    return 0;
}

int CCardStatus::OnSrvDomainChange(const BYTE* pData, DWORD dwLen)
{
    // The domain is only logged here, so a short event is still passed on.
    const DWORD domain = dwLen >= sizeof(DWORD) ? ReadU32(pData) : 0;
    // A logged domain of 0 is either a real 0 or an event under four bytes; the length logged with
    // it tells which.
    CARDSTATUS_LOG(0, L"CCardStatus::OnSrvDomainChange...", static_cast<long>(domain), 0,
                   static_cast<long>(dwLen));
    NotifyWnds(RZ_SRV_EVENT_SRV_DOMAIN, pData, dwLen);
    return 0;
}

int CCardStatus::OnMinLockStatus(const BYTE* pData, DWORD dwLen)
{
    // Relayed like the other events, but without a log entry.
    NotifyWnds(RZ_SRV_EVENT_MIN_LOCK, pData, dwLen);
    return 0;
}

int CCardStatus::OnIgnoredEvent(const BYTE* /*pData*/, DWORD /*dwLen*/)
{
    // Consumes the event: no log entry, and no packet to the windows.
    return 0;
}

// ---- state handlers ----

int CCardStatus::OnSrvStateChange(const BYTE* pData, DWORD dwLen)
{
    if (!HasData(L"CCardStatus::OnSrvStateChange", dwLen, 1))
        return 0;
    // Only the first byte is read here. The windows do not get the device's bytes but the DWORD
    // that NotifySrvStatus sends.
    const DWORD status = pData[0];
    CARDSTATUS_LOG(2, L"CCardStatus::OnSrvStateChange...", static_cast<long>(status), 0,
                   static_cast<long>(dwLen));
    if (status == RZ_SYS_SRV_STATUS_SRV) {
        // Cancels a loss still waiting to be confirmed. With a loss at 0 s and service back at 50
        // s, the timer is gone before its 120 s are up, and this handler never reports the gap.
        StopSrvStatusTimer();
        // Must come before SyncRssi, which asks the store whether there is service before it reads
        // the signal.
        SetSrvStatus(status);
        SyncRssi();
        NotifySrvStatus();
        NotifyRssi();
    } else {
        // A loss is only believed once it has lasted the full period.
        StartSrvStatusTimer();
    }
    return 0;
}

int CCardStatus::OnSyncSrvStatusTimer(const BYTE* /*pData*/, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnSyncSrvStatusTimer...", 0, 0, static_cast<long>(dwLen));
    StopSrvStatusTimer();
    if (CNetCardStatus::Instance().IsCardAvailable()) {
        // Asks the device again instead of assuming the loss. If the read fails, the previous
        // status stays and is what the windows are told, until the retry brings a new one.
        SyncSrvStatus();
        SyncRssi();
        NotifySrvStatus();
        NotifyRssi();
    } else {
        CARDSTATUS_LOG(2, L"CCardStatus::OnSyncSrvStatusTimer : Card is not available!");
    }
    return 0;
}

int CCardStatus::OnRSSIChange(const BYTE* pData, DWORD dwLen)
{
    if (!HasData(L"CCardStatus::OnRSSIChange", dwLen, sizeof(SRssiType)))
        return 0;
    std::memcpy(&m_rssi, pData, sizeof(m_rssi));
    CARDSTATUS_LOG(2, L"CCardStatus::OnRSSIChange...", static_cast<long>(m_rssi.wRssi),
                   static_cast<long>(m_rssi.byLevel), static_cast<long>(dwLen));
    // The store must be written before NotifyRssi, which sends the store's record and not m_rssi.
    SetRssi();
    NotifyRssi();
    return 0;
}

int CCardStatus::OnSysModeChange(const BYTE* pData, DWORD dwLen)
{
    if (!HasData(L"CCardStatus::OnSysModeChange", dwLen, sizeof(DWORD)))
        return 0;
    const DWORD mode = ReadU32(pData);
    CARDSTATUS_LOG(2, L"CCardStatus::OnSysModeChange...", static_cast<long>(mode), 0,
                   static_cast<long>(dwLen));
    // Without a card the mode is neither stored nor reported, and no retry is started.
    if (!CNetCardStatus::Instance().IsCardAvailable()) {
        CARDSTATUS_LOG(2, L"CCardStatus::OnSysModeChange : card is not available!");
        return 0;
    }
    // All three values are brought up to date before the first packet goes out, so a window that
    // queries the store on the mode packet does not find the old service status beside the new
    // mode. Status precedes signal because SyncRssi depends on it.
    SetSysMode(mode);
    SyncSrvStatus();
    SyncRssi();
    NotifySysMode();
    NotifySrvStatus();
    NotifyRssi();
    return 0;
}

int CCardStatus::OnSyncSysStatus(const BYTE* /*pData*/, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnSyncSysStatus...", 0, 0, static_cast<long>(dwLen));
    // Giving up here starts no retry timer, so another request or a device event has to bring the
    // next update.
    if (!CNetCardStatus::Instance().IsCardAvailable()) {
        CARDSTATUS_LOG(0, L"Abort CCardStatus::OnSyncSysStatus...");
        return 0;
    }
    SyncSysMode();
    // If SyncSysMode failed, this is still the previous mode; service status and signal are
    // re-read all the same, and the retry timer is already set.
    const DWORD mode = m_dwSysMode;
    // Reuses the event path with a made-up four-byte payload, which passes its length check. The
    // mode is stored a second time with the same value.
    return OnSysModeChange(reinterpret_cast<const BYTE*>(&mode), sizeof(mode));
}

int CCardStatus::OnSyncSysStatusTimer(const BYTE* /*pData*/, DWORD dwLen)
{
    CARDSTATUS_LOG(0, L"CCardStatus::OnSyncSysStatusTimer...", 0, 0, static_cast<long>(dwLen));
    // Stopped before the re-read is queued, so that a read failing again can start a new 30-second
    // wait without this call cancelling it.
    StopSyncRetryTimer();
    PostSyncSysStatus();
    return 0;
}

// ---- re-reads ----

void CCardStatus::SyncSrvStatus()
{
    CARDSTATUS_LOG(0, L"CCardStatus::SyncSrvStatus...", static_cast<long>(m_dwSrvStatus),
                   static_cast<long>(m_dwSysMode));
    uint32_t status = 0;
    uint32_t err = 0;
    // A function the library does not provide counts as result 0 and takes the same path as a
    // failed call.
    const BOOL8 result = ApiSRVGetSrvStatus != nullptr ? ApiSRVGetSrvStatus(&status, &err) : 0;
    if (result != 1) {
        CARDSTATUS_LOG(4, L"Synchronize service status failed.", static_cast<long>(result),
                       static_cast<long>(status), static_cast<long>(err));
        // The retry repeats the whole sequence of mode, status and signal, not just this read.
        // Until then the old status stays in the member and in the store.
        StartSyncRetryTimer();
        return;
    }
    SetSrvStatus(status);
    CARDSTATUS_LOG(0, L"Synchronize service status Successful.", static_cast<long>(status));
}

void CCardStatus::SyncSysMode()
{
    CARDSTATUS_LOG(0, L"CCardStatus::SyncSysMode...", static_cast<long>(m_dwSrvStatus),
                   static_cast<long>(m_dwSysMode));
    uint32_t mode = 0;
    uint32_t err = 0;
    // Same rule as for the service status: a missing function is a failed read, and the old mode
    // is kept.
    const BOOL8 result = ApiSRVGetSystemMode != nullptr ? ApiSRVGetSystemMode(&mode, &err) : 0;
    if (result != 1) {
        CARDSTATUS_LOG(4, L"Synchronize system mode failed.", static_cast<long>(result),
                       static_cast<long>(mode), static_cast<long>(err));
        StartSyncRetryTimer();
        return;
    }
    CARDSTATUS_LOG(0, L"Synchronize system mode succeeded.", static_cast<long>(mode));
    SetSysMode(mode);
}

void CCardStatus::SyncRssi()
{
    CARDSTATUS_LOG(0, L"CCardStatus::SyncRssi...", static_cast<long>(m_dwSrvStatus),
                   static_cast<long>(m_dwSysMode));
    // Out of service the device is not asked and no retry is started. Only the member is cleared,
    // so NotifyRssi still sends the store's last record.
    if (!CNetCardStatus::Instance().IsInService()) {
        // The store keeps its last record; the panel hides the bars meanwhile.
        m_rssi = SRssiType{};
        return;
    }
    // Read into a local, so a failed call cannot leave a partly written record in m_rssi.
    SRssiType rssi{};
    uint32_t err = 0;
    const BOOL8 result = ApiSRVGetCurRSSI != nullptr ? ApiSRVGetCurRSSI(&rssi, &err) : 0;
    if (result == 1) {
        CARDSTATUS_LOG(0, L"Synchronize current rssi succeeded...", static_cast<long>(rssi.wRssi),
                       static_cast<long>(rssi.byLevel), static_cast<long>(err));
        m_rssi = rssi;
    } else {
        CARDSTATUS_LOG(4, L"Synchronize current rssi failed.", static_cast<long>(result), 0,
                       static_cast<long>(err));
        StartSyncRetryTimer();
    }
    // Runs after a failed read too, and then writes the member's old value. If m_rssi was cleared
    // while out of service and the first read afterwards fails, the store's last record is
    // replaced by zeros until a later read or signal event.
    SetRssi();
}

// ---- setters ----

void CCardStatus::SetSrvStatus(DWORD dwStatus)
{
    // The member keeps the device's exact code, which is what the windows are sent; the store only
    // distinguishes service from no service, with every other code becoming 0.
    m_dwSrvStatus = dwStatus;
    CNetCardStatus::Instance().SetSrvStatus(dwStatus == RZ_SYS_SRV_STATUS_SRV ? RZ_SYS_SRV_STATUS_SRV : 0);
}

void CCardStatus::SetSysMode(DWORD dwMode)
{
    m_dwSysMode = dwMode;
    CNetCardStatus::Instance().SetSysMode(dwMode);
}

void CCardStatus::SetRssi()
{
    CARDSTATUS_LOG(0, L"SetRssi", static_cast<long>(m_rssi.wRssi), static_cast<long>(m_rssi.byLevel));
    // Publishes whatever m_rssi holds, so the caller must have filled it first.
    CNetCardStatus::Instance().SetRssi(m_rssi);
}

// ---- notifiers ----

void CCardStatus::NotifyWnds(DWORD id, const BYTE* pData, DWORD dwLen)
{
    // Posts do not wait for the windows, so the lock may stay held here.
    CIQSyncObject guard(m_wndLock);
    // Each window gets a packet of its own, and a failed post to one does not keep the others from
    // being told.
    for (HWND hWnd : m_wnds)
        PostQVMsgToWnd(hWnd, id, pData, dwLen);
}

void CCardStatus::NotifySrvStatus()
{
    // Sent as four bytes under the same id as the device event, whose own handler needs only one.
    const DWORD status = m_dwSrvStatus;
    NotifyWnds(RZ_SRV_EVENT_SRV_STATE, reinterpret_cast<const BYTE*>(&status), sizeof(status));
}

void CCardStatus::NotifySysMode()
{
    const DWORD mode = m_dwSysMode;
    NotifyWnds(RZ_SRV_EVENT_SYS_MODE, reinterpret_cast<const BYTE*>(&mode), sizeof(mode));
}

void CCardStatus::NotifyRssi()
{
    SRssiType rssi{};
    // Taken from the store because m_rssi is cleared out of service while the store keeps the last
    // record.
    CNetCardStatus::Instance().GetRssi(&rssi);
    NotifyWnds(RZ_SRV_EVENT_RSSI, reinterpret_cast<const BYTE*>(&rssi), sizeof(rssi));
}

// ---- timers ----

void CCardStatus::StartSrvStatusTimer()
{
    // Started by each reported loss; on expiry the status is read again before anything is
    // reported.
    SetTimer(ID_TIMER_SYNC_SRV_STATUS, SYNC_SRV_STATUS_SECONDS);
}

void CCardStatus::StopSrvStatusTimer()
{
    KillTimer(ID_TIMER_SYNC_SRV_STATUS);
}

void CCardStatus::StartSyncRetryTimer()
{
    // Shared by the three re-reads, since one full re-read serves whichever of them failed.
    SetTimer(ID_TIMER_SYNC_RETRY, SYNC_RETRY_SECONDS);
}

void CCardStatus::StopSyncRetryTimer()
{
    // Called only from the timer's own handler, so a read that succeeds in the meantime leaves a
    // pending retry in place; it then costs one extra re-read.
    KillTimer(ID_TIMER_SYNC_RETRY);
}
