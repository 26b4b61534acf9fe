// CRC-32 (IEEE 802.3, as zlib computes it) of data and of whole files.
#pragma once

#include <win/win.h>

class CCRCMagic {
public:
    CCRCMagic();
    virtual ~CCRCMagic();

    DWORD Compute(const BYTE* data, DWORD length) const;
    DWORD GetFileCRC(LPCTSTR path) const;
    // Constant so that the lookup table is built at compile time.
    static constexpr DWORD Reflect(DWORD value, int bits)
    {
        if (bits < 1)
            return 0;
        DWORD out = 0;
        for (int i = 0; i < bits && i < 32; ++i)
            if ((value >> i) & 1u)
                out |= 1u << (bits - 1 - i);
        return out;
    }
};
