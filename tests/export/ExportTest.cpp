/*
 * Exports a real list control to files and reads them back with small parsers of its own, so that
 * what is compared is the content a reader would recover. Each fixture test fills a four-column
 * list, picks columns on a CExportHandle, exports into a temporary folder and checks the bytes,
 * the parsed rows or the error text. The text form is UTF-16 with escaped cells, the
 * comma-separated form UTF-8 with quoted ones. The rest covers the column choice, exports that
 * fail before or during writing, and the functions that format a single field.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ui/app.h>
#include <ui/controls.h>
#include <ui/wnd.h>

#include "ResMgr/ResMgr.h"
#include "TempDir.h"
#include "common/SysInfo.h"
#include "util/ExportHandle.h"
#include "util/ExportLine.h"

namespace {

using Rows = std::vector<std::vector<std::wstring>>;

// Binary mode keeps CR LF and the byte-order mark as written. A file that cannot be opened gives
// an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Joins byte pairs, low byte first: 60 4F becomes 0x4F60. The casts to unsigned char matter, since
// a signed E9 would spread into the high byte and give FFE9. An odd last byte is dropped.
std::wstring FromUtf16Le(const std::string& bytes) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return nkdm::Utf16ToWide(units);
}

// Text form: lines end with CR LF, every field ends with the separator, cells are escaped.
Rows ParseText(const std::wstring& text, wchar_t sep) {
    Rows rows;
    size_t pos = 0;
    while (pos < text.size()) {
        // The first CR LF is taken as the end of the row, which works only because line breaks
        // inside cells are escaped.
        size_t end = text.find(L"\r\n", pos);
        EXPECT_NE(end, std::wstring::npos);
        if (end == std::wstring::npos) break;
        std::vector<std::wstring> cells;
        std::wstring cell;
        for (size_t i = pos; i < end; ++i) {
            wchar_t c = text[i];
            if (c == sep) {
                cells.push_back(cell);
                cell.clear();
            } else if (c == L'\\' && i + 1 < end) {
                wchar_t e = text[++i];
                // After a backslash, t, r and n give control characters and any other character
                // stands for itself. So two backslashes followed by n read as one backslash and
                // the letter n, not as a line break.
                cell += e == L't' ? L'\t' : e == L'r' ? L'\r' : e == L'n' ? L'\n' : e;
            } else {
                EXPECT_NE(c, L'\r');
                EXPECT_NE(c, L'\n');
                cell += c;
            }
        }
        EXPECT_TRUE(cell.empty()) << "line does not end with the separator";
        rows.push_back(cells);
        pos = end + 2;
    }
    return rows;
}

// Comma-separated form as a spreadsheet reads it; a leading apostrophe marks text.
Rows ParseCsv(const std::wstring& text) {
    // A cell is closed by its comma and a row by a CR LF outside quotes; line breaks inside quotes
    // are taken by the inner loop as part of the cell. For example, "Ann ""A"" Lee", gives Ann "A"
    // Lee.
    Rows rows;
    std::vector<std::wstring> cells;
    std::wstring cell;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == L'"') {
            ++i;
            while (i < text.size()) {
                // A doubled quote must be tested before a single one, which would end the cell too
                // early.
                if (text[i] == L'"' && i + 1 < text.size() && text[i + 1] == L'"') {
                    cell += L'"';
                    i += 2;
                } else if (text[i] == L'"') {
                    ++i;
                    break;
                } else {
                    cell += text[i++];
                }
            }
        } else if (text[i] == L',') {
            // Only one apostrophe is removed, so '-3 becomes -3 again and compares equal to the
            // list's text.
            if (!cell.empty() && cell[0] == L'\'') cell.erase(0, 1);
            cells.push_back(cell);
            cell.clear();
            ++i;
        } else if (text.compare(i, 2, L"\r\n") == 0) {
            EXPECT_TRUE(cell.empty()) << "line does not end with a comma";
            rows.push_back(cells);
            cells.clear();
            i += 2;
        } else {
            ADD_FAILURE() << "text outside quotes";
            // The character is still consumed after the failure, so the loop always moves on.
            cell += text[i++];
        }
    }
    // Anything left over means that the last row did not end with CR LF.
    EXPECT_TRUE(cells.empty() && cell.empty());
    return rows;
}

// Texts of the resource manager from a folder of the test's own.
const char kFileError[] = "The file could not be read or written.";

void UseTestTexts() {
    // Set up once per process and never deleted, so the folder stays there for the shared resource
    // manager.
    static TempDir* dir = nullptr;
    if (dir) return;
    dir = new TempDir;
    dir->Write("sysrest.dat", std::string("[QVIDS_ADRBK_ERROR_FILE]\nVALUE=") + kFileError +
                                  "\n[QVIDS_FILE_INUSE]\nVALUE=The file \"%s\" is in use.\n");
    // The folder is set before the manager is first asked for here, so that it comes up on these
    // texts.
    CSysInfo::SetAppDir(dir->WDir());
    CResMgr::Instance();
}

class ListExport : public ::testing::Test {
protected:
    void SetUp() override {
        AfxUiInit();
        UseTestTexts();
        ASSERT_TRUE(m_host.CreateEx(0, WC_STATIC, _T("host"), WS_POPUP, 0, 0, 400, 200, nullptr, nullptr));
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &m_host, 1));
        const wchar_t* headers[] = {L"Sender", L"Text", L"Time", L"Box"};
        for (int c = 0; c < 4; ++c) m_list.InsertColumn(c, headers[c]);
    }
    // Appends a row; cells needs at least one element, as the first is the item's own text and the
    // others are its subitems.
    void AddRow(const std::vector<std::wstring>& cells, bool selected) {
        int row = m_list.InsertItem(m_list.GetItemCount(), cells[0].c_str());
        for (int c = 1; c < static_cast<int>(cells.size()); ++c) m_list.SetItemText(row, c, cells[c].c_str());
        if (selected) m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }

    CWnd m_host;
    CListCtrl m_list;
    TempDir m_dir;
};

// Each row tests one kind of trouble: a leading plus sign; quotes, commas and semicolons; line
// breaks, a tab and a literal backslash before n; and cells that start like formulas beside text
// outside ASCII.
const Rows kRows = {
    {L"+4412345", L"plain text", L"2007-01-01 10:00:00", L"Inbox"},
    {L"Ann \"A\" Lee", L"one, two; three", L"2007-01-02 11:00:00", L"Outbox"},
    {L"Bob", L"line one\r\nline two\tcol\\n", L"2007-01-03 12:00:00", L"Inbox"},
    {L"=HYPERLINK(\"x\")", L"@SUM(A1)", L"-3", L"你好"},
};

TEST_F(ListExport, TextRoundTrip) {
    for (size_t i = 0; i < kRows.size(); ++i) AddRow(kRows[i], true);
    // An unselected row, which must not appear in the file.
    AddRow({L"not", L"selected", L"x", L"y"}, false);
    CExportHandle ex(&m_list);
    ex.AddColumn(-1);
    ASSERT_TRUE(ex.Export(m_dir.WFile("out.txt"), _T(""), _T("\t"), 0, LVNI_SELECTED));
    std::string bytes = ReadBytes(m_dir.File("out.txt"));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    // The length is given because the literal contains zero bytes. The file must end with CR LF in
    // UTF-16, with nothing after it.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
    Rows got = ParseText(FromUtf16Le(bytes.substr(2)), L'\t');
    Rows want = {{L"Sender", L"Text", L"Time", L"Box"}};
    want.insert(want.end(), kRows.begin(), kRows.end());
    EXPECT_EQ(got, want);
}

TEST_F(ListExport, CsvRoundTripQuotesAndNeutralisesFormulas) {
    for (auto& r : kRows) AddRow(r, true);
    CExportHandle ex(&m_list);
    ex.AddColumn(-1);
    // The extension selects the comma-separated form, in capitals too, and the tab passed as
    // separator is then not used.
    ASSERT_TRUE(ex.Export(m_dir.WFile("OUT.CSV"), _T(""), _T("\t"), 0, LVNI_SELECTED));
    std::string bytes = ReadBytes(m_dir.File("OUT.CSV"));
    EXPECT_EQ(bytes.rfind("\"Sender\",\"Text\",\"Time\",\"Box\",\r\n", 0), 0u);   // no byte-order mark
    EXPECT_NE(bytes.find("\"Ann \"\"A\"\" Lee\","), std::string::npos);
    // Cells starting with +, =, @ or - get an apostrophe inside the quotes so that a spreadsheet
    // takes them as text. This includes the plain number -3.
    for (const char* cell : {"\"'+4412345\"", "\"'=HYPERLINK(\"\"x\"\")\"", "\"'@SUM(A1)\"", "\"'-3\""})
        EXPECT_NE(bytes.find(cell), std::string::npos) << cell;
    Rows got = ParseCsv(nkdm::Utf8ToWide(bytes));
    Rows want = {{L"Sender", L"Text", L"Time", L"Box"}};
    want.insert(want.end(), kRows.begin(), kRows.end());
    EXPECT_EQ(got, want);
}

TEST_F(ListExport, NoItemWithFlagsGivesHeaderOnly) {
    AddRow(kRows[0], false);
    CExportHandle ex(&m_list);
    ex.AddColumn(-1);
    ex.RemoveColumn(0);
    // Having no matching row is not an error: the export succeeds and writes the header of the
    // remaining columns.
    ASSERT_TRUE(ex.Export(m_dir.WFile("h.csv"), _T(""), _T("\t"), 0, LVNI_SELECTED));
    EXPECT_EQ(ReadBytes(m_dir.File("h.csv")), "\"Text\",\"Time\",\"Box\",\r\n");
}

TEST_F(ListExport, ColumnChoiceStaysSorted) {
    CExportHandle ex(&m_list);
    ex.AddColumn(3);
    ex.AddColumn(1);
    // Adding a column twice has no effect, and the order of the calls does not matter. Removing
    // one that was not chosen, as with 2 below, is ignored, and -1 stands for all columns.
    ex.AddColumn(3);
    EXPECT_EQ(ex.GetColumns(), (std::vector<UINT>{1, 3}));
    ex.RemoveColumn(2);
    ex.RemoveColumn(3);
    EXPECT_EQ(ex.GetColumns(), (std::vector<UINT>{1}));
    ex.AddColumn(-1);
    EXPECT_EQ(ex.GetColumns(), (std::vector<UINT>{0, 1, 2, 3}));
    ex.RemoveColumn(-1);
    EXPECT_TRUE(ex.GetColumns().empty());
}

TEST_F(ListExport, OpenFailureReportsFileError) {
    CExportHandle ex(&m_list);
    ex.AddColumn(-1);
    // Missing folders are not created; the export fails with the file error.
    EXPECT_FALSE(ex.Export(m_dir.WFile("no/such/folder/out.txt"), _T(""), _T("\t"), 0, LVNI_SELECTED));
    EXPECT_EQ(ex.GetErrorText(), CString(kFileError));
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted for comparison.
    std::sort(names.begin(), names.end());
    return names;
}

// Files of this process may not grow past the limit while it lives; a write beyond it fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The signal is ignored before the limit is set, since by default it would end the
        // process; ignored, the write just returns an error.
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit lim = m_old;
        // Only the soft limit is lowered, so the destructor can raise it again without special
        // rights.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(ListExport, AFailedWriteLeavesTheOldFileWholeAndNothingBesideIt) {
    const std::string old = "an older export\r\n";
    m_dir.Write("out.txt", old);
    for (int i = 0; i < 400; ++i) AddRow(kRows[1], true);
    CExportHandle ex(&m_list);
    ex.AddColumn(-1);
    {
        // The limit lasts to the end of this block, so the checks after it run without it.
        FileSizeLimit limit(4096);   // the rows need about 50 KB
        EXPECT_FALSE(ex.Export(m_dir.WFile("out.txt"), _T(""), _T("\t"), 0, LVNI_SELECTED));
    }
    EXPECT_EQ(ex.GetErrorText(), CString(kFileError));
    EXPECT_EQ(ReadBytes(m_dir.File("out.txt")), old);
    // out.txt must be the only name left, so no temporary file remains after the failure.
    EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"out.txt"}));

    // A first export that fails leaves no empty or partial file.
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(ex.Export(m_dir.WFile("new.csv"), _T(""), _T("\t"), 0, LVNI_SELECTED));
    }
    EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"out.txt"}));

    // Without the limit the same export replaces the old file.
    ASSERT_TRUE(ex.Export(m_dir.WFile("out.txt"), _T(""), _T("\t"), 0, LVNI_SELECTED));
    // Each row has 51 characters of text, 4 tabs and CR LF, which is 57 characters or 114 bytes;
    // 400 rows make 45600 bytes, so more than 40000 means that the rows were all written.
    EXPECT_GT(ReadBytes(m_dir.File("out.txt")).size(), 40000u);
    EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"out.txt"}));
}

TEST_F(ListExport, AFolderIsNoExportFile) {
    CExportHandle ex(&m_list);
    ex.AddColumn(-1);
    // An empty name gives the path of the folder itself, which cannot be written as a file.
    EXPECT_FALSE(ex.Export(m_dir.WFile(""), _T(""), _T("\t"), 0, LVNI_SELECTED));
    EXPECT_EQ(ex.GetErrorText(), CString(kFileError));
    EXPECT_TRUE(FolderNames(m_dir.Path()).empty());
}

// An empty cell still gets its quotes and comma. In 1-2 the minus is not the first character, so
// no apostrophe is added. In the text form the tab and the backslash are escaped, and a real tab
// closes the field.
TEST(ExportFields, Forms) {
    EXPECT_EQ(ExportCsvField(_T("a\"b")), CString(_T("\"a\"\"b\",")));
    EXPECT_EQ(ExportCsvField(_T("")), CString(_T("\"\",")));
    EXPECT_EQ(ExportCsvField(_T("1-2")), CString(_T("\"1-2\",")));
    EXPECT_EQ(ExportTextField(_T("a\tb\\"), _T("\t")), CString(_T("a\\tb\\\\\t")));
}

}  // namespace
