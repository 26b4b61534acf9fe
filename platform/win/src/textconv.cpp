// Code-page conversion: own UTF-8 codec, iconv for everything else.
#include <win/cstring.h>
#include <win/system.h>
#include <win/textconv.h>

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "internal.h"

namespace {

// Converts text between byte encodings, UTF-16 and wide strings, with UTF-32 as the common middle
// form. Decode and Encode pick a route by the name ResolveCharset yields: an empty name selects
// the UTF-8 code here, another one goes to iconv. Open converters are cached per thread, while the
// knowledge of which charsets exist is shared by all threads under a mutex. The Win32-style
// functions return 0 and set the last error on failure, whereas the nkdm helpers return whatever
// text was produced.
constexpr char32_t kReplacement = 0xFFFD;

// Surrogate halves are excluded because they have no valid UTF-8 form.
bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Decodes UTF-8; invalid sequences give kReplacement (or fail when strict, or
// byte escapes when escape is set). Returns false on a strict failure.
bool DecodeUtf8(std::string_view s, std::u32string& out, bool strict, bool escape) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) { out += b; ++i; continue; }
        int len = 0;
        char32_t c = 0;
        // Bytes that cannot start a sequence leave len at 0: continuation bytes, C0 and C1, which
        // could only begin overlong forms, and F5 upwards.
        if (b >= 0xC2 && b <= 0xDF) { len = 2; c = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { len = 3; c = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { len = 4; c = b & 0x07; }
        // A sequence cut off by the end of the input counts as invalid, so the loop below does not
        // read past s.
        bool ok = len > 0 && i + len <= n;
        // Each continuation byte adds six bits. For E2 82 AC, c goes from 2 to 0x82 to 0x20AC, the
        // euro sign.
        for (int k = 1; ok && k < len; ++k) {
            unsigned char x = static_cast<unsigned char>(s[i + k]);
            if ((x & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (x & 0x3F);
        }
        if (ok) {
            // Overlong forms, surrogates and values past U+10FFFF are invalid.
            if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
                ok = false;
        }
        if (ok) { out += c; i += len; continue; }
        if (strict) return false;
        // The escape puts the byte into the low surrogates, FF becoming U+DCFF. Valid UTF-8 cannot
        // decode to these, so WideToUtf8Escaped can tell them apart and restore the byte.
        out += escape ? static_cast<char32_t>(0xDC00 + b) : kReplacement;
        // Moves on by one byte only, so a good character after a broken lead byte survives: E2 41
        // gives one replacement and then A.
        ++i;
    }
    return true;
}

// Does not check c; callers must test it with IsScalar first.
void EncodeUtf8(char32_t c, std::string& out) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0x800) { out += static_cast<char>(0xC0 | (c >> 6)); out += static_cast<char>(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Encodes UTF-32 as UTF-8; unencodable values become def (or fail when strict).
bool EncodeUtf8String(std::u32string_view s, std::string& out, const char* def, bool strict, bool* used) {
    for (char32_t c : s) {
        if (IsScalar(c)) { EncodeUtf8(c, out); continue; }
        if (strict) return false;
        // Set whichever substitute is written, so the caller learns that the text was altered.
        if (used) *used = true;
        if (def) out += def; else EncodeUtf8(kReplacement, out);
    }
    return true;
}

std::u32string FromUtf16(std::u16string_view s) {
    std::u32string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A half without its partner is kept as it is, so going through Utf16ToWide and back with
        // WideToUtf16 gives the same units.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        r += c;
    }
    return r;
}

std::u16string ToUtf16(std::u32string_view s) {
    std::u16string r;
    r.reserve(s.size());
    for (char32_t c : s) {
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // Reverses the joining in FromUtf16: 0x1F600 leaves 0xF600, whose upper bits 0x3D and
            // lower bits 0x200 give D83D DE00.
            c -= 0x10000;
            r += static_cast<char16_t>(0xD800 + (c >> 10));
            r += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else if (c > 0x10FFFF) {
            r += static_cast<char16_t>(kReplacement);
        } else {
            r += static_cast<char16_t>(c);
        }
    }
    return r;
}

// Copies one element to one, which relies on wchar_t holding a whole code point, as on Linux.
std::u32string FromWide(std::wstring_view s) {
    std::u32string r;
    r.reserve(s.size());
    for (wchar_t c : s) r += static_cast<char32_t>(c);
    return r;
}

std::wstring ToWide(std::u32string_view s) {
    std::wstring r;
    r.reserve(s.size());
    for (char32_t c : s) r += static_cast<wchar_t>(c);
    return r;
}

// Changes ASCII letters only, so the result does not depend on the locale as toupper would.
std::string Upper(std::string s) {
    for (auto& c : s) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The locale's character set; empty means UTF-8.
std::string LocaleCharset() {
    const char* cs = nl_langinfo(CODESET);
    std::string u = Upper(cs ? cs : "");
    // ASCII names count as UTF-8 too, since ASCII text reads the same in both. ANSI_X3.4-1968 is
    // what glibc reports for the C locale.
    if (u.empty() || u == "UTF-8" || u == "UTF8" || u == "ANSI_X3.4-1968" || u == "ASCII" || u == "US-ASCII")
        return "";
    // cs is not null here, as a null gives an empty u and returns above.
    return cs;
}

// Remembers failures as well as successes, so an unknown name costs one iconv_open per process.
// The mutex guards the map, which threads share.
bool IconvAvailable(const std::string& name) {
    static std::mutex mx;
    static std::map<std::string, bool> known;
    std::lock_guard<std::mutex> lk(mx);
    auto it = known.find(name);
    if (it != known.end()) return it->second;
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    bool ok = cd != reinterpret_cast<iconv_t>(-1);
    if (ok) iconv_close(cd);
    known[name] = ok;
    return ok;
}

// Converters cached per thread (iconv_t is not thread-safe).
struct IconvCache {
    // The key is the charset and the direction, where true means converting into the charset.
    std::map<std::pair<std::string, bool>, iconv_t> map;
    ~IconvCache() { for (auto& [k, cd] : map) iconv_close(cd); }
    iconv_t Get(const std::string& charset, bool toCharset) {
        auto key = std::make_pair(charset, toCharset);
        auto it = map.find(key);
        if (it != map.end()) {
            // Clears shift state left by an earlier conversion, which may have stopped midway on
            // an error.
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);
            return it->second;
        }
        // Naming the byte order keeps iconv from writing or expecting a byte-order mark.
        iconv_t cd = toCharset ? iconv_open(charset.c_str(), "UTF-32LE") : iconv_open("UTF-32LE", charset.c_str());
        // A failed open is not stored, so the destructor closes only real converters.
        if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
        map[key] = cd;
        return cd;
    }
};
thread_local IconvCache t_iconv;

char32_t ReadLE32(const char* p) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<char32_t>(u[0]) | (static_cast<char32_t>(u[1]) << 8) | (static_cast<char32_t>(u[2]) << 16) |
           (static_cast<char32_t>(u[3]) << 24);
}

bool IconvDecode(const std::string& charset, std::string_view in, std::u32string& out, bool strict) {
    iconv_t cd = t_iconv.Get(charset, false);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::vector<char> buf(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        size_t produced = buf.size() - dstLeft;
        // Collected before the result is checked, because iconv may have converted a good stretch
        // before it stopped.
        for (size_t k = 0; k + 4 <= produced; k += 4) out += ReadLE32(buf.data() + k);
        if (r != static_cast<size_t>(-1)) break;
        // The buffer has just been emptied and src stands after the consumed input, so the next
        // round simply carries on.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: one undecodable byte.
        if (strict) return false;
        out += kReplacement;
        // Skips the bad byte and resets the converter below. srcLeft shrinks with each skip, so
        // bad input cannot keep the loop going.
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

bool IconvEncode(const std::string& charset, std::u32string_view in, std::string& out, const char* def, bool strict,
                 bool* used) {
    iconv_t cd = t_iconv.Get(charset, true);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string src32;
    src32.resize(in.size() * 4);
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        // Written byte by byte in little-endian order to match the UTF-32LE converter on any host.
        src32[4 * i] = static_cast<char>(c & 0xFF);
        src32[4 * i + 1] = static_cast<char>((c >> 8) & 0xFF);
        src32[4 * i + 2] = static_cast<char>((c >> 16) & 0xFF);
        src32[4 * i + 3] = static_cast<char>((c >> 24) & 0xFF);
    }
    std::vector<char> buf(in.size() * 4 + 16);
    char* src = src32.data();
    size_t srcLeft = src32.size();
    // The target charset may lack U+FFFD, so a question mark stands in. The fallback is appended
    // as raw bytes and does not pass through iconv.
    const char* fallback = def ? def : "?";
    while (srcLeft > 0) {
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), buf.size() - dstLeft);
        if (r != static_cast<size_t>(-1)) {
            if (r > 0 && used) *used = true;   // irreversible conversions
            break;
        }
        if (errno == E2BIG) continue;
        if (strict) return false;
        if (used) *used = true;
        out += fallback;
        // One UTF-32 character is four bytes, so this skips exactly the rejected one.
        src += 4;
        srcLeft = srcLeft >= 4 ? srcLeft - 4 : 0;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush a stateful encoding's shift state.
    char* dst = buf.data();
    // ISO-2022-JP, for one, may need an escape sequence back to ASCII at the end.
    size_t dstLeft = buf.size();
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf.data(), buf.size() - dstLeft);
    return true;
}

// "" = UTF-8; otherwise an iconv name; nullopt-ish "?" = unknown.
bool ResolveCharset(UINT cp, std::string& charset) {
    if (cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_MACCP) {
        charset = LocaleCharset();
        return true;
    }
    // Handled before CodePageCharset, which would return the name UTF-8 and send the text through
    // iconv.
    if (cp == CP_UTF8) { charset.clear(); return true; }
    charset = nkdm::CodePageCharset(cp);
    // An empty name means an unknown page here, unlike in the two cases above, where it means
    // UTF-8.
    return !charset.empty();
}

bool Decode(UINT cp, DWORD flags, std::string_view in, std::u32string& out) {
    std::string cs;
    if (!ResolveCharset(cp, cs)) { SetLastError(ERROR_INVALID_PARAMETER); return false; }
    bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    bool ok = cs.empty() ? DecodeUtf8(in, out, strict, false) : IconvDecode(cs, in, out, strict);
    // Without the strict flag bad input is replaced, so a failure then means that no converter
    // could be opened.
    if (!ok) SetLastError(strict ? ERROR_NO_UNICODE_TRANSLATION : ERROR_INVALID_PARAMETER);
    return ok;
}

bool Encode(UINT cp, DWORD flags, std::u32string_view in, std::string& out, const char* def, bool* used) {
    std::string cs;
    if (!ResolveCharset(cp, cs)) { SetLastError(ERROR_INVALID_PARAMETER); return false; }
    bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
    bool ok = cs.empty() ? EncodeUtf8String(in, out, def, strict, used) : IconvEncode(cs, in, out, def, strict, used);
    if (!ok) SetLastError(strict ? ERROR_NO_UNICODE_TRANSLATION : ERROR_INVALID_PARAMETER);
    return ok;
}

template <class WC> int CopyOut(const std::basic_string<WC>& r, WC* dst, int cch) {
    // A size of 0 asks for the needed length, and dst is not looked at.
    if (cch == 0) return static_cast<int>(r.size());
    if (!dst || cch < 0) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    // A result that does not fit is not written even in part. No terminator is added: one is
    // present only if the input included it.
    if (r.size() > static_cast<size_t>(cch)) { SetLastError(ERROR_INSUFFICIENT_BUFFER); return 0; }
    std::copy(r.begin(), r.end(), dst);
    return static_cast<int>(r.size());
}

bool MbInput(LPCSTR src, int cb, std::string_view& in) {
    // A cb of -1 means zero-terminated input. The terminator is converted along with the text, so
    // "abc" gives 4 characters.
    if (!src || cb == 0 || cb < -1) { SetLastError(ERROR_INVALID_PARAMETER); return false; }
    in = cb == -1 ? std::string_view(src, strlen(src) + 1) : std::string_view(src, cb);
    return true;
}

int WideOut(UINT cp, DWORD flags, std::u32string_view in, LPSTR dst, int cb, LPCSTR def, LPBOOL used) {
    bool u = false;
    std::string r;
    // As in Win32, UTF-8 does not accept a default character.
    if (cp == CP_UTF8 && def) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    if (!Encode(cp, flags, in, r, def, &u)) return 0;
    // Set before the copy, so a size query reports substitutions too.
    if (used) *used = u ? TRUE : FALSE;
    return CopyOut(r, dst, cb);
}

}  // namespace

// Call with cch 0 for the length and again with a buffer. Each call does the full conversion.
int MultiByteToWideChar(UINT cp, DWORD flags, LPCSTR src, int cb, LPWSTR dst, int cch) {
    std::string_view in;
    if (!MbInput(src, cb, in)) return 0;
    std::u32string r;
    if (!Decode(cp, flags, in, r)) return 0;
    return CopyOut(ToWide(r), dst, cch);
}

// Characters above U+FFFF take two units here, so the length can be larger than the wide overload
// gives.
int MultiByteToWideChar(UINT cp, DWORD flags, LPCSTR src, int cb, char16_t* dst, int cch) {
    std::string_view in;
    if (!MbInput(src, cb, in)) return 0;
    std::u32string r;
    if (!Decode(cp, flags, in, r)) return 0;
    return CopyOut(ToUtf16(r), dst, cch);
}

int WideCharToMultiByte(UINT cp, DWORD flags, LPCWSTR src, int cch, LPSTR dst, int cb, LPCSTR def, LPBOOL used) {
    if (!src || cch == 0 || cch < -1) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    std::wstring_view in = cch == -1 ? std::wstring_view(src, wcslen(src) + 1) : std::wstring_view(src, cch);
    return WideOut(cp, flags, FromWide(in), dst, cb, def, used);
}

int WideCharToMultiByte(UINT cp, DWORD flags, const char16_t* src, int cch, LPSTR dst, int cb, LPCSTR def,
                        LPBOOL used) {
    if (!src || cch == 0 || cch < -1) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    std::u16string_view in = cch == -1 ? std::u16string_view(src, nkdm::Utf16Length(src) + 1)
                                       : std::u16string_view(src, cch);
    return WideOut(cp, flags, FromUtf16(in), dst, cb, def, used);
}

UINT GetACP() {
    std::string u = Upper(LocaleCharset());
    if (u.empty()) return CP_UTF8;
    // The part number is added to 28590, so ISO-8859-15 gives 28605. CodePageCharset undoes this.
    if (u.rfind("ISO-8859-", 0) == 0) return 28590 + static_cast<UINT>(atoi(u.c_str() + 9));
    if (u.rfind("CP", 0) == 0 && u.size() > 2 && isdigit(static_cast<unsigned char>(u[2])))
        return static_cast<UINT>(atoi(u.c_str() + 2));
    if (u == "GBK" || u == "GB2312" || u == "EUC-CN") return 936;
    if (u == "GB18030") return 54936;
    if (u == "BIG5" || u == "BIG5-HKSCS") return 950;
    if (u == "SHIFT_JIS" || u == "SJIS") return 932;
    if (u == "EUC-JP") return 20932;
    if (u == "EUC-KR") return 51949;
    if (u == "KOI8-R") return 20866;
    if (u == "KOI8-U") return 21866;
    return CP_UTF8;
}

UINT GetOEMCP() { return GetACP(); }

// A page is valid if iconv can open one of its names, so the answer depends on the converters
// installed.
BOOL IsValidCodePage(UINT cp) {
    if (cp == CP_UTF8) return TRUE;
    std::string cs = nkdm::CodePageCharset(cp);
    return !cs.empty() ? TRUE : FALSE;
}

namespace nkdm {

// Candidate names are tried in order and the first one iconv can open is returned. An empty result
// means that none worked.
std::string CodePageCharset(UINT cp) {
    std::vector<std::string> names;
    switch (cp) {
    case CP_UTF8: return "UTF-8";
    case CP_UTF7: names = {"UTF-7"}; break;
    case 20127: names = {"ANSI_X3.4-1968", "ASCII"}; break;
    case 936: names = {"CP936", "GBK"}; break;
    case 950: names = {"CP950", "BIG5"}; break;
    case 932: names = {"CP932", "SHIFT_JIS"}; break;
    case 949: names = {"CP949", "UHC"}; break;
    case 874: names = {"CP874", "TIS-620"}; break;
    case 10000: names = {"MACINTOSH"}; break;
    case 20866: names = {"KOI8-R"}; break;
    case 21866: names = {"KOI8-U"}; break;
    case 20932: case 51932: names = {"EUC-JP"}; break;
    case 51936: case 20936: names = {"GB2312", "EUC-CN"}; break;
    case 51949: names = {"EUC-KR"}; break;
    case 50220: names = {"ISO-2022-JP"}; break;
    case 54936: names = {"GB18030"}; break;
    default:
        // 28591 to 28606 stand for parts 1 to 16. Other numbers get a prefix, so 1252 becomes
        // CP1252.
        if (cp >= 28591 && cp <= 28606) names = {"ISO-8859-" + std::to_string(cp - 28590)};
        else names = {"CP" + std::to_string(cp)};
        break;
    }
    for (auto& n : names) if (IconvAvailable(n)) return n;
    return "";
}

// Unencodable characters become substitutes. If the page is unknown, the result is empty and the
// last error is set.
std::string WideToCodePage(UINT cp, std::wstring_view s, BOOL* usedDefault) {
    bool u = false;
    std::string r;
    Encode(cp, 0, FromWide(s), r, nullptr, &u);
    if (usedDefault) *usedDefault = u ? TRUE : FALSE;
    return r;
}

std::wstring CodePageToWide(UINT cp, std::string_view s) {
    std::u32string r;
    Decode(cp, 0, s, r);
    return ToWide(r);
}

// Surrogate halves become U+FFFD here, so text from Utf8ToWideEscaped must go back through
// WideToUtf8Escaped to keep its bytes.
std::string WideToUtf8(std::wstring_view s) {
    std::string r;
    EncodeUtf8String(FromWide(s), r, nullptr, false, nullptr);
    return r;
}

std::wstring Utf8ToWide(std::string_view s) {
    std::u32string r;
    DecodeUtf8(s, r, false, false);
    return ToWide(r);
}

std::u16string WideToUtf16(std::wstring_view s) { return ToUtf16(FromWide(s)); }
std::wstring Utf16ToWide(std::u16string_view s) { return ToWide(FromUtf16(s)); }

// Null counts as an empty string.
size_t Utf16Length(const char16_t* s) {
    size_t n = 0;
    if (s) while (s[n]) ++n;
    return n;
}

namespace internal {

std::wstring Utf8ToWideEscaped(std::string_view s) {
    std::u32string r;
    DecodeUtf8(s, r, false, true);
    return ToWide(r);
}

std::string WideToUtf8Escaped(std::wstring_view s) {
    std::string r;
    for (wchar_t w : s) {
        char32_t c = static_cast<char32_t>(w);
        // Only bytes from 80 upwards can fail to decode, so escapes lie in DC80 to DCFF. U+DCFF
        // turns back into the single byte FF.
        if (c >= 0xDC80 && c <= 0xDCFF) r += static_cast<char>(c - 0xDC00);
        else if (IsScalar(c)) EncodeUtf8(c, r);
        else EncodeUtf8(kReplacement, r);
    }
    return r;
}

}  // namespace internal
}  // namespace nkdm
