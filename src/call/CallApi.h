// The call group of the device library as the call page uses it: the call-information
// query, and program text as the device's 8-bit text.
#pragma once

#include <win/win.h>

#include <HostAPI.h>

#include <string>

class CCallApi {
public:
    // FALSE for handle 0 (the library is not asked), a missing export or a refusal; the
    // record is zero-filled first.
    BOOL QueryCallInfo(uint32_t hCall, SCallInfoType* pInfo);

    // Program text as the device's 8-bit text (the system code page).
    static std::string ToDeviceText(const CString& text);
};
