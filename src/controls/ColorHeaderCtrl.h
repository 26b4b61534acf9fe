// The owner-painted list header: grey face, 3-D item frames, a pressed look,
// the header image right of the text, and no resize cursor over the fixed column.
#pragma once

#include <ui/ui.h>

class CColorHeaderCtrl : public CHeaderCtrl {
public:
    static constexpr COLORREF kFace = RGB(218, 218, 218);
    static constexpr COLORREF kLight = RGB(255, 255, 255);
    static constexpr COLORREF kDark = 0x838686;

    CColorHeaderCtrl();
    ~CColorHeaderCtrl() override;

    void SetFixedColumn(int column) { m_nFixedColumn = column; }
    int GetFixedColumn() const { return m_nFixedColumn; }
    BOOL IsButtonDown() const { return m_bButtonDown; }
    int GetPressedItem() const { return m_nPressedItem; }

    // Paints the whole header into the DC (the paint handler's work).
    void DrawHeader(CDC* pDC);

    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void DrawHeaderItem(CDC* pDC, int index, const CRect& rect, BOOL pressed);
    int ItemAt(CPoint point, UINT* flags);

    BOOL m_bButtonDown = FALSE;
    int m_nPressedItem = -1;
    int m_nFixedColumn = -1;
};
