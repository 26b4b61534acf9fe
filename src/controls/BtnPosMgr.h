// Lays a row of CBmpBtnEx out from right to left, leaving no gap where a button
// is hidden. The buttons belong to the owner.
#pragma once

#include <ui/geometry.h>

#include <vector>

class CBmpBtnEx;

class CBtnPosMgr {
public:
    CBtnPosMgr() = default;
    virtual ~CBtnPosMgr();

    void AddBtn(CBmpBtnEx* button);
    // Top-left corner of the first (rightmost) button.
    void SetAnchor(const POINT* anchor);
    // Horizontal step from one visible button to the next, button width included.
    void SetSpace(int space);
    void Layout();
    void CalcPos();
    void ApplyPos();

private:
    std::vector<CBmpBtnEx*> m_buttons;
    CPoint m_ptAnchor;
    int m_nSpace = 0;
};
