/*
 * Keeps each button's visible flag and position apart from its window, so a layout can set both
 * first and MoveToPos can apply them later.
 */
#include "controls/BmpBtnEx.h"

CBmpBtnEx::~CBmpBtnEx() = default;

void CBmpBtnEx::SetVisible(BOOL visible)
{
    m_bVisible = visible;
    if (!visible && ::IsWindow(m_hWnd))
        ShowWindow(SW_HIDE);
}

BOOL CBmpBtnEx::ShowIfVisible(int showCommand)
{
    if (!m_bVisible)
        return FALSE;
    return ShowWindow(showCommand);
}

void CBmpBtnEx::SetPos(const POINT* position)
{
    if (position != nullptr)
        m_ptPos = *position;
}

void CBmpBtnEx::MoveToPos()
{
    SizeToBitmap(&m_ptPos);
}
