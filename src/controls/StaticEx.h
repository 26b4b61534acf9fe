// A label with its own text colour, an optional transparent background, its own
// font attributes and an optional web-link behaviour.
#pragma once

#include <ui/ui.h>

class CStaticEx : public CStatic {
public:
    CStaticEx();
    ~CStaticEx() override;

    // Sets the text and repaints the label and its place in the parent, so a
    // transparent label leaves nothing of its old text behind.
    void SetText(const CString& text);
    void SetTextColor(COLORREF color);
    // A character height of size pixels.
    void SetFontSize(int size);
    void SetBold(BOOL bold);
    void SetUnderline(BOOL underline);
    // Takes effect at the next paint.
    void SetTransparent(BOOL transparent);
    // Clicks reach the label only with SS_NOTIFY.
    void SetNotify(BOOL notify);
    void SetLinkCursor(HCURSOR cursor);

    COLORREF GetTextColor() const { return m_crText; }
    BOOL IsTransparent() const { return m_bTransparent; }
    const LOGFONT& GetLogFont() const { return m_logFont; }
    // The address a click opens: the text, with "http://" in front when it names no scheme.
    static CString LinkTarget(const CString& text);

    afx_msg HBRUSH CtlColor(CDC* pDC, UINT ctlColor);

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT hit, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void RebuildFont();
    void RedrawNow();

    COLORREF m_crText;
    HBRUSH m_hBackBrush = nullptr;
    HBRUSH m_hHollowBrush = nullptr;
    LOGFONT m_logFont{};
    CFont m_font;
    BOOL m_bTransparent = FALSE;
    HCURSOR m_hLinkCursor = nullptr;
};
