// The text and CSV lines of a list export, from raw cells.
#include "util/ExportLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns rows of cells into export lines and then into file bytes. Each row is checked in both
// forms, tab-separated text and CSV, since the two protect the same characters in different ways.
// Every cell, the last included, is followed by a separator, and the line ends with CRLF.
struct LineCase {
    const char* what;
    std::vector<CString> cells;
    const wchar_t* text;   // with a tab as the separator
    const wchar_t* csv;
};

class ListExportTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(ListExportTable, Lines) {
    const LineCase& c = GetParam();
    EXPECT_EQ(ExportLineText(L"", c.cells, false, L"\t"), CString(c.text)) << c.what;
    // The CSV form puts in its commas even though the separator given here is empty.
    EXPECT_EQ(ExportLineText(L"", c.cells, true, L""), CString(c.csv)) << c.what;
}

// CSV puts an apostrophe before a cell that starts with =, +, - or @, so a spreadsheet takes it as
// text; "a=b" stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Raw, ListExportTable,
    ::testing::Values(
        LineCase{"plain", {L"Anna", L"+4912345"}, L"Anna\t+4912345\t\r\n", L"\"Anna\",\"'+4912345\",\r\n"},
        LineCase{"quotes doubled", {L"say \"hi\""}, L"say \"hi\"\t\r\n", L"\"say \"\"hi\"\"\",\r\n"},
        LineCase{"line breaks and tabs escaped in text, kept inside quotes",
                 {L"a\r\nb\tc\\d"}, L"a\\r\\nb\\tc\\\\d\t\r\n", L"\"a\r\nb\tc\\d\",\r\n"},
        LineCase{"formula starts", {L"=1+1", L"-2", L"@x", L"a=b"}, L"=1+1\t-2\t@x\ta=b\t\r\n",
                 L"\"'=1+1\",\"'-2\",\"'@x\",\"a=b\",\r\n"},
        LineCase{"empty cells", {L"", L""}, L"\t\t\r\n", L"\"\",\"\",\r\n"},
        LineCase{"no cells", {}, L"\r\n", L"\r\n"}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return "Case" + std::to_string(i.index); });

TEST(ListExportBytes, Utf16TextWithItsLineEnd) {
    // Four UTF-16 units, low byte first, give eight bytes, with no byte order mark.
    const std::string bytes = ExportLineBytes(L"\u20ACx\r\n", true);
    EXPECT_EQ(bytes, std::string("\xAC\x20x\0\r\0\n\0", 8));
}

TEST(ListExportBytes, ANulInACellDoesNotCutTheRowOff) {
    // The length is passed twice because both string types would otherwise stop at the NUL.
    const CString line = ExportLineText(L"", {CString(std::wstring(L"a\0b", 3).c_str(), 3), L"next"}, true, L"");
    const std::string bytes = ExportLineBytes(line, false);
    EXPECT_EQ(bytes, std::string("\"a\0b\",\"next\",\r\n", 15));
}

}  // namespace
