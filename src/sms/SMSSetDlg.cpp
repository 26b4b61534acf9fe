/*
 * Shows the device's sending settings in four combo boxes and writes an edited copy of the record
 * back. OnInitDialog only starts a one-shot timer; LoadConfig then reads the record, fills the
 * boxes, applies the priority rule and remembers the resulting selections, in that order.
 * BuildConfig compares the current selections with the remembered ones and touches only the fields
 * that differ. OnOK sends that record to the device and passes it to the shared card status once
 * the device has accepted it.
 */
#include "sms/SMSSetDlg.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/DeviceCall.h"
#include "common/NetCardStatus.h"
#include "sms/SmsLevelText.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

constexpr DWORD kLabel = SS_LEFT;
// CBS_SORT must stay out of this style: the code below uses box positions as indexes and values,
// which holds only while entries keep the order in which they were added.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

const DLGITEMTEMPLATEEX kSmsSetItems[] = {
    {CSMSSetDlg::IDC_SMSSET_LABEL_PRIORITY, DLGK_STATIC, kLabel, 0, {20, 23, 130, 18}, L"Priority:"},
    {CSMSSetDlg::IDC_SMSSET_PRIORITY, DLGK_COMBOBOX, kCombo, 0, {160, 20, 170, 120}, L""},
    {CSMSSetDlg::IDC_SMSSET_LABEL_PRIVACY, DLGK_STATIC, kLabel, 0, {20, 57, 130, 18}, L"Privacy:"},
    {CSMSSetDlg::IDC_SMSSET_PRIVACY, DLGK_COMBOBOX, kCombo, 0, {160, 54, 170, 120}, L""},
    {CSMSSetDlg::IDC_SMSSET_LABEL_REPORTS, DLGK_STATIC, kLabel, 0, {20, 91, 130, 18}, L"Delivery reports:"},
    {CSMSSetDlg::IDC_SMSSET_REPORTS, DLGK_COMBOBOX, kCombo, 0, {160, 88, 170, 120}, L""},
    {CSMSSetDlg::IDC_SMSSET_LABEL_VALIDITY, DLGK_STATIC, kLabel, 0, {20, 125, 130, 18}, L"Validity period:"},
    {CSMSSetDlg::IDC_SMSSET_VALIDITY, DLGK_COMBOBOX, kCombo, 0, {160, 122, 170, 120}, L""},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {160, 166, 80, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {250, 166, 80, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kSmsSetDlg = {CSMSSetDlg::IDD,
                                  DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                  0, {0, 0, 350, 210}, L"Message settings", L"Arial", 9, FALSE,
                                  kSmsSetItems, std::size(kSmsSetItems)};
UI_REGISTER_DIALOG(kSmsSetDlg);

// Priority entries: the level texts offered (the second level is not) and
// the class each writes.
struct PriorityEntry {
    UINT level;
    DWORD value;
};
// The order here fixes the box positions, and FillPriority repeats it in its mapping: class 2 is
// position 1, class 3 is position 2. Change both together.
constexpr PriorityEntry kPriorities[] = {{0, 0}, {2, 2}, {3, 3}};

void SetLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1, n2);
}

}  // namespace

// 12 hours, 1 day, 30 days and 441 days. The periods must stay in ascending order, because
// CalcValidityIndex stops at the first one that is large enough, and they must match the four
// texts in FillValidity.
const DWORD CSMSSetDlg::kValidityPeriods[4] = {43200, 86400, 2592000, 38102400};

BEGIN_MESSAGE_MAP(CSMSSetDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_CBN_SELCHANGE(IDC_SMSSET_PRIORITY, OnSelchangePriority)
END_MESSAGE_MAP()

CSMSSetDlg::CSMSSetDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CSMSSetDlg::~CSMSSetDlg() = default;

// Rounds up to an offered period: 0 gives 0, 50000 gives 1 (86400 is the first period not below
// it), an exact 86400 also gives 1, and 40000000 gives -1.
int CSMSSetDlg::CalcValidityIndex(DWORD dwValidity)
{
    for (size_t i = 0; i < std::size(kValidityPeriods); ++i)
        if (kValidityPeriods[i] >= dwValidity)
            return static_cast<int>(i);
    return -1;
}

void CSMSSetDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SMSSET_REPORTS, m_comboReports);
    DDX_Control(pDX, IDC_SMSSET_PRIVACY, m_comboPrivacy);
    DDX_Control(pDX, IDC_SMSSET_PRIORITY, m_comboPriority);
    DDX_Control(pDX, IDC_SMSSET_VALIDITY, m_comboValidity);
}

BOOL CSMSSetDlg::PreTranslateMessage(MSG* pMsg)
{
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CSMSSetDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches the combo box members to their controls,
    // so it has to come before anything that uses them.
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    // Nothing to write until the device's settings are in.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    // The device is read from the timer message, so this function returns and the dialog finishes
    // initialising before that call holds up the thread.
    SetTimer(TIMER_LOAD, kLoadDelayMs, nullptr);
    return TRUE;
}

void CSMSSetDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_LOAD) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // A window timer repeats until it is killed. Stopping it first also keeps the error box in
    // LoadConfig, which runs its own message loop, from letting a second tick start another load.
    KillTimer(TIMER_LOAD);
    LoadConfig();
}

void CSMSSetDlg::OnDestroy()
{
    m_listValidity.clear();
    CDialog::OnDestroy();
}

void CSMSSetDlg::LoadConfig()
{
    BeginWaitCursor();
    m_config = SSmsConfigType{};
    // Without the export the function leaves early: the boxes stay empty, m_bLoaded stays FALSE
    // and OK stays disabled.
    if (ApiSMSGetWMSConfigurationEx == nullptr) {
        devicecall::LogMissing(LOG_MOD_SMS, "SMSGetWMSConfigurationEx", __FILE__, __LINE__);
        EndWaitCursor();
        return;
    }
    m_bLoaded = DEVICE_CALL(LOG_MOD_SMS, SMSGetWMSConfigurationEx, m_dwErr, &m_config);
    // After a failed read the record is zeroed again, so nothing the call may have left in it
    // reaches the boxes. They are still filled, from zeros, but OK remains disabled.
    if (!m_bLoaded) {
        SetLog(LOG_ERROR, L"LoadConfig: the settings could not be read", static_cast<long>(m_dwErr));
        ResMessageBox(m_hWnd, QVIDS_SMSSET_GET_CONFIG_FAILED, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        m_config = SSmsConfigType{};
    }
    FillPriority();
    FillPrivacy();
    FillReports();
    FillValidity();
    // The rule must run before the selections are remembered. With class 0 and privacy 2 in the
    // record, the box is forced to entry 0 and that 0 becomes the starting point, so an untouched
    // dialog still writes privacy 2 back.
    ApplyPriorityRule();
    m_initPriority = m_comboPriority.GetCurSel();
    m_initPrivacy = m_comboPrivacy.GetCurSel();
    m_initReports = m_comboReports.GetCurSel();
    m_initValidity = m_comboValidity.GetCurSel();
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_bLoaded);
    EndWaitCursor();
}

void CSMSSetDlg::FillPriority()
{
    // The entries are added only to an empty box, so a repeated fill would change the selection
    // without duplicating them.
    if (m_comboPriority.GetCount() == 0) {
        for (const PriorityEntry& e : kPriorities) {
            const int i = m_comboPriority.AddString(GetIdText(g_strSmsLevelIds, std::size(g_strSmsLevelIds), e.level));
            m_comboPriority.SetItemData(i, e.value);
        }
    }
    // A class without an entry shows as the first one. Class 1, for example, selects position 0,
    // yet BuildConfig keeps the 1 unless the user picks another priority.
    const int sel = m_config.dwClass == 2 ? 1 : m_config.dwClass == 3 ? 2 : 0;
    m_comboPriority.SetCurSel(sel);
}

void CSMSSetDlg::FillPrivacy()
{
    if (m_comboPrivacy.GetCount() == 0) {
        for (UINT i = 0; i < std::size(g_strSmsPrivacyIds); ++i) {
            const int at = m_comboPrivacy.AddString(GetIdText(g_strSmsPrivacyIds, std::size(g_strSmsPrivacyIds), i));
            m_comboPrivacy.SetItemData(at, i);
        }
    }
    // The privacy value doubles as the box position. A value past the last entry selects nothing
    // here and is only logged, and BuildConfig ignores a box with no selection.
    if (m_config.dwPrivacy < static_cast<DWORD>(m_comboPrivacy.GetCount()))
        m_comboPrivacy.SetCurSel(static_cast<int>(m_config.dwPrivacy));
    else
        SetLog(LOG_WARN, L"FillPrivacy: a privacy class without an entry", static_cast<long>(m_config.dwPrivacy));
}

void CSMSSetDlg::FillReports()
{
    if (m_comboReports.GetCount() == 0) {
        m_comboReports.SetItemData(m_comboReports.AddString(CResMgr::Text(QVIDS_CLOSE)), 0);
        m_comboReports.SetItemData(m_comboReports.AddString(CResMgr::Text(QVIDS_OPEN)), 1);
    }
    // Any nonzero value selects the second entry; the exact byte survives in the record as long as
    // the selection is unchanged.
    m_comboReports.SetCurSel(m_config.byStatusReport != 0 ? 1 : 0);
}

void CSMSSetDlg::FillValidity()
{
    if (m_comboValidity.GetCount() == 0) {
        const LPCTSTR ids[] = {QVIDS_SMSSET_VALIDITY_ONE, QVIDS_SMSSET_VALIDITY_TWO, QVIDS_SMSSET_VALIDITY_THREE,
                               QVIDS_SMSSET_VALIDITY_FOUR};
        // This list runs parallel to the box, one period per entry at the same position, and
        // BuildConfig looks the chosen period up in it.
        m_listValidity.clear();
        for (size_t i = 0; i < std::size(ids); ++i) {
            m_comboValidity.AddString(CResMgr::Text(ids[i]));
            m_listValidity.push_back(kValidityPeriods[i]);
        }
    }
    // The box may show a longer period than the record holds: 50000 seconds appears as the 86400
    // entry, but is written back as 50000 unless the user selects a different entry.
    const int sel = CalcValidityIndex(m_config.dwValidity);
    if (sel >= 0)
        m_comboValidity.SetCurSel(sel);
    else
        SetLog(LOG_WARN, L"FillValidity: a period beyond the longest entry", static_cast<long>(m_config.dwValidity));
}

// Called after a load as well as on a user's change, because setting a selection from code sends
// no CBN_SELCHANGE. Going back to a higher priority enables the privacy box but leaves it at the
// first entry.
void CSMSSetDlg::ApplyPriorityRule()
{
    // Normal priority takes the first privacy class only.
    if (m_comboPriority.GetCurSel() == 0) {
        m_comboPrivacy.SetCurSel(0);
        m_comboPrivacy.EnableWindow(FALSE);
    } else {
        m_comboPrivacy.EnableWindow(TRUE);
    }
}

void CSMSSetDlg::OnSelchangePriority()
{
    ApplyPriorityRule();
}

// Starts from a copy of the record, so fields without a box pass through. A selection of -1 means
// none and leaves its field alone.
SSmsConfigType CSMSSetDlg::BuildConfig() const
{
    SSmsConfigType c = m_config;
    c.byFlag = 1;
    const int reports = m_comboReports.GetCurSel();
    if (reports >= 0 && reports != m_initReports)
        c.byStatusReport = reports == 1 ? 1 : 0;
    const int priority = m_comboPriority.GetCurSel();
    if (priority >= 0 && priority != m_initPriority)
        c.dwClass = static_cast<DWORD>(m_comboPriority.GetItemData(priority));
    const int privacy = m_comboPrivacy.GetCurSel();
    if (privacy >= 0 && privacy != m_initPrivacy)
        c.dwPrivacy = static_cast<DWORD>(privacy);
    const int validity = m_comboValidity.GetCurSel();
    if (validity >= 0 && validity != m_initValidity) {
        if (static_cast<size_t>(validity) < m_listValidity.size())
            c.dwValidity = m_listValidity[static_cast<size_t>(validity)];
        else
            SetLog(LOG_WARN, L"BuildConfig: no period for the validity entry", validity);
    }
    return c;
}

void CSMSSetDlg::OnOK()
{
    if (!m_bLoaded)
        return;  // nothing was read: writing would replace the device's settings with guesses
    SSmsConfigType c = BuildConfig();
    // A failed write leaves the dialog open with the selections intact, so the user can try again
    // or cancel.
    if (!DEVICE_CALL(LOG_MOD_SMS, SMSSetWMSConfigurationEx, m_dwErr, &c)) {
        SetLog(LOG_ERROR, L"OnOK: the settings could not be written", static_cast<long>(m_dwErr));
        ResMessageBox(m_hWnd, QVIDS_SMSSET_SET_CONFIG_FAILED, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        return;
    }
    CNetCardStatus::Instance().SetWMSConfig(c);
    SetLog(LOG_INFO, L"OnOK: settings written", static_cast<long>(c.dwClass), static_cast<long>(c.dwValidity));
    m_config = c;
    CDialog::OnOK();
}
