/*
 * Computes positions for a row of buttons, stores them in the buttons, then moves the windows;
 * CalcPos must run before ApplyPos, as Layout does.
 */
#include "controls/BtnPosMgr.h"

#include "controls/BmpBtnEx.h"

CBtnPosMgr::~CBtnPosMgr() = default;

void CBtnPosMgr::AddBtn(CBmpBtnEx* button)
{
    if (button != nullptr)
        m_buttons.push_back(button);
}

void CBtnPosMgr::SetAnchor(const POINT* anchor)
{
    if (anchor != nullptr)
        m_ptAnchor = *anchor;
}

void CBtnPosMgr::SetSpace(int space)
{
    m_nSpace = space;
}

void CBtnPosMgr::Layout()
{
    CalcPos();
    ApplyPos();
}

void CBtnPosMgr::CalcPos()
{
    // A hidden button shares its place with the next visible one.
    CPoint pos = m_ptAnchor;
    // With anchor x 300, space 40 and the second button hidden, three buttons get 300, 260 and
    // 260.
    for (CBmpBtnEx* button : m_buttons) {
        button->SetPos(&pos);
        if (button->IsVisible())
            pos.x -= m_nSpace;
    }
}

void CBtnPosMgr::ApplyPos()
{
    for (CBmpBtnEx* button : m_buttons)
        button->MoveToPos();
}
