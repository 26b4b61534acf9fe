// A re-entrant lock: one critical section for the object's lifetime.
#pragma once

#include <win/win.h>

class CSyncObj
{
public:
    CSyncObj();
    virtual ~CSyncObj();
    CSyncObj(const CSyncObj&) = delete;
    CSyncObj& operator=(const CSyncObj&) = delete;

    void Lock();
    void Unlock();

private:
    CRITICAL_SECTION m_cs;
};
