#include "framework/WndSubject.h"

#include "framework/IQSyncObject.h"

#include <algorithm>

void CWndSubject::Attach(HWND hWnd)
{
    CIQSyncObject guard(m_lock);
    if (std::find(m_wnds.begin(), m_wnds.end(), hWnd) == m_wnds.end())
        m_wnds.push_back(hWnd);
}

void CWndSubject::Detach(HWND hWnd)
{
    CIQSyncObject guard(m_lock);
    m_wnds.remove(hWnd);
}

void CWndSubject::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    CIQSyncObject guard(m_lock);
    // Posts do not wait for the receiver, so holding the lock here is safe.
    for (HWND hWnd : m_wnds)
        ::PostMessage(hWnd, message, wParam, lParam);
}
