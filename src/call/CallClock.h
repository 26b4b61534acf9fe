// The call page's clocks: the local time that call records show and a monotonic clock for
// durations, so a change of the PC's clock during a call cannot make a duration wrong.
#pragma once

#include <win/win.h>

class CCallClock {
public:
    virtual ~CCallClock() = default;
    virtual void GetLocalTime(SYSTEMTIME* now) const;
    // Milliseconds since an arbitrary start; never goes back.
    virtual ULONGLONG GetTicks() const;

    // The clock of the PC.
    static const CCallClock& System();
};
