// The number field of the call page: a multi-line edit without a background of its own, so
// the phone screen shows through. It lets in only the number characters (typed or pasted),
// plays each typed character's key tone, and breaks the number into lines of a fixed length,
// growing upwards from its bottom line as the number gets longer.
#pragma once

#include <ui/ui.h>

class CCallTransEdit : public CEdit {
public:
    // No background colour: the parent shows through.
    static constexpr COLORREF kNoBackground = 0xFFFFFFFF;
    // The longest number the field holds, line breaks not counted.
    enum { kMaxNumberChars = 32 };
    // One line break as the window layer's multi-line edit keeps it in its text.
    static constexpr TCHAR kLineBreak[] = L"\n";
    // The field's text limit: 32 characters and two line breaks of two characters. The field
    // itself keeps typing and pasting to 32 characters, whatever a line break takes.
    static constexpr UINT kTextLimit = 36;

    CCallTransEdit();
    ~CCallTransEdit() override;

    void SetLineChars(int chars);
    void SetAllowChars(const CString& chars);
    // The one-line place in the parent's client coordinates; the field moves there.
    void SetBaseRect(const RECT& rect);
    void SetTextColour(COLORREF colour) { m_crText = colour; }
    void SetBackColour(COLORREF colour) { m_crBack = colour; }

    // The text without line breaks.
    CString GetNumber() const;
    // Puts a number into the field and lays it out.
    void SetNumber(const CString& number);
    // Lays the text out again: lines, height, caret.
    void Reformat();

    // The text without carriage returns and line feeds.
    static CString StripBreaks(const CString& text);
    // The number with a line break after every full line but the last.
    static CString FormatLines(const CString& number, int lineChars);
    // Lines above the bottom one for a number of this length.
    static int ExtraLines(int length, int lineChars);
    // A clipboard text for the field: FALSE when a character is neither allowed nor a blank;
    // otherwise the text without its blanks.
    static BOOL CleanPaste(const CString& text, const CString& allowed, CString& clean);

protected:
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT ctlColor);
    afx_msg BOOL OnUpdate();
    afx_msg BOOL OnKillFocusReflect();
    DECLARE_MESSAGE_MAP()

private:
    void Paste();
    void InvalidateParentArea();
    // Characters the field holds, line breaks not counted, less the selection.
    int RoomLeft() const;

    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBack = kNoBackground;
    CBrush m_brush;
    CString m_strAllowChars;
    int m_nLineChars = 1;
    UINT m_nLastKey = 0;
    CString m_strWindowText;
    CString m_strFormatted;
    CRect m_rcBase;
    CRect m_rcShown;   // where the field was last put, for the parent's repaint
};
