// The virtual modem: registration, signal and operator selection.
#include "VirtualModemImpl.h"

namespace hostapi::vmodem {

uint32_t VirtualModem::GetSrvStatus(uint32_t* status) {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    *status = m_srv;
    return 0;
}

uint32_t VirtualModem::GetSystemMode(uint32_t* mode) {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    *mode = m_sysMode;
    return 0;
}

uint32_t VirtualModem::GetRssi(SRssiType* rssi) {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    *rssi = Rssi();
    return 0;
}

uint32_t VirtualModem::GetHomePlmn(SPlmnType* plmn) {
    Lock l(this);
    if (!SimUsable()) return RZ_ERR_NO_SIM;
    *plmn = Plmn();
    return 0;
}

uint32_t VirtualModem::GetPlmnList(SPlmnType* list, uint32_t capacity, uint32_t* count) {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    SPlmnType all[2] = {Plmn(), {}};
    CopyText(all[1].szPlmnId, sizeof all[1].szPlmnId, "00102");
    CopyText(all[1].szName, sizeof all[1].szName, "Virtual Roam");
    // The count tells how many entries were written, so a capacity of 1 gives one. The event below
    // carries both networks regardless.
    uint32_t n = std::min<uint32_t>(capacity, 2);
    for (uint32_t i = 0; i < n; ++i) list[i] = all[i];
    *count = n;
    // Event layout: a four-byte count, then the two entries back to back.
    std::vector<unsigned char> payload(4 + sizeof all);
    uint32_t two = 2;
    std::memcpy(payload.data(), &two, 4);
    std::memcpy(payload.data() + 4, all, sizeof all);
    Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_PLMN_ALL, payload.data(), static_cast<uint32_t>(payload.size()));
    return 0;
}

// The selection finishes within the call: event 1 for running, then 2 if the id is the home
// network or 3 if not. Service and operator name stay as they are.
uint32_t VirtualModem::SelectPlmn(const SPlmnType& plmn) {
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

uint32_t VirtualModem::GetManualRegState(uint32_t* state) {
    Lock l(this);
    *state = m_manualReg;
    return 0;
}

uint32_t VirtualModem::GetNetConfig(SNetConfigType* config) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    *config = m_netConfig;
    return 0;
}

uint32_t VirtualModem::SetNetConfig(const SNetConfigType& config) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    // Checked before the copy, so a refused request leaves the old configuration whole.
    if (config.dwDomainPref > RZ_SRV_DOMAIN_CS_PS) return RZ_ERR_INVALID_PARAM;
    m_netConfig = config;
    return 0;
}

SRssiType VirtualModem::Rssi() const {
    SRssiType r{};
    // Without service the reported level is 0, while m_level keeps its value for when service
    // returns.
    int level = (m_srv == RZ_SRV_STATUS_NONE) ? 0 : m_level;
    r.byLevel = static_cast<uint8_t>(level);
    // A larger number is a weaker signal: level 0 gives 113, 50 gives 83 and 100 gives 53.
    r.wRssi = static_cast<uint16_t>(113 - level * 60 / 100);
    return r;
}

SPlmnType VirtualModem::Plmn() const {
    SPlmnType p{};
    CopyText(p.szPlmnId, sizeof p.szPlmnId, m_plmnId);
    CopyText(p.szName, sizeof p.szName, m_operator);
    return p;
}

void VirtualModem::Register() {
    // The card may have been locked again in the step since SimReadySteps.
    if (!SimUsable()) return;
    m_sysMode = m_sysModeWanted;
    EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SYS_MODE, m_sysMode);
    if (!m_signalLost) SetServiceLocked(m_srvWanted);
    SPlmnType p = Plmn();
    Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_PLMN_ID, &p, sizeof p);
    EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_ROAM_STATE, m_roaming ? 1 : 0);
    EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SRV_DOMAIN, m_domain);
    // Read after the service was set, because Rssi reports level 0 while m_srv is NONE.
    SRssiType r = Rssi();
    Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_RSSI, &r, sizeof r);
    if (m_signalPeriod > 0) Later(m_signalPeriod, [this] { Drift(); });
}

void VirtualModem::Drift() {
    // Ends the chain; a later Register starts a new one. Without service the steps go on but leave
    // the level alone.
    if (!SimUsable()) return;
    if (!m_signalLost && m_srv != RZ_SRV_STATUS_NONE) {
        std::uniform_int_distribution<int> step(-8, 8);
        // Moves by at most 8 and stays within the limits: 95 plus 7 with a maximum of 100 gives
        // 100.
        int level = std::clamp(m_level + step(m_random), m_levelMin, m_levelMax);
        if (level != m_level) SetLevelLocked(level);
    }
    Later(m_signalPeriod, [this] { Drift(); });
}

void VirtualModem::SetLevelLocked(int level) {
    // Kept even with the radio off; just the event depends on it.
    m_level = level;
    SRssiType r = Rssi();
    if (Radio()) Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_RSSI, &r, sizeof r);
}

// Sends an event on a change alone, with a one-byte payload. Losing service also clears the system
// mode.
void VirtualModem::SetServiceLocked(uint32_t srv) {
    if (m_srv == srv) return;
    m_srv = srv;
    uint8_t b = static_cast<uint8_t>(srv);
    Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_SRV_STATE, &b, 1);
    if (srv == RZ_SRV_STATUS_NONE) m_sysMode = RZ_SYSMODE_NONE;
}

void VirtualModem::SignalLostLocked(bool lost) {
    // Recorded before the radio check, so a loss set while the radio is off still holds when
    // Register runs.
    m_signalLost = lost;
    if (!Radio()) return;
    if (lost) {
        // The network drops the calls; the device is still there to say so.
        std::vector<uint32_t> handles;
        // The handles are copied first, so the loop does not depend on m_calls staying unchanged
        // while EndLocked works.
        for (auto& [h, c] : m_calls) handles.push_back(h);
        for (uint32_t h : handles) EndLocked(h, RZ_CALL_END_REMOTE, RZ_CALL_END_EX_CAUSE, 31);
        // Announced, unlike in DropCalls, since the device stays present.
        if (m_dsState != RZ_DS_STATE_IDLE) EndDataLink(true);
        SetServiceLocked(RZ_SRV_STATUS_NONE);
    } else if (SimUsable()) {
        m_sysMode = m_sysModeWanted;
        EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_SYS_MODE, m_sysMode);
        SetServiceLocked(m_srvWanted);
    } else {
        // Without a usable card the returning signal gives limited service.
        SetServiceLocked(RZ_SRV_STATUS_LIMITED);
    }
    SRssiType r = Rssi();
    Emit(RZ_GROUP_SRV, RZ_SRV_EVENT_RSSI, &r, sizeof r);
}

}  // namespace hostapi::vmodem
