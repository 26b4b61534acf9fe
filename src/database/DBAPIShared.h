// What the database facade's source files share: their log line, the error letter handed
// back, the stored form of an empty text, and a recordset that the scope owns.
#pragma once

#include <win/win.h>

#include "database/DBAPI.h"
#include "database/DBDefine.h"
#include "util/WriteLog.h"

#define DBLOG(level, text) WriteLog(DB_LOG_MODULE, (level), CString(text), __FILE__, __LINE__)

namespace dbapi {

inline void SetErr(WORD* pwErr, WORD wErr) {
    if (pwErr) *pwErr = wErr;
}

inline BOOL Fail(WORD* pwErr, WORD wErr, LPCTSTR lpszLog, WORD wLevel = LOG_ERROR) {
    SetErr(pwErr, wErr);
    DBLOG(wLevel, lpszLog);
    return FALSE;
}

inline CString Letter(TCHAR ch) { return CString(ch, 1); }

// An empty text is stored as the empty-text marker.
inline CString TextOrEmpty(LPCTSTR s) { return (s == nullptr || *s == 0) ? CString(DB_EMPTY_TEXT) : CString(s); }
inline CString TextOrEmpty(const CString& s) { return s.IsEmpty() ? CString(DB_EMPTY_TEXT) : s; }

// Closes and deletes a recordset the scope owns unless it was handed on.
struct RecordsetOwner {
    CDaoRecordset* p = nullptr;
    ~RecordsetOwner() { CDBAPI::CloseRecordset(&p); }
    CDaoRecordset* Release() {
        CDaoRecordset* r = p;
        p = nullptr;
        return r;
    }
};

// Closes and deletes a recordset kept in a member when the scope ends, also when the engine throws.
struct MemberRecordsetCloser {
    CDaoRecordset** pp;
    ~MemberRecordsetCloser() { CDBAPI::CloseRecordset(pp); }
};

}  // namespace dbapi
