// The volume slider of the call page: a channel bitmap, with the part up to the level drawn
// from a second bitmap. Dragging it moves the level and tells the parent (WM_VOLUME_MOVING
// while it moves, WM_VOLUME_MOVED at the release; wParam the control id, lParam the position).
#pragma once

#include "controls/BitmapEx.h"

#include <ui/ui.h>

class CCallBmpVolume : public CStatic {
public:
    CCallBmpVolume();
    ~CCallBmpVolume() override;

    void SetRange(int minimum, int maximum, BOOL redraw);
    void SetPos(int pos);
    int GetPos() const { return m_nPos; }
    int GetRangeMax() const { return m_nMax; }
    int GetRangeMin() const { return m_nMin; }
    // An empty channel id clears both bitmaps. FALSE when a bitmap is missing.
    BOOL SetChannelBitmaps(LPCTSTR channelId, LPCTSTR activeId);

    // The first column not drawn active for a position: the position's share of the width
    // less one. A range without width (maximum equal to minimum) has no active columns.
    static int PixelOfPos(int pos, int minimum, int maximum, int width);
    // The position of a column (the inverse of PixelOfPos, truncated).
    static int PosOfPixel(int x, int minimum, int maximum, int width);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    int Pixel() const { return PixelOfPos(m_nPos, m_nMin, m_nMax, m_nWidth); }
    void Notify(UINT message);

    int m_nMax = 4;
    int m_nMin = 0;
    int m_nPos = 0;
    CRect m_rcClient;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nMouseOffset = 0;
    BOOL m_bHasActive = FALSE;
    BOOL m_bChannelSet = FALSE;
    BOOL m_bDragging = FALSE;
    BOOL m_bFocus = FALSE;
    BOOL m_bEnabled = TRUE;
    CBitmapEx m_bmpChannel;
    CBitmapEx m_bmpActive;
};
