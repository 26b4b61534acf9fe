// A re-entrant lock: one critical section for the object's lifetime. The
// program's one lock; it is held through CIQSyncObject, never by hand. Whole
// in this header, so that every part of the program can lock without linking
// the message framework.
#pragma once

#include <win/win.h>

class CSyncObj
{
public:
    CSyncObj() { ::InitializeCriticalSection(&m_cs); }
    virtual ~CSyncObj() { ::DeleteCriticalSection(&m_cs); }
    CSyncObj(const CSyncObj&) = delete;
    CSyncObj& operator=(const CSyncObj&) = delete;

    void Lock() { ::EnterCriticalSection(&m_cs); }
    void Unlock() { ::LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};
