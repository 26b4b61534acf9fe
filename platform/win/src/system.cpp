// Last error, time, identity.
#include <win/system.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "internal.h"

namespace {
thread_local DWORD t_lastError = 0;
const auto kStart = std::chrono::steady_clock::now();
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

ULONGLONG GetTickCount64() {
    // Start well above zero so that differences near the start behave like a running system.
    auto d = std::chrono::steady_clock::now() - kStart;
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + 10000;
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

namespace {
void Fill(LPSYSTEMTIME st, bool local) {
    if (!st) return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    if (local) localtime_r(&ts.tv_sec, &tm); else gmtime_r(&ts.tv_sec, &tm);
    st->wYear = static_cast<WORD>(tm.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st->wDay = static_cast<WORD>(tm.tm_mday);
    st->wHour = static_cast<WORD>(tm.tm_hour);
    st->wMinute = static_cast<WORD>(tm.tm_min);
    st->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}
}

void GetLocalTime(LPSYSTEMTIME st) { Fill(st, true); }
void GetSystemTime(LPSYSTEMTIME st) { Fill(st, false); }

void Sleep(DWORD ms) {
    if (ms == 0) { std::this_thread::yield(); return; }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

namespace nkdm::internal {

DWORD ErrnoToError(int e) {
    switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBUSY: return ERROR_BUSY;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EIO: return ERROR_GEN_FAILURE;
    default: return ERROR_GEN_FAILURE;
    }
}

void SetLastErrorFromErrno(int e) { SetLastError(ErrnoToError(e)); }

}  // namespace nkdm::internal
