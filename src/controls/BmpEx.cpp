/*
 * Shows a bitmap file as a child window whose rectangle follows from the picture size and one of
 * three anchors. CreateFromCfg runs the whole sequence: load, colours, anchor, link, then Create.
 * The loading has to precede Create, which refuses to work without a bitmap, and the link has to
 * precede it because the window style depends on it. Later changes of anchor or bitmap go through
 * CalcRect, which also moves an existing window.
 */
#include "controls/BmpEx.h"

#include "common/IniData.h"
#include "controls/StaticEx.h"

BEGIN_MESSAGE_MAP(CBmpEx, CStatic)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CBmpEx::CBmpEx() = default;

CBmpEx::~CBmpEx()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

CBmpEx* CBmpEx::CreateFromCfg(const BmpCfgInfo& info, CWnd* parent)
{
    auto* picture = new CBmpEx;
    // On success the caller owns the returned object; on either failure it is deleted here.
    if (picture->LoadBitmapFile(info.strFileName) != 0) {
        delete picture;
        return nullptr;
    }
    picture->SetTransparent(info.bTransparent);
    picture->SetKeyColor(info.crKey);
    const CPoint point(info.x, info.y);
    switch (info.nAnchor) {
    case kAnchorLeftTop: picture->SetLeftTop(point); break;
    case kAnchorLeftBottom: picture->SetLeftBottom(point); break;
    case kAnchorCenter: picture->SetCenter(point); break;
    // An unknown anchor value leaves the default, left top at the origin, and the configured point
    // is not used.
    default: break;
    }
    picture->SetLink(info.strHyperLink);
    if (picture->Create(parent) != 0) {
        delete picture;
        return nullptr;
    }
    return picture;
}

int CBmpEx::LoadBitmapFile(LPCTSTR fileName)
{
    if (fileName == nullptr || *fileName == 0)
        return -1;
    CString path(fileName);
    // A bare name is a file of the program folder.
    if (path.Find(_T('/')) < 0)
        path = GetProgramFilePath(fileName);
    HANDLE handle = ::LoadImage(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (handle == nullptr)
        return -1;
    // The old bitmap goes only after the new one has loaded, so a failed load keeps the current
    // picture.
    m_bitmap.DeleteObject();
    m_bitmap.Attach(handle);
    BITMAP bm{};
    m_bitmap.GetBitmap(&bm);
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    m_bLoaded = TRUE;
    CalcRect();
    return 0;
}

void CBmpEx::SetTransparent(BOOL transparent)
{
    m_bTransparent = transparent;
}

void CBmpEx::SetKeyColor(COLORREF color)
{
    m_crKey = color;
}

void CBmpEx::SetLeftTop(const POINT& point)
{
    m_ptLeftTop = point;
    m_nAnchor = kAnchorLeftTop;
    CalcRect();
}

void CBmpEx::SetLeftBottom(const POINT& point)
{
    m_ptLeftBottom = point;
    m_nAnchor = kAnchorLeftBottom;
    CalcRect();
}

void CBmpEx::SetCenter(const POINT& point)
{
    m_ptCenter = point;
    m_nAnchor = kAnchorCenter;
    CalcRect();
}

void CBmpEx::SetLink(LPCTSTR link)
{
    m_strLink = link != nullptr ? link : _T("");
    m_bHasLink = !m_strLink.IsEmpty();
}

void CBmpEx::CalcRect()
{
    // The size is unknown before loading. The anchor point is already stored by then, and
    // LoadBitmapFile calls this again.
    if (!m_bLoaded)
        return;
    const int w = m_nWidth;
    const int h = m_nHeight;
    switch (m_nAnchor) {
    case kAnchorLeftBottom:
        m_rect.SetRect(m_ptLeftBottom.x, m_ptLeftBottom.y - h, m_ptLeftBottom.x + w, m_ptLeftBottom.y);
        break;
    case kAnchorCenter:
        // The odd pixel goes to the right and bottom: width 5 around x = 10 gives 8 to 13, so the
        // full width is kept.
        m_rect.SetRect(m_ptCenter.x - w / 2, m_ptCenter.y - h / 2, m_ptCenter.x + (w + 1) / 2,
                       m_ptCenter.y + (h + 1) / 2);
        break;
    default:
        m_rect.SetRect(m_ptLeftTop.x, m_ptLeftTop.y, m_ptLeftTop.x + w, m_ptLeftTop.y + h);
        break;
    }
    if (m_bCreated && ::IsWindow(m_hWnd))
        MoveWindow(&m_rect);
}

int CBmpEx::Create(CWnd* parent)
{
    if (!m_bLoaded)
        return -1;
    DWORD style = WS_CHILD | WS_VISIBLE | SS_BITMAP;
    // Without SS_NOTIFY a static control lets mouse messages pass to the window behind it, and
    // neither the hand cursor nor the click would work.
    if (m_bHasLink)
        style |= SS_NOTIFY | SS_CENTERIMAGE;
    if (!CStatic::Create(_T(""), style, m_rect, parent, 0xFFFF))
        return -1;
    m_bCreated = TRUE;
    return 0;
}

int CBmpEx::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CStatic::OnCreate(cs);
    if (result == -1)
        return -1;
    MoveWindow(&m_rect);
    m_bCreated = TRUE;
    return result;
}

BOOL CBmpEx::OnEraseBkgnd(CDC*)
{
    // Reporting the background as erased avoids flicker and leaves what lies beneath visible where
    // OnPaint skips key-coloured pixels.
    return TRUE;
}

void CBmpEx::OnPaint()
{
    // Made before the early returns: its constructor validates the update region, without which
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!m_bLoaded)
        return;
    CDC mem;
    if (!mem.CreateCompatibleDC(&dc))
        return;
    CBitmap* old = mem.SelectObject(&m_bitmap);
    if (m_bTransparent)
        dc.TransparentBlt(0, 0, m_nWidth, m_nHeight, &mem, 0, 0, m_nWidth, m_nHeight, m_crKey);
    else
        dc.BitBlt(0, 0, m_nWidth, m_nHeight, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
    mem.DeleteDC();
}

BOOL CBmpEx::OnSetCursor(CWnd* pWnd, UINT hit, UINT message)
{
    if (m_bHasLink) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        // TRUE ends the handling here, so the default processing does not put the arrow back.
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, hit, message);
}

void CBmpEx::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_bHasLink)
        ::ShellExecute(m_hWnd, _T("open"), CStaticEx::LinkTarget(m_strLink), nullptr, nullptr, SW_SHOWNORMAL);
    CStatic::OnLButtonDown(flags, point);
}
