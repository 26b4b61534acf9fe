// Tells the modem that the host goes to sleep or has woken up.
#pragma once

#include <win/win.h>

class CDeviceApi {
public:
    enum : DWORD { POWER_SLEEP = 0, POWER_RESUME = 1 };

    CDeviceApi() = default;
    virtual ~CDeviceApi() = default;

    // mode POWER_SLEEP before the host sleeps (standby or hibernation), POWER_RESUME after.
    // FALSE when the library lacks the call or the call failed.
    static BOOL PowerManagement(DWORD mode);
};
