/*
 * Keeps one registry of connections for the whole process and runs each dial on a detached thread
 * of its own. RasDial reads the phonebook entry, has a backend make the line and registers the
 * connection; the thread then takes the line through Connect, Watch and Release and signs off in
 * Finish. Hanging up a running dial only sets a flag which the line polls, so the line is released
 * on its own thread. The registry's mutex guards the shared state, and dial callbacks run outside
 * it so that they can call back into these functions.
 */
#include <ras/ras.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Phonebook.h"
#include "RasBackend.h"

// Only gives handles a type of their own. A handle is a number from NewHandle used as a map key,
// and is never dereferenced.
struct RASCONN_OBJECT {
    int unused;
};

namespace {

using namespace ras;

// A dial goes from Dialing to Failed, or to Connected and then Dropped. External marks a
// connection that has no line and no thread here. A hang-up is no phase; the aborted flag tells
// it.
enum class Phase { Dialing, Connected, Failed, Dropped, External };

// Shared by the registry and the dial thread, so it outlives its removal from the map while the
// thread still runs.
struct Conn {
    HRASCONN handle;
    CString entryName, deviceType, deviceName, phonebook;
    Phase phase = Phase::Dialing;
    RASCONNSTATE state = RASCS_OpenPort;
    DWORD error = 0;
    RASDIALFUNC callback = nullptr;
    // Atomic because the line polls it without the registry's lock. It is set once and never
    // cleared.
    std::atomic<bool> aborted{false};
    bool finished = false;  // the dial thread has let go of the line
    // Only the dial thread drives and resets it. The reset happens under the registry's lock,
    // which is why RasHangUp may look at it while holding that lock.
    std::unique_ptr<ILine> line;
};

class EventNotifications final : public INotifications {
public:
    DWORD Register(HRASCONN conn, HANDLE event, DWORD flags) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An event may be registered more than once, for instance for two connections; Remove
        // drops all of its registrations together.
        m_regs.push_back({conn, event, flags});
        return 0;
    }
    void Remove(HANDLE event) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::erase_if(m_regs, [&](const Registration& g) { return g.event == event; });
    }
    void Signal(DWORD flag, HRASCONN h) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // SetEvent is called with the mutex held, so once Remove has returned no signal to that
        // event is still under way and the caller can close it.
        for (const Registration& r : m_regs)
            if ((r.flags & flag) && (r.conn == INVALID_HANDLE_VALUE || r.conn == h)) SetEvent(r.event);
    }

private:
    struct Registration {
        HRASCONN conn;
        HANDLE event;
        DWORD flags;
    };
    std::mutex m_mutex;
    std::vector<Registration> m_regs;
};

class Registry {
public:
    // Guards the members below and the fields of each registered Conn apart from its running line.
    // It is not recursive: nothing called while it is held may enter a function that takes it.
    std::mutex mutex;
    std::map<HRASCONN, std::shared_ptr<Conn>> conns;
    std::vector<HRASCONN> order;  // connections in the order they came up
    std::shared_ptr<INotifications> notifications = MakeEventNotifications();
    BackendFactory factory;
    uintptr_t nextHandle = 0x100;

    // Called under the lock. The step comes first, so the handles are 0x110, 0x120 and so on, and
    // none is null or given out twice.
    HRASCONN NewHandle() { return reinterpret_cast<HRASCONN>(nextHandle += 0x10); }

    // Under the lock.
    void Notify(DWORD flag, HRASCONN h) { notifications->Signal(flag, h); }

    // Under the lock.
    void Erase(HRASCONN h) {
        conns.erase(h);
        order.erase(std::remove(order.begin(), order.end(), h), order.end());
    }

    std::condition_variable threadsDone;
    // Raised by RasDial before the thread starts and lowered by Finish, so HangUpAll cannot miss a
    // dial that is just starting.
    int running = 0;  // dial threads

    void HangUpAll() {
        // Must not be called from a dial callback: that thread counts as running itself, so the
        // wait would last its full ten seconds. Waiting gives up the lock, which lets the threads
        // get through Finish.
        std::unique_lock<std::mutex> lock(mutex);
        for (auto& [h, c] : conns) c->aborted = true;
        // Each dial thread lets go of its line within a few time slices.
        if (!threadsDone.wait_for(lock, std::chrono::seconds(10), [this] { return running == 0; }))
            std::fprintf(stderr, "ras: dial threads did not end\n");
        // Also drops failed, dropped and external connections, without signalling a disconnection
        // for them.
        conns.clear();
        order.clear();
    }
};

// Never destroyed: dial threads and late callers at exit still find it.
Registry& Reg() {
    static Registry* registry = new Registry;
    return *registry;
}

// Links a running line to its Conn: states go out to the callback, and the hang-up flag comes back
// to the line.
class DialEvents final : public ILineEvents {
public:
    explicit DialEvents(std::shared_ptr<Conn> c) : m_conn(std::move(c)) {}

    DWORD OnState(RASCONNSTATE state) override {
        Registry& r = Reg();
        RASDIALFUNC cb;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            // Checked under the same lock that RasHangUp sets the flag under, so no new state is
            // stored after a hang-up.
            if (m_conn->aborted) return ERROR_USER_DISCONNECTION;
            m_conn->state = state;
            cb = m_conn->callback;
        }
        // Called with the lock released, because the callback may well ask for the status or hang
        // up, and both take the lock.
        if (cb) cb(WM_RASDIALEVENT, state, 0);
        return 0;
    }
    // The dial reports the error with the state.
    DWORD OnFailure(RASCONNSTATE state, DWORD error) override {
        // Only stores the state at which the dial failed. RunDial reads it after Connect and makes
        // the one callback, so the failure is not reported twice.
        std::lock_guard<std::mutex> lock(Reg().mutex);
        if (m_conn->aborted) return ERROR_USER_DISCONNECTION;
        m_conn->state = state;
        return error;
    }
    bool Aborted() override { return m_conn->aborted; }

private:
    std::shared_ptr<Conn> m_conn;
};

// The dial thread's last step: a hung-up handle goes now, a dropped link
// stays known until it is hung up.
void Finish(const std::shared_ptr<Conn>& c, bool mayBeUp) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Being in the order list means that the connection was announced as up. One that was hung up
    // before that gets no disconnection signal either.
    bool wasUp = std::find(r.order.begin(), r.order.end(), c->handle) != r.order.end();
    r.order.erase(std::remove(r.order.begin(), r.order.end(), c->handle), r.order.end());
    // The line goes before the handle, so a caller that sees the handle become invalid knows the
    // line is done with.
    c->line.reset();
    c->finished = true;
    // Without a hang-up the handle stays in the map, so the error of a failed or dropped dial can
    // still be read until RasHangUp removes it.
    if (c->aborted) {
        auto it = r.conns.find(c->handle);
        if (it != r.conns.end() && it->second == c) r.conns.erase(it);
    }
    // Signalled after the removal, so a listener that then lists the connections no longer finds
    // this one.
    if (wasUp && mayBeUp) r.Notify(RASCN_Disconnection, c->handle);
    --r.running;
    r.threadsDone.notify_all();
}

// Body of the dial thread. Both ways out release the line first and then call Finish exactly once,
// which the running count depends on.
void RunDial(std::shared_ptr<Conn> c) {
    Registry& r = Reg();
    DialEvents ev(c);
    DWORD err = c->line->Connect(ev);
    auto report = [&](RASCONNSTATE state, DWORD error) {
        RASDIALFUNC cb;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            // Nothing is reported to a caller that has already hung up.
            if (c->aborted) return;
            cb = c->callback;
        }
        if (cb) cb(WM_RASDIALEVENT, state, error);
    };
    if (err != 0) {
        RASCONNSTATE at;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            c->phase = Phase::Failed;
            c->error = err;
            // The last state reached is reported along with the error. For a busy line that is
            // RASCS_ConnectDevice with ERROR_LINE_BUSY, as no later state was reported before the
            // reply came.
            at = c->state;
        }
        if (err != ERROR_USER_DISCONNECTION) report(at, err);
        c->line->Release(ev);
        Finish(c, false);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // A hang-up may arrive between the end of Connect and this lock. The connection is then
        // never announced; Watch sees the flag and returns, and the line is released as usual.
        if (!c->aborted) {
            c->phase = Phase::Connected;
            c->state = RASCS_Connected;
            r.order.push_back(c->handle);
            r.Notify(RASCN_Connection, c->handle);
        }
    }
    report(RASCS_Connected, 0);
    DWORD why = c->line->Watch(ev);
    c->line->Release(ev);
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (!c->aborted) {
            // The callback is not called for a lost link. It shows in RasGetConnectStatus and in
            // the disconnection event that Finish signals.
            c->phase = Phase::Dropped;
            c->state = RASCS_Disconnected;
            c->error = why;
        }
    }
    Finish(c, true);
}

// Reads a fixed field safely even if the caller filled it to the last character and left no
// terminator.
CString Bounded(const TCHAR* s, size_t units) { return CString(std::wstring(s, wcsnlen(s, units))); }

// Accepts 0,555 but refuses 555-1234 because of the dash. Above all it keeps out a carriage
// return, which would end the dial command and begin another.
bool DialChars(const CString& s) {
    if (s.IsEmpty()) return false;
    for (int i = 0; i < s.GetLength(); ++i) {
        wchar_t c = s[i];
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == ',' || c == 'W' || c == 'P' ||
              c == 'T' || c == 'w' || c == 'p' || c == 't'))
            return false;
    }
    return true;
}

// ------------------------------------------------------------ phonebook
CString PhonebookPath(LPCTSTR phonebook) {
    return (phonebook && *phonebook) ? CString(phonebook) : RasGetDefaultPhonebook();
}

bool EntryExists(const CString& path, LPCTSTR name) {
    TCHAR buf[16] = {};
    // An entry exists if its Type key has a text. RasSetEntryProperties always writes that key; a
    // section without it counts as missing.
    GetPrivateProfileString(name, _T("Type"), _T(""), buf, 16, path);
    return buf[0] != 0;
}

CString AddrText(const RASIPADDR& a) {
    CString s;
    s.Format(_T("%u.%u.%u.%u"), a.a, a.b, a.c, a.d);
    return s;
}

CString Text(const CString& path, LPCTSTR name, LPCTSTR key) {
    TCHAR buf[MAX_PATH + 1] = {};
    GetPrivateProfileString(name, key, _T(""), buf, MAX_PATH + 1, path);
    return buf;
}

bool MakeFolders(const CString& file) {
    std::wstring p = file.str();
    // Starts at 1 to skip the root. For /a/b/x.pbk it makes /a and then /a/b; the part after the
    // last slash is the file and is left alone.
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i] != '/') continue;
        CString dir(p.substr(0, i));
        if (!PathFileExists(dir) && !CreateDirectory(dir, nullptr)) return false;
    }
    return true;
}

struct ErrorText {
    DWORD code;
    const wchar_t* text;
};
// Searched from the start by RasGetErrorString, so the order does not matter; a code missing here
// has no text for callers.
const ErrorText kErrors[] = {
    {PENDING, L"An operation is pending."},
    {ERROR_INVALID_PORT_HANDLE, L"The port handle is not valid."},
    {ERROR_PORT_ALREADY_OPEN, L"The port is already in use by another program."},
    {ERROR_BUFFER_TOO_SMALL, L"The buffer is too small."},
    {ERROR_WRONG_INFO_SPECIFIED, L"Wrong information was specified."},
    {ERROR_CANNOT_SET_PORT_INFO, L"The port settings could not be applied."},
    {ERROR_PORT_NOT_CONNECTED, L"The port is not connected."},
    {ERROR_DEVICE_DOES_NOT_EXIST, L"The modem does not exist or is not available."},
    {ERROR_DEVICETYPE_DOES_NOT_EXIST, L"The device type does not exist."},
    {ERROR_INVALID_BUFFER, L"The buffer is not valid."},
    {ERROR_PORT_NOT_FOUND, L"The port was not found."},
    {ERROR_ALREADY_DISCONNECTING, L"The connection is already being disconnected."},
    {ERROR_PORT_NOT_OPEN, L"The port is not open."},
    {ERROR_PORT_DISCONNECTED, L"The connection was closed because the port was disconnected."},
    {ERROR_CANNOT_OPEN_PHONEBOOK, L"The phonebook file could not be opened."},
    {ERROR_CANNOT_LOAD_PHONEBOOK, L"The phonebook file could not be loaded."},
    {ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, L"The phonebook entry for this connection does not exist."},
    {ERROR_CANNOT_WRITE_PHONEBOOK, L"The phonebook file could not be written."},
    {ERROR_CORRUPT_PHONEBOOK, L"The phonebook file holds damaged information."},
    {ERROR_DISCONNECTION, L"The connection was closed."},
    {ERROR_REMOTE_DISCONNECTION, L"The connection was closed by the remote computer."},
    {ERROR_HARDWARE_FAILURE, L"The modem did not answer."},
    {ERROR_USER_DISCONNECTION, L"The connection was closed by the user."},
    {ERROR_INVALID_SIZE, L"The structure size is not valid."},
    {ERROR_PORT_NOT_AVAILABLE, L"The modem's port is not available or not configured."},
    {ERROR_BAD_PHONE_NUMBER, L"The phone number is not valid."},
    {ERROR_PORT_OR_DEVICE, L"The modem could not be used for the connection."},
    {ERROR_NO_CONNECTION, L"The connection does not exist."},
    {ERROR_LINE_BUSY, L"The phone line is busy."},
    {ERROR_NO_ANSWER, L"The remote computer did not answer."},
    {ERROR_NO_CARRIER, L"No carrier was detected."},
    {ERROR_NO_DIALTONE, L"There is no dial tone."},
    {ERROR_AUTHENTICATION_FAILURE, L"The user name or password is not valid for this network."},
    {ERROR_FROM_DEVICE, L"The modem reported an error."},
    {ERROR_DIAL_ALREADY_IN_PROGRESS, L"This connection is already being dialled."},
    {ERROR_DEVICE_NOT_READY_RAS, L"The modem is not ready."},
};

}  // namespace

// ------------------------------------------------------------ folders
CString RasGetAppDataFolder() {
    // A relative path is treated like an unset variable, and the home folder is tried next.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return CString::FromUtf8(x);
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return CString::FromUtf8(std::string(h) + "/.local/share");
    return CString();
}

CString RasGetDefaultPhonebook() {
    CString dir = RasGetAppDataFolder();
    // An empty folder is passed on as an empty path, which callers have to check before using the
    // file.
    return dir.IsEmpty() ? dir : dir + _T("/nkdm-ras/rasphone.pbk");
}

// ------------------------------------------------------------ entries
DWORD RasValidateEntryName(LPCTSTR phonebook, LPCTSTR name) {
    if (name == nullptr || !IsValidEntryName(name)) return ERROR_INVALID_NAME;
    CString path = PhonebookPath(phonebook);
    // With no phonebook path known, a well-formed name counts as new.
    if (!path.IsEmpty() && EntryExists(path, name)) return ERROR_ALREADY_EXISTS;
    return 0;
}

DWORD RasGetEntryProperties(LPCTSTR phonebook, LPCTSTR name, RASENTRY* e, DWORD* pcb, BYTE*, DWORD* pcbDevInfo) {
    if (pcb == nullptr) return ERROR_INVALID_PARAMETER;
    if (pcbDevInfo) *pcbDevInfo = 0;
    // Asking for the size with a null buffer ends here as well. Beyond this point dwSize must also
    // be filled in by the caller.
    if (e == nullptr || *pcb < sizeof(RASENTRY)) {
        *pcb = sizeof(RASENTRY);
        return ERROR_BUFFER_TOO_SMALL;
    }
    if (e->dwSize < sizeof(RASENTRY)) return ERROR_INVALID_SIZE;
    // Kept across the clearing, so a caller's larger size comes back unchanged although only
    // sizeof(RASENTRY) bytes are cleared.
    DWORD size = e->dwSize;
    std::memset(e, 0, sizeof(RASENTRY));
    e->dwSize = size;
    if (name == nullptr || *name == 0) {
        // The default entry: a phone entry over PPP with IP.
        e->dwfNetProtocols = RASNP_Ip;
        e->dwFramingProtocol = RASFP_Ppp;
        e->dwType = RASET_Phone;
        CopyText(e->szDeviceType, RAS_MaxDeviceType + 1, RASDT_Modem);
        return 0;
    }
    CString path = PhonebookPath(phonebook);
    if (path.IsEmpty()) return ERROR_CANNOT_OPEN_PHONEBOOK;
    if (!EntryExists(path, name)) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    ReadPhonebookEntry([&](LPCTSTR key) { return Text(path, name, key); }, e);
    return 0;
}

DWORD RasSetEntryProperties(LPCTSTR phonebook, LPCTSTR name, const RASENTRY* e, DWORD cb, BYTE*, DWORD) {
    if (e == nullptr || cb < sizeof(RASENTRY) || e->dwSize < sizeof(RASENTRY)) return ERROR_INVALID_SIZE;
    DWORD v = RasValidateEntryName(phonebook, name);
    // An existing entry is no error here, since this function also serves to replace one.
    if (v != 0 && v != ERROR_ALREADY_EXISTS) return v;
    CString path = PhonebookPath(phonebook);
    if (path.IsEmpty() || !MakeFolders(path)) return ERROR_CANNOT_WRITE_PHONEBOOK;
    // Refused before the old section is removed, so a bad type leaves an existing entry as it was.
    if (e->dwType == 0) return ERROR_INVALID_PARAMETER;
    auto put = [&](LPCTSTR key, const CString& value) {
        return WritePrivateProfileString(name, key, value, path) != FALSE;
    };
    auto num = [&](LPCTSTR key, DWORD value) {
        CString s;
        // Hexadecimal with its prefix, which the reader's base 0 recognises: 16 is stored as
        // 0x00000010 and read back as 16.
        s.Format(_T("0x%08X"), value);
        return put(key, s);
    };
    // The entry is replaced as a whole: nothing of an older one stays.
    WritePrivateProfileString(name, nullptr, nullptr, path);
    // The chain stops at the first write that fails, and the caller gets
    // ERROR_CANNOT_WRITE_PHONEBOOK.
    bool ok = num(_T("Type"), e->dwType) && num(_T("Options"), e->dwfOptions) && num(_T("Options2"), e->dwfOptions2) &&
              num(_T("CountryID"), e->dwCountryID) && num(_T("CountryCode"), e->dwCountryCode) &&
              put(_T("AreaCode"), Bounded(e->szAreaCode, RAS_MaxAreaCode + 1)) &&
              put(_T("PhoneNumber"), Bounded(e->szLocalPhoneNumber, RAS_MaxPhoneNumber + 1)) &&
              put(_T("IpAddress"), AddrText(e->ipaddr)) && put(_T("IpDnsAddress"), AddrText(e->ipaddrDns)) &&
              put(_T("IpDns2Address"), AddrText(e->ipaddrDnsAlt)) &&
              put(_T("IpWinsAddress"), AddrText(e->ipaddrWins)) &&
              put(_T("IpWins2Address"), AddrText(e->ipaddrWinsAlt)) && num(_T("FrameSize"), e->dwFrameSize) &&
              num(_T("NetProtocols"), e->dwfNetProtocols) && num(_T("Framing"), e->dwFramingProtocol) &&
              put(_T("Script"), Bounded(e->szScript, MAX_PATH)) &&
              put(_T("AutodialDll"), Bounded(e->szAutodialDll, MAX_PATH)) &&
              put(_T("AutodialFunc"), Bounded(e->szAutodialFunc, MAX_PATH)) &&
              put(_T("DeviceType"), Bounded(e->szDeviceType, RAS_MaxDeviceType + 1)) &&
              put(_T("Device"), Bounded(e->szDeviceName, RAS_MaxDeviceName + 1)) &&
              put(_T("CallbackNumber"), Bounded(e->szCallbackNumber, RAS_MaxCallbackNumber + 1)) &&
              num(_T("Encryption"), e->dwEncryptionType);
    return ok ? 0 : ERROR_CANNOT_WRITE_PHONEBOOK;
}

DWORD RasDeleteEntry(LPCTSTR phonebook, LPCTSTR name) {
    CString path = PhonebookPath(phonebook);
    if (path.IsEmpty() || name == nullptr || !EntryExists(path, name)) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    // A null key removes the whole section.
    return WritePrivateProfileString(name, nullptr, nullptr, path) ? 0 : ERROR_CANNOT_WRITE_PHONEBOOK;
}

// ------------------------------------------------------------ dialling
DWORD RasDial(void*, LPCTSTR phonebook, const RASDIALPARAMS* params, DWORD notifierType, void* notifier,
              HRASCONN* phConn) {
    if (phConn == nullptr) return ERROR_INVALID_PARAMETER;
    *phConn = nullptr;
    if (params == nullptr || params->dwSize != sizeof(RASDIALPARAMS)) return ERROR_INVALID_SIZE;
    // Only the callback form is supported. Without a notifier the type does not matter.
    if (notifier != nullptr && notifierType != 0) return ERROR_INVALID_PARAMETER;
    Registry& r = Reg();
    CString entryName = Bounded(params->szEntryName, RAS_MaxEntryName + 1);
    RASENTRY e{};
    e.dwSize = sizeof e;
    DWORD cb = sizeof e;
    // An empty entry name gives the default modem entry, which has no number, so params must then
    // supply one.
    if (DWORD err = RasGetEntryProperties(phonebook, entryName, &e, &cb, nullptr, nullptr)) return err;
    LineRequest req;
    req.deviceType = Bounded(e.szDeviceType, RAS_MaxDeviceType + 1);
    req.deviceName = Bounded(e.szDeviceName, RAS_MaxDeviceName + 1);
    req.number = Bounded(params->szPhoneNumber, RAS_MaxPhoneNumber + 1);
    if (req.number.IsEmpty()) req.number = Bounded(e.szLocalPhoneNumber, RAS_MaxPhoneNumber + 1);
    // The number reaches a modem (and later a chat script): dial characters only.
    if (!DialChars(req.number)) return ERROR_BAD_PHONE_NUMBER;
    req.user = Bounded(params->szUserName, UNLEN + 1);
    req.password = Bounded(params->szPassword, PWLEN + 1);

    std::unique_ptr<IBackend> backend;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // The factory runs under the registry's lock and so must not call back into functions that
        // take it.
        backend = r.factory ? r.factory() : MakeAtModemBackend(Timeouts{});
    }
    if (!backend->Handles(req.deviceType)) return ERROR_DEVICETYPE_DOES_NOT_EXIST;
    std::unique_ptr<ILine> line;
    // A refusal here comes back from RasDial directly: nothing has been registered yet, and
    // *phConn is still null.
    if (DWORD refused = backend->NewLine(req, line)) return refused;

    auto c = std::make_shared<Conn>();
    c->entryName = entryName;
    c->deviceType = req.deviceType;
    c->deviceName = req.deviceName;
    c->phonebook = PhonebookPath(phonebook);
    c->callback = reinterpret_cast<RASDIALFUNC>(notifier);
    c->line = std::move(line);
    req.password.Empty();
    // Held until the return. A new thread needs this lock before its first callback, so *phConn is
    // already set when the callback runs.
    std::lock_guard<std::mutex> lock(r.mutex);
    c->handle = r.NewHandle();
    r.conns[c->handle] = c;
    ++r.running;
    // The thread holds its own reference to the Conn. It is detached, so the running count is the
    // only way to wait for it.
    std::thread([c] { RunDial(c); }).detach();
    *phConn = c->handle;
    return 0;
}

DWORD RasHangUp(HRASCONN h) {
    Registry& r = Reg();
    std::unique_lock<std::mutex> lock(r.mutex);
    auto it = r.conns.find(h);
    if (it == r.conns.end()) return ERROR_INVALID_HANDLE;
    std::shared_ptr<Conn> c = it->second;
    if (c->line)
        if (DWORD refused = c->line->CanHangUp()) return refused;
    // No thread will clean up after an external connection, so it is removed and signalled right
    // here.
    if (c->phase == Phase::External) {
        r.order.erase(std::remove(r.order.begin(), r.order.end(), h), r.order.end());
        r.conns.erase(it);
        r.Notify(RASCN_Disconnection, h);
        return 0;
    }
    bool dropped = c->phase == Phase::Dropped;
    // A second hang-up while the thread is still releasing the line succeeds and changes nothing.
    if (c->aborted) return 0;
    c->aborted = true;
    // The thread has already been through Finish and will not come back, so the handle has to be
    // removed here. If it is still running, Finish does that.
    if (c->finished) {
        r.Erase(h);
        return dropped ? ERROR_NO_CONNECTION : 0;
    }
    // The dial thread releases the line; the handle goes when it is done.
    return 0;
}

DWORD RasGetConnectStatus(HRASCONN h, RASCONNSTATUS* s) {
    if (s == nullptr || s->dwSize != sizeof(RASCONNSTATUS)) return ERROR_INVALID_SIZE;
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.conns.find(h);
    if (it == r.conns.end()) return ERROR_INVALID_HANDLE;
    const Conn& c = *it->second;
    s->rasconnstate = c.phase == Phase::External ? RASCS_Connected : c.state;
    // Stays 0 until the dial fails or the link drops.
    s->dwError = c.error;
    CopyText(s->szDeviceType, RAS_MaxDeviceType + 1, c.deviceType);
    CopyText(s->szDeviceName, RAS_MaxDeviceName + 1, c.deviceName);
    return 0;
}

DWORD RasEnumConnections(RASCONN* conns, DWORD* pcb, DWORD* count) {
    if (pcb == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
    // Only the first element's dwSize is checked; the others need not be filled in.
    if (conns != nullptr && conns->dwSize != sizeof(RASCONN)) return ERROR_INVALID_SIZE;
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::shared_ptr<Conn>> up;
    // Walks the order list, so dials still running and failed ones are left out. A link being hung
    // up is still listed until its thread is done.
    for (HRASCONN h : r.order) {
        auto it = r.conns.find(h);
        if (it != r.conns.end()) up.push_back(it->second);
    }
    DWORD need = static_cast<DWORD>(up.size() * sizeof(RASCONN));
    *count = static_cast<DWORD>(up.size());
    if (conns == nullptr || *pcb < need) {
        *pcb = need;
        // With nothing to list, a null buffer is a success and *pcb is 0.
        return up.empty() ? 0 : ERROR_BUFFER_TOO_SMALL;
    }
    for (size_t i = 0; i < up.size(); ++i) {
        RASCONN& o = conns[i];
        std::memset(&o, 0, sizeof o);
        o.dwSize = sizeof o;
        o.hrasconn = up[i]->handle;
        CopyText(o.szEntryName, RAS_MaxEntryName + 1, up[i]->entryName);
        CopyText(o.szDeviceType, RAS_MaxDeviceType + 1, up[i]->deviceType);
        CopyText(o.szDeviceName, RAS_MaxDeviceName + 1, up[i]->deviceName);
        CopyText(o.szPhonebook, MAX_PATH, up[i]->phonebook);
    }
    *pcb = need;
    return 0;
}

DWORD RasGetErrorString(UINT code, LPTSTR buffer, DWORD size) {
    if (buffer == nullptr || size == 0) return ERROR_INVALID_PARAMETER;
    for (const ErrorText& t : kErrors) {
        if (t.code != code) continue;
        size_t n = std::wcslen(t.text);
        // size counts characters, terminator included: a text of 22 characters needs 23.
        if (n + 1 > size) return ERROR_INSUFFICIENT_BUFFER;
        std::wmemcpy(buffer, t.text, n + 1);
        return 0;
    }
    return ERROR_INVALID_PARAMETER;
}

DWORD RasConnectionNotification(HRASCONN h, HANDLE event, DWORD flags) {
    if (event == nullptr || (flags & (RASCN_Connection | RASCN_Disconnection)) == 0) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<INotifications> n;
    {
        std::lock_guard<std::mutex> lock(Reg().mutex);
        // Copied so that Register runs without the registry's lock, while the copy keeps the
        // object alive if SetNotifications replaces it meanwhile.
        n = Reg().notifications;
    }
    return n->Register(h, event, flags);
}

DWORD RasRemoveConnectionNotification(HANDLE event) {
    std::shared_ptr<INotifications> n;
    {
        std::lock_guard<std::mutex> lock(Reg().mutex);
        n = Reg().notifications;
    }
    n->Remove(event);
    return 0;
}

// ------------------------------------------------------------ the layer's parts
namespace ras {

void SetBackendFactory(BackendFactory factory) {
    // Affects later dials only; a line already made stays with its backend.
    std::lock_guard<std::mutex> lock(Reg().mutex);
    Reg().factory = std::move(factory);
}

std::shared_ptr<INotifications> MakeEventNotifications() { return std::make_shared<EventNotifications>(); }

void SetNotifications(std::shared_ptr<INotifications> notifications) {
    std::lock_guard<std::mutex> lock(Reg().mutex);
    // Registrations are not carried over to the new object. Null brings back the built-in kind,
    // starting empty.
    Reg().notifications = notifications ? std::move(notifications) : MakeEventNotifications();
}

HRASCONN AddOtherConnection(LPCTSTR entryName, LPCTSTR deviceType, LPCTSTR deviceName) {
    Registry& r = Reg();
    auto c = std::make_shared<Conn>();
    c->entryName = entryName ? entryName : _T("");
    c->deviceType = deviceType ? deviceType : _T("");
    c->deviceName = deviceName ? deviceName : _T("");
    c->phase = Phase::External;
    c->state = RASCS_Connected;
    // There is no dial thread that could set this later.
    c->finished = true;
    std::lock_guard<std::mutex> lock(r.mutex);
    c->handle = r.NewHandle();
    r.conns[c->handle] = c;
    r.order.push_back(c->handle);
    r.Notify(RASCN_Connection, c->handle);
    return c->handle;
}

BOOL EndOtherConnection(HRASCONN h) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.conns.find(h);
    // Refuses dialled connections, whose line only their own thread may release.
    if (it == r.conns.end() || it->second->phase != Phase::External) return FALSE;
    r.conns.erase(it);
    r.order.erase(std::remove(r.order.begin(), r.order.end(), h), r.order.end());
    r.Notify(RASCN_Disconnection, h);
    return TRUE;
}

void HangUpAll() { Reg().HangUpAll(); }

}  // namespace ras
