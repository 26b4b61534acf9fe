// The pop-up that slides out of the taskbar edge of the screen to announce an
// incoming call or a new short message: a borderless skinned window with a text
// and two bitmap buttons that slides in, stays a while and slides out again.
// It lives on its notify thread (CNotifyThread) and talks out only by posting.
#pragma once

#include <ui/ui.h>

#include "controls/BitmapEx.h"
#include "controls/BmpButton.h"

class CNotifierWnd : public CWnd {
public:
    // States; each is also the id of its timer.
    enum { kStateHidden = 4005, kStateAppearing = 4006, kStateShown = 4007, kStateDisappearing = 4008 };
    enum { kAcceptId = 9011, kDismissId = 9012 };
    // Taskbar edges.
    enum { kEdgeTop = 1, kEdgeLeft = 2, kEdgeRight = 3, kEdgeBottom = 4 };
    // The size a pop-up takes when its skin is missing.
    static constexpr int kFallbackWidth = 200;
    static constexpr int kFallbackHeight = 136;

    CNotifierWnd();
    ~CNotifierWnd() override;

    BOOL Create(HWND owner);
    // -1 in a component: no key colour (the window is its full rectangle).
    BOOL SetSkin(LPCTSTR bitmapId, int red, int green, int blue);
    void ApplySkin(int red, int green, int blue);
    // Point size in tenths; style bits 1 bold, 2 italic, 4 underline.
    void SetTextFont(LPCTSTR face, int pointSize, DWORD normalStyle, DWORD hoverStyle);
    void SetTextColor(COLORREF normal, COLORREF hover);
    void SetTextRect(const RECT* rect);
    void CreateAcceptBtn(LPCTSTR caption, const RECT& rect, LPCTSTR bitmapId, LPCTSTR textId);
    void CreateDismissBtn(LPCTSTR caption, const RECT& rect, LPCTSTR bitmapId, LPCTSTR textId);
    void SetStayShown(BOOL stay);
    BOOL IsShown() const { return m_bShown; }
    void Show(LPCTSTR text, DWORD appear, DWORD stay, DWORD disappear, DWORD flag = 0);
    void Hide(BOOL animate);

    // ---- pure parts ----
    static int FindEdge(const RECT& workArea, SIZE screen);
    // The hidden start position and the shown position of a window of that size.
    static void EdgePositions(int edge, const RECT& workArea, SIZE size, POINT* start, POINT* shown);
    // Milliseconds between two moves of step pixels over size pixels in total ms (at least 1).
    static DWORD StepDelay(DWORD total, int size, int step);
    // The skin without its key-colour pixels; NULL when the bitmap has no pixels.
    static HRGN MakeRegion(HBITMAP bitmap, int red, int green, int blue);

    int GetState() const { return m_nState; }
    int GetEdge() const { return m_nEdge; }
    CPoint GetPosition() const { return m_ptPos; }
    CPoint GetStartPosition() const { return m_ptStart; }
    CSize GetSize() const { return CSize(m_nWidth, m_nHeight); }
    const CString& GetText() const { return m_strText; }
    const CRect& GetTextRect() const { return m_rcText; }
    CFont* GetTextFont() { return &m_fontNormal; }
    BOOL IsStayShown() const { return m_bStayShown; }
    DWORD GetAppearStep() const { return m_dwAppearStep; }
    DWORD GetDisappearStep() const { return m_dwDisappearStep; }
    HWND GetOwnerWnd() const { return m_hOwner; }
    CBmpButton& GetAcceptBtn() { return m_btnAccept; }
    CBmpButton& GetDismissBtn() { return m_btnDismiss; }
    // Draws the background and the text into a DC of the window's size.
    void DrawFace(CDC* pDC);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Receives WM_NOTIFIER_SHOWN; set directly by the notify thread.
    HWND m_hNotifyWnd = nullptr;

    // Timer ticks and the screen, overridable so that a test can drive the slide.
    virtual void StartTimer(UINT id, UINT elapse);
    virtual void StopTimer(UINT id);
    virtual CRect QueryWorkArea();
    virtual CSize QuerySize();
    void Tick(UINT id);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseHover(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT hit, UINT message);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnAccept();
    afx_msg void OnDismiss();
    DECLARE_MESSAGE_MAP()

private:
    void CreateButton(CBmpButton& button, UINT id, LPCTSTR caption, const RECT& rect, LPCTSTR bitmapId,
                      LPCTSTR textId);
    void PostShown(BOOL sliding);
    void PostOwner(UINT message);
    void Redraw();
    void Place(HWND insertAfter);
    void HideNow();
    void DrawBackground(CDC* pDC);
    void DrawTextPart(CDC* pDC);
    int Span() const;
    CPoint ShownPosition() const;

    BOOL m_bStayShown = FALSE;
    BOOL m_bShown = FALSE;
    CBmpButton m_btnAccept;
    CBmpButton m_btnDismiss;
    HWND m_hOwner = nullptr;
    CFont m_fontNormal;
    CFont m_fontHover;
    COLORREF m_crNormal = RGB(133, 146, 181);
    COLORREF m_crHover = RGB(10, 36, 106);
    HCURSOR m_hHandCursor = nullptr;
    CBitmapEx m_skin;
    HRGN m_hRegion = nullptr;
    CRect m_rcText;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CString m_strText;
    BOOL m_bHover = FALSE;
    int m_nState = kStateHidden;
    DWORD m_dwAppear = 0;
    DWORD m_dwStay = 0;
    DWORD m_dwDisappear = 0;
    DWORD m_dwAppearStep = 0;
    DWORD m_dwDisappearStep = 0;
    CPoint m_ptStart;
    CRect m_rcWorkShown;   // the work area found at the last Show
    CPoint m_ptPos;
    int m_nEdge = 0;
    int m_nStep = 2;
};
