/*
 * Compares the version of the database file with the current one at start-up and replaces the file
 * when they differ. Older data is copied to a backup, converted from that backup into a separate
 * build file, verified and renamed over the live file; newer data is only backed up and an empty
 * file takes its place. Each path asks the user first, and a backup must succeed before anything
 * is built. The database objects on the build file have to be closed before the rename. Conversion
 * itself is left to a strategy looked up by a version key, with a general one as fallback.
 */
#include "database/UpgradeMgr.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"
#include "database/AbsDBUpgradeStrategy.h"
#include "database/DBAPI.h"
#include "database/DBGenUpdStrategy.h"
#include "database/DBUpgradeUtil.h"
#include "util/AccessRight.h"
#include "util/WriteLog.h"

#include <ui/shell.h>

#include <exception>
#include <memory>
#include <vector>

#define UPGLOG(level, text) WriteLog(LOG_MOD_DATABASE, (level), CString(text), __FILE__, __LINE__)
#define UPGLOGN(level, text, a, b) \
    WriteLog(LOG_MOD_DATABASE, (level), CString(text), __FILE__, __LINE__, (long)(a), (long)(b))

namespace {

CUpgradeMgr::FAULTPROC g_faultProc = nullptr;

// Callers test this before the real operation in an || chain, so a TRUE here skips that operation,
// and the error set here is what their GetLastError then picks up.
BOOL Fault(CUpgradeMgr::EFileStep step, ULONGLONG done) {
    if (g_faultProc && g_faultProc(step, done)) {
        SetLastError(ERROR_WRITE_FAULT);
        return TRUE;
    }
    return FALSE;
}

// Closes a plain file handle when the scope ends.
struct FileHandle {
    // Owned by this object. A copied FileHandle would close the same handle twice, so keep one
    // object per handle.
    HANDLE h;
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

long CountRowsOf(CDaoDatabase* pDB, const CString& strTable) {
    CDaoRecordset rs(pDB);
    rs.Open(dbOpenDynaset, CString(L"SELECT * FROM ") + strTable);
    const long n = rs.GetRecordCount();
    rs.Close();
    return n;
}

}  // namespace

CUpgradeMgr* CUpgradeMgr::Instance() {
    static CUpgradeMgr s_mgr;
    return &s_mgr;
}

CUpgradeMgr::CUpgradeMgr() = default;
CUpgradeMgr::~CUpgradeMgr() = default;

void CUpgradeMgr::SetFaultProc(FAULTPROC fn) { g_faultProc = fn; }

// The map keeps the pointer without owning it, so a strategy must stay alive until it is
// unregistered. A second strategy with the same key takes the place of the first; null is ignored.
void CUpgradeMgr::RegisterStrategy(CAbsDBUpgradeStrategy* pStrategy) {
    if (pStrategy) m_mapStrategies[pStrategy->GetKey()] = pStrategy;
}

void CUpgradeMgr::UnregisterStrategy(CAbsDBUpgradeStrategy* pStrategy) {
    if (!pStrategy) return;
    // The pointer is compared as well as the key: if B has replaced A under one key, unregistering
    // A leaves B in the map.
    auto it = m_mapStrategies.find(pStrategy->GetKey());
    if (it != m_mapStrategies.end() && it->second == pStrategy) m_mapStrategies.erase(it);
}

CAbsDBUpgradeStrategy* CUpgradeMgr::FindStrategy(const CString& strKey) const {
    auto it = m_mapStrategies.find(strKey);
    return it == m_mapStrategies.end() ? nullptr : it->second;
}

// Version 1.2 gives "01.02->" followed by the current version in the same two-digit form. The
// lookup compares the whole text, so a strategy's GetKey must return exactly this format.
CString CUpgradeMgr::MakeKey(long lMajor, long lMinor) {
    CString key;
    key.Format(L"%02d.%02d->%02d.%02d", static_cast<int>(lMajor), static_cast<int>(lMinor), DB_VERSION_HIGH,
               DB_VERSION_LOW);
    return key;
}

// The old version comes first, so version 1.2 starts the name with "nKDM-01-02-". The time is
// resolved to the second: two backups of one version within the same second get the same name.
CString CUpgradeMgr::MakeBackupName(long lMajor, long lMinor, const SYSTEMTIME& st) {
    CString name;
    name.Format(L"nKDM-%02d-%02d-%04d-%02d-%02d-%02d-%02d-%02d.mdb", static_cast<int>(lMajor),
                static_cast<int>(lMinor), st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    return name;
}

CString CUpgradeMgr::MakeBackupName(long lMajor, long lMinor) {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return MakeBackupName(lMajor, lMinor, st);
}

CString CUpgradeMgr::GetLiveDBPath() { return CSysInfo::GetAppDir() + DB_FILE_NAME; }

// Sits in the same folder as the live file, so the final MoveFileEx stays on one volume and can be
// a plain rename.
CString CUpgradeMgr::GetBuildDBPath() { return GetLiveDBPath() + L".upgrade"; }

// Takes the error code as a parameter because the callers log before showing it, and a call in
// between may change the thread's last error.
void CUpgradeMgr::ShowSystemError(DWORD dwError) {
    CString caption;
    CResMgr::Instance()->GetString(caption, QVIDS_CAPTION_ERROR);
    MessageBox(nullptr, GetSysErrorText(dwError), caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// ------------------------------------------------------------------ start-up check

BOOL CUpgradeMgr::UpgradeDB(int* pnResult) {
    // Callers may pass null for the result; writes then land in dummy and need no further checks.
    int dummy = 0;
    int& result = pnResult ? *pnResult : dummy;
    result = UPGRADE_OK;
    long lMajor = 0, lMinor = 0;
    {
        // The probe lives in its own block so that it is closed and destroyed before the upgrade
        // copies or replaces the file.
        CDBAPI probe(DB_FILE_NAME);
        WORD wErr = 0;
        if (!probe.InitDB(&wErr)) {
            UPGLOGN(LOG_ERROR, L"Database initialization failed when upgrading", wErr, 0);
            return FALSE;
        }
        probe.GetVersion(&lMajor, &lMinor);
        probe.CloseDB();
    }
    // The engine lets go of the file at close; no wait is needed before it is copied.
    UPGLOGN(LOG_TRACE, L"数据库版本号为：", lMajor, lMinor);
    if (lMajor == DB_VERSION_HIGH && lMinor == DB_VERSION_LOW) return TRUE;
    // The major number decides first and the minor only on a tie. If the current version were 2.5,
    // files of 2.4 and 1.9 would be converted upwards, while 2.6 and 3.0 would go to
    // UpgradeHighToLow.
    if ((lMajor == DB_VERSION_HIGH && lMinor < DB_VERSION_LOW) || lMajor < DB_VERSION_HIGH)
        return UpgradeLowToHigh(lMajor, lMinor, pnResult);
    return UpgradeHighToLow(lMajor, lMinor, pnResult);
}

BOOL CUpgradeMgr::UpgradeLowToHigh(long lMajor, long lMinor, int* pnResult) {
    int dummy = 0;
    int& result = pnResult ? *pnResult : dummy;
    UPGLOGN(LOG_INFO, L"从低往高升级数据库...", lMajor, lMinor);
    result = UPGRADE_OK;
    // Asked before any file is touched, so a No leaves the folder as it was.
    if (ResFormatMessageBox(MB_YESNO | MB_ICONQUESTION, QVIDS_IS_DB_BAK_PROMPT_LOW_TO_HIGH, DB_FILE_NAME) != IDYES) {
        result = UPGRADE_DECLINED;
        return FALSE;
    }

    UPGLOGN(LOG_INFO, L"备份原来的数据库文件...", lMajor, lMinor);
    const CString strBackup = CSysInfo::GetAppDir() + MakeBackupName(lMajor, lMinor);
    // A copy: the live file stays where it is until its replacement is ready.
    if (!BackupDB(strBackup, FALSE)) {
        result = UPGRADE_BACKUP_FAILED;
        return FALSE;
    }

    const CString strKey = MakeKey(lMajor, lMinor);
    UPGLOG(LOG_INFO, strKey);
    CAbsDBUpgradeStrategy* pStrategy = FindStrategy(strKey);
    // Owns the fallback strategy for the length of this call. A registered strategy is only
    // borrowed, so pStrategy itself is never deleted.
    std::unique_ptr<CDBGenUpdStrategy> pDefault;
    if (!pStrategy) {
        UPGLOG(LOG_ERROR, L"没有数据库升级规则，使用默认升级规则！");
        pDefault = std::make_unique<CDBGenUpdStrategy>(strKey);
        pStrategy = pDefault.get();
    }

    const CString strBuilt = GetBuildDBPath();
    // What a broken earlier run left there is only ever a half-built file.
    if (CSysInfo::IsFileExist(strBuilt)) ForceDeleteFile(strBuilt);

    // The conversion reads the backup and not the live file, so the live file is not held open
    // when the new one is renamed over it.
    CDBAPI oldDB(strBackup);
    WORD wErr = 0;
    if (!oldDB.InitDB(&wErr)) {
        // The data stays in the backup; the program starts on a new empty file.
        UPGLOGN(LOG_ERROR, L"Initializing old database failed and continue starting", wErr, 0);
        return BuildEmptyFile(strBuilt) && InstallNewFile(strBuilt);
    }

    BOOL bOk = FALSE;
    {
        // The block ends the life of newDB before InstallNewFile runs, since a build file that is
        // still open could block the rename.
        CDBAPI newDB(strBuilt);
        if (!newDB.InitDB(&wErr)) {
            UPGLOGN(LOG_ERROR, L"Initialzing new database failed", wErr, 0);
            oldDB.CloseDB();
            if (CSysInfo::IsFileExist(strBuilt)) ForceDeleteFile(strBuilt);
            return FALSE;
        }
        // The strategy gets both databases only for this run. It may be a registered one that
        // outlives them, so ClearDBs has to follow before oldDB and newDB go away.
        pStrategy->SetDBs(&oldDB, &newDB);
        // An exception from the strategy or from VerifyCopy becomes bOk = FALSE, so the closing
        // calls and the removal of the build file below still run.
        try {
            bOk = pStrategy->Upgrade();
            // Checked while both databases are still open, because VerifyCopy queries the two of
            // them.
            if (bOk && !VerifyCopy(oldDB, newDB)) {
                UPGLOG(LOG_ERROR, L"the converted database does not hold every row; the old file stays");
                bOk = FALSE;
            }
        } catch (const CDaoException& e) {
            TCHAR szMsg[2048];
            e.GetErrorMessage(szMsg, 2048);
            UPGLOG(LOG_ERROR, szMsg);
            bOk = FALSE;
        } catch (const std::exception& e) {
            UPGLOG(LOG_ERROR, CString(e.what()));
            bOk = FALSE;
        }
        pStrategy->ClearDBs();
        newDB.CloseDB();
        oldDB.CloseDB();
    }
    // The rename is tried only after a good conversion. On either failure the build file is
    // removed and the live file keeps its name and contents.
    if (!bOk || !InstallNewFile(strBuilt)) {
        if (CSysInfo::IsFileExist(strBuilt)) ForceDeleteFile(strBuilt);
        return FALSE;
    }
    GrantEveryoneFullAccess(GetLiveDBPath());
    return TRUE;
}

// Does not convert anything: the newer data survives only in the backups. Two copies are made, one
// where the user chose and one time-stamped in the program's folder, and both must succeed before
// the empty file is built and installed.
BOOL CUpgradeMgr::UpgradeHighToLow(long lMajor, long lMinor, int* pnResult) {
    int dummy = 0;
    int& result = pnResult ? *pnResult : dummy;
    UPGLOGN(LOG_INFO, L"从高往低升级数据库...", lMajor, lMinor);
    result = UPGRADE_OK;
    if (ResMessageBox(nullptr, QVIDS_IS_DB_BAK_PROMPT_HIGH_TO_LOW, QVIDS_CAPTION_PROMPT, MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
        result = UPGRADE_DECLINED;
        return FALSE;
    }
    CString strChosen;
    // A cancelled dialog counts as declined, the same as answering No, and nothing has been
    // written yet.
    if (SelectBackupFile(strChosen) != 1) {
        result = UPGRADE_DECLINED;
        return FALSE;
    }
    UPGLOGN(LOG_INFO, L"备份原来的数据库文件...", lMajor, lMinor);
    if (!BackupDB(strChosen, FALSE)) {
        result = UPGRADE_BACKUP_FAILED;
        return FALSE;
    }
    if (!BackupDB(CSysInfo::GetAppDir() + MakeBackupName(lMajor, lMinor), FALSE)) {
        result = UPGRADE_BACKUP_FAILED;
        return FALSE;
    }
    const CString strBuilt = GetBuildDBPath();
    if (CSysInfo::IsFileExist(strBuilt)) ForceDeleteFile(strBuilt);
    if (!BuildEmptyFile(strBuilt)) return FALSE;
    if (!InstallNewFile(strBuilt)) {
        ForceDeleteFile(strBuilt);
        return FALSE;
    }
    return TRUE;
}

// Opens a database under a name that the callers have cleared beforehand, which makes InitDB set
// up a new one. The version is then read back, so a successful InitDB alone is not enough for
// TRUE.
BOOL CUpgradeMgr::BuildEmptyFile(const CString& strBuilt) {
    CDBAPI newDB(strBuilt);
    WORD wErr = 0;
    if (!newDB.InitDB(&wErr)) {
        UPGLOGN(LOG_ERROR, L"Initialzing new database failed", wErr, 0);
        newDB.CloseDB();
        if (CSysInfo::IsFileExist(strBuilt)) ForceDeleteFile(strBuilt);
        return FALSE;
    }
    long lMajor = 0, lMinor = 0;
    newDB.GetVersion(&lMajor, &lMinor);
    newDB.CloseDB();
    return lMajor == DB_VERSION_HIGH && lMinor == DB_VERSION_LOW ? TRUE : FALSE;
}

BOOL CUpgradeMgr::InstallNewFile(const CString& strBuilt) {
    const CString strLive = GetLiveDBPath();
    // One rename: the live name holds either the old file or the whole new one.
    if (Fault(STEP_INSTALL, 0) || !MoveFileEx(strBuilt, strLive, MOVEFILE_REPLACE_EXISTING)) {
        // Saved at once, because logging may change the last error before it is shown.
        const DWORD e = GetLastError();
        UPGLOGN(LOG_ERROR, L"备份数据库失败，MoveFile", e, 0);
        ShowSystemError(e);
        return FALSE;
    }
    return TRUE;
}

// Has no catch of its own: a database exception passes to the caller, and UpgradeLowToHigh treats
// it as a failed conversion.
BOOL CUpgradeMgr::VerifyCopy(CDBAPI& oldDB, CDBAPI& newDB) {
    long lMajor = 0, lMinor = 0;
    if (!newDB.GetDBVersion(&lMajor, &lMinor) || lMajor != DB_VERSION_HIGH || lMinor != DB_VERSION_LOW) return FALSE;
    CDaoDatabase* pNew = newDB.GetDatabase();
    // Walks the tables of the new file, so a table that exists only in the old file is not
    // compared.
    const short nTables = pNew->GetTableDefCount();
    for (short i = 0; i < nTables; ++i) {
        CDaoTableDefInfo info;
        pNew->GetTableDefInfo(i, info);
        if (!CDBGenUpdStrategy::IsCopiedTable(info)) continue;
        const long lNew = CountRowsOf(pNew, info.m_strName);
        const long lOld = CountRowsOf(oldDB.GetDatabase(), info.m_strName);
        // The first difference ends the check: 120 old rows against 119 new ones logs both counts
        // under the table's name and returns FALSE.
        if (lNew != lOld) {
            UPGLOGN(LOG_ERROR, info.m_strName, lOld, lNew);
            return FALSE;
        }
    }
    return TRUE;
}

// ------------------------------------------------------------------ backup

BOOL CUpgradeMgr::BackupDB(const CString& strTarget, BOOL bMove) {
    const CString strLive = GetLiveDBPath();
    // Has to come before the copy: with the live file as target, the last rename of CopyWhole
    // would replace the database itself.
    if (IsSameFile(strTarget, strLive)) {
        UPGLOG(LOG_ERROR, CString(L"backup target is the database file itself: ") + strTarget);
        ResMessageBox(nullptr, QVIDS_IS_BAKDB_SAMETO_ORIGINALDB, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // Windows refuses to rename over a read-only file, so clearing the attribute here is also what
    // lets InstallNewFile replace the live file later.
    SetFileReadOnly(strLive, FALSE);
    if (bMove) {
        // A rename replaces an existing target in one step; nothing is deleted first.
        if (Fault(STEP_MOVE, 0) || !MoveFileEx(strLive, strTarget, MOVEFILE_REPLACE_EXISTING)) {
            const DWORD e = GetLastError();
            UPGLOGN(LOG_ERROR, L"备份数据库失败，MoveFile", e, 0);
            ShowSystemError(e);
            return FALSE;
        }
        return TRUE;
    }
    DWORD dwError = 0;
    if (!CopyWhole(strLive, strTarget, &dwError)) {
        UPGLOGN(LOG_ERROR, L"备份数据库文件失败，CopyFile", dwError, 0);
        ShowSystemError(dwError);
        return FALSE;
    }
    return TRUE;
}

// Writes to the ".part" name, flushes, compares the byte count with the source size and only then
// renames to the target, so an existing target stays whole until the last step.
BOOL CUpgradeMgr::CopyWhole(const CString& strSource, const CString& strTarget, DWORD* pdwError) {
    const CString strPart = strTarget + L".part";
    // The error arrives as an argument, so it is read before the clean-up can change it. A short
    // write may leave no error code at all; the 0 is then reported as ERROR_WRITE_FAULT.
    auto fail = [&](DWORD e) {
        *pdwError = e ? e : ERROR_WRITE_FAULT;
        if (CSysInfo::IsFileExist(strPart)) ForceDeleteFile(strPart);
        return FALSE;
    };
    ULONGLONG ullCopied = 0, ullSize = 0;
    {
        // Shares the file for reading only, so no other process can open it for writing while it
        // is copied.
        FileHandle in{CreateFile(strSource, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
        if (in.h == INVALID_HANDLE_VALUE) return fail(GetLastError());
        DWORD dwHigh = 0;
        const DWORD dwLow = GetFileSize(in.h, &dwHigh);
        // Joins the two 32-bit halves: a high part of 1 and a low part of 0 make 4294967296 bytes.
        ullSize = (static_cast<ULONGLONG>(dwHigh) << 32) | dwLow;
        // Our own temporary name: whatever is there (a link included) goes, and the
        // copy is a new file, so no other file is ever written through it.
        DeleteFile(strPart);
        FileHandle out{CreateFile(strPart, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)};
        if (out.h == INVALID_HANDLE_VALUE) return fail(GetLastError());
        // The database holds messages and contacts: the copy is the owner's alone.
        CAccessRight::SetOwnerOnly(strPart);
        // With 16384-byte chunks a file of 40000 bytes goes over as 16384, 16384 and 7232 bytes.
        std::vector<BYTE> buffer(kCopyChunkBytes);
        for (;;) {
            DWORD dwRead = 0;
            if (!ReadFile(in.h, buffer.data(), static_cast<DWORD>(buffer.size()), &dwRead, nullptr))
                return fail(GetLastError());
            // A successful read of zero bytes marks the end of the file.
            if (dwRead == 0) break;
            DWORD dwWritten = 0;
            // The hook receives the bytes finished before this chunk: 0, then 16384, then 32768.
            if (Fault(STEP_COPY_CHUNK, ullCopied) || !WriteFile(out.h, buffer.data(), dwRead, &dwWritten, nullptr) ||
                dwWritten != dwRead)
                return fail(GetLastError());
            ullCopied += dwWritten;
        }
        // Forces the data to disk before the rename, so the target name is not given to contents
        // that are still only cached.
        if (!FlushFileBuffers(out.h)) return fail(GetLastError());
    }
    if (ullCopied != ullSize) return fail(ERROR_WRITE_FAULT);
    // Both handles are closed by now. The part file was opened without sharing, so it could not be
    // renamed inside the block above.
    if (!MoveFileEx(strPart, strTarget, MOVEFILE_REPLACE_EXISTING)) return fail(GetLastError());
    return TRUE;
}

// Repeats the save dialog until the path is not the live file or the user cancels; strPath is left
// alone on cancel. The overwrite question comes from the dialog, so BackupDB can replace an
// existing file without asking.
int CUpgradeMgr::SelectBackupFile(CString& strPath) {
    const CString strLive = GetLiveDBPath();
    for (;;) {
        CFileDialog dlg(FALSE, L".mdb", DB_FILE_NAME, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, L"(*.mdb) | *.mdb||");
        if (dlg.DoModal() != IDOK) return 2;
        const CString strChosen = dlg.GetPathName();
        if (IsSameFile(strChosen, strLive)) {
            ResMessageBox(nullptr, QVIDS_IS_BAKDB_SAMETO_ORIGINALDB, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
            continue;
        }
        // A file already there is replaced by the finished copy, never removed beforehand.
        strPath = strChosen;
        return 1;
    }
}
