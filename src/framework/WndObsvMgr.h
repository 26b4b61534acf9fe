// Windows told about a change by a synchronous send, in order of attachment.
// A window attached twice hears every message twice.
#pragma once

#include "framework/SyncObj.h"

#include <win/win.h>

#include <vector>

class CWndObsvMgr
{
public:
    CWndObsvMgr() = default;
    virtual ~CWndObsvMgr() = default;

    void Attach(HWND hWnd);
    // Sends to each window and waits for it. The list is copied under the
    // lock and the sends run outside it, so a receiver on another thread that
    // touches the list cannot deadlock with the sender.
    void Notify(UINT message, WPARAM wParam, LPARAM lParam);

private:
    CSyncObj m_lock;
    std::vector<HWND> m_wnds;
};
