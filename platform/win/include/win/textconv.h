// Code-page conversion. wchar_t text is UTF-32 here (one unit per character);
// char16_t overloads give UTF-16 for device text.
//
// CP_ACP/CP_THREAD_ACP/CP_OEMCP: the locale's character set (LC_CTYPE at the
// time of the call; the C/POSIX locale counts as UTF-8). CP_UTF8. Windows code
// page numbers (936, 950, 932, 949, 874, 1250-1258, 437, 850, 866, 20127,
// 28591-28605, 54936, ...) through iconv.
// lpUsedDefaultChar is reported for every code page, UTF-8 included (where only
// unpaired surrogates are unconvertible). Characters a code page lacks become
// lpDefaultChar (default "?"); undecodable bytes become U+FFFD unless
// MB_ERR_INVALID_CHARS makes the call fail (ERROR_NO_UNICODE_TRANSLATION).
// cbMultiByte/cchWideChar -1: the source is NUL-terminated and the NUL is
// converted too. A destination size 0 asks for the size needed. A destination
// that is too small: 0 and ERROR_INSUFFICIENT_BUFFER.
#pragma once

#include <string>
#include <string_view>

#include "types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200
#define WC_DEFAULTCHAR 0x00000040
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        char16_t* lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const char16_t* lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
// The Windows number of the locale's character set (65001 for UTF-8 and the C locale).
UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT CodePage);

namespace nkdm {
// Convenience forms; usedDefault may be NULL.
std::string WideToCodePage(UINT codePage, std::wstring_view s, BOOL* usedDefault = nullptr);
std::wstring CodePageToWide(UINT codePage, std::string_view s);
// The iconv name used for a code page ("" when unknown).
std::string CodePageCharset(UINT codePage);
}  // namespace nkdm
