// A queue shared between threads: writers append at the tail, one reader
// takes from the head, each under the queue's lock. The queue owns no
// element: Clear deletes what it still holds, the destructor only its nodes.
#pragma once

#include "framework/SyncObj.h"

#include <list>

template <class T>
class CBufferList {
public:
    CBufferList() = default;
    virtual ~CBufferList() = default;
    CBufferList(const CBufferList&) = delete;
    CBufferList& operator=(const CBufferList&) = delete;

    void Push(T element)
    {
        m_lock.Lock();
        m_list.push_back(element);
        m_lock.Unlock();
    }
    // FALSE when the queue is empty.
    BOOL Pop(T& element)
    {
        m_lock.Lock();
        const BOOL got = m_list.empty() ? FALSE : TRUE;
        if (got) {
            element = m_list.front();
            m_list.pop_front();
        }
        m_lock.Unlock();
        return got;
    }
    // Deletes every element still queued (T is a pointer from new).
    void Clear()
    {
        m_lock.Lock();
        for (T element : m_list)
            delete element;
        m_list.clear();
        m_lock.Unlock();
    }

private:
    std::list<T> m_list;
    CSyncObj m_lock;
};
