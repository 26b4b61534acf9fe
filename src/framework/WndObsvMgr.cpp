#include "framework/WndObsvMgr.h"

#include "framework/IQSyncObject.h"

void CWndObsvMgr::Attach(HWND hWnd)
{
    CIQSyncObject guard(m_lock);
    m_wnds.push_back(hWnd);
}

void CWndObsvMgr::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::vector<HWND> wnds;
    {
        CIQSyncObject guard(m_lock);
        wnds = m_wnds;
    }
    // A window that no longer exists is skipped by the platform.
    for (HWND hWnd : wnds)
        ::SendMessage(hWnd, message, wParam, lParam);
}
