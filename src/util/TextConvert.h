// Converters between the program's text and the forms the device uses: big-endian UCS-2
// and the GSM 7-bit default alphabet, one code per byte.
#pragma once

#include <win/win.h>

// Swaps the two bytes of every unit in place, up to the first 0x0000 unit.
void SwapUcs2Bytes(WCHAR* text);

// TRUE when some unit before the terminator is above 127; FALSE for NULL.
BOOL IsUcs2Text(const WCHAR* text);
BOOL IsUcs2Text(const wchar_t* text);

// Default-alphabet codes to UCS-2 in memory order. dstBytes may be 0 with dst NULL to count only.
// outBytes receives the bytes produced (so far, on failure).
BOOL GsmToUcs(const BYTE* src, DWORD srcLen, WCHAR* dst, DWORD dstBytes, DWORD* outBytes);

// UCS-2 (srcBytes bytes, must be even) to default-alphabet codes, escaping to the extension
// table where needed. dstSize may be 0 (dst NULL) to count the bytes needed.
BOOL UcsToGsm(const WCHAR* src, DWORD srcBytes, BYTE* dst, DWORD dstSize, DWORD* outBytes);

// Bytes in the code page into out (at most 255 units and a NUL, bounded by outUnits);
// NUL units become spaces. Empty text when nothing converts or it would not fit.
void MultiByteToWideNoNul(const BYTE* bytes, int count, LPTSTR out, size_t outUnits, UINT codePage);
