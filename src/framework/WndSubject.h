// Windows told about a change by a post, in order of attachment, each once.
#pragma once

#include "framework/SyncObj.h"

#include <win/win.h>

#include <list>

class CWndSubject
{
public:
    CWndSubject() = default;
    virtual ~CWndSubject() = default;

    void Attach(HWND hWnd);   // no effect when already attached
    void Detach(HWND hWnd);   // no effect when absent
    void Notify(UINT message, WPARAM wParam, LPARAM lParam);

private:
    std::list<HWND> m_wnds;
    CSyncObj m_lock;
};
