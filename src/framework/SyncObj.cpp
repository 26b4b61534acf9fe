/*
 * Wraps one critical section that lives as long as the object; each Lock needs an Unlock on the
 * same thread.
 */
#include "framework/SyncObj.h"

CSyncObj::CSyncObj()
{
    ::InitializeCriticalSection(&m_cs);
}

CSyncObj::~CSyncObj()
{
    ::DeleteCriticalSection(&m_cs);
}

void CSyncObj::Lock()
{
    ::EnterCriticalSection(&m_cs);
}

void CSyncObj::Unlock()
{
    ::LeaveCriticalSection(&m_cs);
}
