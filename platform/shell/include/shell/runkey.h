// The registry's Run key, the one registry key the program writes, kept as the desktop's
// per-user autostart entries: each value of the key is the file
// <config>/autostart/<value name>.desktop, <config> being $XDG_CONFIG_HOME or else ~/.config.
//
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Run" under HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER
// opens (and "creates") whenever a configuration folder is known; the autostart folder is made
// when a value is written. Every other key is missing (ERROR_FILE_NOT_FOUND). Results are
// Windows error codes, ERROR_SUCCESS (0) on success.
#pragma once

#include <win/win.h>

typedef DWORD REGSAM;

#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002)
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#ifndef REG_SZ
#define REG_SZ 1
#endif
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

LONG RegOpenKeyEx(HKEY root, LPCTSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyEx(HKEY root, LPCTSTR subKey, DWORD reserved, LPTSTR keyClass, DWORD options, REGSAM access,
                    LPSECURITY_ATTRIBUTES sa, HKEY* result, LPDWORD disposition);
// REG_SZ only, size in bytes with the terminating NUL. The value is the program to start: a
// path, in double quotes or bare, without arguments. The entry replaces an older one whole.
// ERROR_INVALID_PARAMETER for a name that cannot be a file name or a value that cannot
// stand in an entry's command line; ERROR_WRITE_FAULT when the entry cannot be written.
LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// ERROR_FILE_NOT_FOUND when the value does not exist.
LONG RegDeleteValue(HKEY key, LPCTSTR name);
LONG RegCloseKey(HKEY key);

// The file that holds the Run value of that name ("" when no configuration folder is known).
CString RegRunValuePath(LPCTSTR name);
