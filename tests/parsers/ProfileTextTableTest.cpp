// The INI reader of the private-profile routines, from raw bytes.
#include <win/profiletext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::wstring>;

// Parses INI text from raw bytes and checks look-ups, the lists of names and the bytes written
// back. Names are matched without regard to letter case, and the first of several equal sections
// or keys wins. Each table row also asks for the bytes again, so reading must not lose anything,
// not even what the reader cannot decode.
struct ValueCase {
    const char* what;
    std::string bytes;
    const wchar_t* section;
    const wchar_t* key;
    // When false, the caller's string must stay as it was.
    bool found;
    std::wstring value;
};

class ProfileValueTable : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ProfileValueTable, Reads) {
    const ValueCase& c = GetParam();
    const nkdm::ProfileText text = nkdm::ProfileText::Parse(c.bytes);
    // A marker that no row's file contains, so a miss that clears the string is noticed as well.
    std::wstring value = L"untouched";
    EXPECT_EQ(text.Value(c.section, c.key, value), c.found) << c.what;
    EXPECT_EQ(value, c.found ? c.value : std::wstring(L"untouched")) << c.what;
    // A rewrite without changes keeps every byte.
    EXPECT_EQ(text.Bytes(), c.bytes) << c.what;
}

// Sections of the same name are not merged: "only" stands in the second [a] and is not found.
// Quotes go only as a matching pair, and the blanks inside them stay. The value runs from the
// first '=' to the end of the line, so a URL may hold more of them. The row with bytes that are
// not UTF-8 looks for a missing key because its point is the comparison of bytes. The NUL row
// gives its length of 10, or the text would end after the a.
INSTANTIATE_TEST_SUITE_P(
    Raw, ProfileValueTable,
    ::testing::Values(
        ValueCase{"plain", "[A]\nk=v\n", L"A", L"k", true, L"v"},
        ValueCase{"names fold and trim", "[ Sms Setting ]\n  8Bit Code Page =  1252 \n", L"sms setting",
                  L"8BIT CODE PAGE", true, L"1252"},
        ValueCase{"first duplicate key counts", "[A]\nk=1\nK=2\n", L"A", L"k", true, L"1"},
        ValueCase{"first duplicate section counts", "[A]\nk=1\n[a]\nk=2\nonly=here\n", L"A", L"k", true, L"1"},
        ValueCase{"a key of a later duplicate section is not seen", "[A]\nk=1\n[a]\nonly=here\n", L"A", L"only", false,
                  L""},
        ValueCase{"one pair of quotes goes", "[A]\nk=\" x \"\nq='\"y\"'\n", L"A", L"k", true, L" x "},
        ValueCase{"unmatched quotes stay", "[A]\nk=\"x'\n", L"A", L"k", true, L"\"x'"},
        ValueCase{"value with '=' inside", "[A]\nurl=http://h/?a=b\n", L"A", L"url", true, L"http://h/?a=b"},
        ValueCase{"no '=' is a key without value", "[A]\nflag\n", L"A", L"flag", true, L""},
        ValueCase{"comment line is no key", "[A]\n;k=v\n", L"A", L";k", false, L""},
        ValueCase{"keys before any section belong to none", "k=v\n[A]\n", L"A", L"k", false, L""},
        ValueCase{"header without ']'", "[Broken\nk=v", L"Broken", L"k", true, L"v"},
        ValueCase{"CRLF and a lone CR", "[A]\r\nk=v\r\nj=w\r", L"A", L"j", true, L"w"},
        ValueCase{"BOM skipped and kept", "\xEF\xBB\xBF[A]\nk=v\n", L"A", L"k", true, L"v"},
        ValueCase{"bytes that are not UTF-8 survive", "[A]\nk=\xFF\xC3(\x80\n", L"A", L"missing", false, L""},
        ValueCase{"NUL inside a line is kept", std::string("[A]\nk=a\0b\n", 10), L"A", L"k", true,
                  std::wstring(L"a\0b", 3)},
        ValueCase{"empty file", "", L"A", L"k", false, L""}),
    [](const ::testing::TestParamInfo<ValueCase>& i) { return "Case" + std::to_string(i.index); });

TEST(ProfileTextLists, SectionsAndKeysOnceInTheirFirstSpelling) {
    const nkdm::ProfileText text = nkdm::ProfileText::Parse("[Main]\nName=1\nname=2\nB=3\n[main]\nC=4\n[Other]\n");
    EXPECT_EQ(text.SectionNames(), (Names{L"Main", L"Other"}));
    // "name" folds into "Name" and is listed once, and C is absent because it belongs to the
    // second [main].
    EXPECT_EQ(text.KeyNames(L"MAIN"), (Names{L"Name", L"B"}));
    // The lines, unlike the key names, keep duplicates.
    EXPECT_EQ(text.SectionLines(L"main"), (Names{L"Name=1", L"name=2", L"B=3"}));
    EXPECT_TRUE(text.KeyNames(L"none").empty());
}

TEST(ProfileTextLists, Utf16TextIsReadAndWrittenBackAsUtf16) {
    // FF FE is the byte order mark of little-endian UTF-16, so the loop below writes the low byte
    // of each unit first.
    std::string bytes = "\xFF\xFE";
    for (char16_t u : std::u16string(u"[S]\r\nk=\u20AC\r\n")) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    const nkdm::ProfileText text = nkdm::ProfileText::Parse(bytes + "\x41");   // an odd last byte
    std::wstring value;
    ASSERT_TRUE(text.Value(L"S", L"k", value));
    EXPECT_EQ(value, L"\u20AC");
    // The odd byte is not written back: the result equals the text without it, mark included.
    EXPECT_EQ(text.Bytes(), bytes);
}

}  // namespace
