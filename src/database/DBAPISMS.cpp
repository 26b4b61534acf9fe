// SMS rows: one DB_SMS row per part of a message, all parts sharing its id.
#include "database/DBAPI.h"
#include "database/DBAPIShared.h"
#include "database/DBDataSet.h"
#include "database/SMSRecord.h"

namespace {

using dbapi::Fail;
using dbapi::Letter;
using dbapi::SetErr;
using dbapi::TextOrEmpty;

// Both flags set together mean no rows; EOF alone can also mean that the cursor has passed the
// last row.
bool IsEmptyTable(CDaoRecordset* pRS) { return pRS->IsBOF() && pRS->IsEOF(); }

// Leaves out the part number, so it matches all the parts of a message.
CString IDCriterion(long lID) {
    CString s;
    s.Format(L"%s.%s=%ld", DB_TABLE_SMS, DB_FIELD_SMS_SMSID, lID);
    return s;
}

// Reads the fields of the row at the cursor (all but the id, the part number
// and the content) into the record; FALSE when a setter refused a value.
BOOL ReadSMSFields(CDBDataSet& ds, CSMSRecord* pSMS) {
    // A refused value does not stop the reading: the remaining fields are still filled in, and the
    // result stays FALSE from the first refusal on.
    BOOL bOk = TRUE;
    auto check = [&bOk](BOOL accepted, LPCTSTR lpszLog) {
        if (!accepted) {
            DBLOG(LOG_ERROR, lpszLog);
            bOk = FALSE;
        }
    };
    CString s;
    check(pSMS->SetNumber(ds.GetString(s, DB_FIELD_SMS_NUMBER)), L"获取SMS number 失败 :数据库存储的参数错误");
    check(pSMS->SetCodeType(ds.GetChar(DB_FIELD_SMS_CODETYPE)), L"获取SMS CodeType 失败 :数据库存储的参数错误");
    check(pSMS->SetTime(ds.GetString(s, DB_FIELD_SMS_TIME)), L"获取SMS Time 失败 :数据库存储的参数错误");
    check(pSMS->SetBox(ds.GetChar(DB_FIELD_SMS_BOX)), L"获取SMS Box 失败 :数据库存储的参数错误");
    check(pSMS->SetRead(ds.GetChar(DB_FIELD_SMS_READ)), L"获取SMS Read 失败 :数据库存储的参数错误");
    check(pSMS->SetDel(ds.GetChar(DB_FIELD_SMS_DEL)), L"获取SMS Del 失败 :数据库存储的参数错误");
    check(pSMS->SetLock(ds.GetChar(DB_FIELD_SMS_LOCK)), L"获取SMS Lock 失败 :数据库存储的参数错误");
    check(pSMS->SetName(ds.GetString(s, DB_FIELD_SMS_NAME)), L"获取SMS Name 失败 :数据库存储的参数错误");
    // The three byte fields have no check, so they never affect the result.
    pSMS->SetPriority(ds.GetByte(DB_FIELD_SMS_PRIORITY));
    pSMS->SetPrivacy(ds.GetByte(DB_FIELD_SMS_PRIVACY));
    pSMS->SetMsgType(ds.GetByte(DB_FIELD_SMS_MSGTYPE));
    return bOk;
}

}  // namespace

// Adds one part as one row. Id and part number together form the key: after (7,1), a row (7,2) is
// accepted, while a second (7,1) gives DB_ERR_DUPLICATE. All checks come before AddNew, so a
// refused record leaves no half-made row behind.
BOOL CDBAPI::InsertSMS(CSMSRecord* pSMS, WORD* pwErr) {
    if (!m_pDSSMS) return Fail(pwErr, DB_ERR_FAIL, L"短信记录集指针是空的");
    if (!pSMS) return Fail(pwErr, DB_ERR_FAIL, L"pSMS 参数是空的");
    const long lID = pSMS->GetSMSID();
    if (lID < 1 || lID > SMS_ID_MAX) return Fail(pwErr, DB_ERR_PARAM, L"SMS ID 非法");
    if (pSMS->GetBox() == 0) return Fail(pwErr, DB_ERR_PARAM, L"短信 box 字段非法");
    // UpdateSMS lets -1 pass because it never writes the part number; a new row needs a real one.
    if (pSMS->GetSMSNum() == -1) return Fail(pwErr, DB_ERR_PARAM, L"短信 num 字段非法");
    if (pSMS->GetDel() == 0) return Fail(pwErr, DB_ERR_PARAM, L"插入短信记录 del 字段值非法");
    if (pSMS->GetCodeType() == 0) return Fail(pwErr, DB_ERR_PARAM, L"插入短信记录 codeType 字段未设值");
    if (pSMS->GetRead() == 0) return Fail(pwErr, DB_ERR_PARAM, L"插入短信记录 read 字段未设值 ");
    if (pSMS->GetTime()[0] == 0) return Fail(pwErr, DB_ERR_PARAM, L"插入短信记录 time 字段未设值 ");
    CString strFind;
    strFind.Format(L"%s.%s=%ld AND %s.%s=%ld", DB_TABLE_SMS, DB_FIELD_SMS_SMSID, lID, DB_TABLE_SMS, DB_FIELD_SMS_NUM,
                   pSMS->GetSMSNum());
    if (m_pDSSMS->FindFirst(strFind)) return Fail(pwErr, DB_ERR_DUPLICATE, L"插入重复短信记录", LOG_WARN);

    m_pDSSMS->AddNew();
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_SMSID, COleVariant(lID, VT_I4));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_NUM, COleVariant(pSMS->GetSMSNum(), VT_I4));
    // Content, number and name may be empty and go through TextOrEmpty, since the fields refuse
    // zero-length text. The time needs no marker, as an empty one was refused above.
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_CONTENT, TextOrEmpty(pSMS->GetContent()));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_NUMBER, TextOrEmpty(pSMS->GetNumber()));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_NAME, TextOrEmpty(pSMS->GetName()));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_CODETYPE, Letter(pSMS->GetCodeType()));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_BOX, Letter(pSMS->GetBox()));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_READ, Letter(pSMS->GetRead()));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_DEL, Letter(pSMS->GetDel()));
    // A lock letter never set is stored as "not locked".
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_LOCK, Letter(pSMS->GetLock() ? pSMS->GetLock() : L'N'));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_TIME, CString(pSMS->GetTime()));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_PRIORITY, COleVariant(pSMS->GetPriority()));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_PRIVACY, COleVariant(pSMS->GetPrivacy()));
    m_pDSSMS->SetFieldValue(DB_FIELD_SMS_MSGTYPE, COleVariant(pSMS->GetMsgType()));
    m_pDSSMS->Update();
    // Reached only once the row is written; every refusal above returns before this call.
    EndIDTrans();
    return TRUE;
}

// Deletes all parts of the message and gives its id back to the pool. The result is that of
// FreeSMSID, so FALSE with a valid, existing id can still mean that the rows are gone.
BOOL CDBAPI::DelSMS(CSMSRecord* pSMS, WORD* pwErr) {
    if (!m_pDSSMS) return Fail(pwErr, DB_ERR_FAIL, L"m_pDSSMS 指针是空的 严重错误");
    if (!pSMS) return Fail(pwErr, DB_ERR_FAIL, L"pSMS 参数是空的");
    if (IsEmptyTable(m_pDSSMS)) return Fail(pwErr, DB_ERR_FAIL, L"sms 表格空");
    const long lID = pSMS->GetSMSID();
    if (lID < 1 || lID > SMS_ID_MAX) return Fail(pwErr, DB_ERR_PARAM, L"SMS ID 非法");
    if (!m_pDSSMS->IsBOF()) m_pDSSMS->MoveFirst();
    const CString strFind = IDCriterion(lID);
    DBLOG(LOG_INFO, strFind);
    // Searched before the transaction starts, so an unknown id returns without opening one.
    if (!m_pDSSMS->FindFirst(strFind)) return Fail(pwErr, DB_ERR_NOTFOUND, L"找不到要删除的短信记录");
    // The rows and the id's return are one write; the rows stay deleted when
    // the pool refuses the id.
    CDaoTransaction trans(m_DB);
    // The search above already stands on the first match, hence the test at the end. A deleted row
    // is no longer a usable current row, and FindFirst moves on to the next match: three parts
    // take three rounds, and the third search ends the loop.
    do {
        m_pDSSMS->Delete();
    } while (m_pDSSMS->FindFirst(strFind));
    const BOOL bFreed = FreeSMSID(lID, pwErr);
    trans.Commit();
    return bFreed;
}

// Writes only the fields that are set in the record, to every part of the message. An empty number
// or name counts as not set, so this method cannot clear them; content and part number are never
// written.
BOOL CDBAPI::UpdateSMS(CSMSRecord* pSMS, WORD* pwErr) {
    if (!m_pDSSMS) return Fail(pwErr, DB_ERR_FAIL, L"m_pDSSMS 指针是空的 严重错误");
    if (!pSMS) return Fail(pwErr, DB_ERR_FAIL, L"pSMS 参数是空的");
    if (IsEmptyTable(m_pDSSMS)) return Fail(pwErr, DB_ERR_FAIL, L"SMS表格数据集空");
    const long lID = pSMS->GetSMSID();
    if (lID < 1 || lID > SMS_ID_MAX) return Fail(pwErr, DB_ERR_PARAM, L"SMS ID 非法");
    if (pSMS->GetSMSNum() < -1) return Fail(pwErr, DB_ERR_FAIL, L"短信Num字段设置错误");

    // The byte fields are not looked at here, so an update needs at least one of these texts or
    // letters.
    const BOOL bAny = !pSMS->GetNumber().IsEmpty() || pSMS->GetCodeType() || pSMS->GetTime()[0] || pSMS->GetBox() ||
                      pSMS->GetRead() || pSMS->GetDel() || pSMS->GetLock() || pSMS->GetName()[0];
    const CString strFind = IDCriterion(lID);
    DBLOG(LOG_INFO, strFind);
    // The search still runs with nothing to write, so that an unknown id is reported as
    // DB_ERR_NOTFOUND and only a known one as DB_ERR_PARAM.
    if (!bAny) {
        if (!m_pDSSMS->FindFirst(strFind)) return Fail(pwErr, DB_ERR_NOTFOUND, L"找不到要更新的短信记录");
        return Fail(pwErr, DB_ERR_PARAM, L"更新短信记录没有设置任何字段");
    }
    // Every part in one statement.
    if (!m_pDSSMS->EditMatching(strFind)) return Fail(pwErr, DB_ERR_NOTFOUND, L"找不到要更新的短信记录");
    CDaoTransaction trans(m_DB);
    if (!pSMS->GetNumber().IsEmpty()) m_pDSSMS->SetFieldValue(DB_FIELD_SMS_NUMBER, pSMS->GetNumber());
    if (pSMS->GetCodeType()) m_pDSSMS->SetFieldValue(DB_FIELD_SMS_CODETYPE, Letter(pSMS->GetCodeType()));
    if (pSMS->GetTime()[0]) m_pDSSMS->SetFieldValue(DB_FIELD_SMS_TIME, CString(pSMS->GetTime()));
    if (pSMS->GetBox()) m_pDSSMS->SetFieldValue(DB_FIELD_SMS_BOX, Letter(pSMS->GetBox()));
    if (pSMS->GetRead()) m_pDSSMS->SetFieldValue(DB_FIELD_SMS_READ, Letter(pSMS->GetRead()));
    if (pSMS->GetDel()) m_pDSSMS->SetFieldValue(DB_FIELD_SMS_DEL, Letter(pSMS->GetDel()));
    if (pSMS->GetLock()) m_pDSSMS->SetFieldValue(DB_FIELD_SMS_LOCK, Letter(pSMS->GetLock()));
    if (pSMS->GetName()[0]) m_pDSSMS->SetFieldValue(DB_FIELD_SMS_NAME, CString(pSMS->GetName()));
    // The byte fields mark "not set" with SMS_BYTE_UNSET, where the letters above use 0.
    if (pSMS->GetPriority() != SMS_BYTE_UNSET)
        m_pDSSMS->SetFieldValue(DB_FIELD_SMS_PRIORITY, COleVariant(pSMS->GetPriority()));
    if (pSMS->GetPrivacy() != SMS_BYTE_UNSET)
        m_pDSSMS->SetFieldValue(DB_FIELD_SMS_PRIVACY, COleVariant(pSMS->GetPrivacy()));
    if (pSMS->GetMsgType() != SMS_BYTE_UNSET)
        m_pDSSMS->SetFieldValue(DB_FIELD_SMS_MSGTYPE, COleVariant(pSMS->GetMsgType()));
    m_pDSSMS->Update();
    trans.Commit();
    return TRUE;
}

// Reads the whole message at the cursor, joining its parts, and leaves the cursor on the next
// message. A walk calls MoveFirstSMS once and then GetSMS while IsSMSEOF gives 0; other methods
// that search or requery the same cursor break the walk.
BOOL CDBAPI::GetSMS(CSMSRecord* pSMS, WORD* pwErr) {
    if (!pSMS || !m_pDSSMS) return Fail(pwErr, DB_ERR_FAIL, L"m_pDSSMS 或 pSMS 是空的");
    if (IsEmptyTable(m_pDSSMS)) return Fail(pwErr, DB_ERR_FAIL, L"sms 表格空");
    // The end of a filled table gives DB_ERR_NOTFOUND, while an empty table gave DB_ERR_FAIL
    // above, so a caller can tell them apart.
    if (m_pDSSMS->IsEOF()) {
        SetErr(pwErr, DB_ERR_NOTFOUND);
        return FALSE;
    }
    CDBDataSet ds(m_pDSSMS);
    BOOL bOk = TRUE;
    const long lID = ds.GetLong(DB_FIELD_SMS_SMSID);
    // A refused value is only noted. Returning here would leave the cursor on the bad row, and a
    // walk would read it again without end.
    if (!pSMS->SetSMSID(lID)) {
        DBLOG(LOG_ERROR, L"获取SMSID失败 :数据库存储的参数错误");
        bOk = FALSE;
    }
    if (!pSMS->SetSMSNum(ds.GetLong(DB_FIELD_SMS_NUM))) {
        DBLOG(LOG_ERROR, L"获取SMSNum失败 :数据库存储的参数错误");
        bOk = FALSE;
    }
    if (!ReadSMSFields(ds, pSMS)) bOk = FALSE;

    // The parts of one message stand next to each other in the cursor's order.
    CString strContent, part;
    // For rows with the ids 7, 7 and 9 the first call joins two contents and stops on 9. EOF must
    // be tested before the id is read, because there is no current row at the end.
    do {
        strContent += ds.GetString(part, DB_FIELD_SMS_CONTENT);
        m_pDSSMS->MoveNext();
    } while (!m_pDSSMS->IsEOF() && ds.GetLong(DB_FIELD_SMS_SMSID) == lID);
    pSMS->SetContent(strContent);
    if (!bOk) SetErr(pwErr, DB_ERR_FAIL);
    return bOk;
}

// Without a cursor the result is -1, which is not 0, so a loop that runs while this gives 0 ends
// in that case too.
int CDBAPI::IsSMSEOF() {
    if (!m_pDSSMS) return -1;
    return m_pDSSMS->IsEOF() ? 1 : 0;
}

// Starts a walk from the oldest message and replaces the sort left by the pickers.
void CDBAPI::MoveFirstSMS() {
    if (!m_pDSSMS) {
        DBLOG(LOG_ERROR, L"m_pDSSMS 指针是空的 严重错误");
        return;
    }
    // The id keeps messages with the same time apart, and num puts the parts in reading order.
    // GetSMS relies on this to find the parts side by side, which holds as long as they all carry
    // the same time.
    m_pDSSMS->m_strSort.Format(L"%s ASC, %s ASC, %s ASC", DB_FIELD_SMS_TIME, DB_FIELD_SMS_SMSID, DB_FIELD_SMS_NUM);
    m_pDSSMS->Requery();
    if (!IsEmptyTable(m_pDSSMS)) m_pDSSMS->MoveFirst();
}

// Takes the id and part number from the record and fills in the rest from that one row. Unlike
// GetSMS it returns the content of a single part, and it gives no error letter. The search moves
// the shared cursor.
BOOL CDBAPI::GetSMSByID(CSMSRecord* pSMS) {
    if (!m_pDSSMS) return Fail(nullptr, 0, L"m_pDSSMS 指针是空的 严重错误");
    if (!pSMS) return Fail(nullptr, 0, L"pSMS 输出参数地址是空的");
    const long lID = pSMS->GetSMSID();
    if (lID < 1 || lID > SMS_ID_MAX) return Fail(nullptr, 0, L"传进来的 SMSID非法");
    if (pSMS->GetSMSNum() < 0) return Fail(nullptr, 0, L"传进来的参数 SMS num 非法");
    CString strFind;
    strFind.Format(L"(%s.%s = %ld)AND(%s.%s = %ld)", DB_TABLE_SMS, DB_FIELD_SMS_SMSID, lID, DB_TABLE_SMS,
                   DB_FIELD_SMS_NUM, pSMS->GetSMSNum());
    DBLOG(LOG_INFO, strFind);
    if (!m_pDSSMS->FindFirst(strFind)) return Fail(nullptr, 0, L"没有找到指定的短信记录", LOG_INFO);
    CDBDataSet ds(m_pDSSMS);
    CString s;
    // Set here because ReadSMSFields leaves the content out.
    pSMS->SetContent(ds.GetString(s, DB_FIELD_SMS_CONTENT));
    return ReadSMSFields(ds, pSMS);
}
