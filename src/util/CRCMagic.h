// CRC-32 (IEEE 802.3, as zlib computes it) of data and of whole files.
#pragma once

#include <win/win.h>

class CCRCMagic {
public:
    CCRCMagic();
    virtual ~CCRCMagic();

    DWORD Compute(const BYTE* data, DWORD length) const;
    DWORD GetFileCRC(LPCTSTR path) const;
    static DWORD Reflect(DWORD value, int bits);
};
