// The plain look a module page has until its own panes fill it: an accent band
// carrying the page's title over the page's colour. Shared by the four pages.
#pragma once

#include <ui/ui.h>

namespace pageframe {

constexpr COLORREF kAccent = RGB(31, 99, 170);
constexpr int kBandHeight = 30;

inline void Paint(CWnd* page, COLORREF back)
{
    CPaintDC dc(page);
    CRect client;
    page->GetClientRect(&client);
    dc.FillSolidRect(0, 0, client.Width(), kBandHeight, kAccent);
    dc.FillSolidRect(0, kBandHeight, client.Width(), client.Height() - kBandHeight, back);
}

// Statics draw transparently: the title white on the band, the rest dark on the page.
inline HBRUSH CtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor, int titleId, CBrush& back)
{
    if (nCtlColor == CTLCOLOR_STATIC && pWnd != nullptr) {
        pDC->SetBkMode(TRANSPARENT);
        if (pWnd->GetDlgCtrlID() == titleId) {
            pDC->SetTextColor(RGB(255, 255, 255));
            return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
        }
        pDC->SetTextColor(RGB(40, 40, 40));
    }
    return static_cast<HBRUSH>(back.GetSafeHandle());
}

}  // namespace pageframe
