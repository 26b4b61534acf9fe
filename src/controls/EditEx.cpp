/*
 * Checks the whole text at each EN_UPDATE instead of filtering keys, so pasted text is covered
 * too. OnUpdate either stores the text as the last accepted one or has Reject put that one back.
 * The byte check is on by default and uses the control's own text limit as the number of bytes.
 */
#include "controls/EditEx.h"

#include "util/TextConvert.h"

#include <vector>

BEGIN_MESSAGE_MAP(CEditEx, CEdit)
    ON_CONTROL_REFLECT_EX(EN_UPDATE, OnUpdate)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CEditEx::CEditEx()
{
    m_brReadOnly.CreateSolidBrush(m_crReadOnly);
}

CEditEx::~CEditEx()
{
    m_brReadOnly.DeleteObject();
}

void CEditEx::SetValidChars(BOOL digits, LPCTSTR extra)
{
    m_strValidChars.Empty();
    if (digits) {
        m_strValidChars = _T("0123456789");
        if (extra != nullptr)
            m_strValidChars += extra;
    } else if (extra != nullptr) {
        m_strValidChars = extra;
    }
}

void CEditEx::SetGsmLenCheck(BOOL on)
{
    m_bGsmLenCheck = on;
}

int CEditEx::MessageBytes(const CString& text)
{
    const int length = text.GetLength();
    if (length == 0)
        return 0;
    std::vector<WCHAR> units;
    units.reserve(static_cast<size_t>(length));
    bool bmp = true;
    for (int i = 0; i < length; ++i) {
        const wchar_t ch = text[i];
        // Where wchar_t is wider than 16 bits, such a character does not fit one unit, so the GSM
        // attempt is skipped.
        if (static_cast<unsigned long>(ch) > 0xFFFF) {
            bmp = false;
            break;
        }
        units.push_back(static_cast<WCHAR>(ch));
    }
    // The converter's own count: an extension character is an escape and its code.
    DWORD bytes = 0;
    // With no output buffer the call only yields the count. The input length is in bytes, hence
    // times two.
    if (bmp && UcsToGsm(units.data(), static_cast<DWORD>(units.size() * 2), nullptr, 0, &bytes))
        return static_cast<int>(bytes);
    // UCS-2: two bytes a unit, and a character beyond the basic plane takes two units.
    int ucsUnits = 0;
    // Two basic-plane characters and one beyond it make 4 units, so 8 bytes.
    for (int i = 0; i < length; ++i)
        ucsUnits += static_cast<unsigned long>(text[i]) > 0xFFFF ? 2 : 1;
    return ucsUnits * 2;
}

BOOL CEditEx::CharsAllowed(const CString& text, const CString& allowed)
{
    if (allowed.IsEmpty())
        return TRUE;
    for (int i = 0; i < text.GetLength(); ++i)
        if (allowed.Find(text[i]) < 0)
            return FALSE;
    return TRUE;
}

BOOL CEditEx::OnUpdate()
{
    // Setting the accepted text back raises EN_UPDATE again; that one passes.
    if (m_bRestoring)
        return FALSE;
    CString text;
    GetWindowText(text);
    if (!CharsAllowed(text, m_strValidChars)) {
        Reject();
        return FALSE;
    }
    // With a limit of 140, 70 Chinese characters (140 bytes) pass and a 71st is rejected.
    if (m_bGsmLenCheck && MessageBytes(text) > static_cast<int>(GetLimitText())) {
        Reject();
        return FALSE;
    }
    m_strAccepted = text;
    // FALSE lets the parent receive the notification as well.
    return FALSE;
}

void CEditEx::Reject()
{
    m_bRestoring = TRUE;
    SetWindowText(m_strAccepted);
    m_bRestoring = FALSE;
    // Setting the text moves the caret to the start, so it is put at the end again.
    const int end = m_strAccepted.GetLength();
    SendMessage(EM_SETSEL, end, end);
    SendMessage(EM_SCROLLCARET);
    ::MessageBeep(0);
}

BOOL CEditEx::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd && pMsg->wParam == 'A' &&
        (::GetKeyState(VK_CONTROL) & 0x8000) != 0) {
        SendMessage(EM_SETSEL, 0, -1);
        SendMessage(EM_SCROLLCARET);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(pMsg);
}

HBRUSH CEditEx::CtlColor(CDC* pDC, UINT)
{
    // A null brush leaves an editable field to the default colours.
    if ((GetStyle() & ES_READONLY) == 0)
        return nullptr;
    if (pDC != nullptr)
        pDC->SetBkColor(m_crReadOnly);
    return static_cast<HBRUSH>(m_brReadOnly.GetSafeHandle());
}
