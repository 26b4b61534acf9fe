/*
 * Checks conversion between wide text and numbered code pages in both directions. Tables hold the
 * text and its exact bytes, and further tests cover strict decoding, size queries, UTF-16 buffers
 * and a replacement character of the caller's. Tests that depend on the default code page set the
 * C locale first, because that page follows the process locale.
 */
#include <gtest/gtest.h>

#include <win/win.h>

#include <clocale>

namespace {

struct EncodeCase {
    UINT cp;
    const wchar_t* text;
    std::string bytes;
    BOOL usedDefault;
};

// Converts in two passes: the first call has no buffer and returns the size, the second fills the
// string. Length -1 makes the count include the NUL, which is then dropped. Both passes write the
// used flag.
std::string Encode(UINT cp, const wchar_t* text, BOOL* used) {
    int n = WideCharToMultiByte(cp, 0, text, -1, nullptr, 0, nullptr, used);
    std::string r(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, text, -1, r.data(), n, nullptr, used);
    if (!r.empty()) r.pop_back();   // the NUL
    return r;
}

TEST(PlatformWinTextConv, EncodesAndReportsUnconvertibleCharacters) {
    EncodeCase cases[] = {
        {CP_UTF8, L"a\u00e9\u4e2d", "a\xc3\xa9\xe4\xb8\xad", FALSE},
        {CP_ACP, L"a\u00e9", "a\xc3\xa9", FALSE},   // C locale counts as UTF-8
        {1252, L"\u00e9\u20ac", "\xe9\x80", FALSE},
        {1252, L"x\u4e2dy", "x?y", TRUE},
        {936, L"\u4e2d\u6587", "\xd6\xd0\xce\xc4", FALSE},
        {936, L"\u0e01\u05d0", "??", TRUE},
        {950, L"\u4e2d", "\xa4\xa4", FALSE},
        {28591, L"\u00ff\u0100", "\xff?", TRUE},
        {20127, L"abc", "abc", FALSE},
        {CP_UTF8, L"a\xd800z", "a\xef\xbf\xbdz", TRUE},   // a lone surrogate
    };
    setlocale(LC_ALL, "C");
    for (auto& c : cases) {
        // -1 is neither TRUE nor FALSE, so a flag that the call never writes fails the comparison.
        BOOL used = -1;
        EXPECT_EQ(Encode(c.cp, c.text, &used), c.bytes) << c.cp;
        EXPECT_EQ(used, c.usedDefault) << c.cp;
    }
}

TEST(PlatformWinTextConv, DecodesNumberedCodePages) {
    struct Case {
        UINT cp;
        // In the split literal the break ends the hex escape, which would otherwise take the
        // following b as another digit.
        std::string bytes;
        const wchar_t* text;
    } cases[] = {
        {CP_UTF8, "a\xc3\xa9", L"a\u00e9"},
        {936, "\xd6\xd0\xce\xc4", L"\u4e2d\u6587"},
        {1252, "\x80\xe9", L"\u20ac\u00e9"},
        {CP_UTF8, "a\xff" "b", L"a\ufffdb"},
        {CP_UTF8, "\xe4\xb8", L"\ufffd\ufffd"},   // cut sequence
    };
    for (auto& c : cases) {
        wchar_t buf[32] = {};
        // The length is explicit, so no NUL is counted and n is exactly the number of characters
        // decoded. The cut sequence gives one U+FFFD for each of its two bytes.
        int n = MultiByteToWideChar(c.cp, 0, c.bytes.data(), static_cast<int>(c.bytes.size()), buf, 32);
        EXPECT_EQ(std::wstring(buf, n), c.text) << c.cp;
    }
}

TEST(PlatformWinTextConv, StrictDecodingRefusesInvalidBytes) {
    wchar_t buf[8];
    // Clearing the last error proves that the code checked below comes from this call.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, buf, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(PlatformWinTextConv, SizesAndBuffers) {
    // -1 counts the NUL; size 0 asks; too small fails.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, static_cast<wchar_t*>(nullptr), 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, static_cast<wchar_t*>(nullptr), 0), 3);
    wchar_t small[2];
    // Four characters are needed with the NUL and two fit, so the call fails rather than cutting
    // the text.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Two bytes for the character in page 936 plus the NUL.
    EXPECT_EQ(WideCharToMultiByte(936, 0, L"\u4e2d", -1, nullptr, 0, nullptr, nullptr), 3);
    // A source length of 0 is an error, not an empty result.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "x", 0, static_cast<wchar_t*>(nullptr), 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(PlatformWinTextConv, Utf16OverloadsUseSurrogatePairs) {
    char16_t buf[8] = {};
    // The four bytes are U+1F600. Less 0x10000 that leaves 0xF600: the upper ten bits, 0x3D, give
    // 0xD83D and the lower ten, 0x200, give 0xDE00.
    int n = MultiByteToWideChar(CP_UTF8, 0, "\xf0\x9f\x98\x80", 4, buf, 8);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(buf[0], 0xD83D);
    EXPECT_EQ(buf[1], 0xDE00);
    char out[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, buf, 2, out, 8, nullptr, nullptr), 4);
    EXPECT_STREQ(out, "\xf0\x9f\x98\x80");
}

TEST(PlatformWinTextConv, DefaultCharacterIsTheCallers) {
    char out[8] = {};
    BOOL used = FALSE;
    int n = WideCharToMultiByte(1252, 0, L"\u4e2d", 1, out, 8, "#", &used);
    EXPECT_EQ(std::string(out, n), "#");
    EXPECT_TRUE(used);
}

TEST(PlatformWinTextConv, CodePagesKnownToTheSystem) {
    EXPECT_TRUE(IsValidCodePage(CP_UTF8));
    EXPECT_TRUE(IsValidCodePage(936));
    EXPECT_TRUE(IsValidCodePage(1252));
    EXPECT_FALSE(IsValidCodePage(12345));
    setlocale(LC_ALL, "C");
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

}  // namespace
