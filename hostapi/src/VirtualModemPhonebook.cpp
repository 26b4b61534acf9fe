// The virtual modem: the phonebooks of card and modem.
#include "VirtualModemImpl.h"

namespace hostapi::vmodem {

uint32_t VirtualModem::GetPbList(uint8_t store, std::vector<uint32_t>& indexes) {
    Lock l(this);
    if (store > 1) return RZ_ERR_INVALID_PARAM;
    if (uint32_t e = PbStoreCheck(store)) return e;
    for (auto& [idx, item] : m_pb[store].items) indexes.push_back(idx);
    return 0;
}

uint32_t VirtualModem::ReadPb(uint32_t index, SPbItemType* item) {
    Lock l(this);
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
    if (!m_devicePresent) return RZ_ERR_NO_CARD;
    *ready = StoreReady(store);
    return 0;
}

uint32_t VirtualModem::GetOtasp(SOtaspNumType* list, uint32_t capacity, uint32_t* count) {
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

uint32_t VirtualModem::PbStoreCheck(uint8_t store) {
    if (!Radio()) return RZ_ERR_NO_CARD;
    if (store == 0 && !SimUsable()) return RZ_ERR_NO_SIM;
    if (!StoreReady(store)) return RZ_ERR_PB_NOT_READY;
    if (m_busy > 0) {
        --m_busy;
        return RZ_ERR_DEVICE_BUSY;
    }
    return 0;
}

uint32_t VirtualModem::PbValidate(const PbStore& st, const SPbItemType& item) {
    std::string number = TextOf(item.szNumber, sizeof item.szNumber);
    if (!ValidNumber(number)) return RZ_ERR_INVALID_NUMBER;
    if (number.size() > st.numberMax) return RZ_ERR_NUMBER_TOO_LONG;
    if (item.dwNameLen > sizeof item.abyName) return RZ_ERR_INVALID_PARAM;
    if (item.dwNameLen > st.nameMax) return RZ_ERR_PB_NAME_TOO_LONG;
    return 0;
}

}  // namespace hostapi::vmodem
