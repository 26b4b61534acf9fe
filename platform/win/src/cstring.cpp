// CString and the printf dialect of the original platform (%s is wide).
#include <win/cstring.h>
#include <win/tchar.h>
#include <win/textconv.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace {

// Implements a wide string class over a single std::wstring, m_s, and a printf formatter for the
// dialect its format strings use. NkdmFormatV does the formatting: it parses a conversion into a
// Spec, fetches the argument, then sends numbers through AppendNumber to snprintf and text through
// Pad. Its widened flag tells how integers were passed, as long long or as their plain C types,
// and it must match the caller, or va_arg reads the wrong type. The string methods mostly clamp
// odd indexes and take null pointers as empty text instead of failing.
const wchar_t kWhite[] = L" \t\r\n\v\f";

// The test on c matters because wcschr also finds the terminating NUL: without it, a NUL inside a
// string would count as a member of the set. A null set has no members.
bool InSet(wchar_t c, const wchar_t* set) { return set && c && wcschr(set, c) != nullptr; }

// One conversion of the format: flags, width, precision, size, type.
struct Spec {
    std::string flags;
    // For width and precision, -1 means not given, which differs from an explicit 0.
    int width = -1;
    int precision = -1;
    enum Size { None, H, HH, L, LL, Z, T, J, BigL } size = None;
    bool narrowText = false;   // %S, %hs, %hc, %C
    wchar_t type = 0;
};

// Decodes s from the ANSI code page, so one narrow byte need not become one wide character.
void AppendNarrow(std::wstring& out, const char* s) {
    out += nkdm::CodePageToWide(CP_ACP, s);
}

// Fills with spaces up to the width and does not cut longer text. With width 5, "ab" becomes three
// spaces and "ab", or "ab" and three spaces under the '-' flag. A '0' flag has no effect here.
void Pad(std::wstring& out, const std::wstring& text, const Spec& sp) {
    bool left = sp.flags.find('-') != std::string::npos;
    size_t w = sp.width > 0 ? static_cast<size_t>(sp.width) : 0;
    if (!left && text.size() < w) out.append(w - text.size(), L' ');
    out += text;
    if (left && text.size() < w) out.append(w - text.size(), L' ');
}

// Rebuilds a narrow format from the parsed fields and lets snprintf do the work: flags "0", width
// 8, lenMod "ll" and type 'x' give "%08llx". T must be the type that lenMod and sp.type together
// announce, since snprintf reads the value by that format alone.
template <class T> void AppendNumber(std::wstring& out, const Spec& sp, const char* lenMod, T value) {
    std::string f = "%" + sp.flags;
    if (sp.width >= 0) f += std::to_string(sp.width);
    if (sp.precision >= 0) f += "." + std::to_string(sp.precision);
    f += lenMod;
    f += static_cast<char>(sp.type);
    char small[128];
    // snprintf returns the full length even when the buffer is too small, so n decides between the
    // two paths.
    int n = snprintf(small, sizeof small, f.c_str(), value);
    if (n < 0) return;
    // Strictly less, because the NUL needs a byte: 127 characters fit in small, 128 go to the heap
    // copy.
    if (static_cast<size_t>(n) < sizeof small) {
        // The step through unsigned char keeps a byte above 127 from being sign-extended into a
        // wrong wide character.
        for (int i = 0; i < n; ++i) out += static_cast<wchar_t>(static_cast<unsigned char>(small[i]));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    snprintf(big.data(), big.size(), f.c_str(), value);
    for (int i = 0; i < n; ++i) out += static_cast<wchar_t>(static_cast<unsigned char>(big[i]));
}

}  // namespace

// Reads one integer argument: 64 bits when widened, else the C type of the size.
#define NKDM_INT_ARG(ctype) (widened ? static_cast<ctype>(va_arg(ap, long long)) : static_cast<ctype>(va_arg(ap, ctype)))

// Walks the format once, copying plain characters and turning conversions into text. A null format
// gives an empty string. Arguments are consumed strictly in order, so a case that read the wrong
// size would spoil the ones after it.
std::wstring NkdmFormatV(const wchar_t* fmt, va_list args, bool widened) {
    std::wstring out;
    if (!fmt) return out;
    va_list ap;
    // Reading from a copy leaves the caller's args where it was.
    va_copy(ap, args);
    for (const wchar_t* p = fmt; *p; ++p) {
        if (*p != L'%') { out += *p; continue; }
        ++p;
        if (*p == L'%') { out += L'%'; continue; }
        // A lone % at the end of the format is dropped.
        if (!*p) break;
        Spec sp;
        // The *p test stops the loop at the end of the format, where wcschr would match the NUL of
        // the flag list.
        while (*p && wcschr(L"-+ #0'", *p)) { sp.flags += static_cast<char>(*p); ++p; }
        // A negative width from an argument means left alignment: -6 becomes the '-' flag and
        // width 6.
        if (*p == L'*') { sp.width = NKDM_INT_ARG(int); if (sp.width < 0) { sp.flags += '-'; sp.width = -sp.width; } ++p; }
        else if (iswdigit(*p)) { sp.width = 0; while (iswdigit(*p)) sp.width = sp.width * 10 + (*p++ - L'0'); }
        if (*p == L'.') {
            ++p;
            // A dot with no digits means precision 0, not a missing precision.
            sp.precision = 0;
            // A negative precision argument is kept as it is; later tests for >= 0 then treat it
            // as not given.
            if (*p == L'*') { sp.precision = NKDM_INT_ARG(int); ++p; }
            else while (iswdigit(*p)) sp.precision = sp.precision * 10 + (*p++ - L'0');
        }
        // size prefixes
        if (*p == L'h') { ++p; if (*p == L'h') { ++p; sp.size = Spec::HH; } else sp.size = Spec::H; }
        else if (*p == L'l') { ++p; if (*p == L'l') { ++p; sp.size = Spec::LL; } else sp.size = Spec::L; }
        else if (*p == L'I' && p[1] == L'6' && p[2] == L'4') { p += 3; sp.size = Spec::LL; }
        else if (*p == L'I' && p[1] == L'3' && p[2] == L'2') { p += 3; sp.size = Spec::None; }
        else if (*p == L'I') { ++p; sp.size = Spec::Z; }
        else if (*p == L'z') { ++p; sp.size = Spec::Z; }
        else if (*p == L't') { ++p; sp.size = Spec::T; }
        else if (*p == L'j') { ++p; sp.size = Spec::J; }
        else if (*p == L'L') { ++p; sp.size = Spec::BigL; }
        else if (*p == L'w') { ++p; sp.size = Spec::L; }
        // The format ended inside a conversion, so the unfinished part is left out of the result.
        if (!*p) break;
        sp.type = *p;
        switch (sp.type) {
        case L'd': case L'i':
            switch (sp.size) {
            // These sizes are 64 bits wide in both calling modes, so nothing is cut.
            case Spec::LL: case Spec::J: AppendNumber(out, sp, "ll", NKDM_INT_ARG(long long)); break;
            case Spec::Z: case Spec::T: AppendNumber(out, sp, "td", NKDM_INT_ARG(ptrdiff_t)); break;
            // With widened arguments the value is cut to 32 bits, so 4294967295 prints as -1.
            case Spec::L:
                // The original's long is 32 bits; a C caller here passes a 64-bit long.
                if (widened) AppendNumber(out, sp, "", static_cast<int>(static_cast<int32_t>(va_arg(ap, long long))));
                else AppendNumber(out, sp, "l", va_arg(ap, long));
                break;
            // The value arrives as an int or wider and is narrowed here: 70000 under %hd prints
            // 4464.
            case Spec::H: AppendNumber(out, sp, "", static_cast<int>(static_cast<short>(NKDM_INT_ARG(int)))); break;
            // Same narrowing to eight bits: 200 under %hhd prints -56.
            case Spec::HH: AppendNumber(out, sp, "", static_cast<int>(static_cast<signed char>(NKDM_INT_ARG(int)))); break;
            // Without a size, a widened value keeps its low 32 bits, as a plain int would.
            default: AppendNumber(out, sp, "", widened ? static_cast<int>(static_cast<int32_t>(va_arg(ap, long long)))
                                                        : va_arg(ap, int));
                break;
            }
            break;
        // Mirrors the signed cases with unsigned types, so that a negative argument shows its bit
        // pattern.
        case L'u': case L'x': case L'X': case L'o':
            switch (sp.size) {
            case Spec::LL: case Spec::J: AppendNumber(out, sp, "ll", NKDM_INT_ARG(unsigned long long)); break;
            case Spec::Z: case Spec::T: AppendNumber(out, sp, "z", NKDM_INT_ARG(size_t)); break;
            case Spec::L:
                // Going through uint32_t drops the sign extension of a widened value: -1 under %lx
                // prints ffffffff, not sixteen digits.
                if (widened) AppendNumber(out, sp, "", static_cast<unsigned>(static_cast<uint32_t>(va_arg(ap, long long))));
                else AppendNumber(out, sp, "l", va_arg(ap, unsigned long));
                break;
            // Cut to 16 bits, so -1 under %hu prints 65535.
            case Spec::H: AppendNumber(out, sp, "", static_cast<unsigned>(static_cast<unsigned short>(NKDM_INT_ARG(unsigned)))); break;
            // Cut to 8 bits, so -1 under %hhx prints ff.
            case Spec::HH: AppendNumber(out, sp, "", static_cast<unsigned>(static_cast<unsigned char>(NKDM_INT_ARG(unsigned)))); break;
            default: AppendNumber(out, sp, "", widened ? static_cast<unsigned>(static_cast<uint32_t>(va_arg(ap, long long)))
                                                        : va_arg(ap, unsigned));
                break;
            }
            break;
        // Widening concerns integers alone, so floating arguments are read the same way in both
        // modes. Of the size prefixes, L is the one that changes the type read.
        case L'e': case L'E': case L'f': case L'F': case L'g': case L'G': case L'a': case L'A':
            if (sp.size == Spec::BigL) AppendNumber(out, sp, "L", va_arg(ap, long double));
            else AppendNumber(out, sp, "", va_arg(ap, double));
            break;
        case L'p': {
            Spec q = sp;
            // Pointers are read as pointers even in widened mode, and their look is left to the C
            // library.
            AppendNumber(out, q, "", va_arg(ap, void*));
            break;
        }
        case L'c': case L'C': {
            // %c is wide unless prefixed with h or hh; %C is narrow unless prefixed with l or w.
            bool narrow = sp.type == L'C' ? sp.size != Spec::L : sp.size == Spec::H || sp.size == Spec::HH;
            std::wstring t;
            // Unwidened characters are read as int because variadic calls promote smaller integer
            // types.
            long long v = widened ? va_arg(ap, long long) : static_cast<long long>(va_arg(ap, int));
            // The narrow path goes through a NUL-terminated pair, so a zero character arrives
            // there as an empty string, while the wide path appends a real NUL.
            if (narrow) { char b[2] = {static_cast<char>(v), 0}; AppendNarrow(t, b); }
            else t += static_cast<wchar_t>(v);
            Pad(out, t, sp);
            break;
        }
        case L's': case L'S': {
            // Same rule as for %c and %C: %s is wide by default, %S narrow by default.
            bool narrow = sp.type == L'S' ? sp.size != Spec::L : sp.size == Spec::H || sp.size == Spec::HH;
            std::wstring t;
            if (narrow) {
                // With a precision, strnlen bounds the read, so the source needs no NUL within
                // that many bytes. The precision counts bytes at this point, before decoding.
                const char* s = va_arg(ap, const char*);
                if (!s) t = L"(null)";
                else if (sp.precision >= 0) AppendNarrow(t, std::string(s, strnlen(s, sp.precision)).c_str());
                else AppendNarrow(t, s);
            } else {
                const wchar_t* s = va_arg(ap, const wchar_t*);
                // Shown as text instead of being read through; the precision below still applies
                // to it.
                if (!s) t = L"(null)";
                else if (sp.precision >= 0) t.assign(s, wcsnlen(s, sp.precision));
                else t = s;
            }
            // Limits the decoded text as well, now in wide characters. It also shortens the null
            // text: %.3s of a null pointer gives "(nu".
            if (sp.precision >= 0 && static_cast<int>(t.size()) > sp.precision) t.resize(sp.precision);
            Pad(out, t, sp);
            break;
        }
        // The pointer is consumed to keep later arguments in step, but nothing is stored through
        // it.
        case L'n':
            (void)va_arg(ap, void*);
            break;
        // No argument is consumed, as its type is unknown. Flags, width and size are lost: "%5y"
        // comes out as "%y".
        default:
            // Unknown conversion: show it as written.
            out += L'%';
            out += sp.type;
            break;
        }
    }
    // Ends the copy made by va_copy; every way out of the loop arrives here.
    va_end(ap);
    return out;
}

// Integer arguments must reach this call as long long, since the parser is told they are widened.
std::wstring NkdmFormatWidened(const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::wstring r = NkdmFormatV(fmt, ap, true);
    va_end(ap);
    return r;
}

// n counts the NUL: with n = 4, "abcdef" is stored as "abc". A null source gives an empty string,
// and n <= 0 leaves d untouched. The rest of d is not filled.
wchar_t* lstrcpyn(wchar_t* d, const wchar_t* s, int n) {
    if (!d || n <= 0) return d;
    int i = 0;
    if (s) for (; i < n - 1 && s[i]; ++i) d[i] = s[i];
    d[i] = 0;
    return d;
}

// Formats the whole text first, then cuts it to the buffer, which ends in a NUL even on a cut.
// With size 4, "abcdef" stores "abc" and returns -1 if failWhenCut is set, else 3. The full length
// is not reported. Integers must be passed widened.
int NkdmFormatInto(wchar_t* buf, size_t size, bool failWhenCut, const wchar_t* fmt, ...) {
    if (!buf || size == 0) return -1;
    va_list ap;
    va_start(ap, fmt);
    std::wstring r = NkdmFormatV(fmt, ap, true);
    va_end(ap);
    size_t n = std::min(r.size(), size - 1);
    std::wmemcpy(buf, r.data(), n);
    buf[n] = 0;
    return failWhenCut && n < r.size() ? -1 : static_cast<int>(n);
}

// ---------------- CString ----------------

CString::CString(const wchar_t* s) { if (s) m_s = s; }
// Takes exactly n characters without looking for a NUL, so s must hold that many.
CString::CString(const wchar_t* s, int n) { if (s && n > 0) m_s.assign(s, n); }
CString::CString(const char* s) { if (s) m_s = nkdm::CodePageToWide(CP_ACP, s); }
// n counts bytes of the code page, not characters, so it must not end inside a multibyte
// character.
CString::CString(const char* s, int n) { if (s && n > 0) m_s = nkdm::CodePageToWide(CP_ACP, std::string_view(s, n)); }
CString::CString(const char16_t* s) { if (s) m_s = nkdm::Utf16ToWide(s); }
// n counts UTF-16 units, so a surrogate pair takes two.
CString::CString(const char16_t* s, int n) { if (s && n > 0) m_s = nkdm::Utf16ToWide(std::u16string_view(s, n)); }
// A zero ch gives an empty string whatever n is, so adding a NUL character in front of a string
// with operator+ adds nothing.
CString::CString(wchar_t ch, int n) { if (n > 0 && ch) m_s.assign(n, ch); }

CString& CString::operator=(const wchar_t* s) { if (s) m_s = s; else m_s.clear(); return *this; }
// Converts into a temporary before replacing the text; a null pointer leaves the string empty.
CString& CString::operator=(const char* s) { *this = CString(s); return *this; }
CString& CString::operator=(const char16_t* s) { *this = CString(s); return *this; }
// Unlike the constructor, this stores a zero character as a text of length 1.
CString& CString::operator=(wchar_t ch) { m_s.assign(1, ch); return *this; }
CString& CString::operator+=(const wchar_t* s) { if (s) m_s += s; return *this; }
CString& CString::operator+=(const char* s) { m_s += CString(s).m_s; return *this; }

CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
CString operator+(const CString& a, const wchar_t* b) { CString r(a); r += b; return r; }
CString operator+(const wchar_t* a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, wchar_t b) { CString r(a); r += b; return r; }
CString operator+(wchar_t a, const CString& b) { CString r(a, 1); r += b; return r; }

// An index outside the text, including the one just past the end, reads as 0.
wchar_t CString::GetAt(int i) const { return i >= 0 && i < GetLength() ? m_s[i] : 0; }
// Cannot lengthen the text; an index out of range is ignored.
void CString::SetAt(int i, wchar_t ch) { if (i >= 0 && i < GetLength()) m_s[i] = ch; }

std::string CString::Utf8() const { return nkdm::WideToUtf8(m_s); }
CString CString::FromUtf8(std::string_view s) { return CString(nkdm::Utf8ToWide(s)); }
std::u16string CString::Utf16() const { return nkdm::WideToUtf16(m_s); }
std::string CString::Ansi() const { return nkdm::WideToCodePage(CP_ACP, m_s); }

// Orders by character value, without locale rules, and reduces the result to -1, 0 or 1.
int CString::Compare(const wchar_t* s) const {
    int r = m_s.compare(s ? s : L"");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Compares up to the first NUL, so text after an embedded NUL is ignored here, unlike in Compare.
int CString::CompareNoCase(const wchar_t* s) const {
    if (!s) s = L"";
    const wchar_t* a = m_s.c_str();
    for (;; ++a, ++s) {
        wint_t x = towlower(*a), y = towlower(*s);
        if (x != y) return x < y ? -1 : 1;
        // x equals y here, so zero means both ended together. A shorter string has already left
        // above: "ab" against "ABC" compares 0 with 'c' and gives -1.
        if (!x) return 0;
    }
}

CString CString::Left(int n) const { return n <= 0 ? CString() : CString(m_s.substr(0, n)); }
// The length test returns the whole text and also keeps the subtraction below from wrapping.
// Right(2) of "abcdef" starts at 4 and gives "ef".
CString CString::Right(int n) const {
    if (n <= 0) return CString();
    if (n >= GetLength()) return *this;
    return CString(m_s.substr(m_s.size() - n));
}
CString CString::Mid(int first) const { return Mid(first, GetLength()); }
// A negative first moves to 0 without shortening count: Mid(-2, 3) of "abcdef" gives "abc". A
// count past the end is cut by substr.
CString CString::Mid(int first, int count) const {
    if (first < 0) first = 0;
    if (count <= 0 || first >= GetLength()) return CString();
    return CString(m_s.substr(first, count));
}
CString CString::SpanIncluding(const wchar_t* set) const {
    size_t i = 0;
    while (i < m_s.size() && InSet(m_s[i], set)) ++i;
    return CString(m_s.substr(0, i));
}
// With a null or empty set nothing stops the scan, so the whole text is returned; SpanIncluding
// returns an empty one.
CString CString::SpanExcluding(const wchar_t* set) const {
    size_t i = 0;
    while (i < m_s.size() && !InSet(m_s[i], set)) ++i;
    return CString(m_s.substr(0, i));
}

int CString::Find(wchar_t ch, int start) const {
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    size_t p = m_s.find(ch, start);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}
int CString::Find(const wchar_t* sub, int start) const {
    if (!sub) return -1;
    if (start < 0) start = 0;
    // start may equal the length, unlike in the character search, so an empty sub is found at the
    // end.
    if (start > GetLength()) return -1;
    size_t p = m_s.find(sub, start);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}
int CString::ReverseFind(wchar_t ch) const {
    size_t p = m_s.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}
int CString::FindOneOf(const wchar_t* set) const {
    if (!set || !*set) return -1;
    size_t p = m_s.find_first_of(set);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(wchar_t a, wchar_t b) {
    int n = 0;
    // Nothing would change, but the caller still gets the number of matches.
    if (a == b) return static_cast<int>(std::count(m_s.begin(), m_s.end(), a));
    for (auto& c : m_s) if (c == a) { c = b; ++n; }
    return n;
}
// Builds the result in r and searches on after the match in the old text, so inserted text is not
// scanned again: "xaax" with "a" to "aa" gives "xaaaax" and returns 2.
int CString::Replace(const wchar_t* from, const wchar_t* to) {
    // An empty pattern would match without advancing pos, and the loop would not end.
    if (!from || !*from) return 0;
    std::wstring f(from), t(to ? to : L"");
    int n = 0;
    std::wstring r;
    size_t pos = 0;
    for (;;) {
        size_t q = m_s.find(f, pos);
        if (q == std::wstring::npos) break;
        r.append(m_s, pos, q - pos);
        r += t;
        pos = q + f.size();
        ++n;
    }
    // Without a match the text is left as it was; otherwise the tail after the last match is added
    // before the swap.
    if (n) { r.append(m_s, pos, std::wstring::npos); m_s.swap(r); }
    return n;
}
int CString::Remove(wchar_t ch) {
    size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}
// Out-of-range positions move to the nearest end; the new length is returned.
int CString::Insert(int i, wchar_t ch) {
    i = std::clamp(i, 0, GetLength());
    m_s.insert(m_s.begin() + i, ch);
    return GetLength();
}
int CString::Insert(int i, const wchar_t* s) {
    i = std::clamp(i, 0, GetLength());
    if (s) m_s.insert(i, s);
    return GetLength();
}
// A negative index becomes 0 without reducing n, and a count past the end deletes up to the end.
int CString::Delete(int i, int n) {
    if (i < 0) i = 0;
    if (n > 0 && i < GetLength()) m_s.erase(i, n);
    return GetLength();
}

CString& CString::TrimLeft(const wchar_t* set) {
    size_t i = 0;
    while (i < m_s.size() && InSet(m_s[i], set)) ++i;
    m_s.erase(0, i);
    return *this;
}
CString& CString::TrimRight(const wchar_t* set) {
    size_t n = m_s.size();
    while (n > 0 && InSet(m_s[n - 1], set)) --n;
    m_s.resize(n);
    return *this;
}
// A zero ch makes an empty set, so nothing is trimmed.
CString& CString::TrimLeft(wchar_t ch) { wchar_t s[2] = {ch, 0}; return TrimLeft(s); }
CString& CString::TrimRight(wchar_t ch) { wchar_t s[2] = {ch, 0}; return TrimRight(s); }
CString& CString::TrimLeft() { return TrimLeft(kWhite); }
CString& CString::TrimRight() { return TrimRight(kWhite); }
// Trimming the right end first leaves fewer characters for the left erase to shift.
CString& CString::Trim() { TrimRight(); return TrimLeft(); }
CString& CString::Trim(wchar_t ch) { TrimRight(ch); return TrimLeft(ch); }
CString& CString::Trim(const wchar_t* set) { TrimRight(set); return TrimLeft(set); }
CString& CString::MakeUpper() { for (auto& c : m_s) c = static_cast<wchar_t>(towupper(c)); return *this; }
CString& CString::MakeLower() { for (auto& c : m_s) c = static_cast<wchar_t>(towlower(c)); return *this; }
CString& CString::MakeReverse() { std::reverse(m_s.begin(), m_s.end()); return *this; }
void CString::Truncate(int n) { if (n >= 0 && n < GetLength()) m_s.resize(n); }

// start carries the state between calls: begin at 0 and stop when it turns -1. For "a,,b" with
// ",", the calls return "a" with start 2, then "b" with start 5, then an empty string with start
// -1. Runs of delimiters are skipped, so no empty token comes out between them.
CString CString::Tokenize(const wchar_t* delims, int& start) const {
    if (start < 0) return CString();
    if (!delims || !*delims) {
        // Without delimiters the rest is one token. Setting start past the end makes the next call
        // finish with -1.
        if (start < GetLength()) { CString r(m_s.substr(start)); start = GetLength() + 1; return r; }
        start = -1;
        return CString();
    }
    size_t i = static_cast<size_t>(start);
    while (i < m_s.size() && InSet(m_s[i], delims)) ++i;
    if (i >= m_s.size()) { start = -1; return CString(); }
    size_t j = i;
    while (j < m_s.size() && !InSet(m_s[j], delims)) ++j;
    // Steps over the delimiter; after the last token this is length + 1, which the next call
    // checks before using substr.
    start = static_cast<int>(j) + 1;
    return CString(m_s.substr(i, j - i));
}

// The new text is complete before m_s is replaced, so an argument may point into this same string.
void CString::FormatV(const wchar_t* fmt, va_list args) { m_s = NkdmFormatV(fmt, args); }
void CString::AppendFormatV(const wchar_t* fmt, va_list args) { m_s += NkdmFormatV(fmt, args); }
void CString::FormatC(const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    m_s = NkdmFormatV(fmt, ap);
    va_end(ap);
}
// Same as FormatC, except that integer arguments must be passed as long long.
void CString::FormatWidened(const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    m_s = NkdmFormatV(fmt, ap, true);
    va_end(ap);
}
void CString::AppendFormatWidened(const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    m_s += NkdmFormatV(fmt, ap, true);
    va_end(ap);
}
void CString::AppendFormatC(const wchar_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    m_s += NkdmFormatV(fmt, ap);
    va_end(ap);
}

// Does not shrink the text when n is smaller than its length. The pointer holds until the string
// is next resized or reassigned.
LPTSTR CString::GetBuffer(int n) {
    // The caller may write n characters and the NUL; the padding is part of the text
    // until ReleaseBuffer.
    if (n > 0 && static_cast<size_t>(n) > m_s.size()) m_s.resize(n, L'\0');
    return m_s.data();
}
// Cuts or pads with NULs to exactly n; a negative n empties the text.
LPTSTR CString::GetBufferSetLength(int n) {
    m_s.resize(n > 0 ? n : 0, L'\0');
    return m_s.data();
}
// Ends direct writing. After GetBuffer(260) on an empty string and a write of "abc", a negative n
// finds the first NUL and leaves length 3. An n beyond the current length is ignored, so room must
// come from GetBuffer first.
void CString::ReleaseBuffer(int n) {
    if (n < 0) {
        size_t len = wcsnlen(m_s.c_str(), m_s.size());
        m_s.resize(len);
    } else if (static_cast<size_t>(n) <= m_s.size()) {
        m_s.resize(n);
    }
}
