#include "sms/SMSDlg.h"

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

#define SMSLOG(level, text) WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__)

constexpr COLORREF kPageBack = RGB(255, 255, 255);
constexpr int kBandHeight = pageframe::kBandHeight;

std::atomic<HWND> g_hSmsPage{nullptr};

const DLGITEMTEMPLATEEX kSmsItems[] = {
    {CSMSDlg::IDC_SMS_TITLE, DLGK_STATIC, SS_LEFT | SS_CENTERIMAGE, 0, {12, 0, 400, kBandHeight}, L"Messages"},
    {CSMSDlg::IDC_SMS_HINT, DLGK_STATIC, SS_LEFT, 0, {12, 44, 540, 20}, L""},
};
const DLGTEMPLATEEX kSmsDlg = {CSMSDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 564, 411}, L"", L"Arial", 9, FALSE,
                               kSmsItems, std::size(kSmsItems)};
UI_REGISTER_DIALOG(kSmsDlg);

LPCTSTR BusyText(CSMSDlg::BusyReason reason)
{
    switch (reason) {
    case CSMSDlg::BUSY_MANAGER_TRANSFER: return QVIDS_ADRBK_ERROR_TRANING;
    case CSMSDlg::BUSY_SENDING: return QVIDS_NOTIFY_SMS_SENDING;
    case CSMSDlg::BUSY_OPERATING: return QVIDS_SMS_OPERATING;
    case CSMSDlg::BUSY_EXPORTING: return QVIDS_NOTIFY_SMS_EXPORTING;
    case CSMSDlg::BUSY_IMPORTING: return QVIDS_NOTIFY_SMS_INPORTING;
    default: return nullptr;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CSMSDlg, CDialog)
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
    ON_MESSAGE(WM_SENDSMS, OnSendSMS)
    ON_MESSAGE(WM_SMS_MANAGE, OnSMSManage)
    ON_MESSAGE(WM_SMS_STORE_READY, OnStoreReady)
    ON_MESSAGE(WM_CALL_INCOMING, OnCallIncoming)
    ON_MESSAGE(WM_CALL_RING_STOP, OnCallRingStop)
    ON_MESSAGE(WM_BEFORESWITCH, OnBeforeSwitch)
    ON_MESSAGE(WM_MODULE_ACTIVATE, OnModuleActivate)
END_MESSAGE_MAP()

CSMSDlg::CSMSDlg(CWnd* pMainWnd) : CDialog(IDD, pMainWnd), m_pMainWnd(pMainWnd)
{
    m_brush.CreateSolidBrush(kPageBack);
}

CSMSDlg::~CSMSDlg()
{
    if (g_hSmsPage.load() == m_hWnd)
        g_hSmsPage = nullptr;
}

BOOL CSMSDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    g_hSmsPage = m_hWnd;
    return TRUE;
}

void CSMSDlg::OnDestroy()
{
    if (g_hSmsPage.load() == m_hWnd)
        g_hSmsPage = nullptr;
    QVMsg::FreePending(m_hWnd);
    CDialog::OnDestroy();
}

void CSMSDlg::OnDeviceEvent(uint32_t dwEventId, void* pData)
{
    const HWND page = g_hSmsPage.load();
    if (page == nullptr)
        return;
    QVMsg* packet = QVMsg::Create(dwEventId, nullptr, 0);
    if (packet != nullptr && !QVMsg::PostToWnd(packet, page))
        QVMsg::Free(packet);
    (void)pData;
}

void CSMSDlg::RegisterCallBack()
{
    if (!CModuleCtrl::Instance()->IsModuleLoaded(MODULE_SMS))
        return;
    if (ApiSMSRegisterObserver == nullptr) {
        SMSLOG(LOG_WARN, L"ApiSMSRegisterObserver = NULL");
        return;
    }
    if (ApiSMSRegisterObserver(reinterpret_cast<void*>(&CSMSDlg::OnDeviceEvent), RZ_OBSERVER_FUNCTION)) {
        m_bRegistered = TRUE;
        SMSLOG(LOG_TRACE, L"CSMSDlg::RegisterCallBack() OK");
    } else {
        SMSLOG(LOG_ERROR, L"CSMSDlg::RegisterCallBack() failed");
    }
}

void CSMSDlg::UnRegisterCallBack()
{
    if (!CModuleCtrl::Instance()->IsModuleLoaded(MODULE_SMS))
        return;
    if (ApiSMSUnRegisterObserver == nullptr) {
        SMSLOG(LOG_WARN, L"ApiSMSUnRegisterObserver = NULL");
        return;
    }
    if (m_bRegistered)
        ApiSMSUnRegisterObserver(reinterpret_cast<void*>(&CSMSDlg::OnDeviceEvent), RZ_OBSERVER_FUNCTION);
    m_bRegistered = FALSE;
    SMSLOG(LOG_TRACE, L"CSMSDlg::UnRegisterCallBack() OK");
}

BOOL CSMSDlg::EnableClose()
{
    if (LPCTSTR reason = BusyText(m_busy)) {
        ResMessageBox(m_hWnd, reason, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    if (m_bUnsaved) {
        const int answer = ResMessageBox(m_hWnd, QVIDS_SMS_ASK_SAVE, QVIDS_CAPTION_PROMPT,
                                         MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return FALSE;
        // Yes keeps the text as a draft (the editor does that), No drops it.
        m_bUnsaved = FALSE;
    }
    return TRUE;
}

void CSMSDlg::StopProgress()
{
    ++m_nStopProgress;
    m_pSimTransferProgress = nullptr;
}

LRESULT CSMSDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_QVMSG) {
        QVMsg::Free(reinterpret_cast<QVMsg*>(lParam));
        return 0;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

void CSMSDlg::OnPaint()
{
    pageframe::Paint(this, kPageBack);
}

HBRUSH CSMSDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    return pageframe::CtlColor(pDC, pWnd, nCtlColor, IDC_SMS_TITLE, m_brush);
}

LRESULT CSMSDlg::OnCardState(WPARAM, LPARAM)
{
    m_uLastCardMsg = GetCurrentMessage() ? GetCurrentMessage()->message : 0;
    return 0;
}

LRESULT CSMSDlg::OnSendSMS(WPARAM wParam, LPARAM)
{
    // The page owns the heap text (the number to write to); the editor comes with the module.
    delete reinterpret_cast<CString*>(wParam);
    return 0;
}

LRESULT CSMSDlg::OnSMSManage(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CSMSDlg::OnStoreReady(WPARAM wParam, LPARAM)
{
    if (wParam <= 1)
        m_nStoreReady |= 1 << wParam;
    ++m_nStoreReadyCount;
    return 0;
}

LRESULT CSMSDlg::OnCallIncoming(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CSMSDlg::OnCallRingStop(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CSMSDlg::OnBeforeSwitch(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CSMSDlg::OnModuleActivate(WPARAM, LPARAM)
{
    ++m_nActivate;
    if (IsWindowVisible())
        SetFocus();
    return 0;
}
