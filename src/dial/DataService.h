// The data connection over the modem: its state, the dial-up through the
// remote-access layer, the device's data-service events, the traffic of the
// running connection and its one-second statistics tick. Windows subscribe
// and are told of every change by posted messages.
#pragma once

#include "cardstatus/QVServiceBase.h"
#include "common/DSDialProfile.h"
#include "dial/DialParam.h"
#include "dial/SyncAccessObject.h"
#include "framework/SyncObj.h"
#include "framework/WndSubject.h"

#include <ras/ras.h>
#include <win/win.h>

#include <atomic>

enum RASOP_STATE : DWORD {
    RASOP_Disconnected = 0,
    RASOP_Connecting = 1,
    RASOP_Dormancy = 2,
    RASOP_Connected = 3,
    RASOP_Disconnecting = 4,
};

// Results of Dialer and the steps behind it.
#define DS_ERR_DIALPARAM 2002
#define DS_ERR_CREATEPB 2003
#define DS_ERR_RASCALL 2004
#define DS_ERR_NOPROFILE 2005

// The service's own dial state: the dial was started (or refused).
#define RAS_START_DIAL 256

#define ID_TIMER_TRAFFIC_STAT 4027

#pragma pack(push, 1)
struct DSCurTraffic {
    DWORD dwConnectedSeconds;
    DWORD dwRateFirst;
    DWORD dwRateSecond;
    uint64_t qwBytesFirst;
    uint64_t qwBytesSecond;
    DWORD dwMaxRateFirst;
    DWORD dwMaxRateSecond;
    uint64_t qwBytesTotal;
};
#pragma pack(pop)
static_assert(sizeof(DSCurTraffic) == 44);

// The hardware id of the modem's interface.
#define KESTRO_MODEM_HARDWARE_ID _T("usb\\vid_7a3c&pid_1001&mi_00")

class CDataService : public QVServiceBase {
public:
    static CDataService& Instance();
    ~CDataService() override;

    int OnQVMsg(QVMsg* pMsg) override;
    int LazyInit() override;
    void Shutdown();

    // User-interface thread.
    DWORD Dialer(BOOL bConnect);
    BOOL CancelDial();
    void DealDialRasEvent(RASCONNSTATE state, DWORD error);

    void AddNotifyWnd(HWND hWnd) { m_subscribers.Attach(hWnd); }
    void RemoveNotifyWnd(HWND hWnd) { m_subscribers.Detach(hWnd); }
    void SetRasDialWnd(HWND hWnd) { m_hRasDialWnd = hWnd; }

    DWORD GetRasOpState() const { return m_state; }
    void SetRasOpState(DWORD state) { m_state = state; }
    BOOL IsLinkActive() const;
    BOOL IsNotDisconnected() const { return m_state != RASOP_Disconnected; }
    BOOL IsConnecting() const { return m_state == RASOP_Connecting; }
    void GetCurTraffic(DSCurTraffic* out);

    BOOL QueryHaveConnected();
    BOOL QueryHaveDisconnected();
    BOOL MakeDefaultProfileInReg(DWORD* count, CString* name, DWORD* isPreset);

    // The two profile stores (the profile dialog reads and writes them).
    CDSDialProfile& UserProfiles() { return m_userProfiles; }
    CDSDialProfile& PresetProfiles() { return m_presetProfiles; }
    const CDialParam& GetDialParam() const { return m_dialParam; }

    // The program's phonebook file; empty when no folder for it is known.
    static CString GetPhonebookPath();

    // Waits of the service, in milliseconds. The defaults are the program's;
    // tests shorten them.
    struct Timings {
        DWORD handleGoneMs = 5000;     // longest wait for a hung-up handle to go
        DWORD afterHangUpMs = 1000;    // pause after a hang-up
        DWORD beforeRestartMs = 500;   // device restart: before disabling
        DWORD afterRestartMs = 5000;   // and after enabling
        DWORD statusPollMs = 1000;     // status poll of the notification worker
    };
    static void SetTimings(const Timings& t) { s_timings = t; }
    static const Timings& GetTimings() { return s_timings; }

protected:
    CDataService();

    int OnCurTrafficEvent(const BYTE* pData, DWORD dwLen);
    int OnDSStateChange(const BYTE* pData, DWORD dwLen);
    int OnCurTrafficStat(const BYTE* pData, DWORD dwLen);

    void OnConnected();
    void OnDisconnected();
    void StartTrafficStat();
    void StopTrafficStat();
    void SyncDSState();
    // The device says its data session is over: the connection ends here too.
    void OnLinkEndedAtDevice();
    BOOL IsDeviceDataIdle();
    void DealCurTrafficChgFromApi(const BYTE* pData);

    void NotifyRasOpState();
    void NotifyDialEvent(WPARAM wParam, LPARAM lParam);
    void NotifyTrafficUpdate();

    // Dial-up
    DWORD PreConnect(CDialParam& param);
    BOOL GetDialParamFromSysReg(LPCTSTR name, CDialParam& param);
    BOOL GetDialParamFromReg(LPCTSTR name, CDialParam& param);
    BOOL GetDialParam(CDSDialProfile& store, LPCTSTR name, CDialParam& param);
    BOOL CreateRasEntry(const CDialParam& param);
    DWORD Connect(CDialParam& param);
    DWORD Disconnect();
    BOOL IsConnExists();
    BOOL GetModemName(CString* out);
    BOOL GetActiveKestroModeName(CString* out, const CString& name);
    BOOL SendATCommand();
    BOOL WriteModemPort(const CString& command);
    void ConnErrorHandle(DWORD error);
    // Waits (bounded) until the handle is gone; any answer but success counts as gone.
    void WaitHandleGone(HRASCONN h);

    static void RasDialFunc(UINT unMsg, RASCONNSTATE state, DWORD error);
    static DWORD WINAPI WaitRasNotify(LPVOID param);
    void WaitRasNotifyLoop();
    static LRESULT CALLBACK RelayWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

    friend struct DataServiceTestAccess;

    static const QVServiceEvent<CDataService> g_DataServiceEventMap[];
    static Timings s_timings;

    HANDLE m_hExitEvent;
    std::atomic<BOOL> m_bCancel{FALSE};
    std::atomic<HWND> m_hRasDialWnd{nullptr};
    HWND m_hRelayWnd = nullptr;  // receives the dial events while no RasDial window is set
    CDialParam m_dialParam;
    std::atomic<HRASCONN> m_hRasConn{nullptr};
    // A line of ours let go at the device end: it stays listed until its hang-up is done and is not
    // taken for a new connection meanwhile.
    std::atomic<HRASCONN> m_hLetGo{nullptr};
    std::atomic<DWORD> m_state{RASOP_Disconnected};
    CSyncAccessObject<DSCurTraffic> m_traffic;
    CWndSubject m_subscribers;
    CDSDialProfile m_userProfiles;
    CDSDialProfile m_presetProfiles;
    std::atomic<BOOL> m_bOwnConn{FALSE};  // the handle is a dial of the program's, not another program's
    CSyncObj m_transition;                // one state change at a time across threads
    HANDLE m_hWorker = nullptr;
};

// Restart of the modem's interface: every present device whose hardware ids
// hold id (compared without regard to case). TRUE unless a matching device
// failed, also when none matched.
BOOL DisableDeviceDriver(LPCTSTR id);
BOOL EnableDeviceDriver(LPCTSTR id);
