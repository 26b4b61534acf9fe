// The call page's phone screen: clock, number, name, status line and message area on the
// screen picture, with the keypad picture beside it.
#include "call/CallDlg.h"

#include "call/CallEvent.h"
#include "call/CallPageText.h"
#include "controls/BmpEx.h"

using callpage::CallLog;

namespace {

constexpr COLORREF kPageBack = RGB(218, 218, 218);
constexpr int kLcdLeft = 41, kLcdTop = 47;
constexpr int kKeypadLeft = 352, kKeypadTop = 47;
constexpr int kCharsPerLine = 11;
constexpr int kBaseLineHeight = 31;
constexpr int kNameHeight = 30;
constexpr int kNameGap = 2;

struct LabelPlace {
    int id;
    RECT rect;   // left, top, width, height
    COLORREF color;
};
const LabelPlace kLabels[] = {
    {CCallDlg::IDC_CALL_TIME, {41, 75, 285, 25}, RGB(0, 0, 0)},
    {CCallDlg::IDC_CALL_LOGO, {41, 220, 285, 25}, RGB(255, 255, 255)},
    {CCallDlg::IDC_CALL_NAME, {95, 100, 200, 30}, RGB(255, 255, 255)},
    {CCallDlg::IDC_CALL_STATUS, {41, 228, 228, 25}, RGB(0, 0, 0)},
    {CCallDlg::IDC_CALL_EMERGENCY, {105, 110, 280, 80}, RGB(255, 255, 255)},
};
constexpr RECT kNumberField = {95, 130, 200, 100};

void MakeFont(CFont& font, int height)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so the face name
    // stays terminated.
    std::wcsncpy(lf.lfFaceName, L"Microsoft Sans Serif", LF_FACESIZE - 1);
    font.CreateFontIndirect(&lf);
}

}  // namespace

CString CCallDlg::ClockText(const SYSTEMTIME& t, BOOL chinese)
{
    CString s;
    if (chinese)
        s.Format(L"%04d-%02d-%02d   %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    else
        s.Format(L"%02d/%02d/%04d   %02d:%02d:%02d", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond);
    return s;
}

int CCallDlg::OnCreate(LPCREATESTRUCT)
{
    CResMgr* res = CResMgr::Instance();
    if (!res->GetBitmap(QVIDB_CALL_BITMAP_LCD, m_bmpLcd) || !res->GetBitmap(QVIDB_CALL_BITMAP_NUM_KB, m_bmpKeypad)) {
        CallLog(LOG_ERROR, L"the call page's screen pictures are missing");
        // A result of -1 makes Windows give up creating the window, so the page never runs without
        // the two pictures that OnPaint draws.
        return -1;
    }
    BITMAP bm{};
    m_bmpLcd.GetBitmap(&bm);
    m_szLcd = CSize(bm.bmWidth, bm.bmHeight);
    m_bmpKeypad.GetBitmap(&bm);
    m_szKeypad = CSize(bm.bmWidth, bm.bmHeight);
    callpage::CSysConfig config;
    BmpCfgInfo info;
    // Entries are numbered from 0 and the first number without an entry ends the loop. An entry
    // whose picture cannot be made is skipped.
    for (int n = 0; config.GetCallDlgBmpCfg(n, info); ++n) {
        if (CBmpEx* picture = CBmpEx::CreateFromCfg(info, this))
            m_lstPictures.push_back(picture);
        // Reset, so that no value of one entry carries over into the next.
        info = BmpCfgInfo();
    }
    return 0;
}

void CCallDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CModulePage::OnShowWindow(bShow, nStatus);
    m_bIsShow = bShow;
    if (bShow) {
        if (CWnd* dial = GetDlgItem(IDC_CALL_DIAL))
            dial->SetFocus();
    }
}

void CCallDlg::DestroyPictures()
{
    // The list owns its pictures. It is emptied afterwards, so a second call deletes nothing
    // twice.
    for (CBmpEx* picture : m_lstPictures)
        delete picture;
    m_lstPictures.clear();
}

void CCallDlg::InitLcd()
{
    // The phone screen takes the place of the plain page frame and its title band.
    if (CWnd* title = GetDlgItem(IDC_CALL_TITLE))
        title->ShowWindow(SW_HIDE);
    MakeFont(m_fontLabel, 25);
    MakeFont(m_fontNumber, 30);
    for (const LabelPlace& l : kLabels) {
        if (CWnd* label = GetDlgItem(l.id)) {
            label->SetFont(&m_fontLabel, FALSE);
            // In this table right and bottom hold width and height, which is what MoveWindow takes
            // here.
            label->MoveWindow(l.rect.left, l.rect.top, l.rect.right, l.rect.bottom, FALSE);
        }
    }
    if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER)) {
        field->SetFont(&m_fontNumber, FALSE);
        // The field's one-line place is its bottom line; it grows upwards from there.
        m_rcNumberBase.SetRect(kNumberField.left, kNumberField.top + kNumberField.bottom - kBaseLineHeight,
                               kNumberField.left + kNumberField.right, kNumberField.top + kNumberField.bottom);
        // With the field at 95, 130 and 200 by 100 and a line height of 31, the one-line place
        // runs from 199 to 230 downwards and from 95 to 295 across.
        field->MoveWindow(&m_rcNumberBase, FALSE);
    }
    // The name sits right above the number: from 199 - 30 = 169 to 199 - 2 = 197, so it is 28
    // high. PlaceNameLabel keeps that height when it moves the label.
    m_rcName.SetRect(m_rcNumberBase.left, m_rcNumberBase.top - kNameHeight, m_rcNumberBase.right,
                     m_rcNumberBase.top - kNameGap);
    if (CWnd* name = GetDlgItem(IDC_CALL_NAME))
        name->MoveWindow(&m_rcName, FALSE);
    // Comes last, because it places the name label by the two rectangles worked out above. No talk
    // clock runs yet, hence FALSE.
    UpdateLcdDefault(FALSE);
}

void CCallDlg::SetLabel(int id, const CString& text)
{
    CWnd* label = GetDlgItem(id);
    if (label == nullptr)
        return;
    label->SetWindowText(text);
    // The labels are see-through: the screen under the old text is painted again.
    CRect rc;
    label->GetWindowRect(&rc);
    ScreenToClient(&rc);
    InvalidateRect(&rc, TRUE);
}

void CCallDlg::ShowLabel(int id, BOOL show)
{
    if (CWnd* label = GetDlgItem(id)) {
        // Both sides are turned into true or false first, since a BOOL may hold any non-zero
        // value. The screen is repainted just for a real change, which spares flicker.
        if ((label->IsWindowVisible() != FALSE) != (show != FALSE)) {
            CRect rc;
            label->GetWindowRect(&rc);
            ScreenToClient(&rc);
            InvalidateRect(&rc, TRUE);
        }
        label->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

void CCallDlg::ShowClock()
{
    SYSTEMTIME now;
    // The clock is the record helper's own, so the display and the call records read the same time
    // source.
    m_callDb.Clock().GetLocalTime(&now);
    m_strTimeText = ClockText(now, CResMgr::Text(QVIDS_LANGUAGE) == L"Chinese");
    SetLabel(IDC_CALL_TIME, m_strTimeText);
}

void CCallDlg::UpdateLcdDefault(BOOL stopTalkClock)
{
    m_strStatusText.Empty();
    SetLabel(IDC_CALL_STATUS, m_strStatusText);
    ShowLabel(IDC_CALL_STATUS, FALSE);
    m_strNameText.Empty();
    SetLabel(IDC_CALL_NAME, m_strNameText);
    ShowLabel(IDC_CALL_NAME, FALSE);
    m_strLogoText = CResMgr::Text(QVIDS_CALL_LCD_LOGO);
    CString custom;
    if (callpage::CSysConfig().GetLCDLogoName(custom) && !custom.IsEmpty())
        m_strLogoText = custom;
    SetLabel(IDC_CALL_LOGO, m_strLogoText);
    ShowLabel(IDC_CALL_LOGO, TRUE);
    m_strNumberText.Empty();
    ShowNumber(CString());
    m_strCallNumber.Empty();
    m_strCallName.Empty();
    if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER)) {
        // Enabled before it gets the focus, because a disabled window cannot take the keyboard.
        field->EnableWindow(TRUE);
        if (m_bIsShow)
            field->SetFocus();
    }
    // Runs after the number text has been emptied, so the name returns to its place above a single
    // line.
    PlaceNameLabel();
    if (stopTalkClock)
        KillTimer(TIMER_TALK_CLOCK);
    ShowClock();
    // Setting a timer with the same id replaces the running one, so repeated calls do not stack
    // up. The clock was drawn just before because the first tick comes a second later.
    SetTimer(TIMER_IDLE_CLOCK, 1000, nullptr);
    m_nTalkSeconds = 0;
}

void CCallDlg::PlaceNameLabel()
{
    // Counts the lines beyond the first: 11 characters give 0, 12 give 1 and 23 give 2.
    const int lines = m_strNumberText.IsEmpty() ? 0 : (m_strNumberText.GetLength() - 1) / kCharsPerLine;
    CRect rc = m_rcName;
    // Each further line lifts the name by one line height: for 12 characters the bottom is 199 -
    // 31 - 2 = 166 and the top 138.
    rc.bottom = m_rcNumberBase.top - lines * m_rcNumberBase.Height() - kNameGap;
    rc.top = rc.bottom - m_rcName.Height();
    if (CWnd* name = GetDlgItem(IDC_CALL_NAME)) {
        CRect old;
        name->GetWindowRect(&old);
        ScreenToClient(&old);
        if (old != rc) {
            // The old and the new place are both repainted, because the label is transparent and
            // would leave its text behind.
            InvalidateRect(&old, TRUE);
            name->MoveWindow(&rc, FALSE);
            InvalidateRect(&rc, TRUE);
        }
    }
}

void CCallDlg::UpdateLcdNumber()
{
    if (!m_bDtmfStatus)
        ShowLabel(IDC_CALL_NAME, FALSE);
    PlaceNameLabel();
    m_strLogoText.Empty();
    SetLabel(IDC_CALL_LOGO, m_strLogoText);
    ShowLabel(IDC_CALL_LOGO, FALSE);
    if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER)) {
        field->ShowWindow(SW_SHOW);
        // Digits keyed during a talk leave the field's focus and enabled state as they are.
        if (m_bDtmfStatus)
            return;
        if (m_bIsShow)
            field->SetFocus();
        field->EnableWindow(TRUE);
    }
}

void CCallDlg::SetLcdNumber(const CString& number)
{
    // Set before UpdateLcdNumber, which places the name by the length of this text.
    m_strNumberText = number;
    ShowNumber(number);
    UpdateLcdNumber();
}

void CCallDlg::FitLcdName(const CString& name)
{
    CWnd* label = GetDlgItem(IDC_CALL_NAME);
    if (label == nullptr)
        return;
    if (name.IsEmpty()) {
        m_strNameText.Empty();
        return;
    }
    CClientDC dc(label);
    // Measured in the label's own font, if it has been made, so that the cut fits what is drawn.
    // This method just prepares m_strNameText; ShowName or ShowCallScreen puts it on the screen.
    CFont* old = m_fontLabel.GetSafeHandle() != nullptr ? dc.SelectObject(&m_fontLabel) : nullptr;
    CString fitted;
    if (CNotifyThread::FitWithEllipsis(&dc, name, m_rcName.Width(), fitted))
        m_strNameText = fitted;
    else
        CallLog(LOG_WARN, L"CCallDlg::TextOutEllipsis() failed");
    if (old != nullptr)
        dc.SelectObject(old);
}

void CCallDlg::ShowCallScreen(LPCTSTR statusId)
{
    // Shows whatever FitLcdName prepared last, so the callers fit the name before they come here.
    SetLabel(IDC_CALL_NAME, m_strNameText);
    ShowLabel(IDC_CALL_NAME, TRUE);
    m_strStatusText = CResMgr::Text(statusId);
    SetLabel(IDC_CALL_STATUS, m_strStatusText);
    ShowLabel(IDC_CALL_STATUS, TRUE);
    m_strLogoText.Empty();
    ShowLabel(IDC_CALL_LOGO, FALSE);
    if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER)) {
        field->ShowWindow(SW_SHOW);
        if (m_bIsShow)
            field->SetFocus();
        field->EnableWindow(FALSE);
    }
}

void CCallDlg::UpdateLcdDialing()
{
    ShowCallScreen(QVIDS_CALL_DIALING);
}

void CCallDlg::UpdateLcdLinking()
{
    ShowCallScreen(QVIDS_CALL_LINKING);
}

void CCallDlg::UpdateLcdIncoming()
{
    ShowCallScreen(QVIDS_CALL_NEW);
    SetFocus();
}

void CCallDlg::ShowDtmfDisplay()
{
    ShowLabel(IDC_CALL_NAME, FALSE);
    ShowStatus(QVIDS_CALL_TALKING);
    if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER)) {
        if (IsWindowVisible())
            field->SetFocus();
        field->EnableWindow(FALSE);
    }
    KillTimer(TIMER_IDLE_CLOCK);
}

void CCallDlg::UpdateLcdTalking()
{
    FitLcdName(m_strCallName);
    // Without a stored number the field's present text is kept. The order matters: SetLcdNumber
    // hides the name outside the digit display, and ShowCallScreen below shows it again.
    SetLcdNumber(m_strCallNumber.IsEmpty() ? GetNumberFieldText() : m_strCallNumber);
    ShowCallScreen(QVIDS_CALL_TALKING);
    // The idle clock writes to the same label and would overwrite the duration within a second.
    KillTimer(TIMER_IDLE_CLOCK);
    // The count is not reset here, so returning to this screen after a flash or after clearing
    // keyed digits keeps the duration of the talk.
    m_strTimeText = CallDurationText(m_nTalkSeconds);
    SetLabel(IDC_CALL_TIME, m_strTimeText);
    SetTimer(TIMER_TALK_CLOCK, 1000, nullptr);
}

void CCallDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case TIMER_IDLE_CLOCK: ShowClock(); break;
    case TIMER_TALK_CLOCK:
        ++m_nTalkSeconds;
        m_strTimeText = CallDurationText(m_nTalkSeconds);
        SetLabel(IDC_CALL_TIME, m_strTimeText);
        break;
    case TIMER_DISPLAY_INFO:
        // Killed at its first tick, so the message is replaced once and the timer does not repeat.
        KillTimer(TIMER_DISPLAY_INFO);
        // The network's text gives way to the MIN-lock message once it has been read.
        m_strLcdMessage = m_bMinLockKnown ? m_strMinLockMessage : CString();
        InvalidateRect(&m_rcLcdMessage, TRUE);
        break;
    default: CModulePage::OnTimer(nIDEvent); break;
    }
}

void CCallDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kPageBack);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bmpLcd);
    dc.BitBlt(kLcdLeft, kLcdTop, m_szLcd.cx, m_szLcd.cy, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(&m_bmpKeypad);
    dc.BitBlt(kKeypadLeft, kKeypadTop, m_szKeypad.cx, m_szKeypad.cy, &mem, 0, 0, SRCCOPY);
    // The old bitmap goes back in before the memory DC is destroyed, so the page's pictures do not
    // stay selected in it.
    mem.SelectObject(old);
    if (!m_strLcdMessage.IsEmpty()) {
        CFont* oldFont = dc.SelectObject(&m_fontLabel);
        const int mode = dc.SetBkMode(TRANSPARENT);
        // A copy, because DrawText takes a rectangle it may write to.
        CRect rc = m_rcLcdMessage;
        dc.DrawText(m_strLcdMessage, &rc, DT_WORDBREAK);
        dc.SetBkMode(mode);
        dc.SelectObject(oldFont);
    }
}

HBRUSH CCallDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (nCtlColor != CTLCOLOR_STATIC || pWnd == nullptr || pWnd->GetDlgCtrlID() == IDC_CALL_TITLE)
        return CModulePage::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkMode(TRANSPARENT);
    // Black stands for controls without a row in kLabels. The number field is one: a disabled edit
    // control asks for its colours as a static one and so comes through here.
    COLORREF color = RGB(0, 0, 0);
    for (const LabelPlace& l : kLabels) {
        if (l.id == pWnd->GetDlgCtrlID())
            color = l.color;
    }
    pDC->SetTextColor(color);
    // The null brush leaves the screen picture visible behind the text, which is why SetLabel and
    // ShowLabel must repaint the page below. A stock object needs no deleting.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}
