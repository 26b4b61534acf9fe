// The star key of the dial pad: outside a call one click types "*" once the double-click
// time (at most 300 ms) has passed without a second click, and a double click types "+";
// in a call it reports press and release like the other keys.
#pragma once

#include "controls/BmpButton.h"

class CCallBmpClickButton : public CBmpButton {
public:
    enum { TIMER_CLICK = 4001 };
    enum { kMaxClickTime = 300 };

    CCallBmpClickButton();
    ~CCallBmpClickButton() override;

    void SetTalkMode(BOOL on) { m_bTalkMode = on; }
    BOOL IsTalkMode() const { return m_bTalkMode; }
    UINT GetClickTime() const { return m_nClickTime; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void Post(UINT message, WPARAM wParam);

    BOOL m_bClickFired = FALSE;
    UINT m_nClickTime;
    BOOL m_bTalkMode = FALSE;
};
