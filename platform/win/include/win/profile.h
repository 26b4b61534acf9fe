// Private-profile (INI) files with the original platform's semantics.
//
// - Section and key names compare case-insensitively; blanks around names and
//   values are trimmed; one pair of matching quotes ("..." or '...') around a
//   value is removed on reading. Lines starting with ';' are comments. LF or
//   CRLF; files are UTF-8 (a BOM is skipped and kept); bytes that are not UTF-8
//   survive a rewrite unchanged. The first of duplicate sections/keys counts.
// - Reads see what is on disk now (the parsed file is cached and re-read when
//   its identity, size or times change).
// - Writes rewrite the whole file under a temporary name and rename it over the
//   original, under a lock file ("<dir>/.<name>.lock", flock) so several threads
//   and processes may write at once; comments and untouched lines stay as they
//   were. A file that the user may not write (read-only) is not changed.
#pragma once

#include "types.h"

// lpAppName NULL: all section names; lpKeyName NULL: all key names of the
// section; each name NUL-terminated, the list ends with one more NUL; when the
// list does not fit it is cut, double-NUL-terminated, and nSize-2 is returned.
// A value is cut to nSize-1 characters (then nSize-1 is returned). A missing
// key gives lpDefault (NULL = "", trailing blanks removed). Returns the number
// of characters copied without the final NUL.
DWORD GetPrivateProfileString(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpDefault,
                              LPTSTR lpReturnedString, DWORD nSize, LPCTSTR lpFileName);
// The value read as a decimal integer (leading blanks, optional sign, digits up
// to the first other character; no digits gives 0); nDefault when the key is
// missing.
UINT GetPrivateProfileInt(LPCTSTR lpAppName, LPCTSTR lpKeyName, INT nDefault, LPCTSTR lpFileName);
// All "key=value" lines of the section (as trimmed, quotes kept), each
// NUL-terminated, one more NUL at the end; cut like the lists above.
DWORD GetPrivateProfileSection(LPCTSTR lpAppName, LPTSTR lpReturnedString, DWORD nSize, LPCTSTR lpFileName);
DWORD GetPrivateProfileSectionNames(LPTSTR lpszReturnBuffer, DWORD nSize, LPCTSTR lpFileName);
// lpString NULL deletes the key; lpKeyName NULL deletes the section; the file
// (not its folder) is created on the first write. A new key goes after the last
// key of its section, a new section at the end of the file. All three NULL:
// nothing to do (TRUE).
BOOL WritePrivateProfileString(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpString, LPCTSTR lpFileName);
// Replaces the section's lines with the "key=value" list (double-NUL-terminated);
// NULL lpString deletes the section.
BOOL WritePrivateProfileSection(LPCTSTR lpAppName, LPCTSTR lpString, LPCTSTR lpFileName);
