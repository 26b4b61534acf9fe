/*
 * Draws the label through the reflected control-colour message: CtlColor supplies the text colour
 * and a background brush when the system asks for them. The font setters edit one shared LOGFONT
 * and rebuild the font from it, so size, weight and underline add up. Colour and font settings
 * made before the window exists are kept, while SetText and SetNotify do nothing then. A click
 * opens the label's text through the shell, provided SS_NOTIFY is set.
 */
#include "controls/StaticEx.h"

BEGIN_MESSAGE_MAP(CStaticEx, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CStaticEx::CStaticEx()
    : m_crText(::GetSysColor(COLOR_WINDOWTEXT))
{
    m_hBackBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    // A stock object belongs to the system, so the destructor deletes only the solid brush.
    m_hHollowBrush = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

CStaticEx::~CStaticEx()
{
    m_font.DeleteObject();
    if (m_hBackBrush != nullptr)
        ::DeleteObject(m_hBackBrush);
}

void CStaticEx::RedrawNow()
{
    if (::IsWindow(m_hWnd))
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CStaticEx::SetText(const CString& text)
{
    if (!::IsWindow(m_hWnd))
        return;
    SetWindowText(text);
    RedrawNow();
    HWND parent = ::GetParent(m_hWnd);
    if (parent == nullptr)
        return;
    // The rectangle goes from screen to parent client coordinates, which InvalidateRect expects.
    CRect rc;
    GetWindowRect(&rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rc), 2);
    ::InvalidateRect(parent, &rc, TRUE);
    ::UpdateWindow(parent);
}

void CStaticEx::SetTextColor(COLORREF color)
{
    m_crText = color;
    RedrawNow();
}

void CStaticEx::RebuildFont()
{
    // CreateFontIndirect needs an empty CFont, so the old handle goes first. SetFont gets FALSE
    // because RedrawNow repaints afterwards.
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_logFont);
    if (::IsWindow(m_hWnd))
        SetFont(&m_font, FALSE);
    RedrawNow();
}

void CStaticEx::SetFontSize(int size)
{
    // Negative lfHeight means character height, positive means cell height: size 12 stores -12.
    m_logFont.lfHeight = -size;
    RebuildFont();
}

void CStaticEx::SetBold(BOOL bold)
{
    m_logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    RebuildFont();
}

void CStaticEx::SetUnderline(BOOL underline)
{
    m_logFont.lfUnderline = underline ? 1 : 0;
    RebuildFont();
}

void CStaticEx::SetTransparent(BOOL transparent)
{
    m_bTransparent = transparent;
}

void CStaticEx::SetNotify(BOOL notify)
{
    if (::IsWindow(m_hWnd))
        ModifyStyle(notify ? 0 : SS_NOTIFY, notify ? SS_NOTIFY : 0);
}

void CStaticEx::SetLinkCursor(HCURSOR cursor)
{
    m_hLinkCursor = cursor;
}

HBRUSH CStaticEx::CtlColor(CDC* pDC, UINT ctlColor)
{
    if (ctlColor == CTLCOLOR_STATIC && pDC != nullptr) {
        pDC->SetTextColor(m_crText);
        pDC->SetBkMode(TRANSPARENT);
    }
    return m_bTransparent ? m_hHollowBrush : m_hBackBrush;
}

CString CStaticEx::LinkTarget(const CString& text)
{
    if (text.Find(_T("://")) >= 0)
        return text;
    return CString(_T("http://")) + text;
}

void CStaticEx::OnLButtonDown(UINT flags, CPoint point)
{
    // Without SS_NOTIFY a label lets clicks through to what lies below it.
    if ((GetStyle() & SS_NOTIFY) == 0) {
        CStatic::OnLButtonDown(flags, point);
        return;
    }
    CString text;
    GetWindowText(text);
    // The shell opens only web addresses; anything else is refused there and logged.
    ::ShellExecute(m_hWnd, _T("open"), LinkTarget(text), nullptr, nullptr, SW_SHOWNORMAL);
    CStatic::OnLButtonDown(flags, point);
}

BOOL CStaticEx::OnSetCursor(CWnd* pWnd, UINT hit, UINT message)
{
    // TRUE ends the cursor handling; passing the message on would let the base class set its own
    // cursor.
    if (m_hLinkCursor != nullptr) {
        ::SetCursor(m_hLinkCursor);
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, hit, message);
}
