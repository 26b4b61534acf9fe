/*
 * Runs a status panel that shows signal, operator, connection traffic and duration, and message
 * and call counts over a background picture. Window messages and timers drive it: handlers read
 * the card store, the data service or the database, put the result into member strings or static
 * controls, and invalidate the area concerned. OnPaint draws the operator, mode and traffic
 * strings itself, while the duration and the counts are controls. Network and traffic values also
 * go to the prompt strip when one is set. OnInitDialog registers the window with the data service
 * and OnDestroy takes it out again.
 */
#include "status/StatusDlg.h"

#include "ResMgr/ResMgr.h"
#include "common/DSDialProfile.h"
#include "common/NetCardStatus.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "status/PromptDlg.h"
#include "status/TrafficText.h"
#include "util/WriteLog.h"

#include <exception>
#include <iterator>

namespace {

// The panel is 218 pixels wide: the voice-mail value and the note end 14 and 9 pixels short of
// its edge, like the other values, instead of running up to it or past it.
constexpr int kValueWidth = 70;
constexpr int kNoteWidth = 200;

// The total, volume and rate values have no items here, because OnPaint draws them from
// m_strTraffic. The places are a starting point: LayoutControls and LayoutIndicators move the
// controls afterwards.
const DLGITEMTEMPLATEEX kStatusItems[] = {
    {CStatusDlg::IDC_LBL_DURATION, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {9, 139, 57, 15}, L""},
    {CStatusDlg::IDC_VAL_DURATION, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {65, 139, 140, 15}, L"--"},
    {CStatusDlg::IDC_LBL_TOTAL, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {9, 164, 57, 15}, L""},
    {CStatusDlg::IDC_LBL_VOLUME, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {9, 212, 57, 15}, L""},
    {CStatusDlg::IDC_LBL_RATE, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {9, 233, 57, 15}, L""},
    {CStatusDlg::IDC_LBL_MAXRATE, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {9, 256, 57, 15}, L""},
    {CStatusDlg::IDC_LBL_MISSED, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {9, 307, 110, 15}, L""},
    {CStatusDlg::IDC_VAL_MISSED, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {134, 307, 70, 15}, L"0"},
    {CStatusDlg::IDC_LBL_NEWSMS, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {9, 326, 110, 15}, L""},
    {CStatusDlg::IDC_VAL_NEWSMS, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {134, 326, 70, 15}, L"0"},
    {CStatusDlg::IDC_LBL_REPORT, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {9, 345, 110, 15}, L""},
    {CStatusDlg::IDC_VAL_REPORT, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {134, 345, 70, 15}, L"0"},
    {CStatusDlg::IDC_LBL_VOICEMAIL, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {9, 364, 110, 15}, L""},
    {CStatusDlg::IDC_VAL_VOICEMAIL, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {134, 364, kValueWidth, 15}, L"0"},
    {CStatusDlg::IDC_NOTE, DLGK_STATIC, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, {9, 395, kNoteWidth, 15}, L""},
};
const DLGTEMPLATEEX kStatusDlg = {CStatusDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 218, 411}, L"", nullptr, 9,
                                  FALSE, kStatusItems, std::size(kStatusItems)};
UI_REGISTER_DIALOG(kStatusDlg);

constexpr COLORREF kTransparentKey = RGB(255, 0, 255);
constexpr int kSignalX = 97;
constexpr int kSignalY = 44;
// Width and height bound the repaint area only. OnPaint draws a signal picture at its own size, so
// a larger picture needs larger values here.
constexpr int kSignalWidth = 43;
constexpr int kSignalHeight = 14;
constexpr int kIndicatorTop = 307;
// Rows at 307, 326, 345 and 364 follow from the top and this step, and match the template.
constexpr int kIndicatorStep = 19;
constexpr int kRowHeight = 15;
// This is the time for one colour, so a full white and red cycle takes 600 ms.
constexpr UINT kBlinkMs = 300;
// ShowDuration adds one second per tick, so this period must stay at one second.
constexpr UINT kDurationMs = 1000;
constexpr UINT kRepaintMs = 2000;
// Timer messages taken out of the queue by one WM_PUMP_TIMERS at most.
constexpr int kMaxPumpedTimers = 32;

// The order matters: level n uses entry n - 1.
const LPCTSTR kSignalIds[5] = {QVIDB_STATUS_SIGNAL1, QVIDB_STATUS_SIGNAL2, QVIDB_STATUS_SIGNAL3,
                               QVIDB_STATUS_SIGNAL4, QVIDB_STATUS_SIGNAL5};

void Log(WORD level, const CString& text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_DIAL, level, text, __FILE__, __LINE__, n1, n2);
}

// A count of the database under its lock. A failing count (a database that is not open, an
// engine error) is logged and gives -1, so that nothing of it reaches the window layer.
int CountUnderLock(int (CDBAPI::*count)(), LPCTSTR what)
{
    try {
        // The guard is declared inside the try block, so an exception ends its life before a catch
        // block writes the log, and a failure while taking the lock is caught as well.
        CDBLockGuard lock(g_DBAPI);
        return (g_DBAPI.*count)();
    } catch (const std::exception& e) {
        Log(LOG_ERROR, CString(_T("CStatusDlg: count failed: ")) + what + _T(": ") + CString(e.what()));
    } catch (...) {
        Log(LOG_ERROR, CString(_T("CStatusDlg: count failed: ")) + what);
    }
    return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStatusDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_NETCARDDISABLE, OnNoNetCard)
    ON_MESSAGE(WM_NETLOGON, OnNetLogon)
    ON_MESSAGE(WM_SMS_UNREAD_CHANGED, OnSmsUnreadChanged)
    ON_MESSAGE(WM_STATUS_INDICATOR, OnStatusIndicator)
    ON_MESSAGE(WM_VOICEMAIL_COUNT, OnVoiceMailCount)
    ON_MESSAGE(WM_QUERY_STATUS_RECT, OnQueryStatusRect)
    ON_MESSAGE(WM_MISSED_CALLS_CHANGED, OnMissedCallsChanged)
    ON_MESSAGE(WM_STATUS_FIRST_QUERY, OnFirstQuery)
    ON_MESSAGE(WM_NETSTATUS_UPDATE, OnNetStatusUpdate)
    ON_MESSAGE(WM_DS_STATE_CHANGED, OnDSStateChanged)
    ON_MESSAGE(WM_DS_TRAFFIC_UPDATE, OnTrafficUpdate)
    ON_MESSAGE(WM_PUMP_TIMERS, OnPumpTimers)
    ON_MESSAGE(WM_RAS_DIAL_EVENT, OnRasDialEvent)
END_MESSAGE_MAP()

CStatusDlg::CStatusDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CStatusDlg::~CStatusDlg() = default;

// The pointer is borrowed and its window is tested here only. Call this after the strip's window
// has been created, and call it with null before the strip goes away while the panel lives on. A
// strip without a window is treated like null.
void CStatusDlg::SetPromptDlg(CPromptDlg* pPrompt)
{
    m_pPrompt = pPrompt != nullptr && ::IsWindow(pPrompt->GetSafeHwnd()) ? pPrompt : nullptr;
}

// ------------------------------------------------------------------ texts

int CStatusDlg::SignalToLevel(BYTE percent)
{
    // The tests run upwards, so each needs just its upper bound: 10 gives 1, 11 gives 2, 50 gives
    // 4 and 51 gives 5. A reading of 0 still gives level 1, not 0.
    if (percent <= 10)
        return 1;
    if (percent <= 20)
        return 2;
    if (percent <= 30)
        return 3;
    if (percent <= 50)
        return 4;
    if (percent <= 100)
        return 5;
    // A value above 100 is no percentage. Level 0 makes OnPaint show the no-network text in place
    // of the operator.
    return 0;
}

CString CStatusDlg::FormatDuration(uint64_t seconds)
{
    return FormatHms(seconds);
}

CString CStatusDlg::FormatTraffic(uint64_t value, BOOL bBytes)
{
    static const TrafficUnits kBytes = {_T("B"), _T("KB"), _T("MB"), _T("GB"), nullptr};
    // The first bit unit is empty because ShowTraffic appends "bps" to the result, which then
    // reads "bps", "Kbps" and so on.
    static const TrafficUnits kBits = {_T(""), _T("K"), _T("M"), _T("G"), nullptr};
    // Rates come in as bytes and are shown as bits: 1000 becomes 8000 before the unit is chosen.
    return bBytes ? FormatTrafficUnits(value, kBytes) : FormatTrafficUnits(value * 8, kBits);
}

// --------------------------------------------------------------- creation

int CStatusDlg::OnCreate(LPCREATESTRUCT cs)
{
    // WM_CREATE comes before OnInitDialog, so the pictures, brush and font are ready when the
    // controls are set up. Returning -1 here makes the creation of the window fail.
    if (CDialog::OnCreate(cs) == -1)
        return -1;
    CResMgr* res = CResMgr::Instance();
    if (!res->GetBitmap(QVIDB_STATES_BKG, m_bmpBack)) {
        Log(LOG_ERROR, _T("CStatusDlg::OnCreate: load QVIDB_STATES_BKG failed"));
        return -1;
    }
    for (int i = 0; i < 5; ++i) {
        if (!res->GetBitmap(kSignalIds[i], m_bmpSignal[i])) {
            Log(LOG_ERROR, CString(_T("CStatusDlg::OnCreate: load failed: ")) + kSignalIds[i]);
            return -1;
        }
    }
    // A stock brush belongs to the system and needs no deletion.
    m_hHollow = static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
    LOGFONT lf{};
    // A positive height is the height of the character cell, so a line of text fits into a row of
    // 15 pixels.
    lf.lfHeight = 14;
    lf.lfWeight = FW_BOLD;
    // The structure starts zeroed and the last character is never written, so the name stays
    // terminated.
    wcsncpy(lf.lfFaceName, L"Microsoft Sans Serif", LF_FACESIZE - 1);
    m_font.CreateFontIndirect(&lf);
    return 0;
}

// Pairs the member controls with their dialog ids. A control left out of this list is not
// subclassed by OnInitDialog and gets neither the transparent background nor the font.
std::vector<CStatusDlg::Control> CStatusDlg::Controls()
{
    return {
        {&m_lblDuration, IDC_LBL_DURATION}, {&m_lblTotal, IDC_LBL_TOTAL},     {&m_lblVolume, IDC_LBL_VOLUME},
        {&m_lblRate, IDC_LBL_RATE},         {&m_lblMaxRate, IDC_LBL_MAXRATE}, {&m_lblMissed, IDC_LBL_MISSED},
        {&m_lblNewSms, IDC_LBL_NEWSMS},     {&m_lblReport, IDC_LBL_REPORT},   {&m_lblVoiceMail, IDC_LBL_VOICEMAIL},
        {&m_valDuration, IDC_VAL_DURATION}, {&m_valMissed, IDC_VAL_MISSED},   {&m_valNewSms, IDC_VAL_NEWSMS},
        {&m_valReport, IDC_VAL_REPORT},     {&m_valVoiceMail, IDC_VAL_VOICEMAIL}, {&m_stcNote, IDC_NOTE},
    };
}

BOOL CStatusDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const Control& c : Controls()) {
        c.wnd->SubclassDlgItem(c.id, this);
        c.wnd->SetTransparent(TRUE);
        c.wnd->SetTextColor(kWhite);
        c.wnd->SetFont(&m_font, FALSE);
    }
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    m_strNoNetwork = CResMgr::Text(QVIDS_PROMPT_NO_NETWORK);
    ClearTraffic();
    // The offsets have to be read before both layout calls, which use m_nWiden and m_nReportWiden.
    LoadLanguageOffset();
    LayoutControls();
    LayoutIndicators();

    // The counts are posted, not sent, so the database is read from the message loop after the
    // dialog has finished its setup.
    PostMessage(WM_SMS_UNREAD_CHANGED, 0, 0);
    PostMessage(WM_MISSED_CALLS_CHANGED, 0, 0);
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, WM_VOICEMAIL_COUNT, 10000, 0);

    CDataService& ds = CDataService::Instance();
    // Registration comes last, when the controls, strings and rectangles that the notification
    // handlers use are in place.
    ds.AddNotifyWnd(m_hWnd);
    ds.SetRasDialWnd(m_hWnd);
    return TRUE;
}

void CStatusDlg::OnDestroy()
{
    // A panel that is gone is told nothing more; the service's own relay takes the dial events.
    CDataService& ds = CDataService::Instance();
    ds.RemoveNotifyWnd(m_hWnd);
    ds.SetRasDialWnd(nullptr);
    // The window still exists during WM_DESTROY, so its timers can be killed by handle here.
    StopTrafficTimers();
    if (m_bBlinkTimer) {
        KillTimer(ID_TIMER_STATUS_BLINK);
        m_bBlinkTimer = FALSE;
    }
    m_pPrompt = nullptr;
    CDialog::OnDestroy();
}

void CStatusDlg::LoadLanguageOffset()
{
    // Both offsets start at zero, so a configuration that cannot be opened leaves the normal
    // layout.
    m_nWiden = 0;
    m_nReportWiden = 0;
    CDSDialProfile config;
    if (!config.Init(_T("SysConfig.dat")) || ::GetFileAttributes(config.GetPath()) == INVALID_FILE_ATTRIBUTES) {
        Log(LOG_WARN, _T("CStatusDlg::LoadLanguageOffset: SysConfig.dat cannot be opened"));
        return;
    }
    if (config.GetInt(_T("RussianLanguage"), _T("Russian"), 0) != 0) {
        // With 14 the labels grow from 57 to 71 pixels and the values start at 79 instead of 65,
        // which makes room for longer words.
        m_nWiden = 14;
        m_nReportWiden = 2;
    }
}

void CStatusDlg::LayoutControls()
{
    const int w = m_nWiden;
    m_rcSysMode.SetRect(44, 31, 184, 43);
    m_rcOperator.SetRect(10, 90, 218, 105);
    m_rcDuration.SetRect(w + 65, 139, w + 205, 154);
    m_rcTraffic[TT_TOTAL].SetRect(w + 65, 164, w + 135, 179);
    // Each row has two columns, and the second is addressed as the first index plus one. The
    // SECOND index of a pair must therefore directly follow its FIRST.
    const int rows[3][2] = {{TT_VOLUME_FIRST, 212}, {TT_RATE_FIRST, 233}, {TT_MAXRATE_FIRST, 256}};
    for (const auto& r : rows) {
        m_rcTraffic[r[0]].SetRect(w + 65, r[1], w + 135, r[1] + kRowHeight);
        // With an offset of 14 this column runs from 148 to 218, up to the panel's right edge, so
        // a larger offset would cut it off.
        m_rcTraffic[r[0] + 1].SetRect(w + 134, r[1], w + 204, r[1] + kRowHeight);
    }
    m_lblDuration.MoveWindow(9, 139, w + 57, kRowHeight, FALSE);
    m_valDuration.MoveWindow(&m_rcDuration, FALSE);
    m_lblTotal.MoveWindow(9, 164, w + 57, kRowHeight, FALSE);
    m_lblVolume.MoveWindow(9, 212, w + 57, kRowHeight, FALSE);
    m_lblRate.MoveWindow(9, 233, w + 57, kRowHeight, FALSE);
    m_lblMaxRate.MoveWindow(9, 256, w + 57, kRowHeight, FALSE);
    m_stcNote.MoveWindow(9, 395, kNoteWidth, kRowHeight, FALSE);
}

void CStatusDlg::LayoutIndicators()
{
    // The rows depend on which modules are loaded, so this has to run again if that changes.
    CModuleCtrl* modules = CModuleCtrl::Instance();
    LayoutIndicators(modules->IsModuleLoaded(MODULE_CALLRECORD), modules->IsModuleLoaded(MODULE_SMS));
}

void CStatusDlg::LayoutIndicators(BOOL bCallLog, BOOL bSms)
{
    int y = kIndicatorTop;
    auto place = [](CStaticEx& c, BOOL shown, int x, int top, int width) {
        // A hidden control keeps its old place; it is moved the next time it is shown.
        if (shown)
            c.MoveWindow(x, top, width, kRowHeight, FALSE);
        c.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    };
    place(m_lblMissed, bCallLog, 9, y, 110);
    place(m_valMissed, bCallLog, 134, y, 70);
    // The row is used up only if the call log is there. With it the SMS rows start at 326; without
    // it they move up to 307, 326 and 345 and leave no gap.
    if (bCallLog)
        y += kIndicatorStep;
    place(m_lblNewSms, bSms, 9, y, 110);
    place(m_valNewSms, bSms, 134, y, 70);
    place(m_lblReport, bSms, 9, y + kIndicatorStep, 110 + m_nReportWiden);
    place(m_valReport, bSms, 134, y + kIndicatorStep, 70);
    place(m_lblVoiceMail, bSms, 9, y + 2 * kIndicatorStep, 110);
    place(m_valVoiceMail, bSms, 134, y + 2 * kIndicatorStep, kValueWidth);
    // The moves above ask for no repaint, so the whole panel is redrawn once to remove what the
    // controls left at their old places.
    Invalidate(TRUE);
}

// ------------------------------------------------------------------ paint

void CStatusDlg::OnPaint()
{
    CPaintDC dc(this);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    BITMAP bm{};
    m_bmpBack.GetBitmap(&bm);
    CBitmap* old = mem.SelectObject(&m_bmpBack);
    // The background goes first, since the bars and texts drawn after it are transparent and would
    // be covered by it.
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
    if (m_nSignalLevel >= 1 && m_nSignalLevel <= 5) {
        CBitmapEx& bars = m_bmpSignal[m_nSignalLevel - 1];
        BITMAP sb{};
        bars.GetBitmap(&sb);
        mem.SelectObject(&bars);
        dc.TransparentBlt(kSignalX, kSignalY, sb.bmWidth, sb.bmHeight, &mem, 0, 0, sb.bmWidth, sb.bmHeight,
                          kTransparentKey);
    }
    // The bitmap saved by the first SelectObject is put back, whether or not a signal picture was
    // selected in between.
    mem.SelectObject(old);

    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kWhite);
    const UINT centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // Level 0 doubles as the no-network state: the mode line is left out and the operator line
    // carries the no-network text.
    if (m_nSignalLevel != 0) {
        // DrawText takes a rectangle that it may change, so the drawing works on copies and the
        // layout stays intact.
        CRect mode = m_rcSysMode;
        dc.DrawText(m_strSysMode, &mode, centred);
        CRect op = m_rcOperator;
        dc.DrawText(m_strOperator, &op, centred);
    } else {
        CRect op = m_rcOperator;
        dc.DrawText(m_strNoNetwork, &op, centred);
    }
    for (int i = 0; i < TT_COUNT; ++i) {
        CRect r = m_rcTraffic[i];
        dc.DrawText(m_strTraffic[i], &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.SelectObject(oldFont);
}

// Maps an indicator bit to the control that blinks for it. OnTimer and OnStatusIndicator use the
// result without a null test, so a new indicator bit needs a case here too.
CStaticEx* CStatusDlg::ValueOfBit(DWORD bit)
{
    switch (bit) {
    case BIT_NEW_SMS: return &m_valNewSms;
    case BIT_MISSED_CALL: return &m_valMissed;
    case BIT_SMS_REPORT: return &m_valReport;
    default: return nullptr;
    }
}

HBRUSH CStatusDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // Other control types, and a call without a device context, get the default colours.
    if (nCtlColor != CTLCOLOR_STATIC || pDC == nullptr)
        return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SelectObject(&m_font);
    COLORREF colour = kWhite;
    const int id = pWnd != nullptr ? ::GetDlgCtrlID(pWnd->GetSafeHwnd()) : 0;
    // A value takes the blink colour only while its own bit is set. The other static controls stay
    // white in both phases.
    if ((id == IDC_VAL_NEWSMS && (m_dwIndicators & BIT_NEW_SMS)) ||
        (id == IDC_VAL_MISSED && (m_dwIndicators & BIT_MISSED_CALL)) ||
        (id == IDC_VAL_REPORT && (m_dwIndicators & BIT_SMS_REPORT)))
        colour = m_crBlink;
    pDC->SetTextColor(colour);
    // The hollow brush paints nothing, so the background picture stays visible behind the text.
    return m_hHollow;
}

// ---------------------------------------------------------------- network

LRESULT CStatusDlg::OnNoNetCard(WPARAM, LPARAM)
{
    UpdateNetStatus();
    return 0;
}

LRESULT CStatusDlg::OnNetLogon(WPARAM, LPARAM)
{
    // The message is sent, so the display is up to date when this handler returns.
    SendMessage(WM_STATUS_FIRST_QUERY, 0, 0);
    return 0;
}

LRESULT CStatusDlg::OnFirstQuery(WPARAM, LPARAM)
{
    UpdateNetStatus();
    return 0;
}

LRESULT CStatusDlg::OnNetStatusUpdate(WPARAM, LPARAM)
{
    UpdateNetStatus();
    return 0;
}

// The network messages all end here, and their parameters are ignored: the state is read afresh
// from the store, so repeated or late messages do no more than redraw it.
void CStatusDlg::UpdateNetStatus()
{
    CNetCardStatus& store = CNetCardStatus::Instance();
    if (store.IsInService()) {
        ShowOperator();
        ShowSignal();
        DisplaySystemMode(store.GetSysMode());
    } else {
        Log(LOG_INFO, _T("m_dwSrvStatus != RZ_SYS_SRV_STATUS_SRV"), static_cast<long>(store.GetSrvStatus()));
        ShowNoNetwork();
    }
}

void CStatusDlg::ShowOperator()
{
    // The name comes from the string resources, not from the card store.
    CString text = CResMgr::Text(QVIDS_OPERATOR_NAME);
    // Two-character line ends are replaced before single ones, so "A\r\nB" becomes "A B" with one
    // space. In the other order it would get two.
    text.Replace(_T("\r\n"), _T("\n"));
    text.Replace(_T("\n\r"), _T("\n"));
    text.Replace(_T('\r'), _T('\n'));
    text.Replace(_T('\n'), _T(' '));
    SetOperatorText(text);
    if (m_pPrompt != nullptr)
        m_pPrompt->SetOperatorName(text);
}

void CStatusDlg::SetOperatorText(const CString& text)
{
    m_strOperator = text;
    if (::IsWindow(m_hWnd))
        InvalidateRect(&m_rcOperator, TRUE);
}

void CStatusDlg::ShowSignal()
{
    SRssiType rssi{};
    CNetCardStatus::Instance().GetRssi(&rssi);
    const int level = SignalToLevel(rssi.byLevel);
    SetSignalLevel(level);
    if (m_pPrompt != nullptr)
        m_pPrompt->SetSignal(static_cast<BYTE>(level));
}

void CStatusDlg::SetSignalLevel(int level)
{
    m_nSignalLevel = level >= 1 && level <= 5 ? level : 0;
    if (::IsWindow(m_hWnd)) {
        CRect bars(kSignalX, kSignalY, kSignalX + kSignalWidth, kSignalY + kSignalHeight);
        // The bars need no erasing, because OnPaint copies the background over them before it
        // draws.
        InvalidateRect(&bars, FALSE);
        // The operator line shows the no-network text at level 0.
        InvalidateRect(&m_rcOperator, TRUE);
    }
}

void CStatusDlg::DisplaySystemMode(DWORD)
{
    // The mode is not shown, whatever it is.
    m_strSysMode.Empty();
    if (::IsWindow(m_hWnd))
        InvalidateRect(&m_rcSysMode, TRUE);
    if (m_pPrompt != nullptr)
        m_pPrompt->SetSysMode(CString());
}

void CStatusDlg::ShowNoNetwork()
{
    // Level 0 is what makes OnPaint choose m_strNoNetwork, so the operator string can simply be
    // emptied.
    SetSignalLevel(0);
    SetOperatorText(CString());
    DisplaySystemMode(0);
    if (m_pPrompt != nullptr) {
        // The strip does not derive its text from the level, so it has to be given the no-network
        // text explicitly.
        m_pPrompt->SetOperatorName(m_strNoNetwork);
        m_pPrompt->SetSignal(0);
    }
}

// ------------------------------------------------------------- connection

DWORD CStatusDlg::GetDSState()
{
    return CDataService::Instance().GetRasOpState();
}

void CStatusDlg::GetCurTraffic(DSCurTraffic* pTraffic)
{
    CDataService::Instance().GetCurTraffic(pTraffic);
}

// Setting a timer whose id is already running replaces it, so a second connected message does not
// double the ticks.
void CStatusDlg::StartTrafficTimers()
{
    SetTimer(ID_TIMER_STATUS_DURATION, kDurationMs, nullptr);
    SetTimer(ID_TIMER_STATUS_REPAINT, kRepaintMs, nullptr);
    m_bTrafficTimers = TRUE;
}

void CStatusDlg::StopTrafficTimers()
{
    if (::IsWindow(m_hWnd)) {
        KillTimer(ID_TIMER_STATUS_DURATION);
        KillTimer(ID_TIMER_STATUS_REPAINT);
    }
    m_bTrafficTimers = FALSE;
}

LRESULT CStatusDlg::OnDSStateChanged(WPARAM wParam, LPARAM)
{
    if (wParam == RASOP_Connected) {
        DSCurTraffic traffic{};
        GetCurTraffic(&traffic);
        // The service gives the starting value once, and the timer counts on from there. With 65
        // seconds, 65 is shown at once and 66 at the first tick.
        m_qwDuration = traffic.dwConnectedSeconds;
        ShowTraffic(traffic);
        ShowDuration();
        // Other states, such as dormancy, match neither branch, so the timers and the count go on
        // through them.
        StartTrafficTimers();
    } else if (wParam == RASOP_Disconnected) {
        m_qwDuration = 0;
        StopTrafficTimers();
        ClearTraffic();
        // ClearTraffic resets the panel's own texts only, so the strip gets its dashes here.
        if (m_pPrompt != nullptr) {
            m_pPrompt->SetTraffic(_T("--"));
            m_pPrompt->SetDuration(_T("--"));
        }
    }
    return 0;
}

LRESULT CStatusDlg::OnTrafficUpdate(WPARAM, LPARAM)
{
    const DWORD state = GetDSState();
    // An update that arrives after the connection has ended is ignored; otherwise it would write
    // numbers over the dashes.
    if (state == RASOP_Dormancy || state == RASOP_Connected) {
        DSCurTraffic traffic{};
        GetCurTraffic(&traffic);
        ShowTraffic(traffic);
    }
    return 0;
}

void CStatusDlg::ShowTraffic(const DSCurTraffic& t)
{
    // FALSE selects bits for the rates, while the volumes below pass TRUE and stay in bytes.
    m_strTraffic[TT_RATE_FIRST] = FormatTraffic(t.dwRateFirst, FALSE) + _T("bps");
    m_strTraffic[TT_RATE_SECOND] = FormatTraffic(t.dwRateSecond, FALSE) + _T("bps");
    m_strTraffic[TT_VOLUME_FIRST] = FormatTraffic(t.qwBytesFirst, TRUE);
    m_strTraffic[TT_VOLUME_SECOND] = FormatTraffic(t.qwBytesSecond, TRUE);
    m_strTraffic[TT_TOTAL] = FormatTraffic(t.qwBytesTotal, TRUE);
    // The strip has room for one traffic text and gets the total.
    if (m_pPrompt != nullptr)
        m_pPrompt->SetTraffic(m_strTraffic[TT_TOTAL]);
    m_strTraffic[TT_MAXRATE_FIRST] = FormatTraffic(t.dwMaxRateFirst, FALSE) + _T("bps");
    m_strTraffic[TT_MAXRATE_SECOND] = FormatTraffic(t.dwMaxRateSecond, FALSE) + _T("bps");
    InvalidateTraffic();
}

void CStatusDlg::ShowDuration()
{
    const DWORD state = GetDSState();
    if (state == RASOP_Disconnected)
        return;
    CString text = FormatDuration(m_qwDuration);
    // The count moves on after the text is made, so the member holds the value of the next tick.
    // Each call costs a second: use InvalidateTraffic for a mere redraw, or the clock runs ahead.
    ++m_qwDuration;
    // A dormant connection keeps counting, and a suffix marks the state.
    if (state == RASOP_Dormancy)
        text += CResMgr::Text(QVIDS_DS_STATUS_DORMANCY);
    if (m_valDuration.GetSafeHwnd() != nullptr)
        m_valDuration.SetText(text);
    if (::IsWindow(m_hWnd))
        InvalidateRect(&m_rcDuration, TRUE);
    if (m_pPrompt != nullptr)
        m_pPrompt->SetDuration(text);
}

void CStatusDlg::ClearTraffic()
{
    for (CString& t : m_strTraffic)
        t = _T("--");
    if (m_valDuration.GetSafeHwnd() != nullptr)
        m_valDuration.SetText(_T("--"));
    InvalidateTraffic();
}

void CStatusDlg::InvalidateTraffic()
{
    if (!::IsWindow(m_hWnd))
        return;
    InvalidateRect(&m_rcDuration, TRUE);
    for (const CRect& r : m_rcTraffic)
        InvalidateRect(&r, TRUE);
}

void CStatusDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case ID_TIMER_STATUS_BLINK:
        // The blinking values share one colour and therefore flash in step.
        m_crBlink = m_crBlink == kWhite ? kRed : kWhite;
        // Repainting a value makes it ask for its colour again through OnCtlColor, which is how
        // the new phase reaches the screen.
        for (DWORD bit : {BIT_NEW_SMS, BIT_MISSED_CALL, BIT_SMS_REPORT})
            if ((m_dwIndicators & bit) != 0)
                ValueOfBit(bit)->Invalidate(TRUE);
        break;
    case ID_TIMER_STATUS_DURATION:
        ShowDuration();
        break;
    case ID_TIMER_STATUS_REPAINT:
        // This tick redraws strings that are already there. New numbers come from OnTrafficUpdate
        // and OnDSStateChanged.
        InvalidateTraffic();
        break;
    default:
        CDialog::OnTimer(nIDEvent);
        break;
    }
}

LRESULT CStatusDlg::OnPumpTimers(WPARAM, LPARAM)
{
    // Long work elsewhere on this thread keeps the clock and the blinking going this way.
    MSG msg;
    // The filter takes timer messages for this window and its children and leaves the rest queued,
    // so no input is handled in the middle of the caller's work. Timers may fall due again while
    // the loop runs, hence the limit.
    for (int n = 0; n < kMaxPumpedTimers && ::PeekMessage(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE); ++n)
        ::DispatchMessage(&msg);
    // Paint messages are not among those taken out, so the invalidated areas are painted directly
    // here.
    UpdateWindow();
    return 0;
}

LRESULT CStatusDlg::OnRasDialEvent(WPARAM wParam, LPARAM lParam)
{
    CDataService::Instance().DealDialRasEvent(static_cast<RASCONNSTATE>(wParam), static_cast<DWORD>(lParam));
    return 0;
}

// ------------------------------------------------------------- indicators

int CStatusDlg::CountUnreadInbox()
{
    return CountUnderLock(&CDBAPI::GetUnreadInboxCount, _T("unread inbox"));
}

int CStatusDlg::CountUnreadReports()
{
    return CountUnderLock(&CDBAPI::GetUnreadReportCount, _T("unread reports"));
}

int CStatusDlg::CountNewMissedCalls()
{
    return CountUnderLock(&CDBAPI::GetNewMissedCallCount, _T("new missed calls"));
}

// Writes the number as it is, even a negative one, so callers with a database count have to sort
// out the -1 of a failure first.
void CStatusDlg::ShowCount(CStaticEx& value, int count)
{
    CString text;
    text.Format(_T("%d"), count);
    if (value.GetSafeHwnd() != nullptr) {
        value.SetText(text);
        value.Invalidate(TRUE);
    }
}

LRESULT CStatusDlg::OnSmsUnreadChanged(WPARAM, LPARAM)
{
    // A count that failed leaves the shown count and its indicator as they are.
    const int unread = CountUnreadInbox();
    if (unread >= 0) {
        // A count of zero switches the blinking off. A positive count does not switch it on, which
        // takes a WM_STATUS_INDICATOR message of its own.
        if (unread == 0)
            PostMessage(WM_STATUS_INDICATOR, IND_NEW_SMS, 0);
        ShowCount(m_valNewSms, unread);
    }
    // The two counts are independent: a failure of the first does not keep the reports from being
    // updated.
    const int reports = CountUnreadReports();
    if (reports >= 0) {
        if (reports == 0)
            PostMessage(WM_STATUS_INDICATOR, IND_SMS_REPORT, 0);
        ShowCount(m_valReport, reports);
    }
    return 0;
}

LRESULT CStatusDlg::OnMissedCallsChanged(WPARAM, LPARAM)
{
    const int missed = CountNewMissedCalls();
    if (missed >= 0) {
        if (missed == 0)
            PostMessage(WM_STATUS_INDICATOR, IND_MISSED_CALL, 0);
        ShowCount(m_valMissed, missed);
    }
    return 0;
}

LRESULT CStatusDlg::OnVoiceMailCount(WPARAM wParam, LPARAM)
{
    // This count travels in the message instead of coming from the database, and it has no
    // blinking indicator.
    ShowCount(m_valVoiceMail, static_cast<int>(wParam));
    return 0;
}

// Takes an IND_ kind, not a BIT_ mask; an unknown kind counts as off.
BOOL CStatusDlg::IsIndicatorOn(int kind) const
{
    switch (kind) {
    case IND_NEW_SMS: return (m_dwIndicators & BIT_NEW_SMS) != 0;
    case IND_SMS_REPORT: return (m_dwIndicators & BIT_SMS_REPORT) != 0;
    case IND_MISSED_CALL: return (m_dwIndicators & BIT_MISSED_CALL) != 0;
    default: return FALSE;
    }
}

LRESULT CStatusDlg::OnStatusIndicator(WPARAM wParam, LPARAM lParam)
{
    DWORD bit = 0;
    switch (wParam) {
    case IND_NEW_SMS: bit = BIT_NEW_SMS; break;
    case IND_SMS_REPORT: bit = BIT_SMS_REPORT; break;
    case IND_MISSED_CALL: bit = BIT_MISSED_CALL; break;
    default: return 1;
    }
    const BOOL on = lParam != 0;
    const BOOL isOn = (m_dwIndicators & bit) != 0;
    // A repeated request changes nothing, so it neither restarts the blink timer nor disturbs the
    // current phase.
    if (on == isOn)
        return 1;
    if (on) {
        SetIndicator(bit, TRUE);
    } else {
        SetIndicator(bit, FALSE);
        // The bit is already cleared, so the repaint gives this value plain white. Others that
        // still blink restart from white and turn red at the next tick.
        m_crBlink = kWhite;
        ValueOfBit(bit)->Invalidate(TRUE);
    }
    return 1;
}

// One timer serves all indicators: it starts with the first bit set and stops with the last one
// cleared. With SMS and missed call both on, clearing SMS keeps it running, and clearing the
// missed call as well kills it.
void CStatusDlg::SetIndicator(DWORD bit, BOOL on)
{
    const DWORD before = m_dwIndicators;
    m_dwIndicators = on ? (before | bit) : (before & ~bit);
    if (before == 0 && m_dwIndicators != 0) {
        SetTimer(ID_TIMER_STATUS_BLINK, kBlinkMs, nullptr);
        m_bBlinkTimer = TRUE;
    } else if (before != 0 && m_dwIndicators == 0) {
        KillTimer(ID_TIMER_STATUS_BLINK);
        m_bBlinkTimer = FALSE;
    }
}

LRESULT CStatusDlg::OnQueryStatusRect(WPARAM, LPARAM lParam)
{
    // The rectangle is in screen coordinates. It is kept in a member, so the address sent below
    // stays valid as long as this object lives.
    GetWindowRect(&m_rcStatus);
    HWND asking = reinterpret_cast<HWND>(lParam);
    // The answer is sent, so the asking window has handled it before this call returns. Without a
    // window to answer, just the stored rectangle is refreshed.
    if (asking != nullptr)
        ::SendMessage(asking, WM_STATUS_RECT, 0, reinterpret_cast<LPARAM>(&m_rcStatus));
    return 1;
}
