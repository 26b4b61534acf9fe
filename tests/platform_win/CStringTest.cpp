/*
 * Checks the wide string class and the free formatting functions against literal results.
 * Formatting mostly goes through F, which fills a new string per call, while the editing tests run
 * a chain of changes on one string, where each step starts from the result of the one before. The
 * later tests cover the calls with a protocol of their own: Tokenize with its position variable,
 * GetBuffer paired with ReleaseBuffer, and the conversions to UTF-8 and UTF-16.
 */
#include <gtest/gtest.h>

#include <win/win.h>

namespace {

// The actual text is produced while the table is being built, so every row has been formatted
// before the first one is compared.
struct FormatCase {
    const wchar_t* expected;
    CString actual;
};

// The arguments keep their own types on the way to Format, which is why a CString or a
// std::wstring can be given straight to %s.
CString F(const wchar_t* fmt, auto... args) {
    CString s;
    s.Format(fmt, args...);
    return s;
}

TEST(PlatformWinCString, FormatFollowsTheWideDialect) {
    // In this dialect %s takes wide text and %S narrow text, the reverse of %S in standard C; %ls
    // and %hs name the width outright.
    const wchar_t* wide = L"w\u4e2d";
    const char* narrow = "n\xc3\xa9";   // UTF-8
    CString cs(L"cs");
    std::wstring ws = L"ws";
    FormatCase cases[] = {
        {L"w\u4e2d|x", F(L"%s|%c", wide, L'x')},
        {L"n\u00e9|y", F(L"%S|%hc", narrow, 'y')},
        {L"n\u00e9", F(L"%hs", narrow)},
        {L"w\u4e2d", F(L"%ls", wide)},
        {L"cs ws", F(L"%s %s", cs, ws)},
        {L"[  ab][ab  ][a]", F(L"[%4s][%-4s][%.1s]", L"ab", L"ab", L"ab")},
        {L"(null)", F(L"%s", static_cast<const wchar_t*>(nullptr))},
        {L"-42 0042 ff FF 17", F(L"%d %04d %x %X %o", -42, 42, 255, 255, 15)},
        {L"12345678901 -5", F(L"%I64d %ld", 12345678901LL, -5L)},
        {L"3.14 2.5e+00", F(L"%.2f %.1e", 3.14159, 2.5)},
        {L"100%", F(L"%d%%", 100)},
        {L"[   7]", F(L"[%*d]", 4, 7)},
        {L"65535 255", F(L"%hu %hhu", 65535, 255)},
    };
    for (auto& c : cases) EXPECT_EQ(CString(c.expected), c.actual) << CString(c.expected).Utf8();
}

TEST(PlatformWinCString, IntegerSizesAreTheOriginals) {
    DWORD dw = 0xFFFFFFFF;
    WORD w = 65535;
    LONG neg = -7;
    long long big = 1LL << 40;
    EXPECT_EQ(F(L"%lu %ld %u", dw, neg, dw), L"4294967295 -7 4294967295");
    // WORD is unsigned, so 65535 must widen to 65535 and not turn into -1.
    EXPECT_EQ(F(L"%d %ld", w, w), L"65535 65535");
    // 1 << 40 has only zeros in its low 32 bits, which are all that %d keeps, hence the 0; %I64d
    // and %lld print the whole number.
    EXPECT_EQ(F(L"%I64d %lld %d", big, big, big), L"1099511627776 1099511627776 0");
    EXPECT_EQ(F(L"%lx %08X", dw, 0xABCu), L"ffffffff 00000ABC");
    EXPECT_EQ(F(L"%c%c", L'\u4e2d', 'a'), L"\u4e2da");
    EXPECT_EQ(NkdmFormat(L"%ld|%s", 5L, L"x"), L"5|x");
    wchar_t buf[8];
    // Eight cells hold seven characters and the NUL, so the 11 characters of "12-abcdefgh" are cut
    // to "12-abcd" and the cut is reported as -1.
    EXPECT_EQ(_sntprintf_s(buf, 8, L"%d-%s", 12, L"abcdefgh"), -1);
    EXPECT_STREQ(buf, L"12-abcd");
    wchar_t room[1024];   // wsprintf's room, as on the original
    EXPECT_EQ(wsprintf(room, L"%lu", dw), 10);
}

TEST(PlatformWinCString, FormatVTakesACallersArguments) {
    auto viaV = [](const wchar_t* fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        CString s;
        s.FormatV(fmt, ap);
        va_end(ap);
        return s;
    };
    // 123456789012 needs 37 bits, so %ld must read a full native long from the list. 0.25 lies
    // exactly between 0.2 and 0.3 and goes to the even digit.
    EXPECT_EQ(viaV(L"%d %ld %s %c %.1f", -1, 123456789012L, L"w", L'c', 0.25), L"-1 123456789012 w c 0.2");
}

TEST(PlatformWinCString, AppendFormatAppends) {
    CString s(L"a");
    s.AppendFormat(L"%d-%s", 1, L"b");
    EXPECT_EQ(s, L"a1-b");
}

TEST(PlatformWinCString, ExtractionClampsToTheText) {
    CString s(L"abcdef");
    EXPECT_EQ(s.Left(2), L"ab");
    EXPECT_EQ(s.Left(10), L"abcdef");
    EXPECT_EQ(s.Left(-1), L"");
    EXPECT_EQ(s.Right(2), L"ef");
    EXPECT_EQ(s.Right(10), L"abcdef");
    EXPECT_EQ(s.Mid(4), L"ef");
    EXPECT_EQ(s.Mid(1, 2), L"bc");
    EXPECT_EQ(s.Mid(10), L"");
    // A negative start becomes 0 without shortening the count, so two characters still come back.
    EXPECT_EQ(s.Mid(-3, 2), L"ab");
    EXPECT_EQ(s.GetAt(99), L'\0');
}

TEST(PlatformWinCString, SearchAndChange) {
    CString s(L"a.b.c");
    EXPECT_EQ(s.Find(L'.'), 1);
    // The second argument is where the search starts, but the result still counts from the
    // beginning of the string.
    EXPECT_EQ(s.Find(L'.', 2), 3);
    EXPECT_EQ(s.Find(L"b.c"), 2);
    EXPECT_EQ(s.Find(L'x'), -1);
    EXPECT_EQ(s.ReverseFind(L'.'), 3);
    // The argument is a set of characters: b at index 2 comes first in the text, although c is
    // listed first.
    EXPECT_EQ(s.FindOneOf(L"cb"), 2);
    // Replace and Remove return how many occurrences they changed, not the new length.
    EXPECT_EQ(s.Replace(L'.', L'/'), 2);
    EXPECT_EQ(s, L"a/b/c");
    EXPECT_EQ(s.Replace(L"/", L"--"), 2);
    EXPECT_EQ(s, L"a--b--c");
    EXPECT_EQ(s.Remove(L'-'), 4);
    EXPECT_EQ(s, L"abc");
    s.Insert(1, L"XY");
    EXPECT_EQ(s, L"aXYbc");
    s.Delete(1, 2);
    EXPECT_EQ(s, L"abc");
    s.MakeUpper();
    EXPECT_EQ(s, L"ABC");
    EXPECT_EQ(s.CompareNoCase(L"abc"), 0);
    EXPECT_LT(s.Compare(L"abd"), 0);
    EXPECT_GT(s.Compare(L"AB"), 0);
}

TEST(PlatformWinCString, TrimFamily) {
    CString a(L" \t x y \r\n");
    a.Trim();
    EXPECT_EQ(a, L"x y");
    CString b(L"xxhixx");
    b.TrimLeft(L'x');
    EXPECT_EQ(b, L"hixx");
    b.TrimRight(L"x");
    EXPECT_EQ(b, L"hi");
}

TEST(PlatformWinCString, TokenizeSkipsEmptyTokensAndEndsWithMinusOne) {
    struct Case {
        const wchar_t* text;
        const wchar_t* delims;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L"a,b,,c", L",", {L"a", L"b", L"c"}},
        {L",,a;b,", L",;", {L"a", L"b"}},
        {L"", L",", {}},
        {L",,,", L",", {}},
        {L"one", L",", {L"one"}},
    };
    for (auto& c : cases) {
        CString s(c.text);
        int pos = 0;
        std::vector<std::wstring> got;
        for (;;) {
            CString t = s.Tokenize(c.delims, pos);
            // The end is told by the position and not by an empty token. The last token arrives
            // with a position other than -1, and only the call after it gives -1, so nothing is
            // dropped here.
            if (pos == -1) break;
            got.push_back(t.str());
        }
        EXPECT_EQ(got, c.tokens) << CString(c.text).Utf8();
    }
}

TEST(PlatformWinCString, GetBufferAndReleaseBuffer) {
    CString s(L"ab");
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"hello");
    // Text written through the raw pointer leaves the string's length stale until this call
    // measures up to the NUL.
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"hello");
    EXPECT_EQ(s.GetLength(), 5);
    p = s.GetBuffer(0);
    p[1] = L'a';
    // An explicit length cuts the text without a NUL being written: "hello" became "hallo", and
    // two characters of it stay.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, L"ha");
}

TEST(PlatformWinCString, ConversionsRoundTrip) {
    // One character for each UTF-8 length from one to four bytes, ten bytes in all.
    CString s(L"A\u00e9\u4e2d\U0001F600");
    EXPECT_EQ(s.Utf8(), "A\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
    EXPECT_EQ(CString::FromUtf8(s.Utf8()), s);
    std::u16string u = s.Utf16();
    EXPECT_EQ(u.size(), 5u);   // the emoji takes a surrogate pair
    EXPECT_EQ(CString(u.c_str()), s);
}

}  // namespace
