/*
 * Fills the pane and draws the frames in one paint pass, taking the rectangles from the derived
 * class, while the dialog's background requests are answered with one brush kept for the pane's
 * lifetime.
 */
#include "sms/SMSPane.h"

namespace {

constexpr COLORREF kPaneBack = RGB(255, 255, 255);
constexpr COLORREF kFrameColour = RGB(0x86, 0x86, 0x83);   // COLORREF 0x838686

}  // namespace

BEGIN_MESSAGE_MAP(CSMSPane, CDialog)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_WM_PAINT()
END_MESSAGE_MAP()

int CSMSPane::OnCreate(LPCREATESTRUCT cs)
{
    if (CDialog::OnCreate(cs) == -1)
        return -1;
    m_brushBk.CreateSolidBrush(kPaneBack);
    return 0;
}

HBRUSH CSMSPane::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The pane keeps ownership of this brush: Windows does not delete what WM_CTLCOLOR returns.
    if (nCtlColor == CTLCOLOR_DLG)
        return static_cast<HBRUSH>(m_brushBk.GetSafeHandle());
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CSMSPane::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kPaneBack);
    CBrush frame;
    frame.CreateSolidBrush(kFrameColour);
    for (const CRect& rc : GetFrames())
        dc.FrameRect(&rc, &frame);
}
