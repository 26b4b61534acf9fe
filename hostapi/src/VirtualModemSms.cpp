// The virtual modem: the message stores, sending and receiving.
#include "VirtualModemImpl.h"

#include <ctime>

namespace hostapi::vmodem {

namespace {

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

}  // namespace

uint32_t VirtualModem::SendSms(const SSmsSendType& msg) {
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

uint32_t VirtualModem::ReadSms(uint32_t index, SSmsMsgType* msg) {
    Lock l(this);
    SmsStore* st = nullptr;
    if (uint32_t e = SmsAt(index, st)) return e;
    auto it = st->items.find(index);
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
    return 0;
}

uint32_t VirtualModem::MarkSmsRead(uint32_t index) {
    Lock l(this);
    SmsStore* st = nullptr;
    if (uint32_t e = SmsAt(index, st)) return e;
    auto it = st->items.find(index);
    if (it == st->items.end()) return RZ_ERR_SMS_NOT_FOUND;
    if (it->second.byStatus == 2) it->second.byStatus = it->second.byMsgType == 1 ? 0 : 1;
    SaveState();
    return 0;
}

uint32_t VirtualModem::SaveSms(uint8_t store, const SSmsMsgType& msg, uint32_t* index) {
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

uint32_t VirtualModem::ModifySms(uint32_t index, const SSmsMsgType& msg) {
    Lock l(this);
    SmsStore* st = nullptr;
    if (uint32_t e = SmsAt(index, st)) return e;
    auto it = st->items.find(index);
    if (it == st->items.end()) return RZ_ERR_SMS_NOT_FOUND;
    it->second = msg;
    SaveState();
    return 0;
}

uint32_t VirtualModem::GetSmsList(uint8_t store, std::vector<uint32_t>& indexes) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    if (uint32_t e = SmsStoreCheck(store)) return e;
    for (auto& [idx, m] : m_sms[store].items) indexes.push_back(idx);
    return 0;
}

uint32_t VirtualModem::GetSmsMemInfo(uint8_t store, uint32_t* total, uint32_t* used) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    if (uint32_t e = SmsStoreCheck(store)) return e;
    *total = m_sms[store].capacity;
    *used = static_cast<uint32_t>(m_sms[store].items.size());
    return 0;
}

uint32_t VirtualModem::GetSmsReady(uint8_t store, bool* ready) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    *ready = StoreReady(store);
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
    if (bearer > 3) return RZ_ERR_INVALID_PARAM;
    m_bearer = bearer;
    SaveState();
    return 0;
}

uint32_t VirtualModem::GetSmsConfig(SSmsConfigType* config) {
    Lock l(this);
    if (!SimUsable()) return RZ_ERR_NO_SIM;
    *config = m_smsConfig;
    CopyText(config->szSCNum, sizeof config->szSCNum, m_sc);
    return 0;
}

uint32_t VirtualModem::SetSmsConfig(const SSmsConfigType& config) {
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

uint32_t VirtualModem::SmsStoreCheck(uint8_t store) {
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

uint32_t VirtualModem::SmsAt(uint32_t index, SmsStore*& st) {
    uint8_t store = index > kNvBase ? 1 : 0;
    if (uint32_t e = SmsStoreCheck(store)) return e;
    st = &m_sms[store];
    return 0;
}

uint32_t VirtualModem::IncomingSmsLocked(uint8_t store, const std::string& number, const std::string& text, uint32_t* index) {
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

}  // namespace hostapi::vmodem
