/*
 * Turns contacts into CSV text and back, and cuts a file's bytes into lines. On the way in, bytes
 * go through Feed and NextLine, the header line through CsvParseHeader, which notes a column for
 * each field in the key table, and later lines through CsvParseLine, which reads the cells at
 * those columns into a record. Without a parsed header the columns are -1, the name reads as empty
 * and the line is refused. On the way out, CsvHeaderLine and CsvContactLine build lines in one
 * fixed field order. The reader keeps its scan position and quote state between calls, so blocks
 * may end anywhere.
 */
#include "addressbook/CsvCodec.h"

#include <cstring>

namespace {

bool IsFormulaStart(wchar_t c)
{
    return c == L'=' || c == L'+' || c == L'-' || c == L'@';
}

// Apostrophes, then a character a spreadsheet takes as the start of a formula.
bool LooksLikeFormula(const CString& text)
{
    // Apostrophes are skipped so that a text such as '=1 also gets one more on export; otherwise
    // the import would take off the contact's own.
    int i = 0;
    while (i < text.GetLength() && text[i] == L'\'')
        ++i;
    return i < text.GetLength() && IsFormulaStart(text[i]);
}

int Utf16Units(wchar_t c)
{
    return static_cast<unsigned long>(c) > 0xFFFF ? 2 : 1;
}

CString Lower(CString text)
{
    text.MakeLower();
    return text;
}

// The record keeps terminated texts: what follows a NUL never reaches it.
CString BeforeNul(const CString& text)
{
    const int nul = text.Find(L'\0');
    return nul < 0 ? text : text.Left(nul);
}

// A column of -1 (no such heading) and a line with too few cells both read as an empty text.
CString CellAt(const std::vector<CString>& cells, int column)
{
    return column >= 0 && column < static_cast<int>(cells.size()) ? cells[column] : CString();
}

BOOL SetNumberField(CAddressRecord* record, int field, const CString& number)
{
    switch (field) {
    case CSV_FIELD_MOBILE: return record->SetNumberMobile(number);
    case CSV_FIELD_HOME: return record->SetNumberHome(number);
    default: return record->SetNumberOffice(number);
    }
}

}  // namespace

CString CsvKeyword(const CString& resourceText)
{
    // CsvParseHeader skips empty slots, while a blank left in one would be looked for as a
    // heading.
    if (resourceText == L" ")
        return CString();
    return resourceText.Left(CSV_KEY_MAX);
}

CString CsvQuoteCell(const CString& value, BOOL neutralise)
{
    CString text = value;
    // Tested before the quotes go on, since afterwards the text starts with a double quote and
    // would not match. Example: =1+"a" becomes '=1+"a" and then "'=1+""a""".
    if (neutralise && LooksLikeFormula(text))
        text = L"'" + text;
    text.Replace(L"\"", L"\"\"");
    return L"\"" + text + L"\"";
}

CString CsvUnquoteCell(const CString& cell, BOOL neutralised)
{
    CString text = cell;
    if (!text.IsEmpty() && text[0] == L'"')
        text = text.Mid(1);
    if (!text.IsEmpty() && text[text.GetLength() - 1] == L'"')
        text = text.Left(text.GetLength() - 1);
    text.Replace(L"\"\"", L"\"");
    // The same test as on export decides: '=1 loses its apostrophe, while 'tis keeps it because no
    // formula character follows.
    if (neutralised && text.GetLength() > 1 && text[0] == L'\'' && LooksLikeFormula(text))
        text = text.Mid(1);
    return text;
}

std::vector<CString> CsvSplitLine(const CString& line)
{
    std::vector<CString> cells;
    const std::wstring& s = line.str();
    size_t start = 0;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        // A doubled quote flips the state twice and so changes nothing: "a,""b""",c gives two
        // cells. They keep their quotes for CsvUnquoteCell.
        if (s[i] == L'"')
            quoted = !quoted;
        else if (s[i] == L',' && !quoted) {
            cells.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last cell ends at the end of the line when its quotes are balanced.
    if (!quoted)
        cells.emplace_back(s.substr(start));
    return cells;
}

CString CsvCleanNumber(const CString& number)
{
    CString out;
    for (int i = 0; i < number.GetLength(); ++i) {
        const wchar_t c = number[i];
        if (c != L' ' && c != L'(' && c != L')')
            out += c;
    }
    return out;
}

CString CsvCleanEmail(const CString& email)
{
    const int blank = email.Find(L' ');
    return blank < 0 ? email : email.Left(blank);
}

CString CsvTruncate(const CString& text, int units)
{
    int used = 0, i = 0;
    for (; i < text.GetLength(); ++i) {
        const int n = Utf16Units(text[i]);
        // Stops before the character that would pass the limit. With 3 units, two plain characters
        // and one above 0xFFFF, used is 2, 2 + 2 exceeds 3, and the first two are kept.
        if (used + n > units)
            break;
        used += n;
    }
    return text.Left(i);
}

BOOL CsvParseHeader(const CString& line, CsvKeyTable& keys)
{
    // Cleared before anything can fail, so no column of an earlier header survives.
    for (SCsvFieldKey& key : keys)
        key.nColumn = -1;
    if (line.IsEmpty())
        return FALSE;
    // Header cells are cut at every comma; headings hold none.
    std::vector<CString> cells;
    const std::wstring& s = line.str();
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        // The index runs one past the text so that the last cell, which no comma follows, is cut
        // as well.
        if (i == s.size() || s[i] == L',') {
            CString cell(s.substr(start, i - start));
            cell.Trim(L'"');
            cells.push_back(Lower(cell));
            start = i + 1;
        }
    }
    for (SCsvFieldKey& key : keys) {
        // Slot order goes before column order: a match of the first keyword in column 4 wins over
        // a match of the second in column 1. Among equal headings the leftmost is taken.
        for (const CString& keyword : key.szKey) {
            if (keyword.IsEmpty())
                continue;
            const CString lower = Lower(keyword);
            for (size_t c = 0; c < cells.size() && key.nColumn < 0; ++c)
                if (cells[c] == lower)
                    key.nColumn = static_cast<int>(c);
            if (key.nColumn >= 0)
                break;
        }
    }
    return keys[CSV_FIELD_NAME].nColumn >= 0 ? TRUE : FALSE;
}

BOOL CsvParseLine(const CString& line, const CsvKeyTable& keys, CAddressRecord* record)
{
    if (line.IsEmpty() || record == nullptr)
        return FALSE;
    const std::vector<CString> cells = CsvSplitLine(line);
    if (cells.empty())
        return FALSE;
    for (const SCsvFieldKey& key : keys) {
        const CString cell = CellAt(cells, key.nColumn);
        switch (key.nField) {
        case CSV_FIELD_NAME: {
            // The cut at the NUL comes before the test for emptiness, so a name that begins with a
            // NUL counts as missing.
            const CString name = BeforeNul(CsvUnquoteCell(cell, TRUE));
            if (name.IsEmpty() || !record->SetName(CsvTruncate(name, ADDRESS_NAME_MAX)))
                return FALSE;
            break;
        }
        case CSV_FIELD_MOBILE:
        case CSV_FIELD_HOME:
        case CSV_FIELD_OFFICE: {
            const CString number = CsvCleanNumber(CsvUnquoteCell(cell, FALSE));
            // A longer number would be another number once cut: it is left out.
            if (!number.IsEmpty() && number.GetLength() <= ADDRESS_NUMBER_MAX)
                SetNumberField(record, static_cast<int>(key.nField), number);
            break;
        }
        case CSV_FIELD_EMAIL: {
            const CString email = CsvCleanEmail(CsvUnquoteCell(cell, TRUE));
            if (!email.IsEmpty())
                record->SetEmail(CsvTruncate(email, ADDRESS_EMAIL_MAX));
            break;
        }
        default: break;
        }
    }
    return TRUE;
}

CString CsvHeaderLine(const CsvKeyTable& keys)
{
    CString line;
    for (int f = 0; f < CSV_FIELD_COUNT; ++f) {
        if (f > 0)
            line += L",";
        // Slot 0 is one of the keywords CsvParseHeader looks for, so a heading written from it is
        // found again on import.
        line += CsvQuoteCell(keys[f].szKey[0], FALSE);
    }
    return line + L"\r\n";
}

CString CsvContactLine(const CAddressRecord& record)
{
    // The cells must keep the order of ECsvField, which CsvHeaderLine follows. The flags match
    // those CsvParseLine unquotes with; a change on one side needs the other.
    return CsvQuoteCell(record.GetName(), TRUE) + L"," + CsvQuoteCell(record.GetNumberMobile(), FALSE) + L"," +
           CsvQuoteCell(record.GetNumberHome(), FALSE) + L"," + CsvQuoteCell(record.GetNumberOffice(), FALSE) + L"," +
           CsvQuoteCell(record.GetEmail(), TRUE) + L"\r\n";
}

void CCsvLineReader::Feed(const BYTE* data, size_t size)
{
    if (data == nullptr || size == 0 || m_finished)
        return;
    m_pending.append(reinterpret_cast<const char*>(data), size);
    m_fed += size;
    // The byte-order mark can be judged only with two bytes at hand; until then NextLine returns
    // nothing unless Finish has been called.
    if (!m_started && m_pending.size() >= 2) {
        m_started = TRUE;
        if (static_cast<BYTE>(m_pending[0]) == 0xFF && static_cast<BYTE>(m_pending[1]) == 0xFE) {
            m_utf16 = TRUE;
            m_pending.erase(0, 2);
        }
    }
    m_content = m_utf16 ? m_fed - 2 : m_fed;
}

void CCsvLineReader::Finish()
{
    m_started = TRUE;
    m_finished = TRUE;
}

BOOL CCsvLineReader::TakeLine(size_t end, size_t skip, CString& line)
{
    const std::string bytes = m_pending.substr(0, end);
    m_pending.erase(0, end + skip);
    // The next line now starts at the front of the buffer, outside quotes, so both scan states
    // start over.
    m_scan = 0;
    m_quoted = false;
    if (!m_utf16) {
        line = CString(bytes.c_str(), static_cast<int>(bytes.size()));
        return TRUE;
    }
    std::u16string units(bytes.size() / 2, u'\0');
    // Low byte first, whatever the byte order of the machine: 2D 4E gives 0x4E2D.
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<BYTE>(bytes[2 * i]) | (static_cast<BYTE>(bytes[2 * i + 1]) << 8));
    line = CString(units.c_str(), static_cast<int>(units.size()));
    return TRUE;
}

BOOL CCsvLineReader::NextLine(CString& line)
{
    if (!m_started)
        return FALSE;
    const size_t unit = m_utf16 ? 2 : 1;
    auto at = [&](size_t i) -> unsigned {
        if (!m_utf16)
            return static_cast<BYTE>(m_pending[i]);
        return static_cast<BYTE>(m_pending[i]) | (static_cast<BYTE>(m_pending[i + 1]) << 8);
    };
    // Goes on where the last call stopped, so bytes already seen do not flip the quote state
    // twice. A CR at the end of the buffer leaves m_scan on it, to be looked at again.
    for (; m_scan + unit <= m_pending.size(); m_scan += unit) {
        const unsigned c = at(m_scan);
        if (c == '"') {
            m_quoted = !m_quoted;
        } else if (c == '\r' && !m_quoted) {
            if (m_scan + 2 * unit > m_pending.size())
                break;   // its LF may come with the next block
            if (at(m_scan + unit) == '\n')
                return TakeLine(m_scan, 2 * unit, line);
        }
    }
    if (m_finished && !m_pending.empty()) {
        // An odd last byte of UTF-16 text has no character.
        const size_t whole = m_pending.size() - m_pending.size() % unit;
        if (whole == 0) {
            m_pending.clear();
            return FALSE;
        }
        return TakeLine(whole, m_pending.size() - whole, line);
    }
    return FALSE;
}
