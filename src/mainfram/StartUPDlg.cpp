/*
 * Turns modem and SIM events into a card state, a status text and messages to the main window.
 * Events come through OnQVMsg or HandleEvent and share one table; when the device timer runs out,
 * CheckDevStatus asks the device itself and calls the same handlers. The card state in
 * CNetCardStatus goes from none over inserted to available, and then the SIM status decides
 * whether the dialog shows, hides or goes on to the PIN step. Handlers update the store before
 * they tell the parent, because SendToParent returns only when the parent has handled the message.
 */
#include "mainfram/StartUPDlg.h"

#include "ResMgr/ResMgr.h"
#include "cardstatus/CardStatus.h"
#include "common/IniData.h"
#include "common/NetCardStatus.h"
#include "dial/DataService.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "set/PinDlgBase.h"
#include "set/PinOperater.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

void StartLog(WORD level, LPCTSTR text, int line, long n1 = 0, long n2 = 0)
{
    const CString message(text);
    WriteLog(LOG_MOD_GENERAL, level, &message, __FILE__, line, n1, n2);
}
// A macro, so that __LINE__ is the caller's line. Up to two numbers may follow the text, and ##
// drops the comma when there are none.
#define STARTLOG(level, text, ...) StartLog(level, text, __LINE__, ##__VA_ARGS__)

const DLGITEMTEMPLATEEX kStartupItems[] = {
    {CStartUPDlg::IDC_STARTUP_TEXT, DLGK_STATIC, SS_LEFT, 0, {120, 30, 215, 75}, L""},
    {CStartUPDlg::IDC_STARTUP_HIDE, DLGK_BUTTON, BS_PUSHBUTTON, 0, {231, 79, 84, 26}, L"Hide"},
};
const DLGTEMPLATEEX kStartupDlg = {CStartUPDlg::IDD, WS_POPUP | WS_CAPTION, 0, {0, 0, 340, 120}, L"", L"Arial", 9,
                                   FALSE, kStartupItems, std::size(kStartupItems)};
UI_REGISTER_DIALOG(kStartupDlg);

// The first data byte of an event; FALSE (logged) when the event carries none.
BOOL FirstByte(const BYTE* pData, DWORD dwLen, LPCTSTR handler, DWORD* out)
{
    // On failure *out is left untouched, so callers must test the result before they use it.
    if (pData == nullptr || dwLen < 1) {
        CString text;
        text.Format(_T("%s: event without data dropped"), handler);
        StartLog(LOG_WARN, text, __LINE__);
        return FALSE;
    }
    *out = pData[0];
    return TRUE;
}

BOOL DataConnectionStands()
{
    // States 2 to 4, both ends included, count as a standing connection; 1 and 5 do not. While it
    // stands, OnMsUnavailable puts off reporting the loss.
    const DWORD state = CDataService::Instance().GetRasOpState();
    return state >= 2 && state <= 4 ? TRUE : FALSE;
}

}  // namespace

// HandleEvent walks this table up to the row with the null handler, so new rows must go before
// that one.
const CQVMsgDlg::EventRow<CStartUPDlg> CStartUPDlg::s_eventTable[] = {
    {RZ_DEV_EVENT_DEVICE_REJECT, &CStartUPDlg::OnDeviceReject},
    {RZ_DEV_EVENT_DEVICE_INSERT, &CStartUPDlg::OnDeviceInsert},
    {RZ_DEV_EVENT_MS_AVAILABLE, &CStartUPDlg::OnMsAvailable},
    {RZ_SRV_EVENT_SIM_STATE, &CStartUPDlg::OnSimStateChange},
    {RZ_DEV_EVENT_MS_UNAVAILABLE, &CStartUPDlg::OnMsUnavailable},
    {RZ_PBM_EVENT_READY, &CStartUPDlg::OnPBMReady},
    {RZ_WMS_EVENT_READY, &CStartUPDlg::OnWMSReady},
    {RZ_PBM_EVENT_READY_EX, &CStartUPDlg::OnPBMReadyEx},
    {RZ_SRV_EVENT_PLMN_ID, &CStartUPDlg::OnPlmnId},
    {RZ_SRV_EVENT_MIN_LOCK, &CStartUPDlg::OnMINLock},
    {0, nullptr},
};

BEGIN_MESSAGE_MAP(CStartUPDlg, CQVMsgDlg)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(IDC_STARTUP_HIDE, OnHide)
END_MESSAGE_MAP()

CStartUPDlg::CStartUPDlg(CWnd* pParent) : CQVMsgDlg(IDD, pParent) {}

CStartUPDlg::~CStartUPDlg() = default;

int CStartUPDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CQVMsgDlg::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Returning -1 makes the creation of the window fail, so the dialog does not exist without its
    // background.
    if (!CResMgr::Instance()->GetBitmap(QVIDB_MAIN_STARTUP_BKG, m_bkg)) {
        STARTLOG(LOG_ERROR, _T("CStartUPDlg::OnCreate(): the background bitmap is missing"));
        return -1;
    }
    BITMAP bm{};
    // If the size cannot be read, m_bkgSize keeps its initial 340 by 120.
    if (m_bkg.GetBitmap(&bm))
        m_bkgSize = CSize(bm.bmWidth, bm.bmHeight);
    return 0;
}

BOOL CStartUPDlg::OnInitDialog()
{
    CQVMsgDlg::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);

    LOGFONT lf{};
    CFont* dialogFont = GetFont();
    // Starting from the dialog's own font keeps its face and style; only the height is replaced.
    if (dialogFont != nullptr)
        dialogFont->GetLogFont(&lf);
    lf.lfHeight = 16;
    if (!m_staticFont.CreateFontIndirect(&lf)) {
        STARTLOG(LOG_ERROR, _T("CStartUPDlg::OnInitDialog(): the static font cannot be made"));
        return FALSE;
    }
    m_status.SubclassDlgItem(IDC_STARTUP_TEXT, this);
    m_status.SetBold(TRUE);
    m_status.SetFontSize(14);
    m_status.SetTransparent(TRUE);
    SetStatus(QVIDS_STARTUP_CHECKING_NETCARD);

    CWnd* parent = GetParent();
    if (parent == nullptr)
        parent = m_pParentWnd;
    // Without a parent the messages have no receiver. m_hParent stays null, and SendToParent and
    // RepaintParent then do nothing.
    if (parent == nullptr || parent->GetSafeHwnd() == nullptr) {
        STARTLOG(LOG_ERROR, _T("CStartUPDlg::OnInitDialog(): no parent window, the program ends"));
        AfxPostQuitMessage(kExitNoDevice);
        return TRUE;
    }
    m_hParent = parent->GetSafeHwnd();

    // The client area takes the background's size.
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // Window size minus client size is the frame, which is added to the picture size. With a frame
    // of 6 by 28 and a picture of 340 by 120 the window becomes 346 by 148.
    SetWindowPos(nullptr, 0, 0, window.Width() - client.Width() + m_bkgSize.cx,
                 window.Height() - client.Height() + m_bkgSize.cy, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    // Kept because hiding shrinks the window to nothing; ShowStartup restores this rectangle.
    GetWindowRect(&m_rcShown);

    m_btnHide.SubclassDlgItem(IDC_STARTUP_HIDE, this);
    const POINT hidePos{231, 79};
    m_btnHide.SetSkin(QVIDB_STRARTUP_HIDE, &hidePos, QVIDS_BUTTON_HIDE);
    // For a 340 by 120 background this gives 215 by 75, the same numbers as in the template; a
    // larger picture gives the text more room.
    m_status.MoveWindow(120, 30, m_bkgSize.cx - 125, m_bkgSize.cy - 45);
    return TRUE;
}

void CStartUPDlg::RegisterNotify()
{
    // The service is handed the window handle, so the dialog must have been created before this
    // call.
    CCardStatus::Instance().AddNotifyWnd(m_hWnd);
    SetTimer(ID_TIMER_DEVICE, m_nDeviceTimeoutMs);
}

void CStartUPDlg::UnregisterNotify()
{
    if (m_hWnd != nullptr) {
        KillTimer(ID_TIMER_DEVICE);
        KillTimer(ID_TIMER_RADIO);
    }
    // The window leaves the notify list before its pending messages are freed; in the other order
    // a new one could arrive in between.
    CCardStatus::Instance().RemoveNotifyWnd(m_hWnd);
    QVMsg::FreePending(m_hWnd);
}

void CStartUPDlg::ShowStartup(int nCmdShow)
{
    if (m_hWnd == nullptr)
        return;
    if (nCmdShow == SW_SHOW) {
        STARTLOG(LOG_TRACE, _T("CStartUPDlg::ShowStartup(SW_SHOW)"));
        // Brings back a real size after SetWindowZero. The frame is then measured again and the
        // client area fitted to the background.
        MoveWindow(&m_rcShown);
        CenterWindow();
        CRect window, client;
        GetWindowRect(&window);
        GetClientRect(&client);
        SetWindowPos(nullptr, 0, 0, window.Width() - client.Width() + m_bkgSize.cx,
                     window.Height() - client.Height() + m_bkgSize.cy, SWP_NOMOVE | SWP_NOZORDER);
        ShowWindow(SW_SHOW);
    } else {
        SetWindowZero();
        ShowWindow(SW_HIDE);
    }
}

void CStartUPDlg::SetWindowZero()
{
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Taking the mouse capture and letting it go at once leaves no window of this thread holding
    // it.
    SetCapture();
    ::ReleaseCapture();
}

void CStartUPDlg::OnHide()
{
    // Hiding stops neither timers nor events, so the next device change shows the dialog again.
    ShowStartup(SW_HIDE);
    RepaintParent();
}

void CStartUPDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_bkg.GetSafeHandle() == nullptr)
        return;
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bkg);
    dc.BitBlt(0, 0, m_bkgSize.cx, m_bkgSize.cy, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

HBRUSH CStartUPDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The base class chooses the brush; only the font is changed here, and only for static
    // controls other than the status text.
    HBRUSH brush = CQVMsgDlg::OnCtlColor(pDC, pWnd, nCtlColor);
    // The status text keeps its own bold font.
    const BOOL ownFont = pWnd != nullptr && pWnd->GetSafeHwnd() == m_status.GetSafeHwnd();
    if (nCtlColor == CTLCOLOR_STATIC && !ownFont && pDC != nullptr && m_staticFont.GetSafeHandle() != nullptr)
        pDC->SelectObject(&m_staticFont);
    return brush;
}

void CStartUPDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == ID_TIMER_DEVICE) {
        // Killed before the check, not after it: CheckDevStatus may call OnDeviceInsert, which
        // starts the same timer anew, and a later kill would cancel that.
        KillTimer(ID_TIMER_DEVICE);
        CheckDevStatus();
        return;
    }
    if (nIDEvent == ID_TIMER_RADIO) {
        // The timer keeps running while the connection stands, so this is asked again every 5000
        // ms.
        if (DataConnectionStands())
            return;
        KillTimer(ID_TIMER_RADIO);
        uint32_t available = 0, err = 0;
        // The loss is reported only when the query succeeds and says 0. If the query fails or the
        // radio is back, the card state stays as it is.
        if (ApiSRVGetMSStatus != nullptr && ApiSRVGetMSStatus(&available, &err) && available == 0)
            OnMsUnavailable(nullptr, 0);
        return;
    }
    CQVMsgDlg::OnTimer(nIDEvent);
}

int CStartUPDlg::OnQVMsg(QVMsg* pMsg)
{
    return ScanEventTable(this, s_eventTable, pMsg);
}

int CStartUPDlg::HandleEvent(DWORD dwEventId, const BYTE* pData, DWORD dwLen)
{
    // An id without a row returns 0; otherwise the handler's own result is passed on.
    for (const EventRow<CStartUPDlg>* row = s_eventTable; row->pfnHandler != nullptr; ++row) {
        if (row->dwEventId == dwEventId)
            return (this->*row->pfnHandler)(pData, dwLen);
    }
    return 0;
}

void CStartUPDlg::CheckDevStatus()
{
    uint32_t status = 0, err = 0;
    const BOOL ok = ApiDEVGetDevStatus != nullptr && ApiDEVGetDevStatus(&status, &err);
    // A successful answer of 0 means no device and 1 means a device is there. A missing function,
    // a failed call or a value from 2 up ends the program.
    if (!ok || status >= 2) {
        STARTLOG(LOG_ERROR, _T("CheckDevStatus(): the device does not answer, the program ends"), ok,
                 static_cast<long>(ok ? status : err));
        AfxPostQuitMessage(kExitNoDevice);
        return;
    }
    if (status == 0) {
        OnDeviceReject(nullptr, 0);
        return;
    }
    // Sets the card state to inserted and restarts the device timer. If the SIM status stays
    // undecided, the timer runs out again and this check is repeated.
    OnDeviceInsert(nullptr, 0);
    uint32_t available = 0;
    if (ApiSRVGetMSStatus != nullptr && ApiSRVGetMSStatus(&available, &err) && available != 0)
        OnMsAvailable(nullptr, 0);
    else
        OnMsUnavailable(nullptr, 0);
}

int CStartUPDlg::OnDeviceReject(const BYTE*, DWORD)
{
    // Neither argument is read, which lets CheckDevStatus call this with null and 0.
    STARTLOG(LOG_INFO, _T("CStartUPDlg::OnDeviceReject()"));
    CNetCardStatus& store = CNetCardStatus::Instance();
    // The card state falls first; OnMsAvailable reads it after the PIN step to learn that the
    // device has gone meanwhile.
    store.SetCardState(CNetCardStatus::CARD_NONE);
    store.SetSimPBReady(FALSE);
    store.SetNVPBReady(FALSE);
    store.SetSimSMSReady(FALSE);
    store.SetNVSMSReady(FALSE);
    store.SetSrvStatus(0);
    store.SetSimState(CNetCardStatus::SIM_NONE);
    store.ClearPendingReady(CNetCardStatus::PENDING_SIM_SMS | CNetCardStatus::PENDING_NV_SMS);
    store.SetSimStoreUnavailable(FALSE);
    store.SetNVStoreUnavailable(FALSE);
    // A PIN dialog open over the PIN step or a menu command has nothing left to talk to.
    CPinDlgBase::CloseForDeviceLoss();
    ShowDeviceChange(QVIDS_NONETCARD, WM_NONETCARD);
    return 0;
}

void CStartUPDlg::ShowDeviceChange(LPCTSTR textId, UINT msg)
{
    ShowStartup(SW_SHOW);
    SetStatus(textId);
    // The specific message goes first and the general update second; each is fully handled before
    // the next line runs.
    SendToParent(msg);
    SendToParent(WM_NETSTATUS_UPDATE);
}

int CStartUPDlg::OnDeviceInsert(const BYTE*, DWORD)
{
    STARTLOG(LOG_INFO, _T("CStartUPDlg::OnDeviceInsert()"));
    // Setting a timer that already runs restarts its wait, so each insertion gets the full time.
    SetTimer(ID_TIMER_DEVICE, m_nDeviceTimeoutMs);
    CNetCardStatus::Instance().SetCardState(CNetCardStatus::CARD_INSERTED);
    ShowDeviceChange(QVIDS_STARUP_INIT_NETCARD, WM_NETCARDINSERT);
    return 0;
}

int CStartUPDlg::OnMsAvailable(const BYTE*, DWORD)
{
    STARTLOG(LOG_INFO, _T("CStartUPDlg::OnMsAvailable()"));
    CNetCardStatus& store = CNetCardStatus::Instance();
    // A repeated event ends here, so the SIM query and the PIN step are not started a second time.
    if (store.GetCardState() == CNetCardStatus::CARD_AVAILABLE)
        return 0;
    // Must be set before the query, because SimStateChange discards a SIM status unless the card
    // is available.
    store.SetCardState(CNetCardStatus::CARD_AVAILABLE);
    QuerySimStatus();
    // The PIN step may have run, and the device may have gone meanwhile.
    if (store.GetCardState() != CNetCardStatus::CARD_AVAILABLE)
        return 0;
    // An unknown SIM status leaves the store as it was, so the state can still be none here; a
    // later SIM event can then settle it.
    if (store.GetSimState() == CNetCardStatus::SIM_NONE)
        SetStatus(QVIDS_STARUP_INIT_SIMCARD);
    else
        CCardStatus::Instance().PostSyncSysStatus();
    SendToParent(WM_NETCARDENABLE);
    return 0;
}

void CStartUPDlg::QuerySimStatus()
{
    uint32_t status = 0, err = 0;
    // A failed query is treated as no SIM. The status goes straight to SimStateChange as a call,
    // although the log texts speak of sending an event.
    if (ApiSRVGetSimStatus == nullptr || !ApiSRVGetSimStatus(&status, &err)) {
        STARTLOG(LOG_WARN, _T("ApiSRVGetSimStatus() failed, send RZ_SRV_EVENT_SIM_STATE"), static_cast<long>(err));
        SimStateChange(RZ_SIM_STATUS_NONE);
        return;
    }
    // Unknown is no result yet: nothing changes and the device timer goes on running.
    if (status == RZ_SIM_STATUS_UNKNOWN)
        return;
    STARTLOG(LOG_INFO, _T("QuerySimStatus() send RZ_SRV_EVENT_SIM_STATE"), static_cast<long>(status));
    SimStateChange(status);
}

int CStartUPDlg::OnSimStateChange(const BYTE* pData, DWORD dwLen)
{
    DWORD status = 0;
    if (!FirstByte(pData, dwLen, _T("CStartUPDlg::OnSimStateChange()"), &status))
        return 0;
    SimStateChange(status);
    return 0;
}

void CStartUPDlg::SimStateChange(DWORD dwStatus)
{
    STARTLOG(LOG_INFO, _T("CStartUPDlg::OnSimStateChange()"), static_cast<long>(dwStatus));
    // Events can arrive late, after the device or its radio has gone; they must not bring back a
    // SIM state that was just cleared.
    if (CNetCardStatus::Instance().GetCardState() != CNetCardStatus::CARD_AVAILABLE) {
        STARTLOG(LOG_INFO, _T("Discard RZ_SRV_EVENT_SIM_STATE because of netcard not enable"));
        return;
    }
    SimCardStatusChenged(dwStatus);
    SendToParent(WM_NETSTATUS_UPDATE);
}

void CStartUPDlg::SimCardStatusChenged(DWORD dwStatus)
{
    STARTLOG(LOG_INFO, _T("CStartUPDlg::SimCardStatusChenged()"), static_cast<long>(dwStatus));
    // A SIM status shows that the device answers, so the pending device check is dropped, whatever
    // the value.
    KillTimer(ID_TIMER_DEVICE);
    CNetCardStatus& store = CNetCardStatus::Instance();
    if (dwStatus == RZ_SIM_STATUS_NONE) {
        store.SetSimState(CNetCardStatus::SIM_NONE);
        store.SetSimSMSReady(FALSE);
        store.SetSimPBReady(FALSE);
        store.SetSrvStatus(0);
        CPinDlgBase::CloseForDeviceLoss();
        ShowStartup(SW_SHOW);
        SetStatus(QVIDS_NOSIMCARD);
        SendToParent(WM_NOSIMCARD);
    } else if (dwStatus >= 1 && dwStatus <= 5) {
        STARTLOG(LOG_INFO, _T("SIM card is available."), static_cast<long>(dwStatus));
        // Values 1 to 5 all count as usable. If 1 is followed by 2, the second stops here and the
        // PIN step does not run again.
        if (store.GetSimState() == CNetCardStatus::SIM_USABLE) {
            STARTLOG(LOG_INFO, _T("SIM card is already available."));
            return;
        }
        // Set before the PIN step, so that a SIM event handled during it meets the check above.
        store.SetSimState(CNetCardStatus::SIM_USABLE);
        ShowStartup(SW_HIDE);
        RepaintParent();
        SendToParent(WM_SIMCARDOK);
        // Comes last because the PIN step runs inside this call; by then the dialog is hidden and
        // the parent has been told.
        QuerySimPinStatus();
    } else if (dwStatus == RZ_SIM_STATUS_ROMSIM) {
        // This kind of SIM gets a state of its own and skips the PIN step.
        store.SetSimState(CNetCardStatus::SIM_DEVICE_BOUND);
        store.SetSimSMSReady(FALSE);
        store.SetSimPBReady(FALSE);
        ShowStartup(SW_HIDE);
        RepaintParent();
        SendToParent(WM_ROMSIM);
    } else {
        STARTLOG(LOG_ERROR, _T("SimCardStatusChenged(): unknown SIM status"), static_cast<long>(dwStatus));
    }
}

void CStartUPDlg::QuerySimPinStatus()
{
    CNetCardStatus& store = CNetCardStatus::Instance();
    BOOL known = FALSE;
    // Up to 4 queries, each failed one followed by 150 ms, the last included: 4 * 150 = 600 ms of
    // pauses at most.
    for (int i = 0; i < kPinQueryTries && !known; ++i) {
        RepaintParent();
        known = store.QueryPinStatus();
        if (!known) {
            Sleep(kPinQueryPauseMs);
            // Sleep stops this thread from serving paint messages, so the main window is redrawn
            // by hand around each pause.
            RepaintParent();
        }
    }
    // Gives up only if the SIM is also gone from the store. With a SIM still there, the PIN step
    // goes ahead even though the PIN status is unknown.
    if (!known && store.GetSimState() == CNetCardStatus::SIM_NONE) {
        STARTLOG(LOG_WARN, _T("QuerySimPinStatus() failed and SIMCARD_DISABLE,Send RZ_SRV_EVENT_SIM_STATE"));
        SimStateChange(RZ_SIM_STATUS_NONE);
        return;
    }
    store.SetSimState(CNetCardStatus::SIM_USABLE);
    CPinOperater pin(m_hWnd);
    pin.VerifyPin();
}

int CStartUPDlg::OnMsUnavailable(const BYTE*, DWORD)
{
    STARTLOG(LOG_INFO, _T("CStartUPDlg::OnMsUnavailable()"));
    // A standing data connection outweighs the event: nothing is cleared, and OnTimer comes back
    // here once the connection has ended and the radio is still reported off.
    if (DataConnectionStands()) {
        SetTimer(ID_TIMER_RADIO, kRadioRecheckMs);
        return 0;
    }
    CNetCardStatus& store = CNetCardStatus::Instance();
    // From here on this matches a removed device, except that the card state says radio off and
    // the system mode and signal values are reset too.
    store.SetCardState(CNetCardStatus::CARD_RADIO_OFF);
    store.SetSimPBReady(FALSE);
    store.SetNVPBReady(FALSE);
    store.SetSimSMSReady(FALSE);
    store.SetNVSMSReady(FALSE);
    store.SetSrvStatus(0);
    store.SetSimState(CNetCardStatus::SIM_NONE);
    store.SetSysMode(0);
    store.ClearPendingReady(CNetCardStatus::PENDING_SIM_SMS | CNetCardStatus::PENDING_NV_SMS);
    store.SetSimStoreUnavailable(FALSE);
    store.SetNVStoreUnavailable(FALSE);
    store.SetRssi(SRssiType{});
    CPinDlgBase::CloseForDeviceLoss();
    ShowDeviceChange(QVIDS_NONETCARD, WM_NETCARDDISABLE);
    return 0;
}

int CStartUPDlg::OnPBMReady(const BYTE*, DWORD)
{
    // Only logged; the phonebook flags are set from RZ_PBM_EVENT_READY_EX, which says which store
    // is ready.
    STARTLOG(LOG_INFO, _T("CStartUPDlg: RZ_PBM_EVENT_READY"));
    return 0;
}

int CStartUPDlg::OnWMSReady(const BYTE*, DWORD)
{
    STARTLOG(LOG_INFO, _T("CStartUPDlg: RZ_WMS_EVENT_READY"));
    return 0;
}

int CStartUPDlg::OnPBMReadyEx(const BYTE* pData, DWORD dwLen)
{
    STARTLOG(LOG_INFO, _T("CStartUPDlg::OnPBMReadyEx()"));
    DWORD which = 0;
    if (!FirstByte(pData, dwLen, _T("CStartUPDlg::OnPBMReadyEx()"), &which))
        return 0;
    CNetCardStatus& store = CNetCardStatus::Instance();
    if (store.GetCardState() != CNetCardStatus::CARD_AVAILABLE) {
        STARTLOG(LOG_INFO, _T("Discard RZ_PBM_EVENT_READY_EX because of netcard not enable"));
        return 0;
    }
    // The first byte names the store: 0 is the SIM, 1 is NV. A 2 is logged and dropped without a
    // message to the parent.
    if (which == 0) {
        store.SetSimPBReady(TRUE);
    } else if (which == 1) {
        store.SetNVPBReady(TRUE);
    } else {
        STARTLOG(LOG_WARN, _T("OnPBMReadyEx(): unknown phonebook store"), static_cast<long>(which));
        return 0;
    }
    // Sent after the flag is set, so that the main window finds it in the store while handling the
    // message.
    SendToParent(WM_PBMREADY, which);
    return 0;
}

int CStartUPDlg::OnPlmnId(const BYTE*, DWORD)
{
    STARTLOG(LOG_INFO, _T("CStartUPDlg::OnPlmnId()"));
    SendToParent(WM_NETSTATUS_UPDATE);
    return 0;
}

int CStartUPDlg::OnMINLock(const BYTE* pData, DWORD dwLen)
{
    DWORD status = 0;
    if (!FirstByte(pData, dwLen, _T("CStartUPDlg::OnMINLock()"), &status))
        return 0;
    CIniData sys;
    // Tested from left to right, so the setting is read only after the file was loaded. Unlike the
    // other messages this one is posted, so the handler does not wait for the main window.
    if (sys.Init(_T("SysConfig.dat")) && sys.IsSupportMINLock() && m_hParent != nullptr)
        ::PostMessage(m_hParent, WM_MINLOCK_STATUS, status, 0);
    return 0;
}

void CStartUPDlg::SetStatus(LPCTSTR textId)
{
    CResMgr::Instance()->GetString(m_strStatus, textId);
    // The text is kept even while the control is not attached yet, so GetStatusText gives the
    // latest one in any case.
    if (m_status.GetSafeHwnd() != nullptr)
        m_status.SetText(m_strStatus);
}

void CStartUPDlg::RepaintParent()
{
    // RDW_UPDATENOW paints before the call returns, which the callers need when they block right
    // afterwards.
    if (m_hParent != nullptr)
        ::RedrawWindow(m_hParent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

LRESULT CStartUPDlg::SendToParent(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_hParent == nullptr)
        return 0;
    return ::SendMessage(m_hParent, msg, wParam, lParam);
}
