// The configuration files' values, from raw texts.
#include "util/CfgValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how values from the configuration files are read: whole numbers, lists of service
// numbers, web addresses and colours. Bad input is never reported as an error here; it falls back
// to 0, the nearest limit, a shorter list or FALSE.
TEST(ConfigValuesTable, Integers) {
    // Reading stops at the first character that is no digit, so "0x10" is 0. The smallest int is
    // written as a subtraction because 2147483648 alone does not fit an int.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"42", 42},           {L"  -7", -7},          {L"+3x", 3},          {L"", 0},
        {L"abc", 0},           {L"- 5", 0},            {L"2147483647", 2147483647},
        {L"2147483648", 2147483647},                   {L"-2147483648", -2147483647 - 1},
        {L"-99999999999999999999", -2147483647 - 1},   {L"0x10", 0},
    };
    for (auto [text, value] : cases) EXPECT_EQ(ParseCfgInt(text), value) << text;
    EXPECT_EQ(ParseCfgInt(nullptr), 0);
}

TEST(ConfigValuesTable, ServiceNumbers) {
    using N = std::vector<CString>;
    EXPECT_EQ(SplitServiceNumbers(L"*611;+18005551212;", 20), (N{L"*611", L"+18005551212"}));
    // Only text closed by a semicolon counts as a number, so the tail is dropped.
    EXPECT_EQ(SplitServiceNumbers(L"*611;tail", 20), (N{L"*611"}));
    EXPECT_EQ(SplitServiceNumbers(L";;", 20), (N{L"", L""}));
    EXPECT_EQ(SplitServiceNumbers(L"no separator", 20), N{});
    EXPECT_EQ(SplitServiceNumbers(L"", 20), N{});
    // The second argument limits the count, and the numbers beyond it are left out.
    EXPECT_EQ(SplitServiceNumbers(L"1;2;3;", 2), (N{L"1", L"2"}));
}

TEST(ConfigValuesTable, WebAddresses) {
    // The scheme may be in any letter case and needs something after it; blanks are allowed around
    // the address but not inside.
    const std::pair<const wchar_t*, BOOL> cases[] = {
        {L"http://example.org", TRUE}, {L"  HTTPS://a.b/c?d=e  ", TRUE}, {L"http://", FALSE},
        {L"https://", FALSE},          {L"ftp://a", FALSE},              {L"javascript:alert(1)", FALSE},
        {L"http://a b", FALSE},        {L"http://a\tb", FALSE},          {L"http://a\x7f", FALSE},
        {L"file:///etc/passwd", FALSE}, {L"", FALSE},
    };
    for (auto [address, ok] : cases) EXPECT_EQ(IsCfgWebAddress(address), ok) << address;
    EXPECT_FALSE(IsCfgWebAddress(nullptr));
}

TEST(ConfigValuesTable, ColourKeyTakesTheLowByteOfEachNumber) {
    EXPECT_EQ(CfgColourKey(L"255", L"0", L"0"), 0x0000FFu);
    EXPECT_EQ(CfgColourKey(L"1", L"2", L"3"), 0x030201u);
    // Low bytes: -1 gives 0xFF, 256 gives 0 and "x" reads as 0. The first number lands in the
    // lowest byte.
    EXPECT_EQ(CfgColourKey(L"-1", L"256", L"x"), 0x0000FFu);
}

}  // namespace
