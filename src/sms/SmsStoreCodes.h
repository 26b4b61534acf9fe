// The message stores are numbered differently by each interface that names
// one. Each numbering has its own type; a value crosses from one to another
// only through the conversions below.
#pragma once

#include <win/win.h>

#include "HostAPI.h"

// The device library's calls and events that take a store: SMSSaveMsgEx,
// SMSGetWMSStatusEx, SMSGetMsgList, the ready event 50047 and the unread
// check's reader.
enum class SmsDeviceStore : BYTE { Sim = RZ_STORE_SIM, Nv = RZ_STORE_NV };

// The store-full event 50045.
enum class SmsFullEventStore : uint32_t { Sim = 0, Nv = 2 };

// The sides of the SMS storage manager.
enum class SmsManageSide : int { Pc = 0, Nv = 1, Sim = 2 };

namespace smsstore {

inline BYTE ToDevice(SmsDeviceStore s) { return static_cast<BYTE>(s); }

// FALSE for a value the interface does not define.
inline BOOL FromDevice(DWORD value, SmsDeviceStore& out)
{
    if (value != RZ_STORE_SIM && value != RZ_STORE_NV)
        return FALSE;
    out = static_cast<SmsDeviceStore>(value);
    return TRUE;
}

inline BOOL FromFullEvent(DWORD value, SmsDeviceStore& out)
{
    if (value == static_cast<DWORD>(SmsFullEventStore::Sim))
        out = SmsDeviceStore::Sim;
    else if (value == static_cast<DWORD>(SmsFullEventStore::Nv))
        out = SmsDeviceStore::Nv;
    else
        return FALSE;
    return TRUE;
}

inline SmsFullEventStore ToFullEvent(SmsDeviceStore s)
{
    return s == SmsDeviceStore::Sim ? SmsFullEventStore::Sim : SmsFullEventStore::Nv;
}

inline SmsManageSide ToManageSide(SmsDeviceStore s)
{
    return s == SmsDeviceStore::Sim ? SmsManageSide::Sim : SmsManageSide::Nv;
}

// FALSE for the PC side, which is no device store.
inline BOOL FromManageSide(SmsManageSide side, SmsDeviceStore& out)
{
    if (side == SmsManageSide::Sim)
        out = SmsDeviceStore::Sim;
    else if (side == SmsManageSide::Nv)
        out = SmsDeviceStore::Nv;
    else
        return FALSE;
    return TRUE;
}

}  // namespace smsstore

// The device records exchanged with the library, byte for byte (the library's
// header checks their sizes; these check where each field lies).
static_assert(offsetof(SSmsTimeType, byMonth) == 2 && offsetof(SSmsTimeType, bySecond) == 6);
static_assert(offsetof(SSmsMsgType, szNumber) == 2 && offsetof(SSmsMsgType, stTime) == 35 &&
              offsetof(SSmsMsgType, byCoding) == 42 && offsetof(SSmsMsgType, byDirection) == 43 &&
              offsetof(SSmsMsgType, dwDataLen) == 44 && offsetof(SSmsMsgType, abyData) == 48 &&
              offsetof(SSmsMsgType, byTotalParts) == 278 && offsetof(SSmsMsgType, byPartIndex) == 279 &&
              offsetof(SSmsMsgType, byPriority) == 280 && offsetof(SSmsMsgType, byPrivacy) == 281 &&
              offsetof(SSmsMsgType, abyReserved) == 282);
static_assert(offsetof(SSmsArrivedType, dwIndex) == 0 && sizeof(SSmsArrivedType) == 38);
static_assert(offsetof(SSmsSendType, byCoding) == 54 && offsetof(SSmsSendType, dwDataLen) == 55 &&
              offsetof(SSmsSendType, abyData) == 59 && offsetof(SSmsSendType, abyReserved) == 219);
static_assert(offsetof(SSmsConfigType, byFlag) == 1 && offsetof(SSmsConfigType, dwClass) == 2 &&
              offsetof(SSmsConfigType, dwPrivacy) == 6 && offsetof(SSmsConfigType, dwValidity) == 10 &&
              offsetof(SSmsConfigType, szSCNum) == 14 && sizeof(SSmsConfigType) == 83);
// In-process lists hold a native pointer to the library's memory.
static_assert(offsetof(SSmsListType, pdwIndex) == 4 && sizeof(SSmsListType) == 4 + sizeof(void*));
