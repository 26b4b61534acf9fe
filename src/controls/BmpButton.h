// A push button drawn from one bitmap of three equal frames side by side
// (normal, hover, pressed), with an optional white caption and optional press
// and release notices to its parent.
#pragma once

#include <ui/ui.h>

#include "controls/BitmapEx.h"
#include "controls/HoverButton.h"

// The caption font of every bitmap button; made by the first button constructed.
// A reference to an object that lives until the process ends, so that no button
// drawn during shutdown finds it gone.
extern CFont& g_fontBmpButton;

class CBmpButton : public CHoverButton {
public:
    // Frames of the skin, left to right.
    enum { kFrameNormal = 0, kFrameHover = 1, kFramePressed = 2, kFrameCount = 3 };

    CBmpButton();
    ~CBmpButton() override;

    // Skin, size and caption from resource ids; only once the window exists.
    void SetSkin(LPCTSTR bitmapId, const POINT* position, LPCTSTR textId);
    // Swaps the skin and caption and keeps the size and place; FALSE for an unknown bitmap id.
    BOOL ChangeSkin(LPCTSTR bitmapId, LPCTSTR textId);
    // WM_BTN_DOWN / WM_BTN_UP to the parent with value as wParam.
    void SetNotify(BOOL on, UINT value);
    // Sizes the window to one frame; moves it too when a position is given.
    void SizeToBitmap(const POINT* position);

    // The frame a paint shows for a DRAWITEMSTRUCT item state and the hover flag.
    static int FrameFor(UINT itemState, BOOL hover);

    int GetFrameWidth() const { return m_nFrameWidth; }
    int GetFrameHeight() const { return m_nFrameHeight; }
    HBITMAP GetSkinHandle() const { return static_cast<HBITMAP>(m_skin.GetSafeHandle()); }

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    CBitmapEx m_skin;
    BOOL m_bNotifyUp = FALSE;
    BOOL m_bNotifyDown = FALSE;
    UINT m_nNotifyValue = 0;
};

namespace nkdm_controls {
// The log texts of the bitmap buttons (module 2, level 3).
extern const TCHAR kLogNoWindow[];
extern const TCHAR kLogLoadFailed[];
void LogControls(WORD level, LPCTSTR text, const char* file, int line);
}  // namespace nkdm_controls
