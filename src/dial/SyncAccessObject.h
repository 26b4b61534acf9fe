// One value behind its own lock: copied in and out whole.
#pragma once

#include <win/win.h>

#include <cstring>

template <class T>
class CSyncAccessObject {
public:
    CSyncAccessObject() { InitializeCriticalSection(&m_lock); Reset(); }
    virtual ~CSyncAccessObject() { DeleteCriticalSection(&m_lock); }
    CSyncAccessObject(const CSyncAccessObject&) = delete;
    CSyncAccessObject& operator=(const CSyncAccessObject&) = delete;

    void Reset() {
        EnterCriticalSection(&m_lock);
        std::memset(&m_value, 0, sizeof m_value);
        LeaveCriticalSection(&m_lock);
    }
    void Set(const T& value) {
        EnterCriticalSection(&m_lock);
        m_value = value;
        LeaveCriticalSection(&m_lock);
    }
    void Get(T& out) {
        EnterCriticalSection(&m_lock);
        out = m_value;
        LeaveCriticalSection(&m_lock);
    }

private:
    CRITICAL_SECTION m_lock;
    T m_value;
};
