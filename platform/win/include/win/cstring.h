// CString: the program's text type, a value class over std::wstring.
//
// Format/AppendFormat/FormatV follow the original platform's printf dialect
// for wide strings:
//   %s  %c   take a WIDE argument (const wchar_t*, wchar_t)   <- as on the original
//   %ls %lc  %ws  also wide
//   %S  %hs  %hc  %C take a NARROW argument (const char*, char), converted from the
//            locale's character set (UTF-8 in the C/POSIX locale)
//   %d %i %u %x %X %o %e %f %g %a %p %% with flags, width, precision, '*',
//   and the size prefixes h hh l ll I64 I32 z t j L as usual.
// A NULL string argument prints "(null)". %n is not supported (prints nothing).
// The templated Format(...) accepts CString and std::wstring arguments directly
// (they are passed as their const wchar_t*), which the original only did by accident.
// Integer sizes are the original's: no prefix and 'l' are 32 bits, 'll'/'I64'
// 64 bits, 'h' 16, 'hh' 8, 'z'/'I' pointer-sized. The templated forms widen every
// integer argument first, so "%ld" with a DWORD or "%d" with a WORD is safe.
// FormatV takes a C va_list as it stands (the caller's types must match).
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "types.h"

class CString;

namespace nkdm {
// Text helpers for the layers beside the program (UI, database, logs).
std::string WideToUtf8(std::wstring_view s);
std::wstring Utf8ToWide(std::string_view s);   // invalid bytes become U+FFFD
std::u16string WideToUtf16(std::wstring_view s);
std::wstring Utf16ToWide(std::u16string_view s);
size_t Utf16Length(const char16_t* s);         // units before the first 0

namespace detail {
template <class T> inline decltype(auto) FormatArg(T&& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, CString>) return v.GetString();
    else if constexpr (std::is_same_v<D, std::wstring>) return v.c_str();
    else if constexpr (std::is_same_v<D, std::string>) return v.c_str();
    else if constexpr (std::is_same_v<D, std::nullptr_t>) return static_cast<const void*>(nullptr);
    else if constexpr (std::is_enum_v<D>) return static_cast<long long>(v);
    else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) return static_cast<long long>(v);
    else if constexpr (std::is_integral_v<D>) return static_cast<unsigned long long>(v);
    else return std::forward<T>(v);
}
}  // namespace detail
}  // namespace nkdm

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const wchar_t* s);                 // NULL gives empty
    CString(const wchar_t* s, int nLength);
    CString(const char* s);                    // from the locale's charset (CP_ACP)
    CString(const char* s, int nLength);
    CString(const char16_t* s);                // device UTF-16
    CString(const char16_t* s, int nLength);
    CString(wchar_t ch, int nRepeat = 1);
    CString(const std::wstring& s) : m_s(s) {}
    CString(std::wstring&& s) noexcept : m_s(std::move(s)) {}
    CString(std::wstring_view s) : m_s(s) {}
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const wchar_t* s);
    CString& operator=(const char* s);
    CString& operator=(const char16_t* s);
    CString& operator=(wchar_t ch);
    CString& operator=(const std::wstring& s) { m_s = s; return *this; }

    // ---- access ----
    operator LPCTSTR() const { return m_s.c_str(); }
    LPCTSTR GetString() const { return m_s.c_str(); }
    const std::wstring& str() const { return m_s; }
    std::wstring& str() { return m_s; }
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    wchar_t GetAt(int i) const;                // out of range gives 0
    void SetAt(int i, wchar_t ch);             // out of range ignored
    wchar_t operator[](int i) const { return GetAt(i); }

    // ---- conversions ----
    std::string Utf8() const;                  // UTF-8 bytes
    static CString FromUtf8(std::string_view s);
    std::u16string Utf16() const;
    std::string Ansi() const;                  // locale charset (CP_ACP), '?' for the unconvertible

    // ---- concatenation ----
    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    CString& operator+=(const wchar_t* s);
    CString& operator+=(wchar_t ch) { m_s += ch; return *this; }
    CString& operator+=(const char* s);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const wchar_t* b);
    friend CString operator+(const wchar_t* a, const CString& b);
    friend CString operator+(const CString& a, wchar_t b);
    friend CString operator+(wchar_t a, const CString& b);

    // ---- comparison (ordinal by code unit; NoCase folds with towlower) ----
    int Compare(const wchar_t* s) const;
    int CompareNoCase(const wchar_t* s) const;
    int Collate(const wchar_t* s) const { return Compare(s); }
    int CollateNoCase(const wchar_t* s) const { return CompareNoCase(s); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
    friend bool operator==(const wchar_t* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_s != b.m_s; }
    friend bool operator!=(const CString& a, const wchar_t* b) { return a.Compare(b) != 0; }
    friend bool operator!=(const wchar_t* a, const CString& b) { return b.Compare(a) != 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
    friend bool operator>(const CString& a, const CString& b) { return a.m_s > b.m_s; }
    friend bool operator<=(const CString& a, const CString& b) { return a.m_s <= b.m_s; }
    friend bool operator>=(const CString& a, const CString& b) { return a.m_s >= b.m_s; }

    // ---- extraction (counts are clamped to the text) ----
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString SpanIncluding(const wchar_t* charSet) const;
    CString SpanExcluding(const wchar_t* charSet) const;

    // ---- search (-1 when not found) ----
    int Find(wchar_t ch, int nStart = 0) const;
    int Find(const wchar_t* sub, int nStart = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* charSet) const;

    // ---- changes ----
    int Replace(wchar_t chOld, wchar_t chNew);               // returns the count replaced
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Remove(wchar_t ch);                                   // returns the count removed
    int Insert(int nIndex, wchar_t ch);                       // returns the new length
    int Insert(int nIndex, const wchar_t* s);
    int Delete(int nIndex, int nCount = 1);                   // returns the new length
    CString& Trim();                                          // white space
    CString& Trim(wchar_t ch);
    CString& Trim(const wchar_t* charSet);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* charSet);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* charSet);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    void Truncate(int nLength);

    // Tokens separated by any of the delimiters; leading delimiters are skipped.
    // Returns the token and moves iStart past it; after the last token returns an
    // empty text and sets iStart to -1.
    CString Tokenize(const wchar_t* delims, int& iStart) const;

    // ---- formatting (see the top of this file for the dialect) ----
    template <class... A> void Format(const wchar_t* fmt, A&&... args) {
        FormatWidened(fmt, nkdm::detail::FormatArg(std::forward<A>(args))...);
    }
    template <class... A> void AppendFormat(const wchar_t* fmt, A&&... args) {
        AppendFormatWidened(fmt, nkdm::detail::FormatArg(std::forward<A>(args))...);
    }
    void FormatV(const wchar_t* fmt, va_list args);
    void AppendFormatV(const wchar_t* fmt, va_list args);
    // C variadic forms: arguments as a C caller passes them.
    void FormatC(const wchar_t* fmt, ...);
    void AppendFormatC(const wchar_t* fmt, ...);
    // Used by the templates: every integer argument is 64 bits.
    void FormatWidened(const wchar_t* fmt, ...);
    void AppendFormatWidened(const wchar_t* fmt, ...);

    // ---- raw buffer ----
    // GetBuffer(n) gives a writable buffer of at least n+1 characters holding the
    // current text; ReleaseBuffer(-1) takes the length up to the first NUL.
    LPTSTR GetBuffer(int nMinBufLength = 0);
    LPTSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
    void Preallocate(int nLength) { m_s.reserve(nLength > 0 ? nLength : 0); }
    void FreeExtra() { m_s.shrink_to_fit(); }

private:
    std::wstring m_s;
};

// printf-style formatting into a std::wstring with the dialect above.
// widened: every integer argument was passed as a 64-bit value.
std::wstring NkdmFormatV(const wchar_t* fmt, va_list args, bool widened = false);
std::wstring NkdmFormatWidened(const wchar_t* fmt, ...);
template <class... A> std::wstring NkdmFormat(const wchar_t* fmt, A&&... args) {
    return NkdmFormatWidened(fmt, nkdm::detail::FormatArg(std::forward<A>(args))...);
}

// CString as a key of unordered containers.
template <> struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};

// Readable CString values in test failure messages (GoogleTest finds it by ADL).
#include <ostream>
inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << s.Utf8() << '"'; }
