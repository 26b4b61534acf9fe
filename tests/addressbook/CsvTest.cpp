// The contacts file's cells, lines, header and text, as tables over the pure codec.
#include "AddressbookFixture.h"

#include "addressbook/CsvCodec.h"
#include "addressbook/ExteriorFile.h"

#include <string>

namespace abtest {
namespace {

// Adds a key table whose columns are already set, so that line tests can parse contacts without a
// header of their own.
class CsvTest : public AddressbookTest {
protected:
    void SetUp() override
    {
        AddressbookTest::SetUp();
        // The keywords must be in the table before the header is parsed, since parsing matches
        // cells against them and stores the column found. Here Name becomes column 0 and E-mail
        // column 4.
        CsvResourceKeys(m_keys);
        ASSERT_TRUE(CsvParseHeader(L"Name,Mobile,Home,Office,E-mail", m_keys));
    }
    CsvKeyTable m_keys;
};

// The defaults let a table row name just its leading fields: {TRUE, L"Ann"} also demands that the
// four other texts are empty.
struct Parsed {
    BOOL ok = FALSE;
    CString name = L"", mobile = L"", home = L"", office = L"", email = L"";
};

// Copies the record's fields out even when the line is refused; callers look at ok before they
// compare the texts.
Parsed Parse(const CString& line, const CsvKeyTable& keys)
{
    CAddressRecord r;
    Parsed p;
    p.ok = CsvParseLine(line, keys, &r);
    p.name = r.GetName();
    p.mobile = r.GetNumberMobile();
    p.home = r.GetNumberHome();
    p.office = r.GetNumberOffice();
    p.email = r.GetEmail();
    return p;
}

TEST_F(CsvTest, ALineSplitsIntoItsCells)
{
    // Splitting leaves the outer quotes and the doubled inner ones in place, as unquoting is a
    // separate step. Commas and line breaks inside quotes don't cut. A trailing comma yields one
    // more empty cell, so "a,," has three, while a cell whose quote isn't closed is dropped and
    // the cells before it stay.
    const struct {
        const wchar_t* line;
        std::vector<CString> cells;
    } cases[] = {
        {L"a,b,c", {L"a", L"b", L"c"}},
        {L"\"Smith, John\",1", {L"\"Smith, John\"", L"1"}},
        {L"\"say \"\"hi\"\"\",2", {L"\"say \"\"hi\"\"\"", L"2"}},
        {L"\"one\r\ntwo\",3", {L"\"one\r\ntwo\"", L"3"}},
        {L"a,,", {L"a", L"", L""}},
        {L"a,\"open", {L"a"}},
        {L"\"open", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvSplitLine(c.line), c.cells) << CString(c.line).Utf8();
}

TEST_F(CsvTest, ALineBecomesTheContactItHolds)
{
    using namespace std::string_literals;
    // A bad field is emptied without losing the contact; only a missing name refuses the line. The
    // 33-digit number is dropped whole, not cut, while the 32-digit one is kept. "a b@c" is cut at
    // the blank to "a", which has no @, so the mail ends up empty. The leading apostrophe goes
    // from '=SUM(A1) because a formula sign follows it, but stays in "' quoted".
    const struct {
        std::wstring line;
        Parsed want;
    } cases[] = {
        {L"\"Smith, John\",\"123\"", {TRUE, L"Smith, John", L"123"}},
        {L"\"Say \"\"hi\"\"\",1", {TRUE, L"Say \"hi\"", L"1"}},
        {L"\"Two\r\nLines\",5", {TRUE, L"Two\r\nLines", L"5"}},
        {L"Bob,555,666,777,bob@example.org", {TRUE, L"Bob", L"555", L"666", L"777", L"bob@example.org"}},
        {L"Ann,\"123", {TRUE, L"Ann"}},
        {L"\"\",123", {FALSE}},
        {L",123", {FALSE}},
        {L"", {FALSE}},
        {L"Cleaned,(01) 23,12-3", {TRUE, L"Cleaned", L"0123"}},
        {L"Long,123456789012345678901234567890123,12345678901234567890123456789012",
         {TRUE, L"Long", L"", L"12345678901234567890123456789012"}},
        {L"Mail,,,,a b@c", {TRUE, L"Mail"}},
        {L"Mail2,,,,x@y.org trailing", {TRUE, L"Mail2", L"", L"", L"", L"x@y.org"}},
        {L"\"'=SUM(A1)\",1", {TRUE, L"=SUM(A1)", L"1"}},
        {L"' quoted,1", {TRUE, L"' quoted", L"1"}},
        // The record ends its texts at a NUL: a name that starts with one is no name.
        {L"\0Ann,123"s, {FALSE}},
        {L"\"\0\",123"s, {FALSE}},
        {L"Ann\0x,123"s, {TRUE, L"Ann", L"123"}},
    };
    for (const auto& c : cases) {
        const Parsed got = Parse(c.line, m_keys);
        const std::string what = CString(c.line).Utf8();
        EXPECT_EQ(got.ok, c.want.ok) << what;
        // A refused line has no contact to compare. If just one side is false, the check above has
        // already recorded the failure.
        if (!got.ok || !c.want.ok)
            continue;
        EXPECT_EQ(got.name, c.want.name) << what;
        EXPECT_EQ(got.mobile, c.want.mobile) << what;
        EXPECT_EQ(got.home, c.want.home) << what;
        EXPECT_EQ(got.office, c.want.office) << what;
        EXPECT_EQ(got.email, c.want.email) << what;
    }
    // A name column beyond the line's last cell skips the line.
    CsvKeyTable keys;
    CsvResourceKeys(keys);
    // This order puts the name in column 2. "123,456" fills only columns 0 and 1 and is refused,
    // whereas a third cell makes the line valid and the mobile number comes from column 0.
    ASSERT_TRUE(CsvParseHeader(L"Mobile,Home,Name", keys));
    EXPECT_FALSE(Parse(L"123,456", keys).ok);
    EXPECT_EQ(Parse(L"123,456,Zoe", keys).mobile, CString(L"123"));
}

TEST_F(CsvTest, NumbersAndAddressesAreCleaned)
{
    EXPECT_EQ(CsvCleanNumber(L"(01) 23"), CString(L"0123"));
    EXPECT_EQ(CsvCleanNumber(L"12-3"), CString(L"12-3"));
    // Blanks and brackets go, plus signs, digits and dashes stay. A dash therefore survives
    // cleaning, although the line test above shows that a contact parsed with "12-3" has an empty
    // home number.
    EXPECT_EQ(CsvCleanNumber(L" +49 (0) 30 "), CString(L"+49030"));
    // The address is cut at its first blank, not joined across it.
    EXPECT_EQ(CsvCleanEmail(L"a b@c"), CString(L"a"));
    EXPECT_EQ(CsvCleanEmail(L"x@y.org"), CString(L"x@y.org"));
    EXPECT_EQ(CsvTruncate(L"abcdef", 4), CString(L"abcd"));
    // U+1F600 takes two UTF-16 units, so this text counts four. A cut after three would split the
    // pair, so the whole character is left out.
    EXPECT_EQ(CsvTruncate(L"ab\U0001F600", 3), CString(L"ab"));
    // A keyword made of blanks comes out empty, and one longer than CSV_KEY_MAX is cut to that
    // length.
    EXPECT_EQ(CsvKeyword(L" "), CString());
    EXPECT_EQ(CsvKeyword(CString(std::wstring(200, L'k'))).GetLength(), CSV_KEY_MAX);
}

TEST_F(CsvTest, TheHeaderFindsItsColumnsByEveryKeywordOfBothLanguages)
{
    // Expected numbers are zero-based columns, with -1 for a field the header lacks. Case and
    // quotes don't matter to the match, but a leading blank does: " Mobile Phone" in the third row
    // isn't found. Without a name column the header is refused, whatever else it holds.
    const struct {
        const wchar_t* header;
        BOOL ok;
        int name, mobile, home, office, email;
    } cases[] = {
        {L"Full Name,Mobile Phone,Home Phone,Business Phone,E-mail Address", TRUE, 0, 1, 2, 3, 4},
        {L"\"E-MAIL\",\"NAME\",\"MOBILE\"", TRUE, 1, 2, -1, -1, 0},
        {L"Full Name, Mobile Phone", TRUE, 0, -1, -1, -1, -1},
        {L"\u59D3\u540D,\u624B\u673A,\u5BB6\u5EAD\u7535\u8BDD,\u529E\u516C\u7535\u8BDD,\u7535\u5B50\u90AE\u4EF6", TRUE, 0,
         1, 2, 3, 4},
        {L"Telephone,Email,Contact", TRUE, 2, -1, 0, -1, 1},
        {L"Mobile,Home", FALSE, -1, -1, -1, -1, -1},
        {L"", FALSE, -1, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        // Parsing writes the columns into the table, so each header gets a fresh one and can't
        // pass on what an earlier case found.
        CsvKeyTable keys;
        CsvResourceKeys(keys);
        const std::string what = CString(c.header).Utf8();
        EXPECT_EQ(CsvParseHeader(c.header, keys), c.ok) << what;
        if (!c.ok)
            continue;
        EXPECT_EQ(keys[CSV_FIELD_NAME].nColumn, c.name) << what;
        EXPECT_EQ(keys[CSV_FIELD_MOBILE].nColumn, c.mobile) << what;
        EXPECT_EQ(keys[CSV_FIELD_HOME].nColumn, c.home) << what;
        EXPECT_EQ(keys[CSV_FIELD_OFFICE].nColumn, c.office) << what;
        EXPECT_EQ(keys[CSV_FIELD_EMAIL].nColumn, c.email) << what;
    }
}

TEST_F(CsvTest, CellsReadBackAsWritten)
{
    // The values cover the characters that need quoting and the first characters that could make a
    // cell a formula. Those that begin with an apostrophe of their own are the hard ones: reading
    // back may remove the added guard, but not theirs.
    for (const wchar_t* value : {L"plain", L"Smith, John", L"say \"hi\"", L"two\r\nlines", L"=HYPERLINK(\"x\")",
                                 L"'=already", L"-5", L"+1", L"@home", L"'", L"''", L""}) {
        const CString cell = CsvQuoteCell(value, TRUE);
        EXPECT_EQ(CsvUnquoteCell(cell, TRUE), CString(value)) << CString(value).Utf8();
        // With a second cell appended, a count of two shows that commas, quotes and line breaks of
        // the value stay inside the first cell.
        EXPECT_EQ(CsvSplitLine(cell + L",x").size(), 2u) << CString(value).Utf8();
    }
    EXPECT_EQ(CsvQuoteCell(L"=1+2", TRUE), CString(L"\"'=1+2\""));
    // The second argument turns the apostrophe guard on. With FALSE a leading plus is written as
    // it is, so a phone number keeps its plain form.
    EXPECT_EQ(CsvQuoteCell(L"+4912345", FALSE), CString(L"\"+4912345\""));
    EXPECT_EQ(CsvQuoteCell(L"", TRUE), CString(L"\"\""));
}

// Takes the lines that are complete so far and stops at the first refusal, so it can be called
// again after more bytes are fed.
std::vector<CString> Lines(CCsvLineReader& reader)
{
    std::vector<CString> out;
    CString line;
    while (reader.NextLine(line))
        out.push_back(line);
    return out;
}

TEST_F(CsvTest, TheReaderCutsLinesAtCrLfOutsideQuotes)
{
    const std::string ansi = "Name,Mobile\r\n\"a\r\nb\",1\r\nlone\nlf,2\r\n\r\nlast";
    // Fed a byte at a time: line ends that fall between two blocks are still found.
    CCsvLineReader reader;
    std::vector<CString> lines;
    for (char c : ansi) {
        reader.Feed(reinterpret_cast<const BYTE*>(&c), 1);
        for (const CString& l : Lines(reader))
            lines.push_back(l);
    }
    // The text "last" has no line end after it, so it comes out only once the reader knows that no
    // more bytes follow.
    reader.Finish();
    for (const CString& l : Lines(reader))
        lines.push_back(l);
    // A lone line feed stays inside its line, a CR LF within quotes does too, and the blank line
    // is reported as an empty string instead of being skipped.
    const std::vector<CString> want = {L"Name,Mobile", L"\"a\r\nb\",1", L"lone\nlf,2", L"", L"last"};
    EXPECT_EQ(lines, want);
    EXPECT_FALSE(reader.IsUtf16());
    EXPECT_EQ(reader.ContentBytes(), ansi.size());
}

TEST_F(CsvTest, AFileWithAByteOrderMarkIsUtf16)
{
    const std::u16string text = u"\u59D3\u540D,Mobile\r\n\u5F20\u4E09,123\r\n";
    std::string bytes = "\xFF\xFE";
    // The low byte goes first, as the mark FF FE announces: U+59D3 becomes D3 59.
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    bytes += 'x';   // an odd last byte has no character
    CCsvLineReader reader;
    reader.Feed(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    reader.Finish();
    EXPECT_TRUE(reader.IsUtf16());
    // The two bytes of the mark aren't counted as content, but the odd last byte is.
    EXPECT_EQ(reader.ContentBytes(), bytes.size() - 2);
    const std::vector<CString> want = {L"\u59D3\u540D,Mobile", L"\u5F20\u4E09,123"};
    EXPECT_EQ(Lines(reader), want);

    // A file that holds the mark alone yields no line at all, not one empty line.
    CCsvLineReader markOnly;
    markOnly.Feed(reinterpret_cast<const BYTE*>("\xFF\xFE"), 2);
    markOnly.Finish();
    EXPECT_TRUE(Lines(markOnly).empty());
}

}  // namespace
}  // namespace abtest
