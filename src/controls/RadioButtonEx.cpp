/*
 * Paints a radio-style button from a bitmap strip that holds its looks side by side as four or
 * five frames of equal width. SetSkin or SetSkinBitmap supplies the strip, and SizeToBitmap
 * derives the frame size and fits the window to it. DrawItem and OnEnable record the item state
 * and invalidate; the WM_PAINT that follows picks one frame and copies it. The checked state is
 * only read here, when the frame is chosen.
 */
#include "controls/RadioButtonEx.h"

#include "ResMgr/ResMgr.h"
#include "controls/BmpButton.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

using namespace nkdm_controls;

BEGIN_MESSAGE_MAP(CRadioButtonEx, CHoverButton)
    ON_WM_PAINT()
    ON_WM_ENABLE()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CRadioButtonEx::CRadioButtonEx() = default;

CRadioButtonEx::~CRadioButtonEx() = default;

void CRadioButtonEx::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // Owner draw makes the state changes arrive in DrawItem.
    ModifyStyle(0, BS_OWNERDRAW);
}

// The first match wins: disabled, checked, pressed, hover, normal. A checked button under the
// mouse therefore shows the checked frame, and a disabled one without a disabled frame looks
// normal even when checked.
int CRadioButtonEx::FrameFor(UINT itemState, BOOL checked, BOOL pushed, BOOL hover, BOOL hasDisabledFrame)
{
    if (itemState & ODS_DISABLED)
        return hasDisabledFrame ? kFrameDisabled : kFrameNormal;
    if (checked)
        return kFrameChecked;
    if ((itemState & ODS_SELECTED) || pushed)
        return kFramePressed;
    return hover ? kFrameHover : kFrameNormal;
}

void CRadioButtonEx::SetSkin(LPCTSTR bitmapId, const POINT* position, BOOL fiveFrames)
{
    // The window must exist already, since sizing to the bitmap moves it.
    if (!::IsWindow(m_hWnd)) {
        LogControls(LOG_WARN, kLogNoWindow, __FILE__, __LINE__);
        return;
    }
    // Fetched aside first: an unknown id leaves the button as it was.
    CBitmapEx fetched;
    if (!CResMgr::Instance()->GetBitmap(bitmapId, fetched)) {
        LogControls(LOG_WARN, kLogLoadFailed, __FILE__, __LINE__);
        return;
    }
    // The id is kept because DrawFace fetches the bitmap by it again at each paint.
    m_strSkinId = bitmapId;
    m_skin.Attach(fetched.Detach());
    SizeToBitmap(position, fiveFrames);
    Invalidate(FALSE);
}

void CRadioButtonEx::SetSkinBitmap(HBITMAP bitmap, const POINT* position, BOOL fiveFrames)
{
    if (!::IsWindow(m_hWnd)) {
        LogControls(LOG_WARN, kLogNoWindow, __FILE__, __LINE__);
        return;
    }
    // A skin set by handle replaces the one by id for good: the paint must not fetch the old one again.
    m_strSkinId.Empty();
    m_hGivenBitmap = bitmap;
    // The old skin goes first, so a null bitmap leaves the button with nothing to draw.
    m_skin.Release();
    if (bitmap == nullptr) {
        LogControls(LOG_WARN, kLogLoadFailed, __FILE__, __LINE__);
        return;
    }
    m_skin.Attach(bitmap);
    SizeToBitmap(position, fiveFrames);
    Invalidate(FALSE);
}

void CRadioButtonEx::SizeToBitmap(const POINT* position, BOOL fiveFrames)
{
    BITMAP bm{};
    if (m_skin.GetSafeHandle() == nullptr || m_skin.GetBitmap(&bm) == 0)
        return;
    // A strip 100 pixels wide with five frames gives 20 per frame, as does one of 80 with four.
    m_nFrameWidth = bm.bmWidth / (fiveFrames ? 5 : 4);
    m_nFrameHeight = bm.bmHeight;
    // Without a position the window is resized where it stands.
    if (position != nullptr)
        SetWindowPos(nullptr, position->x, position->y, m_nFrameWidth, m_nFrameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(nullptr, 0, 0, m_nFrameWidth, m_nFrameHeight, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void CRadioButtonEx::SetCaptureNotify(BOOL on)
{
    m_bCaptureNotify = on;
}

void CRadioButtonEx::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // Only the state is taken here; the paint handler draws with it.
    m_drawItem = *dis;
    Invalidate(TRUE);
}

void CRadioButtonEx::DrawFace(CDC* pDC)
{
    CDC mem;
    if (pDC == nullptr || !mem.CreateCompatibleDC(pDC))
        return;
    if (!m_strSkinId.IsEmpty())
        CResMgr::Instance()->GetBitmap(m_strSkinId, m_skin);
    BITMAP bm{};
    // A frame width of 0 means that no skin has been measured yet, so nothing is drawn.
    if (m_skin.GetSafeHandle() == nullptr || m_skin.GetBitmap(&bm) == 0 || m_nFrameWidth <= 0) {
        mem.DeleteDC();
        return;
    }
    const BOOL pushed = ::IsWindow(m_hWnd) && (GetState() & BST_PUSHED) != 0;
    // The width tells whether a fifth frame exists: with frames of 20, a strip of 100 has it and
    // one of 80 does not.
    const int frame = FrameFor(m_drawItem.itemState, m_bChecked != 0, pushed, m_bHover,
                               bm.bmWidth >= 5 * m_nFrameWidth);
    CBitmap* old = mem.SelectObject(&m_skin);
    pDC->BitBlt(0, 0, m_nFrameWidth, m_nFrameHeight, &mem, frame * m_nFrameWidth, 0, SRCCOPY);
    // The skin must leave the memory DC before that DC is deleted, as a bitmap can be selected
    // into only one DC at a time.
    mem.SelectObject(old);
    mem.DeleteDC();
}

void CRadioButtonEx::OnPaint()
{
    CPaintDC dc(this);
    DrawFace(&dc);
}

void CRadioButtonEx::OnEnable(BOOL enable)
{
    // The stored state is updated here so that the next paint is right even if no DrawItem comes
    // first.
    if (enable)
        m_drawItem.itemState &= ~ODS_DISABLED;
    else
        m_drawItem.itemState |= ODS_DISABLED;
    CButton::OnEnable(enable);
    Invalidate(FALSE);
}

void CRadioButtonEx::OnCaptureChanged(CWnd* pWnd)
{
    if (m_bCaptureNotify) {
        HWND parent = ::GetParent(m_hWnd);
        HWND grandparent = parent != nullptr ? ::GetParent(parent) : nullptr;
        // Goes to the parent's parent, and is posted so that it is handled after the capture
        // change is over.
        if (grandparent != nullptr)
            ::PostMessage(grandparent, WM_RESTORE_FOCUS, 0, 0);
    }
    CButton::OnCaptureChanged(pWnd);
}
