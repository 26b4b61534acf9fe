// The virtual modem's state and steps, shared by its source files: one
// file per area (card, network, messages, phonebooks, calls, data).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "Clock.h"
#include "EventBus.h"
#include "ModemBackend.h"
#include "Settings.h"
#include "Sha256.h"

namespace hostapi::vmodem {

// Full PIN counter: a right PIN refills it, and so does a right PUK. At 0 the card wants the PUK.
constexpr uint32_t kPinTries = 3;
// Full PUK counter, refilled by a right PUK. At 0 PinCheck refuses both PIN and PUK.
constexpr uint32_t kPukTries = 10;
constexpr uint32_t kNvBase = 10000;  // modem-memory indexes start above it
// Upper limit applied by Cap. A store with base 0 and a capacity within it ends at index 9999,
// below the modem-memory range, so an index tells which store it belongs to.
constexpr uint32_t kMaxCapacity = 9999;

// Delays of the modem's own steps, in virtual milliseconds.
constexpr uint64_t kStepMs = 200;
constexpr uint64_t kCallStepMs = 300;
// Time between the removal and the new insertion in ResetMs.
constexpr uint64_t kResetMs = 3000;
// TrafficTick adds one second and one second's worth of bytes per tick, so this must stay at 1000
// unless that sum changes too; at 500 the counters would run twice as fast.
constexpr uint64_t kTrafficTickMs = 1000;

// Slots are numbered base + 1 to base + capacity and serve as the keys of items. FreeSlot relies
// on this layout and on the field names, which PbStore shares.
struct SmsStore {
    std::map<uint32_t, SSmsMsgType> items;
    uint32_t capacity = 0;
    uint32_t base = 0;
    uint32_t failCount = 0;
    uint32_t failCode = 0;
};

// A message the network has for the card, as the control commands describe it.
struct IncomingSms {
    uint8_t store = 1;
    std::string number, text;
    int coding = -1;             // -1: 8-bit for ASCII text, else UCS-2
    uint8_t type = 0;            // byMsgType
    uint8_t direction = 0;       // byDirection
    uint8_t status = 2;          // byStatus (2 unread)
    int parts = 1;               // split the text into that many parts
    bool rawPart = false;        // part fields as given (also invalid ones)
    uint8_t total = 0, index = 0;
    bool timeGiven = false;
    SSmsTimeType time{};
    uint8_t priority = 0, privacy = 0;
};

// How the network answers the next message sent.
struct SendScript {
    enum Kind { Result, Never, Late } kind = Result;
    uint32_t code = 0;    // 0: the next message reference
    uint64_t delayMs = 0; // Late only
};

// Same slot numbering as SmsStore, so FreeSlot works on both. An item's key is its full index,
// base included.
struct PbStore {
    std::map<uint32_t, SPbItemType> items;
    uint32_t capacity = 0;
    uint32_t base = 0;
    uint32_t nameMax = 0;
    uint32_t numberMax = 0;
    bool notReady = false;  // held back by a control command
    uint32_t failCount = 0, failCode = 0;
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
    uint32_t earlierSeconds = 0;  // talked before the modem's clock saw the call
    // DropCalls passes this to the clock to cancel the step before it forgets the call.
    uint64_t timer = 0;  // pending far-end step
};

// Fills a fixed text field: longer text is cut and the rest is zeroed, so the result is terminated
// and keeps no old bytes. With size 6, "1234567" becomes "12345". The size must be at least 1,
// since size - 1 would wrap at 0.
inline void CopyText(char* dst, size_t size, const std::string& src) {
    std::memset(dst, 0, size);
    std::memcpy(dst, src.data(), std::min(src.size(), size - 1));
}

// Reads a fixed text field that may be full and lack a terminator: it stops at max or at the first
// zero byte, whichever comes first.
inline std::string TextOf(const char* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != '\0') ++n;
    return std::string(s, n);
}

// Accepts digits, *, # and +, the plus at any position. Empty text fails, and so does "12 34"
// because of the space.
inline bool ValidNumber(const std::string& n) {
    if (n.empty()) return false;
    return n.find_first_not_of("0123456789*#+") == std::string::npos;
}

// Public methods take the modem lock, check the state they need and answer with 0 or an RZ_ERR
// code. Private methods named ...Locked expect the lock to be held already. Longer sequences, such
// as radio up, card ready and registration, are chains of Later steps; raising m_gen cuts them
// off, and m_linkGen does the same for traffic ticks.
class VirtualModem final : public IModemBackend {
public:
    // The clock and the bus are kept as references and must outlive the modem.
    VirtualModem(Clock& clock, EventBus& bus, const Settings& s, std::string statePath);

    // ------------------------------------------------------------ lifecycle
    uint32_t Load() override;
    void Shutdown() override;

    // --------------------------------------------------------------- device
    uint32_t GetDevStatus(uint32_t* status) override;
    uint32_t GetCommPort(bool diag, uint32_t* port) override;
    uint32_t PowerManagement(uint32_t mode) override;

    // -------------------------------------------------------------- service
    uint32_t GetMsStatus(uint32_t* available) override;
    uint32_t GetSimStatus(uint32_t* status) override;
    uint32_t GetSrvStatus(uint32_t* status) override;
    uint32_t GetSystemMode(uint32_t* mode) override;
    uint32_t GetRssi(SRssiType* rssi) override;
    uint32_t GetHomePlmn(SPlmnType* plmn) override;
    uint32_t GetPlmnList(SPlmnType* list, uint32_t capacity, uint32_t* count) override;
    uint32_t SelectPlmn(const SPlmnType& plmn) override;
    // Reports the stored state without asking for a device or radio.
    uint32_t GetManualRegState(uint32_t* state) override;
    uint32_t GetNetConfig(SNetConfigType* config) override;
    uint32_t SetNetConfig(const SNetConfigType& config) override;

    uint32_t GetPinStatusEx(uint8_t* status, uint8_t* flag, uint8_t* pukLeft, uint8_t* attempts) override;
    uint32_t VerifyPin(const char* pin, uint8_t* status) override;
    uint32_t ChangePin(const char* oldPin, const char* newPin) override;
    uint32_t SetPinEnabled(const char* pin, bool enable) override;
    uint32_t UnblockPin(const char* puk, const char* newPin, uint8_t* status) override;
    uint32_t SkipVerifyPin() override;
    uint32_t GetEsn(uint32_t* esn) override;
    uint32_t GetFirmware(SFirmwareType* fw) override;
    uint32_t GetImsi(SImsiType* imsi) override;
    uint32_t SetOffline() override;
    uint32_t GetVolume(uint8_t kind, uint8_t* volume, uint8_t* max) override;
    uint32_t SetVolume(uint8_t kind, uint8_t volume, uint8_t* max) override;
    uint32_t GetMinLock(uint32_t* status) override;
    uint32_t SwitchMsMode(uint32_t mode, uint32_t) override;
    uint32_t ResetMs() override;
    // Checks that the device is there and changes nothing.
    uint32_t ClearLogEventMask() override;

    // -------------------------------------------------------------- messages
    uint32_t SendSms(const SSmsSendType& msg) override;
    uint32_t ReadSms(uint32_t index, SSmsMsgType* msg) override;
    uint32_t DeleteSms(uint32_t index) override;
    uint32_t MarkSmsRead(uint32_t index) override;
    uint32_t SaveSms(uint8_t store, const SSmsMsgType& msg, uint32_t* index) override;
    uint32_t ModifySms(uint32_t index, const SSmsMsgType& msg) override;
    uint32_t GetSmsList(uint8_t store, std::vector<uint32_t>& indexes) override;
    uint32_t GetSmsMemInfo(uint8_t store, uint32_t* total, uint32_t* used) override;
    uint32_t GetSmsReady(uint8_t store, bool* ready) override;
    uint32_t GetSmsBearer(uint32_t* bearer) override;
    uint32_t SetSmsBearer(uint32_t bearer) override;
    uint32_t GetSmsConfig(SSmsConfigType* config) override;
    uint32_t SetSmsConfig(const SSmsConfigType& config) override;

    // ------------------------------------------------------------ phonebooks
    uint32_t GetPbList(uint8_t store, std::vector<uint32_t>& indexes) override;
    uint32_t ReadPb(uint32_t index, SPbItemType* item) override;
    uint32_t InsertPb(uint8_t store, const SPbItemType& item, uint32_t* index) override;
    uint32_t ModifyPb(uint32_t index, const SPbItemType& item) override;
    uint32_t DeletePb(uint32_t index) override;
    uint32_t GetPbAbility(uint8_t store, uint32_t* total, uint32_t* used, uint32_t* nameMax) override;
    uint32_t GetPbReady(uint8_t store, bool* ready) override;
    uint32_t GetOtasp(SOtaspNumType* list, uint32_t capacity, uint32_t* count) override;

    // ----------------------------------------------------------------- calls
    uint32_t Dial(const char* numberText, uint32_t* handle) override;
    uint32_t Answer(uint32_t h) override;
    uint32_t EndCall(uint32_t h) override;
    uint32_t Flash(uint32_t h, const char* numberText) override;
    uint32_t Dtmf(uint32_t h, char digit, int mode) override;
    uint32_t GetCallInfo(uint32_t h, SCallInfoType* info) override;
    uint32_t GetEmergencyList(uint32_t* count, SEmergencyNumType* list) override;

    // ---------------------------------------------------------- data service
    uint32_t GetDsState(uint32_t* state) override;
    uint32_t GetDataCounter(SDsDataCounterType* c) override;
    uint32_t ClearDataCounter() override;
    uint32_t SetDataLink(bool up) override;

    // --------------------------------------------------------------- control
    std::string Command(const std::vector<std::string>& w) override;
    std::string DtmfLog() override;

private:
    // Every entry point holds the modem lock; tasks on the clock take it too.
    struct Lock {
        // The mutex is recursive, so code that already holds it can enter a public method on the
        // same thread without a deadlock.
        explicit Lock(VirtualModem* m) : guard(m->m_mutex) {}
        std::lock_guard<std::recursive_mutex> guard;
    };

    // Clamps before narrowing: -5 becomes 0 and 20000 becomes 9999. Narrowed first, -5 would turn
    // into 4294967291 and end up as the maximum.
    static uint32_t Cap(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, kMaxCapacity)); }
    // Clamped before the cast as well: with a maximum of 7, 300 gives 7, while a bare cast to 8
    // bits would give 44. m_volumeMax must be set before this is used.
    uint8_t Vol(int64_t v) const { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, m_volumeMax)); }
    static bool Listed(const std::vector<std::string>& list, const std::string& n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    }
    // Puts the words from position from onwards back together with single spaces: {"a", "b",
    // "hello", "you"} from 2 gives "hello you". A start past the end gives empty text.
    static std::string Join(const std::vector<std::string>& w, size_t from) {
        std::string s;
        for (size_t i = from; i < w.size(); ++i) s += (i > from ? " " : "") + w[i];
        return s;
    }

    // The basic gate for network and card requests. m_loaded starts as false, so they are refused
    // until it is set.
    bool Radio() const { return m_loaded && m_devicePresent && m_radioOn; }
    bool SimUsable() const;
    // m_simStatus keeps its value while the card is out, so absence has to be put in here; read
    // this instead of the field when reporting.
    uint32_t SimStatusValue() const { return m_simPresent ? m_simStatus : RZ_SIM_STATUS_NONE; }
    uint8_t PinStatus() const;
    uint32_t PinCheck(bool forPuk) const;
    // PIN and PUK are compared in this form. A different salt or layout would make the present
    // m_pinHash and m_pukHash match no code. Null hashes like empty text.
    std::string Hash(const char* code) const { return Sha256Hex(m_salt + ":" + (code ? code : "")); }
    uint32_t TryPin(const char* pin);

    SRssiType Rssi() const;
    SPlmnType Plmn() const;

    // Store 0 is on the card and needs the card-ready steps to have run, so it stays closed for
    // the short step between unlock and SimReadySteps. Any other number is treated as modem memory
    // and needs just the radio.
    bool StoreReady(uint8_t store) const { return store == 0 ? SimUsable() && m_simReadySent : Radio(); }
    uint32_t SmsStoreCheck(uint8_t store);
    uint32_t SmsAt(uint32_t index, SmsStore*& st);
    uint32_t PbStoreCheck(uint8_t store);
    // The store number indexes m_pb and must be 0 or 1; it is not checked here.
    bool PbStoreReady(uint8_t store) const { return StoreReady(store) && !m_pb[store].notReady; }
    std::string PbCommand(const std::vector<std::string>& w);
    static uint32_t PbValidate(const PbStore& st, const SPbItemType& item);
    // Finds the lowest free index, so gaps left by deletions are filled first: base 10000 with
    // 10001 and 10003 taken gives 10002. Returns 0 for a full store or one of capacity 0, which
    // cannot clash because slots start at base + 1.
    template <class Store>
    static uint32_t FreeSlot(const Store& st) {
        for (uint32_t i = 1; i <= st.capacity; ++i)
            if (st.items.find(st.base + i) == st.items.end()) return st.base + i;
        return 0;
    }
    uint32_t Seconds(const Call& c) const;

    void Emit(uint32_t group, uint32_t id, const void* data, uint32_t len) { m_bus.Post(group, id, data, len); }
    // The payload is four bytes in the host's byte order. Events that carry one byte or a struct
    // go through Emit.
    void EmitU32(uint32_t group, uint32_t id, uint32_t v) { Emit(group, id, &v, sizeof v); }

    // Runs fn on the clock thread later, under the lock, unless the device
    // went away (or the library was shut down) meanwhile.
    template <class Fn>
    uint64_t Later(uint64_t ms, Fn fn) {
        // Taken when the step is scheduled: one planned at generation 4 is dropped once
        // RadioDownState has made it 5. So code that ends a session and plans the next must raise
        // m_gen first.
        uint64_t gen = m_gen;
        return m_clock.After(ms, [this, gen, fn]() mutable {
            // Taken before the comparison, because m_gen belongs to the state under the lock.
            Lock l(this);
            if (gen != m_gen) return;
            fn();
        });
    }

    // -------------------------------------------------------- device steps
    void PowerUp(bool announceInsert);
    void RadioUpSteps();
    void SimReadySteps();
    // Called with the lock held once a PIN or PUK was accepted; it does nothing if the card is not
    // usable or its ready steps already ran.
    void UnlockedLocked();
    void Register();
    void Drift();
    void SetLevelLocked(int level);
    void SetServiceLocked(uint32_t srv);
    void SignalLostLocked(bool lost);
    void DropCalls();
    void RadioDownState();
    void RadioOffLocked();
    void RadioOnLocked();
    void RemoveLocked();
    void InsertLocked();
    bool SimPresentLocked(bool present);

    // ------------------------------------------------------- message steps
    uint32_t IncomingSmsLocked(uint8_t store, const std::string& number, const std::string& text, uint32_t* index);
    uint32_t IncomingLocked(const IncomingSms& in, std::vector<uint32_t>& indexes);
    // The store number also indexes m_smsNotReady, so it must be 0 or 1.
    bool SmsStoreReady(uint8_t store) const { return StoreReady(store) && !m_smsNotReady[store]; }
    void DeliverHeld();
    std::string SmsCommand(const std::vector<std::string>& w);
    std::string SmsStoreCommand(const std::vector<std::string>& w);
    std::string SmsConfigCommand(const std::vector<std::string>& w);

    // ---------------------------------------------------------- call steps
    uint32_t IncomingCallLocked(const std::string& number, uint8_t presentation, uint32_t* handle);
    bool FarEndAnswers(uint32_t h);
    bool FarEndRefuses(uint32_t h, uint8_t cause);
    bool FarEndHangsUp(uint32_t h);
    void EndLocked(uint32_t h, uint8_t status, uint8_t statusEx, uint8_t cause);
    uint32_t SecondCallLocked(const std::string& number, uint8_t presentation, uint32_t* handle);
    uint32_t CallUpLocked(const std::string& number, uint32_t seconds, uint32_t* handle);
    void EmitIncoming(uint32_t id, const Call& c);
    // A step of a call's life: later on the clock, or at once (inside the
    // request that caused it) when the call steps are set to 0.
    template <class Fn>
    void CallStep(uint64_t ms, Fn fn) {
        // Here fn finishes before CallStep returns, so the caller must have its state in place
        // beforehand. No clock id is handed back in either case.
        if (ms == 0) fn();
        else Later(ms, fn);
    }
    std::string CallCommand(const std::vector<std::string>& w);

    // ---------------------------------------------------------- data steps
    uint32_t DataLinkLocked(bool up);
    void EndDataLink(bool announce);
    // Takes the m_linkGen value of the link it was started for and stops once that has moved on.
    void TrafficTick(uint64_t link);

    std::string StatusLine() const;

    // ---------------------------------------------------------- persistence
    void LoadState();
    void SaveState();

    Clock& m_clock;
    EventBus& m_bus;
    std::string m_statePath;
    std::recursive_mutex m_mutex;
    // Number of the radio session. RadioDownState raises it, which voids the steps Later has
    // pending.
    uint64_t m_gen = 0;
    bool m_loaded = false;
    // The fixed seed makes runs repeatable. Signal drift and traffic jitter draw from the same
    // sequence, so an extra draw in one shifts the values of the other.
    std::mt19937 m_random{20070418};

    // device
    bool m_devicePresent, m_radioOn, m_suspended = false;
    uint32_t m_modemPort, m_diagPort, m_esn;
    std::string m_firmware, m_hardware;
    // card
    bool m_simPresent;
    uint32_t m_simStatus;
    std::string m_factoryPin, m_factoryPuk, m_imsi, m_salt, m_pinHash, m_pukHash;
    // m_pinVerified and m_simReadySent describe the running radio session: the second is cleared
    // when it ends, the first too if the PIN is switched on.
    bool m_factoryPinEnabled, m_pinEnabled = false, m_pinVerified = false, m_simReadySent = false;
    // PIN tries at 0 with PUK tries left means the card wants the PUK; both at 0 means it is
    // blocked.
    uint32_t m_pinLeft = kPinTries, m_pukLeft = kPukTries;
    // network
    uint32_t m_srvWanted, m_srv = RZ_SRV_STATUS_NONE, m_sysModeWanted, m_sysMode = RZ_SYSMODE_NONE, m_domain;
    // m_signalLost outlives a radio restart, so Register does not restore service while it is set.
    bool m_roaming, m_signalLost = false;
    std::string m_plmnId, m_operator;
    // Drift clamps the level to the two limits, so m_levelMin must not exceed m_levelMax.
    int m_level, m_levelMin, m_levelMax;
    // Virtual milliseconds between drift steps; 0 keeps Drift from being started.
    uint64_t m_signalPeriod;
    // 0 before any manual selection, 1 while one runs, 2 after choosing the home network, 3 after
    // any other.
    uint32_t m_manualReg = 0;
    SNetConfigType m_netConfig{};
    // messages
    SmsStore m_sms[2];
    std::string m_factorySc, m_sc;
    SSmsConfigType m_smsConfig{};
    uint64_t m_sendDelay;
    int m_incomingStore;
    size_t m_smsNumberMax;
    std::deque<SendScript> m_sendResults;
    bool m_smsNotReady[2]{};
    std::deque<IncomingSms> m_smsHeld;  // the network holds these back while the store is full
    bool m_heldFull = false;            // store-full was announced for the held ones
    uint32_t m_configWrites = 0;
    std::string m_lastScWritten;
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
    uint64_t m_callStep = kCallStepMs;
    uint32_t m_minLock;
    std::string m_dtmfLog;
    char m_toneOn = 0;
    // m_volume is indexed by the volume kind.
    uint8_t m_volume[4]{}, m_volumeMax;
    // data
    uint32_t m_dsState = RZ_DS_STATE_IDLE;
    // m_traffic belongs to the running link; EndDataLink moves it to m_lastTraffic.
    SDsCurTrafficType m_traffic{}, m_lastTraffic{};
    // Raised at both start and end of a link, so a tick matches just the link that scheduled it.
    uint64_t m_linkGen = 0;
    // Rates are added once per one-second tick, so they are bytes per second.
    uint32_t m_upRate, m_downRate, m_upCeiling, m_downCeiling;
    // Sums of ended connections; GetDataCounter adds the running one.
    uint32_t m_totalSeconds = 0;
    uint64_t m_totalUp = 0, m_totalDown = 0;
};

}  // namespace hostapi::vmodem
