/*
 * Expands printf-style format strings against an array of tagged arguments without handing the
 * format itself to the C library. ResFormat walks the string once, parses each conversion and has
 * Matches compare it with the kind of the next argument. It then renders the conversion or copies
 * it out as written. Numbers go through FormatNumber, which builds a fresh specification for
 * swprintf from the checked parts, while text, characters and pointers are laid out by Pad. Only a
 * rendered conversion uses up an argument.
 */
#include "ResMgr/ResFormat.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace {

// Widths and precisions above this are not honoured: the conversion stays as text.
constexpr int kMaxField = 512;

bool IsLengthChar(wchar_t c) { return c == L'h' || c == L'l' || c == L'L' || c == L'q' || c == L'z' || c == L't' || c == L'j'; }

// Never shortens: a body as wide as the field, or a width of -1 for none given, comes back
// unchanged. Two characters at width 5 get three spaces.
std::wstring Pad(const std::wstring& body, int width, bool left)
{
    if (width <= 0 || static_cast<int>(body.size()) >= width)
        return body;
    const std::wstring fill(static_cast<size_t>(width) - body.size(), L' ');
    return left ? body + fill : fill + body;
}

// Formats one number with the conversion rebuilt from its checked parts.
std::wstring FormatNumber(const std::wstring& flags, int width, int precision, wchar_t conv, const CResArg& arg)
{
    std::wstring spec = L"%" + flags;
    if (width >= 0)
        spec += std::to_wstring(width);
    if (precision >= 0)
        spec += L"." + std::to_wstring(precision);
    // Holds 1424 characters. The largest double needs 309 digits before the point, so even with
    // precision 512 it fits.
    wchar_t buf[kMaxField * 2 + 400];
    int n = -1;
    switch (conv) {
    case L'd':
    case L'i':
        // The length is always ll, whatever the format named, to suit the argument passed below.
        spec += L"lld";
        n = std::swprintf(buf, sizeof buf / sizeof buf[0], spec.c_str(), arg.GetInt());
        break;
    case L'u':
    case L'o':
    case L'x':
    case L'X':
        spec += L"ll";
        spec += conv;
        n = std::swprintf(buf, sizeof buf / sizeof buf[0], spec.c_str(), static_cast<unsigned long long>(arg.GetInt()));
        break;
    default:   // floating conversions
        spec += conv;
        n = std::swprintf(buf, sizeof buf / sizeof buf[0], spec.c_str(), arg.GetReal());
        break;
    }
    return n < 0 ? std::wstring() : std::wstring(buf, static_cast<size_t>(n));
}

// Keeps swprintf from reading an argument as the wrong type: %d with a text argument fails here
// and stays as text.
bool Matches(wchar_t conv, CResArg::Kind kind)
{
    using K = CResArg::Kind;
    switch (conv) {
    case L'd': case L'i': case L'u': case L'o': case L'x': case L'X': case L'c': case L'C':
        return kind == K::Signed || kind == K::Unsigned;
    case L's': case L'S':
        return kind == K::Text;
    case L'f': case L'F': case L'e': case L'E': case L'g': case L'G': case L'a': case L'A':
        return kind == K::Real;
    case L'p':
        return kind == K::Pointer;
    default:
        return false;
    }
}

}  // namespace

CResArg::CResArg(const char* s) : m_kind(Kind::Text), m_text(s != nullptr ? CString(s).str() : L"(null)") {}

CString ResFormat(LPCTSTR format, const CResArg* args, size_t count)
{
    if (format == nullptr)
        return CString();
    std::wstring out;
    size_t next = 0;
    const wchar_t* p = format;
    while (*p != 0) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        if (p[1] == L'%') {
            out += L'%';
            p += 2;
            continue;
        }
        // Parse %[flags][width][.precision][length]conversion.
        const wchar_t* start = p++;
        std::wstring flags;
        while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0') {
            if (flags.find(*p) == std::wstring::npos)
                flags += *p;
            ++p;
        }
        bool usable = true;
        int width = -1, precision = -1;
        if (*p == L'*') {
            // A width or precision given as * is not supported; no argument is taken for it.
            usable = false;
            ++p;
        }
        if (std::iswdigit(*p)) {
            width = 0;
            // Stops growing once above kMaxField: 99999 is read as 9, 99, 999 and stays there, so
            // the int cannot overflow.
            for (; std::iswdigit(*p); ++p)
                width = width > kMaxField ? width : width * 10 + (*p - L'0');
        }
        if (*p == L'.') {
            ++p;
            // A point without digits means precision 0, so %.s gives empty text.
            precision = 0;
            if (*p == L'*') {
                usable = false;
                ++p;
            }
            for (; std::iswdigit(*p); ++p)
                precision = precision > kMaxField ? precision : precision * 10 + (*p - L'0');
        }
        while (IsLengthChar(*p))
            ++p;
        if (*p == L'I') {   // I, I32, I64
            ++p;
            if ((p[0] == L'3' && p[1] == L'2') || (p[0] == L'6' && p[1] == L'4'))
                p += 2;
        }
        // At the end of the string p stays on the terminator, so the outer loop ends.
        const wchar_t conv = *p;
        if (conv != 0)
            ++p;
        if (width > kMaxField || precision > kMaxField)
            usable = false;

        // next does not move here, so with a single text argument "%d %s" keeps %d as written and
        // %s gets the text.
        if (!usable || conv == 0 || next >= count || !Matches(conv, args[next].GetKind())) {
            out.append(start, p);   // left as written
            continue;
        }
        const CResArg& arg = args[next++];
        const bool left = flags.find(L'-') != std::wstring::npos;
        switch (conv) {
        case L's':
        case L'S': {
            std::wstring text = arg.GetText();
            if (precision >= 0 && static_cast<int>(text.size()) > precision)
                text.resize(static_cast<size_t>(precision));
            out += Pad(text, width, left);
            break;
        }
        case L'c':
        case L'C':
            out += Pad(std::wstring(1, static_cast<wchar_t>(arg.GetInt())), width, left);
            break;
        case L'p': {
            wchar_t buf[40];
            const int n = std::swprintf(buf, 40, L"%p", arg.GetPointer());
            out += Pad(n < 0 ? std::wstring() : std::wstring(buf, static_cast<size_t>(n)), width, left);
            break;
        }
        default:
            out += FormatNumber(flags, width, precision, conv, arg);
            break;
        }
    }
    return CString(out);
}
