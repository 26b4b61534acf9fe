/*
 * Paints a list header entirely by itself and tracks the mouse button for the pressed look. The
 * button handlers record the state and the item pressed; DrawHeader combines that state with the
 * current cursor position to decide which item looks sunken. DefWindowProc filters the cursor
 * message for the fixed column.
 */
#include "controls/ColorHeaderCtrl.h"

BEGIN_MESSAGE_MAP(CColorHeaderCtrl, CHeaderCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CColorHeaderCtrl::CColorHeaderCtrl() = default;

CColorHeaderCtrl::~CColorHeaderCtrl() = default;

int CColorHeaderCtrl::ItemAt(CPoint point, UINT* flags)
{
    HDHITTESTINFO hit{};
    hit.pt = point;
    const int item = HitTest(&hit);
    if (flags != nullptr)
        *flags = hit.flags;
    return item;
}

void CColorHeaderCtrl::OnPaint()
{
    CPaintDC dc(this);
    DrawHeader(&dc);
}

BOOL CColorHeaderCtrl::OnEraseBkgnd(CDC*)
{
    // DrawHeader fills the whole client area, so erasing first would only cause flicker.
    return TRUE;
}

void CColorHeaderCtrl::DrawHeader(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, kFace);
    const int oldMode = pDC->SetBkMode(TRANSPARENT);

    // The hit test runs only while the button is down. An item then looks pressed only with the
    // cursor on its body, not on a divider.
    int hitItem = -1;
    UINT hitFlags = 0;
    if (m_bButtonDown) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        hitItem = ItemAt(cursor, &hitFlags);
    }
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        CRect rect;
        GetItemRect(i, &rect);
        DrawHeaderItem(pDC, i, rect, m_bButtonDown && hitItem == i && (hitFlags & HHT_ONHEADER) != 0);
    }
    if (count > 0) {
        CRect last;
        GetItemRect(count - 1, &last);
        // One pixel beyond the client edge, so that the dark right border of the empty rest is
        // clipped away.
        const CRect rest(last.right, client.top, client.right + 1, client.bottom);
        if (rest.Width() > 0)
            pDC->Draw3dRect(&rest, kLight, kDark);
    }
    pDC->SetBkMode(oldMode);
}

void CColorHeaderCtrl::DrawHeaderItem(CDC* pDC, int index, const CRect& rect, BOOL pressed)
{
    // The header takes the font of its parent list, so both show the same text size; a null answer
    // keeps the font of the DC.
    HFONT listFont = reinterpret_cast<HFONT>(::SendMessage(::GetParent(m_hWnd), WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = listFont != nullptr ? ::SelectObject(pDC->m_hDC, listFont) : nullptr;

    if (pressed) {
        pDC->Draw3dRect(&rect, kDark, kLight);
    } else {
        pDC->Draw3dRect(&rect, kLight, kDark);
        pDC->SetPixel(rect.left, rect.bottom - 1, kLight);
        pDC->SetPixel(rect.right - 1, rect.top, kLight);
    }

    TCHAR text[256] = {};
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_BITMAP | HDI_IMAGE;
    item.pszText = text;
    // One less than the buffer, which leaves room for the terminating null.
    item.cchTextMax = 255;
    GetItem(index, &item);
    const CSize extent = pDC->GetTextExtent(text, lstrlen(text));

    int imageX = 0;
    BOOL drewImage = FALSE;
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST));
    if ((item.fmt & HDF_IMAGE) && item.iImage >= 0 && images != nullptr) {
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(images, &cx, &cy);
        // The image stands 10 pixels after the text but stays inside the column. In a column from
        // 0 to 100 with a 16 pixel image, a 30 pixel text puts it at 40; a 90 pixel text would
        // give 100, which is cut back to 84.
        imageX = rect.left + extent.cx + 10;
        if (imageX > rect.right - cx)
            imageX = rect.right - cx;
        // Checked last, so in a very narrow column the left margin wins over the right edge.
        if (imageX < rect.left + 5)
            imageX = rect.left + 5;
        const int imageY = (rect.top + rect.bottom - cy) / 2;
        ImageList_Draw(images, item.iImage, pDC->m_hDC, imageX, imageY, ILD_NORMAL);
        drewImage = TRUE;
    }
    if (item.fmt & HDF_STRING) {
        // The text ends 5 pixels before the image: with the image at 84 it is cut with an ellipsis
        // at 79.
        CRect textRect(rect.left + 5, rect.top, drewImage ? imageX - 5 : rect.right - 5, rect.bottom);
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        if (item.fmt & HDF_CENTER)
            format |= DT_CENTER;
        else if (item.fmt & HDF_RIGHT)
            format |= DT_RIGHT;
        pDC->DrawText(text, -1, &textRect, format);
    }
    if (oldFont != nullptr)
        ::SelectObject(pDC->m_hDC, oldFont);
}

void CColorHeaderCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    // Set before the base call, so that a paint during it already sees the button as down.
    m_bButtonDown = TRUE;
    m_nPressedItem = ItemAt(point, nullptr);
    CHeaderCtrl::OnLButtonDown(flags, point);
}

void CColorHeaderCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    m_bButtonDown = FALSE;
    const int item = ItemAt(point, nullptr);
    // Released over another item or outside: the item first pressed is repainted, now raised
    // because the flag is already cleared.
    if (item != m_nPressedItem && m_nPressedItem >= 0) {
        CRect rect;
        if (GetItemRect(m_nPressedItem, &rect))
            InvalidateRect(&rect, FALSE);
    }
    CHeaderCtrl::OnLButtonUp(flags, point);
}

LRESULT CColorHeaderCtrl::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // Returning TRUE without the base call keeps the header from setting its resize cursor. Column
    // -1 means that no column is fixed.
    if (msg == WM_SETCURSOR && m_nFixedColumn >= 0) {
        CPoint cursor;
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        UINT flags = 0;
        if (ItemAt(cursor, &flags) == m_nFixedColumn && (flags & (HHT_ONHEADER | HHT_ONDIVIDER)) != 0)
            return TRUE;
    }
    return CHeaderCtrl::DefWindowProc(msg, wp, lp);
}
