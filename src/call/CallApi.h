// The call group of the device library as the call page uses it: the call-information
// query, and the 8-bit device texts read within their fields.
#pragma once

#include <win/win.h>

#include <HostAPI.h>

#include <cstddef>

class CCallApi {
public:
    // FALSE for handle 0 (the library is not asked), a missing export or a refusal; the
    // record is zero-filled first.
    BOOL QueryCallInfo(uint32_t hCall, SCallInfoType* pInfo);

    // A device text of at most size bytes, ending at its first NUL if it has one.
    static CString DeviceText(const char* text, std::size_t size);
    // Program text as the device's 8-bit text (the system code page).
    static std::string ToDeviceText(const CString& text);
};
