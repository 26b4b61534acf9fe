// Call rows: one DB_Call row per call.
#include "database/DBAPI.h"
#include "database/DBAPIShared.h"
#include "database/DBDataSet.h"

namespace {

using dbapi::Fail;
using dbapi::Letter;
using dbapi::SetErr;
using dbapi::TextOrEmpty;

// The criterion for one call row; id 12 gives a text ending in "=12". The insert, delete and
// update all find their row by it.
CString IDCriterion(long lID) {
    CString s;
    s.Format(L"%s.%s=%ld", DB_TABLE_CALL, DB_FIELD_CALL_CALLID, lID);
    return s;
}

}  // namespace

// Expects an id already taken from the pool. What happens to that id depends on the outcome: a
// stored row keeps it, a record refused for its fields gives it back, and a duplicate leaves it
// alone.
BOOL CDBAPI::InsertCall(CCallRecord record, WORD* pwErr) {
    const long lID = record.GetID();
    // Plain Fail here, since an id out of range has no place in the pool to return to.
    if (lID < 1 || lID > CALL_ID_MAX) return Fail(pwErr, DB_ERR_PARAM, L"CallRecord ID 字段不合法");
    // A record refused before it is stored gives its id back to the pool.
    auto refuse = [&](WORD wErr, LPCTSTR lpszLog) {
        Fail(pwErr, wErr, lpszLog);
        // A separate variable, so that the result of freeing the id does not replace the letter
        // the caller gets for the refusal.
        WORD wFreeErr = 0;
        if (!FreeCallID(lID, &wFreeErr)) DBLOG(LOG_ERROR, L"释放通话记录ID错误");
        return FALSE;
    };
    if (!m_pDSCall) return refuse(DB_ERR_FAIL, L"异常:m_pDSCall 指针是空的");
    if (record.GetTime()[0] == 0) return refuse(DB_ERR_PARAM, L"CallRecord Time 字段为空");
    // A zero character means the field was never set; a new row needs both the type and the new
    // mark, while number and name may be empty.
    if (record.GetCallType() == 0) return refuse(DB_ERR_PARAM, L"CallRecord callType 字段非法");
    if (record.GetNew() == 0) return refuse(DB_ERR_PARAM, L"CallRecord IsNew 字段非法");
    const CString strFind = IDCriterion(lID);
    DBLOG(LOG_INFO, strFind);
    // Not through refuse: the id is in use by the stored call, and putting it into the pool would
    // give it to another call later.
    if (m_pDSCall->FindFirst(strFind)) return Fail(pwErr, DB_ERR_DUPLICATE, L"插入重复通话记录");

    m_pDSCall->AddNew();
    m_pDSCall->SetFieldValue(DB_FIELD_CALL_CALLID, COleVariant(lID, VT_I4));
    m_pDSCall->SetFieldValue(DB_FIELD_CALL_TIME, CString(record.GetTime()));
    m_pDSCall->SetFieldValue(DB_FIELD_CALL_NUMBER, TextOrEmpty(record.GetNumber()));
    m_pDSCall->SetFieldValue(DB_FIELD_CALL_TIMELENGTH, COleVariant(static_cast<long>(record.GetTimeLength()), VT_I4));
    m_pDSCall->SetFieldValue(DB_FIELD_CALL_ISNEW, Letter(record.GetNew()));
    m_pDSCall->SetFieldValue(DB_FIELD_CALL_TYPE, Letter(record.GetCallType()));
    m_pDSCall->SetFieldValue(DB_FIELD_CALL_NAME, TextOrEmpty(record.GetName()));
    m_pDSCall->Update();
    // Ends the transaction opened when the id was taken, so it must follow Update: the row and the
    // id's removal from the pool are then committed together. A single row needs no transaction of
    // its own.
    EndIDTrans();
    return TRUE;
}

// Only the id of the record is used. As with contacts, FALSE after the row was found means that
// its id was not put back; the deletion is committed either way.
BOOL CDBAPI::DelCall(CCallRecord record, WORD* pwErr) {
    if (!m_pDSCall) return Fail(pwErr, DB_ERR_FAIL, L"mpDSCall 指针是空的 ");
    if (!m_pDSCall->IsBOF()) m_pDSCall->MoveFirst();
    const CString strFind = IDCriterion(record.GetID());
    DBLOG(LOG_INFO, strFind);
    if (!m_pDSCall->FindFirst(strFind)) return Fail(pwErr, DB_ERR_NOTFOUND, L"没有找到要删除的通话记录");
    CDaoTransaction trans(m_DB);   // the row and the id's return in one write
    m_pDSCall->Delete();
    const BOOL bFreed = FreeCallID(record.GetID(), pwErr);
    trans.Commit();
    return bFreed;
}

// A partial update: an empty text or a zero character means "leave as stored". A record with only
// an id and a name renames the call and changes nothing else, and so this method cannot clear a
// name or number.
BOOL CDBAPI::UpdateCall(CCallRecord record, WORD* pwErr) {
    if (!m_pDSCall) return Fail(pwErr, DB_ERR_FAIL, L"m_pDSCall 指针是空的 ");
    const long lID = record.GetID();
    if (lID < 1 || lID > CALL_ID_MAX) return Fail(pwErr, DB_ERR_PARAM, L"通话记录 ID不合法", LOG_INFO);
    if (!m_pDSCall->IsBOF()) m_pDSCall->MoveFirst();
    const CString strFind = IDCriterion(lID);
    DBLOG(LOG_INFO, strFind);
    if (!m_pDSCall->FindFirst(strFind)) return Fail(pwErr, DB_ERR_NOTFOUND, L"没有找到指定更新的通话记录信息", LOG_INFO);

    const BOOL bName = record.GetName()[0] != 0;
    const BOOL bNumber = record.GetNumber()[0] != 0;
    const BOOL bTime = record.GetTime()[0] != 0;
    // The duration only when the record was given one: a rename or a "seen"
    // mark keeps the stored duration.
    const BOOL bLength = record.IsTimeLengthSet() && record.GetTimeLength() >= 0;
    const BOOL bNew = record.GetNew() != 0;
    const BOOL bType = record.GetCallType() != 0;
    // Refused before Edit, so a record with nothing but an id never opens the row for change.
    if (!bType && !(bName || bNumber || bTime || bLength || bNew))
        return Fail(pwErr, DB_ERR_FAIL, L"更新通话记录没有设置任何字段");

    // Edit works on a copy of the row found above; the cursor must not move before Update, or the
    // changes are lost.
    m_pDSCall->Edit();
    if (bName) m_pDSCall->SetFieldValue(DB_FIELD_CALL_NAME, CString(record.GetName()));
    if (bNumber) m_pDSCall->SetFieldValue(DB_FIELD_CALL_NUMBER, CString(record.GetNumber()));
    if (bTime) m_pDSCall->SetFieldValue(DB_FIELD_CALL_TIME, CString(record.GetTime()));
    if (bLength)
        m_pDSCall->SetFieldValue(DB_FIELD_CALL_TIMELENGTH, COleVariant(static_cast<long>(record.GetTimeLength()), VT_I4));
    if (bNew) {
        DBLOG(LOG_FUNC, L"New 字段赋值");
        m_pDSCall->SetFieldValue(DB_FIELD_CALL_ISNEW, Letter(record.GetNew()));
    }
    if (bType) {
        DBLOG(LOG_FUNC, L"CallType 字段赋值");
        m_pDSCall->SetFieldValue(DB_FIELD_CALL_TYPE, Letter(record.GetCallType()));
    }
    m_pDSCall->Update();
    DBLOG(LOG_INFO, L"更新数据库通话记录完毕");
    return TRUE;
}

// Reads the call at the cursor and steps to the next, so a loop runs MoveFirstCall, then GetCall
// until IsCallEOF. When a setter refuses a value, pCall is left partly filled and the cursor stays
// on that row.
BOOL CDBAPI::GetCall(CCallRecord* pCall, WORD* pwErr) {
    if (!m_pDSCall) return Fail(pwErr, DB_ERR_FAIL, L"mpDSCall 指针是空的 ");
    // An empty table and a cursor past the last row give different letters, so a caller can tell
    // "no calls" from "no more calls".
    if (m_pDSCall->IsBOF() && m_pDSCall->IsEOF()) return Fail(pwErr, DB_ERR_FAIL, L"call 数据表格是空的", LOG_INFO);
    if (!pCall) return Fail(pwErr, DB_ERR_FAIL, L"pCall 参数是空的");
    if (m_pDSCall->IsEOF()) return Fail(pwErr, DB_ERR_NOTFOUND, L"call 记录集已到末尾", LOG_INFO);

    CDBDataSet ds(m_pDSCall);
    CString s;
    if (!pCall->SetID(ds.GetLong(DB_FIELD_CALL_CALLID)))
        return Fail(pwErr, DB_ERR_FAIL, L"获得通话记录ID 参数错误");
    if (!pCall->SetNumber(ds.GetString(s, DB_FIELD_CALL_NUMBER)))
        return Fail(pwErr, DB_ERR_FAIL, L"获取通话记录 number 参数错误");
    if (!pCall->SetTime(ds.GetString(s, DB_FIELD_CALL_TIME)))
        return Fail(pwErr, DB_ERR_FAIL, L"获取通话记录time 参数错误");
    if (!pCall->SetTimeLength(ds.GetLong(DB_FIELD_CALL_TIMELENGTH)))
        return Fail(pwErr, DB_ERR_FAIL, L"获取通话记录 WhileSeconds 参数错误");
    if (!pCall->SetNew(ds.GetChar(DB_FIELD_CALL_ISNEW)))
        return Fail(pwErr, DB_ERR_FAIL, L"获取通话记录 IS_new 参数错误");
    if (!pCall->SetCallType(ds.GetChar(DB_FIELD_CALL_TYPE)))
        return Fail(pwErr, DB_ERR_FAIL, L"获取通话记录 calltype 参数错误");
    if (!pCall->SetName(ds.GetString(s, DB_FIELD_CALL_NAME)))
        return Fail(pwErr, DB_ERR_FAIL, L"获取通话记录 name 参数错误");
    if (!m_pDSCall->IsEOF()) m_pDSCall->MoveNext();
    return TRUE;
}

int CDBAPI::IsCallEOF() {
    // A missing cursor counts as the end, so a read loop stops instead of running on without data.
    if (!m_pDSCall) return 1;
    return m_pDSCall->IsEOF() ? 1 : 0;
}

void CDBAPI::MoveFirstCall(BOOL bSort) {
    if (!m_pDSCall) {
        DBLOG(LOG_ERROR, L"m_pDSCall 指针是空的 严重错误");
        return;
    }
    if (bSort == TRUE) {
        // Descending by the time field, applied only by the Requery that follows. The order stays
        // on the cursor, so a later call without sorting moves to the first row of the same order.
        m_pDSCall->m_strSort.Format(L"%s DESC", DB_FIELD_CALL_TIME);
        m_pDSCall->Requery();
    }
    // MoveFirst throws on an empty recordset, so a table without calls is left as it is and
    // IsCallEOF reports the end.
    if (!(m_pDSCall->IsBOF() && m_pDSCall->IsEOF())) m_pDSCall->MoveFirst();
}
