// A bitmap button with a visible flag and a stored position, for rows of buttons
// that come and go (laid out by CBtnPosMgr).
#pragma once

#include "controls/BmpButton.h"

class CBmpBtnEx : public CBmpButton {
public:
    CBmpBtnEx() = default;
    ~CBmpBtnEx() override;

    // FALSE hides the window at once; TRUE only marks it, ShowIfVisible shows it.
    void SetVisible(BOOL visible);
    BOOL ShowIfVisible(int showCommand);
    BOOL IsVisible() const { return m_bVisible; }
    void SetPos(const POINT* position);
    CPoint GetPos() const { return m_ptPos; }
    void MoveToPos();

private:
    BOOL m_bVisible = TRUE;
    CPoint m_ptPos;
};
