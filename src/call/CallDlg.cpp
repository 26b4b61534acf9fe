#include "call/CallDlg.h"

#include "controls/PageFrame.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "framework/QVMsg.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <atomic>
#include <iterator>

namespace {

#define CALLLOG(level, text) WriteLog(LOG_MOD_CALL, level, CString(text), __FILE__, __LINE__)

constexpr COLORREF kPageBack = RGB(0xDA, 0xDA, 0xDA);
constexpr int kBandHeight = pageframe::kBandHeight;

// The page that device events of the call group go to (one call page per program).
std::atomic<HWND> g_hCallPage{nullptr};

const DLGITEMTEMPLATEEX kCallItems[] = {
    {CCallDlg::IDC_CALL_TITLE, DLGK_STATIC, SS_LEFT | SS_CENTERIMAGE, 0, {12, 0, 400, kBandHeight}, L"Calls"},
    {CCallDlg::IDC_CALL_HINT, DLGK_STATIC, SS_LEFT, 0, {12, 44, 540, 20}, L""},
};
const DLGTEMPLATEEX kCallDlg = {CCallDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 564, 411}, L"", L"Arial", 9, FALSE,
                                kCallItems, std::size(kCallItems)};
UI_REGISTER_DIALOG(kCallDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CCallDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_NONETCARD, OnCardState)
    ON_MESSAGE(WM_NETCARDINSERT, OnCardState)
    ON_MESSAGE(WM_NETCARDENABLE, OnCardState)
    ON_MESSAGE(WM_NETCARDDISABLE, OnCardState)
    ON_MESSAGE(WM_NOSIMCARD, OnCardState)
    ON_MESSAGE(WM_LOCKSIMCARD, OnCardState)
    ON_MESSAGE(WM_SIMCARDOK, OnCardState)
    ON_MESSAGE(WM_NETNOTLOGON, OnCardState)
    ON_MESSAGE(WM_NETLOGON, OnCardState)
    ON_MESSAGE(WM_ORIGINATECALL, OnOriginateCall)
    ON_MESSAGE(WM_PBMREADY, OnPBMReady)
    ON_MESSAGE(WM_MINLOCK_STATUS, OnMinLockStatus)
    ON_MESSAGE(WM_EMERGENCY_MODE_ON, OnEmergencyOn)
    ON_MESSAGE(WM_EMERGENCY_MODE_OFF, OnEmergencyOff)
    ON_MESSAGE(WM_BEFORESWITCH, OnBeforeSwitch)
    ON_MESSAGE(WM_MODULE_ACTIVATE, OnModuleActivate)
END_MESSAGE_MAP()

CCallDlg::CCallDlg(CWnd* pMainWnd) : CDialog(IDD, pMainWnd), m_pMainWnd(pMainWnd)
{
    m_brush.CreateSolidBrush(kPageBack);
}

CCallDlg::~CCallDlg()
{
    if (g_hCallPage.load() == m_hWnd)
        g_hCallPage = nullptr;
}

BOOL CCallDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    g_hCallPage = m_hWnd;
    return TRUE;
}

void CCallDlg::OnDestroy()
{
    if (g_hCallPage.load() == m_hWnd)
        g_hCallPage = nullptr;
    CDialog::OnDestroy();
}

void CCallDlg::OnDeviceEvent(uint32_t dwEventId, void* pData)
{
    // Library thread: hand the event to the page's own thread as a packet.
    const HWND page = g_hCallPage.load();
    if (page == nullptr)
        return;
    QVMsg* packet = QVMsg::Create(dwEventId, nullptr, 0);
    if (packet != nullptr && !QVMsg::PostToWnd(packet, page))
        QVMsg::Free(packet);
    (void)pData;
}

void CCallDlg::RegisterCallBack()
{
    if (!CModuleCtrl::Instance()->IsModuleLoaded(MODULE_CALL))
        return;
    if (ApiCMRegisterObserver == nullptr) {
        CALLLOG(LOG_WARN, L"ApiCMRegisterObserver = NULL");
        return;
    }
    if (ApiCMRegisterObserver(reinterpret_cast<void*>(&CCallDlg::OnDeviceEvent), RZ_OBSERVER_FUNCTION)) {
        m_bRegistered = TRUE;
        CALLLOG(LOG_TRACE, L"RegisterCallBack() OK");
    } else {
        CALLLOG(LOG_ERROR, L"RegisterCallBack() failed");
    }
}

void CCallDlg::UnRegisterCallBack()
{
    if (!CModuleCtrl::Instance()->IsModuleLoaded(MODULE_CALL))
        return;
    if (ApiCMUnRegisterObserver == nullptr) {
        CALLLOG(LOG_WARN, L"ApiCMUnRegisterObserver = NULL");
        return;
    }
    if (m_bRegistered)
        ApiCMUnRegisterObserver(reinterpret_cast<void*>(&CCallDlg::OnDeviceEvent), RZ_OBSERVER_FUNCTION);
    m_bRegistered = FALSE;
    CALLLOG(LOG_TRACE, L"UnRegisterCallBack() OK");
}

BOOL CCallDlg::EnableClose()
{
    if (!m_bCallActive)
        return TRUE;
    ResMessageBox(m_hWnd, QVIDS_CALL_TALKING_NO_CLOSE, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
    SetFocus();
    return FALSE;
}

LRESULT CCallDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_QVMSG) {
        // The call handling of the module takes these; until then they are only freed.
        QVMsg::Free(reinterpret_cast<QVMsg*>(lParam));
        return 0;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

void CCallDlg::OnPaint()
{
    pageframe::Paint(this, kPageBack);
}

HBRUSH CCallDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    return pageframe::CtlColor(pDC, pWnd, nCtlColor, IDC_CALL_TITLE, m_brush);
}

LRESULT CCallDlg::OnCardState(WPARAM, LPARAM)
{
    m_uLastCardMsg = GetCurrentMessage() ? GetCurrentMessage()->message : 0;
    if (m_uLastCardMsg == WM_NONETCARD || m_uLastCardMsg == WM_NETCARDDISABLE)
        m_bCallActive = FALSE;
    return 0;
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

LRESULT CCallDlg::OnBeforeSwitch(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CCallDlg::OnModuleActivate(WPARAM, LPARAM)
{
    ++m_nActivate;
    if (IsWindowVisible())
        SetFocus();
    return 0;
}
