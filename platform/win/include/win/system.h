// Errors, time, process and thread identity.
#pragma once

#include <cstdarg>

#include "types.h"

// ---- last error (per thread) ----
DWORD GetLastError();
void SetLastError(DWORD code);

#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DATA 13
#define ERROR_OUTOFMEMORY 14
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_HANDLE_EOF 38
#define ERROR_NOT_SUPPORTED 50
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_BROKEN_PIPE 109
#define ERROR_DISK_FULL 112
#define ERROR_CALL_NOT_IMPLEMENTED 120
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_BAD_PATHNAME 161
#define ERROR_BUSY 170
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_MORE_DATA 234
#define ERROR_NO_MORE_ITEMS 259
#define ERROR_DIRECTORY 267
#define ERROR_TOO_MANY_POSTS 298
#define ERROR_NO_UNICODE_TRANSLATION 1113
#define ERROR_NO_ASSOCIATION 1155
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_INVALID_THREAD_ID 1444
#define ERROR_NOT_ENOUGH_QUOTA 1816
#define ERROR_TIMEOUT 1460
#define ERROR_INVALID_FLAGS 1004
#define ERROR_CANCELLED 1223

// ---- time ----
// Milliseconds since an arbitrary start, wrapping after about 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTime(LPSYSTEMTIME st);   // UTC
void Sleep(DWORD milliseconds);        // Sleep(0) yields

// ---- identity ----
// Thread ids are the layer's own numbers: unique for the life of the process,
// never reused, never 0. A thread gets one (and its message queue) on first use.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// ---- error texts ----
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
typedef void* HLOCAL;
// FROM_SYSTEM only: the English text of an ERROR_* code above, ending in
// "\r\n" as on the original. With ALLOCATE_BUFFER, lpBuffer receives a
// pointer (LPTSTR*) to free with LocalFree. Returns the length, 0 for an
// unknown code (ERROR_MR_MID_NOT_FOUND) or a buffer that is too small.
DWORD FormatMessage(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPTSTR lpBuffer,
                    DWORD nSize, va_list* Arguments);
HLOCAL LocalFree(HLOCAL h);
#define ERROR_MR_MID_NOT_FOUND 317

// ---- time conversions ----
// FILETIME: 100 ns units since 1601-01-01 UTC. Variant time: days since
// 1899-12-30 as a double (the fraction is the time of day).
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
void GetSystemTimeAsFileTime(FILETIME* ft);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
// Milliseconds are ignored, as on the original.
INT SystemTimeToVariantTime(const SYSTEMTIME* st, double* vtime);
INT VariantTimeToSystemTime(double vtime, LPSYSTEMTIME st);
