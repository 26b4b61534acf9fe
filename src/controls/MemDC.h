// An off-screen drawing context: drawing goes into a memory bitmap that is
// copied to the target in one step when the object is destroyed.
#pragma once

#include <ui/gdi.h>

class CMemDC : public CDC {
public:
    // rect NULL: the target's clip box. copyBackground: start from what the
    // target shows; otherwise from the target's background colour.
    CMemDC(CDC* target, const CRect* rect = nullptr, BOOL copyBackground = FALSE);
    ~CMemDC() override;

    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    const CRect& GetRect() const { return m_rect; }
    BOOL IsMemory() const { return m_bMemDC; }

private:
    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap = nullptr;
    CDC* m_pDC = nullptr;
    CRect m_rect;
    BOOL m_bMemDC = FALSE;
};
