// The resource files' texts and picture kinds, from raw file bytes.
#include "ResMgr/ResFormat.h"
#include "ResMgr/ResText.h"

#include <win/profiletext.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Resolves resource texts out of INI text held in memory, and checks message formatting and
// picture kinds beside it. FileSource parses the bytes and offers the VALUE and FORMAT keys of a
// section as the two callbacks that ResolveResText asks for each id. A text's %s places are filled
// with the texts its FORMAT list names, which may have places and lists of their own. A
// ResTextWalk goes along to bound that work.
struct FileSource {
    explicit FileSource(const std::string& bytes) : file(nkdm::ProfileText::Parse(bytes)) {
        // Both callbacks hold this, so a FileSource must not be copied or moved: the copy would
        // still read through the first object.
        source.value = [this](const CString& id) { return Key(id, L"VALUE"); };
        source.format = [this](const CString& id) { return Key(id, L"FORMAT"); };
    }
    // A missing key and an empty value look the same to the resolver, since v stays empty in both
    // cases.
    CString Key(const CString& id, const wchar_t* key) const {
        std::wstring v;
        file.Value(id.GetString(), key, v);
        return CString(v.c_str());
    }
    CString Text(const wchar_t* id, ResTextWalk* out = nullptr) const {
        // A new walk for each call, so the budget used by one text does not shorten the next.
        ResTextWalk walk;
        const CString text = ResolveResText(id, source, walk);
        if (out != nullptr) *out = walk;
        return text;
    }
    nkdm::ProfileText file;
    ResTextSource source;
};

struct TextCase {
    const char* what;
    std::string file;
    const wchar_t* text;
};

class ResourceTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(ResourceTextTable, Resolves) {
    const TextCase& c = GetParam();
    EXPECT_EQ(FileSource(c.file).Text(L"A"), CString(c.text)) << c.what;
}

// Nested items resolve from the inside: C gives "c", B gives "(c)", A gives "<(c)>". In the loop
// row B points back to "a", which is A in another letter case, so B's place stays and the result
// is "ab%s". In the junk row the first id is everything up to the next %s:, "B junk", which does
// not exist, so only the second place is filled.
INSTANTIATE_TEST_SUITE_P(
    Raw, ResourceTextTable,
    ::testing::Values(
        TextCase{"plain", "[A]\nVALUE=Hello\n", L"Hello"},
        TextCase{"escapes", "[A]\nVALUE=one\\r\\ntwo\\t\n", L"one\r\ntwo\\t"},
        TextCase{"missing", "[B]\nVALUE=x\n", L""},
        TextCase{"items fill the places in order", "[A]\nVALUE=%s and %s\nFORMAT=%s:B %s:C\n[B]\nVALUE=b\n[C]\nVALUE=c\n",
                 L"b and c"},
        TextCase{"nested items", "[A]\nVALUE=<%s>\nFORMAT=%s:B\n[B]\nVALUE=(%s)\nFORMAT=%s:C\n[C]\nVALUE=c\n", L"<(c)>"},
        TextCase{"an item's own %s is not filled again", "[A]\nVALUE=%s|%s\nFORMAT=%s:B%s:C\n[B]\nVALUE=%s\n[C]\nVALUE=c\n",
                 L"%s|c"},
        TextCase{"a missing item keeps its place", "[A]\nVALUE=a %s\nFORMAT=%s:NONE\n", L"a %s"},
        TextCase{"more items than places", "[A]\nVALUE=%s\nFORMAT=%s:B%s:B%s:B\n[B]\nVALUE=b\n", L"b"},
        TextCase{"a list that is no items", "[A]\nVALUE=%s %s\nFORMAT=junk %s:B\n[B]\nVALUE=b\n", L"%s %s"},
        TextCase{"an item runs to the next item", "[A]\nVALUE=%s %s\nFORMAT=%s:B junk %s:B\n[B]\nVALUE=b\n",
                 L"%s b"},
        TextCase{"a text that refers to itself", "[A]\nVALUE=me %s\nFORMAT=%s:A\n", L"me %s"},
        TextCase{"a loop through another", "[A]\nVALUE=a%s\nFORMAT=%s:B\n[B]\nVALUE=b%s\nFORMAT=%s:a\n", L"ab%s"}),
    [](const ::testing::TestParamInfo<TextCase>& i) { return "Case" + std::to_string(i.index); });

TEST(ResourceTextWalk, ItemsThatFanOutOnEveryLevelStopAtTheBudget) {
    // Four items on each of seventeen levels would be 4^16 look-ups.
    std::string file;
    for (int i = 0; i < 17; ++i) {
        const std::string next = "%s:L" + std::to_string(i + 1);
        // Each level names the next one four times, and the last names a section that does not
        // exist.
        file += "[L" + std::to_string(i) + "]\nVALUE=%s%s%s%s\nFORMAT=" + next + next + next + next + "\n";
    }
    ResTextWalk walk;
    const CString text = FileSource(file).Text(L"L0", &walk);
    EXPECT_EQ(walk.budget, 0);
    EXPECT_FALSE(walk.overBudget.empty());
    // Each text has four places of two characters, so 8 at most are left of it; the budget allows
    // kItemBudget items, and the one more is the top text.
    EXPECT_LE(text.GetLength(), 4 * 2 * (ResTextWalk::kItemBudget + 1));
}

TEST(ResourceTextTableFormat, ConversionsFromTheFileTakeOnlyMatchingArguments) {
    // The arguments are always 3 and then "x". A conversion that does not fit the next argument
    // stays as text and uses none up, so "%s %d" gives "%s 3". %n, a * width and a huge width are
    // never carried out.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"%d of %s", L"3 of x"},     {L"%s %d", L"%s 3"},         {L"%n %d", L"%n 3"},
        {L"%*d %s", L"%*d %s"},       {L"%99999d", L"%99999d"},    {L"100%%", L"100%"},
        {L"%", L"%"},                 {L"%-4d|%5.1s|", L"3   |    x|"}, {L"%I64d", L"3"},
    };
    for (auto [format, expected] : cases)
        EXPECT_EQ(ResFormat(format, {CResArg(3), CResArg(L"x")}), CString(expected)) << format;
}

TEST(ResourceTextTableImages, KindBySuffix) {
    // 0 is a bitmap, 1 an icon and -1 anything else. Only the last letters count, after trailing
    // blanks are cut, so a bare "bmp" passes without a dot.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"res/a.bmp", 0}, {L"RES\\A.BMP  ", 0}, {L"a.ico", 1}, {L"a.png", -1}, {L"", -1}, {L"bmp", 0},
    };
    for (auto [path, kind] : cases) EXPECT_EQ(ResImageKind(path), kind) << path;
}

}  // namespace
