// The device's packed message time stamp and the program's time text
// "YYYY-MM-DD hh:mm:ss" (the time format of every SMS and call row).
#pragma once

#include <HostAPI.h>
#include <win/win.h>

class CDBTime {
public:
    CDBTime();
    // Writes each digit place of the stamp; a place whose value is not 0..9
    // (a five-digit year, a byte above 99) shows 'e'. Cannot fail.
    explicit CDBTime(const SSmsTimeType& stTime);
    virtual ~CDBTime();

    LPCTSTR GetText() const { return m_szTime; }

    // Text to stamp: six numbers separated by '/', ' ', ':' or '-' (year,
    // month, day first when bYearFirst, else month, day, year; then hour,
    // minute, second). An empty text gives FALSE and leaves *pTime as it is;
    // otherwise *pTime is zeroed first and stays zero on FALSE. A field out of
    // its range (month 1..12, day 1..31, hour 0..23, minute and second 0..59,
    // year 1..9999; all zero is the "no time" stamp) gives FALSE too, so a
    // value never wraps into a different date.
    static BOOL ToSmsTime(const CString& strTime, SSmsTimeType* pTime, BOOL bYearFirst);

    // 19 characters and the terminator; empty after default construction.
    TCHAR m_szTime[20];
};
