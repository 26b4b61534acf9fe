/*
 * Shows the traffic counters read from the device library, for the last connection and in total,
 * with the time of the last reset, and clears them on request. Opening the dialog only sets texts
 * and starts a short timer, whose first tick fills the labels. A reset clears the library's
 * counters, stores the local time in the ini file and then runs the same refresh, so the labels
 * are written in one place. The counters come from the library and the reset time from the file,
 * and both are read again at each refresh. A failed counter call is logged and leaves the labels
 * as they were.
 */
#include "status/NetFluxDlg.h"

#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"
#include "common/IniData.h"
#include "netapi/ApiLoader.h"
#include "status/TrafficText.h"
#include "util/TimeText.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

// The labels start at 22 and are 105 wide, so they end at 127, just before the values. The values
// end at 130 + 180 = 310, inside the group frame, whose right edge is at 330.
constexpr int kValueX = 130;
constexpr int kValueW = 180;

// The "Total" group repeats the first one 94 units lower (8 becomes 102, 28 becomes 122), so a
// change to one group's rows needs the same change in the other. The items with empty text in both
// groups get their values from RefreshCounters.
const DLGITEMTEMPLATEEX kFluxItems[] = {
    {CNetFluxDlg::IDC_GRP_LAST, DLGK_BUTTON, BS_GROUPBOX, 0, {10, 8, 320, 86}, L"Last connection"},
    {CNetFluxDlg::IDC_LBL_LAST_SENT, DLGK_STATIC, SS_LEFT, 0, {22, 28, 105, 16}, L"Sent:"},
    {CNetFluxDlg::IDC_LAST_SENT, DLGK_STATIC, SS_LEFT, 0, {kValueX, 28, kValueW, 16}, L""},
    {CNetFluxDlg::IDC_LBL_LAST_RECEIVED, DLGK_STATIC, SS_LEFT, 0, {22, 48, 105, 16}, L"Received:"},
    {CNetFluxDlg::IDC_LAST_RECEIVED, DLGK_STATIC, SS_LEFT, 0, {kValueX, 48, kValueW, 16}, L""},
    {CNetFluxDlg::IDC_LBL_LAST_DURATION, DLGK_STATIC, SS_LEFT, 0, {22, 68, 105, 16}, L"Duration:"},
    {CNetFluxDlg::IDC_LAST_DURATION, DLGK_STATIC, SS_LEFT, 0, {kValueX, 68, kValueW, 16}, L""},
    {CNetFluxDlg::IDC_GRP_TOTAL, DLGK_BUTTON, BS_GROUPBOX, 0, {10, 102, 320, 86}, L"Total"},
    {CNetFluxDlg::IDC_LBL_TOTAL_SENT, DLGK_STATIC, SS_LEFT, 0, {22, 122, 105, 16}, L"Sent:"},
    {CNetFluxDlg::IDC_TOTAL_SENT, DLGK_STATIC, SS_LEFT, 0, {kValueX, 122, kValueW, 16}, L""},
    {CNetFluxDlg::IDC_LBL_TOTAL_RECEIVED, DLGK_STATIC, SS_LEFT, 0, {22, 142, 105, 16}, L"Received:"},
    {CNetFluxDlg::IDC_TOTAL_RECEIVED, DLGK_STATIC, SS_LEFT, 0, {kValueX, 142, kValueW, 16}, L""},
    {CNetFluxDlg::IDC_LBL_TOTAL_DURATION, DLGK_STATIC, SS_LEFT, 0, {22, 162, 105, 16}, L"Duration:"},
    {CNetFluxDlg::IDC_TOTAL_DURATION, DLGK_STATIC, SS_LEFT, 0, {kValueX, 162, kValueW, 16}, L""},
    {CNetFluxDlg::IDC_GRP_RESET, DLGK_BUTTON, BS_GROUPBOX, 0, {10, 196, 320, 46}, L"Last reset"},
    {CNetFluxDlg::IDC_RESET_TIME, DLGK_STATIC, SS_LEFT, 0, {22, 217, 290, 16}, L""},
    {CNetFluxDlg::IDC_NOTE, DLGK_STATIC, SS_LEFT, 0, {10, 250, 320, 32}, L""},
    {CNetFluxDlg::IDC_RESET, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {10, 288, 90, 26}, L"Reset"},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {240, 288, 90, 26}, L"Close"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON, 0, {0, 0, 0, 0}, L"Cancel", 0, nullptr, TRUE},
};
// The lower buttons end at 288 + 26 = 314 and the right one at 240 + 90 = 330, which leaves a
// margin of 10 in a dialog of 340 by 324. The item count follows the array by itself.
const DLGTEMPLATEEX kFluxDlg = {CNetFluxDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                                {0, 0, 340, 324}, L"Traffic statistics", L"Arial", 9, FALSE, kFluxItems,
                                std::size(kFluxItems)};
UI_REGISTER_DIALOG(kFluxDlg);

constexpr LPCTSTR kMainSet = _T("MainSet");
constexpr LPCTSTR kCardInfo = _T("DataCardInfo.ini");

void Log(WORD level, LPCTSTR text, long n = 0)
{
    WriteLog(LOG_MOD_DIAL, level, CString(text), __FILE__, __LINE__, n);
}

}  // namespace

BEGIN_MESSAGE_MAP(CNetFluxDlg, CDialog)
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_RESET, OnReset)
END_MESSAGE_MAP()

CNetFluxDlg::CNetFluxDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CNetFluxDlg::~CNetFluxDlg() = default;

CString CNetFluxDlg::FormatBytes(uint64_t value)
{
    // Ordered from the smallest unit up. The count itself has 64 bits, as 32 bits would already
    // end at 4 GB.
    static const TrafficUnits kUnits = {_T("B"), _T("KB"), _T("MB"), _T("GB"), _T("TB")};
    return FormatTrafficUnits(value, kUnits);
}

CString CNetFluxDlg::FormatSeconds(uint32_t seconds)
{
    return FormatHms(seconds);
}

BOOL CNetFluxDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    // The values are filled once the window is on the screen.
    SetTimer(ID_TIMER_FLUX_REFRESH, 10, nullptr);
    GotoDlgCtrl(GetDlgItem(IDOK));
    // FALSE keeps the focus on Close, set just above. TRUE would let the dialog manager give it to
    // the first tab stop of the template, which is Reset.
    return FALSE;
}

void CNetFluxDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != ID_TIMER_FLUX_REFRESH) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Makes the timer fire once; left running, it would read the counters again every 10 ms.
    KillTimer(ID_TIMER_FLUX_REFRESH);
    RefreshCounters();
}

CString CNetFluxDlg::DisplayResetTime(const CString& stored, const CString& language)
{
    // Only the English interface shows the date turned to month, day, year. Other languages get
    // the text exactly as it was stored.
    if (language != _T("English"))
        return stored;
    TCHAR mdy[32] = {};
    // A value of another form cannot be turned around; it is shown as it is stored.
    if (!ConvertDateToMDY(stored, mdy, std::size(mdy)))
        return stored;
    return CString(mdy);
}

void CNetFluxDlg::RefreshCounters()
{
    if (ApiDSGetDataCounter == nullptr) {
        Log(LOG_ERROR, _T("CNetFluxDlg::RefreshCounters: DSGetDataCounter is missing"));
        return;
    }
    // The library fills the whole structure before the first label changes, so the labels never
    // mix old and new counters.
    SDsDataCounterType counter{};
    uint32_t err = 0;
    if (!ApiDSGetDataCounter(&counter, &err)) {
        Log(LOG_ERROR, _T("CNetFluxDlg::RefreshCounters: DSGetDataCounter failed"), static_cast<long>(err));
        return;
    }
    SetDlgItemText(IDC_LAST_SENT, FormatBytes(counter.qwLastSent));
    SetDlgItemText(IDC_LAST_RECEIVED, FormatBytes(counter.qwLastReceived));
    SetDlgItemText(IDC_LAST_DURATION, FormatSeconds(counter.dwLastSeconds));
    SetDlgItemText(IDC_TOTAL_SENT, FormatBytes(counter.qwTotalSent));
    SetDlgItemText(IDC_TOTAL_RECEIVED, FormatBytes(counter.qwTotalReceived));
    SetDlgItemText(IDC_TOTAL_DURATION, FormatSeconds(counter.dwTotalSeconds));
    CString stored, language;
    CResMgr::Instance()->GetString(language, QVIDS_LANGUAGE);
    // Never reset: a dash, so the line does not read as a value that failed to load.
    SetDlgItemText(IDC_RESET_TIME, GetTimerFromReg(stored) ? DisplayResetTime(stored, language) : CString(_T("-")));
}

void CNetFluxDlg::OnReset()
{
    if (ApiDSClearDataCounter == nullptr) {
        Log(LOG_ERROR, _T("CNetFluxDlg::OnReset: DSClearDataCounter is missing"));
        return;
    }
    uint32_t err = 0;
    // The clearing comes first: if it fails, the stored reset time stays as it was and still
    // matches the counters.
    if (!ApiDSClearDataCounter(&err)) {
        Log(LOG_ERROR, _T("CNetFluxDlg::OnReset: DSClearDataCounter failed"), static_cast<long>(err));
        return;
    }
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // The time is passed on through the file, not directly: RefreshCounters reads it back from
    // there for the label.
    SetTimeToReg(DateTimeText(now));
    RefreshCounters();
}

// Despite the name, the value lies in the ini file and not in the registry. FALSE means there is
// no time to show, and the caller then puts a dash.
BOOL CNetFluxDlg::GetTimerFromReg(CString& out)
{
    CIniData profile;
    if (!profile.Init(kCardInfo)) {
        Log(LOG_ERROR, _T("GetTimerFromReg() :: dialProfile.Init() failed!"));
        return FALSE;
    }
    if (!profile.GetKeyValue(kMainSet, REG_NETFLUX_CLEAR, out)) {
        // Only a warning, unlike a failed Init, since the key may simply be absent before the
        // first reset.
        Log(LOG_WARN, _T("dialProfile.GetKeyValue(REG_NETFLUX_CLEAR) failed"));
        return FALSE;
    }
    return TRUE;
}

BOOL CNetFluxDlg::SetTimeToReg(const CString& text)
{
    // A guarded write: the stored check value follows the file, so the next start still
    // accepts "DataCardInfo.ini".
    CIniData profile;
    if (!profile.Init(kCardInfo)) {
        Log(LOG_ERROR, _T("SetTimeToReg() :: dialProfile.Init() failed!"));
        return FALSE;
    }
    if (!profile.SetKeyValue(kMainSet, REG_NETFLUX_CLEAR, text)) {
        Log(LOG_ERROR, _T("dialProfile.SetKeyValue(REG_NETFLUX_CLEAR) failed"));
        return FALSE;
    }
    return TRUE;
}
