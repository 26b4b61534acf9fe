// printf-style formatting of texts that come from the resource files.
//
// A text from a file may hold any conversion; only those that the caller's arguments
// match, in order, are filled. Every other conversion ("%n", "%d" without an integer,
// conversions beyond the last argument, '*' widths) stays in the result as written.
#pragma once

#include <win/win.h>

#include <concepts>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

class CResArg {
public:
    enum class Kind { Signed, Unsigned, Real, Text, Pointer };

    template <std::signed_integral T>
    CResArg(T v) : m_kind(Kind::Signed), m_int(static_cast<long long>(v)) {}
    template <std::unsigned_integral T>
    CResArg(T v) : m_kind(Kind::Unsigned), m_int(static_cast<long long>(v)) {}
    template <std::floating_point T>
    CResArg(T v) : m_kind(Kind::Real), m_real(static_cast<double>(v)) {}
    CResArg(const wchar_t* s) : m_kind(Kind::Text), m_text(s != nullptr ? s : L"(null)") {}
    CResArg(wchar_t* s) : CResArg(static_cast<const wchar_t*>(s)) {}
    CResArg(const CString& s) : m_kind(Kind::Text), m_text(s.str()) {}
    CResArg(const std::wstring& s) : m_kind(Kind::Text), m_text(s) {}
    CResArg(const char* s);
    CResArg(const char16_t* s) : m_kind(Kind::Text), m_text(s != nullptr ? CString(s).str() : L"(null)") {}
    CResArg(const void* p) : m_kind(Kind::Pointer), m_ptr(p) {}
    CResArg(std::nullptr_t) : m_kind(Kind::Pointer), m_ptr(nullptr) {}

    Kind GetKind() const { return m_kind; }
    long long GetInt() const { return m_int; }
    double GetReal() const { return m_real; }
    const std::wstring& GetText() const { return m_text; }
    const void* GetPointer() const { return m_ptr; }

private:
    Kind m_kind;
    long long m_int = 0;
    double m_real = 0.0;
    std::wstring m_text;
    const void* m_ptr = nullptr;
};

using CResArgs = std::vector<CResArg>;

CString ResFormat(LPCTSTR format, const CResArg* args, size_t count);
inline CString ResFormat(LPCTSTR format, const CResArgs& args) { return ResFormat(format, args.data(), args.size()); }
inline CString ResFormat(LPCTSTR format, std::initializer_list<CResArg> args)
{
    return ResFormat(format, args.begin(), args.size());
}
