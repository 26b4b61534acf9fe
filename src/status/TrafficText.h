// Texts of byte counts and rates in decimal units (1 KB = 1000 bytes), shared by the
// status panel and the traffic statistics window.
#pragma once

#include <win/win.h>

#include <cstdint>

struct TrafficUnits {
    LPCTSTR one;    // below 1000
    LPCTSTR kilo;
    LPCTSTR mega;
    LPCTSTR giga;
    LPCTSTR tera;   // nullptr: the giga range goes on, up to 99999.9
};

// Below 1000 the value as it is; kilo with one decimal rounded at the second; mega with one
// decimal rounded at the fifth; giga with one decimal cut. A value that would read 1000.0 of a
// unit reads 1.0 of the next one.
CString FormatTrafficUnits(uint64_t value, const TrafficUnits& units);

// "%02d:%02d:%02d"; hours above 99 take more digits.
CString FormatHms(uint64_t seconds);
