// Contact-name refresh: the name of a changed contact into the message and
// call rows of its numbers, and the windows told about each row.
#include "database/DBAPI.h"
#include "database/DBAPIShared.h"
#include "database/DBDataSet.h"
#include "database/SMSRecord.h"
#include "framework/Messages.h"

namespace {

// Short numbers are left out on both sides, since a short ending would fit many unrelated numbers:
// a contact number 110 has 3 characters and matches nothing.
constexpr int kMinMatch = 4;

// A stored number of at least 4 characters that one of the contact's numbers
// (of at least 4 characters) ends.
bool Matches(const CString& strStored, const CString* numbers) {
    if (strStored.GetLength() < kMinMatch) return false;
    // The bound is the size of the array built in RefreshRowNames. An unused number is empty and
    // fails the length test.
    for (int i = 0; i < 3; ++i)
        if (numbers[i].GetLength() >= kMinMatch && CDBAPI::IsNumberMatch(strStored, numbers[i])) return true;
    return false;
}

}  // namespace

void CDBAPI::RefreshRecordName(const CString& strName, const CString& strNum1, const CString& strNum2,
                               const CString& strNum3) {
    RefreshSMSName(strName, strNum1, strNum2, strNum3);
    RefreshCallName(strName, strNum1, strNum2, strNum3);
}

// Walks the whole table on a recordset that rs closes on every exit, and rewrites the name in each
// matching row. The SNamedRows argument supplies the table and field names, so messages and calls
// share this loop.
void CDBAPI::RefreshRowNames(const SNamedRows& rows, CWndObsvMgr& obsv, const CString& strName,
                             const CString& strNum1, const CString& strNum2, const CString& strNum3) {
    const CString strSQL = CString(L"SELECT * FROM ") + rows.szTable;
    DBLOG(LOG_INFO, strSQL);
    dbapi::RecordsetOwner rs;
    rs.p = OpenRecordset(rows.szTable);
    CAddressRecordEx record;
    record.SetName(strName);
    record.SetNumbers(strNum1, strNum2, strNum3);
    const CString numbers[3] = {strNum1, strNum2, strNum3};
    CDBDataSet ds(rs.p);
    for (; !rs.p->IsEOF(); rs.p->MoveNext()) {
        // A null szBoxField switches the box test off, as the call table needs.
        if (rows.szBoxField != nullptr && ds.GetChar(rows.szBoxField) == rows.cSkipBox) continue;
        CString strStored;
        if (!Matches(ds.GetString(strStored, rows.szNumberField), numbers)) continue;
        const long lID = ds.GetLong(rows.szIDField);
        rs.p->Edit();
        // Text fields refuse zero-length values, so an empty name goes in as the marker and reads
        // back as empty.
        rs.p->SetFieldValue(rows.szNameField, strName.IsEmpty() ? CString(DB_EMPTY_TEXT) : strName);
        rs.p->Update();
        // Sent per row, not per message: a message of three parts gives three notices with the
        // same id.
        ContactChanged(obsv, lID, record);
    }
}

void CDBAPI::RefreshSMSName(const CString& strName, CString strNum1, CString strNum2, CString strNum3) {
    // Drafts keep the name they were written with.
    const SNamedRows rows = {DB_TABLE_SMS, DB_FIELD_SMS_NUMBER, DB_FIELD_SMS_SMSID, DB_FIELD_SMS_NAME,
                             DB_FIELD_SMS_BOX, DB_BOX_DRAFT};
    RefreshRowNames(rows, m_SMSWndObsv, strName, strNum1, strNum2, strNum3);
}

void CDBAPI::RefreshCallName(const CString& strName, CString strNum1, CString strNum2, CString strNum3) {
    const SNamedRows rows = {DB_TABLE_CALL, DB_FIELD_CALL_NUMBER, DB_FIELD_CALL_CALLID, DB_FIELD_CALL_NAME, nullptr,
                             0};
    RefreshRowNames(rows, m_CallWndObsv, strName, strNum1, strNum2, strNum3);
}

// While the lock is held the notice is only queued, with its own copy of the record, because the
// caller's record may be gone when the queue is worked off. The queue keeps the address of obsv,
// which must therefore outlive the notice.
void CDBAPI::ContactChanged(CWndObsvMgr& obsv, long lID, const CAddressRecordEx& record) {
    if (HoldsLock()) {
        m_vecNotices.push_back({&obsv, lID, std::make_shared<CAddressRecordEx>(record)});
        return;
    }
    // The windows get a pointer to this local copy, so it is valid only during Notify, and a
    // change made through it does not reach the record the caller uses for the next row.
    CAddressRecordEx copy(record);
    obsv.Notify(WM_CONTACT_CHANGED, static_cast<WPARAM>(lID), reinterpret_cast<LPARAM>(&copy));
}

void CDBAPI::AttachSMSWnd(HWND hWnd) { m_SMSWndObsv.Attach(hWnd); }

void CDBAPI::AttachCallWnd(HWND hWnd) { m_CallWndObsv.Attach(hWnd); }
