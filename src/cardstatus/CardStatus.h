// Follows the modem, SIM and network state the device library reports, keeps
// mode, service status and signal in the card-state store, and passes the
// events on to the subscribed windows as packets. A loss of service is only
// reported once it has lasted two minutes.
#pragma once

#include "cardstatus/QVServiceBase.h"
#include "framework/SyncObj.h"

#include <HostAPI.h>
#include <win/win.h>

#include <vector>

class CCardStatus : public QVServiceBase
{
public:
    static constexpr DWORD QVMSG_SYNC_SYS_STATUS = 1001;
    static constexpr DWORD ID_TIMER_SYNC_SRV_STATUS = 4013;
    static constexpr DWORD ID_TIMER_SYNC_RETRY = 4030;
    static constexpr DWORD SYNC_SRV_STATUS_SECONDS = 120;
    static constexpr DWORD SYNC_RETRY_SECONDS = 30;

    static CCardStatus& Instance();

    ~CCardStatus() override;

    int OnQVMsg(QVMsg* pMsg) override;
    int LazyInit() override;
    void LazyUninit() override;

    // User-interface thread. A window added twice hears everything twice.
    void AddNotifyWnd(HWND hWnd, DWORD dwIgnored = 0);
    void RemoveNotifyWnd(HWND hWnd);
    // Queues a re-read of mode, service status and signal.
    void PostSyncSysStatus();

protected:
    CCardStatus();

    // Event handlers, on the service thread; each returns 0.
    int OnDeviceReject(const BYTE* pData, DWORD dwLen);
    int OnDeviceInsert(const BYTE* pData, DWORD dwLen);
    int OnMsAvailable(const BYTE* pData, DWORD dwLen);
    int OnMsUnavailable(const BYTE* pData, DWORD dwLen);
    int OnSimStateChange(const BYTE* pData, DWORD dwLen);
    int OnPBMReady(const BYTE* pData, DWORD dwLen);
    int OnPBMReadyEx(const BYTE* pData, DWORD dwLen);
    int OnWMSReady(const BYTE* pData, DWORD dwLen);
    int OnWMSReadyEx(const BYTE* pData, DWORD dwLen);
    int OnSysModeChange(const BYTE* pData, DWORD dwLen);
    int OnSrvStateChange(const BYTE* pData, DWORD dwLen);
    int OnRSSIChange(const BYTE* pData, DWORD dwLen);
    int OnIgnoredEvent(const BYTE* pData, DWORD dwLen);
    int OnPlmnId(const BYTE* pData, DWORD dwLen);
    int OnRoamStateChange(const BYTE* pData, DWORD dwLen);
    int OnSrvDomainChange(const BYTE* pData, DWORD dwLen);
    int OnSyncSysStatus(const BYTE* pData, DWORD dwLen);
    int OnSyncSysStatusTimer(const BYTE* pData, DWORD dwLen);
    int OnSyncSrvStatusTimer(const BYTE* pData, DWORD dwLen);
    int OnMinLockStatus(const BYTE* pData, DWORD dwLen);

    // Re-reads from the device.
    void SyncSrvStatus();
    void SyncSysMode();
    void SyncRssi();

    void SetSrvStatus(DWORD dwStatus);
    void SetSysMode(DWORD dwMode);
    void SetRssi();

    void NotifyWnds(DWORD id, const BYTE* pData, DWORD dwLen);
    void NotifySrvStatus();
    void NotifySysMode();
    void NotifyRssi();

    void StartSrvStatusTimer();
    void StopSrvStatusTimer();
    void StartSyncRetryTimer();
    void StopSyncRetryTimer();

    static const QVServiceEvent<CCardStatus> g_CardStatusEventMap[];

private:
    // Logs and returns FALSE when the event is shorter than the record read.
    BOOL HasData(const wchar_t* handler, DWORD dwLen, DWORD dwNeeded) const;

    CSyncObj m_wndLock;
    std::vector<HWND> m_wnds;
    DWORD m_dwSysMode = 0;
    DWORD m_dwSrvStatus = 0;
    SRssiType m_rssi{};
};
