/*
 * Keeps a phone number laid out in an edit control whose window text may hold line breaks, while
 * callers get the number without them. Typed and pasted characters are checked against the allowed
 * set and the room left, then handed to the control. Reformat then reads the text back, breaks it
 * anew, resizes the window and restores the caret. The line length, allowed characters and base
 * rectangle should be set before any input: until then a line holds one character, no number
 * character is accepted and the rectangle is empty.
 */
#include "call/CallTransEdit.h"

#include "call/KeySound.h"
#include "util/WriteLog.h"

#include <algorithm>

namespace {

// Ctrl with a letter arrives in WM_CHAR as the letter's place in the alphabet, so Ctrl+V is 22.
// These are compared in OnChar, the virtual keys below in OnKeyUp.
constexpr UINT kCtrlA = 1, kCtrlC = 3, kBackspace = 8, kCtrlV = 22, kCtrlX = 24;
constexpr UINT kVkDelete = 46, kVkBack = 8;

BOOL IsBreak(TCHAR ch)
{
    return ch == L'\r' || ch == L'\n';
}

// The position in text after the same number of number characters as before pos in old.
int MapPosition(const CString& old, int pos, const CString& text)
{
    // Carries the caret across a new layout by counting characters and ignoring breaks. Position 4
    // in "12345" becomes 5 in "123\n45", still just after the 4. Position 3 stays 3, before the
    // break.
    int chars = 0;
    for (int i = 0; i < pos && i < old.GetLength(); ++i)
        chars += IsBreak(old[i]) ? 0 : 1;
    int at = 0;
    while (at < text.GetLength() && chars > 0) {
        if (!IsBreak(text[at]))
            --chars;
        ++at;
    }
    return at;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCallTransEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_KEYUP()
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_CTLCOLOR_REFLECT()
    ON_CONTROL_REFLECT_EX(EN_UPDATE, OnUpdate)
    ON_CONTROL_REFLECT_EX(EN_KILLFOCUS, OnKillFocusReflect)
END_MESSAGE_MAP()

CCallTransEdit::CCallTransEdit() = default;

CCallTransEdit::~CCallTransEdit() = default;

void CCallTransEdit::SetLineChars(int chars)
{
    // At least one character per line, so that FormatLines always has a length to break at.
    m_nLineChars = std::max(chars, 1);
}

void CCallTransEdit::SetAllowChars(const CString& chars)
{
    m_strAllowChars = chars;
}

void CCallTransEdit::SetBaseRect(const RECT& rect)
{
    m_rcBase = rect;
    // Without a window the rectangle is just stored; the next Reformat moves the field there.
    if (GetSafeHwnd() != nullptr) {
        MoveWindow(&m_rcBase);
        m_rcShown = m_rcBase;
    }
}

CString CCallTransEdit::StripBreaks(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i)
        if (!IsBreak(text[i]))
            out += text[i];
    return out;
}

int CCallTransEdit::ExtraLines(int length, int lineChars)
{
    if (length <= 0 || lineChars <= 0)
        return 0;
    // The "- 1" keeps a full line from opening an empty one: with 11 per line, 11 characters give
    // 0 extra lines, 12 give 1 and 23 give 2.
    return (length - 1) / lineChars;
}

CString CCallTransEdit::FormatLines(const CString& number, int lineChars)
{
    // Old breaks go first, so text that is already laid out can be passed in again. "1234567" with
    // 3 per line becomes "123\n456\n7".
    const CString plain = StripBreaks(number);
    if (lineChars <= 0)
        return plain;
    CString out;
    const int extra = ExtraLines(plain.GetLength(), lineChars);
    for (int line = 0; line <= extra; ++line) {
        out += plain.Mid(line * lineChars, lineChars);
        if (line < extra)
            out += kLineBreak;
    }
    return out;
}

BOOL CCallTransEdit::CleanPaste(const CString& text, const CString& allowed, CString& clean)
{
    clean.Empty();
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR ch = text[i];
        // Blanks are dropped even when they are not in the allowed set: "12 34" gives "1234". One
        // refused character discards the whole text.
        if (ch == L' ')
            continue;
        if (allowed.Find(ch) < 0) {
            clean.Empty();
            return FALSE;
        }
        clean += ch;
    }
    return TRUE;
}

CString CCallTransEdit::GetNumber() const
{
    CString text;
    GetWindowText(text);
    return StripBreaks(text);
}

void CCallTransEdit::SetNumber(const CString& number)
{
    SetWindowText(StripBreaks(number));
    Reformat();
    InvalidateParentArea();
}

// Selected characters count as room because the input replaces them: a full field of 32 with 3
// selected has room for 3.
int CCallTransEdit::RoomLeft() const
{
    CString text;
    GetWindowText(text);
    int start = 0, end = 0;
    GetSel(start, end);
    int selected = 0;
    for (int i = std::min(start, end); i < std::max(start, end) && i < text.GetLength(); ++i)
        selected += IsBreak(text[i]) ? 0 : 1;
    return kMaxNumberChars - (StripBreaks(text).GetLength() - selected);
}

void CCallTransEdit::OnChar(UINT ch, UINT, UINT)
{
    m_nLastKey = ch;
    // Handled before Default, so the control does not paste the raw clipboard text itself.
    if (ch == kCtrlV) {
        Paste();
        return;
    }
    // These keys skip both checks below; otherwise a full field could not be corrected with
    // backspace.
    const BOOL control = ch == kCtrlC || ch == kCtrlX || ch == kBackspace || ch == kCtrlA;
    if (!control && m_strAllowChars.Find(static_cast<TCHAR>(ch)) < 0) {
        ::MessageBeep(0);
        return;
    }
    if (!control && RoomLeft() <= 0) {
        // The field is full: the character is refused as at a text limit.
        ::MessageBeep(0);
        return;
    }
    if (!PlayKeySound(static_cast<int>(ch)))
        WriteLog(LOG_MOD_CALL, LOG_INFO, CString(L"OnChar(): PlayKeySound() failed"), __FILE__, __LINE__,
                 static_cast<long>(ch));
    SetFocus();
    // The control has to insert the character first, as Reformat works on the text it reads back
    // from the window.
    Default();
    Reformat();
    InvalidateParentArea();
}

void CCallTransEdit::Paste()
{
    CString clip;
    BOOL haveText = FALSE;
    if (::OpenClipboard(m_hWnd)) {
        if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
            if (const char* bytes = static_cast<const char*>(::GlobalLock(data))) {
                // The text is copied while the memory is locked; the pointer is not valid after
                // the unlock.
                clip = CString(bytes);
                haveText = TRUE;
                ::GlobalUnlock(data);
            }
        }
        ::CloseClipboard();
    }
    if (!haveText)
        return;
    CString clean;
    if (!CleanPaste(clip, m_strAllowChars, clean))
        return;   // a text with anything but number characters and blanks is not pasted
    // Blanks stay out of the number, and what is pasted fits in the field's 32 characters.
    clean = clean.Left(std::max(RoomLeft(), 0));
    if (clean.IsEmpty())
        return;
    SetFocus();
    ReplaceSel(clean, TRUE);
    Reformat();
    InvalidateParentArea();
}

void CCallTransEdit::OnKeyUp(UINT key, UINT, UINT)
{
    m_nLastKey = key;
    // Delete produces no WM_CHAR, so OnChar does not see it; the layout catches up when the key is
    // released.
    if (key == kVkDelete || key == kVkBack)
        Reformat();
    SetFocus();
    Default();
    InvalidateParentArea();
}

void CCallTransEdit::OnKeyDown(UINT, UINT, UINT)
{
    SetFocus();
    Default();
    InvalidateParentArea();
}

void CCallTransEdit::OnLButtonDown(UINT, CPoint)
{
    SetFocus();
    Default();
    InvalidateParentArea();
}

void CCallTransEdit::Reformat()
{
    GetWindowText(m_strWindowText);
    if (m_strWindowText.IsEmpty()) {
        // The old area is marked before the move, so the parent also repaints the lines the field
        // gives up.
        InvalidateParentArea();
        MoveWindow(&m_rcBase);
        m_rcShown = m_rcBase;
        return;
    }
    m_strFormatted = FormatLines(m_strWindowText, m_nLineChars);
    const int extra = ExtraLines(StripBreaks(m_strWindowText).GetLength(), m_nLineChars);
    CRect rc = m_rcBase;
    // Only the top moves and the bottom line stays put: a base height of 20 with 2 extra lines
    // raises the top by 40, for a height of 60.
    rc.top -= extra * m_rcBase.Height();
    if (rc != m_rcShown) {
        InvalidateParentArea();   // where the field was, when it shrinks
        MoveWindow(&rc);
        m_rcShown = rc;
    }
    // The selection must be read before SetWindowText, which resets it. Text that is already laid
    // out is not written again, so its selection stays untouched.
    int start = 0, end = 0;
    GetSel(start, end);
    if (m_strFormatted == m_strWindowText)
        return;
    const BOOL atEnd = start >= m_strWindowText.GetLength();
    SetWindowText(m_strFormatted);
    if (atEnd) {
        const int last = m_strFormatted.GetLength();
        SetSel(last, last);
    } else {
        // m_strWindowText still holds the text from before the rewrite, which is what start and
        // end refer to.
        SetSel(MapPosition(m_strWindowText, start, m_strFormatted), MapPosition(m_strWindowText, end, m_strFormatted));
    }
}

void CCallTransEdit::InvalidateParentArea()
{
    CWnd* parent = GetParent();
    if (parent == nullptr || GetSafeHwnd() == nullptr)
        return;
    CRect rc;
    GetWindowRect(&rc);
    parent->ScreenToClient(&rc);
    // The parent erases and repaints this area because the field draws no background of its own
    // while it is transparent.
    parent->InvalidateRect(&rc, TRUE);
}

HBRUSH CCallTransEdit::CtlColor(CDC* pDC, UINT)
{
    // The brush is a member because the control paints with it after this method returns. It is
    // rebuilt on each call, so a changed colour takes effect at the next paint.
    m_brush.DeleteObject();
    if (pDC != nullptr)
        pDC->SetTextColor(m_crText);
    if (m_crBack == kNoBackground) {
        if (pDC != nullptr)
            pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
    }
    m_brush.CreateSolidBrush(m_crBack);
    if (pDC != nullptr)
        pDC->SetBkColor(m_crBack);
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

BOOL CCallTransEdit::OnUpdate()
{
    InvalidateParentArea();
    // FALSE lets the parent receive the notification as well.
    return FALSE;
}

BOOL CCallTransEdit::OnKillFocusReflect()
{
    return FALSE;
}
