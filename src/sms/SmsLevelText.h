// The names of the priority and privacy classes of a message, as the SMS
// settings number them; the settings dialog, the new-message alert and the
// folder lists show them.
#pragma once

#include <win/win.h>

#include <vector>

extern const LPCTSTR g_strSmsLevelIds[4];
extern const LPCTSTR g_strSmsPrivacyIds[4];

// The text of ids[index]; empty for an index at or beyond count.
CString GetIdText(const LPCTSTR* ids, UINT count, UINT index);
// The texts of all ids, in order, appended to list.
void FillIdTexts(const LPCTSTR* ids, UINT count, std::vector<CString>& list);

// The name of a priority class: 0 and 1 the normal level, 2 and 3 the two
// higher ones offered; empty for any other value.
CString GetSmsLevelText(UINT priority);
void GetSmsLevelTexts(std::vector<CString>& list);
void GetSmsPrivacyTexts(std::vector<CString>& list);
