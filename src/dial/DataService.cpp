/*
 * Runs a remote-access (RAS) link over a modem: it picks a profile, writes a phonebook entry from
 * it, dials, follows the link and hangs it up. Requests enter through Dialer and CancelDial, while
 * dial callbacks are posted to a window and handled in DealDialRasEvent. A worker thread waits for
 * RAS notifications and polls between them, and device events arrive through the event map. All of
 * these meet in m_state, m_hRasConn and m_bOwnConn, and m_state is written under m_transition.
 * LazyInit starts the relay window and the worker, and Shutdown ends them in the reverse order.
 */
#include "dial/DataService.h"

#include "common/CfgInfo.h"
#include "framework/IQSyncObject.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <devmgr/devmgr.h>
#include <serial/serial.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr LPCTSTR kUserStore = _T("DataCardInfo.ini");
constexpr LPCTSTR kPresetStore = _T("SysConfig.dat");
constexpr LPCTSTR kEntryPrefix = _T("KESTRO.");
constexpr DWORD kRasEntrySize = 5616;
// First size of the connection list; IsConnExists enlarges it when RAS asks for more room.
constexpr DWORD kStartConnections = 10;

// The RAS callback used here carries no context pointer, so RasDialFunc finds the service through
// this variable.
std::atomic<CDataService*> g_dialling{nullptr};

void Log(WORD level, LPCTSTR text, const char* file, int line, long a = 0, long b = 0, long c = 0) {
    CString message(text);
    WriteLog(LOG_MOD_DIAL, level, &message, file, line, a, b, c);
}
#define DSLOG(level, text, ...) Log(level, _T(text), __FILE__, __LINE__, ##__VA_ARGS__)

// The most significant byte becomes the first octet: 0xC0A80001 gives 192.168.0.1.
RASIPADDR ToRasAddr(DWORD a) {
    return {static_cast<BYTE>(a >> 24), static_cast<BYTE>(a >> 16), static_cast<BYTE>(a >> 8), static_cast<BYTE>(a)};
}

// RAS errors after which ConnErrorHandle restarts the modem's driver; for other codes the device
// is left alone.
bool IsRestartError(DWORD error) {
    static const DWORD kList[] = {601, 602, 605, 606, 608, 609, 617, 618, 619, 630, 633, 666, 756, 797};
    return std::find(std::begin(kList), std::end(kList), error) != std::end(kList);
}

// Cuts the text to fit and always ends it with a zero. The size counts characters including the
// terminator and must be at least 1, because 0 would wrap in the subtraction. With 5 units,
// "abcdefg" is stored as "abcd".
void Copy(TCHAR* dst, size_t units, const CString& s) {
    size_t n = std::min(static_cast<size_t>(s.GetLength()), units - 1);
    std::wmemcpy(dst, s.GetString(), n);
    dst[n] = 0;
}

}  // namespace

CDataService::Timings CDataService::s_timings;

// The traffic timer is dispatched through the same table as the device events, so its id must
// differ from their codes.
const QVServiceEvent<CDataService> CDataService::g_DataServiceEventMap[] = {
    {RZ_DS_EVENT_CUR_TRAFFIC, &CDataService::OnCurTrafficEvent},
    {RZ_DS_EVENT_DS_STATE, &CDataService::OnDSStateChange},
    {ID_TIMER_TRAFFIC_STAT, &CDataService::OnCurTrafficStat},
    {0, nullptr},
};

CDataService& CDataService::Instance() {
    static CDataService service;
    return service;
}

CDataService::CDataService() {
    // Auto-reset: the one wait that sees the signal consumes it, which suits a single worker.
    m_hExitEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_userProfiles.Init(kUserStore);
    m_presetProfiles.Init(kPresetStore);
    m_traffic.Reset();
}

CDataService::~CDataService() {
    // The worker waits on m_hExitEvent, so it has to be ended before that handle is closed.
    Shutdown();
    if (g_dialling == this) g_dialling = nullptr;
    CloseHandle(m_hExitEvent);
}

// ------------------------------------------------------------------ life
int CDataService::LazyInit() {
    QVServiceBase::LazyInit();
    // The dial events reach the user-interface thread through this window
    // until the status panel names itself.
    if (m_hRelayWnd == nullptr) {
        WINDOWOBJECTDESC desc{};
        desc.className = _T("DataServiceRelay");
        desc.proc = &CDataService::RelayWndProc;
        desc.object = this;
        m_hRelayWnd = CreateWindowObject(&desc);
    }
    // Picks up a connection that already stands at start, before the worker begins to look at the
    // same state.
    QueryHaveConnected();
    // An earlier Shutdown without a worker leaves the event signalled; a new worker would then end
    // at its first wait.
    ResetEvent(m_hExitEvent);
    m_hWorker = CreateThread(nullptr, 0, &CDataService::WaitRasNotify, this, 0, nullptr);
    return 0;
}

void CDataService::Shutdown() {
    // The worker goes first, because it still changes the state and notifies subscribers while it
    // runs. A second call finds the thread handle and the window null and skips both.
    SetEvent(m_hExitEvent);
    if (m_hWorker != nullptr) {
        // The wait is bounded: after ten seconds the timeout is logged and the shutdown goes on.
        if (WaitForSingleObject(m_hWorker, 10000) != WAIT_OBJECT_0) DSLOG(LOG_ERROR, "DS:Shutdown: worker did not end");
        CloseHandle(m_hWorker);
        m_hWorker = nullptr;
    }
    LazyUninit();
    if (m_hRelayWnd != nullptr) {
        DestroyWindow(m_hRelayWnd);
        m_hRelayWnd = nullptr;
    }
}

// Unpacks what RasDialFunc posted, the state in wParam and the error in lParam, and so moves the
// handling from the RAS thread to the thread that created the window.
LRESULT CALLBACK CDataService::RelayWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_RAS_DIAL_EVENT) {
        auto* self = static_cast<CDataService*>(GetWindowObject(hWnd));
        if (self) self->DealDialRasEvent(static_cast<RASCONNSTATE>(wParam), static_cast<DWORD>(lParam));
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// ------------------------------------------------------------ predicates
BOOL CDataService::IsLinkActive() const {
    // Read once, since another thread may change m_state between the comparisons. Disconnecting
    // counts as active because the line may still be up until the hang-up is through.
    DWORD s = m_state;
    return s == RASOP_Dormancy || s == RASOP_Connected || s == RASOP_Disconnecting;
}

void CDataService::GetCurTraffic(DSCurTraffic* out) {
    if (out) m_traffic.Get(*out);
}

// Sends m_state as it reads at this moment, so the new state has to be stored before the call.
void CDataService::NotifyRasOpState() { m_subscribers.Notify(WM_DS_STATE_CHANGED, m_state, 0); }
void CDataService::NotifyDialEvent(WPARAM wParam, LPARAM lParam) {
    m_subscribers.Notify(WM_DS_DIAL_EVENT, wParam, lParam);
}
void CDataService::NotifyTrafficUpdate() { m_subscribers.Notify(WM_DS_TRAFFIC_UPDATE, 0, 0); }

// ---------------------------------------------------------------- dialer
DWORD CDataService::Dialer(BOOL bConnect) {
    // A result of 0 means that the request was taken up or already met, not that the link stands.
    // The outcome of a dial arrives later through the subscribers.
    DWORD state = m_state;
    if (bConnect) {
        if (state == RASOP_Connecting) {
            DSLOG(LOG_INFO, "DS:Exit Dialer RASOP_Connecting");
            return 0;
        }
        if (state == RASOP_Connected || state == RASOP_Dormancy) {
            DSLOG(LOG_INFO, "Exit Dialer RASOP_Connected");
            return 0;
        }
        // PreConnect fills m_dialParam, and Connect runs only if that worked. DS_ERR_RASCALL is
        // left out of the notification below because Connect has by then sent RasDial's own error
        // code.
        DWORD result = PreConnect(m_dialParam);
        if (result == 0) result = Connect(m_dialParam);
        // A dial refused before it started reaches the windows too, so that
        // they can say why and offer Connect again.
        if (result == DS_ERR_DIALPARAM || result == DS_ERR_NOPROFILE || result == DS_ERR_CREATEPB)
            NotifyDialEvent(RAS_START_DIAL, result);
        return result;
    }
    if (state == RASOP_Disconnecting) {
        DSLOG(LOG_INFO, "DS:Exit Dialer RASOP_Disconnecting");
        return 0;
    }
    if (state == RASOP_Disconnected) {
        DSLOG(LOG_INFO, "Exit Dialer RASOP_Disconnected");
        return 0;
    }
    return Disconnect();
}

BOOL CDataService::CancelDial() {
    // The flag makes DealDialRasEvent drop dial events still in the message queue. It is set only
    // after the hang-up succeeded, so that after a failed one the events keep coming through;
    // Connect clears it for the next dial.
    if (Dialer(FALSE) != 0) return FALSE;
    m_bCancel = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------- events
int CDataService::OnQVMsg(QVMsg* pMsg) { return DispatchEvent(this, g_DataServiceEventMap, pMsg); }

int CDataService::OnCurTrafficEvent(const BYTE* pData, DWORD dwLen) {
    DWORD s = m_state;
    if (s != RASOP_Dormancy && s != RASOP_Connected) return 0;
    // DealCurTrafficChgFromApi copies a whole record without a length of its own, so a shorter one
    // must stop here.
    if (pData == nullptr || dwLen < sizeof(SDsCurTrafficType)) {
        DSLOG(LOG_WARN, "CDataService::OnCurTrafficEvent: short record", static_cast<long>(dwLen));
        return 0;
    }
    DealCurTrafficChgFromApi(pData);
    return 0;
}

void CDataService::DealCurTrafficChgFromApi(const BYTE* pData) {
    SDsCurTrafficType rec;
    std::memcpy(&rec, pData, sizeof rec);
    DSCurTraffic s;
    // Starts from the stored figures so that the peak rates survive from one record to the next.
    m_traffic.Get(s);
    // The device's count replaces the one that the timer has been advancing between records.
    s.dwConnectedSeconds = rec.dwConnectedSeconds;
    // Copied out first: the record is packed, its members are not aligned for a reference.
    const DWORD rateUp = rec.dwRateUp, ceilingUp = rec.dwCeilingUp;
    const DWORD rateDown = rec.dwRateDown, ceilingDown = rec.dwCeilingDown;
    // A rate above its ceiling is cut to the ceiling before it can become a peak: 900 with a
    // ceiling of 800 counts as 800.
    s.dwRateFirst = std::min(rateUp, ceilingUp);
    s.dwRateSecond = std::min(rateDown, ceilingDown);
    s.qwBytesFirst = rec.qwBytesUp;
    s.qwBytesSecond = rec.qwBytesDown;
    s.qwBytesTotal = rec.qwBytesUp + rec.qwBytesDown;
    if (s.dwRateFirst > s.dwMaxRateFirst) s.dwMaxRateFirst = s.dwRateFirst;
    if (s.dwRateSecond > s.dwMaxRateSecond) s.dwMaxRateSecond = s.dwRateSecond;
    m_traffic.Set(s);
}

int CDataService::OnDSStateChange(const BYTE* pData, DWORD dwLen) {
    DWORD v = 0;
    if (pData != nullptr && dwLen >= 4) std::memcpy(&v, pData, 4);
    DSLOG(LOG_INFO, "CDataService::OnDSStateChange", static_cast<long>(v));
    // Without four bytes v is only the preset 0, which must not be taken for a state from the
    // device.
    if (dwLen < 4) return 0;
    // Handled before the lock below is taken, because OnLinkEndedAtDevice takes m_transition
    // itself.
    if (v == RZ_DS_STATE_IDLE) {
        // The device's data session is over: the link is gone whatever the line has noticed so far.
        OnLinkEndedAtDevice();
        return 0;
    }
    CIQSyncObject guard(m_transition);
    DWORD s = m_state;
    // Only dormant and connected are states of a standing link; anything else
    // would leave the link up with a state that cannot hang it up.
    // The start-up sync may have announced the device's state already.
    if ((s == RASOP_Dormancy || s == RASOP_Connected) && (v == RASOP_Dormancy || v == RASOP_Connected) && v != s) {
        m_state = v;
        NotifyRasOpState();
    }
    return 0;
}

void CDataService::OnLinkEndedAtDevice() {
    // The state is tested under the lock, so when the device event and the worker's poll both
    // report the end, the second finds the link already down and does nothing.
    CIQSyncObject guard(m_transition);
    DWORD s = m_state;
    if (s != RASOP_Dormancy && s != RASOP_Connected) return;
    DSLOG(LOG_INFO, "DS: the data session ended at the device");
    // Taken and cleared in one step, so another thread sees either the handle or null.
    HRASCONN h = m_hRasConn.exchange(nullptr);
    // Our own line is let go at once; its handle goes on the dial's thread.
    // Another program's connection is its own to hang up.
    if (h != nullptr && m_bOwnConn) {
        // Noted before the hang-up: RAS may list the line a while longer, and IsConnExists would
        // otherwise find it and report the link as standing again.
        m_hLetGo = h;
        RasHangUp(h);
    }
    m_bOwnConn = FALSE;
    OnDisconnected();
}

BOOL CDataService::IsDeviceDataIdle() {
    // Anything but a clear idle answer yields FALSE, including a missing function or a failed
    // call, so a query that fails does not end a working link.
    uint32_t state = RZ_DS_STATE_CONNECTED, err = 0;
    return ApiDSGetDSState != nullptr && ApiDSGetDSState(&state, &err) && state == RZ_DS_STATE_IDLE;
}

int CDataService::OnCurTrafficStat(const BYTE*, DWORD) {
    DWORD st = m_state;
    if (st != RASOP_Dormancy && st != RASOP_Connected) {
        DSLOG(LOG_TRACE, "CDataService::OnCurTrafficStat : ds status is disconnected.");
        return 0;
    }
    DSCurTraffic s;
    m_traffic.Get(s);
    // Advances the clock between device records; the next record overwrites it.
    s.dwConnectedSeconds += 1;
    m_traffic.Set(s);
    NotifyTrafficUpdate();
    return 0;
}

void CDataService::StartTrafficStat() {
    m_traffic.Reset();
    DSCurTraffic s{};
    // The count begins at 1, so the first tick shows 2.
    s.dwConnectedSeconds = 1;
    m_traffic.Set(s);
    SetTimer(ID_TIMER_TRAFFIC_STAT, 1);
}

void CDataService::StopTrafficStat() {
    KillTimer(ID_TIMER_TRAFFIC_STAT);
    m_traffic.Reset();
}

void CDataService::OnConnected() {
    // The callers hold m_transition. State and counters are set before the notification, so a
    // subscriber that reads them in response sees the new link's values.
    m_state = RASOP_Connected;
    StartTrafficStat();
    NotifyRasOpState();
}

void CDataService::OnDisconnected() {
    // Needs m_transition held by the caller, as OnConnected does. The counters are cleared before
    // the subscribers hear of the end.
    m_state = RASOP_Disconnected;
    StopTrafficStat();
    NotifyRasOpState();
}

// Runs right after OnConnected under the same lock. Only a dormant device changes anything, in
// which case subscribers hear connected first and dormancy second; a failed query leaves the state
// at connected.
void CDataService::SyncDSState() {
    uint32_t state = RZ_DS_STATE_CONNECTED, err = 0;
    if (ApiDSGetDSState == nullptr || !ApiDSGetDSState(&state, &err)) {
        DSLOG(LOG_WARN, "call ApiDSGetDSState() failed.", static_cast<long>(err), static_cast<long>(state));
        return;
    }
    if (state == RZ_DS_STATE_DORMANT) {
        m_state = RASOP_Dormancy;
        NotifyRasOpState();
    }
}

// --------------------------------------------------------------- profiles
BOOL CDataService::MakeDefaultProfileInReg(DWORD* count, CString* name, DWORD* isPreset) {
    CDSDialProfile& user = m_userProfiles;
    CDSDialProfile& preset = m_presetProfiles;
    // FALSE means that the stores could not be used or gave no name. Having no profiles at all is
    // TRUE with a count of 0, and then isPreset is not written, so the caller must preset it.
    if (!user.Init(kUserStore) || !preset.Init(kPresetStore)) return FALSE;
    DWORD n = static_cast<DWORD>(user.LoadProfileList() + preset.LoadProfileList());
    if (count) *count = n;
    if (name) name->Empty();
    if (n == 0) return TRUE;
    CString userDefault, presetDefault;
    for (auto [store, value] : {std::pair{&user, &userDefault}, std::pair{&preset, &presetDefault}}) {
        if (!store->GetDefaultProfile(*value)) {
            value->Empty();
            // A missing "Default" is written empty, unless the key merely holds nothing.
            TCHAR buf[4] = {};
            // The fallback \x01 tells the two cases apart: a missing key returns that one
            // character, a key with an empty value returns length 0. Only the missing key is
            // written.
            if (GetPrivateProfileString(_T("Profiles"), _T("Default"), _T("\x01"), buf, 4, store->GetPath()) == 1 &&
                buf[0] == 1 && !store->SetDefaultProfile(_T("")))
                return FALSE;
        }
    }
    // Order of choice: the preset store's default, the user's default, the first preset profile,
    // the first user profile. A default counts only if its profile still exists. If the preset
    // store names none and the user's default "Home" exists, "Home" is chosen even when preset
    // profiles are there.
    CString chosen;
    DWORD fromPreset = 0;
    if (!presetDefault.IsEmpty() && preset.IsProfileExist(presetDefault)) {
        chosen = presetDefault;
        fromPreset = 1;
    } else if (!userDefault.IsEmpty() && user.IsProfileExist(userDefault)) {
        chosen = userDefault;
    } else if (preset.GetFirstProfile(chosen)) {
        fromPreset = 1;
    } else if (!user.GetFirstProfile(chosen)) {
        return FALSE;
    }
    if (name) *name = chosen;
    if (isPreset) *isPreset = fromPreset;
    return TRUE;
}

BOOL CDataService::GetDialParam(CDSDialProfile& store, LPCTSTR name, CDialParam& p) {
    // Clears what the previous dial left, so fields that are skipped below keep their initial
    // values.
    p = CDialParam();
    p.m_strProfileName = name;
    auto num = [&](LPCTSTR key) { return static_cast<DWORD>(store.GetIntKeyValue(name, key, 0)); };
    store.GetKeyValue(name, _T("Apn"), p.m_strApn);
    p.m_dwIPDyn = num(_T("IP Dynamic"));
    if (p.m_dwIPDyn == 1) p.m_dwIP = num(_T("IP"));
    store.GetKeyValue(name, _T("Number"), p.m_strNumber);
    store.GetKeyValue(name, _T("User"), p.m_strUser);
    CString stored;
    store.GetKeyValue(name, _T("Password"), stored);
    // The stored text has to pass through ScramblePassword before it can serve as the password
    // handed to RasDial.
    CDSDialProfile::ScramblePassword(stored, p.m_strPassword);
    CString auth;
    // A missing key must become 1, which CreateRasEntry turns into PAP; reading the number alone
    // would give 0, which selects CHAP.
    p.m_dwAuth = store.GetKeyValue(name, _T("Authentication protocol"), auth) ? num(_T("Authentication protocol")) : 1;
    p.m_dwDNSDyn = num(_T("Dns Dynamic"));
    // Two flags share one value, the high half for the primary server and the low half for the
    // second. 0x00010000 reads only the primary, 0x00010001 reads both. The WINS value is packed
    // the same way.
    if ((p.m_dwDNSDyn >> 16) == 1) p.m_dwDNS1 = num(_T("Dns Primary"));
    if ((p.m_dwDNSDyn & 0xFFFF) == 1) p.m_dwDNS2 = num(_T("Dns Second"));
    p.m_dwWINSDyn = num(_T("Wins Dynamic"));
    if ((p.m_dwWINSDyn >> 16) == 1) p.m_dwWINS1 = num(_T("Wins Primary"));
    if ((p.m_dwWINSDyn & 0xFFFF) == 1) p.m_dwWINS2 = num(_T("Wins Second"));
    return TRUE;
}

BOOL CDataService::GetDialParamFromSysReg(LPCTSTR name, CDialParam& p) { return GetDialParam(m_presetProfiles, name, p); }
BOOL CDataService::GetDialParamFromReg(LPCTSTR name, CDialParam& p) { return GetDialParam(m_userProfiles, name, p); }

DWORD CDataService::PreConnect(CDialParam& param) {
    DWORD count = 0, isPreset = 0;
    CString name;
    if (!MakeDefaultProfileInReg(&count, &name, &isPreset)) return DS_ERR_DIALPARAM;
    if (count == 0) return DS_ERR_NOPROFILE;
    if (isPreset)
        GetDialParamFromSysReg(name, param);
    else
        GetDialParamFromReg(name, param);
    // Only an invalid name refuses the dial. A name that already exists is acceptable, since the
    // entry is rewritten for each dial.
    if (RasValidateEntryName(nullptr, param.m_strProfileName) == ERROR_INVALID_NAME) return DS_ERR_DIALPARAM;
    // Profile "Home" is dialled as entry "KESTRO.Home", or as plain "Home" when GetEmptyName is
    // set.
    param.m_strEntryName = CCfgInfo::Instance()->GetEmptyName() ? param.m_strProfileName
                                                                : CString(kEntryPrefix) + param.m_strProfileName;
    return 0;
}

// ------------------------------------------------------------------ entry
CString CDataService::GetPhonebookPath() {
    // Used to write the entry, to dial it and, in IsConnExists, to recognise our own connections,
    // so all three must get the same path. Empty if the folder is unknown.
    CString dir = RasGetAppDataFolder();
    if (dir.IsEmpty()) return dir;
    return dir + _T("/Microsoft/Network/Connections/Pbk/KESTRO.pbk");
}

BOOL CDataService::CreateRasEntry(const CDialParam& param) {
    DWORD reported = 0;
    // Called without a buffer to learn how large an entry this system's RAS expects.
    RasGetEntryProperties(nullptr, _T(""), nullptr, &reported, nullptr, nullptr);
    // The largest of three sizes, so the buffer has room for the structure even if RAS reports 0.
    // The zero fill matters: fields not set below, such as unused server addresses, stay zero.
    std::vector<BYTE> buffer(std::max<size_t>({reported, kRasEntrySize, sizeof(RASENTRY)}), 0);
    auto* e = reinterpret_cast<RASENTRY*>(buffer.data());
    // Built from the profile alone: nothing of another entry of that name is taken over.
    e->dwSize = std::max<DWORD>(reported, sizeof(RASENTRY));
    CString modem;
    if (!GetModemName(&modem)) {
        DSLOG(LOG_ERROR, "DS:CreateRasEntry(): GetModemNameFromReg() failed");
        return FALSE;
    }
    Copy(e->szLocalPhoneNumber, RAS_MaxPhoneNumber + 1, param.m_strNumber);
    e->dwfNetProtocols = RASNP_Ip;
    e->dwFramingProtocol = RASFP_Ppp;
    Copy(e->szDeviceType, RAS_MaxDeviceType + 1, RASDT_Modem);
    Copy(e->szDeviceName, RAS_MaxDeviceName + 1, modem);
    e->dwfOptions = RASEO_RemoteDefaultGateway | RASEO_PreviewPhoneNumber | RASEO_ModemLights;
    // 0 demands CHAP and 1 demands PAP; with any other value neither is required.
    if (param.m_dwAuth == 0) e->dwfOptions |= RASEO_RequireCHAP;
    if (param.m_dwAuth == 1) e->dwfOptions |= RASEO_RequirePAP;
    // One option covers DNS and WINS together; the flags below then decide which addresses are
    // filled in.
    if (param.m_dwDNSDyn != 0 || param.m_dwWINSDyn != 0) e->dwfOptions |= RASEO_SpecificNameServers;
    e->dwfOptions2 |= RASEO2_DontNegotiateMultilink | RASEO2_DisableNbtOverIP;
    e->dwType = RASET_Phone;
    e->dwEncryptionType = ET_Optional;
    if ((param.m_dwDNSDyn >> 16) == 1) e->ipaddrDns = ToRasAddr(param.m_dwDNS1);
    if ((param.m_dwDNSDyn & 0xFFFF) == 1) e->ipaddrDnsAlt = ToRasAddr(param.m_dwDNS2);
    if ((param.m_dwWINSDyn >> 16) == 1) e->ipaddrWins = ToRasAddr(param.m_dwWINS1);
    if ((param.m_dwWINSDyn & 0xFFFF) == 1) e->ipaddrWinsAlt = ToRasAddr(param.m_dwWINS2);
    CString path = GetPhonebookPath();
    if (path.IsEmpty()) {
        DSLOG(LOG_ERROR, "DS:CreateRasEntry(): no folder for the phonebook");
        return FALSE;
    }
    // Creates the entry or replaces the one of that name, so repeated dials of a profile do not
    // pile up entries.
    DWORD err = RasSetEntryProperties(path, param.m_strEntryName, e, static_cast<DWORD>(buffer.size()), nullptr, 0);
    if (err != 0) DSLOG(LOG_ERROR, "DS:CreateRasEntry(): RasSetEntryProperties() failed", static_cast<long>(err));
    return err == 0;
}

// ------------------------------------------------------------------- dial
DWORD CDataService::Connect(CDialParam& param) {
    // Cleared before RasDial; a flag left from an earlier cancel would make DealDialRasEvent drop
    // this dial's events.
    m_bCancel = FALSE;
    if (!CreateRasEntry(param)) return DS_ERR_CREATEPB;
    RASDIALPARAMS dp;
    std::memset(&dp, 0, sizeof dp);
    dp.dwSize = sizeof dp;
    Copy(dp.szEntryName, RAS_MaxEntryName + 1, param.m_strEntryName);
    Copy(dp.szUserName, UNLEN + 1, param.m_strUser);
    Copy(dp.szPassword, PWLEN + 1, param.m_strPassword);
    m_hRasConn = nullptr;
    // Comes before RasDial, while the port can still be opened here. Its result is not used: the
    // dial goes on even if the command could not be written.
    SendATCommand();
    // Set before the call because the callback can fire before RasDial has returned.
    g_dialling = this;
    HRASCONN h = nullptr;
    // With a callback given, RasDial returns at once: 0 means the dial has started, and its
    // progress and outcome come through RasDialFunc.
    DWORD result = RasDial(nullptr, GetPhonebookPath(), &dp, 0, reinterpret_cast<void*>(&CDataService::RasDialFunc), &h);
    // The password is read afresh from the profile for every dial.
    std::memset(dp.szPassword, 0, sizeof dp.szPassword);
    param.m_strPassword.Empty();
    // Sent on success and failure alike. This is where the windows get the actual RAS error, since
    // the return value below is only DS_ERR_RASCALL.
    NotifyDialEvent(RAS_START_DIAL, result);
    if (result != 0) {
        DSLOG(LOG_ERROR, "DS:Connect(): RasDial() failed", static_cast<long>(result));
        if (h != nullptr) RasHangUp(h);  // a refused dial leaves no line behind
        m_hRasConn = nullptr;
        ConnErrorHandle(result);
        return DS_ERR_RASCALL;
    }
    CIQSyncObject guard(m_transition);
    // Handle and ownership are stored before the state is announced, so a subscriber reacting to
    // Connecting finds a line that it can hang up.
    m_hRasConn = h;
    m_bOwnConn = TRUE;
    m_state = RASOP_Connecting;
    NotifyRasOpState();
    return 0;
}

void CDataService::RasDialFunc(UINT, RASCONNSTATE state, DWORD error) {
    // Runs on a thread of RAS and only posts, so hanging up and restarting the driver happen
    // elsewhere. The event goes to m_hRasDialWnd if one is set, else to the relay window.
    CDataService* self = g_dialling;
    if (self == nullptr) return;
    HWND target = self->m_hRasDialWnd;
    if (target == nullptr) target = self->m_hRelayWnd;
    if (target == nullptr || !PostMessage(target, WM_RAS_DIAL_EVENT, state, error))
        DSLOG(LOG_WARN, "DS:RasDialFunc: no window for the dial event", static_cast<long>(state),
              static_cast<long>(error));
}

void CDataService::WaitHandleGone(HRASCONN h) {
    // RasHangUp can return before the line is released. The handle is polled until its status call
    // fails, which shows that it is gone, or until the time limit is reached.
    if (h == nullptr) return;
    DWORD start = GetTickCount();
    for (;;) {
        RASCONNSTATUS s{};
        s.dwSize = sizeof s;
        if (RasGetConnectStatus(h, &s) != 0) return;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start >= s_timings.handleGoneMs) {
            DSLOG(LOG_WARN, "DS: the connection handle did not go; given up");
            return;
        }
        Sleep(10);
    }
}

void CDataService::DealDialRasEvent(RASCONNSTATE state, DWORD error) {
    if (m_bCancel) {
        DSLOG(LOG_INFO, "DS:DealDialRasEvent() cancel", static_cast<long>(error));
        return;
    }
    // The windows are told before the clean-up, which may take a while with its waits and a driver
    // restart.
    NotifyDialEvent(state, error);
    if (error != 0) {
        HRASCONN h = m_hRasConn;
        if (h != nullptr) {
            // The line is hung up and waited for before ConnErrorHandle, which may take the
            // modem's driver down. The lock is taken only after these slow steps, so other threads
            // are not held up by them.
            RasHangUp(h);
            WaitHandleGone(h);
        }
        m_hRasConn = nullptr;
        ConnErrorHandle(error);
        CIQSyncObject guard(m_transition);
        OnDisconnected();
        return;
    }
    // The connection stands: the state need not wait for the notification.
    if (state == RASCS_Connected) QueryHaveConnected();
}

DWORD CDataService::Disconnect() {
    // Without a handle there is nothing to hang up, which counts as success.
    HRASCONN h = m_hRasConn;
    if (h == nullptr) return 0;
    if (!m_bOwnConn) {
        // A connection another program dialled on the modem: that program hangs it up.
        DSLOG(LOG_WARN, "DS:Disconnect(): the connection was dialled by another program");
        return DS_ERR_RASCALL;
    }
    DWORD before;
    {
        // The lock covers only the change of state and is released before RasHangUp, so the worker
        // is not blocked meanwhile. The old state is kept for the case that the hang-up fails.
        CIQSyncObject guard(m_transition);
        before = m_state;
        m_state = RASOP_Disconnecting;
        NotifyRasOpState();
    }
    DWORD err = RasHangUp(h);
    // The line was already gone, so the goal is reached and this is no error.
    if (err == ERROR_NO_CONNECTION) {
        m_hRasConn = nullptr;
        CIQSyncObject guard(m_transition);
        OnDisconnected();
        return 0;
    }
    if (err != 0) {
        DSLOG(LOG_ERROR, "DS:Disconnect(): RasHangUp() failed", static_cast<long>(err));
        CIQSyncObject guard(m_transition);
        // Goes back only if the state is still ours; another thread may have moved it on during
        // the call.
        if (m_state == RASOP_Disconnecting) {
            m_state = before;
            NotifyRasOpState();
        }
        return DS_ERR_RASCALL;
    }
    WaitHandleGone(h);
    m_hRasConn = nullptr;
    // The worker may announce the end during this pause, so the state is tested again below to
    // avoid a second announcement.
    Sleep(s_timings.afterHangUpMs);
    // The line is gone: the state need not wait for the notification.
    if (m_state == RASOP_Disconnecting) QueryHaveDisconnected();
    return 0;
}

// ----------------------------------------------------------- connections
BOOL CDataService::QueryHaveConnected() {
    CIQSyncObject guard(m_transition);
    DWORD s = m_state;
    // An already standing link is not announced again; OnConnected would also restart its traffic
    // counters.
    if (s == RASOP_Connected || s == RASOP_Dormancy) return TRUE;
    if (!IsConnExists()) return FALSE;
    // SyncDSState must follow, because OnConnected sets the state to connected and would overwrite
    // a dormancy found earlier.
    OnConnected();
    SyncDSState();
    return TRUE;
}

BOOL CDataService::QueryHaveDisconnected() {
    CIQSyncObject guard(m_transition);
    // Copied first, since IsConnExists may overwrite both members. A connection that is still
    // listed keeps the state as it is and returns FALSE.
    HRASCONN before = m_hRasConn;
    BOOL ownBefore = m_bOwnConn;
    if (IsConnExists()) return FALSE;
    // A line of ours that ended by itself stays known until it is hung up.
    if (before != nullptr && ownBefore) RasHangUp(before);
    m_hRasConn = nullptr;
    m_bOwnConn = FALSE;
    OnDisconnected();
    return TRUE;
}

BOOL CDataService::IsConnExists() {
    // No modem of ours: no connection is ours.
    CString modem;
    // More than a question: on TRUE it stores the handle found in m_hRasConn and its ownership in
    // m_bOwnConn, on FALSE it leaves both alone. Its callers hold m_transition. An empty modem
    // name is refused because the prefix test below would accept any modem.
    if (!GetModemName(&modem) || modem.IsEmpty()) return FALSE;
    std::vector<RASCONN> conns(kStartConnections);
    DWORD count = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        conns[0].dwSize = sizeof(RASCONN);
        DWORD cb = static_cast<DWORD>(conns.size() * sizeof(RASCONN));
        DWORD err = RasEnumConnections(conns.data(), &cb, &count);
        if (err == ERROR_BUFFER_TOO_SMALL) {
            // One spare place in case another connection appears before the next try: if RAS asks
            // for room for 12, there is room for 13.
            conns.resize(cb / sizeof(RASCONN) + 1);
            continue;
        }
        if (err != 0) {
            DSLOG(LOG_WARN, "DS:IsConnExists(): RasEnumConnections() failed", static_cast<long>(err));
            return FALSE;
        }
        break;
    }
    // A connection on the modem is the modem's, whoever dialled it; the
    // program's own (dialled from its phonebook) comes first.
    CString phonebook = GetPhonebookPath();
    HRASCONN other = nullptr;
    const HRASCONN letGo = m_hLetGo;
    bool letGoListed = false;
    // Bounded by the list as well, since after three answers of too small a buffer the count may
    // exceed it.
    for (DWORD i = 0; i < count && i < conns.size(); ++i) {
        const RASCONN& c = conns[i];
        if (letGo != nullptr && c.hrasconn == letGo) {
            letGoListed = true;
            continue;
        }
        if (CString(c.szDeviceType).CompareNoCase(RASDT_Modem) != 0) continue;
        // Only the beginning is compared, so the name "X Modem" also accepts "X Modem #2".
        if (CString(c.szDeviceName).Left(modem.GetLength()) != modem) continue;
        if (!phonebook.IsEmpty() && phonebook == CString(c.szPhonebook)) {
            m_hRasConn = c.hrasconn;
            m_bOwnConn = TRUE;
            return TRUE;
        }
        // Remembers the first foreign connection but keeps looking, as one of our own further down
        // takes precedence.
        if (other == nullptr) other = c.hrasconn;
    }
    // Once RAS no longer lists the released line, its handle is forgotten, so that a later
    // connection with the same handle value is not skipped.
    if (letGo != nullptr && !letGoListed) m_hLetGo = nullptr;
    if (other == nullptr) return FALSE;
    m_hRasConn = other;
    m_bOwnConn = FALSE;
    return TRUE;
}

BOOL CDataService::GetModemName(CString* out) {
    CDSDialProfile config;
    if (!config.Init(kPresetStore)) {
        DSLOG(LOG_ERROR, "Init(SYSTEM_CONFIG) failed");
        return FALSE;
    }
    if (!config.GetAllModemName()) {
        DSLOG(LOG_ERROR, "GetAllModemName() failed");
        return FALSE;
    }
    // The configured names are tried in order, and the first one with a device present wins. What
    // is returned is the device's full friendly name, not the configured beginning of it.
    for (const CString& name : config.GetModemNames()) {
        out->Empty();
        if (GetActiveKestroModeName(out, name)) return TRUE;
    }
    out->Empty();
    return FALSE;
}

BOOL CDataService::GetActiveKestroModeName(CString* out, const CString& name) {
    // An empty name is the beginning of every text and would match the first modem found.
    if (name.IsEmpty()) return FALSE;
    // Lists only modems that are present now, not those the system merely remembers.
    HDEVINFO set = SetupDiGetClassDevs(&GUID_DEVCLASS_MODEM, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return FALSE;
    BOOL found = FALSE;
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    for (DWORD i = 0; !found && SetupDiEnumDeviceInfo(set, i, &data); ++i) {
        // One character more than the call below is told about, so the text stays terminated even
        // if it fills the space. With a two-byte TCHAR, that is 262 bytes with 260 offered.
        TCHAR friendly[260 / sizeof(TCHAR) + 1] = {};
        if (!SetupDiGetDeviceRegistryProperty(set, &data, SPDRP_FRIENDLYNAME, nullptr, reinterpret_cast<BYTE*>(friendly),
                                              sizeof friendly - sizeof(TCHAR), nullptr))
            continue;
        CString text(friendly);
        // Only the matching device's name is handed out.
        if (text.Left(name.GetLength()) == name) {
            *out = text;
            found = TRUE;
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

// ------------------------------------------------------------- the port
BOOL CDataService::SendATCommand() { return WriteModemPort(_T("AT+IPR=230400\r\n")); }

BOOL CDataService::WriteModemPort(const CString& command) {
    // The text is sent as it is, so the command must bring its own line ending.
    std::string bytes = command.Ansi();
    uint32_t port = 0, err = 0;
    if (ApiDEVGetModemCommPort == nullptr || !ApiDEVGetModemCommPort(&port, &err)) return FALSE;
    CSerialPort com;
    if (!com.Open(port)) {
        DSLOG(LOG_ERROR, "Open com port failed!", static_cast<long>(port), static_cast<long>(GetLastError()));
        return FALSE;
    }
    DWORD written = 0;
    BOOL ok = com.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written, 1000);
    if (!ok || written != bytes.size()) DSLOG(LOG_ERROR, "WriteFile com port failed!", static_cast<long>(GetLastError()));
    // Closed again before returning, so that the dial following SendATCommand can open the port.
    com.Close();
    // A partial write counts as a failure, even if the call itself succeeded.
    return ok && written == bytes.size();
}

// ---------------------------------------------------------- the restart
void CDataService::ConnErrorHandle(DWORD error) {
    DSLOG(LOG_WARN, "ConnErrorHandle is called", static_cast<long>(error));
    if (!IsRestartError(error)) return;
    // Both pauses and the restart block the calling thread. The callers have hung up the line and
    // cleared m_hRasConn by this point.
    Sleep(s_timings.beforeRestartMs);
    DisableDeviceDriver(KESTRO_MODEM_HARDWARE_ID);
    EnableDeviceDriver(KESTRO_MODEM_HARDWARE_ID);
    Sleep(s_timings.afterRestartMs);
}

// ----------------------------------------------------- the notifications
DWORD WINAPI CDataService::WaitRasNotify(LPVOID param) {
    static_cast<CDataService*>(param)->WaitRasNotifyLoop();
    return 0;
}

void CDataService::WaitRasNotifyLoop() {
    HANDLE conn = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE disc = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // INVALID_HANDLE_VALUE asks for the events of every connection on the machine. A signal
    // therefore only prompts a fresh look and does not prove that our link changed.
    bool registered = RasConnectionNotification(static_cast<HRASCONN>(INVALID_HANDLE_VALUE), conn, RASCN_Connection) == 0 &&
                      RasConnectionNotification(static_cast<HRASCONN>(INVALID_HANDLE_VALUE), disc, RASCN_Disconnection) == 0;
    // Without notifications the status poll below still follows the link.
    if (!registered) DSLOG(LOG_ERROR, "DS:WaitRasNotify(): RasNotifyConncet() failed");
    // The order fixes the results tested below. If several are signalled, the lowest index is
    // served first, so the exit event comes last.
    HANDLE events[3] = {conn, disc, m_hExitEvent};
    for (;;) {
        DWORD w = WaitForMultipleObjects(3, events, FALSE, s_timings.statusPollMs);
        if (w == WAIT_OBJECT_0) {
            DSLOG(LOG_INFO, "CDataService::WaitRasNotify, receive connected event");
            DWORD s = m_state;
            if (s == RASOP_Connected || s == RASOP_Dormancy)
                DSLOG(LOG_INFO, "DS:WaitRasNotify:connect Other Modem ");
            // Does nothing if the link already stands; otherwise it checks whether the new
            // connection is on our modem.
            QueryHaveConnected();
        } else if (w == WAIT_OBJECT_0 + 1) {
            if (m_state == RASOP_Disconnected)
                DSLOG(LOG_INFO, "DS:WaitRasNotify:Disconnect Other Modem ");
            else
                QueryHaveDisconnected();
        } else if (w == WAIT_TIMEOUT) {
            // A lost notification cannot leave the state behind the link.
            DWORD s = m_state;
            // While dialling, only success is looked for here; a failed dial is reported through
            // its own events.
            if (s == RASOP_Connecting) {
                QueryHaveConnected();
            } else if (s == RASOP_Connected || s == RASOP_Dormancy) {
                // The device may have ended its data session without a word reaching us.
                if (!QueryHaveDisconnected() && IsDeviceDataIdle()) OnLinkEndedAtDevice();
            } else if (s == RASOP_Disconnecting) {
                // Completes a hang-up whose end was not announced: once the handle is missing or
                // no longer valid, the line is looked up again.
                HRASCONN h = m_hRasConn;
                RASCONNSTATUS st{};
                st.dwSize = sizeof st;
                if (h == nullptr || RasGetConnectStatus(h, &st) != 0) QueryHaveDisconnected();
            }
        } else {
            // Reached on the exit event, and also if the wait itself fails, which would otherwise
            // spin without pause.
            break;
        }
    }
    // The registrations go before the handles are closed, so RAS does not signal an event that no
    // longer exists.
    RasRemoveConnectionNotification(conn);
    RasRemoveConnectionNotification(disc);
    CloseHandle(conn);
    CloseHandle(disc);
}
