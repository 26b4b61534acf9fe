// The virtual modem: the message stores, sending and receiving.
#include "VirtualModemImpl.h"

#include <cstdio>
#include <ctime>

namespace hostapi::vmodem {

namespace {

// Turns UTF-8 into one number per character, so that text can be split and recoded without cutting
// a character. It does not validate: a stray continuation byte becomes a character of its own
// value.
std::vector<uint32_t> CodePoints(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three following bytes. For E2 82 AC the steps are 2, then 0x82, then 0x20AC.
        if (extra) cp = c & (0x3F >> extra);
        // The bound on i + k ends a sequence that is cut off by the end of the string; the bits
        // read so far are kept as the character.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        i += 1 + extra;
        out.push_back(cp);
    }
    return out;
}

// GSM 03.38: the characters outside plain letters and digits, with their
// codes; extension characters follow the escape 27.
struct GsmCode {
    uint32_t cp;
    uint8_t code;
    bool escaped;
};
constexpr GsmCode kGsmCodes[] = {
    {'@', 0x00, false},  {0xA3, 0x01, false}, {'$', 0x02, false},  {0xA5, 0x03, false}, {0xE8, 0x04, false},
    {0xE9, 0x05, false}, {0xF9, 0x06, false}, {0xEC, 0x07, false}, {0xF2, 0x08, false}, {0xC7, 0x09, false},
    {'\n', 0x0A, false}, {0xD8, 0x0B, false}, {0xF8, 0x0C, false}, {'\r', 0x0D, false}, {0xC5, 0x0E, false},
    {0xE5, 0x0F, false}, {0x394, 0x10, false}, {'_', 0x11, false}, {0xC6, 0x1C, false}, {0xE6, 0x1D, false},
    {0xDF, 0x1E, false}, {0xC9, 0x1F, false}, {0xA4, 0x24, false}, {0xA1, 0x40, false}, {0xC4, 0x5B, false},
    {0xD6, 0x5C, false}, {0xD1, 0x5D, false}, {0xDC, 0x5E, false}, {0xA7, 0x5F, false}, {0xBF, 0x60, false},
    {0xE4, 0x7B, false}, {0xF6, 0x7C, false}, {0xF1, 0x7D, false}, {0xFC, 0x7E, false}, {0xE0, 0x7F, false},
    {'^', 0x14, true},   {'{', 0x28, true},   {'}', 0x29, true},   {'\\', 0x2F, true},  {'[', 0x3C, true},
    {'~', 0x3D, true},   {']', 0x3E, true},   {'|', 0x40, true},   {0x20AC, 0x65, true},
};

// Adds one byte for a plain character and two for an escaped one, so the byte count can exceed the
// character count.
void AppendGsm(std::vector<uint8_t>& out, uint32_t cp) {
    // These characters have the same code in GSM and ASCII. '$' lies inside the last range but has
    // a different GSM code, so it is left to the table.
    bool same = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
                (cp >= ' ' && cp <= '?' && cp != '$' && cp != '@');
    if (same) {
        out.push_back(static_cast<uint8_t>(cp));
        return;
    }
    for (const GsmCode& g : kGsmCodes) {
        if (g.cp != cp) continue;
        // The escape has to come right before its code: '{' goes out as 27, 0x28. FillContent
        // relies on this order when it cuts the text.
        if (g.escaped) out.push_back(27);
        out.push_back(g.code);
        return;
    }
    // A character outside the alphabet still takes up one place.
    out.push_back('?');
}

// The content bytes of text in a coding: 0 GSM 7-bit (one byte a
// character), 1 UCS-2 big-endian, 2 Latin-1, 3 the UTF-8 bytes as they are.
std::vector<uint8_t> Encode(const std::vector<uint32_t>& cps, const std::string& utf8, int coding) {
    std::vector<uint8_t> out;
    // The original bytes are copied without going through the code points, so even malformed UTF-8
    // arrives unchanged.
    if (coding == 3) return std::vector<uint8_t>(utf8.begin(), utf8.end());
    for (uint32_t cp : cps) {
        if (coding == 0) {
            AppendGsm(out, cp);
        } else if (coding == 2) {
            out.push_back(static_cast<uint8_t>(cp <= 0xFF ? cp : '?'));
        } else {
            // Characters beyond 16 bits become a single '?' instead of a surrogate pair. Each
            // character therefore takes exactly two bytes, and any even length is a clean cut.
            if (cp > 0xFFFF) cp = '?';
            // High byte first: 0x20AC goes out as 20 AC.
            out.push_back(static_cast<uint8_t>(cp >> 8));
            out.push_back(static_cast<uint8_t>(cp));
        }
    }
    return out;
}

// The way back from CodePoints for the half-open range from..to, which must lie within cps. It
// gives each part of a long message its own text.
std::string Utf8Of(const std::vector<uint32_t>& cps, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; ++i) {
        uint32_t cp = cps[i];
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return s;
}

void FillContent(SSmsMsgType& m, const std::string& utf8, int coding) {
    std::vector<uint32_t> cps = CodePoints(utf8);
    // A negative coding means choose: pure ASCII, and so empty text too, is kept as bytes in
    // coding 3; a single other character turns the whole text into UCS-2.
    if (coding < 0) coding = std::all_of(cps.begin(), cps.end(), [](uint32_t c) { return c < 0x80; }) ? 3 : 1;
    std::vector<uint8_t> bytes = Encode(cps, utf8, coding);
    size_t n = std::min(bytes.size(), sizeof m.abyData);
    // Rounds an odd length down, so that a cut never leaves half a UCS-2 character.
    if (coding == 1) n &= ~size_t(1);
    if (coding == 0 && n > 0 && n < bytes.size() && bytes[n - 1] == 27) --n;  // never cut after an escape
    // Clearing the whole field first leaves no earlier content behind the new length.
    std::memset(m.abyData, 0, sizeof m.abyData);
    m.byCoding = static_cast<uint8_t>(coding);
    m.dwDataLen = static_cast<uint32_t>(n);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
        std::memcpy(m.abyData, bytes.data(), n);
}

// "2007-04-18" "09:05:00": numbers as given, cut to the field widths (odd
// stamps such as month 13 stay as they are).
bool ParseStamp(const std::string& date, const std::string& clock, SSmsTimeType& t) {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    // All three numbers have to be read in both strings before t is touched, so a failure leaves
    // the caller's stamp as it was.
    if (std::sscanf(date.c_str(), "%u-%u-%u", &y, &mo, &d) != 3) return false;
    if (std::sscanf(clock.c_str(), "%u:%u:%u", &h, &mi, &sec) != 3) return false;
    t.wYear = static_cast<uint16_t>(y);
    // The cast keeps the low eight bits: a month of 300 is stored as 44.
    t.byMonth = static_cast<uint8_t>(mo);
    t.byDay = static_cast<uint8_t>(d);
    t.byHour = static_cast<uint8_t>(h);
    t.byMinute = static_cast<uint8_t>(mi);
    t.bySecond = static_cast<uint8_t>(sec);
    return true;
}

// Inclusive at both ends, and v is compared only after a successful parse.
bool Small(const std::string& s, int64_t lo, int64_t hi, int64_t& v) { return ParseInt(s, v) && v >= lo && v <= hi; }

void NowStamp(SSmsTimeType& t) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The C library counts years from 1900 and months from 0: tm_year 107 and tm_mon 3 become 2007
    // and 4. The stamp is local time.
    t.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    t.byMonth = static_cast<uint8_t>(tm.tm_mon + 1);
    t.byDay = static_cast<uint8_t>(tm.tm_mday);
    t.byHour = static_cast<uint8_t>(tm.tm_hour);
    t.byMinute = static_cast<uint8_t>(tm.tm_min);
    t.bySecond = static_cast<uint8_t>(tm.tm_sec);
}

}  // namespace

// Splits sending in two: the return value says only whether the message was accepted, and the
// outcome follows as a SEND_RESULT event. Refusals return at once, produce no event and use up no
// script.
uint32_t VirtualModem::SendSms(const SSmsSendType& msg) {
    Lock l(this);
    if (!Radio() || !SimUsable()) return RZ_ERR_NO_CARD;
    std::string number = TextOf(msg.szNumber, sizeof msg.szNumber);
    if (!ValidNumber(number)) return RZ_ERR_INVALID_NUMBER;
    if (number.size() > m_smsNumberMax) return RZ_ERR_NUMBER_TOO_LONG;
    if (msg.dwDataLen > sizeof msg.abyData) return RZ_ERR_INVALID_PARAM;
    // The centre number is checked on every send, because "sms config set sc" may have emptied it.
    if (!ValidNumber(m_sc)) return RZ_ERR_SMS_WRONG_SC;
    if (m_srv != RZ_SYS_SRV_STATUS_SRV) return RZ_ERR_SMS_SEND_FAILED;
    SendScript script;
    // Each accepted message uses up one script, in the order "sms result" queued them. With the
    // queue empty a default SendScript decides.
    if (!m_sendResults.empty()) {
        script = m_sendResults.front();
        m_sendResults.pop_front();
    }
    if (script.kind == SendScript::Never) return 0;  // accepted, and then nothing comes
    uint32_t result = script.code;
    if (result == 0) {
        // Code 0 stands for success and is replaced by a message reference, which runs from 1 to
        // 0xFFFF and back to 1: 0xFFFF % 0xFFFF is 0, plus 1. It is never 0, and it stays below
        // the codes from 0x10000 up that "sms result cause" makes.
        m_messageRef = m_messageRef % 0xFFFF + 1;
        result = m_messageRef;
    }
    // Only a late script brings its own delay; the others wait the common m_sendDelay.
    uint64_t delay = script.kind == SendScript::Late ? script.delayMs : m_sendDelay;
    // The result is captured by value because the event is sent after this call has returned.
    Later(delay, [this, result] { EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_SEND_RESULT, result); });
    return 0;
}

uint32_t VirtualModem::ReadSms(uint32_t index, SSmsMsgType* msg) {
    Lock l(this);
    SmsStore* st = nullptr;
    // SmsAt both checks the store and sets st, so st must not be used when an error comes back.
    if (uint32_t e = SmsAt(index, st)) return e;
    auto it = st->items.find(index);
    // Reading leaves the status alone; MarkSmsRead is the call that changes it.
    if (it == st->items.end()) return RZ_ERR_SMS_NOT_FOUND;
    *msg = it->second;
    return 0;
}

uint32_t VirtualModem::DeleteSms(uint32_t index) {
    Lock l(this);
    SmsStore* st = nullptr;
    if (uint32_t e = SmsAt(index, st)) return e;
    if (st->items.erase(index) == 0) return RZ_ERR_SMS_NOT_FOUND;
    SaveState();
    // A deletion may have made the room that held messages wait for. Delivery is scheduled, not
    // run here, so that the deletion is finished before a new message takes the slot.
    if (!m_smsHeld.empty()) Later(kStepMs, [this] { DeliverHeld(); });
    return 0;
}

uint32_t VirtualModem::MarkSmsRead(uint32_t index) {
    Lock l(this);
    SmsStore* st = nullptr;
    if (uint32_t e = SmsAt(index, st)) return e;
    auto it = st->items.find(index);
    if (it == st->items.end()) return RZ_ERR_SMS_NOT_FOUND;
    // Only status 2 changes: to 0 for a status report (type 1), to 1 for other types, the same
    // pairing "sms in read" produces. A message with another status is left alone and the call
    // still succeeds, so repeating it does no harm.
    if (it->second.byStatus == 2) it->second.byStatus = it->second.byMsgType == 1 ? 0 : 1;
    SaveState();
    return 0;
}

uint32_t VirtualModem::SaveSms(uint8_t store, const SSmsMsgType& msg, uint32_t* index) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    if (uint32_t e = SmsStoreCheck(store)) return e;
    // The length comes from the caller; a record claiming more bytes than abyData holds is refused
    // before it is stored.
    if (msg.dwDataLen > sizeof msg.abyData) return RZ_ERR_INVALID_PARAM;
    uint32_t idx = FreeSlot(m_sms[store]);
    if (idx == 0) return RZ_ERR_SMS_STORE_FULL;
    // Stored exactly as given, time and status included, and without an arrival event: this is a
    // save by the host, not an incoming message.
    m_sms[store].items[idx] = msg;
    *index = idx;
    SaveState();
    return 0;
}

uint32_t VirtualModem::ModifySms(uint32_t index, const SSmsMsgType& msg) {
    Lock l(this);
    SmsStore* st = nullptr;
    if (uint32_t e = SmsAt(index, st)) return e;
    auto it = st->items.find(index);
    if (it == st->items.end()) return RZ_ERR_SMS_NOT_FOUND;
    // Replaces the whole record under the same index, so the status and time also come from the
    // caller.
    it->second = msg;
    SaveState();
    return 0;
}

uint32_t VirtualModem::GetSmsList(uint8_t store, std::vector<uint32_t>& indexes) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    if (uint32_t e = SmsStoreCheck(store)) return e;
    // Appends to the caller's vector and does not clear it.
    for (auto& [idx, m] : m_sms[store].items) indexes.push_back(idx);
    return 0;
}

uint32_t VirtualModem::GetSmsMemInfo(uint8_t store, uint32_t* total, uint32_t* used) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    // Counts as a store access like reading does, so a scripted busy or failure can hit it as
    // well.
    if (uint32_t e = SmsStoreCheck(store)) return e;
    *total = m_sms[store].capacity;
    *used = static_cast<uint32_t>(m_sms[store].items.size());
    return 0;
}

uint32_t VirtualModem::GetSmsReady(uint8_t store, bool* ready) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    // Goes around SmsStoreCheck on purpose of the answer: a store that is not ready must yield
    // false here, not an error, and no scripted failure is used up.
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    *ready = SmsStoreReady(store);
    return 0;
}

uint32_t VirtualModem::GetSmsBearer(uint32_t* bearer) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    *bearer = m_bearer;
    return 0;
}

uint32_t VirtualModem::SetSmsBearer(uint32_t bearer) {
    Lock l(this);
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    // Values 0 to 3 are accepted; anything higher leaves the old bearer in place.
    if (bearer > 3) return RZ_ERR_INVALID_PARAM;
    m_bearer = bearer;
    SaveState();
    return 0;
}

uint32_t VirtualModem::GetSmsConfig(SSmsConfigType* config) {
    Lock l(this);
    if (!SimUsable()) return RZ_ERR_NO_SIM;
    *config = m_smsConfig;
    // The number in the record is overwritten with m_sc, the one SendSms uses. The record may
    // carry an empty number from the last write.
    CopyText(config->szSCNum, sizeof config->szSCNum, m_sc);
    return 0;
}

// Keeps the centre number apart from the other settings: the record is taken over as a whole,
// while m_sc changes only when the record brings a number.
uint32_t VirtualModem::SetSmsConfig(const SSmsConfigType& config) {
    Lock l(this);
    if (!SimUsable()) return RZ_ERR_NO_SIM;
    // Classes beyond 3 are refused, unless the card holds that value already.
    if ((config.dwPrivacy > 3 && config.dwPrivacy != m_smsConfig.dwPrivacy) ||
        (config.dwClass > 3 && config.dwClass != m_smsConfig.dwClass))
        return RZ_ERR_INVALID_PARAM;
    // The counter and the number as written, even if empty, exist for the "writes=" and "lastsc="
    // fields of SmsConfigCommand.
    ++m_configWrites;
    m_lastScWritten = TextOf(config.szSCNum, sizeof config.szSCNum);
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

// Gate for the host's calls on a message store, built like PbStoreCheck: a busy or fail answer
// uses up one count, so it has to run once per request. The shared busy counter goes first, then
// the store's own failures.
uint32_t VirtualModem::SmsStoreCheck(uint8_t store) {
    if (!Radio()) return RZ_ERR_NO_CARD;
    if (store == 0 && !SimUsable()) return RZ_ERR_NO_SIM;
    if (!SmsStoreReady(store)) return RZ_ERR_SMS_NOT_READY;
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

// Finds the store from the index, with values above kNvBase belonging to the modem. It does not
// look for the message itself; callers still have to handle an index with no entry. st is set only
// on success.
uint32_t VirtualModem::SmsAt(uint32_t index, SmsStore*& st) {
    uint8_t store = index > kNvBase ? 1 : 0;
    if (uint32_t e = SmsStoreCheck(store)) return e;
    st = &m_sms[store];
    return 0;
}

uint32_t VirtualModem::IncomingSmsLocked(uint8_t store, const std::string& number, const std::string& text, uint32_t* index) {
    IncomingSms in;
    in.store = store;
    in.number = number;
    in.text = text;
    std::vector<uint32_t> indexes;
    uint32_t e = IncomingLocked(in, indexes);
    // On success there is at least one index, because IncomingLocked stores at least one part; on
    // failure *index stays untouched.
    if (e == 0) *index = indexes.front();
    return e;
}

// Stores every part of the message and announces each; when the store has
// no room for all of them nothing is stored and store-full comes instead.
uint32_t VirtualModem::IncomingLocked(const IncomingSms& in, std::vector<uint32_t>& indexes) {
    // Takes no Lock itself. It also leaves SmsStoreCheck out, so an arriving message does not use
    // up a busy or fail count meant for a call by the host.
    uint8_t store = in.store;
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    if (!Radio()) return RZ_ERR_NO_CARD;
    if (!SmsStoreReady(store)) return store == 0 && !SimUsable() ? RZ_ERR_NO_SIM : RZ_ERR_SMS_NOT_READY;
    SmsStore& st = m_sms[store];
    // A part count of zero or less is treated as one message.
    size_t parts = static_cast<size_t>(std::max(1, in.parts));
    size_t room = 0;
    // Free slots are counted one by one, and only until there are enough. Capacity minus size
    // would not do: "sms store" may set the capacity below the number held, and the unsigned
    // difference would wrap.
    for (uint32_t i = 1; i <= st.capacity && room < parts; ++i)
        if (st.items.find(st.base + i) == st.items.end()) ++room;
    if (room < parts) {
        EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_MEM_FULL, store == 0 ? 0 : 2);
        return RZ_ERR_SMS_STORE_FULL;
    }
    // Splitting is done on characters, not bytes, so no part begins in the middle of a UTF-8
    // sequence.
    std::vector<uint32_t> cps = CodePoints(in.text);
    for (size_t p = 0; p < parts; ++p) {
        SSmsMsgType m{};
        m.byMsgType = in.type;
        m.byStatus = in.status;
        CopyText(m.szNumber, sizeof m.szNumber, in.number);
        if (in.timeGiven) m.stTime = in.time;
        else NowStamp(m.stTime);
        m.byDirection = in.direction;
        // Multiplying before dividing spreads the remainder and leaves no gaps: 10 characters in 3
        // parts give 0-3, 3-6 and 6-10. With more parts than characters some parts are empty, as
        // in 0-0, 0-1 and 1-2 for 2 characters in 3 parts.
        size_t from = cps.size() * p / parts, to = cps.size() * (p + 1) / parts;
        FillContent(m, Utf8Of(cps, from, to), in.coding);
        // With "part i/n" the given numbers go in unchecked against each other, so a test can
        // deliver parts singly, out of order or incomplete. Otherwise parts count from 1, and a
        // single message keeps zeros in both fields.
        if (in.rawPart) {
            m.byTotalParts = in.total;
            m.byPartIndex = in.index;
        } else if (parts > 1) {
            m.byTotalParts = static_cast<uint8_t>(parts);
            m.byPartIndex = static_cast<uint8_t>(p + 1);
        }
        // A voice-mail notice counts the waiting messages in the parts field.
        if (in.type == 6 || in.type == 7) {
            // Has to come after the part numbers above, since it replaces them.
            m.byTotalParts = in.total;
            m.byPartIndex = 0;
            // Type 6 carries only the count, so the content just filled in is wiped again; type 7
            // keeps its text.
            if (in.type == 6) {
                m.dwDataLen = 0;
                std::memset(m.abyData, 0, sizeof m.abyData);
            }
        }
        m.byPriority = in.priority;
        m.byPrivacy = in.privacy;
        // Cannot come back as 0 here: the room for all parts was counted above, and each round
        // takes one slot.
        uint32_t idx = FreeSlot(st);
        st.items[idx] = m;
        indexes.push_back(idx);
    }
    SaveState();
    // Events go out in a second loop, after all parts are stored and saved, so a host that reacts
    // to the first one already finds the others.
    for (uint32_t idx : indexes) {
        SSmsArrivedType a{};
        a.dwIndex = idx;
        a.byStore = store;
        CopyText(a.szNumber, sizeof a.szNumber, in.number);
        Emit(RZ_GROUP_SMS, store == 0 ? RZ_WMS_EVENT_MSG_ARRIVED : RZ_WMS_EVENT_MSG_ARRIVED_EX, &a, sizeof a);
    }
    return 0;
}

// Held-back messages go in as the store takes them; the first that finds
// no room announces store-full once and waits for the next deletion.
void VirtualModem::DeliverHeld() {
    // Strictly in order: a message that cannot go in blocks those behind it, including those for
    // the other store.
    while (!m_smsHeld.empty()) {
        std::vector<uint32_t> indexes;
        uint32_t store = m_smsHeld.front().store;
        const SmsStore& st = m_sms[store];
        bool room = false;
        // Asks for one free slot only; IncomingLocked makes the full count for the message.
        for (uint32_t i = 1; i <= st.capacity && !room; ++i) room = st.items.find(st.base + i) == st.items.end();
        if (!room || !Radio() || !SmsStoreReady(static_cast<uint8_t>(store))) {
            if (room) return;  // not ready: the store announces itself when it is
            // m_heldFull keeps the announcement to one per full spell, however often a delivery is
            // tried.
            if (!m_heldFull) EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_MEM_FULL, store == 0 ? 0 : 2);
            m_heldFull = true;
            return;
        }
        // The message leaves the queue only after it has been stored; on an error it stays at the
        // front for the next attempt.
        if (IncomingLocked(m_smsHeld.front(), indexes) != 0) return;
        m_smsHeld.pop_front();
        // A stored message ends the full spell, so the next time the store fills up it is
        // announced again.
        m_heldFull = false;
    }
}

// sms in [options] <number> [text...]     sms flood <n> [sim|nv] [number]
// sms result <code>|cause <n>|never|late <ms> [code]
// sms store sim|nv [capacity <n>|notready|ready]   sms config [set <field> <value>]
std::string VirtualModem::SmsCommand(const std::vector<std::string>& w) {
    // Option words are compared in lower case; the number and the text are taken from w as typed.
    auto arg = [&](size_t i) { return i < w.size() ? Lower(w[i]) : std::string(); };
    const std::string sub = arg(1);
    int64_t v = 0;
    if (sub == "in") {
        IncomingSms in;
        in.store = static_cast<uint8_t>(m_incomingStore);
        size_t at = 2;
        // Options may come in any order. The first word that is not one ends the loop and is the
        // number, so words in the text that look like options are left alone.
        for (; at < w.size(); ++at) {
            const std::string o = arg(at);
            if (o == "sim" || o == "nv") in.store = o == "sim" ? 0 : 1;
            else if (o == "gsm") in.coding = 0;
            else if (o == "ucs2") in.coding = 1;
            else if (o == "8bit") in.coding = 2;
            else if (o == "ansi") in.coding = 3;
            else if (o == "report") in.type = 1;
            else if (o == "readreport") in.direction = 2;
            else if (o == "unknown") in.direction = 255;
            else if (o == "read") in.status = 1;
            else if (o == "parts" && Small(arg(at + 1), 1, 255, v)) in.parts = static_cast<int>(v), ++at;
            else if (o == "type" && Small(arg(at + 1), 0, 255, v)) in.type = static_cast<uint8_t>(v), ++at;
            else if (o == "priority" && Small(arg(at + 1), 0, 255, v)) in.priority = static_cast<uint8_t>(v), ++at;
            else if (o == "privacy" && Small(arg(at + 1), 0, 255, v)) in.privacy = static_cast<uint8_t>(v), ++at;
            else if ((o == "vm" || o == "vmtext") && Small(arg(at + 1), 0, 255, v)) {
                // Both forms put the count in total; "vm" gives the notice without content and
                // "vmtext" the one that keeps its text.
                in.type = o == "vm" ? 6 : 7;
                in.total = static_cast<uint8_t>(v);
                ++at;
            } else if (o == "part") {
                unsigned i = 0, n = 0;
                // The limit is 255 because both fields are one byte. An index above the total is
                // allowed.
                if (std::sscanf(arg(at + 1).c_str(), "%u/%u", &i, &n) != 2 || i > 255 || n > 255)
                    return "ERR usage: part <index>/<total>";
                in.rawPart = true;
                in.index = static_cast<uint8_t>(i);
                in.total = static_cast<uint8_t>(n);
                ++at;
            } else if (o == "time") {
                in.timeGiven = true;
                // An all-zero stamp with timeGiven set: without that flag IncomingLocked would
                // fill in the current time.
                if (arg(at + 1) == "none") {
                    in.time = {};
                    ++at;
                } else if (!ParseStamp(arg(at + 1), arg(at + 2), in.time)) {
                    return "ERR usage: time none | time <y-m-d> <h:m:s>";
                } else {
                    // The stamp takes two words; the loop's own step then passes the option word.
                    at += 2;
                }
            } else {
                break;
            }
        }
        // Only the number is required; with nothing after it the message is empty.
        if (at >= w.size())
            return "ERR usage: sms in [sim|nv] [gsm|ucs2|8bit|ansi] [parts <n>|part <i>/<n>] [report|readreport|"
                   "unknown|vm <count>|vmtext <count>|type <n>] [read] [time none|<y-m-d> <h:m:s>] [priority <n>] "
                   "[privacy <n>] <number> <text...>";
        in.number = w[at];
        in.text = Join(w, at + 1);
        // Done after the loop because "read" and "report" can be given in either order.
        if (in.status == 1 && in.type == 1) in.status = 0;  // a read status report
        std::vector<uint32_t> indexes;
        if (uint32_t e = IncomingLocked(in, indexes)) return "ERR " + std::to_string(e);
        std::string reply = "OK";
        // The first index follows a blank and the others a comma, as in "OK 1,2,3".
        for (size_t i = 0; i < indexes.size(); ++i) reply += (i ? "," : " ") + std::to_string(indexes[i]);
        return reply;
    }
    if (sub == "flood") {
        if (!Small(arg(2), 1, 100000, v)) return "ERR usage: sms flood <n> [sim|nv] [number]";
        size_t at = 3;
        uint8_t store = static_cast<uint8_t>(m_incomingStore);
        // The position moves on only if a store was named, so "flood 5 5551234" still finds its
        // number.
        if (arg(at) == "sim" || arg(at) == "nv") store = arg(at++) == "sim" ? 0 : 1;
        std::string number = at < w.size() ? w[at] : "+15550100";
        size_t before = m_smsHeld.size();
        for (int64_t i = 1; i <= v; ++i) {
            IncomingSms in;
            in.store = store;
            in.number = number;
            in.text = "Message " + std::to_string(i) + " of " + std::to_string(v);
            // Messages are queued first instead of being stored directly. Those that do not fit
            // then wait for a deletion, where "sms in" would report an error.
            m_smsHeld.push_back(in);
        }
        DeliverHeld();
        size_t held = m_smsHeld.size();
        // Messages held from before are counted too if they got through now: with 5 waiting, 10
        // new and 3 left over, 12 were delivered.
        size_t delivered = before + static_cast<size_t>(v) - held;
        return "OK " + std::to_string(delivered) + " delivered, " + std::to_string(held) + " held";
    }
    if (sub == "result") {
        SendScript s;
        if (arg(2) == "never") {
            s.kind = SendScript::Never;
        } else if (arg(2) == "late" && Small(arg(3), 0, 86400000, v)) {
            s.kind = SendScript::Late;
            // The delay is saved before v is used again for the code in the next line.
            s.delayMs = static_cast<uint64_t>(v);
            if (w.size() > 4 && !Small(arg(4), 0, 0xFFFFFFFF, v)) return "ERR bad code";
            // Without a code a late result is a success, and SendSms puts a message reference in
            // its place.
            s.code = w.size() > 4 ? static_cast<uint32_t>(v) : 0;
        } else if (arg(2) == "cause" && Small(arg(3), 0, 0xFFFF, v)) {
            // Cause 5 becomes 0x10005. The added bit keeps even cause 0 from being 0, which
            // SendSms would take as success.
            s.code = 0x10000u | static_cast<uint32_t>(v);
        } else if (Small(arg(2), 0, 0xFFFFFFFF, v)) {
            s.code = static_cast<uint32_t>(v);
        } else {
            return "ERR usage: sms result <code>|cause <n>|never|late <ms> [code]";
        }
        // Scripts add up: each one serves a single message, so several "sms result" commands
        // describe several sends in a row.
        m_sendResults.push_back(s);
        return "OK";
    }
    if (sub == "store") return SmsStoreCommand(w);
    if (sub == "config") return SmsConfigCommand(w);
    return "ERR unknown sms command (in, flood, result, store, config)";
}

std::string VirtualModem::SmsStoreCommand(const std::vector<std::string>& w) {
    auto arg = [&](size_t i) { return i < w.size() ? Lower(w[i]) : std::string(); };
    if (arg(2) != "sim" && arg(2) != "nv") return "ERR usage: sms store sim|nv [capacity <n>|notready|ready]";
    const uint8_t store = arg(2) == "sim" ? 0 : 1;
    SmsStore& st = m_sms[store];
    const std::string what = arg(3);
    int64_t v = 0;
    if (what == "capacity") {
        if (!Small(arg(4), 0, kMaxCapacity, v)) return "ERR usage: sms store sim|nv capacity <0-9999>";
        // The capacity may go below the number held: nothing is deleted, and new messages find no
        // room until enough slots within the limit are free.
        st.capacity = static_cast<uint32_t>(v);
        // A larger store may have room for held messages, so they are tried at once.
        if (!m_smsHeld.empty()) DeliverHeld();
        return "OK";
    }
    if (what == "notready") {
        m_smsNotReady[store] = true;
        return "OK";
    }
    if (what == "ready") {
        // Comparing before and after limits the events to a real change. The card's store sends
        // both the plain and the extended ready event, the modem's only the extended one.
        bool was = SmsStoreReady(store);
        m_smsNotReady[store] = false;
        if (!was && SmsStoreReady(store)) {
            if (store == 0) EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_READY, 0);
            EmitU32(RZ_GROUP_SMS, RZ_WMS_EVENT_READY_EX, store);
            // DeliverHeld gives up silently on a store that is not ready, so delivery has to be
            // started again here.
            if (!m_smsHeld.empty()) DeliverHeld();
        }
        return "OK";
    }
    // With no further word the command falls through to the status line below.
    if (!what.empty()) return "ERR usage: sms store sim|nv [capacity <n>|notready|ready]";
    size_t held = 0;
    // The queue is shared by both stores, so only the messages meant for this one are counted.
    for (const IncomingSms& in : m_smsHeld) held += in.store == store ? 1 : 0;
    return "OK used=" + std::to_string(st.items.size()) + " capacity=" + std::to_string(st.capacity) +
           " ready=" + std::to_string(SmsStoreReady(store) ? 1 : 0) + " held=" + std::to_string(held);
}

// The settings record as the card keeps it, and how the last write looked
// (tests check that the centre number survives a settings dialog).
std::string VirtualModem::SmsConfigCommand(const std::vector<std::string>& w) {
    // "set" writes the fields directly, without the limit of 3 that SetSmsConfig applies. After
    // "set class 7" the host may write 7 back unchanged, while 6 is refused.
    auto arg = [&](size_t i) { return i < w.size() ? Lower(w[i]) : std::string(); };
    int64_t v = 0;
    if (arg(2) == "set") {
        const std::string field = arg(3);
        // Handled before the numeric check because its value is a phone number and may be left
        // out; leaving it out clears the centre number.
        if (field == "sc") {
            std::string sc = w.size() > 4 ? w[4] : "";
            if (!sc.empty() && !ValidNumber(sc)) return "ERR bad number";
            m_sc = sc;
        } else if (!Small(arg(4), 0, 0xFFFFFFFF, v)) {
            return "ERR usage: sms config set report|class|privacy|validity <n> | sms config set sc [number]";
        } else if (field == "report") {
            m_smsConfig.byStatusReport = static_cast<uint8_t>(v);
        } else if (field == "class") {
            m_smsConfig.dwClass = static_cast<uint32_t>(v);
        } else if (field == "privacy") {
            m_smsConfig.dwPrivacy = static_cast<uint32_t>(v);
        } else if (field == "validity") {
            m_smsConfig.dwValidity = static_cast<uint32_t>(v);
        } else {
            return "ERR unknown field";
        }
        SaveState();
        return "OK";
    }
    if (w.size() > 2) return "ERR usage: sms config [set <field> <value>]";
    // "sc" is the number in use and "lastsc" the one in the host's last write; they differ after a
    // write with an empty number.
    return "OK report=" + std::to_string(m_smsConfig.byStatusReport) + " class=" + std::to_string(m_smsConfig.dwClass) +
           " privacy=" + std::to_string(m_smsConfig.dwPrivacy) + " validity=" +
           std::to_string(m_smsConfig.dwValidity) + " sc=" + m_sc + " writes=" + std::to_string(m_configWrites) +
           " lastsc=" + m_lastScWritten;
}

}  // namespace hostapi::vmodem
