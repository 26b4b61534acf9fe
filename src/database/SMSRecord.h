// One short message, or one part of a long one, as the PC keeps it; converts
// itself to and from the device's 328-byte message entry and applies the data
// operations to itself through the database facade.
#pragma once

#include "database/AbsDataRecord.h"
#include "database/CallRecord.h"
#include "database/SmsEntry.h"

#include <HostAPI.h>
#include <win/win.h>


constexpr long SMS_ID_MAX = 5000;
constexpr int SMS_NAME_MAX = 64;
// The data set of the short messages.
constexpr int DATASET_SMS = 0;
// A priority, privacy or message-type byte that is not set.
constexpr BYTE SMS_BYTE_UNSET = 0xFF;
// Bytes of the device entry's number field and data field.
constexpr size_t SMS_NUMBER_BYTES = sizeof(SSmsMsgType::szNumber);
constexpr size_t SMS_DATA_BYTES = sizeof(SSmsMsgType::abyData);

class CSMSRecord : public CAbsDataRecord {
public:
    CSMSRecord();
    CSMSRecord(const CSMSRecord& other);
    CSMSRecord& operator=(const CSMSRecord& other);
    ~CSMSRecord() override;

    BOOL SetSMSID(long lID);                   // 1..5000
    long GetSMSID() const { return SMSID; }
    BOOL SetSMSNum(long lNum);                 // 0 or more
    long GetSMSNum() const { return num; }
    BOOL SetContent(LPCTSTR lpszContent);
    CString SetContent(const CString& strContent);
    CString GetContent() const { return content; }
    // Copies the text as UTF-16 into a buffer of nBytes bytes, always
    // terminated; logs when the text had to be cut.
    void CopyContent(WCHAR* pBuffer, int nBytes) const;
    BOOL SetCodeType(TCHAR chCode);            // 'A', 'U', 'G'
    TCHAR GetCodeType() const { return codeType; }
    BOOL SetNumber(LPCTSTR lpszNumber);        // any text
    CString GetNumber() const { return number; }
    BOOL SetName(LPCTSTR lpszName);            // at most 64
    LPTSTR GetName() { return name; }
    LPCTSTR GetName() const { return name; }
    BOOL SetTime(LPCTSTR lpszTime);            // the time rule
    LPTSTR GetTime() { return time; }
    LPCTSTR GetTime() const { return time; }
    LPTSTR GetDispTime();
    BOOL SetRead(TCHAR ch);                    // 'Y' or 'N'
    TCHAR GetRead() const { return read; }
    BOOL SetBox(TCHAR ch);                     // 'R', 'S', 'B' or 'N'
    TCHAR GetBox() const { return box; }
    BOOL SetDel(TCHAR ch);                     // 'Y' or 'N'
    TCHAR GetDel() const { return del; }
    BOOL SetLock(TCHAR ch);                    // 'Y' or 'N'
    TCHAR GetLock() const { return lock; }
    BOOL SetPriority(BYTE by) { priority = by; return TRUE; }
    BYTE GetPriority() const { return priority; }
    BOOL SetPrivacy(BYTE by) { privacy = by; return TRUE; }
    BYTE GetPrivacy() const { return privacy; }
    BOOL SetMsgType(BYTE by) { msgtype = by; return TRUE; }
    BYTE GetMsgType() const { return msgtype; }
    BOOL IsCptMsg() const { return msgtype == 5; }
    CString& GetDisplayName(CString& strOut) const;
    BOOL CheckValid() const;

    static BOOL IsPartIndexValid(const SSmsMsgType* pMsg);
    // Fills the record from a device entry (the id stays). Every length and
    // text of the entry is bounded by its field; a bad time or an unknown
    // coding is logged and the message kept (current time; the bytes as
    // 8-bit text), so an entry is never refused. FALSE only for no entry.
    BOOL FromMessage(const SSmsMsgType* pMsg);
    // Fills a device entry from the record. A text or number longer than its
    // field is cut at a character boundary and logged; the result is then
    // FALSE (the entry is still filled).
    BOOL SaveToMessage(SSmsMsgType* pMsg) const;

    // Data operations on g_DBAPI; the caller holds the facade lock.
    BOOL Add(IDataOp* pData) override;
    BOOL Modify(IDataOp* pData) override;
    BOOL Remove(IDataOp* pData) override;
    BOOL Get(IDataOp* pData) override;
    CAbsDataRecord* Clone() const override;

private:
    TCHAR lock;
    TCHAR dispTime[DB_TIME_TEXT_LEN + 1];
    long SMSID;
    long num;
    TCHAR name[SMS_NAME_MAX + 1];
    TCHAR codeType;
    CString number;
    TCHAR time[DB_TIME_TEXT_LEN + 1];
    TCHAR read;
    TCHAR box;
    TCHAR del;
    BYTE priority;
    BYTE privacy;
    BYTE msgtype;
    CString content;
};
