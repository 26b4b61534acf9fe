// The text and CSV export of lists: the input's cells (split at 0x1F) become
// a line of each form. A text line holds no line break inside and its fields
// read back as the cells; a CSV line reads back as the cells (a formula-like
// cell with its apostrophe); the bytes of both end the line.
#include "util/ExportLine.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<CString> TextFieldsBack(const CString& line, wchar_t separator) {
    std::vector<CString> cells;
    CString cell;
    for (int i = 0; i < line.GetLength(); ++i) {
        const wchar_t c = line[i];
        if (c == separator) {
            cells.push_back(cell);
            cell.Empty();
        } else if (c == L'\\' && i + 1 < line.GetLength()) {
            const wchar_t e = line[++i];
            cell += e == L't' ? L'\t' : e == L'r' ? L'\r' : e == L'n' ? L'\n' : e;
        } else {
            cell += c;
        }
    }
    FUZZ_CHECK(cell.IsEmpty());   // every field ends with the separator
    return cells;
}

std::vector<CString> CsvFieldsBack(const CString& line) {
    std::vector<CString> cells;
    int i = 0;
    while (i < line.GetLength()) {
        FUZZ_CHECK(line[i] == L'"');
        CString cell;
        for (++i;; ++i) {
            FUZZ_CHECK(i < line.GetLength());
            if (line[i] == L'"') {
                if (line[i + 1] == L'"') {
                    cell += L'"';
                    ++i;
                    continue;
                }
                break;
            }
            cell += line[i];
        }
        FUZZ_CHECK(line[i + 1] == L',');
        i += 2;
        cells.push_back(cell);
    }
    return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<CString> cells;
    std::string part;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0x1F) {
            cells.push_back(CString::FromUtf8(part));
            part.clear();
        } else {
            part += static_cast<char>(data[i]);
        }
    }

    const CString text = ExportLineText(L"", cells, false, L"\t");
    FUZZ_CHECK(text.Right(2) == CString(L"\r\n"));
    const CString textBody = text.Left(text.GetLength() - 2);
    FUZZ_CHECK(textBody.FindOneOf(L"\r\n") < 0);
    FUZZ_CHECK(TextFieldsBack(textBody, L'\t') == cells);

    const CString csv = ExportLineText(L"", cells, true, L"");
    FUZZ_CHECK(csv.Right(2) == CString(L"\r\n"));
    const std::vector<CString> back = CsvFieldsBack(csv.Left(csv.GetLength() - 2));
    FUZZ_CHECK(back.size() == cells.size());
    for (size_t k = 0; k < cells.size(); ++k) {
        const wchar_t first = cells[k].GetAt(0);
        const bool formula = first == L'=' || first == L'+' || first == L'-' || first == L'@';
        FUZZ_CHECK(back[k] == (formula ? CString(L"'") + cells[k] : cells[k]));
    }

    const std::string unicode = ExportLineBytes(text, true);
    FUZZ_CHECK(unicode.size() >= 4 && unicode.compare(unicode.size() - 4, 4, std::string("\r\0\n\0", 4)) == 0);
    const std::string ansi = ExportLineBytes(csv, false);
    FUZZ_CHECK(ansi.size() >= 2 && ansi.compare(ansi.size() - 2, 2, "\r\n") == 0);
    return 0;
}
