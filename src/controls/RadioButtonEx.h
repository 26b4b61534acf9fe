// A two-state button (toolbar page and connect buttons, folder switches) drawn
// from a strip of five frames (normal, hover, pressed, checked, disabled) or four
// (no disabled frame).
#pragma once

#include <ui/ui.h>

#include "controls/BitmapEx.h"
#include "controls/HoverButton.h"

class CRadioButtonEx : public CHoverButton {
public:
    enum { kFrameNormal = 0, kFrameHover = 1, kFramePressed = 2, kFrameChecked = 3, kFrameDisabled = 4 };

    CRadioButtonEx();
    ~CRadioButtonEx() override;

    // Skin from a resource id; every paint fetches it again by that id.
    void SetSkin(LPCTSTR bitmapId, const POINT* position, BOOL fiveFrames);
    // Skin from a handle the caller keeps alive; forgets any resource id.
    void SetSkinBitmap(HBITMAP bitmap, const POINT* position, BOOL fiveFrames);
    void SizeToBitmap(const POINT* position, BOOL fiveFrames);
    // WM_RESTORE_FOCUS to the parent's parent when the button loses the capture.
    void SetCaptureNotify(BOOL on);

    // The frame a paint shows; first match wins.
    static int FrameFor(UINT itemState, BOOL checked, BOOL pushed, BOOL hover, BOOL hasDisabledFrame);

    // Draws the current look at (0, 0) of the DC (the paint handler's work).
    void DrawFace(CDC* pDC);

    const CString& GetSkinId() const { return m_strSkinId; }
    int GetFrameWidth() const { return m_nFrameWidth; }
    int GetFrameHeight() const { return m_nFrameHeight; }
    UINT GetItemState() const { return m_drawItem.itemState; }

    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // Written by the owner, which then repaints the button.
    BYTE m_bChecked = 0;

protected:
    void PreSubclassWindow() override;

    afx_msg void OnPaint();
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    DECLARE_MESSAGE_MAP()

    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    CBitmapEx m_skin;
    BOOL m_bCaptureNotify = FALSE;
    CString m_strSkinId;
    DRAWITEMSTRUCT m_drawItem{};
    HBITMAP m_hGivenBitmap = nullptr;
};
