// Last error, time, identity.
#include <win/system.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <chrono>
#include <ctime>
#include <thread>

#include "internal.h"

namespace {
// Provides Win32-style last error, tick counts, wall-clock reading, sleeping and error texts on
// POSIX, and converts between SYSTEMTIME, FILETIME and variant dates. Failures are reported
// through one slot per thread, so an error in one thread does not disturb another. Calendar
// conversions all pass through a day number counted from 1970-01-01: DaysFromCivil and
// CivilFromDays are inverses, and each time format adds its own day offset. The two tick functions
// share one start point, so their values can be compared.
thread_local DWORD t_lastError = 0;
// Taken from the steady clock, so setting the wall clock does not make ticks jump.
const auto kStart = std::chrono::steady_clock::now();
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

ULONGLONG GetTickCount64() {
    // Start well above zero so that differences near the start behave like a running system.
    auto d = std::chrono::steady_clock::now() - kStart;
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + 10000;
}

// Keeps the low 32 bits, so the value wraps to 0 after about 49.7 days. Compare ticks by unsigned
// subtraction, which stays right across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

namespace nkdm::internal {
// The clock's last tick (a few ms behind, never ahead of GetTickCount, same
// origin) at a fraction of a full read: enough to stamp a queued message.
DWORD MessageTickCount() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    // Subtracting kStart here works because steady_clock and the CLOCK_MONOTONIC family count from
    // the same origin on Linux.
    auto d = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec) - kStart.time_since_epoch();
    // Just after start the coarse clock can lag behind kStart and make d slightly negative. Adding
    // 10000 before the cast keeps the result positive.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count() + 10000);
}
}  // namespace nkdm::internal

namespace {
// Reads the clock once and derives all fields from that reading, so the milliseconds belong to the
// same second as the rest. A null st is ignored.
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
    // A leap second may be reported as 60. It is held at 59 because Valid rejects larger values,
    // and with them the whole time.
    st->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}
}

void GetLocalTime(LPSYSTEMTIME st) { Fill(st, true); }
void GetSystemTime(LPSYSTEMTIME st) { Fill(st, false); }

void Sleep(DWORD ms) {
    // A zero sleep would return at once, so yield is needed to let other threads run.
    if (ms == 0) { std::this_thread::yield(); return; }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

namespace nkdm::internal {

// Several errno values share one code, so the mapping cannot be reversed. Unlisted values become
// ERROR_GEN_FAILURE, so only 0 gives ERROR_SUCCESS.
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

// Pass errno as read right after the failing call, since later library calls may overwrite it.
void SetLastErrorFromErrno(int e) { SetLastError(ErrnoToError(e)); }

}  // namespace nkdm::internal

// ---------------- error texts ----------------

namespace {
// Returns a literal that must not be freed, or null for a code without a text, which FormatMessage
// reports as ERROR_MR_MID_NOT_FOUND.
const wchar_t* ErrorText(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS: return L"The operation completed successfully.";
    case ERROR_INVALID_FUNCTION: return L"Incorrect function.";
    case ERROR_FILE_NOT_FOUND: return L"The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return L"The system cannot find the path specified.";
    case ERROR_TOO_MANY_OPEN_FILES: return L"The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return L"Access is denied.";
    case ERROR_INVALID_HANDLE: return L"The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return L"Not enough memory resources are available to process this command.";
    case ERROR_INVALID_DATA: return L"The data is invalid.";
    case ERROR_OUTOFMEMORY: return L"Not enough memory resources are available to complete this operation.";
    case ERROR_NO_MORE_FILES: return L"There are no more files.";
    case ERROR_WRITE_FAULT: return L"The system cannot write to the specified device.";
    case ERROR_READ_FAULT: return L"The system cannot read from the specified device.";
    case ERROR_GEN_FAILURE: return L"A device attached to the system is not functioning.";
    case ERROR_SHARING_VIOLATION: return L"The process cannot access the file because it is being used by another process.";
    case ERROR_HANDLE_EOF: return L"Reached the end of the file.";
    case ERROR_NOT_SUPPORTED: return L"The request is not supported.";
    case ERROR_FILE_EXISTS: return L"The file exists.";
    case ERROR_INVALID_PARAMETER: return L"The parameter is incorrect.";
    case ERROR_DISK_FULL: return L"There is not enough space on the disk.";
    case ERROR_INSUFFICIENT_BUFFER: return L"The data area passed to a system call is too small.";
    case ERROR_INVALID_NAME: return L"The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_MOD_NOT_FOUND: return L"The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND: return L"The specified procedure could not be found.";
    case ERROR_DIR_NOT_EMPTY: return L"The directory is not empty.";
    case ERROR_ALREADY_EXISTS: return L"Cannot create a file when that file already exists.";
    case ERROR_TIMEOUT: return L"This operation returned because the timeout period expired.";
    case ERROR_INVALID_WINDOW_HANDLE: return L"Invalid window handle.";
    case ERROR_INVALID_THREAD_ID: return L"The thread identifier is invalid.";
    case ERROR_NO_UNICODE_TRANSLATION: return L"No mapping for the Unicode character exists in the target multi-byte code page.";
    case ERROR_TOO_MANY_POSTS: return L"Too many posts were made to a semaphore.";
    case ERROR_CANCELLED: return L"The operation was canceled by the user.";
    case ERROR_BUSY: return L"The requested resource is in use.";
    case ERROR_NO_ASSOCIATION: return L"No application is associated with the specified file for this operation.";
    default: return nullptr;
    }
}
}  // namespace

// Looks up system messages only; the source, language and insert arguments are ignored. The result
// counts the added CR LF but not the terminator, and 0 means failure with the last error set.
DWORD FormatMessage(DWORD flags, LPCVOID, DWORD id, DWORD, LPTSTR buf, DWORD size, va_list*) {
    const wchar_t* t = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? ErrorText(id) : nullptr;
    if (!t) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::wstring text = std::wstring(t) + L"\r\n";
    // With this flag buf is really the address of a pointer, which receives a new block. The
    // caller owns that block and releases it with LocalFree. The size argument plays no part here.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        auto* p = static_cast<wchar_t*>(malloc((text.size() + 1) * sizeof(wchar_t)));
        // One branch covers a failed allocation and a null buf, as free accepts null.
        if (!p || !buf) { free(p); SetLastError(ERROR_NOT_ENOUGH_MEMORY); return 0; }
        wmemcpy(p, text.c_str(), text.size() + 1);
        *reinterpret_cast<wchar_t**>(buf) = p;
        return static_cast<DWORD>(text.size());
    }
    // size is in characters and must leave room for the terminator. "Access is denied." has 17
    // characters, 19 with CR LF, so it needs a size of 20.
    if (!buf || size < text.size() + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    wmemcpy(buf, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// Pairs with the malloc in FormatMessage, so the two must change together. Returning null signals
// success, as in Win32.
HLOCAL LocalFree(HLOCAL h) {
    free(h);
    return nullptr;
}

// ---------------- time conversions ----------------

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    // An era is 400 years. Subtracting 399 first makes negative years round down instead of
    // towards zero, which keeps yoe within 0 to 399.
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 gives the days before a month: 0 for March, 31
    // for April, 61 for May.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example: 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080. Then 4 *
    // 146097 + 135080 is 719468, and the result is 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing by 365. On the last day of an era, doe
    // 146096, this gives 145999 / 365 = 399, where a plain division would give 400.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long yy = static_cast<long long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Gives January and February back to the calendar year that DaysFromCivil took them from.
    y = static_cast<int>(yy + (m <= 2));
}

// Accepts only real calendar dates and times, and rejects null, so callers may pass their argument
// straight in. wDayOfWeek is not checked.
bool Valid(const SYSTEMTIME* st) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!st || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999)
        return false;
    unsigned dim = kDays[st->wMonth - 1];
    // Full Gregorian rule: 2000 is a leap year, 1900 is not.
    bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
    if (st->wMonth == 2 && leap) dim = 29;
    return st->wDay <= dim;
}

const long long kEpochDiffDays = 134774;   // 1601-01-01 to 1970-01-01

// Joining the halves by shifts keeps this independent of byte order and of how FILETIME is
// aligned.
uint64_t ToU64(const FILETIME* ft) { return (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime; }
void FromU64(uint64_t v, FILETIME* ft) {
    ft->dwLowDateTime = static_cast<DWORD>(v);
    ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

// Gives the offset in force at that moment, daylight saving included, positive east of Greenwich.
long LocalOffsetSeconds(time_t at) {
    struct tm tm;
    localtime_r(&at, &tm);
    return tm.tm_gmtoff;
}

}  // namespace

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
    // Years before 1601 would give a negative day count, which the unsigned arithmetic below
    // cannot hold.
    if (!ft || !Valid(st) || st->wYear < 1601) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    long long days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kEpochDiffDays;
    // For 1970-01-01 00:00:00, days is 134774 and secs is 11644473600.
    uint64_t secs = static_cast<uint64_t>(days) * 86400 + st->wHour * 3600u + st->wMinute * 60u + st->wSecond;
    // FILETIME counts units of 100 ns: 10000000 in a second and 10000 in a millisecond.
    FromU64(secs * 10000000ULL + st->wMilliseconds * 10000ULL, ft);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    if (!ft || !st) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    uint64_t v = ToU64(ft);
    // With the top bit clear the latest possible year is 30828, which still fits in a WORD.
    if (v >> 63) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    uint64_t secs = v / 10000000ULL;
    long long days = static_cast<long long>(secs / 86400);
    unsigned rem = static_cast<unsigned>(secs % 86400);
    int y;
    unsigned m, d;
    CivilFromDays(days - kEpochDiffDays, y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);   // 1601-01-01 was a Monday
    st->wHour = static_cast<WORD>(rem / 3600);
    st->wMinute = static_cast<WORD>(rem / 60 % 60);
    st->wSecond = static_cast<WORD>(rem % 60);
    st->wMilliseconds = static_cast<WORD>(v / 10000ULL % 1000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    if (!utc || !local) return FALSE;
    uint64_t v = ToU64(utc);
    time_t t = static_cast<time_t>(v / 10000000ULL) - static_cast<time_t>(kEpochDiffDays * 86400);
    // A negative offset wraps when converted to unsigned, and the addition then works as a
    // subtraction, as for -18000 seconds at UTC-5.
    FromU64(v + static_cast<int64_t>(LocalOffsetSeconds(t)) * 10000000LL, local);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
    if (!utc || !local) return FALSE;
    uint64_t v = ToU64(local);
    time_t t = static_cast<time_t>(v / 10000000ULL) - static_cast<time_t>(kEpochDiffDays * 86400);
    FromU64(v - static_cast<int64_t>(LocalOffsetSeconds(t)) * 10000000LL, utc);
    return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* ft) {
    if (!ft) return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Moves the seconds from the 1970 epoch to 1601 before scaling, then adds the nanoseconds as
    // whole 100 ns units.
    uint64_t v = (static_cast<uint64_t>(ts.tv_sec) + kEpochDiffDays * 86400ULL) * 10000000ULL + ts.tv_nsec / 100;
    FromU64(v, ft);
}

// Neither pointer may be null. The values are compared rather than subtracted, as a 64-bit
// difference may not fit in a LONG.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    uint64_t x = ToU64(a), y = ToU64(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Counts days from 1899-12-30, so 1900-01-01 becomes 2.0, and 06:00 on 1899-12-29 becomes -1.25.
// Milliseconds are dropped.
INT SystemTimeToVariantTime(const SYSTEMTIME* st, double* vt) {
    if (!vt || !Valid(st) || st->wYear < 100) return FALSE;
    long long days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - DaysFromCivil(1899, 12, 30);
    double frac = (st->wHour * 3600.0 + st->wMinute * 60.0 + st->wSecond) / 86400.0;
    // Before the base date the fraction counts away from zero, as on the original.
    *vt = days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
    return TRUE;
}

INT VariantTimeToSystemTime(double vt, LPSYSTEMTIME st) {
    // The whole days accepted run from -657434, which is 0100-01-01, to 2958465, which is
    // 9999-12-31.
    if (!st || vt <= -657435.0 || vt >= 2958466.0) return FALSE;
    // Cuts towards zero on both sides, so the fraction is a positive time of day: -1.25 splits
    // into day -1 and 0.25, which is 06:00.
    double whole = vt >= 0 ? static_cast<double>(static_cast<long long>(vt)) : -static_cast<double>(static_cast<long long>(-vt));
    double frac = vt >= 0 ? vt - whole : whole - vt;
    // Rounds to the nearest second. A time such as 08:00 is stored as an inexact third of a day
    // and could otherwise come out as 07:59:59.
    long long secs = static_cast<long long>(frac * 86400.0 + 0.5);
    long long days = static_cast<long long>(whole);
    if (secs >= 86400) { secs -= 86400; days += vt >= 0 ? 1 : -1; }
    int y;
    unsigned m, d;
    long long epochDays = days + DaysFromCivil(1899, 12, 30);
    CivilFromDays(epochDays, y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // The remainder of a negative day count is negative, and adding 11 lifts it above zero. Day -1
    // gives 10 % 7 = 3, a Wednesday.
    st->wDayOfWeek = static_cast<WORD>(((epochDays % 7) + 11) % 7);   // 1970-01-01 was a Thursday
    st->wHour = static_cast<WORD>(secs / 3600);
    st->wMinute = static_cast<WORD>(secs / 60 % 60);
    st->wSecond = static_cast<WORD>(secs % 60);
    st->wMilliseconds = 0;
    return TRUE;
}
