/*
 * Tells a click from a double click on the star key and posts the outcome to the parent window.
 * Outside talk mode a press starts a timer: if it runs out the click is posted, and a second press
 * before that cancels it and posts the double click.
 */
#include "call/CallBmpClickButton.h"

#include "framework/Messages.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CCallBmpClickButton, CBmpButton)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CCallBmpClickButton::CCallBmpClickButton()
    : m_nClickTime(std::min<UINT>(::GetDoubleClickTime(), kMaxClickTime))
{
}

CCallBmpClickButton::~CCallBmpClickButton() = default;

void CCallBmpClickButton::Post(UINT message, WPARAM wParam)
{
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, message, wParam, 0);
}

BOOL CCallBmpClickButton::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->hwnd == m_hWnd) {
        switch (pMsg->message) {
        case WM_LBUTTONDOWN:
            m_bClickFired = FALSE;
            if (m_bTalkMode)
                Post(WM_BTN_DOWN, '*');
            else
                SetTimer(TIMER_CLICK, m_nClickTime, nullptr);
            break;
        case WM_LBUTTONDBLCLK:
            // The wait is capped at 300 ms, but the system's double-click time may be 500. A
            // second press at 400 ms then still arrives as a double click, and the flag drops it
            // because the click was already posted.
            if (!m_bClickFired) {
                KillTimer(TIMER_CLICK);
                Post(WM_STARKEY_DBLCLK, 0);
            }
            break;
        case WM_LBUTTONUP:
            // If talk mode began after the click had fired, this release has no matching press and
            // is not reported.
            if (m_bTalkMode && !m_bClickFired)
                Post(WM_BTN_UP, '*');
            break;
        default: break;
        }
    }
    return CBmpButton::PreTranslateMessage(pMsg);
}

void CCallBmpClickButton::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_CLICK) {
        CBmpButton::OnTimer(nIDEvent);
        return;
    }
    m_bClickFired = TRUE;
    KillTimer(TIMER_CLICK);
    Post(WM_STARKEY_CLICK, 0);
}
