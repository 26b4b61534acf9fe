// One call-log entry as a value: id, number, name, time, duration, type and
// the seen flag, in fixed buffers. Every setter checks its value and keeps the
// old one when it refuses.
#pragma once

#include <win/win.h>

// Call types of DB_Call.type.
constexpr TCHAR DB_CALL_MISSED = L'U';
constexpr TCHAR DB_CALL_ANSWERED = L'A';
constexpr TCHAR DB_CALL_DIALLED = L'S';

constexpr int CALL_ID_MAX = 3000;
constexpr int CALL_NUMBER_MAX = 32;
constexpr int CALL_NAME_MAX = 64;
// "YYYY-MM-DD hh:mm:ss"
constexpr int DB_TIME_TEXT_LEN = 19;

// The time rule of the SMS and call rows: 0 when text is a time text, 1 when
// its length is not 19, 2 when a character is out of place.
int DBCheckTimeText(LPCTSTR text);
// The display form of a stored time: month/day/year when the language text
// is "English" (written into dispTime, which keeps what it held when the time
// is not 19 characters long), otherwise the stored time itself.
LPTSTR DBDisplayTime(TCHAR* time, TCHAR* dispTime);

class CCallRecord {
public:
    CCallRecord();
    virtual ~CCallRecord();
    CCallRecord(const CCallRecord& other);
    CCallRecord& operator=(const CCallRecord& other);

    int GetID() const { return CallID; }
    BOOL SetID(int nID);                      // 1..3000
    LPTSTR GetNumber() { return number; }
    LPCTSTR GetNumber() const { return number; }
    BOOL SetNumber(LPCTSTR lpszNumber);       // at most 32, any characters
    LPTSTR GetName() { return name; }
    LPCTSTR GetName() const { return name; }
    BOOL SetName(LPCTSTR lpszName);           // at most 64
    LPTSTR GetTime() { return time; }
    LPCTSTR GetTime() const { return time; }
    BOOL SetTime(LPCTSTR lpszTime);           // the time rule
    LPTSTR GetDispTime();
    int GetTimeLength() const { return timeLength; }
    BOOL SetTimeLength(int nSeconds);         // 0 or more
    TCHAR GetCallType() const { return callType; }
    BOOL SetCallType(TCHAR chType);           // 'A', 'U' or 'S'
    TCHAR GetNew() const { return isNew; }
    BOOL SetNew(TCHAR chNew);                 // 'Y' or 'N'
    BOOL SetSysTime(const SYSTEMTIME* pTime);
    SYSTEMTIME* GetSysTime(SYSTEMTIME* pTime) const;

    // TRUE once SetTimeLength accepted a value. A record built for a partial
    // update (rename, mark seen) never sets it, so the update keeps the
    // stored duration.
    BOOL IsTimeLengthSet() const { return m_bTimeLengthSet; }

private:
    TCHAR dispTime[DB_TIME_TEXT_LEN + 1];
    int CallID;
    TCHAR number[CALL_NUMBER_MAX + 1];
    TCHAR name[CALL_NAME_MAX + 1];
    TCHAR time[DB_TIME_TEXT_LEN + 1];
    int timeLength;
    TCHAR callType;
    TCHAR isNew;
    SYSTEMTIME sysTime;
    BOOL m_bTimeLengthSet;
};
