// The database facade: the open database file, one shared cursor on each
// table, the id pools, the facade lock and the windows told about name changes.
//
// No operation takes the lock itself: callers hold it around each call and
// around every read loop (CDBLockGuard does that and lets go when an engine
// exception passes). Only InitDB catches engine exceptions; every other
// operation lets CDaoException through to its caller.
//
// The row operations of messages, calls and contacts, the pickers, counts and
// name refresh are members of this class too and are added beside this file
// (the folder's build takes every .cpp in it).
#pragma once

#include "database/AddressRecord.h"
#include "database/AddressRecordEx.h"
#include "database/CallRecord.h"
#include "database/DBDefine.h"
#include "database/DBSchema.h"
#include "framework/WndObsvMgr.h"

#include <dao/dao.h>
#include <win/win.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class CSMSRecord;

class CDBAPI {
public:
    // lpszFileName: a file name in the program folder (a full path is taken as it is).
    explicit CDBAPI(LPCTSTR lpszFileName);
    virtual ~CDBAPI();
    CDBAPI(const CDBAPI&) = delete;
    CDBAPI& operator=(const CDBAPI&) = delete;

    // ---- start-up, close, version, lock ----
    // Creates the file when it is missing, opens it and the seven cursors and
    // reads the version. On failure: FALSE and 'C', 'O', 'R' or 'F' in *pwErr.
    BOOL InitDB(WORD* pwErr);
    void CloseDB();
    void GetVersion(long* plHigh, long* plLow);
    BOOL GetDBVersion(long* plHigh, long* plLow);
    // Re-entrant. When the outermost hold is let go, the contact-change
    // notices collected under it are sent (after the lock is free).
    void Lock();
    void Unlock();

    // ---- primitives ----
    BOOL IsDBFileExist();
    // Builds a complete new file under a temporary name and renames it to the
    // path at the end, so a creation that fails leaves nothing behind.
    BOOL CreateDB();
    void CreateDBFile(LPCTSTR lpszPath);
    void CreateTables();
    void InitIDTables();
    void FillIDTable(const SDBIDENTRY& entry);
    BOOL OpenDB();
    // A new dynaset cursor on "SELECT * FROM <table>"; the caller deletes it
    // (CloseRecordset).
    CDaoRecordset* OpenRecordset(LPCTSTR lpszTable);
    static void CloseRecordset(CDaoRecordset** ppRS);
    void ExecuteSQL(LPCTSTR lpszSQL);

    // ---- contact-number primitives ----
    void MoveFirstAddress();
    int IsAddressEOF();
    // Criterion on DB_Number from the parts that are given (id not 0, texts not
    // empty), joined by " AND "; texts are quoted, a quote inside doubled.
    CString MakeNumberFilter(long lPID, const CString& strNumber, const CString& strType);
    void InsertNumber(long lPID, const CString& strNumber, const CString& strType);
    void DelNumber(long lPID, const CString& strNumber, const CString& strType);
    void UpdateNumber(long lPID, const CString& strNumber, const CString& strType);

    // ---- id pools ----
    // A free id, 0 when the pool is empty, DB_INVALID_ID without a cursor.
    // Taken under the lock, the id leaves its pool in a transaction that the
    // insert storing a row commits, so both reach the file in one write; the
    // outermost Unlock (or CloseDB) commits it when no insert comes. A crash
    // before that leaves the id in its pool.
    long AllocSMSID();
    long AllocCallID();
    long AllocAddressID();
    // The id back into its pool: 'F' without a cursor or out of range, 'H' when free already.
    BOOL FreeSMSID(long lID, WORD* pwErr);
    BOOL FreeCallID(long lID, WORD* pwErr);
    BOOL FreeAddressID(long lID, WORD* pwErr);
    // Puts back ids that are neither free nor used by a record (an id taken and
    // never stored, e.g. by a crash in between) and drops free ids that are in
    // use or listed twice. Run by InitDB on a file of the current version.
    void RepairIDPools();
    // The indexes of what the operations find by (ids and parts, pool values);
    // the field descriptions stay as they are. Run on a new file and by InitDB
    // on a file of the current version.
    void CreateIndexes();

    // ---- SMS rows (one row per part; the caller holds the lock) ----
    BOOL InsertSMS(CSMSRecord* pSMS, WORD* pwErr);
    BOOL DelSMS(CSMSRecord* pSMS, WORD* pwErr);
    BOOL UpdateSMS(CSMSRecord* pSMS, WORD* pwErr);
    // Reads the message at the cursor, joining the contents of the adjacent
    // rows of its id, and leaves the cursor on the next message.
    BOOL GetSMS(CSMSRecord* pSMS, WORD* pwErr);
    int IsSMSEOF();
    // Sorts the cursor by time, id and part, and moves to the first row.
    void MoveFirstSMS();
    BOOL GetSMSByID(CSMSRecord* pSMS);

    // ---- call rows ----
    BOOL InsertCall(CCallRecord record, WORD* pwErr);
    BOOL DelCall(CCallRecord record, WORD* pwErr);
    // Writes the fields the record sets; the duration only when it was given.
    BOOL UpdateCall(CCallRecord record, WORD* pwErr);
    BOOL GetCall(CCallRecord* pCall, WORD* pwErr);
    int IsCallEOF();
    void MoveFirstCall(BOOL bSort);

    // ---- contact rows and the number lookup ----
    BOOL InsertAddress(CAddressRecord record, WORD* pwErr);
    BOOL UpdateAddress(CAddressRecord record, WORD* pwErr);
    BOOL DelAddress(CAddressRecord record, WORD* pwErr);
    BOOL GetAddress(CAddressRecord* pAddress, WORD* pwErr);
    BOOL GetNextAddress(long lID, CAddressRecord* pAddress, WORD* pwErr);
    // 1 when a contact owns the number: exact for numbers below 4 characters,
    // else the longest stored number of at least 4 characters that ends it.
    int FindAddress(const CString& strNumber, CAddressRecord* pAddress);
    static BOOL IsNumberMatch(LPCTSTR lpszNumber, LPCTSTR lpszTail);

    // ---- oldest-record pickers (DB_INVALID_ID when none) and counts ----
    long GetFirstTimeInboxSMSID();
    long GetFirstTimeOutboxSMSID();
    long GetFirstTimeDraftSMSID();
    long GetFirstTimeTrashSMSID();
    long GetFirstTimeReportSMSID();
    long GetFirstTimeUnAnswerCallID();
    long GetFirstTimeAnswerCallID();
    long GetFirstTimeSendCallID();
    int GetUnreadInboxCount();
    int GetOutboxCount();
    int GetInboxCount();
    int GetDraftCount();
    int GetTrashCount();
    int GetReportCount();
    int GetUnreadReportCount();
    int GetNewMissedCallCount();
    int GetAnswerCallCount();
    int GetUnAnswerCallCount();
    int GetSendCallCount();
    int GetAddressCount();

    // ---- contact-name refresh and the windows told about it ----
    // Writes the name into the message and call rows whose number one of the
    // three numbers ends. WM_CONTACT_CHANGED goes to the attached windows once
    // the calling thread has let go of the facade lock (at once when it does
    // not hold it), so no thread waits for a window while holding the lock.
    void RefreshRecordName(const CString& strName, const CString& strNum1, const CString& strNum2,
                           const CString& strNum3);
    void RefreshSMSName(const CString& strName, CString strNum1, CString strNum2, CString strNum3);
    void RefreshCallName(const CString& strName, CString strNum1, CString strNum2, CString strNum3);
    void AttachSMSWnd(HWND hWnd);
    void AttachCallWnd(HWND hWnd);

    // ---- for the upgrade and the tests ----
    CDaoDatabase* GetDatabase() { return &m_DB; }
    const CString& GetPath() const;

protected:
    long AllocID(CDaoRecordset* pRS, int nPool, LPCTSTR lpszNoCursor);
    BOOL FreeID(CDaoRecordset* pRS, int nPool, long lID, WORD* pwErr, LPCTSTR lpszNoCursor);
    CDaoRecordset* PoolCursor(int nPool) const;
    long PickFirst(CDaoRecordset* pRS, LPCTSTR lpszIDField, const CString& strFirst, const CString& strSecond,
                   LPCTSTR lpszSecondLog, LPCTSTR lpszNoneLog, LPCTSTR lpszNoCursor);
    int CountDistinct(LPCTSTR lpszIDField, LPCTSTR lpszTable, const CString& strCondition);
    // One contact-change notice: held until the lock is let go, or sent now.
    void ContactChanged(CWndObsvMgr& obsv, long lID, const CAddressRecordEx& record);
    // The rows of one table whose names RefreshSMSName and RefreshCallName write.
    struct SNamedRows {
        LPCTSTR szTable, szNumberField, szIDField, szNameField;
        LPCTSTR szBoxField;  // rows whose box is cSkipBox keep their name; nullptr: none kept
        TCHAR cSkipBox;
    };
    void RefreshRowNames(const SNamedRows& rows, CWndObsvMgr& obsv, const CString& strName, const CString& strNum1,
                         const CString& strNum2, const CString& strNum3);
    BOOL HoldsLock() const;
    // The transaction an id taken under the lock stays in (see AllocSMSID).
    void BeginIDTrans();
    void EndIDTrans();

    struct SContactNotice {
        CWndObsvMgr* pObsv;
        long lID;
        std::shared_ptr<CAddressRecordEx> pRecord;
    };
    // Touched only by the thread that holds the lock.
    std::vector<SContactNotice> m_vecNotices;
    long m_lLockDepth = 0;
    int m_nIDTransDepth = 0;   // transaction depth of the open id transaction, 0 when none
    std::atomic<std::thread::id> m_lockOwner{};

public:
    CString m_strFileName;
    mutable CString m_strPath;
    CCriticalSection m_csLock;
    CDaoDatabase m_DB;
    CDaoRecordset* m_pDSNumber = nullptr;
    CDaoRecordset* m_pDSAddress = nullptr;
    CDaoRecordset* m_pDSSMS = nullptr;
    CDaoRecordset* m_pDSCall = nullptr;
    CDaoRecordset* m_pDSSMSID = nullptr;
    CDaoRecordset* m_pDSCallRecordID = nullptr;
    CDaoRecordset* m_pDSAdrID = nullptr;
    CDaoRecordset* m_pRSVersion = nullptr;
    CDaoRecordset* m_pRSCount = nullptr;
    long m_lVersionHigh = 0;
    long m_lVersionLow = 0;
    CWndObsvMgr m_SMSWndObsv;
    CWndObsvMgr m_CallWndObsv;
};

extern CDBAPI g_DBAPI;
