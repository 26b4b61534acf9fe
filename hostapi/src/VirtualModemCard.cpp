// The virtual modem: the device, its card (SIM/UIM, PIN) and the radio.
#include "VirtualModemImpl.h"

namespace hostapi::vmodem {

namespace {

// PIN rule: 4 to 8 decimal digits, so "1234" passes while "123" and "12a4" fail. A null pointer is
// turned away before strlen can read it. It is applied to new PINs; an old PIN or a PUK is
// compared by hash instead.
bool ValidCode(const char* code) {
    if (code == nullptr) return false;
    size_t n = std::strlen(code);
    if (n < 4 || n > 8) return false;
    return std::string(code).find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

uint32_t VirtualModem::GetDevStatus(uint32_t* status) {
    Lock l(this);
    *status = m_devicePresent ? RZ_DEV_STATUS_PRESENT : RZ_DEV_STATUS_ABSENT;
    return 0;
}

uint32_t VirtualModem::GetCommPort(bool diag, uint32_t* port) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    *port = diag ? m_diagPort : m_modemPort;
    return 0;
}

uint32_t VirtualModem::PowerManagement(uint32_t mode) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    if (mode > 1) return RZ_ERR_INVALID_PARAM;
    m_suspended = mode == 0;   // 0: the host is about to sleep; 1: it woke up
    return 0;
}

uint32_t VirtualModem::GetMsStatus(uint32_t* available) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    *available = m_radioOn ? 1 : 0;
    return 0;
}

// A missing card is not an error here: SimStatusValue reports it as RZ_SIM_STATUS_NONE. The call
// fails when there is no radio.
uint32_t VirtualModem::GetSimStatus(uint32_t* status) {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    *status = SimStatusValue();
    return 0;
}

uint32_t VirtualModem::GetPinStatusEx(uint8_t* status, uint8_t* flag, uint8_t* pukLeft, uint8_t* attempts) {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    if (!m_simPresent) return RZ_ERR_NO_SIM;
    *flag = 0;
    *pukLeft = static_cast<uint8_t>(m_pukLeft);
    *attempts = static_cast<uint8_t>(m_pinLeft);
    *status = PinStatus();
    // The flag tells an open card from a locked one while the PIN is in force; in the other states
    // it stays 0.
    if (*status == RZ_PIN_STATUS_ENABLED) *flag = m_pinVerified ? 1 : 0;
    // The attempts belong to the code the card wants next. After three wrong PINs the status is
    // RZ_PIN_STATUS_PUK and this reads 10, the PUK tries, rather than 0.
    if (*status == RZ_PIN_STATUS_PUK || *status == RZ_PIN_STATUS_BLOCKED) *attempts = static_cast<uint8_t>(m_pukLeft);
    return 0;
}

// The status is written once TryPin has run, for a wrong PIN too, so the caller sees the move from
// ENABLED to PUK. The earlier returns leave it untouched.
uint32_t VirtualModem::VerifyPin(const char* pin, uint8_t* status) {
    Lock l(this);
    if (uint32_t e = PinCheck(false)) return e;
    if (!m_pinEnabled) return RZ_ERR_PIN_STATE;
    uint32_t e = TryPin(pin);
    *status = PinStatus();
    if (e == 0) UnlockedLocked();
    return e;
}

uint32_t VirtualModem::ChangePin(const char* oldPin, const char* newPin) {
    Lock l(this);
    if (uint32_t e = PinCheck(false)) return e;
    if (!m_pinEnabled) return RZ_ERR_PIN_STATE;
    // Checked before the old PIN is tried, so a malformed new one costs no attempt.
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

uint32_t VirtualModem::SetPinEnabled(const char* pin, bool enable) {
    Lock l(this);
    if (uint32_t e = PinCheck(false)) return e;
    // Asking for the setting already in force is refused without using up a PIN try.
    if (m_pinEnabled == enable) return RZ_ERR_PIN_STATE;
    // Read before TryPin, which sets m_pinVerified on success: afterwards a card that had been
    // locked would look as if it had been usable, and the card-ready steps would not start.
    bool wasUsable = SimUsable();
    uint32_t e = TryPin(pin);
    if (e == 0) {
        m_pinEnabled = enable;
        // Turning the PIN on does not lock the running session, since the PIN was just proved.
        // RadioDownState asks for it again later.
        m_pinVerified = true;
        SaveState();
        if (!wasUsable) UnlockedLocked();
    }
    return e;
}

// Takes a PUK once the PIN tries are used up. PinCheck(true) lets that state through but stops at
// zero PUK tries, so the decrement below cannot wrap.
uint32_t VirtualModem::UnblockPin(const char* puk, const char* newPin, uint8_t* status) {
    Lock l(this);
    if (uint32_t e = PinCheck(true)) return e;
    if (m_pinLeft != 0) return RZ_ERR_PIN_STATE;
    if (!ValidCode(newPin) || puk == nullptr) return RZ_ERR_INVALID_PARAM;
    uint32_t e = 0;
    // The right PUK sets the new PIN, refills both counters and leaves the PIN switched on. The
    // tenth wrong one in a row still returns RZ_ERR_WRONG_PUK, but the status then says BLOCKED
    // and later calls end in PinCheck.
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

uint32_t VirtualModem::SkipVerifyPin() {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    if (!m_simPresent) return RZ_ERR_NO_SIM;
    return 0;  // the card stays locked: emergency calls only
}

uint32_t VirtualModem::GetEsn(uint32_t* esn) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    *esn = m_esn;
    return 0;
}

uint32_t VirtualModem::GetFirmware(SFirmwareType* fw) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    CopyText(fw->szSoftware, sizeof fw->szSoftware, m_firmware);
    CopyText(fw->szHardware, sizeof fw->szHardware, m_hardware);
    return 0;
}

// SimUsable folds all causes into one, so a locked card or a switched-off radio also gives
// RZ_ERR_NO_SIM.
uint32_t VirtualModem::GetImsi(SImsiType* imsi) {
    Lock l(this);
    if (!SimUsable()) return RZ_ERR_NO_SIM;
    CopyText(imsi->szImsi, sizeof imsi->szImsi, m_imsi);
    return 0;
}

uint32_t VirtualModem::SetOffline() {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    RadioOffLocked();
    return 0;
}

uint32_t VirtualModem::GetVolume(uint8_t kind, uint8_t* volume, uint8_t* max) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    if (kind > RZ_VOLUME_MIC) return RZ_ERR_INVALID_PARAM;
    *volume = m_volume[kind];
    *max = m_volumeMax;
    return 0;
}

uint32_t VirtualModem::SetVolume(uint8_t kind, uint8_t volume, uint8_t* max) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    // Both values are checked before anything is stored, as kind indexes m_volume. A null max is
    // accepted here.
    if (kind > RZ_VOLUME_MIC || volume > m_volumeMax) return RZ_ERR_INVALID_PARAM;
    m_volume[kind] = volume;
    if (max) *max = m_volumeMax;
    return 0;
}

uint32_t VirtualModem::GetMinLock(uint32_t* status) {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    *status = m_minLock;
    return 0;
}

// Mode 0 switches the radio off, 1 on; the second argument is ignored. Asking for the present
// state returns 0 and sends no event.
uint32_t VirtualModem::SwitchMsMode(uint32_t mode, uint32_t) {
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

uint32_t VirtualModem::ResetMs() {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    // Must come before Later: it raises m_gen, and an insert scheduled earlier would be dropped as
    // a step of the old session. During the 3000 ms gap a second reset gets RZ_ERR_NO_CARD.
    RemoveLocked();
    Later(kResetMs, [this] { InsertLocked(); });
    return 0;
}

uint32_t VirtualModem::ClearLogEventMask() {
    Lock l(this);
    return m_devicePresent ? 0 : RZ_ERR_NO_CARD;
}

// The gate for everything that needs an open card. Zero PIN tries close it even when the PIN is
// switched off, until UnblockPin refills them.
bool VirtualModem::SimUsable() const {
    return Radio() && m_simPresent && m_simStatus != RZ_SIM_STATUS_ROMSIM && m_pukLeft > 0 && m_pinLeft > 0 &&
           (!m_pinEnabled || m_pinVerified);
}

uint8_t VirtualModem::PinStatus() const {
    if (m_simStatus == RZ_SIM_STATUS_ROMSIM) return RZ_PIN_STATUS_ROMSIM;
    // Tested before the PIN counter, because a blocked card has both counters at 0 and would
    // otherwise ask for a PUK.
    if (m_pukLeft == 0) return RZ_PIN_STATUS_BLOCKED;
    if (m_pinLeft == 0) return RZ_PIN_STATUS_PUK;
    return m_pinEnabled ? RZ_PIN_STATUS_ENABLED : RZ_PIN_STATUS_DISABLED;
}

uint32_t VirtualModem::PinCheck(bool forPuk) const {
    if (!Radio()) return RZ_ERR_NO_CARD;
    if (!m_simPresent || m_simStatus == RZ_SIM_STATUS_ROMSIM) return RZ_ERR_NO_SIM;
    if (m_pukLeft == 0) return RZ_ERR_PIN_BLOCKED;
    if (!forPuk && m_pinLeft == 0) return RZ_ERR_PIN_BLOCKED;
    return 0;
}

// Callers run PinCheck(false) first, so m_pinLeft is at least 1 and cannot wrap. Wrong PINs take
// it from 3 to 2 and 1 with RZ_ERR_WRONG_PIN, then to 0 with RZ_ERR_PIN_BLOCKED. A right one
// refills it to 3; null costs nothing.
uint32_t VirtualModem::TryPin(const char* pin) {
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

void VirtualModem::PowerUp(bool announceInsert) {
    if (announceInsert) EmitU32(RZ_GROUP_DEV, RZ_DEV_EVENT_DEVICE_INSERT, 0);
    if (m_radioOn) Later(kStepMs, [this] { RadioUpSteps(); });
}

void VirtualModem::RadioUpSteps() {
    EmitU32(RZ_GROUP_DEV, RZ_DEV_EVENT_MS_AVAILABLE, 0);
    EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SIM_STATE, SimStatusValue());
    // The modem's own stores get ready without an open card; those on the card wait for
    // SimReadySteps.
    Later(kStepMs, [this] {
        EmitU32(RZ_GROUP_PB, RZ_PBM_EVENT_READY_EX, RZ_STORE_NV);
        EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_READY_EX, RZ_STORE_NV);
        if (SimUsable()) SimReadySteps();
        else if (m_simPresent) SetServiceLocked(RZ_SRV_STATUS_LIMITED);  // emergency calls only
    });
}

void VirtualModem::SimReadySteps() {
    if (m_simReadySent || !SimUsable()) return;  // unlocked twice, or locked again meanwhile
    // Set before the events go out, so StoreReady already accepts the card's stores by then.
    // RadioDownState clears it for the next session.
    m_simReadySent = true;
    EmitU32(RZ_GROUP_PB, RZ_PBM_EVENT_READY, 0);
    EmitU32(RZ_GROUP_PB, RZ_PBM_EVENT_READY_EX, RZ_STORE_SIM);
    EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_READY, 0);
    EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_READY_EX, RZ_STORE_SIM);
    Later(kStepMs, [this] { Register(); });
}

void VirtualModem::UnlockedLocked() {
    if (SimUsable() && !m_simReadySent) Later(kStepMs, [this] { SimReadySteps(); });
}

// Calls and the data link end with the radio; their own events do not
// come (the program closes them on the device event).
void VirtualModem::DropCalls() {
    for (auto& [h, c] : m_calls) m_clock.Cancel(c.timer);
    m_calls.clear();
    m_toneOn = 0;
    if (m_dsState != RZ_DS_STATE_IDLE) EndDataLink(false);
}

// Shared by radio off, device removal and card removal. Apart from the calls it makes, it just
// resets state; the callers send the event that fits their case.
void VirtualModem::RadioDownState() {
    DropCalls();
    ++m_gen;  // pending steps of the old radio session are void
    m_srv = RZ_SRV_STATUS_NONE;
    m_sysMode = RZ_SYSMODE_NONE;
    m_simReadySent = false;
    // With the PIN switched on, the card is locked again when the radio returns.
    if (m_pinEnabled) m_pinVerified = false;
}

void VirtualModem::RadioOffLocked() {
    if (!m_radioOn) return;
    RadioDownState();
    m_radioOn = false;
    EmitU32(RZ_GROUP_DEV, RZ_DEV_EVENT_MS_UNAVAILABLE, 0);
}

void VirtualModem::RadioOnLocked() {
    if (m_radioOn) return;
    // Set before the steps run, since SimUsable and Radio depend on it. Unlike PowerUp, the first
    // events go out at once.
    m_radioOn = true;
    RadioUpSteps();
}

void VirtualModem::RemoveLocked() {
    RadioDownState();
    m_devicePresent = false;
    EmitU32(RZ_GROUP_DEV, RZ_DEV_EVENT_DEVICE_REJECT, 0);
}

void VirtualModem::InsertLocked() {
    // Something else may have inserted the device before the delayed insert of ResetMs arrives. An
    // insert switches the radio on even if it was off before the removal.
    if (m_devicePresent) return;
    m_devicePresent = true;
    m_radioOn = true;
    PowerUp(true);
}

// Returns false when nothing changed: no device, or the card is already in the wanted state.
bool VirtualModem::SimPresentLocked(bool present) {
    if (!m_devicePresent || m_simPresent == present) return false;
    if (!present) {
        RadioDownState();
        m_simPresent = false;
        if (m_radioOn) {
            EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SIM_STATE, RZ_SIM_STATUS_NONE);
            uint8_t b = RZ_SRV_STATUS_NONE;
            // Sent directly because RadioDownState has already set m_srv to NONE, so
            // SetServiceLocked would see no change and stay silent.
            Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_SRV_STATE, &b, 1);
        }
        return true;
    }
    m_simPresent = true;
    m_pinVerified = false;
    if (m_radioOn) {
        EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SIM_STATE, SimStatusValue());
        // A card that still wants its PIN waits; UnlockedLocked starts these steps after the
        // unlock.
        if (SimUsable()) Later(kStepMs, [this] { SimReadySteps(); });
    }
    return true;
}

}  // namespace hostapi::vmodem
