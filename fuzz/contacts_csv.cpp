// The contacts' CSV file: any bytes as the file, fed whole and in blocks of a size the
// first byte picks; both must give the same lines. The first non-empty line is the header,
// the others contacts. Every contact read, written as the export writes it and read again,
// must come back as it was; every line, quoted as a cell and unquoted, too.
#include "addressbook/CsvCodec.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <vector>

namespace {

// The keywords of the English resource texts, the export's header first.
void Keys(CsvKeyTable& keys)
{
    static const wchar_t* const kWords[CSV_FIELD_COUNT][3] = {
        {L"Name", L"Full Name", L"Contact"},
        {L"Mobile", L"Mobile Phone", L"Cell"},
        {L"Home", L"Home Phone", L"Telephone"},
        {L"Office", L"Business Phone", L"Work"},
        {L"E-mail", L"E-mail Address", L"Email"},
    };
    for (int f = 0; f < CSV_FIELD_COUNT; ++f) {
        keys[f].nField = static_cast<UINT>(f);
        keys[f].nColumn = -1;
        for (int k = 0; k < CSV_KEY_SLOTS; ++k)
            keys[f].szKey[k] = k < 3 ? CString(kWords[f][k]) : CString();
    }
}

std::vector<CString> ReadLines(const uint8_t* data, size_t size, size_t block, bool* utf16)
{
    CCsvLineReader reader;
    std::vector<CString> lines;
    CString line;
    for (size_t at = 0; at < size; at += block) {
        reader.Feed(data + at, size - at < block ? size - at : block);
        while (reader.NextLine(line))
            lines.push_back(line);
    }
    reader.Finish();
    while (reader.NextLine(line))
        lines.push_back(line);
    FUZZ_CHECK(reader.ContentBytes() == (reader.IsUtf16() ? size - 2 : size));
    *utf16 = reader.IsUtf16() != FALSE;
    return lines;
}

void CheckCells(const CString& line)
{
    // The cells are the line cut at commas; an unbalanced tail is all that is dropped.
    const std::vector<CString> cells = CsvSplitLine(line);
    CString joined;
    for (size_t i = 0; i < cells.size(); ++i)
        joined += (i > 0 ? L"," : L"") + cells[i];
    FUZZ_CHECK(line.Left(joined.GetLength()) == joined);

    for (BOOL neutralise : {FALSE, TRUE}) {
        const CString cell = CsvQuoteCell(line, neutralise);
        FUZZ_CHECK(CsvUnquoteCell(cell, neutralise) == line);
        FUZZ_CHECK(CsvSplitLine(cell + L",x").size() == 2);
    }
}

bool SameContact(const CAddressRecord& a, const CAddressRecord& b)
{
    return CString(a.GetName()) == b.GetName() && CString(a.GetNumberMobile()) == b.GetNumberMobile() &&
           CString(a.GetNumberHome()) == b.GetNumberHome() && CString(a.GetNumberOffice()) == b.GetNumberOffice() &&
           CString(a.GetEmail()) == b.GetEmail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool utf16 = false, utf16Blocks = false;
    const std::vector<CString> lines = ReadLines(data, size, size > 0 ? size : 1, &utf16);
    const size_t block = size > 0 ? data[0] % 7 + 1 : 1;
    FUZZ_CHECK(ReadLines(data, size, block, &utf16Blocks) == lines);
    FUZZ_CHECK(utf16Blocks == utf16);

    CsvKeyTable keys, exported;
    Keys(keys);
    Keys(exported);
    // The export's own header finds every column where the export puts it.
    CString exportHeader = CsvHeaderLine(exported);
    FUZZ_CHECK(exportHeader.Right(2) == L"\r\n");
    FUZZ_CHECK(CsvParseHeader(exportHeader.Left(exportHeader.GetLength() - 2), exported));
    for (int f = 0; f < CSV_FIELD_COUNT; ++f)
        FUZZ_CHECK(exported[f].nColumn == f);

    bool header = false;
    for (const CString& line : lines) {
        CheckCells(line);
        if (!header) {
            if (line.IsEmpty())
                continue;
            header = true;
            if (!CsvParseHeader(line, keys))
                return 0;
            FUZZ_CHECK(keys[CSV_FIELD_NAME].nColumn >= 0);
            continue;
        }
        CAddressRecord record;
        if (!CsvParseLine(line, keys, &record))
            continue;
        FUZZ_CHECK(record.GetName()[0] != 0);
        const CString written = CsvContactLine(record);
        FUZZ_CHECK(written.Right(2) == L"\r\n");
        CAddressRecord again;
        FUZZ_CHECK(CsvParseLine(written.Left(written.GetLength() - 2), exported, &again));
        FUZZ_CHECK(SameContact(record, again));
    }
    return 0;
}
