// The virtual modem: the phonebooks of card and modem.
#include "VirtualModemImpl.h"

namespace hostapi::vmodem {

namespace {

// Both bounds are inclusive, and they are tested only once ParseInt has accepted the text, so a
// failed parse never compares a leftover v.
bool Within(const std::string& s, int64_t lo, int64_t hi, int64_t& v) { return ParseInt(s, v) && v >= lo && v <= hi; }

// An entry as the card would keep a one-byte name.
SPbItemType Entry(const std::string& name, const std::string& number) {
    SPbItemType p{};
    // A name longer than the field is cut, and the length alone marks its end: a name that fills
    // abyName has no terminator.
    p.dwNameLen = static_cast<uint32_t>(std::min(name.size(), sizeof p.abyName));
    std::memcpy(p.abyName, name.data(), p.dwNameLen);
    // Copying at most one byte less than the field leaves the last zero of the cleared record in
    // place, so the number stays terminated.
    std::memcpy(p.szNumber, number.data(), std::min(number.size(), sizeof p.szNumber - 1));
    return p;
}

std::string NameOf(const SPbItemType& p) {
    const uint32_t stored = p.dwNameLen;   // a copy: the packed field is not aligned for a reference
    // The stored length is clamped to the field, because the loops and copies below trust n as a
    // count of readable bytes.
    uint32_t n = std::min<uint32_t>(stored, sizeof p.abyName);
    if (p.byCoding == 0 || p.byCoding == 3) return std::string(reinterpret_cast<const char*>(p.abyName), n);
    std::string s;  // UCS-2 big-endian: show the plain letters, the rest as '?'
    // Works in byte pairs; an odd byte at the end is dropped. The bytes 00 41 give 0x41 and show
    // as 'A', while 4E 2D give 0x4E2D and show as '?'.
    for (uint32_t i = 0; i + 1 < n; i += 2) {
        unsigned c = (p.abyName[i] << 8) | p.abyName[i + 1];
        s += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return s;
}

}  // namespace

// Edits m_pb directly and skips PbStoreCheck, so a test can prepare a book that is not ready or is
// set to fail, without using up a scripted failure. Changes to the entries are followed by
// SaveState; the limits and the ready and fail switches return without it.
std::string VirtualModem::PbCommand(const std::vector<std::string>& w) {
    // A missing word reads as empty, so the comparisons below need no size checks. Names and
    // numbers are taken from w instead, which keeps their case.
    auto arg = [&](size_t i) { return i < w.size() ? Lower(w[i]) : std::string(); };
    int64_t v = 0;
    if (arg(1) == "otasp") {
        // One activation list with one set of checks: the call command's.
        std::vector<std::string> call{"call", "otasp"};
        // The match on word 1 guarantees at least two words, so begin() + 2 is a valid position
        // even when no number follows.
        call.insert(call.end(), w.begin() + 2, w.end());
        // With no numbers given, the word "none" is passed on in their place.
        if (call.size() == 2) call.push_back("none");
        const std::string reply = CallCommand(call);
        // A refusal goes back word for word; a success is replaced by the number of entries now in
        // m_otasp.
        if (reply.rfind("OK", 0) != 0) return reply;
        return "OK " + std::to_string(m_otasp.size());
    }
    if (arg(1) != "sim" && arg(1) != "nv") return "ERR usage: pb sim|nv <command> | pb otasp [number...]";
    const uint8_t store = arg(1) == "sim" ? 0 : 1;
    PbStore& st = m_pb[store];
    const std::string what = arg(2);
    if (what == "list") {
        std::string s = "OK " + std::to_string(st.items.size()) + "/" + std::to_string(st.capacity);
        for (auto& [idx, p] : st.items) s += " " + std::to_string(idx) + ":" + NameOf(p) + ":" + TextOf(p.szNumber, sizeof p.szNumber);
        return s;
    }
    if (what == "empty") {
        st.items.clear();
        SaveState();
        return "OK";
    }
    if (what == "fill" && Within(arg(3), 0, kMaxCapacity, v)) {
        // Up to n more entries, numbered on from the ones there; stops when the book is full.
        std::string prefix = w.size() > 4 ? Join(w, 4) : std::string(store == 0 ? "Sim" : "Modem");
        int64_t added = 0;
        for (; added < v; ++added) {
            // FreeSlot answers 0 for a full book, so 0 is never a usable index. The reply then
            // gives the number really added, which may be less than asked.
            uint32_t idx = FreeSlot(st);
            if (idx == 0) break;
            std::string n = std::to_string(idx - st.base);
            // The seventh slot of the card's book becomes "Sim 7" with number 5550007: the slot
            // number is padded to four digits. The name is cut to nameMax, which can take the
            // digits off a long prefix.
            st.items[idx] = Entry((prefix + " " + n).substr(0, st.nameMax), "555" + std::string(n.size() < 4 ? 4 - n.size() : 0, '0') + n);
        }
        SaveState();
        return "OK " + std::to_string(added);
    }
    if (what == "add" && w.size() > 4) {
        // The number is one word and the name is all the words after it. Entry cuts both to their
        // fields first, so PbValidate judges the cut form.
        SPbItemType p = Entry(Join(w, 4), w[3]);
        if (uint32_t e = PbValidate(st, p)) return "ERR " + std::to_string(e);
        uint32_t idx = FreeSlot(st);
        if (idx == 0) return "ERR " + std::to_string(RZ_ERR_PB_FULL);
        st.items[idx] = p;
        SaveState();
        return "OK " + std::to_string(idx);
    }
    if (what == "capacity" && Within(arg(3), 0, kMaxCapacity, v)) {
        // The book never shrinks below what it holds; entries have to be removed first.
        if (static_cast<size_t>(v) < st.items.size()) return "ERR the book holds more entries";
        st.capacity = static_cast<uint32_t>(v);
        return "OK";
    }
    if (what == "namemax" && Within(arg(3), 1, sizeof(SPbItemType::abyName), v)) {
        st.nameMax = static_cast<uint32_t>(v);
        return "OK";
    }
    // One byte of the field is reserved for the terminator, hence the upper bound of size minus
    // one.
    if (what == "numbermax" && Within(arg(3), 1, sizeof(SPbItemType::szNumber) - 1, v)) {
        st.numberMax = static_cast<uint32_t>(v);
        return "OK";
    }
    if (what == "notready") {
        st.notReady = true;
        return "OK";
    }
    if (what == "ready") {
        // The state is taken before the flag is cleared, so the event goes out only on a real
        // change to ready. A repeated "ready", or a book that stays unready for another reason,
        // emits nothing.
        bool was = PbStoreReady(store);
        st.notReady = false;
        if (!was && PbStoreReady(store)) EmitU32(RZ_GROUP_PB, RZ_PBM_EVENT_READY_EX, store == 0 ? RZ_STORE_SIM : RZ_STORE_NV);
        return "OK";
    }
    // After "fail 2" the next two calls that reach the counter in PbStoreCheck return the code and
    // the third passes; "fail 0" ends it. Without a code the answer is device busy.
    if (what == "fail" && Within(arg(3), 0, 1000000, v)) {
        int64_t code = RZ_ERR_DEVICE_BUSY;
        if (w.size() > 4 && !ParseInt(w[4], code)) return "ERR bad code";
        st.failCount = static_cast<uint32_t>(v);
        st.failCode = static_cast<uint32_t>(code);
        return "OK";
    }
    return "ERR usage: pb sim|nv list|empty|fill <n> [name]|add <number> <name>|capacity <n>|namemax <n>"
           "|numbermax <n>|notready|ready|fail <n> [code]";
}

uint32_t VirtualModem::GetPbList(uint8_t store, std::vector<uint32_t>& indexes) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    if (uint32_t e = PbStoreCheck(store)) return e;
    // Indexes are appended; whatever the caller's vector already holds stays in front.
    for (auto& [idx, item] : m_pb[store].items) indexes.push_back(idx);
    return 0;
}

uint32_t VirtualModem::ReadPb(uint32_t index, SPbItemType* item) {
    Lock l(this);
    // The index alone tells the book: values above kNvBase belong to the modem, the rest to the
    // card.
    uint8_t store = index > kNvBase ? 1 : 0;
    if (uint32_t e = PbStoreCheck(store)) return e;
    auto it = m_pb[store].items.find(index);
    if (it == m_pb[store].items.end()) return RZ_ERR_PB_NOT_FOUND;
    *item = it->second;
    return 0;
}

uint32_t VirtualModem::InsertPb(uint8_t store, const SPbItemType& item, uint32_t* index) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    if (uint32_t e = PbStoreCheck(store)) return e;
    if (uint32_t e = PbValidate(m_pb[store], item)) return e;
    // The slot is looked for only after the item has passed, so a bad item is reported as such
    // even when the book is full.
    uint32_t idx = FreeSlot(m_pb[store]);
    if (idx == 0) return RZ_ERR_PB_FULL;
    m_pb[store].items[idx] = item;
    *index = idx;
    SaveState();
    return 0;
}

uint32_t VirtualModem::ModifyPb(uint32_t index, const SPbItemType& item) {
    Lock l(this);
    uint8_t store = index > kNvBase ? 1 : 0;
    if (uint32_t e = PbStoreCheck(store)) return e;
    auto it = m_pb[store].items.find(index);
    // Existence is tested before content: an unknown index gives not-found even if the new item is
    // bad too.
    if (it == m_pb[store].items.end()) return RZ_ERR_PB_NOT_FOUND;
    if (uint32_t e = PbValidate(m_pb[store], item)) return e;
    it->second = item;
    SaveState();
    return 0;
}

uint32_t VirtualModem::DeletePb(uint32_t index) {
    Lock l(this);
    uint8_t store = index > kNvBase ? 1 : 0;
    if (uint32_t e = PbStoreCheck(store)) return e;
    if (m_pb[store].items.erase(index) == 0) return RZ_ERR_PB_NOT_FOUND;
    SaveState();
    return 0;
}

uint32_t VirtualModem::GetPbAbility(uint8_t store, uint32_t* total, uint32_t* used, uint32_t* nameMax) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    if (uint32_t e = PbStoreCheck(store)) return e;
    *total = m_pb[store].capacity;
    *used = static_cast<uint32_t>(m_pb[store].items.size());
    *nameMax = m_pb[store].nameMax;
    return 0;
}

uint32_t VirtualModem::GetPbReady(uint8_t store, bool* ready) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    // Needs only the device and does not go through PbStoreCheck, so polling works before the book
    // is ready and uses up no scripted failure.
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    *ready = PbStoreReady(store);
    return 0;
}

uint32_t VirtualModem::GetOtasp(SOtaspNumType* list, uint32_t capacity, uint32_t* count) {
    Lock l(this);
    if (!Radio()) return RZ_ERR_NO_CARD;
    uint32_t n = 0;
    for (const std::string& num : m_otasp) {
        // Stops at the smaller of the caller's capacity and RZ_OTASP_MAX. The count returned is
        // the number written, not the number held.
        if (n >= capacity || n >= RZ_OTASP_MAX) break;
        SOtaspNumType& e = list[n++];
        std::memset(&e, 0, sizeof e);
        e.byLength = static_cast<uint8_t>(std::min<size_t>(num.size(), sizeof e.achNumber));
        std::memcpy(e.achNumber, num.data(), e.byLength);
    }
    *count = n;
    return 0;
}

// Gate for the calls on a book. It is not a pure test: a busy or fail answer uses up one count, so
// call it once per request. The order decides which error wins: radio, card, readiness, busy, then
// the book's own failure.
uint32_t VirtualModem::PbStoreCheck(uint8_t store) {
    if (!Radio()) return RZ_ERR_NO_CARD;
    if (store == 0 && !SimUsable()) return RZ_ERR_NO_SIM;
    if (!PbStoreReady(store)) return RZ_ERR_PB_NOT_READY;
    // This counter is shared with the message stores; SmsStoreCheck counts it down as well.
    if (m_busy > 0) {
        --m_busy;
        return RZ_ERR_DEVICE_BUSY;
    }
    PbStore& st = m_pb[store];
    if (st.failCount > 0) {
        --st.failCount;
        return st.failCode;
    }
    return 0;
}

uint32_t VirtualModem::PbValidate(const PbStore& st, const SPbItemType& item) {
    std::string number = TextOf(item.szNumber, sizeof item.szNumber);
    if (!ValidNumber(number)) return RZ_ERR_INVALID_NUMBER;
    if (number.size() > st.numberMax) return RZ_ERR_NUMBER_TOO_LONG;
    // A length beyond the field is a malformed record; one that fits the field but exceeds the
    // book's limit is merely too long. The limit is in bytes, so with nameMax 14 a two-byte coding
    // has room for seven characters.
    if (item.dwNameLen > sizeof item.abyName) return RZ_ERR_INVALID_PARAM;
    if (item.dwNameLen > st.nameMax) return RZ_ERR_PB_NAME_TOO_LONG;
    return 0;
}

}  // namespace hostapi::vmodem
