// A picture control: a bitmap file shown at a configured place, optionally with
// a transparent key colour, optionally a link that opens a web address on a click.
#pragma once

#include <ui/ui.h>

#include "controls/BitmapEx.h"

struct BmpCfgInfo;

class CBmpEx : public CStatic {
public:
    enum { kAnchorLeftTop = 0, kAnchorLeftBottom = 1, kAnchorCenter = 2 };

    CBmpEx();
    ~CBmpEx() override;

    // A new picture on the parent as the placement says, or NULL (nothing left behind).
    static CBmpEx* CreateFromCfg(const BmpCfgInfo& info, CWnd* parent);

    // 0, or -1 when the file does not load (nothing changes then).
    int LoadBitmapFile(LPCTSTR fileName);
    void SetTransparent(BOOL transparent);
    void SetKeyColor(COLORREF color);
    void SetLeftTop(const POINT& point);
    void SetLeftBottom(const POINT& point);
    void SetCenter(const POINT& point);
    void SetLink(LPCTSTR link);
    // 0, or -1 without a bitmap or when the window cannot be made.
    int Create(CWnd* parent);

    const CRect& GetRect() const { return m_rect; }
    BOOL IsLoaded() const { return m_bLoaded; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT hit, UINT message);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void CalcRect();

    BOOL m_bLoaded = FALSE;
    int m_nAnchor = kAnchorLeftTop;
    CPoint m_ptLeftTop, m_ptLeftBottom, m_ptCenter;
    CRect m_rect;
    BOOL m_bTransparent = FALSE;
    COLORREF m_crKey = RGB(255, 255, 255);
    int m_nWidth = 0;
    int m_nHeight = 0;
    CString m_strLink;
    CBitmap m_bitmap;   // loaded from its file: this object's own
    BOOL m_bHasLink = FALSE;
    BOOL m_bCreated = FALSE;
};
