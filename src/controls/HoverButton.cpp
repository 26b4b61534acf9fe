/*
 * Turns mouse messages into a hover flag and a repaint on each change, for derived buttons to draw
 * from.
 */
#include "controls/HoverButton.h"

namespace nkdm_controls {

BOOL TrackHoverAndLeave(HWND hwnd)
{
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_HOVER | TME_LEAVE;
    tme.hwndTrack = hwnd;
    tme.dwHoverTime = 1;
    return ::TrackMouseEvent(&tme);
}

}  // namespace nkdm_controls

BEGIN_MESSAGE_MAP(CHoverButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEHOVER()
    ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

BOOL CHoverButton::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CHoverButton::OnMouseMove(UINT flags, CPoint point)
{
    // One request lasts until the pointer leaves, and OnMouseLeave then clears the flag. A failed
    // request leaves it FALSE, so the next move tries again.
    if (!m_bTracking)
        m_bTracking = nkdm_controls::TrackHoverAndLeave(m_hWnd);
    CButton::OnMouseMove(flags, point);
}

void CHoverButton::OnMouseHover(UINT, CPoint)
{
    m_bHover = TRUE;
    Invalidate(FALSE);
}

void CHoverButton::OnMouseLeave()
{
    m_bTracking = FALSE;
    m_bHover = FALSE;
    Invalidate(FALSE);
}
