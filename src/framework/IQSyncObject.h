// Scoped lock on a CSyncObj: held from construction to destruction.
#pragma once

#include "framework/SyncObj.h"

class CIQSyncObject
{
public:
    // A null pointer is accepted and locks nothing. Only the address is kept, so the lock must
    // outlive the guard.
    explicit CIQSyncObject(CSyncObj* pObj) : m_pObj(pObj)
    {
        if (m_pObj != nullptr)
            m_pObj->Lock();
    }
    explicit CIQSyncObject(CSyncObj& obj) : CIQSyncObject(&obj) {}
    ~CIQSyncObject()
    {
        if (m_pObj != nullptr)
            m_pObj->Unlock();
    }
    // A copied guard would unlock twice for one Lock.
    CIQSyncObject(const CIQSyncObject&) = delete;
    CIQSyncObject& operator=(const CIQSyncObject&) = delete;

private:
    CSyncObj* m_pObj;
};
