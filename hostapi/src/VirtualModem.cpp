#include "VirtualModem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>

#include "Sha256.h"

namespace hostapi {

namespace {

constexpr uint32_t kPinTries = 3;
constexpr uint32_t kPukTries = 10;
constexpr uint32_t kNvBase = 10000;  // modem-memory indexes start above it
constexpr uint32_t kMaxCapacity = 9999;

// Delays of the modem's own steps, in virtual milliseconds.
constexpr uint64_t kStepMs = 200;
constexpr uint64_t kCallStepMs = 300;
constexpr uint64_t kResetMs = 3000;
constexpr uint64_t kTrafficTickMs = 1000;

struct SmsStore {
    std::map<uint32_t, SSmsMsgType> items;
    uint32_t capacity = 0;
    uint32_t base = 0;
    uint32_t failCount = 0;
    uint32_t failCode = 0;
};

struct PbStore {
    std::map<uint32_t, SPbItemType> items;
    uint32_t capacity = 0;
    uint32_t base = 0;
    uint32_t nameMax = 0;
    uint32_t numberMax = 0;
};

enum class CallState { Dialing, Alerting, Talking, Incoming, Waiting };

struct Call {
    uint32_t handle = 0;
    bool outgoing = false;
    std::string number;
    uint8_t presentation = 0;
    uint32_t type = RZ_CALL_TYPE_NORMAL;
    CallState state = CallState::Dialing;
    uint64_t connectedAt = 0;
    uint64_t timer = 0;  // pending far-end step
};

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

void CopyText(char* dst, size_t size, const std::string& src) {
    std::memset(dst, 0, size);
    std::memcpy(dst, src.data(), std::min(src.size(), size - 1));
}

std::string TextOf(const char* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != '\0') ++n;
    return std::string(s, n);
}

bool ValidNumber(const std::string& n) {
    if (n.empty()) return false;
    return n.find_first_not_of("0123456789*#+") == std::string::npos;
}

bool ValidCode(const char* code) {
    if (code == nullptr) return false;
    size_t n = std::strlen(code);
    if (n < 4 || n > 8) return false;
    return std::string(code).find_first_not_of("0123456789") == std::string::npos;
}

std::string RandomSalt() {
    std::random_device rd;
    unsigned char b[16];
    for (auto& c : b) c = static_cast<unsigned char>(rd());
    return Hex(b, sizeof b);
}

// UTF-8 text to the fields of a received message: 8-bit when it is plain
// ASCII, else big-endian UCS-2.
void FillContent(SSmsMsgType& m, const std::string& utf8) {
    bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
    std::memset(m.abyData, 0, sizeof m.abyData);
    if (ascii) {
        m.byCoding = 3;
        m.dwDataLen = static_cast<uint32_t>(std::min(utf8.size(), sizeof m.abyData));
        std::memcpy(m.abyData, utf8.data(), m.dwDataLen);
        return;
    }
    m.byCoding = 1;
    uint32_t len = 0;
    for (size_t i = 0; i < utf8.size() && len + 2 <= sizeof m.abyData;) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        i += 1 + extra;
        if (cp > 0xFFFF) cp = '?';
        m.abyData[len++] = static_cast<uint8_t>(cp >> 8);
        m.abyData[len++] = static_cast<uint8_t>(cp);
    }
    m.dwDataLen = len;
}

void NowStamp(SSmsTimeType& t) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    t.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    t.byMonth = static_cast<uint8_t>(tm.tm_mon + 1);
    t.byDay = static_cast<uint8_t>(tm.tm_mday);
    t.byHour = static_cast<uint8_t>(tm.tm_hour);
    t.byMinute = static_cast<uint8_t>(tm.tm_min);
    t.bySecond = static_cast<uint8_t>(tm.tm_sec);
}

class VirtualModem final : public IModemBackend {
public:
    VirtualModem(Clock& clock, EventBus& bus, const Settings& s, std::string statePath)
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
        if (s.GetInt("SIM", "RomSim", 0) != 0) m_simStatus = RZ_SIM_STATUS_ROMSIM;
        m_factoryPin = s.Get("SIM", "Pin", "1234");
        m_factoryPuk = s.Get("SIM", "Puk", "12345678");
        m_factoryPinEnabled = s.GetInt("SIM", "PinEnabled", 0) != 0;
        m_imsi = s.Get("SIM", "Imsi", "001010123456789");
        m_sms[0].capacity = Cap(s.GetInt("SIM", "SmsCapacity", 20));
        m_pb[0].capacity = Cap(s.GetInt("SIM", "PbCapacity", 250));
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
        m_levelMax = static_cast<int>(std::clamp<int64_t>(s.GetInt("Network", "SignalMax", 100), m_levelMin, 100));
        m_signalPeriod = static_cast<uint64_t>(std::max<int64_t>(0, s.GetInt("Network", "SignalPeriodMs", 5000)));

        m_factorySc = s.Get("Sms", "ServiceCentre", "+10000000000");
        m_sendDelay = static_cast<uint64_t>(std::max<int64_t>(0, s.GetInt("Sms", "SendDelayMs", 1500)));
        m_incomingStore = Lower(s.Get("Sms", "IncomingStore", "NV")) == "sim" ? 0 : 1;
        m_smsNumberMax = static_cast<size_t>(std::clamp<int64_t>(s.GetInt("Sms", "NumberMax", 20), 1, 53));

        m_autoAnswer = Lower(s.Get("Call", "RemoteAnswer", "auto")) != "manual";
        m_answerDelay = static_cast<uint64_t>(std::max<int64_t>(0, s.GetInt("Call", "AnswerDelayMs", 2000)));
        m_ringTimeout = static_cast<uint64_t>(std::max<int64_t>(1, s.GetInt("Call", "RingTimeoutMs", 30000)));
        m_busyNumbers = s.GetList("Call", "BusyNumbers", "");
        m_noAnswerNumbers = s.GetList("Call", "NoAnswerNumbers", "");
        m_emergency = s.GetList("Call", "Emergency", "112;911;110;119;120");
        if (m_emergency.size() > RZ_EMERGENCY_MAX) m_emergency.resize(RZ_EMERGENCY_MAX);
        m_otasp = s.GetList("Call", "Otasp", "*228");
        m_callNumberMax = static_cast<size_t>(std::clamp<int64_t>(s.GetInt("Call", "NumberMax", 32), 1, 32));
        m_minLock = static_cast<uint32_t>(s.GetInt("Call", "MinLock", RZ_MINLOCK_NORMAL));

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

    // ------------------------------------------------------------ lifecycle
    uint32_t Load() override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_loaded) return 0;
        LoadState();
        m_loaded = true;
        if (m_devicePresent) PowerUp(true);
        return 0;
    }

    void Shutdown() override {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        ++m_gen;
        m_loaded = false;
    }

    // --------------------------------------------------------------- device
    uint32_t GetDevStatus(uint32_t* status) override {
        Lock l(this);
        *status = m_devicePresent ? RZ_DEV_STATUS_PRESENT : RZ_DEV_STATUS_ABSENT;
        return 0;
    }
    uint32_t GetCommPort(bool diag, uint32_t* port) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        *port = diag ? m_diagPort : m_modemPort;
        return 0;
    }
    uint32_t PowerManagement(uint32_t mode) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        if (mode > 1) return RZ_ERR_INVALID_PARAM;
        m_suspended = mode == 0;   // 0: the host is about to sleep; 1: it woke up
        return 0;
    }

    // -------------------------------------------------------------- service
    uint32_t GetMsStatus(uint32_t* available) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        *available = m_radioOn ? 1 : 0;
        return 0;
    }
    uint32_t GetSimStatus(uint32_t* status) override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        *status = SimStatusValue();
        return 0;
    }
    uint32_t GetSrvStatus(uint32_t* status) override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        *status = m_srv;
        return 0;
    }
    uint32_t GetSystemMode(uint32_t* mode) override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        *mode = m_sysMode;
        return 0;
    }
    uint32_t GetRssi(SRssiType* rssi) override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        *rssi = Rssi();
        return 0;
    }
    uint32_t GetHomePlmn(SPlmnType* plmn) override {
        Lock l(this);
        if (!SimUsable()) return RZ_ERR_NO_SIM;
        *plmn = Plmn();
        return 0;
    }
    uint32_t GetPlmnList(SPlmnType* list, uint32_t capacity, uint32_t* count) override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        SPlmnType all[2] = {Plmn(), {}};
        CopyText(all[1].szPlmnId, sizeof all[1].szPlmnId, "00102");
        CopyText(all[1].szName, sizeof all[1].szName, "Virtual Roam");
        uint32_t n = std::min<uint32_t>(capacity, 2);
        for (uint32_t i = 0; i < n; ++i) list[i] = all[i];
        *count = n;
        std::vector<unsigned char> payload(4 + sizeof all);
        uint32_t two = 2;
        std::memcpy(payload.data(), &two, 4);
        std::memcpy(payload.data() + 4, all, sizeof all);
        Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_PLMN_ALL, payload.data(), static_cast<uint32_t>(payload.size()));
        return 0;
    }
    uint32_t SelectPlmn(const SPlmnType& plmn) override {
        Lock l(this);
        if (!SimUsable()) return RZ_ERR_NO_SIM;
        std::string id = TextOf(plmn.szPlmnId, sizeof plmn.szPlmnId);
        if (id.empty()) return RZ_ERR_INVALID_PARAM;
        m_manualReg = 1;
        EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_MANUAL_REG, 1);
        bool home = id == m_plmnId;
        m_manualReg = home ? 2 : 3;
        EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_MANUAL_REG, m_manualReg);
        return 0;
    }
    uint32_t GetManualRegState(uint32_t* state) override {
        Lock l(this);
        *state = m_manualReg;
        return 0;
    }
    uint32_t GetNetConfig(SNetConfigType* config) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        *config = m_netConfig;
        return 0;
    }
    uint32_t SetNetConfig(const SNetConfigType& config) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        if (config.dwDomainPref > RZ_SRV_DOMAIN_CS_PS) return RZ_ERR_INVALID_PARAM;
        m_netConfig = config;
        return 0;
    }

    uint32_t GetPinStatusEx(uint8_t* status, uint8_t* flag, uint8_t* pukLeft, uint8_t* attempts) override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        if (!m_simPresent) return RZ_ERR_NO_SIM;
        *flag = 0;
        *pukLeft = static_cast<uint8_t>(m_pukLeft);
        *attempts = static_cast<uint8_t>(m_pinLeft);
        *status = PinStatus();
        if (*status == RZ_PIN_STATUS_ENABLED) *flag = m_pinVerified ? 1 : 0;
        if (*status == RZ_PIN_STATUS_PUK || *status == RZ_PIN_STATUS_BLOCKED) *attempts = static_cast<uint8_t>(m_pukLeft);
        return 0;
    }
    uint32_t VerifyPin(const char* pin, uint8_t* status) override {
        Lock l(this);
        if (uint32_t e = PinCheck(false)) return e;
        if (!m_pinEnabled) return RZ_ERR_PIN_STATE;
        uint32_t e = TryPin(pin);
        *status = PinStatus();
        if (e == 0) UnlockedLocked();
        return e;
    }
    uint32_t ChangePin(const char* oldPin, const char* newPin) override {
        Lock l(this);
        if (uint32_t e = PinCheck(false)) return e;
        if (!m_pinEnabled) return RZ_ERR_PIN_STATE;
        if (!ValidCode(newPin)) return RZ_ERR_INVALID_PARAM;
        uint32_t e = TryPin(oldPin);
        if (e == 0) {
            m_pinHash = Hash(newPin);
            bool wasLocked = !m_pinVerified;
            m_pinVerified = true;
            SaveState();
            if (wasLocked) UnlockedLocked();
        }
        return e;
    }
    uint32_t SetPinEnabled(const char* pin, bool enable) override {
        Lock l(this);
        if (uint32_t e = PinCheck(false)) return e;
        if (m_pinEnabled == enable) return RZ_ERR_PIN_STATE;
        bool wasUsable = SimUsable();
        uint32_t e = TryPin(pin);
        if (e == 0) {
            m_pinEnabled = enable;
            m_pinVerified = true;
            SaveState();
            if (!wasUsable) UnlockedLocked();
        }
        return e;
    }
    uint32_t UnblockPin(const char* puk, const char* newPin, uint8_t* status) override {
        Lock l(this);
        if (uint32_t e = PinCheck(true)) return e;
        if (m_pinLeft != 0) return RZ_ERR_PIN_STATE;
        if (!ValidCode(newPin) || puk == nullptr) return RZ_ERR_INVALID_PARAM;
        uint32_t e = 0;
        if (Hash(puk) == m_pukHash) {
            m_pinHash = Hash(newPin);
            m_pinLeft = kPinTries;
            m_pukLeft = kPukTries;
            m_pinEnabled = true;
            m_pinVerified = true;
        } else {
            --m_pukLeft;
            e = RZ_ERR_WRONG_PUK;
        }
        SaveState();
        *status = PinStatus();
        if (e == 0) UnlockedLocked();
        return e;
    }
    uint32_t SkipVerifyPin() override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        if (!m_simPresent) return RZ_ERR_NO_SIM;
        return 0;  // the card stays locked: emergency calls only
    }
    uint32_t GetEsn(uint32_t* esn) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        *esn = m_esn;
        return 0;
    }
    uint32_t GetFirmware(SFirmwareType* fw) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        CopyText(fw->szSoftware, sizeof fw->szSoftware, m_firmware);
        CopyText(fw->szHardware, sizeof fw->szHardware, m_hardware);
        return 0;
    }
    uint32_t GetImsi(SImsiType* imsi) override {
        Lock l(this);
        if (!SimUsable()) return RZ_ERR_NO_SIM;
        CopyText(imsi->szImsi, sizeof imsi->szImsi, m_imsi);
        return 0;
    }
    uint32_t SetOffline() override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        RadioOffLocked();
        return 0;
    }
    uint32_t GetVolume(uint8_t kind, uint8_t* volume, uint8_t* max) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        if (kind > RZ_VOLUME_MIC) return RZ_ERR_INVALID_PARAM;
        *volume = m_volume[kind];
        *max = m_volumeMax;
        return 0;
    }
    uint32_t SetVolume(uint8_t kind, uint8_t volume, uint8_t* max) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        if (kind > RZ_VOLUME_MIC || volume > m_volumeMax) return RZ_ERR_INVALID_PARAM;
        m_volume[kind] = volume;
        if (max) *max = m_volumeMax;
        return 0;
    }
    uint32_t GetMinLock(uint32_t* status) override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        *status = m_minLock;
        return 0;
    }
    uint32_t SwitchMsMode(uint32_t mode, uint32_t) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        if (mode == 0)
            RadioOffLocked();
        else if (mode == 1)
            RadioOnLocked();
        else
            return RZ_ERR_INVALID_PARAM;
        return 0;
    }
    uint32_t ResetMs() override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        RemoveLocked();
        Later(kResetMs, [this] { InsertLocked(); });
        return 0;
    }
    uint32_t ClearLogEventMask() override {
        Lock l(this);
        return m_devicePresent ? 0 : RZ_ERR_NO_CARD;
    }

    // -------------------------------------------------------------- messages
    uint32_t SendSms(const SSmsSendType& msg) override {
        Lock l(this);
        if (!Radio() || !SimUsable()) return RZ_ERR_NO_CARD;
        std::string number = TextOf(msg.szNumber, sizeof msg.szNumber);
        if (!ValidNumber(number)) return RZ_ERR_INVALID_NUMBER;
        if (number.size() > m_smsNumberMax) return RZ_ERR_NUMBER_TOO_LONG;
        if (msg.dwDataLen > sizeof msg.abyData) return RZ_ERR_INVALID_PARAM;
        if (!ValidNumber(m_sc)) return RZ_ERR_SMS_WRONG_SC;
        if (m_srv != RZ_SYS_SRV_STATUS_SRV) return RZ_ERR_SMS_SEND_FAILED;
        uint32_t result;
        if (!m_sendResults.empty()) {
            result = m_sendResults.front();
            m_sendResults.pop_front();
        } else {
            m_messageRef = m_messageRef % 0xFFFF + 1;
            result = m_messageRef;
        }
        Later(m_sendDelay, [this, result] { EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_SEND_RESULT, result); });
        return 0;
    }
    uint32_t ReadSms(uint32_t index, SSmsMsgType* msg) override {
        Lock l(this);
        SmsStore* st = nullptr;
        if (uint32_t e = SmsAt(index, st)) return e;
        auto it = st->items.find(index);
        if (it == st->items.end()) return RZ_ERR_SMS_NOT_FOUND;
        *msg = it->second;
        return 0;
    }
    uint32_t DeleteSms(uint32_t index) override {
        Lock l(this);
        SmsStore* st = nullptr;
        if (uint32_t e = SmsAt(index, st)) return e;
        if (st->items.erase(index) == 0) return RZ_ERR_SMS_NOT_FOUND;
        SaveState();
        return 0;
    }
    uint32_t MarkSmsRead(uint32_t index) override {
        Lock l(this);
        SmsStore* st = nullptr;
        if (uint32_t e = SmsAt(index, st)) return e;
        auto it = st->items.find(index);
        if (it == st->items.end()) return RZ_ERR_SMS_NOT_FOUND;
        if (it->second.byStatus == 2) it->second.byStatus = it->second.byMsgType == 1 ? 0 : 1;
        SaveState();
        return 0;
    }
    uint32_t SaveSms(uint8_t store, const SSmsMsgType& msg, uint32_t* index) override {
        Lock l(this);
        if (store > 1) return RZ_ERR_INVALID_PARAM;
        if (uint32_t e = SmsStoreCheck(store)) return e;
        if (msg.dwDataLen > sizeof msg.abyData) return RZ_ERR_INVALID_PARAM;
        uint32_t idx = FreeSlot(m_sms[store]);
        if (idx == 0) return RZ_ERR_SMS_STORE_FULL;
        m_sms[store].items[idx] = msg;
        *index = idx;
        SaveState();
        return 0;
    }
    uint32_t ModifySms(uint32_t index, const SSmsMsgType& msg) override {
        Lock l(this);
        SmsStore* st = nullptr;
        if (uint32_t e = SmsAt(index, st)) return e;
        auto it = st->items.find(index);
        if (it == st->items.end()) return RZ_ERR_SMS_NOT_FOUND;
        it->second = msg;
        SaveState();
        return 0;
    }
    uint32_t GetSmsList(uint8_t store, std::vector<uint32_t>& indexes) override {
        Lock l(this);
        if (store > 1) return RZ_ERR_INVALID_PARAM;
        if (uint32_t e = SmsStoreCheck(store)) return e;
        for (auto& [idx, m] : m_sms[store].items) indexes.push_back(idx);
        return 0;
    }
    uint32_t GetSmsMemInfo(uint8_t store, uint32_t* total, uint32_t* used) override {
        Lock l(this);
        if (store > 1) return RZ_ERR_INVALID_PARAM;
        if (uint32_t e = SmsStoreCheck(store)) return e;
        *total = m_sms[store].capacity;
        *used = static_cast<uint32_t>(m_sms[store].items.size());
        return 0;
    }
    uint32_t GetSmsReady(uint8_t store, bool* ready) override {
        Lock l(this);
        if (store > 1) return RZ_ERR_INVALID_PARAM;
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        *ready = StoreReady(store);
        return 0;
    }
    uint32_t GetSmsBearer(uint32_t* bearer) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        *bearer = m_bearer;
        return 0;
    }
    uint32_t SetSmsBearer(uint32_t bearer) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        if (bearer > 3) return RZ_ERR_INVALID_PARAM;
        m_bearer = bearer;
        SaveState();
        return 0;
    }
    uint32_t GetSmsConfig(SSmsConfigType* config) override {
        Lock l(this);
        if (!SimUsable()) return RZ_ERR_NO_SIM;
        *config = m_smsConfig;
        CopyText(config->szSCNum, sizeof config->szSCNum, m_sc);
        return 0;
    }
    uint32_t SetSmsConfig(const SSmsConfigType& config) override {
        Lock l(this);
        if (!SimUsable()) return RZ_ERR_NO_SIM;
        if (config.dwPrivacy > 3 || config.dwClass > 3) return RZ_ERR_INVALID_PARAM;
        m_smsConfig = config;
        // The settings dialog always writes an empty centre number; taking
        // that literally would leave the card unable to send.
        std::string sc = TextOf(config.szSCNum, sizeof config.szSCNum);
        if (!sc.empty()) {
            if (!ValidNumber(sc)) return RZ_ERR_SMS_WRONG_SC;
            m_sc = sc;
        }
        SaveState();
        return 0;
    }

    // ------------------------------------------------------------ phonebooks
    uint32_t GetPbList(uint8_t store, std::vector<uint32_t>& indexes) override {
        Lock l(this);
        if (store > 1) return RZ_ERR_INVALID_PARAM;
        if (uint32_t e = PbStoreCheck(store)) return e;
        for (auto& [idx, item] : m_pb[store].items) indexes.push_back(idx);
        return 0;
    }
    uint32_t ReadPb(uint32_t index, SPbItemType* item) override {
        Lock l(this);
        uint8_t store = index > kNvBase ? 1 : 0;
        if (uint32_t e = PbStoreCheck(store)) return e;
        auto it = m_pb[store].items.find(index);
        if (it == m_pb[store].items.end()) return RZ_ERR_PB_NOT_FOUND;
        *item = it->second;
        return 0;
    }
    uint32_t InsertPb(uint8_t store, const SPbItemType& item, uint32_t* index) override {
        Lock l(this);
        if (store > 1) return RZ_ERR_INVALID_PARAM;
        if (uint32_t e = PbStoreCheck(store)) return e;
        if (uint32_t e = PbValidate(m_pb[store], item)) return e;
        uint32_t idx = FreeSlot(m_pb[store]);
        if (idx == 0) return RZ_ERR_PB_FULL;
        m_pb[store].items[idx] = item;
        *index = idx;
        SaveState();
        return 0;
    }
    uint32_t ModifyPb(uint32_t index, const SPbItemType& item) override {
        Lock l(this);
        uint8_t store = index > kNvBase ? 1 : 0;
        if (uint32_t e = PbStoreCheck(store)) return e;
        auto it = m_pb[store].items.find(index);
        if (it == m_pb[store].items.end()) return RZ_ERR_PB_NOT_FOUND;
        if (uint32_t e = PbValidate(m_pb[store], item)) return e;
        it->second = item;
        SaveState();
        return 0;
    }
    uint32_t DeletePb(uint32_t index) override {
        Lock l(this);
        uint8_t store = index > kNvBase ? 1 : 0;
        if (uint32_t e = PbStoreCheck(store)) return e;
        if (m_pb[store].items.erase(index) == 0) return RZ_ERR_PB_NOT_FOUND;
        SaveState();
        return 0;
    }
    uint32_t GetPbAbility(uint8_t store, uint32_t* total, uint32_t* used, uint32_t* nameMax) override {
        Lock l(this);
        if (store > 1) return RZ_ERR_INVALID_PARAM;
        if (uint32_t e = PbStoreCheck(store)) return e;
        *total = m_pb[store].capacity;
        *used = static_cast<uint32_t>(m_pb[store].items.size());
        *nameMax = m_pb[store].nameMax;
        return 0;
    }
    uint32_t GetPbReady(uint8_t store, bool* ready) override {
        Lock l(this);
        if (store > 1) return RZ_ERR_INVALID_PARAM;
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        *ready = StoreReady(store);
        return 0;
    }
    uint32_t GetOtasp(SOtaspNumType* list, uint32_t capacity, uint32_t* count) override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        uint32_t n = 0;
        for (const std::string& num : m_otasp) {
            if (n >= capacity || n >= RZ_OTASP_MAX) break;
            SOtaspNumType& e = list[n++];
            std::memset(&e, 0, sizeof e);
            e.byLength = static_cast<uint8_t>(std::min<size_t>(num.size(), sizeof e.achNumber));
            std::memcpy(e.achNumber, num.data(), e.byLength);
        }
        *count = n;
        return 0;
    }

    // ----------------------------------------------------------------- calls
    uint32_t Dial(const char* numberText, uint32_t* handle) override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        std::string number = numberText ? numberText : "";
        if (!ValidNumber(number)) return RZ_ERR_INVALID_NUMBER;
        if (number.size() > m_callNumberMax) return RZ_ERR_NUMBER_TOO_LONG;
        if (!m_calls.empty()) return RZ_ERR_CALL_BUSY;
        bool emergency = std::find(m_emergency.begin(), m_emergency.end(), number) != m_emergency.end();
        bool otasp = std::find(m_otasp.begin(), m_otasp.end(), number) != m_otasp.end();
        if (!emergency) {
            if (!SimUsable() || m_minLock == RZ_MINLOCK_OUT_OF_RANGE || m_minLock == RZ_MINLOCK_LOCKED)
                return RZ_ERR_CALL_NOT_ALLOWED;
            if (m_minLock == RZ_MINLOCK_ACTIVATE && !otasp) return RZ_ERR_CALL_NOT_ALLOWED;
            if (m_srv != RZ_SYS_SRV_STATUS_SRV) return RZ_ERR_NO_SERVICE;
        }
        Call c;
        c.handle = m_nextCall++;
        c.outgoing = true;
        c.number = number;
        c.type = emergency ? RZ_CALL_TYPE_EMERGENCY : otasp ? RZ_CALL_TYPE_OTASP : RZ_CALL_TYPE_NORMAL;
        m_calls[c.handle] = c;
        *handle = c.handle;
        uint32_t h = c.handle;
        Later(kCallStepMs / 3, [this, h] {
            auto it = m_calls.find(h);
            if (it == m_calls.end()) return;
            SCallEventOrigType o{h, it->second.type};
            Emit(RZ_GROUP_CM, RZ_CALL_EVENT_ORIG, &o, sizeof o);
        });
        Later(kCallStepMs, [this, h] {
            auto it = m_calls.find(h);
            if (it == m_calls.end() || it->second.state != CallState::Dialing) return;
            it->second.state = CallState::Alerting;
            EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CALL_CONF, h);
            const std::string& n = it->second.number;
            if (Listed(m_busyNumbers, n))
                it->second.timer = Later(kCallStepMs, [this, h] { FarEndRefuses(h, 17); });
            else if (Listed(m_noAnswerNumbers, n))
                it->second.timer = Later(m_ringTimeout, [this, h] { FarEndRefuses(h, 19); });
            else if (m_autoAnswer)
                it->second.timer = Later(m_answerDelay, [this, h] { FarEndAnswers(h); });
            else
                it->second.timer = Later(m_ringTimeout, [this, h] { FarEndRefuses(h, 19); });
        });
        return 0;
    }
    uint32_t Answer(uint32_t h) override {
        Lock l(this);
        auto it = m_calls.find(h);
        if (it == m_calls.end() || it->second.state != CallState::Incoming) return RZ_ERR_NO_CALL;
        m_clock.Cancel(it->second.timer);
        it->second.state = CallState::Talking;
        it->second.connectedAt = m_clock.Now();
        EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CONNECT, h);
        return 0;
    }
    uint32_t EndCall(uint32_t h) override {
        Lock l(this);
        auto it = m_calls.find(h);
        if (it == m_calls.end()) return RZ_ERR_NO_CALL;
        bool unanswered = !it->second.outgoing && it->second.state != CallState::Talking;
        EndLocked(h, unanswered ? RZ_CALL_END_REJECTED : RZ_CALL_END_LOCAL, RZ_CALL_END_EX_NORMAL, 0);
        return 0;
    }
    uint32_t Flash(uint32_t h, const char* numberText) override {
        Lock l(this);
        auto it = m_calls.find(h);
        if (it == m_calls.end() || it->second.state != CallState::Talking) return RZ_ERR_NO_CALL;
        std::string number = numberText ? numberText : "";
        if (!number.empty()) {
            if (!ValidNumber(number)) return RZ_ERR_INVALID_NUMBER;
            if (number.size() > m_callNumberMax) return RZ_ERR_NUMBER_TOO_LONG;
            m_flashLog.push_back(number);
            EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_NOTIFY, h);
            return 0;
        }
        for (auto& [other, c] : m_calls) {
            if (c.state == CallState::Waiting) {
                m_clock.Cancel(c.timer);
                c.state = CallState::Talking;
                c.connectedAt = m_clock.Now();
                EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_NOTIFY, other);
                break;
            }
        }
        EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_NOTIFY, h);
        return 0;
    }
    uint32_t Dtmf(uint32_t h, char digit, int mode) override {
        Lock l(this);
        auto it = m_calls.find(h);
        if (it == m_calls.end() || it->second.state != CallState::Talking) return RZ_ERR_NO_CALL;
        if (std::strchr("0123456789*#ABCD", digit) == nullptr || digit == '\0') return RZ_ERR_INVALID_NUMBER;
        if (mode == 2) {
            if (m_toneOn != digit) return RZ_ERR_INVALID_PARAM;
            m_toneOn = 0;
            return 0;
        }
        if (mode == 1) m_toneOn = digit;
        m_dtmfLog += digit;
        return 0;
    }
    uint32_t GetCallInfo(uint32_t h, SCallInfoType* info) override {
        Lock l(this);
        auto it = m_calls.find(h);
        if (it == m_calls.end()) return RZ_ERR_NO_CALL;
        const Call& c = it->second;
        std::memset(info, 0, sizeof *info);
        switch (c.state) {
            case CallState::Dialing:
            case CallState::Alerting: info->Status = RZ_CALL_STATUS_SETUP; break;
            case CallState::Talking: info->Status = RZ_CALL_STATUS_TALKING; break;
            case CallState::Incoming: info->Status = RZ_CALL_STATUS_INCOMING; break;
            case CallState::Waiting: info->Status = RZ_CALL_STATUS_WAITING; break;
        }
        info->Type = c.type;
        CopyText(info->Num, sizeof info->Num, c.presentation ? "" : c.number);
        info->Duration = Seconds(c);
        info->Direction = c.outgoing ? 1 : 0;
        info->byPresentation = c.presentation;
        return 0;
    }
    uint32_t GetEmergencyList(uint32_t* count, SEmergencyNumType* list) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        std::memset(list, 0, sizeof(SEmergencyNumType) * RZ_EMERGENCY_MAX);
        for (size_t i = 0; i < m_emergency.size(); ++i)
            CopyText(list[i].szNumber, sizeof list[i].szNumber, m_emergency[i]);
        *count = static_cast<uint32_t>(m_emergency.size());
        return 0;
    }

    // ---------------------------------------------------------- data service
    uint32_t GetDsState(uint32_t* state) override {
        Lock l(this);
        if (!Radio()) return RZ_ERR_NO_CARD;
        *state = m_dsState;
        return 0;
    }
    uint32_t GetDataCounter(SDsDataCounterType* c) override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        std::memset(c, 0, sizeof *c);
        bool up = m_dsState == RZ_DS_STATE_CONNECTED || m_dsState == RZ_DS_STATE_DORMANT;
        const SDsCurTrafficType& last = up ? m_traffic : m_lastTraffic;
        c->dwLastSeconds = last.dwConnectedSeconds;
        c->qwLastSent = last.qwBytesUp;
        c->qwLastReceived = last.qwBytesDown;
        c->dwTotalSeconds = m_totalSeconds + (up ? m_traffic.dwConnectedSeconds : 0);
        c->qwTotalSent = m_totalUp + (up ? m_traffic.qwBytesUp : 0);
        c->qwTotalReceived = m_totalDown + (up ? m_traffic.qwBytesDown : 0);
        return 0;
    }
    uint32_t ClearDataCounter() override {
        Lock l(this);
        if (!m_devicePresent) return RZ_ERR_NO_CARD;
        m_totalSeconds = 0;
        m_totalUp = m_totalDown = 0;
        m_lastTraffic = {};
        bool up = m_dsState == RZ_DS_STATE_CONNECTED || m_dsState == RZ_DS_STATE_DORMANT;
        if (up) {  // the running connection starts counting again
            m_traffic.dwConnectedSeconds = 0;
            m_traffic.qwBytesUp = m_traffic.qwBytesDown = 0;
        }
        SaveState();
        return 0;
    }
    uint32_t SetDataLink(bool up) override {
        Lock l(this);
        return DataLinkLocked(up);
    }

    // --------------------------------------------------------------- control
    std::string Command(const std::vector<std::string>& w) override {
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
                if (Radio() && !m_signalLost) SetServiceLocked(m_srvWanted);
                return "OK";
            }
        } else if (cmd == "mode") {
            if (num(1, v) && v >= 0) {
                m_sysModeWanted = static_cast<uint32_t>(v);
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
            if (sub == "in" && w.size() >= 3) {
                size_t at = 2;
                int store = m_incomingStore;
                if (Lower(arg(2)) == "sim" || Lower(arg(2)) == "nv") store = Lower(arg(at++)) == "sim" ? 0 : 1;
                if (at >= w.size()) return "ERR usage: sms in [sim|nv] <number> <text>";
                uint32_t idx = 0;
                uint32_t e = IncomingSmsLocked(static_cast<uint8_t>(store), w[at], Join(w, at + 1), &idx);
                return e ? "ERR " + std::to_string(e) : "OK " + std::to_string(idx);
            }
            if (sub == "result" && num(2, v) && v >= 0) {
                m_sendResults.push_back(static_cast<uint32_t>(v));
                return "OK";
            }
        } else if (cmd == "call") {
            if ((sub == "in" || sub == "waiting") && w.size() >= 3) {
                uint8_t pres = Lower(arg(3)) == "withheld" ? 1 : Lower(arg(3)) == "unavailable" ? 2 : 0;
                uint32_t h = 0;
                uint32_t e = IncomingCallLocked(w[2], pres, &h);
                return e ? "ERR " + std::to_string(e) : "OK " + std::to_string(h);
            }
            if (sub == "display" && num(2, v) && v >= 0) {
                SCallDisplayInfoType d{};
                std::string text = Join(w, 3);
                d.byLength = static_cast<uint8_t>(std::min<size_t>(text.size(), sizeof d.achText));
                std::memcpy(d.achText, text.data(), d.byLength);
                d.byVoiceMailFlag = v > 0 ? 1 : 0;
                d.byVoiceMailCount = static_cast<uint8_t>(std::min<int64_t>(v, 255));
                Emit(RZ_GROUP_CM, RZ_CALL_EVENT_DISPLAY_INFO_ID, &d, sizeof d);
                return "OK";
            }
            uint32_t h = 0;
            if (w.size() >= 3) {
                if (!num(2, v)) return "ERR bad handle";
                h = static_cast<uint32_t>(v);
            } else if (!m_calls.empty()) {
                h = m_calls.begin()->first;
            }
            uint32_t e = RZ_ERR_NO_CALL;
            if (sub == "answer") e = FarEndAnswers(h) ? 0 : RZ_ERR_NO_CALL;
            else if (sub == "hangup") e = FarEndHangsUp(h) ? 0 : RZ_ERR_NO_CALL;
            else if (sub == "busy") e = FarEndRefuses(h, 17) ? 0 : RZ_ERR_NO_CALL;
            else if (sub == "noanswer") e = FarEndRefuses(h, 19) ? 0 : RZ_ERR_NO_CALL;
            else return "ERR unknown call command";
            return e ? "ERR no such call" : "OK";
        } else if (cmd == "data") {
            if (sub == "up" || sub == "down") {
                uint32_t e = DataLinkLocked(sub == "up");
                return e ? "ERR " + std::to_string(e) : "OK";
            }
            if (sub == "dormant") {
                if (m_dsState != RZ_DS_STATE_CONNECTED) return "ERR no data link";
                m_dsState = RZ_DS_STATE_DORMANT;
                EmitU32(RZ_GROUP_DS, RZ_DS_EVENT_DS_STATE, m_dsState);
                return "OK";
            }
        } else if (cmd == "store") {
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

    std::string DtmfLog() override {
        Lock l(this);
        return m_dtmfLog;
    }

private:
    // Every entry point holds the modem lock; tasks on the clock take it too.
    struct Lock {
        explicit Lock(VirtualModem* m) : guard(m->m_mutex) {}
        std::lock_guard<std::recursive_mutex> guard;
    };

    static uint32_t Cap(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, kMaxCapacity)); }
    uint8_t Vol(int64_t v) const { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, m_volumeMax)); }
    static bool Listed(const std::vector<std::string>& list, const std::string& n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    }
    static std::string Join(const std::vector<std::string>& w, size_t from) {
        std::string s;
        for (size_t i = from; i < w.size(); ++i) s += (i > from ? " " : "") + w[i];
        return s;
    }

    bool Radio() const { return m_loaded && m_devicePresent && m_radioOn; }
    bool SimUsable() const {
        return Radio() && m_simPresent && m_simStatus != RZ_SIM_STATUS_ROMSIM && m_pukLeft > 0 && m_pinLeft > 0 &&
               (!m_pinEnabled || m_pinVerified);
    }
    uint32_t SimStatusValue() const { return m_simPresent ? m_simStatus : RZ_SIM_STATUS_NONE; }
    uint8_t PinStatus() const {
        if (m_simStatus == RZ_SIM_STATUS_ROMSIM) return RZ_PIN_STATUS_ROMSIM;
        if (m_pukLeft == 0) return RZ_PIN_STATUS_BLOCKED;
        if (m_pinLeft == 0) return RZ_PIN_STATUS_PUK;
        return m_pinEnabled ? RZ_PIN_STATUS_ENABLED : RZ_PIN_STATUS_DISABLED;
    }
    uint32_t PinCheck(bool forPuk) const {
        if (!Radio()) return RZ_ERR_NO_CARD;
        if (!m_simPresent || m_simStatus == RZ_SIM_STATUS_ROMSIM) return RZ_ERR_NO_SIM;
        if (m_pukLeft == 0) return RZ_ERR_PIN_BLOCKED;
        if (!forPuk && m_pinLeft == 0) return RZ_ERR_PIN_BLOCKED;
        return 0;
    }
    std::string Hash(const char* code) const { return Sha256Hex(m_salt + ":" + (code ? code : "")); }
    uint32_t TryPin(const char* pin) {
        if (pin == nullptr) return RZ_ERR_INVALID_PARAM;
        if (Hash(pin) == m_pinHash) {
            m_pinLeft = kPinTries;
            m_pinVerified = true;
            SaveState();
            return 0;
        }
        --m_pinLeft;
        SaveState();
        return m_pinLeft == 0 ? RZ_ERR_PIN_BLOCKED : RZ_ERR_WRONG_PIN;
    }

    SRssiType Rssi() const {
        SRssiType r{};
        int level = (m_srv == RZ_SRV_STATUS_NONE) ? 0 : m_level;
        r.byLevel = static_cast<uint8_t>(level);
        r.wRssi = static_cast<uint16_t>(113 - level * 60 / 100);
        return r;
    }
    SPlmnType Plmn() const {
        SPlmnType p{};
        CopyText(p.szPlmnId, sizeof p.szPlmnId, m_plmnId);
        CopyText(p.szName, sizeof p.szName, m_operator);
        return p;
    }

    bool StoreReady(uint8_t store) const { return store == 0 ? SimUsable() && m_simReadySent : Radio(); }
    uint32_t SmsStoreCheck(uint8_t store) {
        if (!Radio()) return RZ_ERR_NO_CARD;
        if (store == 0 && !SimUsable()) return RZ_ERR_NO_SIM;
        if (!StoreReady(store)) return RZ_ERR_SMS_NOT_READY;
        if (m_busy > 0) {
            --m_busy;
            return RZ_ERR_DEVICE_BUSY;
        }
        SmsStore& st = m_sms[store];
        if (st.failCount > 0) {
            --st.failCount;
            return st.failCode;
        }
        return 0;
    }
    uint32_t SmsAt(uint32_t index, SmsStore*& st) {
        uint8_t store = index > kNvBase ? 1 : 0;
        if (uint32_t e = SmsStoreCheck(store)) return e;
        st = &m_sms[store];
        return 0;
    }
    uint32_t PbStoreCheck(uint8_t store) {
        if (!Radio()) return RZ_ERR_NO_CARD;
        if (store == 0 && !SimUsable()) return RZ_ERR_NO_SIM;
        if (!StoreReady(store)) return RZ_ERR_PB_NOT_READY;
        if (m_busy > 0) {
            --m_busy;
            return RZ_ERR_DEVICE_BUSY;
        }
        return 0;
    }
    static uint32_t PbValidate(const PbStore& st, const SPbItemType& item) {
        std::string number = TextOf(item.szNumber, sizeof item.szNumber);
        if (!ValidNumber(number)) return RZ_ERR_INVALID_NUMBER;
        if (number.size() > st.numberMax) return RZ_ERR_NUMBER_TOO_LONG;
        if (item.dwNameLen > sizeof item.abyName) return RZ_ERR_INVALID_PARAM;
        if (item.dwNameLen > st.nameMax) return RZ_ERR_PB_NAME_TOO_LONG;
        return 0;
    }
    template <class Store>
    static uint32_t FreeSlot(const Store& st) {
        for (uint32_t i = 1; i <= st.capacity; ++i)
            if (st.items.find(st.base + i) == st.items.end()) return st.base + i;
        return 0;
    }
    uint32_t Seconds(const Call& c) const {
        if (c.state != CallState::Talking) return 0;
        return static_cast<uint32_t>((m_clock.Now() - c.connectedAt) / 1000);
    }

    void Emit(uint32_t group, uint32_t id, const void* data, uint32_t len) { m_bus.Post(group, id, data, len); }
    void EmitU32(uint32_t group, uint32_t id, uint32_t v) { Emit(group, id, &v, sizeof v); }

    // Runs fn on the clock thread later, under the lock, unless the device
    // went away (or the library was shut down) meanwhile.
    template <class Fn>
    uint64_t Later(uint64_t ms, Fn fn) {
        uint64_t gen = m_gen;
        return m_clock.After(ms, [this, gen, fn]() mutable {
            Lock l(this);
            if (gen != m_gen) return;
            fn();
        });
    }

    // -------------------------------------------------------- device steps
    void PowerUp(bool announceInsert) {
        if (announceInsert) EmitU32(RZ_GROUP_DEV, RZ_DEV_EVENT_DEVICE_INSERT, 0);
        if (m_radioOn) Later(kStepMs, [this] { RadioUpSteps(); });
    }
    void RadioUpSteps() {
        EmitU32(RZ_GROUP_DEV, RZ_DEV_EVENT_MS_AVAILABLE, 0);
        EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SIM_STATE, SimStatusValue());
        Later(kStepMs, [this] {
            EmitU32(RZ_GROUP_PB, RZ_PBM_EVENT_READY_EX, RZ_STORE_NV);
            EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_READY_EX, RZ_STORE_NV);
            if (SimUsable()) SimReadySteps();
            else if (m_simPresent) SetServiceLocked(RZ_SRV_STATUS_LIMITED);  // emergency calls only
        });
    }
    void SimReadySteps() {
        if (m_simReadySent || !SimUsable()) return;  // unlocked twice, or locked again meanwhile
        m_simReadySent = true;
        EmitU32(RZ_GROUP_PB, RZ_PBM_EVENT_READY, 0);
        EmitU32(RZ_GROUP_PB, RZ_PBM_EVENT_READY_EX, RZ_STORE_SIM);
        EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_READY, 0);
        EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_READY_EX, RZ_STORE_SIM);
        Later(kStepMs, [this] { Register(); });
    }
    void UnlockedLocked() {
        if (SimUsable() && !m_simReadySent) Later(kStepMs, [this] { SimReadySteps(); });
    }
    void Register() {
        if (!SimUsable()) return;
        m_sysMode = m_sysModeWanted;
        EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SYS_MODE, m_sysMode);
        if (!m_signalLost) SetServiceLocked(m_srvWanted);
        SPlmnType p = Plmn();
        Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_PLMN_ID, &p, sizeof p);
        EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_ROAM_STATE, m_roaming ? 1 : 0);
        EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SRV_DOMAIN, m_domain);
        SRssiType r = Rssi();
        Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_RSSI, &r, sizeof r);
        if (m_signalPeriod > 0) Later(m_signalPeriod, [this] { Drift(); });
    }
    void Drift() {
        if (!SimUsable()) return;
        if (!m_signalLost && m_srv != RZ_SRV_STATUS_NONE) {
            std::uniform_int_distribution<int> step(-8, 8);
            int level = std::clamp(m_level + step(m_random), m_levelMin, m_levelMax);
            if (level != m_level) SetLevelLocked(level);
        }
        Later(m_signalPeriod, [this] { Drift(); });
    }
    void SetLevelLocked(int level) {
        m_level = level;
        SRssiType r = Rssi();
        if (Radio()) Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_RSSI, &r, sizeof r);
    }
    void SetServiceLocked(uint32_t srv) {
        if (m_srv == srv) return;
        m_srv = srv;
        uint8_t b = static_cast<uint8_t>(srv);
        Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_SRV_STATE, &b, 1);
        if (srv == RZ_SRV_STATUS_NONE) m_sysMode = RZ_SYSMODE_NONE;
    }
    void SignalLostLocked(bool lost) {
        m_signalLost = lost;
        if (!Radio()) return;
        if (lost) {
            // The network drops the calls; the device is still there to say so.
            std::vector<uint32_t> handles;
            for (auto& [h, c] : m_calls) handles.push_back(h);
            for (uint32_t h : handles) EndLocked(h, RZ_CALL_END_REMOTE, RZ_CALL_END_EX_CAUSE, 31);
            if (m_dsState != RZ_DS_STATE_IDLE) EndDataLink(true);
            SetServiceLocked(RZ_SRV_STATUS_NONE);
        } else if (SimUsable()) {
            m_sysMode = m_sysModeWanted;
            EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SYS_MODE, m_sysMode);
            SetServiceLocked(m_srvWanted);
        } else {
            SetServiceLocked(RZ_SRV_STATUS_LIMITED);
        }
        SRssiType r = Rssi();
        Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_RSSI, &r, sizeof r);
    }
    // Calls and the data link end with the radio; their own events do not
    // come (the program closes them on the device event).
    void DropCalls() {
        for (auto& [h, c] : m_calls) m_clock.Cancel(c.timer);
        m_calls.clear();
        m_toneOn = 0;
        if (m_dsState != RZ_DS_STATE_IDLE) EndDataLink(false);
    }
    void RadioDownState() {
        DropCalls();
        ++m_gen;  // pending steps of the old radio session are void
        m_srv = RZ_SRV_STATUS_NONE;
        m_sysMode = RZ_SYSMODE_NONE;
        m_simReadySent = false;
        if (m_pinEnabled) m_pinVerified = false;
    }
    void RadioOffLocked() {
        if (!m_radioOn) return;
        RadioDownState();
        m_radioOn = false;
        EmitU32(RZ_GROUP_DEV, RZ_DEV_EVENT_MS_UNAVAILABLE, 0);
    }
    void RadioOnLocked() {
        if (m_radioOn) return;
        m_radioOn = true;
        RadioUpSteps();
    }
    void RemoveLocked() {
        RadioDownState();
        m_devicePresent = false;
        EmitU32(RZ_GROUP_DEV, RZ_DEV_EVENT_DEVICE_REJECT, 0);
    }
    void InsertLocked() {
        if (m_devicePresent) return;
        m_devicePresent = true;
        m_radioOn = true;
        PowerUp(true);
    }
    bool SimPresentLocked(bool present) {
        if (!m_devicePresent || m_simPresent == present) return false;
        if (!present) {
            RadioDownState();
            m_simPresent = false;
            if (m_radioOn) {
                EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SIM_STATE, RZ_SIM_STATUS_NONE);
                uint8_t b = RZ_SRV_STATUS_NONE;
                Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_SRV_STATE, &b, 1);
            }
            return true;
        }
        m_simPresent = true;
        m_pinVerified = false;
        if (m_radioOn) {
            EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SIM_STATE, SimStatusValue());
            if (SimUsable()) Later(kStepMs, [this] { SimReadySteps(); });
        }
        return true;
    }

    // ------------------------------------------------------- message steps
    uint32_t IncomingSmsLocked(uint8_t store, const std::string& number, const std::string& text, uint32_t* index) {
        if (store > 1) return RZ_ERR_INVALID_PARAM;
        if (!Radio()) return RZ_ERR_NO_CARD;
        if (!StoreReady(store)) return store == 0 ? RZ_ERR_NO_SIM : RZ_ERR_SMS_NOT_READY;
        SSmsMsgType m{};
        m.byMsgType = 0;
        m.byStatus = 2;
        CopyText(m.szNumber, sizeof m.szNumber, number);
        NowStamp(m.stTime);
        m.byDirection = 0;
        FillContent(m, text);
        m.byPriority = 0;
        uint32_t idx = FreeSlot(m_sms[store]);
        if (idx == 0) {
            EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_MEM_FULL, store == 0 ? 0 : 2);
            return RZ_ERR_SMS_STORE_FULL;
        }
        m_sms[store].items[idx] = m;
        SaveState();
        SSmsArrivedType a{};
        a.dwIndex = idx;
        a.byStore = store;
        CopyText(a.szNumber, sizeof a.szNumber, number);
        Emit(RZ_GROUP_SMS, store == 0 ? RZ_WMS_EVENT_MSG_ARRIVED : RZ_WMS_EVENT_MSG_ARRIVED_EX, &a, sizeof a);
        *index = idx;
        return 0;
    }

    // ---------------------------------------------------------- call steps
    uint32_t IncomingCallLocked(const std::string& number, uint8_t presentation, uint32_t* handle) {
        if (!Radio()) return RZ_ERR_NO_CARD;
        if (m_srv == RZ_SRV_STATUS_NONE) return RZ_ERR_NO_SERVICE;
        if (!ValidNumber(number) && presentation == 0) return RZ_ERR_INVALID_NUMBER;
        bool waiting = false;
        for (auto& [h, c] : m_calls) {
            if (c.state == CallState::Talking) waiting = true;
            else return RZ_ERR_CALL_BUSY;  // one call is still being set up
        }
        if (m_calls.size() > 1) return RZ_ERR_CALL_BUSY;
        Call c;
        c.handle = m_nextCall++;
        c.number = number;
        c.presentation = presentation;
        c.state = waiting ? CallState::Waiting : CallState::Incoming;
        uint32_t h = c.handle;
        c.timer = Later(m_ringTimeout, [this, h] {
            if (m_calls.count(h)) EndLocked(h, RZ_CALL_END_MISSED, RZ_CALL_END_EX_NORMAL, 0);
        });
        m_calls[h] = c;
        SCallEventIncomType e{};
        e.hCall = h;
        CopyText(e.szCallNumber, sizeof e.szCallNumber, presentation ? "" : number);
        e.byPresentation = presentation;
        Emit(RZ_GROUP_CM, waiting ? RZ_CALL_EVENT_INCOM_CALLER_ID : RZ_CALL_EVENT_INCOM, &e, sizeof e);
        *handle = h;
        return 0;
    }
    bool FarEndAnswers(uint32_t h) {
        auto it = m_calls.find(h);
        if (it == m_calls.end() || !it->second.outgoing || it->second.state == CallState::Talking) return false;
        m_clock.Cancel(it->second.timer);
        if (it->second.state == CallState::Dialing) EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CALL_CONF, h);
        it->second.state = CallState::Talking;
        it->second.connectedAt = m_clock.Now();
        EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CONNECT, h);
        return true;
    }
    bool FarEndRefuses(uint32_t h, uint8_t cause) {
        auto it = m_calls.find(h);
        if (it == m_calls.end() || !it->second.outgoing || it->second.state == CallState::Talking) return false;
        EndLocked(h, RZ_CALL_END_REMOTE, RZ_CALL_END_EX_CAUSE, cause);
        return true;
    }
    bool FarEndHangsUp(uint32_t h) {
        auto it = m_calls.find(h);
        if (it == m_calls.end()) return false;
        if (!it->second.outgoing && it->second.state != CallState::Talking)
            EndLocked(h, RZ_CALL_END_MISSED, RZ_CALL_END_EX_NORMAL, 0);
        else
            EndLocked(h, RZ_CALL_END_REMOTE, RZ_CALL_END_EX_CAUSE, 16);
        return true;
    }
    void EndLocked(uint32_t h, uint8_t status, uint8_t statusEx, uint8_t cause) {
        auto it = m_calls.find(h);
        if (it == m_calls.end()) return;
        Call c = it->second;
        m_clock.Cancel(c.timer);
        m_calls.erase(it);
        if (m_calls.empty()) m_toneOn = 0;
        SCallEventEndType e{h, Seconds(c), status, statusEx, static_cast<uint8_t>(cause ? 1 : 0), cause};
        Emit(RZ_GROUP_CM, RZ_CALL_EVENT_END_EX, &e, sizeof e);
        // A finished activation call unlocks the card.
        if (c.type == RZ_CALL_TYPE_OTASP && c.state == CallState::Talking && m_minLock == RZ_MINLOCK_ACTIVATE) {
            m_minLock = RZ_MINLOCK_NORMAL;
            EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_MIN_LOCK, m_minLock);
        }
        // A waiting caller now rings on its own.
        for (auto& [other, w] : m_calls) {
            if (w.state == CallState::Waiting) {
                w.state = CallState::Incoming;
                SCallEventIncomType in{};
                in.hCall = other;
                CopyText(in.szCallNumber, sizeof in.szCallNumber, w.presentation ? "" : w.number);
                in.byPresentation = w.presentation;
                Emit(RZ_GROUP_CM, RZ_CALL_EVENT_INCOM, &in, sizeof in);
                break;
            }
        }
    }

    // ---------------------------------------------------------- data steps
    uint32_t DataLinkLocked(bool up) {
        if (up) {
            if (!SimUsable()) return RZ_ERR_NO_CARD;
            if (m_srv != RZ_SYS_SRV_STATUS_SRV) return RZ_ERR_NO_SERVICE;
            if (m_dsState == RZ_DS_STATE_CONNECTED || m_dsState == RZ_DS_STATE_DORMANT) return 0;
            m_traffic = {};
            m_traffic.dwCeilingUp = m_upCeiling;
            m_traffic.dwCeilingDown = m_downCeiling;
            m_dsState = RZ_DS_STATE_CONNECTED;
            EmitU32(RZ_GROUP_DS, RZ_DS_EVENT_DS_STATE, m_dsState);
            ++m_linkGen;
            uint64_t link = m_linkGen;
            Later(kTrafficTickMs, [this, link] { TrafficTick(link); });
            return 0;
        }
        if (m_dsState == RZ_DS_STATE_IDLE) return 0;
        EndDataLink(true);
        return 0;
    }
    void EndDataLink(bool announce) {
        ++m_linkGen;
        m_lastTraffic = m_traffic;
        m_totalSeconds += m_traffic.dwConnectedSeconds;
        m_totalUp += m_traffic.qwBytesUp;
        m_totalDown += m_traffic.qwBytesDown;
        m_traffic = {};
        m_dsState = RZ_DS_STATE_IDLE;
        SaveState();
        if (announce) EmitU32(RZ_GROUP_DS, RZ_DS_EVENT_DS_STATE, m_dsState);
    }
    void TrafficTick(uint64_t link) {
        if (link != m_linkGen) return;
        m_traffic.dwConnectedSeconds += 1;
        if (m_dsState == RZ_DS_STATE_CONNECTED) {
            std::uniform_int_distribution<int> jitter(80, 120);
            m_traffic.dwRateUp = static_cast<uint32_t>(uint64_t(m_upRate) * jitter(m_random) / 100);
            m_traffic.dwRateDown = static_cast<uint32_t>(uint64_t(m_downRate) * jitter(m_random) / 100);
        } else {
            m_traffic.dwRateUp = m_traffic.dwRateDown = 0;
        }
        m_traffic.qwBytesUp += m_traffic.dwRateUp;
        m_traffic.qwBytesDown += m_traffic.dwRateDown;
        Emit(RZ_GROUP_DS, RZ_DS_EVENT_CUR_TRAFFIC, &m_traffic, sizeof m_traffic);
        Later(kTrafficTickMs, [this, link] { TrafficTick(link); });
    }

    std::string StatusLine() const {
        std::string s = "device=" + std::string(m_devicePresent ? "present" : "absent");
        s += " radio=" + std::string(m_radioOn ? "on" : "off");
        s += " sim=" + std::to_string(SimStatusValue());
        s += " pin=" + std::to_string(PinStatus()) + (m_pinVerified ? "/verified" : "");
        s += " pinleft=" + std::to_string(m_pinLeft) + " pukleft=" + std::to_string(m_pukLeft);
        s += " service=" + std::to_string(m_srv) + " mode=" + std::to_string(m_sysMode);
        s += " signal=" + std::to_string(m_srv ? m_level : 0);
        s += " smssim=" + std::to_string(m_sms[0].items.size()) + "/" + std::to_string(m_sms[0].capacity);
        s += " smsnv=" + std::to_string(m_sms[1].items.size()) + "/" + std::to_string(m_sms[1].capacity);
        s += " pbsim=" + std::to_string(m_pb[0].items.size()) + "/" + std::to_string(m_pb[0].capacity);
        s += " pbnv=" + std::to_string(m_pb[1].items.size()) + "/" + std::to_string(m_pb[1].capacity);
        s += " calls=" + std::to_string(m_calls.size()) + " ds=" + std::to_string(m_dsState);
        return s;
    }

    // ---------------------------------------------------------- persistence
    void LoadState() {
        m_salt = RandomSalt();
        m_pinHash = Hash(m_factoryPin.c_str());
        m_pukHash = Hash(m_factoryPuk.c_str());
        m_pinEnabled = m_factoryPinEnabled;
        m_sc = m_factorySc;
        m_smsConfig = {};
        m_smsConfig.byFlag = 1;
        m_smsConfig.dwValidity = 86400;
        std::ifstream in(m_statePath);
        if (!in) {
            SaveState();
            return;
        }
        std::string line, section;
        int64_t v;
        while (std::getline(in, line)) {
            std::string t = Trim(line);
            if (t.empty() || t[0] == '#') continue;
            if (t.front() == '[' && t.back() == ']') {
                section = Lower(t.substr(1, t.size() - 2));
                continue;
            }
            size_t eq = t.find('=');
            if (eq == std::string::npos) continue;
            std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
            int store = section == "sim" ? 0 : section == "modem" ? 1 : -1;
            if (store < 0) continue;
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

    void SaveState() {
        if (m_statePath.empty()) return;
        std::string tmp = m_statePath + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            if (!out) return;
            chmod(tmp.c_str(), 0600);
            out << "# Virtual card and modem memory, written by HostAPI.so\n[SIM]\n";
            out << "Salt=" << m_salt << "\nPinHash=" << m_pinHash << "\nPukHash=" << m_pukHash << "\n";
            out << "PinEnabled=" << (m_pinEnabled ? 1 : 0) << "\nPinLeft=" << m_pinLeft << "\nPukLeft=" << m_pukLeft
                << "\n";
            out << "ServiceCentre=" << m_sc << "\nSmsConfig=" << Hex(&m_smsConfig, sizeof m_smsConfig) << "\n";
            for (auto& [i, m] : m_sms[0].items) out << "Sms." << i << "=" << Hex(&m, sizeof m) << "\n";
            for (auto& [i, p] : m_pb[0].items) out << "Pb." << i << "=" << Hex(&p, sizeof p) << "\n";
            out << "[Modem]\nBearer=" << m_bearer << "\nTotalSeconds=" << m_totalSeconds << "\nTotalSent=" << m_totalUp
                << "\nTotalReceived=" << m_totalDown << "\n";
            for (auto& [i, m] : m_sms[1].items) out << "Sms." << i << "=" << Hex(&m, sizeof m) << "\n";
            for (auto& [i, p] : m_pb[1].items) out << "Pb." << i << "=" << Hex(&p, sizeof p) << "\n";
            if (!out.flush()) return;
        }
        std::rename(tmp.c_str(), m_statePath.c_str());
    }

    Clock& m_clock;
    EventBus& m_bus;
    std::string m_statePath;
    std::recursive_mutex m_mutex;
    uint64_t m_gen = 0;
    bool m_loaded = false;
    std::mt19937 m_random{20070418};

    // device
    bool m_devicePresent, m_radioOn, m_suspended = false;
    uint32_t m_modemPort, m_diagPort, m_esn;
    std::string m_firmware, m_hardware;
    // card
    bool m_simPresent;
    uint32_t m_simStatus;
    std::string m_factoryPin, m_factoryPuk, m_imsi, m_salt, m_pinHash, m_pukHash;
    bool m_factoryPinEnabled, m_pinEnabled = false, m_pinVerified = false, m_simReadySent = false;
    uint32_t m_pinLeft = kPinTries, m_pukLeft = kPukTries;
    // network
    uint32_t m_srvWanted, m_srv = RZ_SRV_STATUS_NONE, m_sysModeWanted, m_sysMode = RZ_SYSMODE_NONE, m_domain;
    bool m_roaming, m_signalLost = false;
    std::string m_plmnId, m_operator;
    int m_level, m_levelMin, m_levelMax;
    uint64_t m_signalPeriod;
    uint32_t m_manualReg = 0;
    SNetConfigType m_netConfig{};
    // messages
    SmsStore m_sms[2];
    std::string m_factorySc, m_sc;
    SSmsConfigType m_smsConfig{};
    uint64_t m_sendDelay;
    int m_incomingStore;
    size_t m_smsNumberMax;
    std::deque<uint32_t> m_sendResults;
    uint32_t m_messageRef = 0, m_bearer = 1, m_busy = 0;
    // phonebooks
    PbStore m_pb[2];
    std::vector<std::string> m_otasp;
    // calls
    std::map<uint32_t, Call> m_calls;
    uint32_t m_nextCall = 1;
    bool m_autoAnswer;
    uint64_t m_answerDelay, m_ringTimeout;
    std::vector<std::string> m_busyNumbers, m_noAnswerNumbers, m_emergency, m_flashLog;
    size_t m_callNumberMax;
    uint32_t m_minLock;
    std::string m_dtmfLog;
    char m_toneOn = 0;
    uint8_t m_volume[4]{}, m_volumeMax;
    // data
    uint32_t m_dsState = RZ_DS_STATE_IDLE;
    SDsCurTrafficType m_traffic{}, m_lastTraffic{};
    uint64_t m_linkGen = 0;
    uint32_t m_upRate, m_downRate, m_upCeiling, m_downCeiling;
    uint32_t m_totalSeconds = 0;
    uint64_t m_totalUp = 0, m_totalDown = 0;
};

}  // namespace

std::unique_ptr<IModemBackend> MakeVirtualModem(Clock& clock, EventBus& bus, const Settings& settings,
                                                const std::string& statePath) {
    return std::make_unique<VirtualModem>(clock, bus, settings, statePath);
}

}  // namespace hostapi
