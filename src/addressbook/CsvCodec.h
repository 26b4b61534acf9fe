// The contacts file: CSV cells, lines, the header and the contact texts, as pure functions
// (text or bytes in, a result or a refusal out; no file, window or database).
//
// A file is text lines ended by CR LF (a lone LF is part of the line); a CR LF inside a
// quoted cell belongs to the cell. The first non-empty line is the header: cells cut at
// every comma, each stripped of its surrounding double quotes and lower-cased, matched whole
// against the keywords of the five fields. Further lines are contacts.
#pragma once

#include "database/AddressRecord.h"

#include <win/win.h>

#include <string>
#include <vector>

enum ECsvField { CSV_FIELD_NAME, CSV_FIELD_MOBILE, CSV_FIELD_HOME, CSV_FIELD_OFFICE, CSV_FIELD_EMAIL, CSV_FIELD_COUNT };
constexpr int CSV_KEY_SLOTS = 6;   // three keywords of each of two languages
constexpr int CSV_KEY_MAX = 127;

struct SCsvFieldKey {
    UINT nField = 0;
    CString szKey[CSV_KEY_SLOTS];   // empty: no keyword in that slot
    int nColumn = -1;
};
using CsvKeyTable = SCsvFieldKey[CSV_FIELD_COUNT];

// A keyword as the resource file gives it: a single blank means none; at most 127 characters.
CString CsvKeyword(const CString& resourceText);

// ---- cells ----
// Every double quote doubled, the whole in double quotes. Text that a spreadsheet would run
// as a formula (starting with = + - @, after any apostrophes) gets one apostrophe in front.
CString CsvQuoteCell(const CString& value, BOOL neutralise);
// One leading and one trailing double quote removed, doubled quotes made single; with
// neutralised, the apostrophe that CsvQuoteCell put in front is taken off again.
CString CsvUnquoteCell(const CString& cell, BOOL neutralised);
// The cells of a line: a cell ends at a comma outside double quotes; text after the last
// complete cell (an unbalanced quote) is dropped.
std::vector<CString> CsvSplitLine(const CString& line);

// ---- contact texts ----
CString CsvCleanNumber(const CString& number);   // blanks, "(" and ")" removed
CString CsvCleanEmail(const CString& email);     // the text before the first blank
// At most `units` UTF-16 units, cut between characters.
CString CsvTruncate(const CString& text, int units);

// ---- header and lines ----
// Sets nColumn of each field (-1 without a match). FALSE for an empty line or one without a
// name column. Every keyword of both languages is looked for.
BOOL CsvParseHeader(const CString& line, CsvKeyTable& keys);
// The contact of one data line into record (which the caller cleared). FALSE skips the line
// (empty, no cell, or no name). Numbers and e-mail the record refuses stay empty; a number
// of more than 32 characters is refused, not cut.
BOOL CsvParseLine(const CString& line, const CsvKeyTable& keys, CAddressRecord* record);
// The export's lines, ended by CR LF.
CString CsvHeaderLine(const CsvKeyTable& keys);
CString CsvContactLine(const CAddressRecord& record);

// ---- file text ----
// Cuts the text of a file into its lines as it comes in. Bytes go in as read; lines come out
// decoded: UTF-16 little-endian after a leading FF FE, else the locale's ANSI text.
class CCsvLineReader {
public:
    // The next bytes of the file; a byte-order mark at its start is consumed.
    void Feed(const BYTE* data, size_t size);
    // The end of the file: whatever is left becomes the last line.
    void Finish();
    // The next complete line (without its CR LF); FALSE when none is complete yet.
    BOOL NextLine(CString& line);
    BOOL IsUtf16() const { return m_utf16; }
    // Bytes fed, not counting the byte-order mark.
    size_t ContentBytes() const { return m_content; }

private:
    BOOL TakeLine(size_t end, size_t skip, CString& line);

    std::string m_pending;     // bytes not yet returned as a line
    size_t m_scan = 0;         // where the search for the line end goes on
    bool m_quoted = false;     // inside a quoted cell at m_scan
    size_t m_content = 0;
    size_t m_fed = 0;
    BOOL m_utf16 = FALSE;
    BOOL m_started = FALSE;
    BOOL m_finished = FALSE;
};
