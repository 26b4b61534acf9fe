// The wide-character helpers of the original C runtime, mapped onto <cwchar>.
#pragma once

#include <cwchar>
#include <cwctype>
#include <cstdlib>

#include "cstring.h"
#include "types.h"

#define _tcslen wcslen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp wcscasecmp
#define _tcsnicmp wcsncasecmp
#define _wcsicmp wcscasecmp
#define _wcsnicmp wcsncasecmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _tcstod wcstod
#define _tcsdup wcsdup
#define _istdigit iswdigit
#define _istalpha iswalpha
#define _istalnum iswalnum
#define _istspace iswspace
#define _istupper iswupper
#define _istlower iswlower
#define _totupper towupper
#define _totlower towlower
#define _stricmp strcasecmp
#define _strnicmp strncasecmp

inline int _ttoi(const wchar_t* s) { return s ? static_cast<int>(wcstol(s, nullptr, 10)) : 0; }
inline long _ttol(const wchar_t* s) { return s ? wcstol(s, nullptr, 10) : 0; }
inline int _wtoi(const wchar_t* s) { return _ttoi(s); }
inline int lstrlen(const wchar_t* s) { return s ? static_cast<int>(wcslen(s)) : 0; }
inline int lstrcmp(const wchar_t* a, const wchar_t* b) { return wcscmp(a ? a : L"", b ? b : L""); }
inline int lstrcmpW(const wchar_t* a, const wchar_t* b) { return lstrcmp(a, b); }
inline int lstrcmpi(const wchar_t* a, const wchar_t* b) { return wcscasecmp(a ? a : L"", b ? b : L""); }
inline wchar_t* lstrcpy(wchar_t* d, const wchar_t* s) { return wcscpy(d, s ? s : L""); }
inline wchar_t* lstrcat(wchar_t* d, const wchar_t* s) { return wcscat(d, s ? s : L""); }
// Copies at most n-1 characters and always terminates (n > 0).
wchar_t* lstrcpyn(wchar_t* d, const wchar_t* s, int n);

// printf-style into a buffer with the CString dialect (%s is wide, integer
// arguments widened); always NUL-terminated; returns the length written, -1 when cut.
int NkdmFormatInto(wchar_t* buf, size_t size, bool failWhenCut, const wchar_t* fmt, ...);
template <class... A> int _sntprintf_s(wchar_t* buf, size_t size, const wchar_t* fmt, A&&... args) {
    return NkdmFormatInto(buf, size, true, fmt, nkdm::detail::FormatArg(std::forward<A>(args))...);
}
// The original's limit: 1024 characters with the NUL; returns the length written.
template <class... A> int wsprintf(wchar_t* buf, const wchar_t* fmt, A&&... args) {
    return NkdmFormatInto(buf, 1024, false, fmt, nkdm::detail::FormatArg(std::forward<A>(args))...);
}
#define _stprintf_s _sntprintf_s
