// The database upgrade at start-up: an older file is copied into a new file
// of the current format, a newer one replaced by an empty file, each after a
// time-stamped backup beside it and a question to the user.
//
// The application calls CUpgradeMgr::Instance()->UpgradeDB(&result) before it
// opens g_DBAPI: TRUE means it may open the database; FALSE means it ends
// (silently for the results 2 and 3, which the user has been told about).
//
// The live file is never removed or rewritten in place. The backup is a
// complete, checked copy; the new file is built under a name the program
// never opens at start-up, checked (the version, and the row count of every
// table), and only then renamed over the live file in one step. Any failure
// before that leaves the live file as it was.
#pragma once

#include <win/win.h>

#include <map>

class CAbsDBUpgradeStrategy;
class CDBAPI;

class CUpgradeMgr {
public:
    // Results written through UpgradeDB's out-parameter.
    enum {
        UPGRADE_OK = 0,            // also: failed, the application reports it
        UPGRADE_DECLINED = 2,      // No to the question, or Cancel in the save dialog
        UPGRADE_BACKUP_FAILED = 3, // a backup copy or move failed; the user saw why
    };

    static CUpgradeMgr* Instance();
    virtual ~CUpgradeMgr();
    CUpgradeMgr(const CUpgradeMgr&) = delete;
    CUpgradeMgr& operator=(const CUpgradeMgr&) = delete;

    void RegisterStrategy(CAbsDBUpgradeStrategy* pStrategy);
    // Forgets the strategy if it is the one registered under its key.
    void UnregisterStrategy(CAbsDBUpgradeStrategy* pStrategy);
    CAbsDBUpgradeStrategy* FindStrategy(const CString& strKey) const;

    BOOL UpgradeDB(int* pnResult);
    BOOL UpgradeLowToHigh(long lMajor, long lMinor, int* pnResult);
    BOOL UpgradeHighToLow(long lMajor, long lMinor, int* pnResult);
    // Copies (or, with bMove, moves) the live file to the target. A target
    // that is the live file itself, under any name, is refused. A copy is
    // written beside the target under a temporary name and takes the
    // target's name only when complete, so an existing target is replaced
    // only by a whole copy. Failures are logged and shown.
    BOOL BackupDB(const CString& strTarget, BOOL bMove);
    CString MakeBackupName(long lMajor, long lMinor);
    static CString MakeBackupName(long lMajor, long lMinor, const SYSTEMTIME& st);
    // 1: a path was chosen (never the live file), 2: cancelled.
    int SelectBackupFile(CString& strPath);

    static CString MakeKey(long lMajor, long lMinor);
    // The executable's folder followed by "nKDM.mdb".
    static CString GetLiveDBPath();
    // Where the new file is built (never opened as the database at start-up).
    static CString GetBuildDBPath();
    // TRUE when both files hold the current version and every copied table
    // has as many rows in the new file as in the old one.
    static BOOL VerifyCopy(CDBAPI& oldDB, CDBAPI& newDB);

    // Test hook: called before each step that changes files; TRUE makes the
    // step fail as the system would (with ERROR_WRITE_FAULT).
    enum EFileStep { STEP_COPY_CHUNK, STEP_MOVE, STEP_INSTALL };
    typedef BOOL (*FAULTPROC)(EFileStep step, ULONGLONG ullBytesDone);
    static void SetFaultProc(FAULTPROC fn);
    // Bytes a copy moves at a time.
    static constexpr DWORD kCopyChunkBytes = 16 * 1024;

private:
    CUpgradeMgr();
    // Renames the finished new file over the live one.
    BOOL InstallNewFile(const CString& strBuilt);
    // Builds an empty current-format file at the build path; FALSE on failure.
    BOOL BuildEmptyFile(const CString& strBuilt);
    static BOOL CopyWhole(const CString& strSource, const CString& strTarget, DWORD* pdwError);
    void ShowSystemError(DWORD dwError);

    std::map<CString, CAbsDBUpgradeStrategy*> m_mapStrategies;
};
