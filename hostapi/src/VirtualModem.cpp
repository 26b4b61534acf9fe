/*
 * Simulates a 3G data card: it takes its setup from the settings, keeps card and modem memory in a
 * text state file, and lets text commands act as the user's hands and the network. The constructor
 * reads the settings, then Load lays the state file over the factory values and powers up a device
 * that is present; until then Command answers with an error. Command holds the lock while it
 * changes the shared state or passes the words on to the SMS, phone book or call handler. In the
 * store arrays, index 0 is the card and index 1 the modem's own memory.
 */
#include "VirtualModem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "VirtualModemImpl.h"

namespace hostapi::vmodem {

namespace {

// Two lower-case digits per byte, high half first: the byte 0xA7 becomes "a7". Unhex reverses it.
std::string Hex(const void* data, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    auto p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Fails at once unless the text has exactly two characters per byte, so 3 bytes need 6. In
// LoadState this ties a stored record to the size of its struct: a record saved with another size
// is not loaded. Bytes are written as they are decoded, so a false return can leave the output
// partly filled.
bool Unhex(const std::string& s, void* out, size_t n) {
    if (s.size() != n * 2) return false;
    auto p = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < n; ++i) {
        unsigned v;
        if (std::sscanf(s.c_str() + i * 2, "%2x", &v) != 1) return false;
        p[i] = static_cast<unsigned char>(v);
    }
    return true;
}

// Keeps the low byte of each of 16 random draws and returns 32 hex digits, which fit on one line
// of the state file.
std::string RandomSalt() {
    std::random_device rd;
    unsigned char b[16];
    for (auto& c : b) c = static_cast<unsigned char>(rd());
    return Hex(b, sizeof b);
}

}  // namespace

// Takes over the settings without touching the state file, which is left to Load. The delays are
// raised to a lower bound before the cast, since a negative number would otherwise turn into a
// huge unsigned one.
VirtualModem::VirtualModem(Clock& clock, EventBus& bus, const Settings& s, std::string statePath)
    : m_clock(clock), m_bus(bus), m_statePath(std::move(statePath)) {
    m_devicePresent = s.GetInt("Device", "Present", 1) != 0;
    m_radioOn = s.GetInt("Device", "RadioOn", 1) != 0;
    m_modemPort = static_cast<uint32_t>(s.GetInt("Device", "ModemPort", 3));
    m_diagPort = static_cast<uint32_t>(s.GetInt("Device", "DiagPort", 4));
    m_esn = static_cast<uint32_t>(s.GetInt("Device", "Esn", 0x8012A4F1));
    m_firmware = s.Get("Device", "Firmware", "VM-3G 2.10.04");
    m_hardware = s.Get("Device", "Hardware", "VM-3G HW B");

    m_simPresent = s.GetInt("SIM", "Present", 1) != 0;
    m_simStatus = Lower(s.Get("SIM", "Type", "SIM")) == "uim" ? RZ_SIM_STATUS_UIM : RZ_SIM_STATUS_SIM;
    // Tested after Type, so a nonzero RomSim overrides the status chosen above.
    if (s.GetInt("SIM", "RomSim", 0) != 0) m_simStatus = RZ_SIM_STATUS_ROMSIM;
    // The factory PIN, PUK and PIN switch count only as long as the state file has no values of
    // its own, because LoadState lets the file win.
    m_factoryPin = s.Get("SIM", "Pin", "1234");
    m_factoryPuk = s.Get("SIM", "Puk", "12345678");
    m_factoryPinEnabled = s.GetInt("SIM", "PinEnabled", 0) != 0;
    m_imsi = s.Get("SIM", "Imsi", "001010123456789");
    m_sms[0].capacity = Cap(s.GetInt("SIM", "SmsCapacity", 20));
    m_pb[0].capacity = Cap(s.GetInt("SIM", "PbCapacity", 250));
    // Keeps the limit between 1 and 66: a setting of 0 becomes 1 and 200 becomes 66.
    m_pb[0].nameMax = static_cast<uint32_t>(std::clamp<int64_t>(s.GetInt("SIM", "PbNameMax", 14), 1, 66));
    m_pb[0].numberMax = static_cast<uint32_t>(std::clamp<int64_t>(s.GetInt("SIM", "PbNumberMax", 20), 1, 32));
    m_sms[1].capacity = Cap(s.GetInt("Modem", "SmsCapacity", 100));
    m_pb[1].capacity = Cap(s.GetInt("Modem", "PbCapacity", 500));
    m_pb[1].nameMax = static_cast<uint32_t>(std::clamp<int64_t>(s.GetInt("Modem", "PbNameMax", 30), 1, 66));
    m_pb[1].numberMax = static_cast<uint32_t>(std::clamp<int64_t>(s.GetInt("Modem", "PbNumberMax", 32), 1, 32));
    m_sms[1].base = m_pb[1].base = kNvBase;

    m_srvWanted = static_cast<uint32_t>(s.GetInt("Network", "Service", 2));
    m_sysModeWanted = static_cast<uint32_t>(s.GetInt("Network", "SystemMode", RZ_SYSMODE_WCDMA));
    m_roaming = s.GetInt("Network", "Roaming", 0) != 0;
    m_domain = static_cast<uint32_t>(s.GetInt("Network", "Domain", RZ_SRV_DOMAIN_CS_PS));
    m_plmnId = s.Get("Network", "PlmnId", "00101");
    m_operator = s.Get("Network", "Operator", "Virtual Net");
    m_level = static_cast<int>(std::clamp<int64_t>(s.GetInt("Network", "SignalLevel", 80), 0, 100));
    m_levelMin = static_cast<int>(std::clamp<int64_t>(s.GetInt("Network", "SignalMin", 40), 0, 100));
    // m_levelMin is the lower bound here, so it has to be read first. With SignalMin 60 and
    // SignalMax 50 the maximum becomes 60, and the range cannot turn upside down.
    m_levelMax = static_cast<int>(std::clamp<int64_t>(s.GetInt("Network", "SignalMax", 100), m_levelMin, 100));
    m_signalPeriod = static_cast<uint64_t>(std::max<int64_t>(0, s.GetInt("Network", "SignalPeriodMs", 5000)));

    m_factorySc = s.Get("Sms", "ServiceCentre", "+10000000000");
    m_sendDelay = static_cast<uint64_t>(std::max<int64_t>(0, s.GetInt("Sms", "SendDelayMs", 1500)));
    // An index into the stores: any text other than "sim" selects the modem's memory.
    m_incomingStore = Lower(s.Get("Sms", "IncomingStore", "NV")) == "sim" ? 0 : 1;
    m_smsNumberMax = static_cast<size_t>(std::clamp<int64_t>(s.GetInt("Sms", "NumberMax", 20), 1, 53));

    m_autoAnswer = Lower(s.Get("Call", "RemoteAnswer", "auto")) != "manual";
    m_answerDelay = static_cast<uint64_t>(std::max<int64_t>(0, s.GetInt("Call", "AnswerDelayMs", 2000)));
    m_ringTimeout = static_cast<uint64_t>(std::max<int64_t>(1, s.GetInt("Call", "RingTimeoutMs", 30000)));
    m_busyNumbers = s.GetList("Call", "BusyNumbers", "");
    m_noAnswerNumbers = s.GetList("Call", "NoAnswerNumbers", "");
    m_emergency = s.GetList("Call", "Emergency", "112;911;110;119;120");
    // GetEmergencyList copies the whole list into an array of RZ_EMERGENCY_MAX entries, so a
    // longer list would run past its end.
    if (m_emergency.size() > RZ_EMERGENCY_MAX) m_emergency.resize(RZ_EMERGENCY_MAX);
    m_otasp = s.GetList("Call", "Otasp", "*228");
    m_callNumberMax = static_cast<size_t>(std::clamp<int64_t>(s.GetInt("Call", "NumberMax", 32), 1, 32));
    m_minLock = static_cast<uint32_t>(s.GetInt("Call", "MinLock", RZ_MINLOCK_NORMAL));
    m_callStep = static_cast<uint64_t>(std::max<int64_t>(0, s.GetInt("Call", "StepMs", kCallStepMs)));

    m_volumeMax = static_cast<uint8_t>(std::clamp<int64_t>(s.GetInt("Volume", "Max", 5), 1, 255));
    m_volume[RZ_VOLUME_ALERT] = Vol(s.GetInt("Volume", "Alert", 2));
    m_volume[1] = m_volumeMax;
    m_volume[RZ_VOLUME_EARPIECE] = Vol(s.GetInt("Volume", "Earpiece", 3));
    m_volume[RZ_VOLUME_MIC] = Vol(s.GetInt("Volume", "Mic", 5));

    m_upRate = static_cast<uint32_t>(s.GetInt("Data", "UpRate", 2000));
    m_downRate = static_cast<uint32_t>(s.GetInt("Data", "DownRate", 12000));
    m_upCeiling = static_cast<uint32_t>(s.GetInt("Data", "UpCeiling", 64000));
    m_downCeiling = static_cast<uint32_t>(s.GetInt("Data", "DownCeiling", 384000));
}

// A second call while loaded changes nothing and also returns 0. The state file is read before
// PowerUp, so that the device starts with its stored PIN state and memories.
uint32_t VirtualModem::Load() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_loaded) return 0;
    LoadState();
    m_loaded = true;
    if (m_devicePresent) PowerUp(true);
    return 0;
}

// From here on Command answers with an error until Load runs again, and that Load reads the state
// file afresh. Nothing is saved at this point.
void VirtualModem::Shutdown() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ++m_gen;
    m_loaded = false;
}

// The first word picks the branch and the second usually the action, both without regard to case.
// A branch that does not recognise its arguments falls through to "ERR bad arguments" at the end,
// while an unknown first word gets its own error. Missing words read as empty strings, so the
// branches can test them without checking the count.
std::string VirtualModem::Command(const std::vector<std::string>& w) {
    Lock l(this);
    if (!m_loaded) return "ERR not loaded (RZAPILoad)";
    auto arg = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
    auto num = [&](size_t i, int64_t& v) { return ParseInt(arg(i), v); };
    const std::string cmd = Lower(arg(0)), sub = Lower(arg(1));
    int64_t v = 0;
    if (cmd == "status") return "OK " + StatusLine();
    if (cmd == "device") {
        if (sub == "remove") return m_devicePresent ? (RemoveLocked(), "OK") : "ERR no device";
        if (sub == "insert") return !m_devicePresent ? (InsertLocked(), "OK") : "ERR device present";
    } else if (cmd == "radio") {
        if (!m_devicePresent) return "ERR no device";
        if (sub == "off") return RadioOffLocked(), "OK";
        if (sub == "on") return RadioOnLocked(), "OK";
    } else if (cmd == "sim") {
        if (sub == "remove") return SimPresentLocked(false) ? "OK" : "ERR no SIM";
        if (sub == "insert") return SimPresentLocked(true) ? "OK" : "ERR SIM present or no device";
    } else if (cmd == "signal") {
        if (sub == "lost") return SignalLostLocked(true), "OK";
        if (sub == "back") return SignalLostLocked(false), "OK";
        if (num(1, v) && v >= 0 && v <= 100) return SetLevelLocked(static_cast<int>(v)), "OK";
    } else if (cmd == "service") {
        if (num(1, v) && v >= 0 && v <= 2) {
            m_srvWanted = static_cast<uint32_t>(v);
            // The wanted service level is remembered in any case, but applied now only if the
            // radio is up and the signal is not lost.
            if (Radio() && !m_signalLost) SetServiceLocked(m_srvWanted);
            return "OK";
        }
    } else if (cmd == "mode") {
        if (num(1, v) && v >= 0) {
            m_sysModeWanted = static_cast<uint32_t>(v);
            // Without service just the wanted mode changes; m_sysMode stays as it is and no event
            // goes out.
            if (m_srv != RZ_SRV_STATUS_NONE) {
                m_sysMode = m_sysModeWanted;
                EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SYS_MODE, m_sysMode);
            }
            return "OK";
        }
    } else if (cmd == "roam") {
        if (sub == "on" || sub == "off") {
            m_roaming = sub == "on";
            EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_ROAM_STATE, m_roaming ? 1 : 0);
            return "OK";
        }
    } else if (cmd == "operator") {
        if (w.size() >= 3) {
            m_plmnId = w[1];
            m_operator = Join(w, 2);
            SPlmnType p = Plmn();
            Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_PLMN_ID, &p, sizeof p);
            return "OK";
        }
    } else if (cmd == "minlock") {
        if (num(1, v) && v >= 1 && v <= 4) {
            m_minLock = static_cast<uint32_t>(v);
            EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_MIN_LOCK, m_minLock);
            return "OK";
        }
    } else if (cmd == "sms") {
        return SmsCommand(w);
    } else if (cmd == "pb") {
        return PbCommand(w);
    } else if (cmd == "call") {
        return CallCommand(w);
    } else if (cmd == "data") {
        if (sub == "up" || sub == "down") {
            uint32_t e = DataLinkLocked(sub == "up");
            return e ? "ERR " + std::to_string(e) : "OK";
        }
        if (sub == "dormant") {
            // Only a connected link can go dormant, so a second "data dormant" in a row is an
            // error.
            if (m_dsState != RZ_DS_STATE_CONNECTED) return "ERR no data link";
            m_dsState = RZ_DS_STATE_DORMANT;
            EmitU32(RZ_GROUP_DS, RZ_DS_EVENT_DS_STATE, m_dsState);
            return "OK";
        }
    } else if (cmd == "store") {
        // Arms a store to fail: "store nv fail 3 7" sets failCount 3 and failCode 7 on the modem's
        // store. Without the last number the code is RZ_ERR_DEVICE_BUSY, and a count of 0 is
        // accepted too.
        if ((sub == "sim" || sub == "nv") && Lower(arg(2)) == "fail" && num(3, v) && v >= 0) {
            int64_t code = RZ_ERR_DEVICE_BUSY;
            if (w.size() > 4 && !num(4, code)) return "ERR bad code";
            SmsStore& st = m_sms[sub == "sim" ? 0 : 1];
            st.failCount = static_cast<uint32_t>(v);
            st.failCode = static_cast<uint32_t>(code);
            return "OK";
        }
    } else if (cmd == "busy") {
        if (num(1, v) && v >= 0) {
            m_busy = static_cast<uint32_t>(v);
            return "OK";
        }
    } else {
        return "ERR unknown command (try help)";
    }
    return "ERR bad arguments";
}

std::string VirtualModem::DtmfLog() {
    Lock l(this);
    return m_dtmfLog;
}

// Takes no lock itself; Command calls it with the lock held. Stores are shown as used/capacity, so
// 3 messages in a store for 100 read "3/100".
std::string VirtualModem::StatusLine() const {
    std::string s = "device=" + std::string(m_devicePresent ? "present" : "absent");
    s += " radio=" + std::string(m_radioOn ? "on" : "off");
    s += " sim=" + std::to_string(SimStatusValue());
    s += " pin=" + std::to_string(PinStatus()) + (m_pinVerified ? "/verified" : "");
    s += " pinleft=" + std::to_string(m_pinLeft) + " pukleft=" + std::to_string(m_pukLeft);
    s += " service=" + std::to_string(m_srv) + " mode=" + std::to_string(m_sysMode);
    // Reports 0 while there is no service, although m_level keeps its value.
    s += " signal=" + std::to_string(m_srv ? m_level : 0);
    s += " smssim=" + std::to_string(m_sms[0].items.size()) + "/" + std::to_string(m_sms[0].capacity);
    s += " smsnv=" + std::to_string(m_sms[1].items.size()) + "/" + std::to_string(m_sms[1].capacity);
    s += " pbsim=" + std::to_string(m_pb[0].items.size()) + "/" + std::to_string(m_pb[0].capacity);
    s += " pbnv=" + std::to_string(m_pb[1].items.size()) + "/" + std::to_string(m_pb[1].capacity);
    s += " calls=" + std::to_string(m_calls.size()) + " ds=" + std::to_string(m_dsState);
    return s;
}

// Sets factory values first and then lets each recognised line of the file replace one, so a key
// missing from the file keeps its default. Once PinHash is in the file, a new Pin in the settings
// therefore has no effect. The stored tries left are clamped to 0 up to the allowed number.
void VirtualModem::LoadState() {
    m_salt = RandomSalt();
    m_pinHash = Hash(m_factoryPin.c_str());
    m_pukHash = Hash(m_factoryPuk.c_str());
    m_pinEnabled = m_factoryPinEnabled;
    m_sc = m_factorySc;
    m_smsConfig = {};
    m_smsConfig.byFlag = 1;
    m_smsConfig.dwValidity = 86400;
    std::ifstream in(m_statePath);
    // A file that cannot be opened counts as a first run: the factory values are written out at
    // once, which also fixes the new salt together with its hashes.
    if (!in) {
        SaveState();
        return;
    }
    std::string line, section;
    int64_t v;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        // Also guards the front() and back() calls below, which need a non-empty string.
        if (t.empty() || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            section = Lower(t.substr(1, t.size() - 2));
            continue;
        }
        // Splits at the first '=', so a value may itself contain one.
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
        // Lines before the first header or under an unknown section get -1 and are skipped.
        int store = section == "sim" ? 0 : section == "modem" ? 1 : -1;
        if (store < 0) continue;
        // The number after the dot is the entry's index: "Sms.5" under [Modem] fills
        // m_sms[1].items[5]. Keys are matched with their exact case, unlike section names.
        if (key.rfind("Sms.", 0) == 0 && ParseInt(key.substr(4), v)) {
            SSmsMsgType m;
            if (Unhex(value, &m, sizeof m)) m_sms[store].items[static_cast<uint32_t>(v)] = m;
        } else if (key.rfind("Pb.", 0) == 0 && ParseInt(key.substr(3), v)) {
            SPbItemType p;
            if (Unhex(value, &p, sizeof p)) m_pb[store].items[static_cast<uint32_t>(v)] = p;
        } else if (store == 0 && key == "Salt") m_salt = value;
        else if (store == 0 && key == "PinHash") m_pinHash = value;
        else if (store == 0 && key == "PukHash") m_pukHash = value;
        else if (store == 0 && key == "PinEnabled" && ParseInt(value, v)) m_pinEnabled = v != 0;
        else if (store == 0 && key == "PinLeft" && ParseInt(value, v)) m_pinLeft = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, kPinTries));
        else if (store == 0 && key == "PukLeft" && ParseInt(value, v)) m_pukLeft = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, kPukTries));
        else if (store == 0 && key == "ServiceCentre") m_sc = value;
        else if (store == 0 && key == "SmsConfig") Unhex(value, &m_smsConfig, sizeof m_smsConfig);
        else if (store == 1 && key == "Bearer" && ParseInt(value, v)) m_bearer = static_cast<uint32_t>(v);
        else if (store == 1 && key == "TotalSeconds" && ParseInt(value, v)) m_totalSeconds = static_cast<uint32_t>(v);
        else if (store == 1 && key == "TotalSent" && ParseInt(value, v)) m_totalUp = static_cast<uint64_t>(v);
        else if (store == 1 && key == "TotalReceived" && ParseInt(value, v)) m_totalDown = static_cast<uint64_t>(v);
    }
    // Entries beyond a store's (smaller) capacity stay readable but the
    // store counts as full until they are deleted.
}

// Writes the complete state to a temporary file beside the real one and then renames it over the
// old file, so a failed write does not leave a half-written state file. With an empty path the
// state lives in memory only. Key names must match those LoadState looks for.
void VirtualModem::SaveState() {
    if (m_statePath.empty()) return;
    std::string tmp = m_statePath + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return;
        // The mode is set while the file is still empty, so hashes, messages and phone book
        // entries are written to a file that only its owner can open.
        chmod(tmp.c_str(), 0600);
        out << "# Virtual card and modem memory, written by HostAPI.so\n[SIM]\n";
        out << "Salt=" << m_salt << "\nPinHash=" << m_pinHash << "\nPukHash=" << m_pukHash << "\n";
        out << "PinEnabled=" << (m_pinEnabled ? 1 : 0) << "\nPinLeft=" << m_pinLeft << "\nPukLeft=" << m_pukLeft
            << "\n";
        out << "ServiceCentre=" << m_sc << "\nSmsConfig=" << Hex(&m_smsConfig, sizeof m_smsConfig) << "\n";
        // Records are saved as the raw bytes of their structs, so changing a struct's layout
        // changes what older files mean.
        for (auto& [i, m] : m_sms[0].items) out << "Sms." << i << "=" << Hex(&m, sizeof m) << "\n";
        for (auto& [i, p] : m_pb[0].items) out << "Pb." << i << "=" << Hex(&p, sizeof p) << "\n";
        out << "[Modem]\nBearer=" << m_bearer << "\nTotalSeconds=" << m_totalSeconds << "\nTotalSent=" << m_totalUp
            << "\nTotalReceived=" << m_totalDown << "\n";
        for (auto& [i, m] : m_sms[1].items) out << "Sms." << i << "=" << Hex(&m, sizeof m) << "\n";
        for (auto& [i, p] : m_pb[1].items) out << "Pb." << i << "=" << Hex(&p, sizeof p) << "\n";
        // Leaving here, for example on a full disk, skips the rename and keeps the previous state
        // file. Otherwise the end of this block closes the stream before the rename.
        if (!out.flush()) return;
    }
    std::rename(tmp.c_str(), m_statePath.c_str());
}

}  // namespace hostapi::vmodem

namespace hostapi {

// The modem comes back with its settings applied but not yet loaded; Load has to run before it
// accepts commands.
std::unique_ptr<IModemBackend> MakeVirtualModem(Clock& clock, EventBus& bus, const Settings& settings,
                                                const std::string& statePath) {
    return std::make_unique<vmodem::VirtualModem>(clock, bus, settings, statePath);
}

}  // namespace hostapi
