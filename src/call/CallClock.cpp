/*
 * Forwards both readings to Windows and hands out one shared, stateless default instance.
 */
#include "call/CallClock.h"

void CCallClock::GetLocalTime(SYSTEMTIME* now) const
{
    ::GetLocalTime(now);
}

ULONGLONG CCallClock::GetTicks() const
{
    return ::GetTickCount64();
}

const CCallClock& CCallClock::System()
{
    static const CCallClock clock;
    return clock;
}
