#include "controls/MemDC.h"

CMemDC::CMemDC(CDC* target, const CRect* rect, BOOL copyBackground)
    : m_pDC(target)
{
    if (target == nullptr)
        return;
    m_bMemDC = !target->IsPrinting();
    if (rect != nullptr)
        m_rect = *rect;
    else
        target->GetClipBox(&m_rect);

    if (m_bMemDC) {
        CreateCompatibleDC(target);
        target->LPtoDP(&m_rect);
        m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height());
        m_hOldBitmap = ::SelectObject(m_hDC, m_bitmap.GetSafeHandle());
        SetMapMode(target->GetMapMode());
        SetWindowExt(target->GetWindowExt());
        SetViewportExt(target->GetViewportExt());
        target->DPtoLP(&m_rect);
        SetWindowOrg(m_rect.left, m_rect.top);
    } else {
        // A printer is drawn on directly.
        m_hDC = target->m_hDC;
        m_hAttribDC = target->m_hAttribDC;
    }

    if (copyBackground)
        BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), target, m_rect.left, m_rect.top, SRCCOPY);
    else
        FillSolidRect(&m_rect, target->GetBkColor());
}

CMemDC::~CMemDC()
{
    if (m_pDC == nullptr)
        return;
    if (m_bMemDC) {
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
        if (m_hOldBitmap != nullptr)
            ::SelectObject(m_hDC, m_hOldBitmap);
        m_bitmap.DeleteObject();
        DeleteDC();
    } else {
        // Borrowed handles: nothing of the target is deleted.
        m_hDC = nullptr;
        m_hAttribDC = nullptr;
    }
}
