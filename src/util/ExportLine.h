// One line of a list export, from the cells to the bytes written. Pure, so the
// export's form can be tested and fuzzed without a list or a file.
#pragma once

#include <win/win.h>

#include <string>
#include <vector>

// A text field escapes backslash, tab, carriage return and line feed (as \\,
// \t, \r, \n), so that a cell never splits a line or a row, and ends with the
// separator. A comma-separated field is quoted with its quotes doubled and ends
// with a comma; a cell starting with =, +, - or @ gets a leading apostrophe, so
// that a spreadsheet shows it as text instead of running it as a formula.
CString ExportTextField(const CString& cell, const CString& separator);
CString ExportCsvField(const CString& cell);

// The prefix, a field for each cell and CRLF.
CString ExportLineText(const CString& prefix, const std::vector<CString>& cells, bool csv, const CString& separator);

// The line's bytes: UTF-16LE for the text form, the locale's character set for
// CSV. The whole line, also past a NUL inside a cell.
std::string ExportLineBytes(const CString& line, bool unicode);
