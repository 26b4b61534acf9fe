// An edit field that accepts only an allowed set of characters and counts its
// text against the field's limit as bytes of a short message; grey when
// read-only; Ctrl+A selects all.
#pragma once

#include <ui/ui.h>

class CEditEx : public CEdit {
public:
    CEditEx();
    ~CEditEx() override;

    // digits TRUE: "0123456789" plus extra; FALSE and NULL: every character allowed.
    void SetValidChars(BOOL digits, LPCTSTR extra);
    void SetGsmLenCheck(BOOL on);

    // The bytes the text takes in a short message: GSM 7-bit codes (two for each
    // character of the extension table) when the whole text fits that alphabet,
    // else two a character (UCS-2).
    static int MessageBytes(const CString& text);
    // TRUE when every character of text is in allowed (an empty set allows all).
    static BOOL CharsAllowed(const CString& text, const CString& allowed);

    const CString& GetAcceptedText() const { return m_strAccepted; }
    const CString& GetValidChars() const { return m_strValidChars; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT ctlColor);

protected:
    afx_msg BOOL OnUpdate();
    DECLARE_MESSAGE_MAP()

private:
    void Reject();

    COLORREF m_crReadOnly = RGB(218, 218, 218);
    CBrush m_brReadOnly;
    CString m_strAccepted;
    CString m_strValidChars;
    BOOL m_bGsmLenCheck = TRUE;
    BOOL m_bRestoring = FALSE;
};
