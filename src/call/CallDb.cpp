/*
 * Fills the fields of a call record from the clock in m_pClock, the address database and the call
 * information of the device. The single setters pass on the record's own verdict, or FALSE for an
 * empty text; the composite ones log a refused field and carry on with the rest. Nothing is stored
 * here: the caller's record object is changed and storing it is left to the caller.
 */
#include "call/CallDb.h"

#include "call/CallPageText.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "util/TimeText.h"

using callpage::CallLog;

namespace {

constexpr ULONGLONG kFileTimePerSecond = 10000000ULL;

}  // namespace

CString CCallDb::TimeText(const SYSTEMTIME& t)
{
    return DateTimeText(t);
}

CString CCallDb::NowText() const
{
    SYSTEMTIME now;
    m_pClock->GetLocalTime(&now);
    return TimeText(now);
}

void CCallDb::GetNameFromDb(const CString& number, CString& name) const
{
    name.Empty();
    if (number.IsEmpty())
        return;
    try {
        // Held until the name has been copied out, and released by its destructor when the look-up
        // throws. The name was emptied first, so a failure gives an empty name.
        CDBLockGuard lock(g_DBAPI);
        CAddressRecord address;
        if (g_DBAPI.FindAddress(number, &address) == 1)
            name = address.GetName();
    } catch (const CDaoException&) {
        CallLog(LOG_ERROR, L"contact look-up failed");
    }
}

void CCallDb::InitNewIncomRecord(CCallRecord& record) const
{
    if (!record.SetTime(NowText()))
        CallLog(LOG_ERROR, L"call record: time refused");
    if (!record.SetName(L""))
        CallLog(LOG_ERROR, L"call record: name refused");
    if (!record.SetCallType(DB_CALL_MISSED))
        CallLog(LOG_ERROR, L"call record: type refused");
    if (!record.SetNew(L'Y'))
        CallLog(LOG_ERROR, L"call record: new flag refused");
}

BOOL CCallDb::SetCallRecordNum(CCallRecord& record, const CString& number) const
{
    return number.IsEmpty() ? FALSE : record.SetNumber(number);
}

BOOL CCallDb::SetCallRecordName(CCallRecord& record, const CString& name) const
{
    return name.IsEmpty() ? FALSE : record.SetName(name);
}

BOOL CCallDb::SetCallRecordInfo(CCallRecord& record, const SCallInfoType* info) const
{
    if (info == nullptr)
        return FALSE;
    if (!SetCallRecordType(record, info->Direction))
        CallLog(LOG_ERROR, L"call record: type refused", info->Direction);
    if (!SetCallRecordTime(record, info->Duration))
        CallLog(LOG_ERROR, L"call record: start time refused", static_cast<long>(info->Duration));
    return TRUE;
}

BOOL CCallDb::SetCallRecordType(CCallRecord& record, DWORD direction) const
{
    // Just the low byte decides: 0x0101 and 0x01 both count as dialled, and any other low byte as
    // answered.
    return record.SetCallType((direction & 0xFF) == 1 ? DB_CALL_DIALLED : DB_CALL_ANSWERED);
}

BOOL CCallDb::SetCallRecordTime(CCallRecord& record, DWORD seconds) const
{
    if (seconds == 0)
        return TRUE;
    SYSTEMTIME now;
    m_pClock->GetLocalTime(&now);
    // Counted on the calendar, so the day, month and year change where the seconds cross them.
    FILETIME ft;
    if (!::SystemTimeToFileTime(&now, &ft))
        return FALSE;
    ULONGLONG value = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // FILETIME counts units of 100 nanoseconds, so 90 seconds are 900,000,000 units; taken from
    // 00:01:00 they give 23:59:30 of the day before.
    const ULONGLONG back = static_cast<ULONGLONG>(seconds) * kFileTimePerSecond;
    // The values are unsigned, so a larger subtrahend would wrap round to a date far ahead.
    if (back > value)
        return FALSE;
    value -= back;
    ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFULL);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    SYSTEMTIME start;
    if (!::FileTimeToSystemTime(&ft, &start))
        return FALSE;
    return record.SetTime(TimeText(start));
}
