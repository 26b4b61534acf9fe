/*
 * Turns the cells of one list row into export text, then into the bytes for the file.
 * ExportLineText starts from the prefix and appends one field per cell in order, in the CSV or the
 * text form as its flag says. ExportLineBytes then encodes the finished line.
 */
#include "util/ExportLine.h"

CString ExportTextField(const CString& cell, const CString& separator) {
    CString out;
    for (int i = 0; i < cell.GetLength(); ++i) {
        wchar_t c = cell.GetAt(i);
        switch (c) {
        case L'\\': out += L"\\\\"; break;
        case L'\t': out += L"\\t"; break;
        case L'\r': out += L"\\r"; break;
        case L'\n': out += L"\\n"; break;
        default: out += c; break;
        }
    }
    out += separator;
    return out;
}

CString ExportCsvField(const CString& cell) {
    CString out(L'"');
    wchar_t first = cell.GetAt(0);
    // The apostrophe goes inside the quotes: =1+1 becomes "'=1+1", in the line.
    if (first == L'=' || first == L'+' || first == L'-' || first == L'@') out += L'\'';
    for (int i = 0; i < cell.GetLength(); ++i) {
        wchar_t c = cell.GetAt(i);
        if (c == L'"') out += L'"';
        out += c;
    }
    out += L"\",";
    return out;
}

CString ExportLineText(const CString& prefix, const std::vector<CString>& cells, bool csv, const CString& separator) {
    CString line = prefix;
    // The last field keeps its separator too.
    for (const CString& cell : cells) line += csv ? ExportCsvField(cell) : ExportTextField(cell, separator);
    line += L"\r\n";
    return line;
}

std::string ExportLineBytes(const CString& line, bool unicode) {
    if (!unicode) return line.Ansi();
    std::string bytes;
    std::u16string units = nkdm::WideToUtf16(line.str());
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        // Low byte first: 0x20AC is written as AC 20.
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}
