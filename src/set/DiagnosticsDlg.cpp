/*
 * Shows eight values that the modem and its library report, each as a label beside a read-only
 * field. OnInitDialog prepares the labels and starts a short timer; OnTimer stops it, has
 * ReadDeviceInfo fill the string members and copies them to the fields through DoDataExchange. The
 * queries in ReadDeviceInfo do not depend on one another's results, so one that fails leaves its
 * text at the unknown placeholder and the others still run. The API entry points are pointers that
 * may be null, so each is tested before it is called.
 */
#include "set/DiagnosticsDlg.h"

#include "ResMgr/ResMgr.h"
#include "common/CfgInfo.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <cstring>
#include <iterator>

namespace {

using D = CDiagnosticsDlg;
// The row pitch is the same constant that HideEsnRow shifts by, so hiding one row closes exactly
// one gap. Changing kEsnRowHeight changes both together.
constexpr int kLabelX = 16, kLabelW = 200, kFieldX = 220, kFieldW = 200, kRowY = 16, kPitch = D::kEsnRowHeight;
constexpr int kFieldH = 24;

// Row n puts its field at y = 16 + n * 40 and its label 4 lower. Row 4, for example, has its field
// at 176 and its label at 180.
#define DIAG_ROW(n, label, field, text)                                                                          \
    {label, DLGK_STATIC, SS_LEFT, 0, {kLabelX, kRowY + (n) * kPitch + 4, kLabelW, 18}, text},                   \
    {field, DLGK_EDIT, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP, 0,                                \
     {kFieldX, kRowY + (n) * kPitch, kFieldW, kFieldH}, L""}

// The %s in the first four labels is filled by OnInitDialog with the name of the device or the
// SIM. The ESN has to stay directly above the three version rows, because HideEsnRow moves only
// those and the button.
const DLGITEMTEMPLATEEX kItems[] = {
    DIAG_ROW(0, D::IDC_LABEL_DEVICE_SMS, D::IDC_DEVICE_SMS, L"Messages in the %s:"),
    DIAG_ROW(1, D::IDC_LABEL_DEVICE_PB, D::IDC_DEVICE_PB, L"Contacts in the %s:"),
    DIAG_ROW(2, D::IDC_LABEL_SIM_SMS, D::IDC_SIM_SMS, L"Messages on the %s:"),
    DIAG_ROW(3, D::IDC_LABEL_SIM_PB, D::IDC_SIM_PB, L"Contacts on the %s:"),
    DIAG_ROW(4, D::IDC_LABEL_ESN, D::IDC_ESN, L"ESN:"),
    DIAG_ROW(5, D::IDC_LABEL_API_VERSION, D::IDC_API_VERSION, L"Device library version:"),
    DIAG_ROW(6, D::IDC_LABEL_FIRMWARE, D::IDC_FIRMWARE, L"Firmware version:"),
    DIAG_ROW(7, D::IDC_LABEL_HARDWARE, D::IDC_HARDWARE, L"Hardware version:"),
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {kFieldX + kFieldW - 86, kRowY + 8 * kPitch + 4, 86, 26},
     L"OK"},
};
#undef DIAG_ROW
constexpr int kClientW = kFieldX + kFieldW + 16;
// The height ends 14 below the OK button: 16 + 8 * 40 + 4 + 26 + 14 = 380. A ninth row would need
// the 8 changed both here and in the button's position.
constexpr int kClientH = kRowY + 8 * kPitch + 4 + 26 + 14;
const DLGTEMPLATEEX kDlg = {D::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                            {0, 0, kClientW, kClientH}, L"Diagnostics", nullptr, 0, FALSE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

void Log(WORD level, LPCTSTR text, const char* file, int line, long n1 = 0, long n2 = 0, long n3 = 0)
{
    WriteLog(LOG_MOD_CALL, level, CString(text), file, line, n1, n2, n3);
}

// Takes the used count first, so 3 used of 20 reads "3/20". The memory queries below return the
// total before the used count, so the order of arguments matters here.
CString Counts(uint32_t used, uint32_t total)
{
    CString s;
    s.Format(_T("%ld/%ld"), static_cast<long>(used), static_cast<long>(total));
    return s;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDiagnosticsDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CDiagnosticsDlg::CDiagnosticsDlg(CWnd* parent) : CDialog(IDD, parent) {}

CDiagnosticsDlg::~CDiagnosticsDlg() = default;

// The exchange made by CDialog::OnInitDialog finds the members still empty, so the fields stay
// blank until the timer's read is done.
void CDiagnosticsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DEVICE_SMS, m_strDeviceSms);
    DDX_Text(pDX, IDC_DEVICE_PB, m_strDevicePb);
    DDX_Text(pDX, IDC_SIM_SMS, m_strSimSms);
    DDX_Text(pDX, IDC_SIM_PB, m_strSimPb);
    DDX_Text(pDX, IDC_ESN, m_strEsn);
    DDX_Text(pDX, IDC_API_VERSION, m_strApiVersion);
    DDX_Text(pDX, IDC_FIRMWARE, m_strFirmware);
    DDX_Text(pDX, IDC_HARDWARE, m_strHardware);
}

BOOL CDiagnosticsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    // These calls follow SetDlgTexts because that one works on the whole dialog and could put a
    // label back without its name.
    res->FormatDlgItemText(this, IDC_LABEL_SIM_SMS, QVIDS_SIM_NAME);
    res->FormatDlgItemText(this, IDC_LABEL_SIM_PB, QVIDS_SIM_NAME);
    res->FormatDlgItemText(this, IDC_LABEL_DEVICE_SMS, QVIDS_DEVICE_NAME);
    res->FormatDlgItemText(this, IDC_LABEL_DEVICE_PB, QVIDS_DEVICE_NAME);
    if (CCfgInfo::Instance()->GetESNDisable())
        HideEsnRow();
    // The dialog is painted before the device is asked.
    SetTimer(ID_TIMER_READ, kReadDelayMs, nullptr);
    return TRUE;
}

// Must run after the controls exist. It closes the gap by moving the controls under the ESN row up
// one pitch: the firmware field goes from y = 256 to 216 and the button from 340 to 300.
void CDiagnosticsDlg::HideEsnRow()
{
    GetDlgItem(IDC_LABEL_ESN)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_ESN)->ShowWindow(SW_HIDE);
    // A control added under the ESN row has to be listed here as well, or it stays behind when the
    // others move.
    const int below[] = {IDC_LABEL_API_VERSION, IDC_API_VERSION, IDC_LABEL_FIRMWARE, IDC_FIRMWARE,
                         IDC_LABEL_HARDWARE,    IDC_HARDWARE,    IDOK};
    for (int id : below) {
        CWnd* item = GetDlgItem(id);
        CRect r;
        item->GetWindowRect(&r);
        // GetWindowRect gives screen coordinates, while MoveWindow on a child expects those of the
        // parent's client area.
        ScreenToClient(&r);
        r.OffsetRect(0, -kEsnRowHeight);
        item->MoveWindow(&r);
    }
    // The dialog loses the empty row at its bottom too.
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - kEsnRowHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDiagnosticsDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != ID_TIMER_READ) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // A window timer repeats until it is killed. Stopping it before the slow read keeps the device
    // from being asked again every 50 ms.
    KillTimer(ID_TIMER_READ);
    BeginWaitCursor();
    ReadDeviceInfo();
    // The read only fills the members; this call is what makes the values visible.
    UpdateData(FALSE);
    EndWaitCursor();
}

CString CDiagnosticsDlg::FieldText(const char* field, size_t size)
{
    size_t n = 0;
    // The size is tested before the byte, so a field without a NUL is never read past its end. A
    // field that starts with NUL gives an empty text.
    while (n < size && field[n] != 0)
        ++n;
    return CString(field, static_cast<int>(n));
}

// Every text starts as the unknown placeholder and is replaced only when its query succeeds, so no
// failure branch has to set one. The calls run one after another on the thread of the caller,
// which is the window's own thread when OnTimer calls it.
void CDiagnosticsDlg::ReadDeviceInfo()
{
    CString unknown;
    CResMgr::Instance()->GetString(unknown, QVIDS_DIAGNOSTICS_UNKNOWN);
    m_strDeviceSms = m_strDevicePb = m_strSimSms = m_strSimPb = unknown;
    m_strEsn = m_strApiVersion = m_strFirmware = m_strHardware = unknown;

    uint32_t error = 0;
    uint32_t esn = 0;
    if (ApiSRVGetESN != nullptr && ApiSRVGetESN(&esn, &error) == 1) {
        // Padded to eight hex digits, so 0x1A2B is shown as 00001A2B.
        m_strEsn.Format(_T("%08X"), static_cast<unsigned>(esn));
        Log(LOG_INFO, _T("CDiagnosticsDlg SRVGetESN ok"), __FILE__, __LINE__, static_cast<long>(esn));
    } else {
        Log(LOG_WARN, _T("CDiagnosticsDlg SRVGetESN failed"), __FILE__, __LINE__, static_cast<long>(error));
    }

    // A library that does not answer keeps the placeholder, and a text that fills its whole
    // field is cut at the field's end.
    SRZVersionType version;
    std::memset(&version, 0, sizeof version);
    if (ApiRZAPIGetVersion != nullptr && ApiRZAPIGetVersion(&version) == 1) {
        const CString text = FieldText(version.szVersion, sizeof version.szVersion);
        // A call can succeed and still return no text; the placeholder then stays instead of a
        // blank field.
        if (!text.IsEmpty())
            m_strApiVersion = text;
        Log(LOG_INFO, _T("CDiagnosticsDlg RZAPIGetVersion ok"), __FILE__, __LINE__);
    } else {
        Log(LOG_WARN, _T("CDiagnosticsDlg RZAPIGetVersion failed"), __FILE__, __LINE__);
    }

    SFirmwareType firmware;
    std::memset(&firmware, 0, sizeof firmware);
    error = 0;
    if (ApiSRVGetFirmwareVersion != nullptr && ApiSRVGetFirmwareVersion(&firmware, &error) == 1) {
        m_strFirmware = FieldText(firmware.szSoftware, sizeof firmware.szSoftware);
        m_strHardware = FieldText(firmware.szHardware, sizeof firmware.szHardware);
        Log(LOG_INFO, _T("CDiagnosticsDlg SRVGetFirmwareVersion ok"), __FILE__, __LINE__);
    } else {
        Log(LOG_WARN, _T("CDiagnosticsDlg SRVGetFirmwareVersion failed"), __FILE__, __LINE__, static_cast<long>(error));
    }

    // The four store queries share these variables. That works because the counts are used only
    // after a call that succeeded and has just filled them.
    uint32_t total = 0, used = 0, nameMax = 0, status = 0;
    // SIM messages.
    if (ApiSMSGetWMSStatus != nullptr && ApiSMSGetWMSStatus(&status) == 1 && status != 0) {
        // Cleared before each call so that the logged code belongs to this call and not to an
        // earlier one.
        error = 0;
        // The first argument picks the store: 0 here for the SIM, 1 further down for the device.
        if (ApiSMSGetMemInfo != nullptr && ApiSMSGetMemInfo(0, 0, &total, &used, &error) == 1) {
            m_strSimSms = Counts(used, total);
            Log(LOG_INFO, _T("CDiagnosticsDlg SIM SMS store"), __FILE__, __LINE__, static_cast<long>(used),
                static_cast<long>(total));
        } else {
            Log(LOG_WARN, _T("CDiagnosticsDlg SMSGetMemInfo(SIM) failed"), __FILE__, __LINE__, static_cast<long>(error));
        }
    } else {
        Log(LOG_WARN, _T("CDiagnosticsDlg the SIM SMS store is not ready"), __FILE__, __LINE__, static_cast<long>(status));
    }

    // SIM contacts.
    status = 0;
    // The capacity is asked for only when the status call succeeds and reports a value other than
    // 0. Until then the placeholder stays, and the status goes to the log.
    if (ApiPBGetPBMStatus != nullptr && ApiPBGetPBMStatus(&status) == 1 && status != 0) {
        error = 0;
        if (ApiPBGetMemAbility != nullptr && ApiPBGetMemAbility(0, &total, &used, &nameMax, &error) == 1) {
            m_strSimPb = Counts(used, total);
            Log(LOG_INFO, _T("CDiagnosticsDlg SIM phonebook"), __FILE__, __LINE__, static_cast<long>(used),
                static_cast<long>(total), static_cast<long>(nameMax));
        } else {
            Log(LOG_WARN, _T("CDiagnosticsDlg PBGetMemAbility(SIM) failed"), __FILE__, __LINE__,
                static_cast<long>(error));
        }
    } else {
        Log(LOG_WARN, _T("CDiagnosticsDlg the SIM phonebook is not ready"), __FILE__, __LINE__, static_cast<long>(status));
    }

    // Device messages.
    unsigned char ready = 0;
    error = 0;
    // The device stores are checked through the Ex calls, which take the store number and return a
    // one-byte flag plus an error code, so here the error is logged instead of the status.
    if (ApiSMSGetWMSStatusEx != nullptr && ApiSMSGetWMSStatusEx(1, &ready, &error) == 1 && ready != 0) {
        error = 0;
        if (ApiSMSGetMemInfo != nullptr && ApiSMSGetMemInfo(1, 0, &total, &used, &error) == 1) {
            m_strDeviceSms = Counts(used, total);
            Log(LOG_INFO, _T("CDiagnosticsDlg device SMS store"), __FILE__, __LINE__, static_cast<long>(used),
                static_cast<long>(total));
        } else {
            Log(LOG_WARN, _T("CDiagnosticsDlg SMSGetMemInfo(device) failed"), __FILE__, __LINE__,
                static_cast<long>(error));
        }
    } else {
        Log(LOG_WARN, _T("CDiagnosticsDlg the device SMS store is not ready"), __FILE__, __LINE__,
            static_cast<long>(error));
    }

    // Device contacts.
    ready = 0;
    error = 0;
    if (ApiPBGetPBMStatusEx != nullptr && ApiPBGetPBMStatusEx(1, &ready, &error) == 1 && ready != 0) {
        error = 0;
        if (ApiPBGetMemAbility != nullptr && ApiPBGetMemAbility(1, &total, &used, &nameMax, &error) == 1) {
            m_strDevicePb = Counts(used, total);
            Log(LOG_INFO, _T("CDiagnosticsDlg device phonebook"), __FILE__, __LINE__, static_cast<long>(used),
                static_cast<long>(total), static_cast<long>(nameMax));
        } else {
            Log(LOG_WARN, _T("CDiagnosticsDlg PBGetMemAbility(device) failed"), __FILE__, __LINE__,
                static_cast<long>(error));
        }
    } else {
        Log(LOG_WARN, _T("CDiagnosticsDlg the device phonebook is not ready"), __FILE__, __LINE__,
            static_cast<long>(error));
    }
    // Set however the queries went: it means that the read has finished, not that any value was
    // obtained.
    m_bReadDone = TRUE;
}
