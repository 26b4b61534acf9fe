// Contact rows: one DB_Address row per contact, one DB_Number row per number.
#include "database/DBAPI.h"
#include "database/DBAPIShared.h"
#include "database/DBDataSet.h"

namespace {

using dbapi::Fail;
using dbapi::SetErr;
using dbapi::TextOrEmpty;

// The letter written when a cursor is missing.
constexpr WORD kNoCursorErr = 0xFFFF;

// The table name is put in front of the field, so one builder serves both the contact and the
// number cursor; this needs the id column to have the same name in both tables. With operator ">"
// and id 7 the text ends in ">7".
CString PIDCriterion(LPCTSTR lpszTable, LPCTSTR lpszOp, long lID) {
    CString s;
    s.Format(L"%s.%s%s%ld", lpszTable, DB_FIELD_ADDRESS_PID, lpszOp, lID);
    DBLOG(LOG_INFO, s);
    return s;
}

// Fills the record buffer only, so it must run between AddNew or Edit and Update. The id is not
// written here: the insert sets it itself and an update never changes it. The name goes in as it
// is because both callers have already refused an empty one.
void WriteAddressRow(CDaoRecordset* pRS, const CAddressRecord& record) {
    pRS->SetFieldValue(DB_FIELD_ADDRESS_NAME, CString(record.GetName()));
    pRS->SetFieldValue(DB_FIELD_ADDRESS_EMAIL, TextOrEmpty(record.GetEmail()));
    pRS->SetFieldValue(DB_FIELD_ADDRESS_OTHER, TextOrEmpty(record.GetOther()));
}

}  // namespace

// Expects an id already taken from the pool. Everything that can be refused is checked before the
// transaction opens, so a refusal writes no row.
BOOL CDBAPI::InsertAddress(CAddressRecord record, WORD* pwErr) {
    const long lID = record.GetID();
    if (lID < 1 || lID > ADDRESS_ID_MAX) return Fail(pwErr, DB_ERR_PARAM, L"插入的联系人信息 ID非法");
    if (!m_pDSAddress) {
        Fail(pwErr, kNoCursorErr, L"地址本数据集指针为空");
        // No row will hold this id, so it goes back to the pool. The separate error variable keeps
        // the letter already reported to the caller from being overwritten.
        WORD wFreeErr = 0;
        if (!FreeAddressID(lID, &wFreeErr)) DBLOG(LOG_ERROR, L"释放联系人ID错误");
        return FALSE;
    }
    // The name field refuses an empty text; a contact without a name is refused
    // as the update refuses it.
    if (record.GetName()[0] == 0) return Fail(pwErr, DB_ERR_PARAM, L"address name 字段是空的");
    // On a duplicate the id is not freed: it belongs to the stored contact, and freeing it would
    // let the pool hand it out a second time.
    if (m_pDSAddress->FindFirst(PIDCriterion(DB_TABLE_ADDRESS, L"=", lID)))
        return Fail(pwErr, DB_ERR_DUPLICATE, L"插入重复地址本记录", LOG_WARN);

    CDaoTransaction trans(m_DB);   // the contact, its numbers and the names in one write
    m_pDSAddress->AddNew();
    m_pDSAddress->SetFieldValue(DB_FIELD_ADDRESS_PID, COleVariant(lID, VT_I4));
    WriteAddressRow(m_pDSAddress, record);
    m_pDSAddress->Update();
    DBLOG(LOG_INFO, L"更新数据库");

    // The type constants are single characters, so each is turned into a text of length 1, the
    // form the number primitives take.
    InsertNumber(lID, record.GetNumberHome(), CString(DB_PHONE_HOME, 1));
    InsertNumber(lID, record.GetNumberOffice(), CString(DB_PHONE_OFFICE, 1));
    InsertNumber(lID, record.GetNumberMobile(), CString(DB_PHONE_MOBILE, 1));
    // Older message and call rows with one of these numbers take the new name within the same
    // transaction as the contact.
    RefreshRecordName(record.GetName(), record.GetNumberHome(), record.GetNumberOffice(), record.GetNumberMobile());
    trans.Commit();
    // The transaction opened when the id was taken encloses the one above, so it is ended last,
    // after the inner commit. Only then do the id's removal from the pool and the new contact
    // reach the file together.
    EndIDTrans();
    return TRUE;
}

// Replaces the whole contact: name, email, other text and all three numbers are passed on even
// when empty. Callers must therefore hand in a complete record, unlike UpdateCall, which skips
// unset fields.
BOOL CDBAPI::UpdateAddress(CAddressRecord record, WORD* pwErr) {
    if (!m_pDSAddress) return Fail(pwErr, kNoCursorErr, L"m_pDSAddress 指针是空的 严重错误");
    const long lID = record.GetID();
    if (lID < 1 || lID > ADDRESS_ID_MAX) return Fail(pwErr, DB_ERR_PARAM, L"address ID 不合法");
    if (record.GetName()[0] == 0) return Fail(pwErr, DB_ERR_PARAM, L"address name 字段是空的");
    // Besides checking that the contact exists, the search makes it the current row, which Edit
    // below then changes.
    if (!m_pDSAddress->FindFirst(PIDCriterion(DB_TABLE_ADDRESS, L"=", lID)))
        return Fail(pwErr, DB_ERR_NOTFOUND, L"没有找到指定的联系人");

    CDaoTransaction trans(m_DB);
    m_pDSAddress->Edit();
    WriteAddressRow(m_pDSAddress, record);
    m_pDSAddress->Update();

    UpdateNumber(lID, record.GetNumberHome(), CString(DB_PHONE_HOME, 1));
    UpdateNumber(lID, record.GetNumberOffice(), CString(DB_PHONE_OFFICE, 1));
    UpdateNumber(lID, record.GetNumberMobile(), CString(DB_PHONE_MOBILE, 1));
    RefreshRecordName(record.GetName(), record.GetNumberHome(), record.GetNumberOffice(), record.GetNumberMobile());
    trans.Commit();
    return TRUE;
}

// Only the id of the record is used; the rest may be empty.
BOOL CDBAPI::DelAddress(CAddressRecord record, WORD* pwErr) {
    if (!m_pDSAddress) return Fail(pwErr, kNoCursorErr, L"m_pDSAddress 指针是空的 严重错误");
    const long lID = record.GetID();
    if (!m_pDSAddress->FindFirst(PIDCriterion(DB_TABLE_ADDRESS, L"=", lID)))
        return Fail(pwErr, DB_ERR_NOTFOUND, L"没有找到指定要删除的联系人记录ID");
    // Checked before the transaction begins, so a missing number cursor leaves the contact
    // untouched.
    if (!m_pDSNumber) return Fail(pwErr, kNoCursorErr, L"m_pDSNumber 指针是空的 严重错误");

    const CString strNumbers = PIDCriterion(DB_TABLE_NUMBER, L"=", lID);
    CDaoTransaction trans(m_DB);   // the contact, its numbers and its id's return in one write
    if (m_pDSNumber->FindFirst(strNumbers)) {
        DBLOG(LOG_INFO, L"删除本联系人对应的一个电话号码");
        // Removes every number row of the contact, however many there are. Delete leaves the
        // cursor on the deleted row, so FindNext must move it before the next Delete.
        do {
            m_pDSNumber->Delete();
        } while (m_pDSNumber->FindNext(strNumbers));
    } else {
        DBLOG(LOG_INFO, L"本联系人没有对应电话号码");
    }
    m_pDSAddress->Delete();
    // The commit follows whatever this returns, so FALSE from here means that the id was not put
    // back, while the rows are gone all the same.
    const BOOL bFreed = FreeAddressID(lID, pwErr);
    trans.Commit();
    return bFreed;
}

// Reads the contact at the cursor and then steps to the next one, which is what a read loop relies
// on. A failed read returns before the step, so the cursor stays on that row and a loop must stop
// on FALSE.
BOOL CDBAPI::GetAddress(CAddressRecord* pAddress, WORD* pwErr) {
    if (!m_pDSAddress) return Fail(pwErr, DB_ERR_FAIL, L"m_pDSAddress 指针是空的 严重错误");
    // An empty table leaves *pwErr unwritten, so the caller should set it beforehand if it reads
    // it after FALSE.
    if (m_pDSAddress->IsBOF() && m_pDSAddress->IsEOF()) return Fail(nullptr, 0, L"地址本中没有记录");
    if (!pAddress) return Fail(pwErr, DB_ERR_FAIL, L"输出参数指针是空的");
    if (m_pDSAddress->IsEOF()) return Fail(pwErr, DB_ERR_NOTFOUND, L"地址本记录集已到末尾", LOG_INFO);

    CDBDataSet ds(m_pDSAddress);
    CString s;
    const long lID = ds.GetLong(DB_FIELD_ADDRESS_PID);
    if (!pAddress->SetID(lID)) return Fail(pwErr, DB_ERR_FAIL, L"读取联系人 PID 字段错误");
    if (!pAddress->SetName(ds.GetString(s, DB_FIELD_ADDRESS_NAME))) return Fail(pwErr, DB_ERR_FAIL, L"读取联系人 name 字段错误");
    if (!pAddress->SetEmail(ds.GetString(s, DB_FIELD_ADDRESS_EMAIL)))
        return Fail(pwErr, DB_ERR_FAIL, L"读取联系人 Email 字段错误");
    if (!pAddress->SetOther(ds.GetString(s, DB_FIELD_ADDRESS_OTHER)))
        return Fail(pwErr, DB_ERR_FAIL, L"读取联系人 other 字段错误");
    if (!m_pDSNumber) return Fail(pwErr, DB_ERR_FAIL, L"m_pDSNumber 指针是空的 严重错误");

    // Cleared first, so a record object reused in a loop does not keep a number of the previous
    // contact when this one has none of that type.
    pAddress->SetNumberHome(L"");
    pAddress->SetNumberMobile(L"");
    pAddress->SetNumberOffice(L"");
    CString strAny;
    strAny.Format(L"%s.%s>0", DB_TABLE_NUMBER, DB_FIELD_NUMBER_PID);
    if (!m_pDSNumber->FindFirst(strAny)) {
        DBLOG(LOG_INFO, L"电话号码表格中没有记录");
    } else {
        if (!m_pDSNumber->IsBOF()) m_pDSNumber->MoveFirst();
        const CString strFind = PIDCriterion(DB_TABLE_NUMBER, L"=", lID);
        // The reader is bound to the cursor, not to a row, so its values follow each FindNext.
        CDBDataSet nds(m_pDSNumber);
        BOOL bFound = m_pDSNumber->FindFirst(strFind);
        // At most three rows are read, one for each number type. A row with another type letter
        // sets nothing but still uses up one of the three turns.
        for (int n = 0; bFound && n < 3; ++n) {
            const TCHAR chType = nds.GetChar(DB_FIELD_NUMBER_TYPE);
            CString strNumber;
            nds.GetString(strNumber, DB_FIELD_NUMBER_PHONENUMBER);
            BOOL bOk = TRUE;
            if (chType == DB_PHONE_HOME) bOk = pAddress->SetNumberHome(strNumber);
            else if (chType == DB_PHONE_MOBILE) bOk = pAddress->SetNumberMobile(strNumber);
            else if (chType == DB_PHONE_OFFICE) bOk = pAddress->SetNumberOffice(strNumber);
            if (!bOk) {
                CString msg;
                msg.Format(L"读取联系人电话号码错误, 类型 %c", chType);
                return Fail(pwErr, DB_ERR_FAIL, msg);
            }
            bFound = m_pDSNumber->FindNext(strFind);
        }
    }
    if (!m_pDSAddress->IsEOF()) m_pDSAddress->MoveNext();
    return TRUE;
}

// Finds the contact with the smallest id above lID: with ids 2, 5 and 9, passing 5 gives 9 and
// passing 0 gives 2. The sort order stays on the shared cursor afterwards.
BOOL CDBAPI::GetNextAddress(long lID, CAddressRecord* pAddress, WORD* pwErr) {
    if (!m_pDSAddress) return Fail(pwErr, DB_ERR_FAIL, L"m_pDSAddress 指针是空的 严重错误");
    if (m_pDSAddress->IsBOF() && m_pDSAddress->IsEOF()) return Fail(pwErr, DB_ERR_FAIL, L"地址本中没有记录");
    if (!pAddress) return Fail(pwErr, DB_ERR_FAIL, L"输出参数指针是空的");
    m_pDSAddress->m_strSort.Format(L" %s ASC", DB_FIELD_ADDRESS_PID);
    // The new sort takes effect only when the query runs again, and FindFirst needs it to meet the
    // smallest matching id first. This also drops the position of any read loop on this cursor.
    m_pDSAddress->Requery();
    if (!m_pDSAddress->IsBOF()) m_pDSAddress->MoveFirst();
    if (!m_pDSAddress->FindFirst(PIDCriterion(DB_TABLE_ADDRESS, L">", lID)))
        return Fail(pwErr, DB_ERR_NOTFOUND, L"没有找到指定的记录");
    return GetAddress(pAddress, pwErr);
}

int CDBAPI::FindAddress(const CString& strNumber, CAddressRecord* pAddress) {
    if (strNumber.IsEmpty()) {
        DBLOG(LOG_ERROR, L"电话号码 number是空的");
        return 0;
    }
    if (!pAddress) {
        DBLOG(LOG_ERROR, L"pAddress 返回的参数没有指定空间");
        return 0;
    }
    // Separate cursors keep the search from moving the shared contact cursor, which a caller may
    // be looping over.
    dbapi::RecordsetOwner numbers, contacts;
    numbers.p = OpenRecordset(DB_TABLE_NUMBER);
    contacts.p = OpenRecordset(DB_TABLE_ADDRESS);
    if (numbers.p->IsBOF() && numbers.p->IsEOF()) {
        DBLOG(LOG_INFO, L"数据库中没有存储任何号码");
        return 0;
    }
    const int nLen = strNumber.GetLength();
    int nBest = 0;
    long lFound = 0;
    CDBDataSet ds(numbers.p);
    for (numbers.p->MoveFirst(); !numbers.p->IsEOF(); numbers.p->MoveNext()) {
        CString strStored;
        ds.GetString(strStored, DB_FIELD_NUMBER_PHONENUMBER);
        if (nLen < 4) {
            if (strStored == strNumber) {
                lFound = ds.GetLong(DB_FIELD_NUMBER_PID);
                break;
            }
            continue;
        }
        const int nStored = strStored.GetLength();
        // Starting at 3 enforces the minimum of four characters. For 01055551234 with 1234 and
        // 55551234 stored, nBest goes from 0 to 4 to 8 and the second owner wins. Equal lengths do
        // not replace a match, so the first one found stays.
        if (nStored > (nBest > 3 ? nBest : 3) && IsNumberMatch(strNumber, strStored)) {
            lFound = ds.GetLong(DB_FIELD_NUMBER_PID);
            nBest = nStored;
            DBLOG(LOG_FUNC, L"读取这个号码对应的PID");
        }
    }
    // Ids start at 1, so 0 can stand for "no match". A number row whose contact is missing ends
    // here too.
    if (lFound == 0 || !contacts.p->FindFirst(PIDCriterion(DB_TABLE_ADDRESS, L"=", lFound))) {
        DBLOG(LOG_INFO, L"没有这个号码对应的联系人记录");
        return 0;
    }
    // The reader works on the shared contact cursor: lend it the own one for
    // this one read, and put the shared one back however the read ends.
    struct Swap {
        // A reference to the member itself, so the destructor writes the saved pointer back. The
        // object is declared after contacts and is therefore destroyed first, before the lent
        // cursor's owner.
        CDaoRecordset*& shared;
        CDaoRecordset* saved;
        ~Swap() { shared = saved; }
    } swap{m_pDSAddress, m_pDSAddress};
    m_pDSAddress = contacts.p;
    WORD wErr = 0;
    // Only the contact cursor is lent; the numbers are read through the shared number cursor,
    // whose position changes.
    return GetAddress(pAddress, &wErr) ? 1 : 0;
}

// Compares from the right: 5551234 ends in 1234, but 1234 does not end in 5551234. Null counts as
// empty, and an empty tail matches every number, which FindAddress rules out by its minimum
// length.
BOOL CDBAPI::IsNumberMatch(LPCTSTR lpszNumber, LPCTSTR lpszTail) {
    const size_t nNumber = lpszNumber ? std::char_traits<wchar_t>::length(lpszNumber) : 0;
    const size_t nTail = lpszTail ? std::char_traits<wchar_t>::length(lpszTail) : 0;
    // Must come before the loop: with a longer tail the unsigned index into the number would wrap
    // around.
    if (nTail > nNumber) return FALSE;
    for (size_t i = 0; i < nTail; ++i)
        if (lpszNumber[nNumber - 1 - i] != lpszTail[nTail - 1 - i]) return FALSE;
    return TRUE;
}
