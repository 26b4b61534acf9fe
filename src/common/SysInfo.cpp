/*
 * Finds the program folder on first request and keeps it in a static string guarded by one lock.
 * An empty string means not yet computed, which is how SetAppDir makes the next GetAppDir look it
 * up again.
 */
#include "common/SysInfo.h"

#include "framework/IQSyncObject.h"
#include "util/WriteLog.h"

#include <vector>

namespace {

CSyncObj& DirLock()
{
    static CSyncObj lock;
    return lock;
}

CString& AppDirStore()
{
    static CString dir;
    return dir;
}

CString ComputeAppDir()
{
    std::vector<TCHAR> buf(4096, 0);
    const DWORD n = GetModuleFileName(nullptr, buf.data(), static_cast<DWORD>(buf.size() - 1));
    // A length of zero leaves the path empty, which leads to the "./" fallback below.
    CString path(buf.data(), static_cast<int>(n < buf.size() ? n : 0));
    int sep = path.ReverseFind(_T('/'));
    const int back = path.ReverseFind(_T('\\'));
    if (back > sep)
        sep = back;
    if (n == 0 || sep < 0) {
        CString msg = _T("没有得到运行文件的路径");
        WriteLog(0, 4, &msg, __FILE__, __LINE__);
        return _T("./");
    }
    // The separator is kept, so callers can append a file name directly: "/opt/app/prog" gives
    // "/opt/app/".
    return path.Left(sep + 1);
}

}  // namespace

CString CSysInfo::GetAppDir()
{
    CIQSyncObject guard(DirLock());
    CString& dir = AppDirStore();
    if (dir.IsEmpty())
        dir = ComputeAppDir();
    return dir;
}

void CSysInfo::SetAppDir(LPCTSTR dir)
{
    CIQSyncObject guard(DirLock());
    // The platform's program folder moves with it, so that module and file lookups agree.
    SetProgramDir(dir != nullptr ? dir : _T(""));
    AppDirStore().Empty();
}

BOOL CSysInfo::IsFileExist(LPCTSTR path)
{
    if (path == nullptr || *path == 0)
        return FALSE;
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(path, &data);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(h);
    return TRUE;
}

BOOL CSysInfo::IsAdministrator() { return TRUE; }
