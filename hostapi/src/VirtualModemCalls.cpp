// The virtual modem: voice calls and the far end.
#include "VirtualModemImpl.h"

namespace hostapi::vmodem {

uint32_t VirtualModem::Dial(const char* numberText, uint32_t* handle) {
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

uint32_t VirtualModem::Answer(uint32_t h) {
    Lock l(this);
    auto it = m_calls.find(h);
    if (it == m_calls.end() || it->second.state != CallState::Incoming) return RZ_ERR_NO_CALL;
    m_clock.Cancel(it->second.timer);
    it->second.state = CallState::Talking;
    it->second.connectedAt = m_clock.Now();
    EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CONNECT, h);
    return 0;
}

uint32_t VirtualModem::EndCall(uint32_t h) {
    Lock l(this);
    auto it = m_calls.find(h);
    if (it == m_calls.end()) return RZ_ERR_NO_CALL;
    bool unanswered = !it->second.outgoing && it->second.state != CallState::Talking;
    EndLocked(h, unanswered ? RZ_CALL_END_REJECTED : RZ_CALL_END_LOCAL, RZ_CALL_END_EX_NORMAL, 0);
    return 0;
}

uint32_t VirtualModem::Flash(uint32_t h, const char* numberText) {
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

uint32_t VirtualModem::Dtmf(uint32_t h, char digit, int mode) {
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

uint32_t VirtualModem::GetCallInfo(uint32_t h, SCallInfoType* info) {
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

uint32_t VirtualModem::GetEmergencyList(uint32_t* count, SEmergencyNumType* list) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    std::memset(list, 0, sizeof(SEmergencyNumType) * RZ_EMERGENCY_MAX);
    for (size_t i = 0; i < m_emergency.size(); ++i)
        CopyText(list[i].szNumber, sizeof list[i].szNumber, m_emergency[i]);
    *count = static_cast<uint32_t>(m_emergency.size());
    return 0;
}

uint32_t VirtualModem::Seconds(const Call& c) const {
    if (c.state != CallState::Talking) return 0;
    return static_cast<uint32_t>((m_clock.Now() - c.connectedAt) / 1000);
}

uint32_t VirtualModem::IncomingCallLocked(const std::string& number, uint8_t presentation, uint32_t* handle) {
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

bool VirtualModem::FarEndAnswers(uint32_t h) {
    auto it = m_calls.find(h);
    if (it == m_calls.end() || !it->second.outgoing || it->second.state == CallState::Talking) return false;
    m_clock.Cancel(it->second.timer);
    if (it->second.state == CallState::Dialing) EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CALL_CONF, h);
    it->second.state = CallState::Talking;
    it->second.connectedAt = m_clock.Now();
    EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CONNECT, h);
    return true;
}

bool VirtualModem::FarEndRefuses(uint32_t h, uint8_t cause) {
    auto it = m_calls.find(h);
    if (it == m_calls.end() || !it->second.outgoing || it->second.state == CallState::Talking) return false;
    EndLocked(h, RZ_CALL_END_REMOTE, RZ_CALL_END_EX_CAUSE, cause);
    return true;
}

bool VirtualModem::FarEndHangsUp(uint32_t h) {
    auto it = m_calls.find(h);
    if (it == m_calls.end()) return false;
    if (!it->second.outgoing && it->second.state != CallState::Talking)
        EndLocked(h, RZ_CALL_END_MISSED, RZ_CALL_END_EX_NORMAL, 0);
    else
        EndLocked(h, RZ_CALL_END_REMOTE, RZ_CALL_END_EX_CAUSE, 16);
    return true;
}

void VirtualModem::EndLocked(uint32_t h, uint8_t status, uint8_t statusEx, uint8_t cause) {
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

}  // namespace hostapi::vmodem
