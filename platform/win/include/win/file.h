// Files and folders. Paths use '/'; texts are converted to UTF-8 for the system.
#pragma once

#include "types.h"

#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002     // name starts with '.'
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100

// READONLY = the owner may not write; NORMAL for a plain writable file.
DWORD GetFileAttributes(LPCTSTR path);
// READONLY clears the write bits, its absence gives the owner write permission back.
BOOL SetFileAttributes(LPCTSTR path, DWORD attrs);
BOOL PathFileExists(LPCTSTR path);            // file or folder
BOOL PathIsDirectory(LPCTSTR path);

// Copies contents and permission bits; with bFailIfExists an existing target fails
// (ERROR_FILE_EXISTS). The target is written under a temporary name and renamed.
BOOL CopyFile(LPCTSTR src, LPCTSTR dst, BOOL bFailIfExists);
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008
// MoveFile fails when the target exists (ERROR_ALREADY_EXISTS); across file
// systems it copies only with MOVEFILE_COPY_ALLOWED.
BOOL MoveFile(LPCTSTR src, LPCTSTR dst);
BOOL MoveFileEx(LPCTSTR src, LPCTSTR dst, DWORD flags);
BOOL DeleteFile(LPCTSTR path);                 // files only
BOOL CreateDirectory(LPCTSTR path, LPSECURITY_ATTRIBUTES sa);   // one level; ERROR_ALREADY_EXISTS
BOOL RemoveDirectory(LPCTSTR path);            // empty folders only
// Writes the temporary folder with a trailing '/' ($TMPDIR or /tmp); returns
// its length, or the size needed (with the NUL) when nBufferLength is too small.
DWORD GetTempPath(DWORD nBufferLength, LPTSTR lpBuffer);
// "<path>/<first 3 of prefix><hex>.tmp"; with uUnique 0 the name is new and the
// file is created empty; otherwise only the name is made. Returns the number
// used, 0 on failure. lpTempFileName needs MAX_PATH characters.
UINT GetTempFileName(LPCTSTR lpPathName, LPCTSTR lpPrefixString, UINT uUnique, LPTSTR lpTempFileName);
DWORD GetCurrentDirectory(DWORD nBufferLength, LPTSTR lpBuffer);
BOOL SetCurrentDirectory(LPCTSTR path);

// ---- owner-only access ----
// Stands in for a security descriptor whose access list names the file's owner alone. Given
// to CreateFile in SECURITY_ATTRIBUTES::lpSecurityDescriptor, a file that the call creates
// is owner-only (mode 0600) from its first moment; an existing file keeps its permissions.
LPVOID OwnerOnlySecurityDescriptor();
// Narrows an existing plain file to its owner (0600); FALSE when it is missing or cannot be set.
BOOL SetFileOwnerOnly(LPCTSTR path);
// TRUE when the plain file gives nobody but its owner any access.
BOOL IsFileOwnerOnly(LPCTSTR path);

// ---- file search (wildcards * and ? in the last part of the path) ----
struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    TCHAR cFileName[MAX_PATH];
    TCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATA* LPWIN32_FIND_DATA;
HANDLE FindFirstFile(LPCTSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData);   // INVALID_HANDLE_VALUE when none
BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// ---- plain file handles ----
#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define GENERIC_ALL 0x10000000
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

// Share modes are accepted and not enforced; of the security attributes only the
// owner-only descriptor above counts. Returns INVALID_HANDLE_VALUE on failure.
HANDLE CreateFile(LPCTSTR path, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES sa,
                  DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPVOID lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LPLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL SetEndOfFile(HANDLE hFile);
BOOL FlushFileBuffers(HANDLE hFile);
// The POSIX descriptor behind a file handle (-1 when none), for other layers.
int GetFileDescriptor(HANDLE hFile);
