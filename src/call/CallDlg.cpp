#include "call/CallDlg.h"

#include "controls/PageFrame.h"
#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

constexpr COLORREF kPageBack = RGB(0xDA, 0xDA, 0xDA);
constexpr int kBandHeight = pageframe::kBandHeight;

const DLGITEMTEMPLATEEX kCallItems[] = {
    {CCallDlg::IDC_CALL_TITLE, DLGK_STATIC, SS_LEFT | SS_CENTERIMAGE, 0, {12, 0, 400, kBandHeight}, L"Calls"},
    {CCallDlg::IDC_CALL_HINT, DLGK_STATIC, SS_LEFT, 0, {12, 44, 540, 20}, L""},
};
const DLGTEMPLATEEX kCallDlg = {CCallDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 564, 411}, L"", L"Arial", 9, FALSE,
                                kCallItems, std::size(kCallItems)};
UI_REGISTER_DIALOG(kCallDlg);

// The call group's events, with the sizes of their data (one call page per program).
const CModulePage::DeviceEvent kCallEvents[] = {
    {RZ_CALL_EVENT_NOTIFY, RZ_EVENT_SIZE_U32},
    {RZ_CALL_EVENT_ORIG, sizeof(SCallEventOrigType)},
    {RZ_CALL_EVENT_CALL_CONF, RZ_EVENT_SIZE_U32},
    {RZ_CALL_EVENT_CONNECT, RZ_EVENT_SIZE_U32},
    {RZ_CALL_EVENT_END_EX, sizeof(SCallEventEndType)},
    {RZ_CALL_EVENT_INCOM, sizeof(SCallEventIncomType)},
    {RZ_CALL_EVENT_INCOM_CALLER_ID, sizeof(SCallEventIncomType)},
    {RZ_CALL_EVENT_DISPLAY_INFO_ID, sizeof(SCallDisplayInfoType)},
};
CModulePage::CDeviceRelay g_callRelay(kCallEvents, LOG_MOD_CALL);

// Library thread: only copies and posts.
void CallCallback(uint32_t dwEventId, void* pData)
{
    g_callRelay.Relay(dwEventId, pData);
}

const CModulePage::Observer kCallObserver = {MODULE_CALL, LOG_MOD_CALL, &ApiCMRegisterObserver,
                                             &ApiCMUnRegisterObserver, &CallCallback, &g_callRelay, L"CM"};

}  // namespace

BEGIN_MESSAGE_MAP(CCallDlg, CModulePage)
    ON_MESSAGE(WM_ORIGINATECALL, OnOriginateCall)
    ON_MESSAGE(WM_PBMREADY, OnPBMReady)
    ON_MESSAGE(WM_MINLOCK_STATUS, OnMinLockStatus)
    ON_MESSAGE(WM_EMERGENCY_MODE_ON, OnEmergencyOn)
    ON_MESSAGE(WM_EMERGENCY_MODE_OFF, OnEmergencyOff)
END_MESSAGE_MAP()

CCallDlg::CCallDlg(CWnd* pMainWnd) : CModulePage(IDD, pMainWnd, kPageBack, IDC_CALL_TITLE, &kCallObserver) {}

CCallDlg::~CCallDlg() = default;

LPCTSTR CCallDlg::GetCloseRefusal() const
{
    return m_bCallActive ? QVIDS_CALL_TALKING_NO_CLOSE : nullptr;
}

void CCallDlg::OnCloseRefused(BOOL)
{
    SetFocus();
}

void CCallDlg::OnCardStateChanged(UINT message)
{
    if (message == WM_NONETCARD || message == WM_NETCARDDISABLE)
        m_bCallActive = FALSE;
}

LRESULT CCallDlg::OnOriginateCall(WPARAM wParam, LPARAM lParam)
{
    // The page owns both heap texts; dialling itself comes with the call module.
    delete reinterpret_cast<CString*>(wParam);
    delete reinterpret_cast<CString*>(lParam);
    return 0;
}

LRESULT CCallDlg::OnPBMReady(WPARAM wParam, LPARAM)
{
    if (wParam <= 1)
        m_nPBReady |= 1 << wParam;
    return 0;
}

LRESULT CCallDlg::OnMinLockStatus(WPARAM wParam, LPARAM)
{
    m_dwMinLock = static_cast<DWORD>(wParam);
    return 0;
}

LRESULT CCallDlg::OnEmergencyOn(WPARAM, LPARAM)
{
    m_bEmergency = TRUE;
    return 0;
}

LRESULT CCallDlg::OnEmergencyOff(WPARAM, LPARAM)
{
    m_bEmergency = FALSE;
    return 0;
}
