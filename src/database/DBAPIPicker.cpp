// The oldest record of each box, of the trash and of each call type, and the
// counts the callers keep their limits with.
#include "database/DBAPI.h"
#include "database/DBAPIShared.h"
#include "database/DBDataSet.h"

namespace {

// "Table.field='letter'" tests joined by " AND ".
CString Criterion(LPCTSTR lpszTable, std::initializer_list<std::pair<LPCTSTR, TCHAR>> tests) {
    // Builds the filter one test at a time: box 'R' and del 'N' on DB_SMS give "DB_SMS.box='R' AND
    // DB_SMS.del='N'". Each value is a single character put between quotes without escaping, so it
    // must not be a quote itself.
    CString out;
    for (const auto& t : tests) {
        if (!out.IsEmpty()) out += L" AND ";
        CString part;
        part.Format(L"%s.%s='%c'", lpszTable, t.first, t.second);
        out += part;
    }
    return out;
}

CString SMSCriterion(std::initializer_list<std::pair<LPCTSTR, TCHAR>> tests) { return Criterion(DB_TABLE_SMS, tests); }
CString CallCriterion(std::initializer_list<std::pair<LPCTSTR, TCHAR>> tests) { return Criterion(DB_TABLE_CALL, tests); }

}  // namespace

// Sorts the cursor by time and returns the id of the first row that meets strFirst or, failing
// that, strSecond. A null cursor and a search without a match both give DB_INVALID_ID; that value,
// 65535, lies above the pool sizes of 5000 and 3000, so it cannot be mistaken for a pool id.
long CDBAPI::PickFirst(CDaoRecordset* pRS, LPCTSTR lpszIDField, const CString& strFirst, const CString& strSecond,
                       LPCTSTR lpszSecondLog, LPCTSTR lpszNoneLog, LPCTSTR lpszNoCursor) {
    if (!pRS) {
        DBLOG(LOG_ERROR, lpszNoCursor);
        return DB_INVALID_ID;
    }
    // FindFirst searches in the recordset's order, and a new m_strSort takes effect only at
    // Requery, so both must come before the search for the match to be the oldest. The cursor is a
    // shared member: a walk with GetSMS loses its place here, and the sort set by MoveFirstSMS is
    // replaced.
    pRS->m_strSort = CString(L"time") + L" ASC";
    pRS->Requery();
    BOOL bFound = pRS->FindFirst(strFirst);
    // An empty strSecond means there is no fallback, and a null lpszSecondLog makes the fallback
    // silent.
    if (!bFound && !strSecond.IsEmpty()) {
        if (lpszSecondLog) DBLOG(LOG_INFO, lpszSecondLog);
        bFound = pRS->FindFirst(strSecond);
    }
    if (!bFound) {
        DBLOG(LOG_ERROR, lpszNoneLog);
        return DB_INVALID_ID;
    }
    return CDBDataSet(pRS).GetLong(lpszIDField);
}

// Prefers the oldest inbox message that is already read, and takes an unread one only when no read
// one is left. Both searches skip locked messages, so an inbox of locked messages alone gives
// DB_INVALID_ID.
long CDBAPI::GetFirstTimeInboxSMSID() {
    return PickFirst(m_pDSSMS, DB_FIELD_SMS_SMSID,
                     SMSCriterion({{DB_FIELD_SMS_BOX, L'R'}, {DB_FIELD_SMS_DEL, L'N'}, {DB_FIELD_SMS_READ, L'Y'},
                                   {DB_FIELD_SMS_LOCK, L'N'}}),
                     SMSCriterion({{DB_FIELD_SMS_BOX, L'R'}, {DB_FIELD_SMS_DEL, L'N'}, {DB_FIELD_SMS_LOCK, L'N'}}),
                     L"没有未读短信记录", L"收件箱短信记录表格是空的", L"短信记录指针是空的");
}

// Locked messages are skipped here too, but the read letter plays no part, so one search is
// enough.
long CDBAPI::GetFirstTimeOutboxSMSID() {
    return PickFirst(m_pDSSMS, DB_FIELD_SMS_SMSID,
                     SMSCriterion({{DB_FIELD_SMS_BOX, L'S'}, {DB_FIELD_SMS_DEL, L'N'}, {DB_FIELD_SMS_LOCK, L'N'}}),
                     CString(), nullptr, L"发件箱短信记录表格是空的", L"短信记录指针是空的");
}

// The lock letter is not tested for drafts, so a locked draft can be picked.
long CDBAPI::GetFirstTimeDraftSMSID() {
    return PickFirst(m_pDSSMS, DB_FIELD_SMS_SMSID, SMSCriterion({{DB_FIELD_SMS_BOX, L'B'}, {DB_FIELD_SMS_DEL, L'N'}}),
                     CString(), nullptr, L"草稿箱短信记录表格是空的", L"短信记录指针是空的");
}

// Looks at the del letter alone, so the result can come from any box and may be locked.
long CDBAPI::GetFirstTimeTrashSMSID() {
    return PickFirst(m_pDSSMS, DB_FIELD_SMS_SMSID, SMSCriterion({{DB_FIELD_SMS_DEL, L'Y'}}), CString(), nullptr,
                     L"垃圾箱短信记录表格是空的", L"短信记录指针是空的");
}

// Read reports go first, then any report. Neither del nor lock is tested, so a report with del 'Y'
// can be picked here as well as by the trash picker.
long CDBAPI::GetFirstTimeReportSMSID() {
    return PickFirst(m_pDSSMS, DB_FIELD_SMS_SMSID, SMSCriterion({{DB_FIELD_SMS_BOX, L'N'}, {DB_FIELD_SMS_READ, L'Y'}}),
                     SMSCriterion({{DB_FIELD_SMS_BOX, L'N'}}), L"所有信息报告为未读", L"信息报告记录表格是空的",
                     L"短信记录指针是空的");
}

// Missed calls no longer marked new go first; the second search accepts any missed call.
long CDBAPI::GetFirstTimeUnAnswerCallID() {
    CString strFirst;
    strFirst.Format(L"%s.%s='U' AND %s.%s = 'N'", DB_TABLE_CALL, DB_FIELD_CALL_TYPE, DB_TABLE_CALL, DB_FIELD_CALL_ISNEW);
    return PickFirst(m_pDSCall, DB_FIELD_CALL_CALLID, strFirst, CallCriterion({{DB_FIELD_CALL_TYPE, L'U'}}), nullptr,
                     L"未接通话记录表格是空的", L"call记录指针是空的");
}

long CDBAPI::GetFirstTimeAnswerCallID() {
    return PickFirst(m_pDSCall, DB_FIELD_CALL_CALLID, CallCriterion({{DB_FIELD_CALL_TYPE, L'A'}}), CString(), nullptr,
                     L"已接通话记录表格是空的", L"call记录指针是空的");
}

long CDBAPI::GetFirstTimeSendCallID() {
    return PickFirst(m_pDSCall, DB_FIELD_CALL_CALLID, CallCriterion({{DB_FIELD_CALL_TYPE, L'S'}}), CString(), nullptr,
                     L"已拨通话记录表格是空的", L"call记录指针是空的");
}

// Counts ids, not rows. A message has one row per part, so rows with the ids 7, 7 and 9 count as 2
// messages.
int CDBAPI::CountDistinct(LPCTSTR lpszIDField, LPCTSTR lpszTable, const CString& strCondition) {
    CString strSQL;
    strSQL.Format(L"SELECT DISTINCT %s FROM %s WHERE (%s)", lpszIDField, lpszTable, (LPCTSTR)strCondition);
    DBLOG(LOG_INFO, strSQL);
    // Declared before the recordset is opened, so it closes m_pRSCount on both returns and on an
    // exception. The return value is worked out before the closer runs.
    const dbapi::MemberRecordsetCloser clear{&m_pRSCount};
    // Closes a recordset the member may still hold before the pointer is overwritten.
    CloseRecordset(&m_pRSCount);
    m_pRSCount = new CDaoRecordset(&m_DB);
    m_pRSCount->Open(dbOpenDynaset, strSQL);
    // MoveFirst and MoveLast throw on an empty recordset, so this case must leave first.
    if (m_pRSCount->IsBOF() && m_pRSCount->IsEOF()) return 0;
    m_pRSCount->MoveFirst();
    // A dynaset counts only the rows visited so far; going to the last row makes GetRecordCount
    // complete.
    m_pRSCount->MoveLast();
    return static_cast<int>(m_pRSCount->GetRecordCount());
}

int CDBAPI::GetUnreadInboxCount() {
    return CountDistinct(DB_FIELD_SMS_SMSID, DB_TABLE_SMS,
                         SMSCriterion({{DB_FIELD_SMS_BOX, L'R'}, {DB_FIELD_SMS_READ, L'N'}, {DB_FIELD_SMS_DEL, L'N'}}));
}

// Locked messages are counted although GetFirstTimeOutboxSMSID skips them, so a count above 0 does
// not promise that the picker finds a row. The inbox pair behaves the same way.
int CDBAPI::GetOutboxCount() {
    return CountDistinct(DB_FIELD_SMS_SMSID, DB_TABLE_SMS,
                         SMSCriterion({{DB_FIELD_SMS_BOX, L'S'}, {DB_FIELD_SMS_DEL, L'N'}}));
}

int CDBAPI::GetInboxCount() {
    return CountDistinct(DB_FIELD_SMS_SMSID, DB_TABLE_SMS,
                         SMSCriterion({{DB_FIELD_SMS_BOX, L'R'}, {DB_FIELD_SMS_DEL, L'N'}}));
}

int CDBAPI::GetDraftCount() {
    return CountDistinct(DB_FIELD_SMS_SMSID, DB_TABLE_SMS,
                         SMSCriterion({{DB_FIELD_SMS_BOX, L'B'}, {DB_FIELD_SMS_DEL, L'N'}}));
}

int CDBAPI::GetTrashCount() {
    return CountDistinct(DB_FIELD_SMS_SMSID, DB_TABLE_SMS, SMSCriterion({{DB_FIELD_SMS_DEL, L'Y'}}));
}

int CDBAPI::GetReportCount() {
    return CountDistinct(DB_FIELD_SMS_SMSID, DB_TABLE_SMS, SMSCriterion({{DB_FIELD_SMS_BOX, L'N'}}));
}

int CDBAPI::GetUnreadReportCount() {
    return CountDistinct(DB_FIELD_SMS_SMSID, DB_TABLE_SMS,
                         SMSCriterion({{DB_FIELD_SMS_BOX, L'N'}, {DB_FIELD_SMS_READ, L'N'}}));
}

int CDBAPI::GetNewMissedCallCount() {
    return CountDistinct(DB_FIELD_CALL_CALLID, DB_TABLE_CALL,
                         CallCriterion({{DB_FIELD_CALL_ISNEW, L'Y'}, {DB_FIELD_CALL_TYPE, L'U'}}));
}

int CDBAPI::GetAnswerCallCount() {
    return CountDistinct(DB_FIELD_CALL_CALLID, DB_TABLE_CALL, CallCriterion({{DB_FIELD_CALL_TYPE, L'A'}}));
}

int CDBAPI::GetUnAnswerCallCount() {
    return CountDistinct(DB_FIELD_CALL_CALLID, DB_TABLE_CALL, CallCriterion({{DB_FIELD_CALL_TYPE, L'U'}}));
}

int CDBAPI::GetSendCallCount() {
    return CountDistinct(DB_FIELD_CALL_CALLID, DB_TABLE_CALL, CallCriterion({{DB_FIELD_CALL_TYPE, L'S'}}));
}

// Counts through the open address cursor instead of a query of its own, and leaves that cursor on
// the last row.
int CDBAPI::GetAddressCount() {
    DBLOG(LOG_INFO, CString(L"SELECT * FROM ") + DB_TABLE_ADDRESS);
    if (!m_pDSAddress) {
        DBLOG(LOG_ERROR, L"m_pDSAddress 指针是空的 严重错误");
        return 0;
    }
    if (m_pDSAddress->IsBOF() && m_pDSAddress->IsEOF()) return 0;
    if (!m_pDSAddress->IsBOF()) m_pDSAddress->MoveFirst();
    if (!m_pDSAddress->IsEOF()) m_pDSAddress->MoveLast();
    return static_cast<int>(m_pDSAddress->GetRecordCount());
}
