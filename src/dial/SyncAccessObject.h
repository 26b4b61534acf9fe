// One value behind its own lock: copied in and out whole.
#pragma once

#include "framework/IQSyncObject.h"
#include "framework/SyncObj.h"

#include <cstring>

template <class T>
class CSyncAccessObject {
public:
    CSyncAccessObject() { Reset(); }
    virtual ~CSyncAccessObject() = default;
    CSyncAccessObject(const CSyncAccessObject&) = delete;
    CSyncAccessObject& operator=(const CSyncAccessObject&) = delete;

    // Clears the raw bytes, so T must be plain data without virtual functions or members that own
    // something.
    void Reset() {
        CIQSyncObject guard(m_lock);
        std::memset(&m_value, 0, sizeof m_value);
    }
    void Set(const T& value) {
        CIQSyncObject guard(m_lock);
        m_value = value;
    }
    // Copies under the lock, so a reader can't see a value half replaced by Set.
    void Get(T& out) {
        CIQSyncObject guard(m_lock);
        out = m_value;
    }

private:
    CSyncObj m_lock;
    T m_value;
};
