#include "sms/SMSDlg.h"

#include "controls/PageFrame.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

constexpr COLORREF kPageBack = RGB(255, 255, 255);
constexpr int kBandHeight = pageframe::kBandHeight;
constexpr int kPaneLeft = 100;
constexpr UINT kListPostDelayMs = 1500;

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

CSMSDlg* g_pSMSDlg = nullptr;

BEGIN_MESSAGE_MAP(CSMSDlg, CModulePage)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SENDSMS, OnSendSMS)
    ON_MESSAGE(WM_SMS_MANAGE, OnSMSManage)
    ON_MESSAGE(WM_SMS_STORE_READY, OnStoreReady)
    ON_MESSAGE(WM_SMS_IMPORT_SIM, OnImportSim)
    ON_MESSAGE(WM_SMS_THREAD_EXIT, OnListThreadExit)
    ON_MESSAGE(WM_SMS_MSG_ARRIVED, OnMsgArrived)
    ON_MESSAGE(WM_SMS_READ_DONE, OnReadDone)
    ON_MESSAGE(WM_SMS_MEM_FULL, OnMemFull)
    ON_MESSAGE(WM_CALL_INCOMING, OnCallIncoming)
    ON_MESSAGE(WM_CALL_RING_STOP, OnCallRingStop)
    ON_MESSAGE(WM_NOTIFIER_OK, OnNotifierOk)
    ON_MESSAGE(WM_NOTIFIER_CANCEL, OnNotifierCancel)
END_MESSAGE_MAP()

CSMSDlg::CSMSDlg(CWnd* pMainWnd) : CModulePage(IDD, pMainWnd, kPageBack, IDC_SMS_TITLE, &kSmsObserver)
{
    g_pSMSDlg = this;
}

CSMSDlg::~CSMSDlg()
{
    if (g_pSMSDlg == this)
        g_pSMSDlg = nullptr;
}

BOOL CSMSDlg::OnInitDialog()
{
    CModulePage::OnInitDialog();
    m_bImportSimPending = FALSE;
    m_bSimReadyPending = FALSE;
    m_bNvReadyPending = FALSE;
    if (!m_dlgList.Create(CSMSList::IDD, this)) {
        WriteLog(LOG_MOD_SMS, LOG_ERROR, CString(L"CSMSDlg -> the folder lists could not be created"), __FILE__,
                 __LINE__);
        ResMessageBox(nullptr, QVIDS_CREATECHILD_ERR, QVIDS_PRODUCT_NAME, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        EndDialog(-1);
        return FALSE;
    }
    CRect rc;
    GetClientRect(&rc);
    m_dlgList.MoveWindow(kPaneLeft, kBandHeight, rc.Width() - kPaneLeft, rc.Height() - kBandHeight);
    m_dlgList.SetPostDelay(m_bListPostDelay ? kListPostDelayMs : 0);
    m_dlgList.ShowWindow(SW_SHOW);
    if (!m_NotifyThread.Start(GetSafeHwnd(), CNotifyThread::kModeMessage))
        WriteLog(LOG_MOD_SMS, LOG_ERROR, CString(L"CSMSDlg -> the pop-up thread did not start"), __FILE__, __LINE__);
    else if (CWnd* app = AfxGetMainWnd())
        m_NotifyThread.SetNotifyWnd(app->GetSafeHwnd());
    return FALSE;
}

void CSMSDlg::OnDestroy()
{
    m_NotifyThread.Stop();
    m_WaveMidi.Stop();
    CModulePage::OnDestroy();
}

void CSMSDlg::SetListPostDelay(BOOL delay)
{
    m_bListPostDelay = delay;
    if (m_dlgList.GetSafeHwnd() != nullptr)
        m_dlgList.SetPostDelay(delay ? kListPostDelayMs : 0);
}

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

