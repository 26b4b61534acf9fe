/*
 * Checks the conversions between GSM 7-bit codes and UTF-16, then the smaller text helpers: byte
 * swapping, the test for text beyond ASCII, the string converters and the code page check. Both
 * GSM functions take and report sizes in bytes, so a UTF-16 unit counts as two. They share one
 * calling pattern: a null destination of size 0 only counts, and a failed conversion keeps the
 * output produced so far. Tables feed most conversion cases, single tests cover the size and null
 * rules, and a round trip over the alphabet ties both directions together.
 */
#include "util/MyCommon.h"
#include "util/TextConvert.h"
#include "util/UTStringA.h"
#include "util/UTStringW.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using Units = std::u16string;

struct GsmCase {
    const char* name;
    Bytes src;
    bool ok;
    Units expect;   // the characters produced (also the partial result on failure)
};

class GsmToUcsTable : public ::testing::TestWithParam<GsmCase> {};

TEST_P(GsmToUcsTable, Converts)
{
    const GsmCase& c = GetParam();
    WCHAR dst[16];
    // A start value that no case expects, so the check of out proves that it is written even for
    // empty input.
    DWORD out = 999;
    const BYTE none = 0;
    // data() of an empty vector may be null, which GsmToUcs refuses, so the empty case passes a
    // real address with size 0.
    const BYTE* src = c.src.empty() ? &none : c.src.data();
    const BOOL ok = GsmToUcs(src, static_cast<DWORD>(c.src.size()), dst, sizeof dst, &out);
    EXPECT_EQ(ok != FALSE, c.ok);
    EXPECT_EQ(out, 2 * c.expect.size());
    EXPECT_EQ(Units(dst, out / 2), c.expect);
    if (c.ok) {
        // dst starts uninitialised, so this zero must come from GsmToUcs. The longest result in
        // the table takes 5 of the 16 units, which keeps the index in range.
        EXPECT_EQ(dst[out / 2], 0) << "the rest of the destination stays zeroed";
    }
}

// An escape uses up the code after it and gives one character: 0x1B 0x41 becomes a single space,
// not a space and an A.
INSTANTIATE_TEST_SUITE_P(
    GsmCodes, GsmToUcsTable,
    ::testing::Values(
        GsmCase{"EscapeEuro", {0x1B, 0x65}, true, u"\u20AC"},
        GsmCase{"EscapeLineFeed", {0x1B, 0x0A}, true, u"\n"},
        GsmCase{"EscapeWithoutCharacterIsSpace", {0x1B, 0x41}, true, u" "},
        GsmCase{"EscapeEscapeIsSpace", {0x1B, 0x1B}, true, u" "},
        GsmCase{"EscapeBrackets", {0x1B, 0x3C, 0x41, 0x1B, 0x3E}, true, u"[A]"},
        GsmCase{"DefaultSpecials", {0x00, 0x09, 0x11, 0x7F, 0x10}, true, u"@\u00C7_\u00E0\u0394"},
        GsmCase{"PlainText", {'H', 'i', ' ', '1'}, true, u"Hi 1"},
        GsmCase{"TrailingEscapeFails", {0x41, 0x1B}, false, u"A"},
        GsmCase{"CodeAbove7FFails", {0x41, 0x80}, false, u"A"},
        GsmCase{"EscapeThenHighCodeFails", {0x1B, 0x80}, false, u""},
        GsmCase{"Empty", {}, true, u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GsmToUcs, CountsWithoutDestinationAndRefusesTooSmallOne)
{
    const BYTE src[] = {0x41, 0x1B, 0x65, 0x42};
    DWORD out = 0;
    // 0x1B 0x65 is one character, so the four codes give A, the euro sign and B: 3 units, 6 bytes.
    EXPECT_TRUE(GsmToUcs(src, 4, nullptr, 0, &out));
    EXPECT_EQ(out, 6u);

    WCHAR dst[2];
    EXPECT_FALSE(GsmToUcs(src, 4, dst, sizeof dst, &out));
    EXPECT_EQ(out, 4u) << "two characters fitted before the third failed";
    EXPECT_EQ(dst[1], 0x20AC);

    // A null source fails even with size 0, and a null destination fails when a size is given with
    // it.
    EXPECT_FALSE(GsmToUcs(nullptr, 0, nullptr, 0, &out));
    EXPECT_FALSE(GsmToUcs(src, 4, nullptr, 8, &out));
}

// On failure, expect holds the codes written before the character that has no GSM code.
struct UcsCase {
    const char* name;
    Units src;
    bool ok;
    Bytes expect;
};

class UcsToGsmTable : public ::testing::TestWithParam<UcsCase> {};

TEST_P(UcsToGsmTable, Converts)
{
    const UcsCase& c = GetParam();
    BYTE dst[16];
    DWORD out = 999;
    // c_str() points at a terminator even for empty text, so the empty case needs no special
    // address.
    const WCHAR* src = reinterpret_cast<const WCHAR*>(c.src.c_str());
    const BOOL ok = UcsToGsm(src, static_cast<DWORD>(2 * c.src.size()), dst, sizeof dst, &out);
    EXPECT_EQ(ok != FALSE, c.ok);
    EXPECT_EQ(Bytes(dst, dst + out), c.expect);

    DWORD counted = 0;
    // Counting must reach the same verdict as writing, or a caller that sizes its buffer first
    // would be misled.
    const BOOL countOk = UcsToGsm(src, static_cast<DWORD>(2 * c.src.size()), nullptr, 0, &counted);
    EXPECT_EQ(countOk, ok);
    if (c.ok) {
        EXPECT_EQ(counted, c.expect.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    UcsTexts, UcsToGsmTable,
    ::testing::Values(
        UcsCase{"LeftSquareBracketEscapes", u"[", true, {0x1B, 0x3C}},
        UcsCase{"AtSignIsCodeZero", u"@", true, {0x00}},
        UcsCase{"EuroEscapes", u"\u20AC", true, {0x1B, 0x65}},
        UcsCase{"LineFeedAndSpaceStaySingle", u"\n ", true, {0x0A, 0x20}},
        UcsCase{"EveryExtensionCharacter", u"^{}\\~|", true,
                {0x1B, 0x14, 0x1B, 0x28, 0x1B, 0x29, 0x1B, 0x2F, 0x1B, 0x3D, 0x1B, 0x40}},
        UcsCase{"MixedText", u"a[b", true, {'a', 0x1B, 0x3C, 'b'}},
        UcsCase{"ChineseCharacterFails", u"a\u4E2D", false, {'a'}},
        UcsCase{"UnitFFFFFails", u"\uFFFF", false, {}},
        UcsCase{"GraveAccentIsOutside", u"`", false, {}},
        UcsCase{"Empty", u"", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UcsToGsm, RefusesOddSizesSmallDestinationsAndNull)
{
    const WCHAR text[] = u"[a";
    BYTE dst[4];
    DWORD out = 0;
    EXPECT_FALSE(UcsToGsm(text, 3, dst, sizeof dst, &out)) << "odd byte count";
    EXPECT_FALSE(UcsToGsm(text, 4, dst, 1, &out)) << "more units than destination bytes";
    // One unit seems to fit into one byte, but the bracket becomes 0x1B 0x3C and needs two.
    EXPECT_FALSE(UcsToGsm(text, 2, dst, 1, &out)) << "an escape pair that does not fit";
    EXPECT_FALSE(UcsToGsm(nullptr, 0, dst, sizeof dst, &out));
    EXPECT_FALSE(UcsToGsm(text, 4, nullptr, 4, &out));
}

TEST(GsmAlphabet, EveryCodeRoundTrips)
{
    for (int code = 0; code < 128; ++code) {
        // Alone, 0x1B is an escape without a following code and fails.
        if (code == 0x1B)
            continue;
        const BYTE src = static_cast<BYTE>(code);
        WCHAR ch[2] = {};
        DWORD out = 0;
        // The destination size 2 is in bytes, room for one unit. Code 0x00, for instance, becomes
        // @ and must come back as the single code 0x00.
        ASSERT_TRUE(GsmToUcs(&src, 1, ch, 2, &out)) << code;
        BYTE back[2] = {};
        ASSERT_TRUE(UcsToGsm(ch, 2, back, 2, &out)) << code;
        EXPECT_EQ(out, 1u);
        EXPECT_EQ(back[0], code);
    }
}

TEST(SwapUcs2Bytes, TwiceRestoresAndStopsAtTerminator)
{
    WCHAR text[] = {0x1234, 0x0041, 0x0000, 0x5678};
    SwapUcs2Bytes(text);
    EXPECT_EQ(text[0], 0x3412);
    EXPECT_EQ(text[1], 0x4100);
    EXPECT_EQ(text[3], 0x5678) << "nothing after the terminator changes";
    // Swapping cannot turn a non-zero unit into zero, so the second pass stops at the same
    // terminator.
    SwapUcs2Bytes(text);
    EXPECT_EQ(text[0], 0x1234);
    EXPECT_EQ(text[1], 0x0041);
    SwapUcs2Bytes(nullptr);
}

TEST(IsUcs2Text, NeedsAUnitAbove127)
{
    EXPECT_TRUE(IsUcs2Text(u"ab\u0100"));
    EXPECT_TRUE(IsUcs2Text(u"\u0080"));
    EXPECT_FALSE(IsUcs2Text(u"plain \u007F"));
    // The cast picks one of the two overloads; a bare nullptr would be ambiguous.
    EXPECT_FALSE(IsUcs2Text(static_cast<const WCHAR*>(nullptr)));
    EXPECT_TRUE(IsUcs2Text(L"\u4E2D"));
    EXPECT_FALSE(IsUcs2Text(L"abc"));
}

TEST(UTString, ConvertsBothWaysAndOwnsItsBuffer)
{
    CUTStringA a(L"caf\u00E9");
    EXPECT_STREQ(a.GetBuffer(), "caf\xC3\xA9") << "the C locale counts as UTF-8";
    CUTStringA copy = a;
    // Assigning to the source must leave the copy alone, which shows that each holds its own
    // buffer.
    a = L"x";
    EXPECT_STREQ(copy, "caf\xC3\xA9");
    EXPECT_STREQ(a, "x");
    EXPECT_STREQ(CUTStringA(nullptr).GetBuffer(), "");
    a.Free();
    // After Free the text is empty rather than null, so it can still be read as a string.
    EXPECT_STREQ(a.GetBuffer(), "");

    CUTStringW w("caf\xC3\xA9");
    EXPECT_STREQ(w.GetBuffer(), L"caf\u00E9");
    w = L"other";
    EXPECT_STREQ(w, L"other");
    EXPECT_STREQ(CUTStringW(nullptr).GetBuffer(), L"");
}

TEST(MyCommon, UnicodeTextIsWhatTheCodePageCannotHold)
{
    CMyCommon common;
    EXPECT_TRUE(CMyCommon::IsAnsiConvertible(L"\u00E9t\u00E9"));
    EXPECT_FALSE(CMyCommon::IsAnsiConvertible(nullptr));
    EXPECT_FALSE(common.IsUnicodeText(L"\u00E9t\u00E9")) << "an accented letter the code page stores";
    EXPECT_FALSE(common.IsUnicodeText(L"plain"));
    // Null is neither convertible nor Unicode text, so the two answers are not plain opposites.
    EXPECT_FALSE(common.IsUnicodeText(nullptr));
    // A high surrogate without its partner has no valid UTF-8 form, so the conversion must refuse
    // it.
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    EXPECT_FALSE(CMyCommon::IsAnsiConvertible(lone));
    EXPECT_TRUE(common.IsUnicodeText(lone));
}

}  // namespace
