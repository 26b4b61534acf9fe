/*
 * Validates and stores one call-log entry, and holds the time-text check and display conversion as
 * free functions. Setters test the input before writing, so a refusal keeps the old value. The
 * duration carries a separate flag that travels with copies, since a stored 0 cannot otherwise be
 * told from a duration that was never given.
 */
#include "database/CallRecord.h"

#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"
#include "database/AddressRecord.h"
#include "database/DBDefine.h"
#include "util/WriteLog.h"

#include <cstring>

#define RECLOG(text) WriteLog(DB_LOG_MODULE, LOG_ERROR, CString(text), __FILE__, __LINE__)

int DBCheckTimeText(LPCTSTR text) {
    // The length test comes first, so the loop below can read all 19 positions.
    if (text == nullptr || std::char_traits<wchar_t>::length(text) != DB_TIME_TEXT_LEN) return 1;
    for (int i = 0; i < DB_TIME_TEXT_LEN; ++i) {
        TCHAR want = 0;
        // Separators sit at 4 and 7 ('-'), 10 (space), 13 and 16 (':'); every other position must
        // be a digit. This checks the shape, not whether month or hour is in range.
        if (i == 4 || i == 7) want = L'-';
        else if (i == 10) want = L' ';
        else if (i == 13 || i == 16) want = L':';
        if (want != 0 ? text[i] != want : (text[i] < L'0' || text[i] > L'9')) return 2;
    }
    return 0;
}

// Returns one of the two buffers passed in, so the result lives as long as the record that owns
// them. The language is asked for on each call.
LPTSTR DBDisplayTime(TCHAR* time, TCHAR* dispTime) {
    CString language;
    CResMgr::Instance()->GetString(language, QVIDS_LANGUAGE);
    if (language != L"English") return time;
    ConvertDateToMDY(time, dispTime, DB_TIME_TEXT_LEN + 1);
    return dispTime;
}

CCallRecord::CCallRecord() : CallID(0), timeLength(0), callType(0), isNew(0), sysTime{}, m_bTimeLengthSet(FALSE) {
    dispTime[0] = number[0] = name[0] = time[0] = 0;
}

CCallRecord::~CCallRecord() = default;

CCallRecord::CCallRecord(const CCallRecord& o) : CCallRecord() { *this = o; }

CCallRecord& CCallRecord::operator=(const CCallRecord& o) {
    if (this == &o) return *this;
    std::memcpy(dispTime, o.dispTime, sizeof dispTime);
    CallID = o.CallID;
    std::memcpy(number, o.number, sizeof number);
    std::memcpy(name, o.name, sizeof name);
    std::memcpy(time, o.time, sizeof time);
    timeLength = o.timeLength;
    callType = o.callType;
    isNew = o.isNew;
    sysTime = o.sysTime;
    // Without the flag, a copy of a partial-update record could not be told from one with a real
    // duration.
    m_bTimeLengthSet = o.m_bTimeLengthSet;
    return *this;
}

BOOL CCallRecord::SetID(int nID) {
    if (nID < 1 || nID > CALL_ID_MAX) {
        RECLOG(L"通话记录ID参数错误");
        return FALSE;
    }
    CallID = nID;
    return TRUE;
}

BOOL CCallRecord::SetNumber(LPCTSTR lpszNumber) {
    if (DBTextUnits(lpszNumber) > CALL_NUMBER_MAX) {
        RECLOG(L"设置通话记录 number 长度超长");
        return FALSE;
    }
    DBCopyText(number, CALL_NUMBER_MAX + 1, lpszNumber);
    return TRUE;
}

BOOL CCallRecord::SetName(LPCTSTR lpszName) {
    if (DBTextUnits(lpszName) > CALL_NAME_MAX) {
        RECLOG(L"设置通话记录 name 字段超长");
        return FALSE;
    }
    DBCopyText(name, CALL_NAME_MAX + 1, lpszName);
    return TRUE;
}

BOOL CCallRecord::SetTime(LPCTSTR lpszTime) {
    switch (DBCheckTimeText(lpszTime)) {
        case 1: RECLOG(L"设置通话记录时间 长度错误"); return FALSE;
        case 2: RECLOG(L"设置通话记录时间 格式错误"); return FALSE;
        default: break;
    }
    DBCopyText(time, DB_TIME_TEXT_LEN + 1, lpszTime);
    return TRUE;
}

LPTSTR CCallRecord::GetDispTime() { return DBDisplayTime(time, dispTime); }

BOOL CCallRecord::SetTimeLength(int nSeconds) {
    if (nSeconds < 0) return FALSE;
    timeLength = nSeconds;
    // Set for 0 as well, so a call of zero seconds counts as a given duration.
    m_bTimeLengthSet = TRUE;
    return TRUE;
}

BOOL CCallRecord::SetCallType(TCHAR chType) {
    if (chType != DB_CALL_ANSWERED && chType != DB_CALL_MISSED && chType != DB_CALL_DIALLED) {
        RECLOG(L"设置通话记录 callType 字段错误");
        return FALSE;
    }
    callType = chType;
    return TRUE;
}

BOOL CCallRecord::SetNew(TCHAR chNew) {
    if (chNew != L'Y' && chNew != L'N') {
        RECLOG(L"设置通话记录 new 字段错误");
        return FALSE;
    }
    isNew = chNew;
    return TRUE;
}

BOOL CCallRecord::SetSysTime(const SYSTEMTIME* pTime) {
    // Null leaves the stored time as it was and still reports TRUE.
    if (pTime) sysTime = *pTime;
    return TRUE;
}

SYSTEMTIME* CCallRecord::GetSysTime(SYSTEMTIME* pTime) const {
    if (pTime) *pTime = sysTime;
    return pTime;
}
