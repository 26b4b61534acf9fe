/*
 * Draws a volume level as two bitmaps over the same place, the active one left of a split column
 * and the channel one from that column on, and turns mouse drags into positions. Painting and
 * dragging share one pair of conversions between position and column, so the split follows m_nPos.
 * A press captures the mouse and is handled as a first move; moves go through SetPos, and the
 * parent hears of them when the position really changed, then once more at the release. The width
 * comes from the channel bitmap, so until SetChannelBitmaps has first succeeded it is 0 and a
 * position maps to column 0.
 */
#include "call/CallBmpVolume.h"

#include "ResMgr/ResMgr.h"
#include "controls/MemDC.h"
#include "framework/Messages.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CCallBmpVolume, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CCallBmpVolume::CCallBmpVolume() = default;

CCallBmpVolume::~CCallBmpVolume()
{
    m_bmpChannel.Release();
    m_bmpActive.Release();
}

int CCallBmpVolume::PixelOfPos(int pos, int minimum, int maximum, int width)
{
    // No thumb and no margins: the position's share of the width less the one marker column.
    if (maximum <= minimum || width <= 1)
        return 0;
    // The maximum lands on the last column, not one past it: in a width of 221, position 2 of 0..4
    // gives 0.5 * 220 = column 110 and position 4 gives column 220.
    const double share = static_cast<double>(pos - minimum) / static_cast<double>(maximum - minimum);
    return static_cast<int>(share * (width - 1));
}

int CCallBmpVolume::PosOfPixel(int x, int minimum, int maximum, int width)
{
    if (maximum <= minimum || width <= 1)
        return minimum;
    // The cast drops the fraction, so a position is reached at its own column and not halfway to
    // it: with width 221 and range 0..4, column 109 gives 1.98 and thus 1, column 110 gives 2.
    return static_cast<int>(static_cast<double>(x) / (width - 1) * (maximum - minimum) + minimum);
}

void CCallBmpVolume::SetRange(int minimum, int maximum, BOOL redraw)
{
    // Just the limits change here. The position is clamped in SetPos, so after narrowing the range
    // it takes a SetPos to bring m_nPos inside.
    m_nMax = maximum;
    m_nMin = minimum;
    if (redraw && GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void CCallBmpVolume::SetPos(int pos)
{
    // With a range of 0..4, 9 becomes 4 and -1 becomes 0. The minimum is applied last and wins if
    // the limits are crossed.
    m_nPos = std::max(std::min(pos, m_nMax), m_nMin);
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

BOOL CCallBmpVolume::SetChannelBitmaps(LPCTSTR channelId, LPCTSTR activeId)
{
    m_bmpChannel.Release();
    m_bmpActive.Release();
    m_bChannelSet = FALSE;
    m_bHasActive = FALSE;
    if (channelId == nullptr || *channelId == 0)
        return TRUE;
    CResMgr* res = CResMgr::Instance();
    if (!res->GetBitmap(channelId, m_bmpChannel))
        return FALSE;
    if (activeId != nullptr && *activeId != 0) {
        if (!res->GetBitmap(activeId, m_bmpActive)) {
            // The channel goes too when the active bitmap is missing, so a failed call leaves no
            // half-set control.
            m_bmpChannel.Release();
            return FALSE;
        }
        m_bHasActive = TRUE;
    }
    BITMAP info{};
    m_bmpChannel.GetBitmap(&info);
    m_nWidth = info.bmWidth;
    m_nHeight = info.bmHeight;
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Read after the resize, because OnPaint sizes its memory DC by this rectangle.
    GetClientRect(&m_rcClient);
    m_bChannelSet = TRUE;
    return TRUE;
}

void CCallBmpVolume::OnPaint()
{
    CPaintDC dc(this);
    CMemDC mem(&dc, &m_rcClient);
    // The paint DC above is made even when there is nothing to draw: it validates the window, and
    // without it WM_PAINT would keep coming.
    if (!m_bChannelSet)
        return;
    CDC bitmaps;
    bitmaps.CreateCompatibleDC(&dc);
    CBitmap* old = bitmaps.SelectObject(&m_bmpChannel);
    if (m_bHasActive && m_bEnabled) {
        const int split = Pixel();
        // With split 110 and width 221 the channel fills columns 110 to 220 and the active bitmap
        // columns 0 to 109.
        mem.BitBlt(split, 0, m_nWidth - split, m_nHeight, &bitmaps, split, 0, SRCCOPY);
        bitmaps.SelectObject(&m_bmpActive);
        if (split > 0)
            mem.BitBlt(0, 0, split, m_nHeight, &bitmaps, 0, 0, SRCCOPY);
    } else {
        mem.BitBlt(0, 0, m_nWidth, m_nHeight, &bitmaps, 0, 0, SRCCOPY);
    }
    bitmaps.SelectObject(old);
}

BOOL CCallBmpVolume::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CCallBmpVolume::Notify(UINT message)
{
    if (CWnd* parent = GetParent())
        parent->PostMessage(message, static_cast<WPARAM>(GetDlgCtrlID()), m_nPos);
}

void CCallBmpVolume::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_bEnabled)
        return;
    // The capture keeps moves and the release coming when the pointer leaves the control.
    SetCapture();
    SetFocus();
    // Must be set before the call of OnMouseMove below, which ignores moves outside a drag.
    m_bDragging = TRUE;
    // Only a press on the level's own column keeps its distance (half the one-pixel marker is 0).
    m_nMouseOffset = point.x == Pixel() ? point.x - Pixel() : 0;
    OnMouseMove(flags, point);
    Invalidate(FALSE);
}

void CCallBmpVolume::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    const int x = std::max(0, std::min(point.x - m_nMouseOffset, m_nWidth - 1));
    if (x != Pixel()) {
        const int before = m_nPos;
        SetPos(PosOfPixel(x, m_nMin, m_nMax, m_nWidth));
        // Several columns share one position (110 to 164 all give 2 with width 221 and range
        // 0..4), so the parent is not told again for each of them.
        if (m_nPos != before)
            Notify(WM_VOLUME_MOVING);
    }
}

void CCallBmpVolume::OnLButtonUp(UINT, CPoint)
{
    if (!m_bEnabled)
        return;
    // Kept before the flag is cleared, so a release whose press was elsewhere sends no notice.
    const BOOL wasDragging = m_bDragging;
    ReleaseCapture();
    m_bDragging = FALSE;
    Invalidate(FALSE);
    if (wasDragging)
        Notify(WM_VOLUME_MOVED);
}

void CCallBmpVolume::OnSetFocus(CWnd*)
{
    m_bFocus = TRUE;
    Invalidate(FALSE);
}

void CCallBmpVolume::OnKillFocus(CWnd*)
{
    m_bFocus = FALSE;
    Invalidate(FALSE);
}

UINT CCallBmpVolume::OnGetDlgCode()
{
    // While Tab is down the default answer stands, so Tab can still move the focus; other keys are
    // claimed and then dropped in OnKeyDown.
    if ((::GetKeyState(VK_TAB) & 0x8000) != 0)
        return static_cast<UINT>(Default());
    return DLGC_WANTALLKEYS;
}

void CCallBmpVolume::OnKeyDown(UINT, UINT, UINT) {}

void CCallBmpVolume::OnDestroy()
{
    m_bmpChannel.Release();
    m_bmpActive.Release();
    m_bChannelSet = FALSE;
    CStatic::OnDestroy();
}
