// The virtual modem: voice calls and the far end.
#include "VirtualModemImpl.h"

namespace hostapi::vmodem {

// Checks the radio, the number and then permission, and writes the handle only on success. The
// return value says no more than that dialling has begun; what follows is reported by events from
// the steps scheduled below.
uint32_t VirtualModem::Dial(const char* numberText, uint32_t* handle) {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    std::string number = numberText ? numberText : "";
    if (!ValidNumber(number)) return RZ_ERR_INVALID_NUMBER;
    if (number.size() > m_callNumberMax) return RZ_ERR_NUMBER_TOO_LONG;
    // Any call blocks a new one, including one that is still ringing.
    if (!m_calls.empty()) return RZ_ERR_CALL_BUSY;
    bool emergency = std::find(m_emergency.begin(), m_emergency.end(), number) != m_emergency.end();
    bool otasp = std::find(m_otasp.begin(), m_otasp.end(), number) != m_otasp.end();
    // An emergency number skips the SIM, lock and service checks but still needs the radio, tested
    // above. Under RZ_MINLOCK_ACTIVATE an OTASP number may pass, yet it needs a usable SIM and
    // service like other calls.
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
    // A number in both lists counts as an emergency call.
    c.type = emergency ? RZ_CALL_TYPE_EMERGENCY : otasp ? RZ_CALL_TYPE_OTASP : RZ_CALL_TYPE_NORMAL;
    m_calls[c.handle] = c;
    *handle = c.handle;
    uint32_t h = c.handle;
    // With a step of 300 the origination event is given a delay of 100 and the alerting step one
    // of 300. Both capture the handle and look the call up again, because it may have ended in
    // between.
    CallStep(m_callStep / 3, [this, h] {
        auto it = m_calls.find(h);
        if (it == m_calls.end()) return;
        SCallEventOrigType o{h, it->second.type};
        Emit(RZ_GROUP_CM, RZ_CALL_EVENT_ORIG, &o, sizeof o);
    });
    CallStep(m_callStep, [this, h] {
        auto it = m_calls.find(h);
        // The far end may have answered already through the "answer" command; without the state
        // test this step would put a talking call back to alerting.
        if (it == m_calls.end() || it->second.state != CallState::Dialing) return;
        it->second.state = CallState::Alerting;
        EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CALL_CONF, h);
        const std::string& n = it->second.number;
        // The busy list is tested first, so it wins for a number that is in both lists. A call
        // that nobody answers, whether listed or left to manual answering, ends with cause 19
        // after the ring timeout.
        if (Listed(m_busyNumbers, n))
            it->second.timer = Later(std::max<uint64_t>(m_callStep, 1), [this, h] { FarEndRefuses(h, 17); });
        else if (Listed(m_noAnswerNumbers, n))
            it->second.timer = Later(m_ringTimeout, [this, h] { FarEndRefuses(h, 19); });
        else if (m_autoAnswer)
            it->second.timer = Later(m_answerDelay, [this, h] { FarEndAnswers(h); });
        else
            it->second.timer = Later(m_ringTimeout, [this, h] { FarEndRefuses(h, 19); });
    });
    return 0;
}

// Takes only a call in the Incoming state; a waiting caller is picked up through Flash instead.
uint32_t VirtualModem::Answer(uint32_t h) {
    Lock l(this);
    auto it = m_calls.find(h);
    if (it == m_calls.end() || it->second.state != CallState::Incoming) return RZ_ERR_NO_CALL;
    // The ring timer checks only that the handle still exists, so if left running it would end the
    // answered call as missed.
    m_clock.Cancel(it->second.timer);
    it->second.state = CallState::Talking;
    it->second.connectedAt = m_clock.Now();
    EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CONNECT, h);
    return 0;
}

// Ending an incoming or waiting call that was not answered rejects just that call and leaves a
// conversation alone. Otherwise the other talking calls are ended first: with A talking and B
// joined by Flash, ending A ends B and then A.
uint32_t VirtualModem::EndCall(uint32_t h) {
    Lock l(this);
    auto it = m_calls.find(h);
    if (it == m_calls.end()) return RZ_ERR_NO_CALL;
    bool unanswered = !it->second.outgoing && it->second.state != CallState::Talking;
    if (!unanswered) {
        // Parties joined by flash go with the call they joined: the program handles one call.
        std::vector<uint32_t> joined;
        // Handles are gathered first because EndLocked erases from m_calls, which must not happen
        // while this loop walks it.
        for (auto& [other, c] : m_calls)
            if (other != h && c.state == CallState::Talking) joined.push_back(other);
        for (uint32_t other : joined) EndLocked(other, RZ_CALL_END_LOCAL, RZ_CALL_END_EX_NORMAL, 0);
    }
    EndLocked(h, unanswered ? RZ_CALL_END_REJECTED : RZ_CALL_END_LOCAL, RZ_CALL_END_EX_NORMAL, 0);
    return 0;
}

// With a number, Flash only logs it and sends a notice; no second call is created. Without one it
// joins the first waiting caller to the conversation, leaving both calls talking. If nobody waits,
// the notice for h still goes out and the result is 0.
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
            // Stops the ring timeout, which would otherwise end the joined caller as missed.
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

// Mode 1 starts a tone, mode 2 stops it, and other modes log the digit without leaving a tone on.
// The log is written at the start only, so starting and stopping '5' adds a single "5".
uint32_t VirtualModem::Dtmf(uint32_t h, char digit, int mode) {
    Lock l(this);
    auto it = m_calls.find(h);
    if (it == m_calls.end() || it->second.state != CallState::Talking) return RZ_ERR_NO_CALL;
    // strchr also finds the terminating zero of its string, so '\0' needs a test of its own.
    if (std::strchr("0123456789*#ABCD", digit) == nullptr || digit == '\0') return RZ_ERR_INVALID_NUMBER;
    if (mode == 2) {
        // A stop must name the digit that is sounding.
        if (m_toneOn != digit) return RZ_ERR_INVALID_PARAM;
        m_toneOn = 0;
        return 0;
    }
    if (mode == 1) m_toneOn = digit;
    m_dtmfLog += digit;
    return 0;
}

// Fills the whole structure from the call's present state. Dialing and alerting both read as
// setup, and the duration stays 0 until the call is talking.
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
    // A nonzero presentation hides the number: the program gets an empty text and the presentation
    // code.
    CopyText(info->Num, sizeof info->Num, c.presentation ? "" : c.number);
    info->Duration = Seconds(c);
    info->Direction = c.outgoing ? 1 : 0;
    info->byPresentation = c.presentation;
    return 0;
}

uint32_t VirtualModem::GetEmergencyList(uint32_t* count, SEmergencyNumType* list) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    // The caller's array must have room for RZ_EMERGENCY_MAX entries even if fewer are in use,
    // since all of it is cleared.
    std::memset(list, 0, sizeof(SEmergencyNumType) * RZ_EMERGENCY_MAX);
    for (size_t i = 0; i < m_emergency.size(); ++i)
        CopyText(list[i].szNumber, sizeof list[i].szNumber, m_emergency[i]);
    *count = static_cast<uint32_t>(m_emergency.size());
    return 0;
}

// Whole seconds, rounded down: 2500 ms after connecting counts as 2. The seconds given to
// CallUpLocked are added on top.
uint32_t VirtualModem::Seconds(const Call& c) const {
    if (c.state != CallState::Talking) return 0;
    return c.earlierSeconds + static_cast<uint32_t>((m_clock.Now() - c.connectedAt) / 1000);
}

// Runs under the lock taken in Command. The new caller rings as Incoming when the line is free and
// as Waiting when one call is talking; two calls are the most it allows.
uint32_t VirtualModem::IncomingCallLocked(const std::string& number, uint8_t presentation, uint32_t* handle) {
    if (!Radio()) return RZ_ERR_NO_CARD;
    if (m_srv == RZ_SRV_STATUS_NONE) return RZ_ERR_NO_SERVICE;
    // A caller with a nonzero presentation may come without a valid number, as the number is not
    // shown to the program.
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
    // The timer has to be in c before c is copied into m_calls, because Answer and EndLocked
    // cancel the one stored there.
    c.timer = Later(m_ringTimeout, [this, h] {
        if (m_calls.count(h)) EndLocked(h, RZ_CALL_END_MISSED, RZ_CALL_END_EX_NORMAL, 0);
    });
    m_calls[h] = c;
    EmitIncoming(waiting ? RZ_CALL_EVENT_INCOM_CALLER_ID : RZ_CALL_EVENT_INCOM, c);
    *handle = h;
    return 0;
}

// Blanks a hidden number in the event only; the Call keeps it, and "call list" still prints it.
void VirtualModem::EmitIncoming(uint32_t id, const Call& c) {
    SCallEventIncomType e{};
    e.hCall = c.handle;
    CopyText(e.szCallNumber, sizeof e.szCallNumber, c.presentation ? "" : c.number);
    e.byPresentation = c.presentation;
    Emit(RZ_GROUP_CM, id, &e, sizeof e);
}

// A second caller offered as a call of its own (INCOM) while another call is
// going on, as some networks do; the program is expected to end it.
uint32_t VirtualModem::SecondCallLocked(const std::string& number, uint8_t presentation, uint32_t* handle) {
    if (!Radio()) return RZ_ERR_NO_CARD;
    // Needs a call to be second to, but unlike IncomingCallLocked sets no limit on the number or
    // state of the calls already there.
    if (m_calls.empty()) return RZ_ERR_NO_CALL;
    if (!ValidNumber(number) && presentation == 0) return RZ_ERR_INVALID_NUMBER;
    Call c;
    c.handle = m_nextCall++;
    c.number = number;
    c.presentation = presentation;
    c.state = CallState::Incoming;
    uint32_t h = c.handle;
    c.timer = Later(m_ringTimeout, [this, h] {
        if (m_calls.count(h)) EndLocked(h, RZ_CALL_END_MISSED, RZ_CALL_END_EX_NORMAL, 0);
    });
    m_calls[h] = c;
    EmitIncoming(RZ_CALL_EVENT_INCOM, c);
    *handle = h;
    return 0;
}

// A call that is up on the device (talking for some seconds already) and is
// announced only by a notice, as after the program missed its events.
uint32_t VirtualModem::CallUpLocked(const std::string& number, uint32_t seconds, uint32_t* handle) {
    if (!Radio()) return RZ_ERR_NO_CARD;
    if (!m_calls.empty()) return RZ_ERR_CALL_BUSY;
    if (!ValidNumber(number)) return RZ_ERR_INVALID_NUMBER;
    Call c;
    c.handle = m_nextCall++;
    c.number = number;
    c.state = CallState::Talking;
    // The clock starts now and the earlier time is kept apart: a call brought up with 90 seconds
    // reports 95 five seconds later.
    c.connectedAt = m_clock.Now();
    c.earlierSeconds = seconds;
    m_calls[c.handle] = c;
    EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_NOTIFY, c.handle);
    *handle = c.handle;
    return 0;
}

// Handles the words after "call". Commands that create a call or change a list return early; those
// left at the end act on an existing call, named by its handle or taken from the front of m_calls.
std::string VirtualModem::CallCommand(const std::vector<std::string>& w) {
    auto arg = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
    const std::string sub = Lower(arg(1));
    int64_t v = 0;
    auto presentation = [&](size_t i) -> uint8_t {
        const std::string p = Lower(arg(i));
        return p == "withheld" ? 1 : p == "unavailable" ? 2 : 0;
    };
    // The handle is read after the step that sets it.
    uint32_t h = 0;
    auto reply = [&h](uint32_t e) { return e ? "ERR " + std::to_string(e) : "OK " + std::to_string(h); };
    if ((sub == "in" || sub == "waiting" || sub == "second") && w.size() >= 3) {
        if (sub == "second") return reply(SecondCallLocked(w[2], presentation(3), &h));
        // Without this test IncomingCallLocked would let the caller ring as an ordinary incoming
        // call when the line is free.
        if (sub == "waiting") {
            bool talking = false;
            for (auto& [other, c] : m_calls) talking = talking || c.state == CallState::Talking;
            if (!talking) return "ERR no call to wait on";
        }
        return reply(IncomingCallLocked(w[2], presentation(3), &h));
    }
    if (sub == "up" && w.size() >= 3) {
        int64_t secs = 0;
        if (w.size() > 3 && (!ParseInt(w[3], secs) || secs < 0)) return "ERR bad seconds";
        return reply(CallUpLocked(w[2], static_cast<uint32_t>(secs), &h));
    }
    if (sub == "display" && ParseInt(arg(2), v) && v >= 0) {
        SCallDisplayInfoType d{};
        std::string text = Join(w, 3);
        // The text is cut to the size of the field and its length goes in byLength; no terminator
        // is added. A count of 300 is reported as 255.
        d.byLength = static_cast<uint8_t>(std::min<size_t>(text.size(), sizeof d.achText));
        std::memcpy(d.achText, text.data(), d.byLength);
        d.byVoiceMailFlag = v > 0 ? 1 : 0;
        d.byVoiceMailCount = static_cast<uint8_t>(std::min<int64_t>(v, 255));
        Emit(RZ_GROUP_CM, RZ_CALL_EVENT_DISPLAY_INFO_ID, &d, sizeof d);
        return "OK";
    }
    if (sub == "emergency" || sub == "otasp") {
        std::vector<std::string>& list = sub == "emergency" ? m_emergency : m_otasp;
        if (w.size() >= 3) {
            // The new list is built and checked apart from the old one, so a bad number leaves the
            // old list in force. The word "none" gives an empty list, and no words at all just
            // print the current one.
            std::vector<std::string> next;
            if (Lower(w[2]) != "none")
                for (size_t i = 2; i < w.size(); ++i) next.push_back(w[i]);
            const size_t max = sub == "emergency" ? RZ_EMERGENCY_MAX : RZ_OTASP_MAX;
            if (next.size() > max) return "ERR at most " + std::to_string(max) + " numbers";
            // A number must be shorter than its record, which leaves room for the terminating
            // zero.
            for (const std::string& n : next)
                if (!ValidNumber(n) || n.size() >= sizeof(SEmergencyNumType)) return "ERR bad number " + n;
            list = next;
        }
        std::string s = "OK";
        for (const std::string& n : list) s += " " + n;
        return s;
    }
    if (sub == "step") {
        if (w.size() >= 3) {
            if (!ParseInt(w[2], v) || v < 0) return "ERR bad milliseconds";
            // Dial has already used the old value for calls under way, but the delay before a busy
            // answer reads the value current when alerting begins.
            m_callStep = static_cast<uint64_t>(v);
        }
        return "OK " + std::to_string(m_callStep);
    }
    if (sub == "list") {
        std::string s = "OK";
        // Indexed by the value of CallState, so the names must stay in the order of that enum.
        static const char* names[] = {"dialing", "alerting", "talking", "incoming", "waiting"};
        for (auto& [h, c] : m_calls)
            s += " " + std::to_string(h) + ":" + names[static_cast<int>(c.state)] + ":" + c.number;
        return s;
    }
    if (w.size() >= 3) {
        if (!ParseInt(w[2], v) || v <= 0) return "ERR bad handle";
        h = static_cast<uint32_t>(v);
    } else if (!m_calls.empty()) {
        // Without any call h stays 0, and the commands below answer with an error.
        h = m_calls.begin()->first;
    }
    bool ok = false;
    if (sub == "answer") ok = FarEndAnswers(h);
    else if (sub == "hangup") ok = FarEndHangsUp(h);
    else if (sub == "busy") ok = FarEndRefuses(h, 17);
    else if (sub == "noanswer") ok = FarEndRefuses(h, 19);
    else if (sub == "notify") {
        // A notice may name any handle, also one the device no longer has.
        if (h == 0) return "ERR no call";
        EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_NOTIFY, h);
        return "OK";
    } else return "ERR unknown call command";
    return ok ? "OK" : "ERR no such call";
}

// Works for outgoing calls that are not yet talking, from the timer set in Dial or from "call
// answer".
bool VirtualModem::FarEndAnswers(uint32_t h) {
    auto it = m_calls.find(h);
    if (it == m_calls.end() || !it->second.outgoing || it->second.state == CallState::Talking) return false;
    m_clock.Cancel(it->second.timer);
    // Answered before the alerting step, the call is still confirmed first, so the program sees
    // CALL_CONF before CONNECT.
    if (it->second.state == CallState::Dialing) EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CALL_CONF, h);
    it->second.state = CallState::Talking;
    it->second.connectedAt = m_clock.Now();
    EmitU32(RZ_GROUP_CM, RZ_CALL_EVENT_CONNECT, h);
    return true;
}

// Returns false once the call is talking, so a late refusal cannot cut off a connected call.
bool VirtualModem::FarEndRefuses(uint32_t h, uint8_t cause) {
    auto it = m_calls.find(h);
    if (it == m_calls.end() || !it->second.outgoing || it->second.state == CallState::Talking) return false;
    EndLocked(h, RZ_CALL_END_REMOTE, RZ_CALL_END_EX_CAUSE, cause);
    return true;
}

bool VirtualModem::FarEndHangsUp(uint32_t h) {
    auto it = m_calls.find(h);
    if (it == m_calls.end()) return false;
    // A caller who gives up before being answered leaves a missed call; in other cases the far end
    // has hung up, with cause 16.
    if (!it->second.outgoing && it->second.state != CallState::Talking)
        EndLocked(h, RZ_CALL_END_MISSED, RZ_CALL_END_EX_NORMAL, 0);
    else
        EndLocked(h, RZ_CALL_END_REMOTE, RZ_CALL_END_EX_CAUSE, 16);
    return true;
}

// Every call ends through here, whichever side ends it. The entry is removed before the events go
// out, so the handle is no longer found by then.
void VirtualModem::EndLocked(uint32_t h, uint8_t status, uint8_t statusEx, uint8_t cause) {
    auto it = m_calls.find(h);
    if (it == m_calls.end()) return;
    // Copied because erase makes the iterator invalid, while the end event and the activation
    // check still need the call.
    Call c = it->second;
    m_clock.Cancel(c.timer);
    m_calls.erase(it);
    if (m_calls.empty()) m_toneOn = 0;
    // The flag before the cause says whether there is one: cause 17 gives 1 and 17, no cause gives
    // 0 and 0.
    SCallEventEndType e{h, Seconds(c), status, statusEx, static_cast<uint8_t>(cause ? 1 : 0), cause};
    Emit(RZ_GROUP_CM, RZ_CALL_EVENT_END_EX, &e, sizeof e);
    // A finished activation call unlocks the card.
    if (c.type == RZ_CALL_TYPE_OTASP && c.state == CallState::Talking && m_minLock == RZ_MINLOCK_ACTIVATE) {
        // A call that was never answered does not get here, so the lock stays and Dial goes on
        // refusing normal numbers.
        m_minLock = RZ_MINLOCK_NORMAL;
        EmitU32(RZ_GROUP_SRV, RZ_SRV_EVENT_MIN_LOCK, m_minLock);
    }
    // A waiting caller now rings on its own.
    for (auto& [other, w] : m_calls) {
        if (w.state == CallState::Waiting) {
            // Answer accepts only Incoming calls, so the state must change before the caller can
            // be answered. The ring timer is not restarted: with a timeout of 30000 ms, a caller
            // promoted after 10 seconds has 20 left.
            w.state = CallState::Incoming;
            EmitIncoming(RZ_CALL_EVENT_INCOM, w);
            break;
        }
    }
}

}  // namespace hostapi::vmodem
