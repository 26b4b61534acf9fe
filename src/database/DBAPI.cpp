/*
 * Creates, opens and maintains the message, call and contact database, and hands out record ids
 * from pool tables. InitDB is the entry: it builds the file if absent, opens one long-lived cursor
 * per table, reads the format version, and for the current version adds indexes and repairs the
 * pools. Allocating an id deletes its pool row; under Lock that deletion sits in a transaction
 * that stays open until FreeID, the outermost Unlock or CloseDB ends it. The cursors are null
 * before OpenDB and after CloseDB, so the number and id methods test them first.
 */
#include "database/DBAPI.h"

#include "common/SysInfo.h"
#include "database/DBAPIShared.h"
#include "framework/Messages.h"

#include <memory>
#include <new>
#include <vector>

#define DBLOGN(level, text, n) WriteLog(DB_LOG_MODULE, (level), CString(text), __FILE__, __LINE__, (long)(n))

CDBAPI g_DBAPI(DB_FILE_NAME);

namespace {

using dbapi::RecordsetOwner;
using dbapi::SetErr;

// The record table and id field that use each pool's ids.
struct SPoolUser {
    LPCTSTR szTable;
    LPCTSTR szField;
};
// Indexed by pool number, in step with g_DBIDTables and PoolCursor. A swapped row would make
// RepairIDPools compare one pool with another pool's records.
const SPoolUser kPoolUsers[DB_ID_TABLES] = {
    {DB_TABLE_SMS, DB_FIELD_SMS_SMSID},
    {DB_TABLE_CALL, DB_FIELD_CALL_CALLID},
    {DB_TABLE_ADDRESS, DB_FIELD_ADDRESS_PID},
};

}  // namespace

// ------------------------------------------------------------------ life

CDBAPI::CDBAPI(LPCTSTR lpszFileName) : m_strFileName(lpszFileName) {
    DBLOG(LOG_TRACE, L"数据库成员函数初始化完毕");
}

// Resolved on first use, not in the constructor: the program's facade is built before main,
// when the program folder may not be known yet.
const CString& CDBAPI::GetPath() const {
    // An empty m_strPath means not resolved yet; the result is cached afterwards. A name starting
    // with '/' is used as it is, any other is appended to the program folder with no separator
    // added here.
    if (m_strPath.IsEmpty()) {
        if (!m_strFileName.IsEmpty() && m_strFileName[0] == L'/')
            m_strPath = m_strFileName;
        else
            m_strPath = CSysInfo::GetAppDir() + m_strFileName;
    }
    return m_strPath;
}

// A facade that goes away with its cursors open gives them back (without a log record: the
// program's own facade goes at exit).
CDBAPI::~CDBAPI() {
    // The cursors refer to m_DB, so they must be gone before the members are destroyed after this
    // body. The list also covers the version and count cursors, which CloseDB does not close.
    for (CDaoRecordset** pp : {&m_pDSNumber, &m_pDSAddress, &m_pDSSMS, &m_pDSCall, &m_pDSSMSID, &m_pDSCallRecordID,
                               &m_pDSAdrID, &m_pRSVersion, &m_pRSCount})
        CloseRecordset(pp);
}

// The same thread may lock again. The first hold records the owner and later ones only raise the
// depth, so after two calls the depth is 2 and two Unlock calls are needed. Both values change
// only after m_csLock is gained.
void CDBAPI::Lock() {
    m_csLock.Lock();
    if (m_lLockDepth++ == 0) m_lockOwner.store(std::this_thread::get_id());
}

void CDBAPI::Unlock() {
    // At depth 1 this is the outermost hold, so the id transaction is committed while other
    // threads are still kept out. Nested releases leave it open.
    if (HoldsLock() && m_lLockDepth == 1) EndIDTrans();
    // The contact-change notices collected under the lock go out once the
    // outermost hold is let go.
    std::vector<SContactNotice> notices;
    // A thread that does not hold the lock changes neither the depth nor the owner.
    if (HoldsLock() && m_lLockDepth > 0 && --m_lLockDepth == 0) {
        // The owner is cleared before m_csLock is released; clearing it afterwards could wipe the
        // id of the next holder.
        m_lockOwner.store(std::thread::id());
        // Swapping under the lock leaves the shared list empty for the next holder.
        notices.swap(m_vecNotices);
    }
    if (!m_csLock.Unlock()) DBLOG(LOG_ERROR, L"signal unlock faile");
    // Observers are called without this hold, so they may take the lock themselves. The local
    // vector keeps its record pointers until the last call has returned.
    for (const SContactNotice& n : notices)
        n.pObsv->Notify(WM_CONTACT_CHANGED, static_cast<WPARAM>(n.lID), reinterpret_cast<LPARAM>(n.pRecord.get()));
}

// The owner is atomic, so a thread may ask without holding the lock. The default id stored on
// release matches no running thread.
BOOL CDBAPI::HoldsLock() const { return m_lockOwner.load() == std::this_thread::get_id() ? TRUE : FALSE; }

// Opens the transaction that AllocID deletes the pool row in. If one is already open for ids, the
// call returns and further allocations share it; without the lock, the deletion simply runs
// outside such a transaction.
void CDBAPI::BeginIDTrans() {
    // Only the lock holder may leave a transaction open across calls, and only
    // when no other transaction is open that it could end out of turn.
    if (m_nIDTransDepth || !HoldsLock() || !m_DB.IsOpen() || m_DB.GetTransactionDepth() != 0) return;
    m_DB.BeginTrans();
    // EndIDTrans compares this depth with the current one to see whether its own transaction is
    // the innermost.
    m_nIDTransDepth = m_DB.GetTransactionDepth();
}

void CDBAPI::EndIDTrans() {
    if (!m_nIDTransDepth) return;
    // With the database closed there is nothing left to commit, so only the mark is reset.
    if (!m_DB.IsOpen()) {
        m_nIDTransDepth = 0;
        return;
    }
    // A transaction opened after the id's is still running: it commits later.
    if (m_DB.GetTransactionDepth() != m_nIDTransDepth) return;
    // Reset before the commit, so a commit that throws is not tried again by the next Unlock.
    m_nIDTransDepth = 0;
    try {
        m_DB.CommitTrans();
    } catch (const CDaoException& e) {
        // Nothing is lost: the id stays in its pool.
        TCHAR szMsg[2048];
        e.GetErrorMessage(szMsg, 2048);
        DBLOG(LOG_ERROR, szMsg);
    }
}

// Engine and memory exceptions end here and become an error code, so callers see only FALSE and
// pwErr. The steps depend on each other: the file must exist before OpenDB, and the version query
// needs the open database.
BOOL CDBAPI::InitDB(WORD* pwErr) {
    try {
        if (!IsDBFileExist()) {
            DBLOG(LOG_FUNC, L"没有数据库 ,现在创建数据库");
            if (!CreateDB()) {
                SetErr(pwErr, DB_ERR_CREATE);
                DBLOG(LOG_ERROR, L"创建数据库失败");
                return FALSE;
            }
        }
        if (!OpenDB()) {
            DBLOG(LOG_ERROR, L"打开数据库失败");
            SetErr(pwErr, DB_ERR_OPEN);
            return FALSE;
        }
        if (!GetDBVersion(&m_lVersionHigh, &m_lVersionLow)) {
            DBLOG(LOG_ERROR, L"获取数据库版本号失败！");
            DBLOG(LOG_ERROR, GetPath());
            SetErr(pwErr, DB_ERR_OPEN);
            return FALSE;
        }
        // A file of another version still gives TRUE but gets no indexes or pool repair, because
        // its tables may be laid out differently. The caller can read the version through
        // GetVersion.
        if (m_lVersionHigh == DB_VERSION_HIGH && m_lVersionLow == DB_VERSION_LOW) {
            CreateIndexes();
            RepairIDPools();
        }
        return TRUE;
    } catch (const CDaoException& e) {
        TCHAR szMsg[2048];
        e.GetErrorMessage(szMsg, 2048);
        DBLOG(LOG_ERROR, szMsg);
        // OpenDB asks for exclusive access, so a file in use elsewhere gets its own code. The
        // error info pointer is tested first because it may be null.
        SetErr(pwErr, (e.m_pErrorInfo && e.m_pErrorInfo->m_lErrorCode == DB_ENGINE_ERR_INUSE) ? DB_ERR_READONLY
                                                                                              : DB_ERR_FAIL);
        return FALSE;
    } catch (const std::bad_alloc& e) {
        CString msg(e.what());
        DBLOG(LOG_ERROR, msg.Left(255));
        SetErr(pwErr, DB_ERR_FAIL);
        return FALSE;
    }
}

void CDBAPI::CloseDB() {
    if (!m_DB.IsOpen()) return;
    // A pending id transaction is committed while the database and its cursors are still open.
    EndIDTrans();
    // EndIDTrans leaves the mark set when a deeper transaction is running; it must not outlive the
    // closed database.
    m_nIDTransDepth = 0;
    CloseRecordset(&m_pDSNumber);
    CloseRecordset(&m_pDSAddress);
    CloseRecordset(&m_pDSSMS);
    CloseRecordset(&m_pDSCall);
    CloseRecordset(&m_pDSSMSID);
    CloseRecordset(&m_pDSCallRecordID);
    CloseRecordset(&m_pDSAdrID);
    DBLOG(LOG_FUNC, L"关闭 数据库");
    m_DB.Close();
}

void CDBAPI::GetVersion(long* plHigh, long* plLow) {
    if (plHigh) *plHigh = m_lVersionHigh;
    if (plLow) *plLow = m_lVersionLow;
}

BOOL CDBAPI::GetDBVersion(long* plHigh, long* plLow) {
    DBLOG(LOG_FUNC, L"CDBAPI::GetDBVersion is called");
    CString strSQL = CString(L"SELECT * FROM ") + DB_TABLE_VERSION;
    DBLOG(LOG_INFO, strSQL);
    m_pRSVersion = new (std::nothrow) CDaoRecordset(&m_DB);
    if (!m_pRSVersion) {
        DBLOG(LOG_ERROR, L"m_pRSVersion 没有申请到空间 ");
        return FALSE;
    }
    // The cursor lives only while this runs, also when the engine throws.
    const dbapi::MemberRecordsetCloser clear{&m_pRSVersion};
    DBLOG(LOG_INFO, L" 打开 m_pRSVersion 数据集");
    m_pRSVersion->Open(dbOpenDynaset, strSQL);
    // BOF and EOF together mean an empty set, on which MoveFirst would throw.
    if (m_pRSVersion->IsBOF() && m_pRSVersion->IsEOF()) {
        DBLOG(LOG_INFO, L"DB_Version 数据表格是空的");
        return FALSE;
    }
    m_pRSVersion->MoveFirst();
    // Both numbers are read before either output is written, so an exception on the second leaves
    // the caller's values untouched.
    long lHigh = m_pRSVersion->GetFieldValue(DB_FIELD_VERSION_HIGH).ToLong();
    long lLow = m_pRSVersion->GetFieldValue(DB_FIELD_VERSION_LOW).ToLong();
    if (plHigh) *plHigh = lHigh;
    if (plLow) *plLow = lLow;
    return TRUE;
}

// ------------------------------------------------------------------ primitives

BOOL CDBAPI::IsDBFileExist() { return CSysInfo::IsFileExist(GetPath()); }

// Builds the database in the order its parts need: tables, version row, id pools, indexes. Engine
// errors are rethrown after the cleanup and reach InitDB's handlers, while a failed move returns
// FALSE, which InitDB reports as DB_ERR_CREATE.
BOOL CDBAPI::CreateDB() {
    DBLOG(LOG_INFO, L"创建数据库文件函数被调用");
    // The file appears under its own name only once it is complete.
    CString strBuild = GetPath() + L".new";
    // A file of this name is left over from a creation that did not finish.
    if (CSysInfo::IsFileExist(strBuild)) DeleteFile(strBuild);
    try {
        CreateDBFile(strBuild);
        CreateTables();
        DBLOG(LOG_INFO, L"在数据库版本号表格中插入当前数据库版本号");
        CString strSQL;
        strSQL.Format(L"INSERT INTO %s (%s, %s) VALUES (%d, %d)", DB_TABLE_VERSION, DB_FIELD_VERSION_HIGH,
                      DB_FIELD_VERSION_LOW, DB_VERSION_HIGH, DB_VERSION_LOW);
        DBLOG(LOG_TRACE, strSQL);
        ExecuteSQL(strSQL);
        InitIDTables();
        CreateIndexes();
        // Closed before the move, so that OpenDB later opens the file under its final name.
        m_DB.Close();
    } catch (...) {
        // The engine has to let go of the file before it is deleted.
        m_DB.Close();
        DeleteFile(strBuild);
        throw;
    }
    if (!MoveFile(strBuild, GetPath())) {
        DBLOG(LOG_ERROR, CString(L"cannot move the new database file into place: ") + GetPath());
        DeleteFile(strBuild);
        return FALSE;
    }
    DBLOG(LOG_INFO, L"创建数据库文件完成");
    return TRUE;
}

void CDBAPI::CreateDBFile(LPCTSTR lpszPath) { m_DB.Create(lpszPath, DB_LOCALE_TEXT, 0); }

// Walks the flat schema list, where an entry with an empty table name ends the table before it.
// Entries A.x, A.y, empty, B.z, empty therefore create A with two fields and B with one.
void CDBAPI::CreateTables() {
    CDaoTableDef td(&m_DB);
    BOOL bNoTable = TRUE;
    for (int i = 0; i < DB_SCHEMA_ROWS; ++i) {
        const SDBFIELDENTRY& row = g_DBSchema[i];
        if (row.szTableName[0] != L'\0') {
            // Only the first field row of a table creates the definition; the following rows add
            // to it.
            if (bNoTable) {
                DBLOGN(LOG_TRACE, row.szTableName, i);
                td.Create(row.szTableName);
                bNoTable = FALSE;
            }
            CDaoFieldInfo info;
            info.m_strName = row.szFieldName;
            info.m_nType = row.nType;
            info.m_lSize = row.lSize;
            info.m_lAttributes = row.lAttributes;
            info.m_bAllowZeroLength = FALSE;
            info.m_strDefaultValue = row.szDefault;
            td.CreateField(info);
        } else if (!bNoTable) {
            // The table enters the database only here, so the last table in the schema also needs
            // an empty entry after it.
            td.Append();
            td.Close();
            bNoTable = TRUE;
        }
    }
}

// InitDB runs this on each start with a current file, and CreateDB has already run it for a new
// one, so CreateIndex regularly meets indexes that exist.
void CDBAPI::CreateIndexes() {
    // Index names are the engine's own and live only in its file.
    static const struct {
        LPCTSTR szTable, szIndex, szFields;
    } kIndexes[] = {
        {DB_TABLE_SMS, L"IX_SMS_SMSID_num", DB_FIELD_SMS_SMSID L", " DB_FIELD_SMS_NUM},
        {DB_TABLE_CALL, L"IX_Call_CallID", DB_FIELD_CALL_CALLID},
        {DB_TABLE_ADDRESS, L"IX_Address_PID", DB_FIELD_ADDRESS_PID},
        {DB_TABLE_NUMBER, L"IX_Number_PID", DB_FIELD_NUMBER_PID},
        {DB_TABLE_SMSID, L"IX_SMSID_value", DB_FIELD_SMSID_VALUE},
        {DB_TABLE_CALLRECORDID, L"IX_CallRecordID_value", DB_FIELD_CALLRECORDID_VALUE},
        {DB_TABLE_ADDRESSID, L"IX_AddressID_value", DB_FIELD_ADDRESSID_VALUE},
    };
    CDaoTransaction trans(m_DB);
    for (const auto& ix : kIndexes) {
        CDaoTableDef td(&m_DB);
        td.Open(ix.szTable);
        td.CreateIndex(ix.szIndex, ix.szFields);
        td.Close();
    }
    trans.Commit();
}

void CDBAPI::InitIDTables() {
    // 9000 rows: one transaction, one write.
    CDaoTransaction trans(m_DB);
    for (const SDBIDENTRY& entry : g_DBIDTables) FillIDTable(entry);
    trans.Commit();
}

// Writes the ids 1 to lCount. 0 is left out because AllocID returns it for an exhausted pool.
void CDBAPI::FillIDTable(const SDBIDENTRY& entry) {
    DBLOGN(LOG_TRACE, entry.szTableName, entry.lCount);
    RecordsetOwner rs{OpenRecordset(entry.szTableName)};
    for (long i = 1; i <= entry.lCount; ++i) {
        rs.p->AddNew();
        rs.p->SetFieldValue(entry.szFieldName, COleVariant(i, VT_I4));
        rs.p->Update();
    }
}

// May be called again on an open database: the connection is kept, and each cursor is closed and
// opened anew. An engine error passes to the caller, and cursors opened before it stay in their
// members for a later close.
BOOL CDBAPI::OpenDB() {
    DBLOG(LOG_INFO, L"打开数据库函数被调用");
    // TRUE asks for exclusive access, FALSE for a writable database.
    if (!m_DB.IsOpen()) m_DB.Open(GetPath(), TRUE, FALSE, L"");
    struct {
        CDaoRecordset** pp;
        LPCTSTR szTable;
    } cursors[] = {
        {&m_pDSNumber, DB_TABLE_NUMBER}, {&m_pDSAddress, DB_TABLE_ADDRESS},
        {&m_pDSSMS, DB_TABLE_SMS},       {&m_pDSCall, DB_TABLE_CALL},
        {&m_pDSSMSID, DB_TABLE_SMSID},   {&m_pDSCallRecordID, DB_TABLE_CALLRECORDID},
        {&m_pDSAdrID, DB_TABLE_ADDRESSID},
    };
    for (auto& c : cursors) {
        CloseRecordset(c.pp);
        *c.pp = OpenRecordset(c.szTable);
    }
    DBLOG(LOG_INFO, L"数据库打开完毕");
    return TRUE;
}

CDaoRecordset* CDBAPI::OpenRecordset(LPCTSTR lpszTable) {
    CString strSQL;
    strSQL.Format(L"SELECT * FROM %s", lpszTable);
    // The owner deletes the recordset if Open throws. After Release it belongs to the caller, who
    // gives it back through CloseRecordset.
    RecordsetOwner rs{new CDaoRecordset(&m_DB)};
    rs.p->Open(dbOpenDynaset, strSQL);
    return rs.Release();
}

// Takes the address of the member so it can be set to null; a second call then stops at the first
// test.
void CDBAPI::CloseRecordset(CDaoRecordset** ppRS) {
    if (!ppRS || !*ppRS) return;
    if ((*ppRS)->IsOpen()) (*ppRS)->Close();
    delete *ppRS;
    *ppRS = nullptr;
}

void CDBAPI::ExecuteSQL(LPCTSTR lpszSQL) {
    CDaoQueryDef qd(&m_DB);
    // A null name makes a temporary query that is not saved in the database.
    qd.Create(nullptr, lpszSQL);
    // dbFailOnError turns a failed statement into an exception; without it, rows that cannot be
    // written would be skipped unnoticed.
    qd.Execute(dbFailOnError);
    qd.Close();
}

// ------------------------------------------------------------------ contact numbers

void CDBAPI::MoveFirstAddress() {
    if (!m_pDSAddress) {
        DBLOG(LOG_ERROR, L"m_pDSAddress 指针是空的 严重错误");
        return;
    }
    // MoveFirst throws on an empty set, hence the test of both ends.
    if (!(m_pDSAddress->IsBOF() && m_pDSAddress->IsEOF())) m_pDSAddress->MoveFirst();
}

int CDBAPI::IsAddressEOF() {
    if (!m_pDSAddress) {
        DBLOG(LOG_ERROR, L"m_pDSAddress 数据集不存在");
        // Reporting the end makes a loop over the addresses stop at once when there is no cursor.
        return 1;
    }
    return m_pDSAddress->IsEOF() ? 1 : 0;
}

// Joins the given parts with AND and leaves out a PID of 0 and empty texts. PID 7, no number and
// type "H" give two conditions; with nothing given the result is empty, and callers must test for
// that before searching.
CString CDBAPI::MakeNumberFilter(long lPID, const CString& strNumber, const CString& strType) {
    CString strFilter;
    auto join = [&strFilter](const CString& part) {
        if (!strFilter.IsEmpty()) strFilter += L" AND ";
        strFilter += part;
    };
    CString part;
    if (lPID != 0) {
        part.Format(L"%s.%s=%ld", DB_TABLE_NUMBER, DB_FIELD_NUMBER_PID, lPID);
        join(part);
    }
    if (!strNumber.IsEmpty()) {
        part.Format(L"%s.%s=", DB_TABLE_NUMBER, DB_FIELD_NUMBER_PHONENUMBER);
        join(part + DaoQuoteText(strNumber));
    }
    if (!strType.IsEmpty()) {
        part.Format(L"%s.%s=", DB_TABLE_NUMBER, DB_FIELD_NUMBER_TYPE);
        join(part + DaoQuoteText(strType));
    }
    DBLOG(LOG_INFO, strFilter);
    return strFilter;
}

// An empty number stores no row, so a contact has rows only for the numbers it really has.
void CDBAPI::InsertNumber(long lPID, const CString& strNumber, const CString& strType) {
    if (strNumber.IsEmpty()) return;
    if (!m_pDSNumber) {
        DBLOG(LOG_ERROR, L"m_pDSNumber 指针是空的 严重错误");
        return;
    }
    m_pDSNumber->AddNew();
    m_pDSNumber->SetFieldValue(DB_FIELD_NUMBER_PID, COleVariant(lPID, VT_I4));
    m_pDSNumber->SetFieldValue(DB_FIELD_NUMBER_TYPE, strType);
    m_pDSNumber->SetFieldValue(DB_FIELD_NUMBER_PHONENUMBER, strNumber);
    m_pDSNumber->Update();
}

void CDBAPI::DelNumber(long lPID, const CString& strNumber, const CString& strType) {
    if (!m_pDSNumber) {
        DBLOG(LOG_ERROR, L"m_pDSNumber 指针是空的 严重错误");
        return;
    }
    CString strFilter = MakeNumberFilter(lPID, strNumber, strType);
    // An empty criterion would name every row: delete nothing.
    if (strFilter.IsEmpty()) return;
    // Deletes the first match only, not each row that fits the filter.
    if (m_pDSNumber->FindFirst(strFilter)) m_pDSNumber->Delete();
}

// Sets the number of one type for a contact: changes the existing row, inserts one if none is
// found, or removes it when the new number is empty.
void CDBAPI::UpdateNumber(long lPID, const CString& strNumber, const CString& strType) {
    if (!m_pDSNumber) {
        DBLOG(LOG_ERROR, L"m_pDSNumber 指针是空的 严重错误");
        return;
    }
    if (strNumber.IsEmpty()) {
        // The empty number drops out of the filter, so the row is found by PID and type whatever
        // number it holds.
        DelNumber(lPID, strNumber, strType);
        return;
    }
    // The new number is kept out of the search, since the stored row still has the old one.
    CString strFilter = MakeNumberFilter(lPID, CString(), strType);
    if (!strFilter.IsEmpty() && m_pDSNumber->FindFirst(strFilter)) {
        // Edit works on the current record, which FindFirst has just set.
        m_pDSNumber->Edit();
        m_pDSNumber->SetFieldValue(DB_FIELD_NUMBER_PHONENUMBER, strNumber);
        m_pDSNumber->Update();
    } else {
        InsertNumber(lPID, strNumber, strType);
    }
}

// ------------------------------------------------------------------ id pools

CDaoRecordset* CDBAPI::PoolCursor(int nPool) const {
    switch (nPool) {
        case DB_POOL_SMS: return m_pDSSMSID;
        case DB_POOL_CALL: return m_pDSCallRecordID;
        default: return m_pDSAdrID;
    }
}

// Takes an id out of its pool by deleting the row. Returns DB_INVALID_ID without a cursor, 0 when
// the pool is exhausted, otherwise an id above 0, so callers have two failure values to test.
long CDBAPI::AllocID(CDaoRecordset* pRS, int nPool, LPCTSTR lpszNoCursor) {
    if (!pRS) {
        DBLOG(LOG_ERROR, lpszNoCursor);
        return DB_INVALID_ID;
    }
    const SDBIDENTRY& pool = g_DBIDTables[nPool];
    // Must come before the deletion, or the row would be removed outside the transaction.
    BeginIDTrans();
    CString strFilter;
    strFilter.Format(L"%s.%s>0", pool.szTableName, pool.szFieldName);
    if (!pRS->FindFirst(strFilter)) {
        if (nPool == DB_POOL_ADDRESS) DBLOG(LOG_ERROR, L"AddressID 表格是空的");
        return 0;
    }
    // The value is read first, because a deleted record can no longer be read.
    long lID = pRS->GetFieldValue(pool.szFieldName).ToLong();
    pRS->Delete();
    return lID;
}

// Puts an id back into its pool, and refuses one that is out of range or already there.
BOOL CDBAPI::FreeID(CDaoRecordset* pRS, int nPool, long lID, WORD* pwErr, LPCTSTR lpszNoCursor) {
    if (!pRS) {
        SetErr(pwErr, DB_ERR_FAIL);
        DBLOG(LOG_ERROR, lpszNoCursor);
        return FALSE;
    }
    const SDBIDENTRY& pool = g_DBIDTables[nPool];
    if (lID < 1 || lID > pool.lCount) {
        SetErr(pwErr, DB_ERR_FAIL);
        DBLOG(LOG_ERROR, L"传进来的ID错误");
        return FALSE;
    }
    CString strFilter;
    strFilter.Format(L"%s.%s=%ld", pool.szTableName, pool.szFieldName, lID);
    if (nPool == DB_POOL_ADDRESS) DBLOG(LOG_INFO, strFilter);
    // A second row with the same id would let two later allocations hand out the same number.
    if (pRS->FindFirst(strFilter)) {
        SetErr(pwErr, DB_ERR_DUPLICATE);
        DBLOG(LOG_ERROR, L"数据库中已经存在这个ID");
        return FALSE;
    }
    pRS->AddNew();
    pRS->SetFieldValue(pool.szFieldName, COleVariant(lID, VT_I4));
    pRS->Update();
    // Commits the transaction an earlier AllocID may have left open, so the returned id is stored
    // without waiting for Unlock.
    EndIDTrans();
    return TRUE;
}

long CDBAPI::AllocSMSID() { return AllocID(m_pDSSMSID, DB_POOL_SMS, L"m_pDSSMSID 指针是空的 严重错误"); }

long CDBAPI::AllocCallID() {
    return AllocID(m_pDSCallRecordID, DB_POOL_CALL, L"m_pDSCallRecordID 指针是空的 严重错误");
}

long CDBAPI::AllocAddressID() { return AllocID(m_pDSAdrID, DB_POOL_ADDRESS, L"m_pDSAdrID 指针是空的 严重错误"); }

BOOL CDBAPI::FreeSMSID(long lID, WORD* pwErr) {
    return FreeID(m_pDSSMSID, DB_POOL_SMS, lID, pwErr, L"m_pDSSMSID 数据指针是空的 严重错误");
}

BOOL CDBAPI::FreeCallID(long lID, WORD* pwErr) {
    return FreeID(m_pDSCallRecordID, DB_POOL_CALL, lID, pwErr, L"m_pDSCallRecordID 数据指针是空的 严重错误");
}

BOOL CDBAPI::FreeAddressID(long lID, WORD* pwErr) {
    return FreeID(m_pDSAdrID, DB_POOL_ADDRESS, lID, pwErr, L"m_pDSAdrID 数据指针是空的 严重错误");
}

// Brings each pool in line with the records, so that an id is either in use or in the pool exactly
// once. With a pool of 5, records using 2 and pool rows 1, 1, 2, 7, the second 1, the 2 and the 7
// are dropped, then 3, 4 and 5 are added: three dropped, three added.
void CDBAPI::RepairIDPools() {
    try {
        for (int p = 0; p < DB_ID_TABLES; ++p) {
            CDaoRecordset* pPool = PoolCursor(p);
            if (!pPool) continue;
            const SDBIDENTRY& pool = g_DBIDTables[p];
            // One element more than lCount lets an id serve directly as index; element 0 stays
            // unused.
            std::vector<char> inUse(pool.lCount + 1, 0), isFree(pool.lCount + 1, 0);
            {
                CString strSQL;
                strSQL.Format(L"SELECT DISTINCT %s FROM %s", kPoolUsers[p].szField, kPoolUsers[p].szTable);
                // This cursor lives only in the inner block, so it is gone before the transaction
                // begins.
                CDaoRecordset used(&m_DB);
                used.Open(dbOpenSnapshot, strSQL);
                for (; !used.IsEOF(); used.MoveNext()) {
                    long v = used.GetFieldValue(0).ToLong();
                    // Record ids outside the pool's range are passed over, which also keeps the
                    // index within the vector.
                    if (v >= 1 && v <= pool.lCount) inUse[v] = 1;
                }
            }
            long lDropped = 0, lAdded = 0;
            CDaoTransaction trans(m_DB);
            if (!(pPool->IsBOF() && pPool->IsEOF())) {
                for (pPool->MoveFirst(); !pPool->IsEOF(); pPool->MoveNext()) {
                    long v = pPool->GetFieldValue(pool.szFieldName).ToLong();
                    // The range tests come first because they guard the two lookups after them.
                    if (v < 1 || v > pool.lCount || inUse[v] || isFree[v]) {
                        pPool->Delete();
                        ++lDropped;
                    } else {
                        isFree[v] = 1;
                    }
                }
            }
            // What is neither in use nor free by now is missing from both sides and goes back into
            // the pool.
            for (long id = 1; id <= pool.lCount; ++id) {
                if (inUse[id] || isFree[id]) continue;
                pPool->AddNew();
                pPool->SetFieldValue(pool.szFieldName, COleVariant(id, VT_I4));
                pPool->Update();
                ++lAdded;
            }
            // Each pool commits by itself, so an error in a later pool does not undo this repair,
            // though it ends the loop for the rest.
            trans.Commit();
            if (lAdded || lDropped)
                WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"id pool repaired (ids put back, ids dropped): ") +
                         pool.szTableName, __FILE__, __LINE__, lAdded, lDropped);
        }
    } catch (const CDaoException& e) {
        // A pool that cannot be checked is used as it is.
        TCHAR szMsg[2048];
        e.GetErrorMessage(szMsg, 2048);
        DBLOG(LOG_WARN, szMsg);
    }
}
