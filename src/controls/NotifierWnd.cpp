#include "controls/NotifierWnd.h"

#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace nkdm_controls;

BEGIN_MESSAGE_MAP(CNotifierWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEHOVER()
    ON_WM_MOUSELEAVE()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONUP()
    ON_BN_CLICKED(CNotifierWnd::kAcceptId, OnAccept)
    ON_BN_CLICKED(CNotifierWnd::kDismissId, OnDismiss)
END_MESSAGE_MAP()

CNotifierWnd::CNotifierWnd() = default;

CNotifierWnd::~CNotifierWnd()
{
    // The region belongs to the window, the cursor to the system, the owner and
    // the notify window to others: only forgotten here.
    m_hOwner = nullptr;
    m_hHandCursor = nullptr;
    m_hRegion = nullptr;
    m_hNotifyWnd = nullptr;
    m_skin.Release();
    m_fontNormal.DeleteObject();
    m_fontHover.DeleteObject();
}

// ---- pure parts ----

int CNotifierWnd::FindEdge(const RECT& workArea, SIZE screen)
{
    const int workWidth = workArea.right - workArea.left;
    const int workHeight = workArea.bottom - workArea.top;
    if (workWidth < screen.cx)
        return workArea.left == 0 ? kEdgeRight : kEdgeLeft;
    // Also without any taskbar.
    if (workHeight >= screen.cy || workArea.top == 0)
        return kEdgeBottom;
    return kEdgeTop;
}

void CNotifierWnd::EdgePositions(int edge, const RECT& w, SIZE size, POINT* start, POINT* shown)
{
    CPoint s;
    CPoint v;
    switch (edge) {
    case kEdgeRight:
        s = CPoint(w.right, w.bottom - size.cy);
        v = CPoint(w.right - size.cx, s.y);
        break;
    case kEdgeLeft:
        s = CPoint(w.left - size.cx, w.bottom - size.cy);
        v = CPoint(w.left, s.y);
        break;
    case kEdgeTop:
        s = CPoint(w.right - size.cx, w.top - size.cy);
        v = CPoint(s.x, w.top);
        break;
    default:
        s = CPoint(w.right - size.cx, w.bottom);
        v = CPoint(s.x, w.bottom - size.cy);
        break;
    }
    if (start != nullptr)
        *start = s;
    if (shown != nullptr)
        *shown = v;
}

DWORD CNotifierWnd::StepDelay(DWORD total, int size, int step)
{
    // At least one move, so a window without size never divides by zero.
    const double moves = std::max(1.0, static_cast<double>(size) / std::max(1, step));
    const double delay = static_cast<double>(total) / moves;
    return std::max<DWORD>(1, static_cast<DWORD>(delay));
}

HRGN CNotifierWnd::MakeRegion(HBITMAP bitmap, int red, int green, int blue)
{
    BITMAP bm{};
    if (bitmap == nullptr || ::GetObject(bitmap, sizeof(bm), &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return nullptr;
    const int width = bm.bmWidth;
    const int height = bm.bmHeight;
    // Rows of a 24-bit copy are padded to whole 32-bit words; every column counts.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> bits(static_cast<size_t>(stride) * static_cast<size_t>(height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    const int lines = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), bits.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    if (lines <= 0)
        return nullptr;

    const BYTE kr = static_cast<BYTE>(red & 0xFF);
    const BYTE kg = static_cast<BYTE>(green & 0xFF);
    const BYTE kb = static_cast<BYTE>(blue & 0xFF);
    HRGN region = ::CreateRectRgn(0, 0, width, height);
    for (int y = 0; y < lines; ++y) {
        const BYTE* row = bits.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
        int x = 0;
        while (x < width) {
            auto isKey = [&](int px) {
                const BYTE* p = row + px * 3;
                return p[0] == kb && p[1] == kg && p[2] == kr;
            };
            if (!isKey(x)) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < width && isKey(x))
                ++x;
            // A run of key pixels at once: the same as cutting them out one by one.
            HRGN cut = ::CreateRectRgn(first, y, x, y + 1);
            ::CombineRgn(region, region, cut, RGN_XOR);
            ::DeleteObject(cut);
        }
    }
    return region;
}

// ---- set-up ----

BOOL CNotifierWnd::Create(HWND owner)
{
    m_hOwner = owner;
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
    return CreateEx(0, cls, _T(""), WS_POPUP, 0, 0, 0, 0, owner, nullptr);
}

int CNotifierWnd::OnCreate(LPCREATESTRUCT cs)
{
    const int result = CWnd::OnCreate(cs);
    m_hHandCursor = ::LoadCursor(nullptr, IDC_HAND);
    return result;
}

BOOL CNotifierWnd::SetSkin(LPCTSTR bitmapId, int red, int green, int blue)
{
    m_skin.Release();
    if (!CResMgr::Instance()->GetBitmap(bitmapId, m_skin))
        return FALSE;
    ApplySkin(red, green, blue);
    return TRUE;
}

void CNotifierWnd::ApplySkin(int red, int green, int blue)
{
    BITMAP bm{};
    if (m_skin.GetSafeHandle() == nullptr || m_skin.GetBitmap(&bm) == 0)
        return;
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    m_rcText.SetRect(0, 0, m_nWidth, m_nHeight);
    if ((red & 0xFFFF) != 0xFFFF && (green & 0xFFFF) != 0xFFFF && (blue & 0xFFFF) != 0xFFFF) {
        HRGN region = MakeRegion(static_cast<HBITMAP>(m_skin.GetSafeHandle()), red, green, blue);
        if (region != nullptr && ::IsWindow(m_hWnd)) {
            // The window owns the region from here on.
            SetWindowRgn(region, TRUE);
            m_hRegion = region;
        } else if (region != nullptr) {
            ::DeleteObject(region);
        }
    }
}

void CNotifierWnd::SetTextFont(LPCTSTR face, int pointSize, DWORD normalStyle, DWORD hoverStyle)
{
    CFont point;
    LOGFONT lf{};
    if (point.CreatePointFont(pointSize, face))
        point.GetLogFont(&lf);
    else
        lstrcpyn(lf.lfFaceName, face != nullptr ? face : _T(""), LF_FACESIZE);
    lf.lfHeight = 14;
    auto build = [&lf](CFont& font, DWORD style) {
        LOGFONT styled = lf;
        styled.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
        styled.lfItalic = (style & 2) ? 1 : 0;
        styled.lfUnderline = (style & 4) ? 1 : 0;
        font.DeleteObject();
        font.CreateFontIndirect(&styled);
    };
    build(m_fontNormal, normalStyle);
    build(m_fontHover, hoverStyle);
}

void CNotifierWnd::SetTextColor(COLORREF normal, COLORREF hover)
{
    m_crNormal = normal;
    m_crHover = hover;
    Redraw();
}

void CNotifierWnd::SetTextRect(const RECT* rect)
{
    if (rect != nullptr)
        m_rcText = *rect;
}

void CNotifierWnd::CreateButton(CBmpButton& button, UINT id, LPCTSTR caption, const RECT& rect, LPCTSTR bitmapId,
                                LPCTSTR textId)
{
    if (!button.Create(caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, this, id))
        return;
    if (bitmapId != nullptr && *bitmapId != 0)
        button.SetSkin(bitmapId, nullptr, textId);
}

void CNotifierWnd::CreateAcceptBtn(LPCTSTR caption, const RECT& rect, LPCTSTR bitmapId, LPCTSTR textId)
{
    CreateButton(m_btnAccept, kAcceptId, caption, rect, bitmapId, textId);
}

void CNotifierWnd::CreateDismissBtn(LPCTSTR caption, const RECT& rect, LPCTSTR bitmapId, LPCTSTR textId)
{
    CreateButton(m_btnDismiss, kDismissId, caption, rect, bitmapId, textId);
}

void CNotifierWnd::SetStayShown(BOOL stay)
{
    m_bStayShown = stay;
}

// ---- timers and screen ----

void CNotifierWnd::StartTimer(UINT id, UINT elapse)
{
    SetTimer(id, elapse);
}

void CNotifierWnd::StopTimer(UINT id)
{
    KillTimer(id);
}

CRect CNotifierWnd::QueryWorkArea()
{
    CRect work;
    if (!::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0))
        work.SetRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    return work;
}

CSize CNotifierWnd::QuerySize()
{
    return CSize(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
}

// ---- showing and hiding ----

void CNotifierWnd::PostShown(BOOL sliding)
{
    if (m_hNotifyWnd != nullptr)
        ::PostMessage(m_hNotifyWnd, WM_NOTIFIER_SHOWN, sliding ? 1 : 0, 0);
}

void CNotifierWnd::PostOwner(UINT message)
{
    if (m_hOwner != nullptr)
        ::PostMessage(m_hOwner, message, 0, 0);
}

void CNotifierWnd::Redraw()
{
    if (!::IsWindow(m_hWnd))
        return;
    Invalidate(TRUE);
    UpdateWindow();
}

void CNotifierWnd::Place(HWND insertAfter)
{
    if (::IsWindow(m_hWnd))
        ::SetWindowPos(m_hWnd, insertAfter, m_ptPos.x, m_ptPos.y, m_nWidth, m_nHeight, SWP_NOACTIVATE);
}

int CNotifierWnd::Span() const
{
    return (m_nEdge == kEdgeLeft || m_nEdge == kEdgeRight) ? m_nWidth : m_nHeight;
}

CPoint CNotifierWnd::ShownPosition() const
{
    CPoint start;
    CPoint shown;
    EdgePositions(m_nEdge, m_rcWorkShown, CSize(m_nWidth, m_nHeight), &start, &shown);
    return shown;
}

void CNotifierWnd::Show(LPCTSTR text, DWORD appear, DWORD stay, DWORD disappear, DWORD)
{
    PostShown(TRUE);
    m_strText = text != nullptr ? text : _T("");
    m_dwAppear = appear;
    m_dwStay = stay;
    m_dwDisappear = disappear;
    // Without its skin the pop-up still shows, plain, at the skins' size.
    if (m_nWidth <= 0 || m_nHeight <= 0) {
        m_nWidth = kFallbackWidth;
        m_nHeight = kFallbackHeight;
        if (m_rcText.IsRectEmpty())
            m_rcText.SetRect(8, 8, m_nWidth - 8, m_nHeight - 8);
    }
    m_rcWorkShown = QueryWorkArea();
    m_nEdge = FindEdge(m_rcWorkShown, QuerySize());
    m_bShown = TRUE;

    switch (m_nState) {
    case kStateHidden: {
        m_dwAppearStep = StepDelay(m_dwAppear, Span(), m_nStep);
        m_dwDisappearStep = StepDelay(m_dwDisappear, Span(), m_nStep);
        EdgePositions(m_nEdge, m_rcWorkShown, CSize(m_nWidth, m_nHeight), &m_ptStart, nullptr);
        m_ptPos = m_ptStart;
        // Placed at its hidden start first, so it never flashes where it was.
        Place(HWND_TOPMOST);
        if (::IsWindow(m_hWnd))
            ShowWindow(SW_SHOWNOACTIVATE);
        m_nState = kStateAppearing;
        StartTimer(kStateAppearing, m_dwAppearStep);
        break;
    }
    case kStateAppearing:
        Redraw();
        break;
    case kStateShown:
        Redraw();
        StopTimer(kStateShown);
        StartTimer(kStateShown, m_dwStay);
        break;
    case kStateDisappearing: {
        StopTimer(kStateDisappearing);
        StartTimer(kStateShown, m_dwStay);
        const CPoint shown = ShownPosition();
        if (m_nEdge == kEdgeLeft || m_nEdge == kEdgeRight)
            m_ptPos.x = shown.x;
        else
            m_ptPos.y = shown.y;
        if (::IsWindow(m_hWnd))
            ::SetWindowPos(m_hWnd, nullptr, m_ptPos.x, m_ptPos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_nState = kStateShown;
        Redraw();
        break;
    }
    default:
        break;
    }
}

void CNotifierWnd::HideNow()
{
    if (::IsWindow(m_hWnd)) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(SW_HIDE);
    }
    m_nState = kStateHidden;
    m_bShown = FALSE;
}

void CNotifierWnd::Hide(BOOL animate)
{
    PostShown(TRUE);
    // Every slide timer stops: right after the stay time the slide-out timer runs
    // while the state still reads shown.
    StopTimer(kStateAppearing);
    StopTimer(kStateShown);
    StopTimer(kStateDisappearing);
    if (!animate || m_nState == kStateHidden) {
        HideNow();
        // Gone at once: no slide follows, so the notify window hears that now.
        PostShown(FALSE);
        return;
    }
    StartTimer(kStateDisappearing, m_dwDisappearStep);
    m_nState = kStateDisappearing;
    m_bShown = FALSE;
}

void CNotifierWnd::OnTimer(UINT_PTR id)
{
    Tick(static_cast<UINT>(id));
}

void CNotifierWnd::Tick(UINT id)
{
    const bool horizontal = m_nEdge == kEdgeLeft || m_nEdge == kEdgeRight;
    // Direction of the slide-in along the moving axis.
    const int inward = (m_nEdge == kEdgeTop || m_nEdge == kEdgeLeft) ? 1 : -1;
    auto moved = [&]() { return horizontal ? std::abs(m_ptPos.x - m_ptStart.x) : std::abs(m_ptPos.y - m_ptStart.y); };
    auto advance = [&](int delta) {
        if (horizontal)
            m_ptPos.x += delta;
        else
            m_ptPos.y += delta;
    };

    switch (id) {
    case kStateAppearing: {
        m_nState = kStateAppearing;
        const int done = moved();
        const int span = Span();
        if (done < span) {
            // The last step stops at the shown position, whatever the size.
            advance(inward * std::min(m_nStep, span - done));
        } else {
            PostShown(FALSE);
            StopTimer(kStateAppearing);
            StartTimer(kStateShown, m_dwStay);
            m_nState = kStateShown;
        }
        Place(HWND_TOPMOST);
        break;
    }
    case kStateShown:
        StopTimer(kStateShown);
        if (!m_bStayShown) {
            PostShown(TRUE);
            StartTimer(kStateDisappearing, m_dwDisappearStep);
            PostOwner(WM_NOTIFIER_CLOSED);
        }
        break;
    case kStateDisappearing: {
        m_nState = kStateDisappearing;
        const int left = moved();
        if (left > 0) {
            advance(-inward * std::min(m_nStep, left));
            Place(HWND_TOP);
        } else {
            Place(HWND_TOP);
            StopTimer(kStateDisappearing);
            PostShown(TRUE);
            HideNow();
            PostShown(FALSE);
        }
        break;
    }
    default:
        break;
    }
}

// ---- painting and input ----

void CNotifierWnd::DrawBackground(CDC* pDC)
{
    if (m_skin.GetSafeHandle() != nullptr) {
        CDC mem;
        if (mem.CreateCompatibleDC(pDC)) {
            CBitmap* old = mem.SelectObject(&m_skin);
            BITMAP bm{};
            m_skin.GetBitmap(&bm);
            pDC->BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
            mem.SelectObject(old);
            mem.DeleteDC();
        }
        return;
    }
    // No skin: a plain face with a thin frame.
    const CRect all(0, 0, m_nWidth, m_nHeight);
    pDC->FillSolidRect(&all, ::GetSysColor(COLOR_WINDOW));
    pDC->Draw3dRect(&all, RGB(31, 99, 170), RGB(31, 99, 170));
}

void CNotifierWnd::DrawTextPart(CDC* pDC)
{
    CFont* font = m_bHover ? &m_fontHover : &m_fontNormal;
    CFont* oldFont = font->GetSafeHandle() != nullptr ? pDC->SelectObject(font) : nullptr;
    const COLORREF oldColor = pDC->SetTextColor(m_bHover ? m_crHover : m_crNormal);
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rc = m_rcText;
    pDC->DrawText(m_strText, &rc, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
    if (oldFont != nullptr)
        pDC->SelectObject(oldFont);
}

void CNotifierWnd::DrawFace(CDC* pDC)
{
    DrawBackground(pDC);
    DrawTextPart(pDC);
}

BOOL CNotifierWnd::OnEraseBkgnd(CDC* pDC)
{
    DrawBackground(pDC);
    return TRUE;
}

void CNotifierWnd::OnPaint()
{
    CPaintDC dc(this);
    DrawTextPart(&dc);
}

void CNotifierWnd::OnMouseMove(UINT flags, CPoint point)
{
    TrackHoverAndLeave(m_hWnd);
    CWnd::OnMouseMove(flags, point);
}

void CNotifierWnd::OnMouseHover(UINT, CPoint)
{
    if (!m_bHover) {
        m_bHover = TRUE;
        Redraw();
    }
}

void CNotifierWnd::OnMouseLeave()
{
    if (m_bHover) {
        m_bHover = FALSE;
        Redraw();
    }
}

BOOL CNotifierWnd::OnSetCursor(CWnd* pWnd, UINT hit, UINT message)
{
    if (hit == HTCLIENT && m_hHandCursor != nullptr) {
        ::SetCursor(m_hHandCursor);
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, hit, message);
}

void CNotifierWnd::OnLButtonUp(UINT flags, CPoint point)
{
    PostOwner(WM_NOTIFIER_CLICK);
    CWnd::OnLButtonUp(flags, point);
}

void CNotifierWnd::OnAccept()
{
    PostOwner(WM_NOTIFIER_OK);
}

void CNotifierWnd::OnDismiss()
{
    PostOwner(WM_NOTIFIER_CANCEL);
}

BOOL CNotifierWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (pMsg->wParam == VK_RETURN || (control && pMsg->wParam == 'D'))
            PostOwner(WM_NOTIFIER_OK);
        else if (control && pMsg->wParam == 'H')
            PostOwner(WM_NOTIFIER_CANCEL);
    }
    // The keys go on to their normal processing.
    return CWnd::PreTranslateMessage(pMsg);
}
