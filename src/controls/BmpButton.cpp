/*
 * Draws a button from one strip of three frames and tells its parent about presses. SetSkin or
 * ChangeSkin fetches the bitmap, SizeToBitmap derives the frame size from it, and DrawItem copies
 * the frame chosen from the item state and the hover flag kept by CHoverButton. DrawItem copies
 * nothing of a skin until SizeToBitmap has run, because the frame width and height start at 0. The
 * caption lives in the window text, and its font is shared by the buttons.
 */
#include "controls/BmpButton.h"

#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

CFont& g_fontBmpButton = *new CFont;

namespace nkdm_controls {

const TCHAR kLogNoWindow[] = _T("按钮创建前不能调用此函数");
const TCHAR kLogLoadFailed[] = _T("载入按钮图片失败");

void LogControls(WORD level, LPCTSTR text, const char* file, int line)
{
    const CString message(text);
    WriteLog(2, level, &message, file, line);
}

}  // namespace nkdm_controls

using namespace nkdm_controls;

BEGIN_MESSAGE_MAP(CBmpButton, CHoverButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

void MakeButtonFont()
{
    // DrawItem calls this for each captioned paint, so a font that already exists must end the
    // call here.
    if (g_fontBmpButton.GetSafeHandle() != nullptr)
        return;
    LOGFONT lf{};
    lf.lfHeight = 14;
    lf.lfWeight = FW_BOLD;
    lstrcpyn(lf.lfFaceName, _T("Microsoft Sans Serif"), LF_FACESIZE);
    g_fontBmpButton.CreateFontIndirect(&lf);
}

}  // namespace

CBmpButton::CBmpButton()
{
    // A button object made before the window layer runs gets the font at its first paint.
    if (AfxUiIsInitialised())
        MakeButtonFont();
}

CBmpButton::~CBmpButton() = default;

void CBmpButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // Without the owner-draw style the system would paint a standard button and DrawItem would not
    // be called.
    ModifyStyle(0, BS_OWNERDRAW);
}

int CBmpButton::FrameFor(UINT itemState, BOOL hover)
{
    // Pressed outranks hover: a button held down under the pointer shows frame 2, not frame 1.
    if (itemState & ODS_SELECTED)
        return kFramePressed;
    return hover ? kFrameHover : kFrameNormal;
}

void CBmpButton::SetSkin(LPCTSTR bitmapId, const POINT* position, LPCTSTR textId)
{
    if (!::IsWindow(m_hWnd)) {
        LogControls(LOG_WARN, kLogNoWindow, __FILE__, __LINE__);
        return;
    }
    // The empty text id makes ChangeSkin clear the caption; the real one is set below, after the
    // window has its new size.
    if (!ChangeSkin(bitmapId, _T(""))) {
        LogControls(LOG_WARN, kLogLoadFailed, __FILE__, __LINE__);
        return;
    }
    SizeToBitmap(position);
    CString caption;
    if (textId != nullptr && *textId != 0)
        CResMgr::Instance()->GetString(caption, textId);
    SetWindowText(caption);
    Invalidate(FALSE);
}

BOOL CBmpButton::ChangeSkin(LPCTSTR bitmapId, LPCTSTR textId)
{
    // Fetched aside first: an unknown id leaves the current skin as it is.
    CBitmapEx fetched;
    if (!CResMgr::Instance()->GetBitmap(bitmapId, fetched)) {
        LogControls(LOG_WARN, kLogLoadFailed, __FILE__, __LINE__);
        return FALSE;
    }
    m_skin.Attach(fetched.Detach());
    CString caption;
    if (textId != nullptr && *textId != 0)
        CResMgr::Instance()->GetString(caption, textId);
    // Before the window exists only the skin is kept. The caption is stored nowhere but in the
    // window, so it has to be set again later.
    if (::IsWindow(m_hWnd)) {
        SetWindowText(caption);
        Invalidate(TRUE);
    }
    return TRUE;
}

void CBmpButton::SetNotify(BOOL on, UINT value)
{
    m_bNotifyUp = on;
    m_bNotifyDown = on;
    m_nNotifyValue = value;
}

void CBmpButton::SizeToBitmap(const POINT* position)
{
    BITMAP bm{};
    if (m_skin.GetSafeHandle() == nullptr || m_skin.GetBitmap(&bm) == 0)
        return;
    // A strip of 240 by 30 gives frames of 80 by 30. Both values are stored before the window
    // check, so they are valid for a button that has no window yet.
    m_nFrameWidth = bm.bmWidth / kFrameCount;
    m_nFrameHeight = bm.bmHeight;
    if (!::IsWindow(m_hWnd))
        return;
    if (position != nullptr)
        SetWindowPos(nullptr, position->x, position->y, m_nFrameWidth, m_nFrameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(nullptr, 0, 0, m_nFrameWidth, m_nFrameHeight, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void CBmpButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* pDC = CDC::FromHandle(dis->hDC);
    CDC mem;
    if (pDC == nullptr || !mem.CreateCompatibleDC(pDC)) {
        LogControls(LOG_WARN, _T("创建兼容DC出错"), __FILE__, __LINE__);
        return;
    }
    // A button without a skin still gets its caption drawn below.
    if (m_skin.GetSafeHandle() != nullptr) {
        CBitmap* old = mem.SelectObject(&m_skin);
        const int frame = FrameFor(dis->itemState, m_bHover);
        // Frame 2 of an 80 pixel wide frame is copied from x = 160.
        pDC->BitBlt(0, 0, m_nFrameWidth, m_nFrameHeight, &mem, frame * m_nFrameWidth, 0, SRCCOPY);
        // The skin has to leave the memory DC before the DC is deleted, since a bitmap can be
        // selected into only one DC at a time.
        mem.SelectObject(old);
    }
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty()) {
        MakeButtonFont();
        const int oldMode = pDC->SetBkMode(TRANSPARENT);
        // The skins have no disabled frame: a greyed caption shows that the button does nothing now.
        const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
        const COLORREF oldColor = pDC->SetTextColor(disabled ? RGB(150, 168, 192) : RGB(255, 255, 255));
        CFont* oldFont = pDC->SelectObject(&g_fontBmpButton);
        CRect rc;
        GetClientRect(&rc);
        rc.left -= 1;
        // Two pixels off the bottom lift the vertically centred caption by one.
        rc.bottom -= 2;
        pDC->DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        if (oldFont != nullptr)
            pDC->SelectObject(oldFont);
        pDC->SetTextColor(oldColor);
        pDC->SetBkMode(oldMode);
    }
    mem.DeleteDC();
}

BOOL CBmpButton::PreTranslateMessage(MSG* pMsg)
{
    // Posted whatever the notify flags: the dial pad repeats keys on it.
    if (pMsg->message == WM_LBUTTONDBLCLK && pMsg->hwnd == m_hWnd)
        ::PostMessage(::GetParent(m_hWnd), WM_BTN_DBLCLK, 0, 0);
    return CButton::PreTranslateMessage(pMsg);
}

void CBmpButton::OnLButtonDown(UINT flags, CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (m_bNotifyDown && client.PtInRect(point))
        ::PostMessage(::GetParent(m_hWnd), WM_BTN_DOWN, m_nNotifyValue, 0);
    CButton::OnLButtonDown(flags, point);
}

void CBmpButton::OnLButtonUp(UINT flags, CPoint point)
{
    // There is no client test as there is for the press: a release after dragging off the button
    // is also reported, so the parent can pair it with the press.
    if (m_bNotifyUp)
        ::PostMessage(::GetParent(m_hWnd), WM_BTN_UP, m_nNotifyValue, 0);
    CButton::OnLButtonUp(flags, point);
}

void CBmpButton::OnDestroy()
{
    // A destroyed window gets no leave report. If m_bTracking stayed TRUE, a new window on this
    // object would not ask for tracking again and would show no hover frame.
    m_bTracking = FALSE;
    m_bHover = FALSE;
    CButton::OnDestroy();
}
