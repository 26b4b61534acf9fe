// The values of the configuration files ("SysConfig.dat", "DataCardInfo.ini")
// read from their texts. Pure, so raw files can be tested and fuzzed.
#pragma once

#include <win/win.h>

#include <vector>

// Leading blanks, an optional sign, then digits up to the first other
// character (none: 0); held to the int range.
int ParseCfgInt(LPCTSTR text);

// Numbers each ended by ";", at most max of them; text after the last ";" is no number.
std::vector<CString> SplitServiceNumbers(const CString& value, int max);

// An http or https address with something after the scheme and no blank or
// control character (it goes to the desktop's opener as it stands).
BOOL IsCfgWebAddress(LPCTSTR address);

// The transparent colour of a picture placement from its three numbers (low byte each).
COLORREF CfgColourKey(const CString& red, const CString& green, const CString& blue);
