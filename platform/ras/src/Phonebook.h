// A phonebook entry read from its keys, as a pure function of their texts: the
// phonebook file's routines give the values, this fills the entry.
#pragma once

#include <ras/ras.h>

#include <functional>

namespace ras {

// The text of one key of the entry ("" when it is missing).
using EntryValue = std::function<CString(LPCTSTR key)>;

// Fills every field but dwSize from the entry's keys; texts are cut to their
// fields, numbers read as C numbers (0x... too), an address that is not four
// numbers of 0..255 is 0.0.0.0.
void ReadPhonebookEntry(const EntryValue& value, RASENTRY* e);

// The address of "a.b.c.d"; 0.0.0.0 for anything else.
RASIPADDR ParseIpAddress(const CString& text);

// An entry name as the phonebook takes it (the file's section name).
bool IsValidEntryName(const CString& name);

// Copies at most units-1 characters and a terminator.
void CopyText(TCHAR* dst, size_t units, const CString& s);

}  // namespace ras
