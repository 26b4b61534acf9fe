// The call page's record helpers: the caller's name from the contacts and the fields of a
// record re-read from the device's call information.
#pragma once

#include "HostAPI.h"
#include "call/CallClock.h"
#include "database/CallRecord.h"

class CCallDb {
public:
    explicit CCallDb(const CCallClock* clock = &CCallClock::System()) : m_pClock(clock) {}
    void SetClock(const CCallClock* clock) { m_pClock = clock; }
    const CCallClock& Clock() const { return *m_pClock; }

    // The contact's name for the number, empty when no contact has it.
    void GetNameFromDb(const CString& number, CString& name) const;
    // Time now, no name, missed and new.
    void InitNewIncomRecord(CCallRecord& record) const;
    BOOL SetCallRecordNum(CCallRecord& record, const CString& number) const;
    BOOL SetCallRecordName(CCallRecord& record, const CString& name) const;
    // Type and start time from the device's call information.
    BOOL SetCallRecordInfo(CCallRecord& record, const SCallInfoType* info) const;
    BOOL SetCallRecordType(CCallRecord& record, DWORD direction) const;
    // The start time as now minus the seconds; 0 seconds leaves the time as it is.
    BOOL SetCallRecordTime(CCallRecord& record, DWORD seconds) const;

    // "YYYY-MM-DD hh:mm:ss"
    static CString TimeText(const SYSTEMTIME& t);
    CString NowText() const;

private:
    const CCallClock* m_pClock;
};
