/*
 * Creates, lays out and paints a child strip whose background and signal bars are bitmaps and
 * whose four texts are static controls. Creation loads both pictures and fails if one is missing,
 * so painting can use them without a test. OnInitDialog binds the labels; from then on the text
 * setters write to them through SetLabelText, while SetSignal stores a level and asks for a
 * repaint, which OnPaint turns into one frame of the signal picture.
 */
#include "status/PromptDlg.h"

#include "ResMgr/ResMgr.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

// The rectangles are left, top, width, height: 153 with width 200 ends at 353, the right edge that
// OnInitDialog uses for the same label.
const DLGITEMTEMPLATEEX kPromptItems[] = {
    {CPromptDlg::IDC_PROMPT_OPERATOR, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {153, 37, 200, 16}, L""},
    {CPromptDlg::IDC_PROMPT_DURATION, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {347, 37, 150, 16}, L"--"},
    {CPromptDlg::IDC_PROMPT_TRAFFIC, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {539, 37, 100, 16}, L"--"},
    {CPromptDlg::IDC_PROMPT_SYSMODE, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {153, 57, 200, 16}, L""},
};
const DLGTEMPLATEEX kPromptDlg = {CPromptDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 782, 86}, L"", nullptr, 9,
                                  FALSE, kPromptItems, std::size(kPromptItems)};
UI_REGISTER_DIALOG(kPromptDlg);

// Pixels of exactly this colour in the signal picture are left out by TransparentBlt, so the
// background shows through.
constexpr COLORREF kTransparentKey = RGB(255, 0, 255);
constexpr COLORREF kTextColour = RGB(255, 255, 255);
constexpr int kLabelTop = 37;
constexpr int kLabelHeight = 16;
constexpr int kLabelFontSize = 14;

void Log(WORD level, LPCTSTR text, long n = 0)
{
    WriteLog(LOG_MOD_GENERAL, level, CString(text), __FILE__, __LINE__, n);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPromptDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPromptDlg::CPromptDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CPromptDlg::~CPromptDlg() = default;

int CPromptDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (CDialog::OnCreate(cs) == -1)
        return -1;
    if (!CResMgr::Instance()->GetBitmap(QVIDB_STATES_BAR_BACK, m_bmpBack)) {
        Log(LOG_ERROR, _T("CPromptDlg::OnCreate: load QVIDB_STATES_BAR_BACK failed"));
        return -1;
    }
    if (!CResMgr::Instance()->GetBitmap(QVIDB_PROMPTSIGNAL, m_bmpSignal)) {
        Log(LOG_ERROR, _T("CPromptDlg::OnCreate: load QVIDB_PROMPTSIGNAL failed"));
        return -1;
    }
    return 0;
}

BOOL CPromptDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    // The width, 121 - 59 = 62, equals kSignalFrameWidth, so a frame is copied without scaling.
    m_rcSignal.SetRect(59, 37, 121, 56);

    struct Place {
        CStaticEx* label;
        int id;
        int left, right;   // 0, 0: the template's place
    } const places[] = {
        {&m_stcTraffic, IDC_PROMPT_TRAFFIC, 539, 639},
        {&m_stcDuration, IDC_PROMPT_DURATION, 347, 497},
        {&m_stcOperator, IDC_PROMPT_OPERATOR, 153, 353},
        {&m_stcSysMode, IDC_PROMPT_SYSMODE, 0, 0},
    };
    for (const Place& p : places) {
        p.label->SubclassDlgItem(p.id, this);
        // The system-mode row fails this test and keeps its lower line at 57; moved to kLabelTop
        // it would cover the operator name.
        if (p.right > p.left)
            p.label->MoveWindow(p.left, kLabelTop, p.right - p.left, kLabelHeight, FALSE);
        p.label->SetTextColor(kTextColour);
        p.label->SetTransparent(TRUE);
        p.label->SetFontSize(kLabelFontSize);
        p.label->SetBold(TRUE);
    }
    CString noNetwork;
    res->GetString(noNetwork, QVIDS_PROMPT_NO_NETWORK);
    m_stcOperator.SetText(noNetwork);
    m_stcSysMode.SetText(CString());
    return TRUE;
}

void CPromptDlg::SetSignal(BYTE level)
{
    WriteLog(LOG_MOD_GENERAL, LOG_INFO, CString(_T("CPromptDlg::SetSignal...")), __FILE__, __LINE__, level);
    // The level is stored before the window test, so one set early still appears at the first
    // paint.
    m_bySignal = level >= 1 && level <= 5 ? level : 0;
    if (::IsWindow(m_hWnd))
        InvalidateRect(&m_rcSignal, TRUE);
}

// A text that arrives before OnInitDialog has bound the label is dropped, not kept for later.
void CPromptDlg::SetLabelText(CStaticEx& label, const CString& text)
{
    if (label.GetSafeHwnd() != nullptr)
        label.SetText(text);
}

void CPromptDlg::SetOperatorName(const CString& text)
{
    SetLabelText(m_stcOperator, text);
}

void CPromptDlg::SetDuration(const CString& text)
{
    SetLabelText(m_stcDuration, text);
}

void CPromptDlg::SetTraffic(const CString& text)
{
    SetLabelText(m_stcTraffic, text);
}

void CPromptDlg::SetSysMode(const CString& text)
{
    Log(LOG_INFO, _T("SetSysMode() is called"));
    Log(LOG_INFO, text);
    SetLabelText(m_stcSysMode, text);
}

void CPromptDlg::OnPaint()
{
    CPaintDC dc(this);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    BITMAP bm{};
    m_bmpBack.GetBitmap(&bm);
    CBitmap* old = mem.SelectObject(&m_bmpBack);
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
    // The frame is picked by its left offset: level 3 starts at 62 * 2 = 124.
    if (m_bySignal >= 1 && m_bySignal <= 5) {
        mem.SelectObject(&m_bmpSignal);
        dc.TransparentBlt(m_rcSignal.left, m_rcSignal.top, m_rcSignal.Width(), m_rcSignal.Height(), &mem,
                          kSignalFrameWidth * (m_bySignal - 1), 0, m_rcSignal.Width(), m_rcSignal.Height(),
                          kTransparentKey);
    }
    // The first bitmap goes back in before the memory DC ends, so that neither picture stays
    // selected in it.
    mem.SelectObject(old);
}

// The base class is not called, so Enter cannot end the dialog and hide the strip; OnCancel does
// the same for Escape.
void CPromptDlg::OnOK()
{
    Log(LOG_INFO, _T("OnOK()"));
}

void CPromptDlg::OnCancel()
{
    Log(LOG_INFO, _T("OnCancel()"));
}
