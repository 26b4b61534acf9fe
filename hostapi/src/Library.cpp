/*
 * Owns the single Library object behind the exported API: a modem backend, its clock and event
 * bus, and optionally a port and a control socket. Get creates the object, Load builds the parts
 * from settings, and Shutdown takes them apart in a fixed order. Execute answers some text
 * commands itself and hands the rest to the modem, while SyncPort makes the port follow the device
 * state. m_mutex guards the shared pointers, fault plans, counters and lists; it is released
 * before the modem or port is asked to act, since the port's callback takes it again.
 */
#include "Library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ControlLine.h"
#include "ControlServer.h"
#include "ModemPort.h"
#include "Settings.h"
#include "VirtualModem.h"

namespace hostapi {

namespace {

// Atomic so that Get can return an existing object without locking; g_createMutex only serialises
// creation.
std::atomic<Library*> g_library{nullptr};
std::mutex g_createMutex;

// Gives the group an event id is posted under, or -1 for an unknown id, which Execute rejects.
// Named ids are decided first, then the inclusive ranges: 50045, if not named in the switch, lands
// in RZ_GROUP_SMS.
int GroupOfEvent(uint32_t id) {
    switch (id) {
        case RZ_DEV_EVENT_MS_AVAILABLE: case RZ_DEV_EVENT_MS_UNAVAILABLE:
        case RZ_DEV_EVENT_DEVICE_INSERT: case RZ_DEV_EVENT_DEVICE_REJECT: return RZ_GROUP_DEV;
        case RZ_PBM_EVENT_READY: case RZ_PBM_EVENT_READY_EX: return RZ_GROUP_PB;
        case RZ_DS_EVENT_CUR_TRAFFIC: case RZ_DS_EVENT_DS_STATE: return RZ_GROUP_DS;
        case RZ_SRV_EVENT_MIN_LOCK: return RZ_GROUP_SRV;
        case RZ_CALL_EVENT_DISPLAY_INFO_ID: return RZ_GROUP_CM;
        default: break;
    }
    if (id >= 50050 && id <= 50060) return RZ_GROUP_SRV;
    if (id >= 50040 && id <= 50048) return RZ_GROUP_SMS;
    if (id >= 50019 && id <= 50025) return RZ_GROUP_CM;
    return -1;
}

// Begins with OK because Execute returns it unchanged as the reply to "help".
const char* kHelp =
    "OK commands: status | device remove|insert | radio off|on | sim remove|insert | signal <0-100>|lost|back"
    " | service <0-2> | mode <n> | roam on|off | operator <plmn> <name> | minlock <1-4>"
    " | sms in [sim|nv] [gsm|ucs2|8bit|ansi] [parts <n>|part <i>/<n>] [report|readreport|unknown|vm <count>"
    "|vmtext <count>|type <n>] [read] [time none|<y-m-d> <h:m:s>] [priority <n>] [privacy <n>] <number> <text>"
    " | sms flood <n> [sim|nv] [number] | sms result <code>|cause <n>|never|late <ms> [code]"
    " | sms store sim|nv [capacity <n>|notready|ready] | sms config [set report|class|privacy|validity|sc <v>]"
    " | pb sim|nv list|empty|fill <n> [name]|add <number> <name>|capacity <n>|namemax <n>|numbermax <n>"
    "|notready|ready|fail <n> [code] | pb otasp [number...]"
    " | call in|waiting|second <number> [withheld|unavailable] | call up <number> [seconds]"
    " | call answer|hangup|busy|noanswer|notify [handle] | call display <count> <text>"
    " | call emergency|otasp [<numbers...>|none] | call step [<ms>] | call list | data up|down|dormant"
    " | fail <Export> [call] <n> [code] | lists | calls <Export> | store sim|nv fail <n> [code] | busy <n> | timescale <x> | advance <ms>"
    " | event <id> [hex] | device disable|enable | port status|next <result> [n]|clear|delay <ms>|drop";

}  // namespace

// Stop the threads before the code they run goes away.
__attribute__((destructor)) static void UnloadLibrary() { Library::Destroy(); }

// The pointer is read again under the mutex because another thread may have created the object
// between the first read and the lock. A reference obtained here is valid only until Destroy; a
// later Get makes a new object.
Library& Library::Get() {
    Library* lib = g_library.load(std::memory_order_acquire);
    if (lib) return *lib;
    std::lock_guard<std::mutex> lock(g_createMutex);
    lib = g_library.load();
    if (!lib) {
        lib = new Library();
        g_library.store(lib, std::memory_order_release);
    }
    return *lib;
}

// The exchange hands the pointer to one caller only, so a repeated call deletes null, which does
// nothing.
void Library::Destroy() {
    Library* lib = g_library.exchange(nullptr);
    delete lib;
}

Library::Library() : m_bus(std::make_unique<EventBus>()) {}

// The bus goes last: the modem was given a reference to it, and Shutdown still clears it.
Library::~Library() {
    Shutdown();
    m_bus.reset();
}

// Looks up the address of a function in this module, so the result is the library's own directory
// rather than the host program's. "/opt/x/lib.so" gives "/opt/x"; a name without a slash, or a
// failed lookup, gives ".".
std::string Library::ModuleDir() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&UnloadLibrary), &info) == 0 || info.dli_fname == nullptr) return ".";
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Counts the call and returns the planned fault code, or 0 to proceed. Skipped calls are used up
// before failing ones: after FailCall(name, 3, code) two calls return 0, the third returns code
// and the fourth returns 0 again.
uint32_t Library::Enter(const char* name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts[name];
    auto it = m_faults.find(name);
    if (it == m_faults.end() || it->second.count == 0) return 0;
    if (it->second.skip > 0) {
        --it->second.skip;
        return 0;
    }
    --it->second.count;
    return it->second.code;
}

// Returns a shared copy, so the backend stays alive for a caller that is still using it while
// Shutdown drops m_modem. Null when not loaded.
std::shared_ptr<IModemBackend> Library::Modem() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modem;
}

// Refused once loaded, because Load reads the paths only while building the modem. Null becomes
// empty, which makes Load fall back to its other sources.
bool Library::SetFiles(const char* settings, const char* state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_modem) return false;
    m_settingsPath = settings ? settings : "";
    m_statePath = state ? state : "";
    return true;
}

// Does nothing and returns 0 if a modem already exists. Otherwise the result is that of the
// modem's own Load; a port or socket that cannot start is only logged.
uint32_t Library::Load() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_modem) return 0;
    std::string dir = ModuleDir();
    // A path from SetFiles wins, then a non-empty environment variable, then the file beside the
    // module.
    std::string settingsPath = m_settingsPath;
    if (settingsPath.empty()) {
        const char* env = std::getenv("NKDM_HOSTAPI_INI");
        settingsPath = env && *env ? env : dir + "/HostAPI.ini";
    }
    Settings settings;
    settings.Load(settingsPath);  // a missing file leaves the defaults
    std::string statePath = m_statePath;
    if (statePath.empty()) {
        const char* env = std::getenv("NKDM_HOSTAPI_STATE");
        // An absolute name is used as it stands; a relative one is placed in the module directory.
        // The environment variable overrides both.
        std::string name = settings.Get("Device", "StateFile", "HostAPI.state");
        statePath = env && *env ? env : (name.front() == '/' ? name : dir + "/" + name);
    }
    m_clock.SetScale(settings.GetDouble("Device", "TimeScale", 1.0));
    m_clock.Start();
    auto modem = std::shared_ptr<IModemBackend>(MakeVirtualModem(m_clock, *m_bus, settings, statePath));
    m_modem = modem;
    bool socket = settings.GetInt("Device", "ControlSocket", 1) != 0;
    m_friendlyName = settings.Get("Device", "FriendlyName", "KESTRO Data Card Modem");
    m_hardwareIds = settings.GetList("Device", "HardwareIds", "USB\\VID_7A3C&PID_1001&MI_00;USB\\VID_7A3C&PID_1001");
    m_enabled = true;
    if (settings.GetInt("Device", "PortPty", 1) != 0) {
        ModemPortConfig config;
        config.number = static_cast<uint32_t>(settings.GetInt("Device", "ModemPort", 3));
        // Clamped before the unsigned cast, so -5 becomes 0 instead of a huge delay.
        config.dialDelayMs = static_cast<uint64_t>(std::max<int64_t>(0, settings.GetInt("Port", "DialDelayMs", 300)));
        config.busyNumbers = settings.GetList("Port", "BusyNumbers", "");
        config.noAnswerNumbers = settings.GetList("Port", "NoAnswerNumbers", "");
        // The port gets a callback instead of a modem pointer, so it does not keep the backend
        // alive and gets null once Shutdown has taken m_modem.
        m_port = std::make_unique<ModemPort>(m_clock, [this] { return Modem(); }, config);
    }
    // SyncPort and Modem() lock m_mutex themselves, and it is not recursive: holding it past here
    // would deadlock.
    lock.unlock();
    uint32_t err = modem->Load();
    SyncPort();
    if (socket) {
        auto server = std::make_unique<ControlServer>([this](const std::string& line) { return Execute(line); });
        // Started without the lock, as its handler runs Execute, which needs m_mutex. A server
        // that fails to start is destroyed at the end of this block.
        if (server->Start()) {
            lock.lock();
            m_control = std::move(server);
        } else {
            Log("control socket not available");
        }
    }
    return err;
}

// Members are moved out under the lock and torn down outside it, so a command still running in
// Execute can take m_mutex and finish. A second call finds the pointers empty and skips them.
void Library::Shutdown() {
    std::unique_ptr<ControlServer> control;
    std::shared_ptr<IModemBackend> modem;
    std::unique_ptr<ModemPort> port;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        port = std::move(m_port);
        control = std::move(m_control);
        modem = std::move(m_modem);
        // Lists not yet released are freed here, so callers must not use them after Shutdown.
        for (uint32_t* list : m_lists) delete[] list;
        m_lists.clear();
        m_faults.clear();
    }
    // The control server goes first, while the port and modem its commands act on still exist.
    control.reset();
    if (port) port->Close();
    if (modem) modem->Shutdown();
    m_clock.Stop();
    port.reset();  // after the clock: no dial step of it can still run
    if (m_bus) m_bus->Clear();
}

std::string Library::SocketPath() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_control ? m_control->Path() : std::string();
}

// Replaces any earlier plan for this name, including one from FailCall. A count of 0 cancels it.
void Library::FailNext(const std::string& name, uint32_t count, uint32_t code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[name] = {count, code, 0};
}

// Counts from 1, starting at the next call: nth 3 is stored as skip 2, count 1. An nth of 0 stores
// count 0, so nothing fails.
void Library::FailCall(const std::string& name, uint32_t nth, uint32_t code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[name] = {nth > 0 ? 1u : 0u, code, nth > 0 ? nth - 1 : 0};
}

uint32_t Library::CallCount(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Uses find because operator[] would add an entry for a name never called.
    auto it = m_counts.find(name);
    return it == m_counts.end() ? 0 : it->second;
}

// The array is zero-filled and stays registered until ReleaseList or Shutdown frees it. A count of
// 0 still allocates one element.
uint32_t* Library::NewList(size_t count) {
    auto* list = new uint32_t[count ? count : 1]();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lists.insert(list);
    return list;
}

// Erasing from the set comes first and serves as the check: a null, foreign or already released
// pointer is not in it, so false is returned and nothing is deleted.
bool Library::ReleaseList(uint32_t* list) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_lists.erase(list) == 0) return false;
    delete[] list;
    return true;
}

uint32_t Library::OpenLists() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<uint32_t>(m_lists.size());
}

// The variable only has to exist; even an empty value turns the output on.
void Library::Log(const std::string& text) {
    // Codes and PINs never reach this text.
    if (m_debugView || std::getenv("NKDM_HOSTAPI_TRACE")) std::fprintf(stderr, "HostAPI: %s\n", text.c_str());
}

// Commands up to "event" work without a loaded modem; those after it need one. The command word is
// case-insensitive, but export names are matched as typed.
std::string Library::Execute(const std::string& line) {
    const std::vector<std::string> w = ControlWords(line);
    if (w.empty()) return "ERR empty command";
    std::string cmd = Lower(w[0]);
    int64_t a = 0, b = 0, c = 0;
    if (cmd == "help") return kHelp;
    if (cmd == "fail") {
        // fail <Export> <n> [code]: the next n calls; fail <Export> call <n> [code]: the n-th only
        bool nth = w.size() > 2 && Lower(w[2]) == "call";
        // Index of the count: in "fail X 2 7" it is word 2 and the code word 3; with "call" in
        // between, both move up by one.
        size_t at = nth ? 3 : 2;
        if (w.size() <= at || !ParseInt(w[at], b) || b < 0) return "ERR usage: fail <Export> [call] <n> [code]";
        c = RZ_ERR_DEVICE_BUSY;
        if (w.size() > at + 1 && !ParseInt(w[at + 1], c)) return "ERR bad code";
        if (nth) FailCall(w[1], static_cast<uint32_t>(b), static_cast<uint32_t>(c));
        else FailNext(w[1], static_cast<uint32_t>(b), static_cast<uint32_t>(c));
        return "OK";
    }
    if (cmd == "lists") return "OK " + std::to_string(OpenLists()) + " open";
    if (cmd == "calls" && w.size() > 1) return "OK " + std::to_string(CallCount(w[1]));
    if (cmd == "timescale") {
        // A missing argument becomes -1 and so fails the same check as a negative scale.
        double scale = w.size() > 1 ? std::strtod(w[1].c_str(), nullptr) : -1;
        if (scale < 0) return "ERR usage: timescale <x>";
        m_clock.SetScale(scale);
        return "OK";
    }
    if (cmd == "advance") {
        if (w.size() < 2 || !ParseInt(w[1], a) || a < 0) return "ERR usage: advance <ms>";
        m_clock.Advance(static_cast<uint64_t>(a));
        return "OK";
    }
    if (cmd == "event") {
        if (w.size() < 2 || !ParseInt(w[1], a) || GroupOfEvent(static_cast<uint32_t>(a)) < 0)
            return "ERR usage: event <id> [hex bytes]";
        std::string hex;
        // Bytes may be split over several words: "01 02ff" joins to "0102ff", three bytes.
        for (size_t i = 2; i < w.size(); ++i) hex += w[i];
        if (hex.size() % 2) return "ERR odd hex";
        std::vector<unsigned char> data;
        if (!ParseHexBytes(hex, data)) return "ERR bad hex";
        m_bus->Post(static_cast<uint32_t>(GroupOfEvent(static_cast<uint32_t>(a))), static_cast<uint32_t>(a),
                    data.data(), static_cast<uint32_t>(data.size()));
        return "OK";
    }
    auto modem = Modem();
    if (!modem) return "ERR not loaded (RZAPILoad)";
    if (cmd == "port") {
        ModemPort* port;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Only the pointer is read under the lock; Command runs outside it because the port
            // may call back into Modem().
            port = m_port.get();
        }
        return port ? port->Command(w) : "ERR no modem port";
    }
    if (cmd == "device" && w.size() > 1 && (Lower(w[1]) == "disable" || Lower(w[1]) == "enable")) {
        // As the system disables a device: the modem and its port go away
        // until it is enabled again.
        bool enable = Lower(w[1]) == "enable";
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Repeating the current state is a plain OK and sends nothing to the modem.
            if (m_enabled == enable) return "OK";
            m_enabled = enable;
        }
        uint32_t status = RZ_DEV_STATUS_ABSENT;
        modem->GetDevStatus(&status);
        // Remove is sent only if the device is present, while enabling always inserts, so a device
        // removed before it was disabled comes back on enable.
        if (!enable && status == RZ_DEV_STATUS_PRESENT) modem->Command({"device", "remove"});
        if (enable) modem->Command({"device", "insert"});
        SyncPort();
        return "OK";
    }
    // While disabled, a plain insert is refused so that it cannot bring the device back; only
    // "device enable" does.
    if (cmd == "device" && w.size() > 1 && Lower(w[1]) == "insert") {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_enabled) return "ERR device disabled";
    }
    std::string reply = modem->Command(w);
    // Any device command may have changed presence, so the port is brought into line before the
    // reply is returned.
    if (cmd == "device") SyncPort();
    return reply;
}

// Opens the port when the device is both enabled and present, and closes it otherwise. Must be
// called without m_mutex held. Does nothing when there is no port or no modem.
void Library::SyncPort() {
    ModemPort* port;
    bool enabled;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        port = m_port.get();
        enabled = m_enabled;
    }
    auto modem = Modem();
    if (!port || !modem) return;
    uint32_t status = RZ_DEV_STATUS_ABSENT;
    modem->GetDevStatus(&status);
    if (enabled && status == RZ_DEV_STATUS_PRESENT) {
        if (!port->Open()) Log("modem port not available");
    } else {
        port->Close();
    }
}

// Before Load only the stored names and the enabled flag are filled in; the rest keeps its
// defaults. The modem is queried outside the lock.
Library::DeviceInfo Library::GetDeviceInfo() {
    DeviceInfo info;
    auto modem = Modem();
    ModemPort* port;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        info.friendlyName = m_friendlyName;
        info.hardwareIds = m_hardwareIds;
        info.enabled = m_enabled;
        port = m_port.get();
    }
    if (!modem) return info;
    uint32_t status = RZ_DEV_STATUS_ABSENT;
    modem->GetDevStatus(&status);
    // A disabled device is still plugged in.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Disabling removes the device from the modem, so its status alone would read absent; the
        // flag makes the result present but not enabled.
        info.present = status == RZ_DEV_STATUS_PRESENT || !m_enabled;
    }
    uint32_t number = 0;
    // On failure info.port keeps its default.
    if (modem->GetCommPort(false, &number) == 0) info.port = number;
    // The link path is preferred; the port's own path is used when there is no link.
    if (port) info.portPath = port->LinkPath().empty() ? port->Path() : port->LinkPath();
    return info;
}

}  // namespace hostapi
