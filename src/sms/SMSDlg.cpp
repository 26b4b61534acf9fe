#include "sms/SMSDlg.h"

#include "controls/PageFrame.h"
#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

constexpr COLORREF kPageBack = RGB(255, 255, 255);
constexpr int kBandHeight = pageframe::kBandHeight;

const DLGITEMTEMPLATEEX kSmsItems[] = {
    {CSMSDlg::IDC_SMS_TITLE, DLGK_STATIC, SS_LEFT | SS_CENTERIMAGE, 0, {12, 0, 400, kBandHeight}, L"Messages"},
    {CSMSDlg::IDC_SMS_HINT, DLGK_STATIC, SS_LEFT, 0, {12, 44, 540, 20}, L""},
};
const DLGTEMPLATEEX kSmsDlg = {CSMSDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 564, 411}, L"", L"Arial", 9, FALSE,
                               kSmsItems, std::size(kSmsItems)};
UI_REGISTER_DIALOG(kSmsDlg);

// The SMS group's events that the page takes, with the sizes of their data.
const CModulePage::DeviceEvent kSmsEvents[] = {
    {RZ_WMS_EVENT_SEND_RESULT, RZ_EVENT_SIZE_U32},
    {RZ_WMS_EVENT_MSG_ARRIVED, sizeof(SSmsArrivedType)},
    {RZ_WMS_EVENT_MSG_ARRIVED_EX, sizeof(SSmsArrivedType)},
    {RZ_WMS_EVENT_MEM_FULL, RZ_EVENT_SIZE_U32},
};
CModulePage::CDeviceRelay g_smsRelay(kSmsEvents, LOG_MOD_SMS);

// Library thread: only copies and posts.
void SmsCallback(uint32_t dwEventId, void* pData)
{
    g_smsRelay.Relay(dwEventId, pData);
}

const CModulePage::Observer kSmsObserver = {MODULE_SMS, LOG_MOD_SMS, &ApiSMSRegisterObserver,
                                            &ApiSMSUnRegisterObserver, &SmsCallback, &g_smsRelay, L"SMS"};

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

BEGIN_MESSAGE_MAP(CSMSDlg, CModulePage)
    ON_MESSAGE(WM_SENDSMS, OnSendSMS)
    ON_MESSAGE(WM_SMS_MANAGE, OnSMSManage)
    ON_MESSAGE(WM_SMS_STORE_READY, OnStoreReady)
    ON_MESSAGE(WM_CALL_INCOMING, OnCallIncoming)
    ON_MESSAGE(WM_CALL_RING_STOP, OnCallRingStop)
END_MESSAGE_MAP()

CSMSDlg::CSMSDlg(CWnd* pMainWnd) : CModulePage(IDD, pMainWnd, kPageBack, IDC_SMS_TITLE, &kSmsObserver) {}

CSMSDlg::~CSMSDlg() = default;

LPCTSTR CSMSDlg::GetCloseRefusal() const
{
    return BusyText(m_busy);
}

LPCTSTR CSMSDlg::GetUnsavedQuestion() const
{
    return m_bUnsaved ? QVIDS_SMS_ASK_SAVE : nullptr;
}

void CSMSDlg::DropUnsaved()
{
    m_bUnsaved = FALSE;
}

void CSMSDlg::StopProgress()
{
    ++m_nStopProgress;
    m_pSimTransferProgress = nullptr;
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
