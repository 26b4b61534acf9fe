// A button that knows whether the pointer is over it: the bitmap and two-state buttons draw
// their hover frame from it. It draws no background of its own.
#pragma once

#include <ui/ui.h>

namespace nkdm_controls {
// Hover and leave reports for the window, hover after 1 ms; TRUE when the request stands.
BOOL TrackHoverAndLeave(HWND hwnd);
}  // namespace nkdm_controls

class CHoverButton : public CButton {
public:
    BOOL IsHover() const { return m_bHover; }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseHover(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();

    BOOL m_bTracking = FALSE;
    BOOL m_bHover = FALSE;

    DECLARE_MESSAGE_MAP()
};
