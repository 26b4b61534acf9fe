// The texts of the call group's device records (incoming call, caller id,
// call information, display information), read within their fields, and of a
// call's length. Pure, so raw records can be tested and fuzzed.
#pragma once

#include <HostAPI.h>
#include <win/win.h>

#include <cstddef>

// A device text of at most size bytes, ending at its first NUL if it has one.
CString CallDeviceText(const char* text, std::size_t size);

// A withheld (1) or unavailable (2) caller has no number to show.
BOOL IsCallerHidden(BYTE presentation);

// The caller's number from its field; empty for a hidden caller.
CString CallerNumber(const char* field, std::size_t size, BYTE presentation);

// The display text: its length byte is the device's word, never past the field.
CString CallDisplayText(const SCallDisplayInfoType& info);

// "hh:mm:ss" of a call's length in total hours, so a call past a day goes on counting;
// a negative length reads 0.
CString CallDurationText(int seconds);
