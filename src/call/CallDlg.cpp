/*
 * Takes a phone call through the states of m_enCallStatus, from idle over typing, dialling or
 * ringing to talking and back. User commands and device events both drive it: the library's
 * callback copies and posts an event, OnDeviceEvent sorts it on the window's thread, and the
 * handlers for progress and end drop events of another call. An end goes through DealCallEnd,
 * which completes the record, has it stored and then resets the page; a lost card takes the
 * shorter way of EndByCardLoss. Further calls during a talk are kept as legs beside the main
 * record.
 */
#include "call/CallDlg.h"
#include "call/CallEvent.h"

#include "ResMgr/ResMessageBox.h"
#include "addressbook/AddressPopUpDlg.h"
#include "ResMgr/ResMgr.h"
#include "call/CallPageText.h"
#include "common/CommonFunc.h"
#include "common/DeviceCall.h"
#include "common/IniData.h"
#include "common/Storage.h"
#include "controls/PageFrame.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "dial/DataService.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "framework/QVMsg.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <cstring>
#include <iterator>

// The handle is set in OnInitDialog and cleared in OnDestroy, the pointer lasts until the
// destructor. In between the object can still be reached although its window is gone.
HWND g_hCallDlg = nullptr;
CCallDlg* g_pCallDlg = nullptr;

namespace {

constexpr COLORREF kPageBack = RGB(0xDA, 0xDA, 0xDA);
constexpr int kBandHeight = pageframe::kBandHeight;
constexpr UINT kPromptBox = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_SETFOREGROUND;
constexpr const wchar_t* kNoOrigNumber = L"OrigianteCall";   // a text no number equals
constexpr int kNumberLineChars = 11;

// The rectangles of the text labels below the title and of the number field are just starting
// values: InitLcd moves these controls to their places on the screen picture.
const DLGITEMTEMPLATEEX kCallItems[] = {
    {CCallDlg::IDC_CALL_TITLE, DLGK_STATIC, SS_LEFT | SS_CENTERIMAGE, 0, {12, 0, 400, kBandHeight}, L"Calls"},
    {CCallDlg::IDC_CALL_TIME, DLGK_STATIC, SS_CENTER, 0, {41, 75, 285, 25}, L""},
    {CCallDlg::IDC_CALL_LOGO, DLGK_STATIC, SS_CENTER, 0, {41, 220, 285, 25}, L""},
    {CCallDlg::IDC_CALL_NAME, DLGK_STATIC, SS_LEFT, 0, {95, 100, 200, 30}, L""},
    {CCallDlg::IDC_CALL_STATUS, DLGK_STATIC, SS_RIGHT, 0, {41, 228, 228, 25}, L""},
    {CCallDlg::IDC_CALL_NUMBER, DLGK_EDIT, ES_MULTILINE | ES_AUTOHSCROLL | WS_TABSTOP, 0, {41, 134, 480, 26}, L""},
    {CCallDlg::IDC_CALL_EMERGENCY, DLGK_STATIC, SS_LEFT, 0, {105, 110, 280, 80}, L"", 0, nullptr, TRUE},
    {CCallDlg::IDC_CALL_DIAL, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {368, 62, 84, 34}, L""},
    {CCallDlg::IDC_CALL_CUT, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {459, 62, 84, 34}, L""},
    {CCallDlg::IDC_CALL_CLR, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {368, 101, 52, 30}, L""},
    {CCallDlg::IDC_CALL_MUTE, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {424, 101, 52, 30}, L""},
    {CCallDlg::IDC_CALL_BOOK, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {480, 101, 52, 30}, L""},
    {CCallDlg::IDC_KEY_1, DLGK_BUTTON, BS_OWNERDRAW, 0, {368, 134, 52, 30}, L""},
    {CCallDlg::IDC_KEY_2, DLGK_BUTTON, BS_OWNERDRAW, 0, {424, 134, 52, 30}, L""},
    {CCallDlg::IDC_KEY_3, DLGK_BUTTON, BS_OWNERDRAW, 0, {480, 134, 52, 30}, L""},
    {CCallDlg::IDC_KEY_4, DLGK_BUTTON, BS_OWNERDRAW, 0, {368, 166, 52, 30}, L""},
    {CCallDlg::IDC_KEY_5, DLGK_BUTTON, BS_OWNERDRAW, 0, {424, 166, 52, 30}, L""},
    {CCallDlg::IDC_KEY_6, DLGK_BUTTON, BS_OWNERDRAW, 0, {480, 166, 52, 30}, L""},
    {CCallDlg::IDC_KEY_7, DLGK_BUTTON, BS_OWNERDRAW, 0, {368, 199, 52, 30}, L""},
    {CCallDlg::IDC_KEY_8, DLGK_BUTTON, BS_OWNERDRAW, 0, {424, 199, 52, 30}, L""},
    {CCallDlg::IDC_KEY_9, DLGK_BUTTON, BS_OWNERDRAW, 0, {480, 199, 52, 30}, L""},
    {CCallDlg::IDC_KEY_STAR, DLGK_BUTTON, BS_OWNERDRAW, 0, {368, 233, 52, 30}, L""},
    {CCallDlg::IDC_KEY_0, DLGK_BUTTON, BS_OWNERDRAW, 0, {424, 233, 52, 30}, L""},
    {CCallDlg::IDC_KEY_HASH, DLGK_BUTTON, BS_OWNERDRAW, 0, {480, 233, 52, 30}, L""},
    {CCallDlg::IDC_CALL_SPEAKER, DLGK_STATIC, SS_BITMAP, 0, {26, 306, 30, 30}, nullptr},
    {CCallDlg::IDC_VOLUME_DOWN, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {63, 310, 22, 22}, L"-"},
    {CCallDlg::IDC_VOLUME_SLIDER, DLGK_STATIC, SS_NOTIFY, 0, {89, 311, 220, 18}, nullptr},
    {CCallDlg::IDC_VOLUME_UP, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {314, 310, 22, 22}, L"+"},
};
const DLGTEMPLATEEX kCallDlg = {CCallDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 564, 411}, L"", L"Arial", 9, FALSE,
                                kCallItems, std::size(kCallItems)};
UI_REGISTER_DIALOG(kCallDlg);

// The call group's events: the size of each one's data and the window message it stands for.
struct CallEvent {
    DWORD id;
    UINT message;
};
const CallEvent kCallEventMessages[] = {
    {RZ_CALL_EVENT_NOTIFY, WM_CALL_NOTIFY},       {RZ_CALL_EVENT_ORIG, WM_CALL_ORIG},
    {RZ_CALL_EVENT_CALL_CONF, WM_CALL_CONF},      {RZ_CALL_EVENT_CONNECT, WM_CALL_CONNECT},
    {RZ_CALL_EVENT_END_EX, WM_CALL_END},          {RZ_CALL_EVENT_INCOM, WM_CALL_INCOM},
    {RZ_CALL_EVENT_INCOM_CALLER_ID, WM_CALL_CALLER_ID}, {RZ_CALL_EVENT_DISPLAY_INFO_ID, WM_CALL_DISPLAY_INFO},
};
// An event needs a row in both tables. This one gives the relay its data size; without a row in
// the table above, MessageOfEvent returns 0 and OnDeviceEvent ignores the event.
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
// Events the page posts to itself after a call notice come in the relay's packet form, so they
// queue behind the device's own. A confirm the page posts is told apart by its event id.
constexpr DWORD kSelfConfirm = 0x80000000u | RZ_CALL_EVENT_CALL_CONF;
CModulePage::CDeviceRelay g_callRelay(kCallEvents, LOG_MOD_CALL);
// Where the voice-mail count goes: the page's parent, noted when the page is made.
std::atomic<HWND> g_hCallMain{nullptr};

// Library thread: only copies and posts.
void CallCallback(uint32_t dwEventId, void* pData)
{
    if (!g_callRelay.Relay(dwEventId, pData))
        return;
    if (dwEventId == RZ_CALL_EVENT_DISPLAY_INFO_ID) {
        SCallDisplayInfoType info;
        // Copied into a local, so that nothing depends on how pData is aligned.
        std::memcpy(&info, pData, sizeof info);
        // Loaded once into a local, because the window's thread writes it in OnInitDialog while
        // this runs on the library's thread. It is null until the page has been made, and the
        // count is then not passed on.
        const HWND main = g_hCallMain.load();
        if (info.byVoiceMailFlag == 1 && main != nullptr)
            ::PostMessage(main, WM_VOICEMAIL_COUNT, info.byVoiceMailCount, 0);
    }
}

const CModulePage::Observer kCallObserver = {MODULE_CALL, LOG_MOD_CALL, &ApiCMRegisterObserver,
                                             &ApiCMUnRegisterObserver, &CallCallback, &g_callRelay, L"CM"};

using callpage::CallLog;

// What the display shows for a withheld (1) or unknown caller's number.
CString HiddenNumberText(BYTE presentation)
{
    return CResMgr::Text(presentation == 1 ? QVIDS_CALL_NUMBER_RESTRICT : QVIDS_CALL_NUMBER_UNKNOWN);
}

// The number as dialled: "+" handling of the operator's codes, then the device's 8-bit text.
std::string DialText(const CString& number)
{
    CString converted;
    CStorage::Instance()->ConvertPlusNumber(converted, number);
    return CCallApi::ToDeviceText(converted);
}

LPCTSTR DialRefusalText(uint32_t err, LPCTSTR otherwise)
{
    // Two refusals have a text of their own. For the others the caller's text is used: a failed
    // dial from OnDail, a failed operation from OnFlash.
    if (err == RZ_ERR_INVALID_NUMBER)
        return QVIDS_CALL_INVALID_PHONE_NUMBER;
    if (err == RZ_ERR_NUMBER_TOO_LONG)
        return QVIDS_PROMPT_TOO_LONG_NUM;
    return otherwise;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCallDlg, CModulePage)
    ON_BN_CLICKED(IDC_CALL_DIAL, OnDial)
    ON_BN_CLICKED(IDC_CALL_CUT, OnCut)
    ON_BN_CLICKED(IDC_CALL_CLR, OnClr)
    ON_BN_CLICKED(IDC_CALL_BOOK, OnBook)
    ON_EN_CHANGE(IDC_CALL_NUMBER, OnNumberChange)
    ON_WM_CREATE()
    ON_WM_SHOWWINDOW()
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_ORIGINATECALL, OnOriginateCall)
    ON_MESSAGE(WM_NOTIFIER_OK, OnNotifierOk)
    ON_MESSAGE(WM_NOTIFIER_CANCEL, OnRefuse)
    ON_MESSAGE(WM_NOTIFIER_CLOSED, OnNotifierClosed)
    ON_MESSAGE(WM_BEFORESWITCH, OnBeforeSwitchPage)
    ON_MESSAGE(WM_PBMREADY, OnPBMReady)
    ON_MESSAGE(WM_MINLOCK_STATUS, OnMinLockStatus)
    ON_MESSAGE(WM_EMERGENCY_MODE_ON, OnEmergencyOn)
    ON_MESSAGE(WM_EMERGENCY_MODE_OFF, OnEmergencyOff)
    ON_BN_CLICKED(IDC_VOLUME_DOWN, OnVolumeDown)
    ON_BN_CLICKED(IDC_VOLUME_UP, OnVolumeUp)
    ON_BN_CLICKED(IDC_CALL_MUTE, OnMicMute)
    ON_MESSAGE(WM_VOLUME_MOVED, OnVolumeMoved)
    ON_MESSAGE(WM_BTN_DOWN, OnBtnDown)
    ON_MESSAGE(WM_BTN_UP, OnBtnUp)
    ON_MESSAGE(WM_STARKEY_CLICK, OnStarSingleClick)
    ON_MESSAGE(WM_STARKEY_DBLCLK, OnStarDoubleClick)
    ON_MESSAGE(WM_BTN_DBLCLK, OnBtnDblClk)
    ON_MESSAGE(WM_CALL_CHAR, OnCallCharMessage)
    ON_EN_KILLFOCUS(IDC_CALL_NUMBER, OnPadKillFocus)
END_MESSAGE_MAP()

CCallDlg::CCallDlg(CWnd* pMainWnd)
    : CModulePage(IDD, pMainWnd, kPageBack, IDC_CALL_TITLE, &kCallObserver), m_strOrigNumber(kNoOrigNumber),
      m_dlgLastRecord(this)
{
    LoadServiceNumbers();
}

CCallDlg::~CCallDlg()
{
    // Cleared just when it still points here, so a page made later keeps its entry.
    if (g_pCallDlg == this)
        g_pCallDlg = nullptr;
}

UINT CCallDlg::MessageOfEvent(DWORD dwEventId)
{
    for (const CallEvent& e : kCallEventMessages) {
        if (e.id == dwEventId)
            return e.message;
    }
    return 0;
}

BOOL CCallDlg::OnInitDialog()
{
    CModulePage::OnInitDialog();
    // The parent is kept twice: in the member for SendToMain and PostToMain, and in the atomic for
    // the callback on the library's thread.
    m_hMainWnd = ::GetParent(m_hWnd);
    g_hCallMain.store(m_hMainWnd);
    g_hCallDlg = m_hWnd;
    g_pCallDlg = this;
    if (CWnd* label = GetDlgItem(IDC_CALL_EMERGENCY))
        label->ShowWindow(SW_HIDE);
    callpage::CSysConfig().GetCallDlgHoldMsgRect(m_rcLcdMessage);
    InitLcd();
    // Must follow InitLcd, which works out the m_rcNumberBase that the number field grows from.
    InitNumberField();
    InitButtons();
    // A failed start is logged and the page opens all the same.
    if (!m_notifyThread.Start(m_hWnd, CNotifyThread::kModeCall))
        CallLog(LOG_ERROR, L"the call pop-up's thread did not start");
    if (CWnd* app = AfxGetMainWnd())
        m_notifyThread.SetNotifyWnd(app->GetSafeHwnd());
    return TRUE;
}

void CCallDlg::OnDestroy()
{
    // Timers, pop-up thread and ring sound are stopped while the window still exists, because the
    // timers and the thread were given its handle.
    KillTimer(TIMER_IDLE_CLOCK);
    KillTimer(TIMER_TALK_CLOCK);
    KillTimer(TIMER_DISPLAY_INFO);
    m_notifyThread.Stop();
    m_ringWave.Stop();
    DestroyPictures();
    if (g_hCallDlg == m_hWnd)
        g_hCallDlg = nullptr;
    CModulePage::OnDestroy();
}

// ---------------------------------------------------------------- closing

LPCTSTR CCallDlg::GetCloseRefusal() const
{
    return IsCallActive() ? QVIDS_CALL_TALKING_NO_CLOSE : nullptr;
}

void CCallDlg::OnCloseRefused(BOOL)
{
    SetFocus();
}

// ---------------------------------------------------------------- card status

void CCallDlg::OnCardStateChanged(UINT message)
{
    // The size of the number matters: OnDail refuses to dial below 3, so 1 and 2 block it, while 3
    // to 8 let it through, including the 4 and 5 set for the two SIM card notices.
    switch (message) {
    case WM_NETCARDINSERT: m_nCardStatus = 1; break;
    case WM_NONETCARD:
    case WM_NETCARDDISABLE:
        m_nCardStatus = 2;
        EndByCardLoss();
        break;
    case WM_NETCARDENABLE:
        m_nCardStatus = 3;
        // The list is emptied and read again here even if it was filled; the log-on and phone book
        // notices read it just when it is empty.
        m_lstOtaspNumbers.clear();
        ReadOtaspNumbers();
        ReadVolumes();
        break;
    case WM_NOSIMCARD: m_nCardStatus = 4; break;
    case WM_LOCKSIMCARD: m_nCardStatus = 5; break;
    case WM_SIMCARDOK:
        m_nCardStatus = 6;
        m_bEmergencyMode = FALSE;
        if (CWnd* label = GetDlgItem(IDC_CALL_EMERGENCY))
            label->ShowWindow(SW_HIDE);
        break;
    case WM_NETNOTLOGON: m_nCardStatus = 7; break;
    case WM_NETLOGON:
        m_nCardStatus = 8;
        if (m_lstOtaspNumbers.empty())
            ReadOtaspNumbers();
        break;
    default: break;
    }
}

void CCallDlg::EndByCardLoss()
{
    // Relies on idle and typing being the lowest states: up to there no call exists and there is
    // nothing to store.
    if (m_enCallStatus <= Call_Status_Typing)
        return;
    // The device has no call any more: nothing is asked of it, no box is shown.
    const int duration = m_enCallStatus == Call_Status_Talking ? m_nTalkSeconds : 0;
    m_callRecord.SetTimeLength(duration);
    // Stored before the reset, which clears the legs and puts the state back to idle.
    StoreCallAndLegs(TRUE);
    ResetCallStatus();
    m_bMinLockKnown = FALSE;
}

// ---------------------------------------------------------------- commands

void CCallDlg::OnDial()
{
    switch (m_enCallStatus) {
    case Call_Status_Idle: {
        CString number, name;
        // The list runs its own message loop, so a call may have come in while it was open. The
        // choice is then dropped, because taking it would overwrite the state of that call.
        if (!ChooseLastCall(number, name) || m_enCallStatus != Call_Status_Idle)
            return;
        if (!PassesDialChecks(number, TRUE))
            return;
        // This does not dial by itself: it sets the state to typing and posts another click of
        // this button, which then arrives at OnDail.
        TakeChosenNumber(number, name);
        break;
    }
    case Call_Status_Typing: OnDail(); break;
    case Call_Status_Talking: OnFlash(); break;
    case Call_Status_Incoming: OnAnswer(); break;
    default: break;
    }
}

BOOL CCallDlg::ChooseLastCall(CString& number, CString& name)
{
    // The list is already open further up the stack; it is brought to the front, and this second
    // request counts as no choice.
    if (m_dlgLastRecord.GetSafeHwnd() != nullptr) {
        m_dlgLastRecord.SetForegroundWindow();
        return FALSE;
    }
    if (m_dlgLastRecord.DoModal() != IDOK)
        return FALSE;
    number = m_dlgLastRecord.GetNumber();
    name = m_dlgLastRecord.GetName();
    return TRUE;
}

BOOL CCallDlg::ChooseContact(CString& number, CString& name)
{
    CAddressPopUpDlg picker(this);
    picker.SetCallMode(TRUE);
    // Points to a local object, so it is valid just while DoModal runs and is cleared right after.
    m_pBookDlg = &picker;
    const INT_PTR result = picker.DoModal();
    m_pBookDlg = nullptr;
    if (result == IDCANCEL)
        return FALSE;
    number = picker.GetNumber();
    name = picker.GetName();
    return !number.IsEmpty();
}

void CCallDlg::TakeChosenNumber(const CString& number, const CString& name)
{
    m_strCallNumber = number;
    // Remembers for which number the name was chosen. As long as the two numbers agree, OnDail
    // keeps this name and looks nothing up.
    m_strOrigNumber = number;
    m_strCallName = name;
    if (number.IsEmpty()) {
        m_enCallStatus = Call_Status_Idle;
        return;
    }
    m_enCallStatus = Call_Status_Typing;
    SetLcdNumber(number);
    // Posted, so that dialling starts after the caller has returned, and by the same way as a
    // click of the user.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_CALL_DIAL, BN_CLICKED), 0);
}

BOOL CCallDlg::PassesDialChecks(const CString& number, BOOL box)
{
    if (IsMinLockRefused(number)) {
        if (box)
            ShowBox(QVIDS_MIN_ACTIVATE_CARD);
        return FALSE;
    }
    if (!IsEmergencyNumberAllowed(number)) {
        if (box)
            ShowBox(QVIDS_CALL_INVALID_EMERGENCY_NUMBER);
        return FALSE;
    }
    return TRUE;
}

void CCallDlg::OnDail()
{
    if (m_enCallStatus != Call_Status_Typing)
        return;
    if (!PassesDialChecks(m_strCallNumber, TRUE))
        return;
    // The number was typed, or edited after it was chosen, so the name that came with the choice
    // no longer belongs to it.
    if (m_strOrigNumber != m_strCallNumber)
        m_strCallName = FindName(m_strCallNumber);
    if (m_bEmergencyMode) {
        if (CWnd* label = GetDlgItem(IDC_CALL_EMERGENCY))
            label->ShowWindow(SW_HIDE);
    }
    ShowName(m_strCallName);
    if (m_nCardStatus < 3) {
        ShowBox(QVIDS_ERRO_NO_NET_CARD);
        if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER))
            field->SetFocus();
        return;
    }
    // Cleared first, so that a failed dial does not leave the handle of an earlier call behind.
    m_hCall = 0;
    if (ApiCMDialOut == nullptr) {
        CallLog(LOG_ERROR, L"CMDialOut() is missing");
        m_enCallStatus = Call_Status_Idle;
        UpdateLcdDefault(TRUE);
        return;
    }
    const std::string text = DialText(m_strCallNumber);
    uint32_t handle = 0;
    // On a refusal the state stays at typing and the number stays in the field, so the user can
    // correct it and dial again.
    if (!DEVICE_CALL(LOG_MOD_CALL, CMDialOut, m_dwErrCode, text.c_str(), &handle)) {
        ShowBox(DialRefusalText(m_dwErrCode, QVIDS_CALL_FAILED_DIALOUT));
        if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER)) {
            field->EnableWindow(TRUE);
            field->SetFocus();
        }
        return;
    }
    // Handle, state and flag are set together because the event handlers test them: IsCurrentCall
    // drops events with another handle or while Call_End_Is_Old is set, and OnCallOrig acts just
    // in the dial-out state.
    m_hCall = handle;
    m_enCallStatus = Call_Status_Dialout;
    Call_End_Is_Old = FALSE;
    InitCallRecord(m_callRecord, DB_CALL_DIALLED, L'N');
    AppendFirstLeg();
    SetDialFocus();
    ShowStatus(QVIDS_CALL_DIALING);
    if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER))
        field->EnableWindow(FALSE);
    SendToMain(WM_HOSTSTATUS_UPDATE, 2, 2);
}

void CCallDlg::OnAnswer()
{
    // The state stays at incoming until the connect event arrives, so m_bAnswerEnable is what
    // stops a second press from answering again. ResetCallStatus sets it back.
    if (m_enCallStatus != Call_Status_Incoming || !m_bAnswerEnable)
        return;
    StopRing();
    ClosePopupDialogs();
    if (ApiCMAnswer == nullptr) {
        CallLog(LOG_ERROR, L"CMAnswer() is missing");
        return;
    }
    if (DEVICE_CALL(LOG_MOD_CALL, CMAnswer, m_dwErrCode, m_hCall)) {
        SendToMain(WM_SWITCHWINDOWS, 0, 0);
        SetDialFocus();
        m_bAnswerEnable = FALSE;
        return;
    }
    // The device did not take the answer: the call is ended there, kept as missed, and
    // the page goes back to idle like after any other end.
    const uint32_t refused = m_dwErrCode;
    // A variable of its own, so that the result of ending the call does not replace the reason why
    // the answer was refused.
    uint32_t err = 0;
    if (ApiCMEndCall != nullptr && !DEVICE_CALL(LOG_MOD_CALL, CMEndCall, err, m_hCall) && err != RZ_ERR_NO_CALL)
        CallLog(LOG_ERROR, L"CMEndCall after a refused answer failed", static_cast<long>(m_hCall), static_cast<long>(err));
    // In this state the dial and end commands do nothing, so pressing them while the box is open
    // cannot act on the call a second time.
    m_enCallStatus = Call_Status_End;
    ShowBox(QVIDS_CALL_FAILED_ANSWER);
    CallLog(LOG_ERROR, L"CMAnswer refused", static_cast<long>(m_hCall), static_cast<long>(refused));
    // Put back because DealCallEnd files a call as missed and new just in the incoming state.
    m_enCallStatus = Call_Status_Incoming;
    SCallEventEndType end{};
    end.hCall = m_hCall;
    end.byEndStatus = RZ_CALL_END_MISSED;
    end.byEndStatusEx = kOwnEnd;
    DealCallEnd(end);
    // Set after the end has been dealt with: a later end event of the device for the same handle
    // is then dropped by IsCurrentCall and the call is not stored twice.
    Call_End_Is_Old = TRUE;
}

BOOL CCallDlg::EndCurCall()
{
    if (ApiCMEndCall == nullptr) {
        CallLog(LOG_ERROR, L"CMEndCall() is missing");
        // Counts as ended, because otherwise the page could never leave the call.
        return TRUE;
    }
    // The error for a missing call is as good as success: what was to be ended is already gone.
    if (DEVICE_CALL(LOG_MOD_CALL, CMEndCall, m_dwErrCode, m_hCall) || m_dwErrCode == RZ_ERR_NO_CALL)
        return TRUE;
    // Kept for the log, because m_dwErrCode is shared by the page's device calls and may change
    // while the box is open.
    const uint32_t refused = m_dwErrCode;
    ShowBox(QVIDS_CALL_FAILED_END, TRUE);
    // Only a call the device no longer has counts as ended; one still up stays on the page
    // so that the user can end it again.
    SCallInfoType info;
    // The question to the device decides, not the error code: if it still knows the handle, the
    // call is up and OnCut leaves the page as it is.
    if (m_hCall != 0 && m_callApi.QueryCallInfo(m_hCall, &info)) {
        CallLog(LOG_ERROR, L"CMEndCall refused, the call is still up", static_cast<long>(m_hCall),
            static_cast<long>(refused));
        return FALSE;
    }
    return TRUE;
}

void CCallDlg::OnCut()
{
    int duration = 0;
    switch (m_enCallStatus) {
    case Call_Status_Typing:
        // No call exists yet, so the typed number is thrown away without a record and without
        // asking the device.
        m_enCallStatus = Call_Status_Idle;
        UpdateLcdDefault(TRUE);
        return;
    case Call_Status_Orig:
    case Call_Status_Conf:
    case Call_Status_Dialout: duration = 0; break;
    case Call_Status_Talking: duration = m_nTalkSeconds; break;
    case Call_Status_Incoming:
        m_callRecord.SetCallType(DB_CALL_ANSWERED);
        duration = 0;
        break;
    default: return;
    }
    StopRing();
    // When the call is still up nothing is stored or reset, and the user can press the key again.
    if (!EndCurCall())
        return;
    m_callRecord.SetNew(L'N');
    Call_End_Is_Old = FALSE;
    SCallEventEndType end{};
    end.hCall = m_hCall;
    end.dwDuration = static_cast<uint32_t>(duration);
    end.byEndStatus = kOwnEnd;
    // Marks an end made on this page. It keeps DealCallEnd from reporting a failed dial when the
    // user gives up a call that had not been answered.
    end.byEndStatusEx = kOwnEnd;
    DealCallEnd(end);
    // The end is stored by now, so the device's own notice of it has to be ignored.
    Call_End_Is_Old = TRUE;
}

void CCallDlg::OnClr()
{
    if (m_enCallStatus == Call_Status_Typing) {
        if (CWnd* field = GetDlgItem(IDC_CALL_NUMBER)) {
            field->SetFocus();
            // Sent to the field like a typed backspace, so the deletion works at the caret and
            // OnNumberChange takes over the new text and state.
            field->SendMessage(WM_CHAR, VK_BACK, 0);
        }
    }
    // Takes the last digit off the keyed ones: "123" becomes "12". When none is left the digit
    // display ends and the talk screen with the caller's number returns.
    if (m_bDtmfStatus) {
        if (!m_strDtmfNumber.IsEmpty())
            m_strDtmfNumber = m_strDtmfNumber.Left(m_strDtmfNumber.GetLength() - 1);
        if (!m_strDtmfNumber.IsEmpty()) {
            SetLcdNumber(m_strDtmfNumber);
        } else {
            m_bDtmfStatus = FALSE;
            UpdateLcdTalking();
        }
    }
}

void CCallDlg::OnBook()
{
    if (m_enCallStatus == Call_Status_Idle || m_enCallStatus == Call_Status_Typing) {
        // The contact list runs a message loop. If the state has changed when it closes, for
        // example by an incoming call, the choice is dropped.
        const int before = m_enCallStatus;
        CString number, name;
        if (!ChooseContact(number, name) || m_enCallStatus != before)
            return;
        if (!PassesDialChecks(number, TRUE))
            return;
        TakeChosenNumber(number, name);
    } else if (m_enCallStatus == Call_Status_Talking) {
        if (!IsThreeWayAllowed()) {
            ShowBox(QVIDS_CALL_THREE_WAY_FORBIDDEN);
            return;
        }
        CString number, name;
        // The talk may have ended while the list was open; without a call there is nothing to
        // flash.
        if (ChooseContact(number, name) && m_enCallStatus == Call_Status_Talking)
            FlashWithNumber(number);
    }
}

void CCallDlg::OnFlash()
{
    if (!IsThreeWayAllowed())
        return;
    // Taking the waiting call and starting a third party both pass through here. The last leg is
    // marked TRUE, in contrast to the FALSE that OnRefuse and OnNotifierClosed give for a missed
    // one.
    MarkLastLeg(TRUE);
    StopRing();
    m_bWaitingShown = FALSE;
    std::string text;
    // Digits keyed during the talk are taken as the number of a further party: they get a leg of
    // their own and go out with the flash. Without them the flash is sent with an empty text.
    if (m_bDtmfStatus) {
        AppendFlashLeg(m_strDtmfNumber);
        text = DialText(m_strDtmfNumber);
    }
    if (ApiCMSendFlashKey == nullptr) {
        CallLog(LOG_ERROR, L"CMSendFlashKey() is missing");
        return;
    }
    if (!DEVICE_CALL(LOG_MOD_CALL, CMSendFlashKey, m_dwErrCode, m_hCall, text.c_str()))
        ShowBox(DialRefusalText(m_dwErrCode, QVIDS_OPERATION_FAILED));
    // Ended before the talk screen is drawn, because UpdateLcdNumber treats the field differently
    // while digits are being keyed. The digits are dropped even if the device refused the flash.
    if (m_bDtmfStatus) {
        m_bDtmfStatus = FALSE;
        m_strDtmfNumber.Empty();
    }
    UpdateLcdTalking();
}

void CCallDlg::FlashWithNumber(const CString& number)
{
    // Just the last kMaxNumberChars characters are kept. The number then takes the same way as
    // digits keyed by the user, so OnFlash needs no second path.
    m_strDtmfNumber = number.Right(CCallTransEdit::kMaxNumberChars);
    if (!m_strDtmfNumber.IsEmpty()) {
        m_bDtmfStatus = TRUE;
        OnFlash();
    }
}

LRESULT CCallDlg::OnOriginateCall(WPARAM wParam, LPARAM lParam)
{
    // Both heap texts are the page's, whatever comes of the request.
    CString* pNumber = reinterpret_cast<CString*>(wParam);
    CString* pName = reinterpret_cast<CString*>(lParam);
    const CString number = pNumber != nullptr ? *pNumber : CString();
    const CString name = pName != nullptr ? *pName : CString();
    delete pNumber;
    delete pName;
    // The result tells the sender what became of the request: 0 means it was taken, 1002 and -1
    // mean it was refused, the latter by the MIN check.
    if (number.IsEmpty())
        return 1002;
    if (!IsThreeWayAllowed()) {
        ShowBox(QVIDS_CALL_THREE_WAY_FORBIDDEN);
        return 1002;
    }
    if (IsMinLockRefused(number)) {
        ShowBox(QVIDS_MIN_ACTIVATE_CARD);
        return -1;
    }
    if (!IsEmergencyNumberAllowed(number)) {
        ShowBox(QVIDS_CALL_INVALID_EMERGENCY_NUMBER);
        return 1002;
    }
    switch (m_enCallStatus) {
    // The name is not used here; the flash takes the number alone.
    case Call_Status_Talking: FlashWithNumber(number); return 0;
    case Call_Status_Idle:
    case Call_Status_Typing: TakeChosenNumber(number, name); return 0;
    default: ShowBox(QVIDS_CALL_TALKING); return 1002;
    }
}

LRESULT CCallDlg::OnNotifierOk(WPARAM, LPARAM)
{
    // A pop-up may be confirmed after its call has ended. In the idle state OnDial would then open
    // the list of last calls, so other states are ignored.
    if (m_enCallStatus == Call_Status_Talking || m_enCallStatus == Call_Status_Incoming)
        OnDial();
    return 0;
}

LRESULT CCallDlg::OnRefuse(WPARAM, LPARAM)
{
    if (m_enCallStatus == Call_Status_Talking) {
        // A waiting call left alone: kept as missed, the talk goes on.
        if (m_bWaitingShown) {
            m_bWaitingShown = FALSE;
            MarkLastLeg(FALSE);
            StopRing();
        }
    } else {
        // Outside a talk, refusing is the same as pressing the end key, which also copes with a
        // call that is already gone.
        OnCut();
    }
    return 0;
}

LRESULT CCallDlg::OnNotifierClosed(WPARAM, LPARAM)
{
    // The waiting call's offer ran out: it is missed.
    m_bWaitingShown = FALSE;
    MarkLastLeg(FALSE);
    return 0;
}

LRESULT CCallDlg::OnBeforeSwitchPage(WPARAM, LPARAM)
{
    ClosePopupDialogs();
    return 0;
}

void CCallDlg::OnNumberChange()
{
    // ShowNumber writes to the field and the change notice arrives during that write. Without this
    // test the page's own text would be taken for typing and could start the typing state.
    if (m_bSettingNumber)
        return;
    const CString text = GetNumberFieldText();
    if (m_enCallStatus <= Call_Status_Typing && RejectsTypedNumber(text))
        return;
    if (m_enCallStatus == Call_Status_Idle && !text.IsEmpty()) {
        m_enCallStatus = Call_Status_Typing;
        m_strCallNumber = text;
    } else if (m_enCallStatus == Call_Status_Typing) {
        m_strCallNumber = text;
        // Deleting the last character leads back to idle and brings the logo and the clock back.
        if (text.IsEmpty()) {
            m_enCallStatus = Call_Status_Idle;
            UpdateLcdDefault(TRUE);
            return;
        }
    }
    if (m_enCallStatus == Call_Status_Typing) {
        m_strNumberText = text;
        UpdateLcdNumber();
    }
}

// ---------------------------------------------------------------- device events

void CCallDlg::OnDeviceEvent(DWORD dwEventId, const BYTE* pData, DWORD dwLen)
{
    uint32_t handle = 0;
    // Copied byte by byte, since the packet need not be aligned. The events that carry a plain
    // handle use this value, and just when bigEnough holds.
    if (pData != nullptr && dwLen >= sizeof handle)
        std::memcpy(&handle, pData, sizeof handle);
    // The argument is a null pointer that merely names the wanted type. Data shorter than that
    // structure gives null, which the handlers called with it test for before they read.
    auto as = [&](auto* record) {
        using T = std::remove_pointer_t<decltype(record)>;
        return pData != nullptr && dwLen >= sizeof(T) ? reinterpret_cast<const T*>(pData) : nullptr;
    };
    const BOOL bigEnough = pData != nullptr && dwLen >= sizeof handle;
    // The page's own confirm is passed on with FALSE, which skips the handle check: for a call
    // learned from a notice, m_hCall and the state have not been set yet.
    if (dwEventId == kSelfConfirm) {
        if (bigEnough)
            OnCallConf(handle, FALSE);
        return;
    }
    switch (MessageOfEvent(dwEventId)) {
    case WM_CALL_ORIG: OnCallOrig(as(static_cast<SCallEventOrigType*>(nullptr))); break;
    case WM_CALL_CONF:
        if (bigEnough)
            OnCallConf(handle, TRUE);
        break;
    case WM_CALL_CONNECT:
        if (bigEnough)
            OnCallConnect(handle);
        break;
    case WM_CALL_END: OnCallEnd(as(static_cast<SCallEventEndType*>(nullptr))); break;
    case WM_CALL_INCOM: OnCallIncome(as(static_cast<SCallEventIncomType*>(nullptr))); break;
    case WM_CALL_CALLER_ID: OnCallerId(as(static_cast<SCallEventIncomType*>(nullptr))); break;
    case WM_CALL_NOTIFY:
        if (bigEnough)
            OnCallNotify(handle);
        break;
    case WM_CALL_DISPLAY_INFO: OnCallDisplayInfo(as(static_cast<SCallDisplayInfoType*>(nullptr))); break;
    default: break;
    }
}

void CCallDlg::PostSelfEvent(DWORD dwEventId, const void* data, DWORD len)
{
    QVMsg* packet = QVMsg::Create(dwEventId, static_cast<const BYTE*>(data), len);
    // Once posted, the packet is the receiver's. Just a failed post leaves it here to be freed.
    if (packet != nullptr && !QVMsg::PostToWnd(packet, m_hWnd))
        QVMsg::Free(packet);
}

BOOL CCallDlg::IsCurrentCall(uint32_t hCall) const
{
    // The flag catches what the handle cannot: an event with the right handle that arrives after
    // the page has already ended and stored that call.
    if (m_enCallStatus == Call_Status_Idle || hCall != m_hCall || Call_End_Is_Old) {
        CallLog(LOG_INFO, L"event of another call dropped", static_cast<long>(hCall), static_cast<long>(m_hCall));
        return FALSE;
    }
    return TRUE;
}

void CCallDlg::OnCallOrig(const SCallEventOrigType* pOrig)
{
    if (pOrig == nullptr)
        return;
    SCallEventOrigType orig;
    std::memcpy(&orig, pOrig, sizeof orig);
    if (!IsCurrentCall(orig.hCall) || m_enCallStatus != Call_Status_Dialout)
        return;
    m_hCall = orig.hCall;
    // The kind of call goes before a contact's name, in this order: emergency, OTASP, service
    // number. Any other call keeps the name found when dialling.
    if (orig.CallType == RZ_CALL_TYPE_EMERGENCY)
        m_strCallName = CResMgr::Text(QVIDS_CALL_EMERGENCY_CALL);
    else if (orig.CallType == RZ_CALL_TYPE_OTASP)
        m_strCallName = CResMgr::Text(QVIDS_CALL_OTA_CALL);
    else if (IsServiceNumber(m_strCallNumber))
        m_strCallName = CResMgr::Text(QVIDS_CALL_CUSTOMER_CALL);
    FitLcdName(m_strCallName);
    m_enCallStatus = Call_Status_Orig;
    UpdateLcdDialing();
    ActivateForeground();
}

void CCallDlg::OnCallConf(uint32_t hCall, BOOL fromDevice)
{
    // A confirm from the device must belong to the current call. One posted by OnCallNotify may
    // bring in a new handle, but neither passes once the call counts as ended.
    if (hCall == 0 || Call_End_Is_Old || (fromDevice && !IsCurrentCall(hCall)))
        return;
    m_hCall = hCall;
    m_enCallStatus = Call_Status_Conf;
    UpdateLcdLinking();
    SetDialFocus();
    SendToMain(WM_HOSTSTATUS_UPDATE, 2, 2);
    ActivateForeground();
}

void CCallDlg::OnCallConnect(uint32_t hCall)
{
    if (hCall == 0 || !IsCurrentCall(hCall))
        return;
    m_hCall = hCall;
    // The record now carries the moment of connection, so time and length together describe the
    // talk and not the dialling or ringing before it.
    m_callRecord.SetTime(m_callDb.NowText());
    m_callRecord.SetNew(L'N');
    if (m_enCallStatus == Call_Status_Incoming) {
        StopRing();
        SendToMain(WM_SWITCHWINDOWS, 0, 0);
        m_callRecord.SetCallType(DB_CALL_ANSWERED);
        // An incoming call gets its first leg at the answer, so a missed one has none. A dialled
        // call got its leg in OnDail.
        AppendFirstLeg();
    }
    m_enCallStatus = Call_Status_Talking;
    m_btnStar.SetTalkMode(TRUE);
    UpdateLcdTalking();
    SetDialFocus();
    SendToMain(WM_HOSTSTATUS_UPDATE, 2, 2);
    ActivateForeground();
}

void CCallDlg::OnCallEnd(const SCallEventEndType* pEnd)
{
    if (pEnd == nullptr)
        return;
    SCallEventEndType end;
    std::memcpy(&end, pEnd, sizeof end);
    if (!IsCurrentCall(end.hCall))
        return;
    // The return value tells whether the call was stored, and just then is the foreground window
    // activated.
    if (DealCallEnd(end))
        ActivateForeground();
}

void CCallDlg::OnCallIncome(const SCallEventIncomType* pIncom)
{
    // A call must not take the keyboard from another application.
    const HWND front = ::GetForegroundWindow();
    if (pIncom == nullptr) {
        CallLog(LOG_ERROR, L"incoming call without data");
        return;
    }
    SCallEventIncomType in;
    std::memcpy(&in, pIncom, sizeof in);
    // What follows overwrites number, name, handle and record of the page, so it must not run
    // unless this check lets the call in.
    if (!CheckIncomingBusy(in))
        return;
    ClosePopupDialogs();
    m_enCallStatus = Call_Status_Incoming;
    // A withheld or unknown caller has no number: the record keeps it empty and the
    // display shows why.
    const BOOL hidden = IsCallerHidden(in.byPresentation);
    m_strCallNumber = CallerNumber(in.szCallNumber, sizeof in.szCallNumber, in.byPresentation);
    m_hCall = in.hCall;
    m_strCallName = FindName(m_strCallNumber);
    m_strOrigNumber = kNoOrigNumber;
    // The record starts as missed and new, which is already right if nobody answers; OnCallConnect
    // or the end of the call changes it otherwise.
    InitCallRecord(m_callRecord, DB_CALL_MISSED, L'Y');
    SetLcdNumber(hidden ? HiddenNumberText(in.byPresentation) : m_strCallNumber);
    // Fitted before UpdateLcdIncoming, which shows the prepared text.
    FitLcdName(m_strCallName);
    UpdateLcdIncoming();
    // Lets the events of this call through IsCurrentCall again; the end of the previous call may
    // have left the flag set.
    Call_End_Is_Old = FALSE;
    SendToMain(WM_CALL_INCOMING, 0, 0);
    AlertIncomingCall();
    SendToMain(WM_HOSTSTATUS_UPDATE, 2, 2);
    if (front != nullptr)
        ::SetForegroundWindow(front);
}

void CCallDlg::OnCallerId(const SCallEventIncomType* pIncom)
{
    if (pIncom == nullptr) {
        CallLog(LOG_ERROR, L"caller id without data");
        return;
    }
    if (m_enCallStatus != Call_Status_Incoming && m_enCallStatus != Call_Status_Talking)
        return;
    SCallEventIncomType in;
    std::memcpy(&in, pIncom, sizeof in);
    const BOOL hidden = IsCallerHidden(in.byPresentation);
    const CString number = CallerNumber(in.szCallNumber, sizeof in.szCallNumber, in.byPresentation);
    const CString name = FindName(number);
    const CString shown = hidden ? HiddenNumberText(in.byPresentation) : number;
    // The pop-up has a single line: the contact's name if there is one, otherwise the number,
    // otherwise the reason why the number is hidden.
    const CString line = !name.IsEmpty() ? name : shown;
    const BOOL wanted = IsPopupWanted();
    if (m_enCallStatus == Call_Status_Incoming) {
        if (wanted) {
            NotifySetCancelBtn(QVIDB_CALL_BITMAP_REFUSE, QVIDS_BUTTON_REJECT);
            NotifyShow(CResMgr::Text(QVIDS_CALL_NEW), line, 500, 6000, 500, 1);
        }
        // The caller id can arrive after the ring, so it replaces what OnCallIncome entered on the
        // page and in the record.
        m_strCallName = name;
        m_strCallNumber = number;
        m_callRecord.SetName(name);
        m_callRecord.SetNumber(number);
        SetLcdNumber(shown);
        FitLcdName(name);
        UpdateLcdIncoming();
        return;
    }
    // A waiting caller during the talk: offered until the user takes or leaves it, or the
    // offer runs out.
    const CString title = CResMgr::Text(QVIDS_CALL_HOLD_STR);
    if (wanted) {
        NotifyAlways(FALSE);
        NotifySetCancelBtn(QVIDB_CALL_IGNORE, QVIDS_BUTTON_IGNORE);
        NotifyShow(title, line, 500, kWaitingStayMs, 500, 1);
    }
    // The pop-up above is shown again in either case, but a repeated notice for the number of the
    // last leg must not add another leg.
    if (m_bWaitingShown && !m_lstCallLegs.empty() && number == m_lstCallLegs.back().record.GetNumber())
        return;   // the same caller again
    ShowWaitingCall(name, number, shown);
}

void CCallDlg::OnCallNotify(uint32_t hCall)
{
    if (hCall == 0)
        return;
    SCallInfoType info;
    // The notice brings just a handle. State, number and duration come from this query, and
    // without an answer the page stays as it is.
    if (!m_callApi.QueryCallInfo(hCall, &info))
        return;
    const BOOL hidden = IsCallerHidden(info.byPresentation);
    const CString number = CallerNumber(info.Num, sizeof info.Num, info.byPresentation);
    const CString shown = hidden ? HiddenNumberText(info.byPresentation) : number;
    // Builds a fresh record and puts it in place of the page's own, for a call the page did not
    // see begin. The incoming case does without it, because OnCallIncome makes its own record.
    auto takeCall = [&]() {
        CCallRecord record;
        m_callDb.InitNewIncomRecord(record);
        if (!m_callDb.SetCallRecordNum(record, number))
            CallLog(LOG_INFO, L"call notice without a number");
        m_strCallNumber = number;
        m_callDb.GetNameFromDb(number, m_strCallName);
        m_callDb.SetCallRecordName(record, m_strCallName);
        m_callDb.SetCallRecordInfo(record, &info);
        m_callRecord = record;
        SetLcdNumber(shown);
        ShowName(m_strCallName);
    };
    switch (info.Status) {
    case RZ_CALL_STATUS_SETUP:
        takeCall();
        PostSelfEvent(kSelfConfirm, &hCall, sizeof hCall);
        break;
    case RZ_CALL_STATUS_TALKING:
        if (m_enCallStatus == Call_Status_Incoming)
            StopRing();
        // State, handle and flag are set at once, because the connect event posted below must pass
        // IsCurrentCall when it comes back.
        m_enCallStatus = Call_Status_Talking;
        m_hCall = hCall;
        Call_End_Is_Old = FALSE;
        takeCall();
        // The talk clock goes on from the device's count: a call that has been up for 65 seconds
        // shows 65 first and 66 a second later.
        m_nTalkSeconds = static_cast<int>(info.Duration);
        PostSelfEvent(RZ_CALL_EVENT_CONNECT, &hCall, sizeof hCall);
        break;
    case RZ_CALL_STATUS_INCOMING: {
        SCallEventIncomType in{};
        in.hCall = hCall;
        const std::string text = CCallApi::ToDeviceText(number);
        // One byte fewer than the field holds is copied at most. The structure was zeroed, so the
        // number always ends with a terminator.
        std::memcpy(in.szCallNumber, text.data(), std::min(text.size(), sizeof in.szCallNumber - 1));
        in.byPresentation = info.byPresentation;
        PostSelfEvent(RZ_CALL_EVENT_INCOM, &in, sizeof in);
        break;
    }
    default: return;
    }
    ActivateForeground();
}

void CCallDlg::OnCallDisplayInfo(const SCallDisplayInfoType* pInfo)
{
    if (pInfo == nullptr)
        return;
    SCallDisplayInfoType info;
    std::memcpy(&info, pInfo, sizeof info);
    m_strLcdMessage = CallDisplayText(info);
    InvalidateRect(&m_rcLcdMessage, TRUE);
    // Setting the timer again restarts it, so a second text arriving within the second gets its
    // full time on the screen.
    SetTimer(TIMER_DISPLAY_INFO, 1000, nullptr);
}

// ---------------------------------------------------------------- end of a call

BOOL CCallDlg::DealCallEnd(const SCallEventEndType& end)
{
    int duration = static_cast<int>(end.dwDuration);
    // While the call still rings, the end status decides: rejected or missed makes it a new missed
    // call, anything else an answered one that is not new. In other states the record keeps its
    // type.
    if (m_enCallStatus == Call_Status_Incoming) {
        const BOOL missed = end.byEndStatus == RZ_CALL_END_REJECTED || end.byEndStatus == RZ_CALL_END_MISSED;
        m_callRecord.SetCallType(missed ? DB_CALL_MISSED : DB_CALL_ANSWERED);
        m_callRecord.SetNew(missed ? L'Y' : L'N');
    }
    // The device gave no length, so the seconds counted by the page are used.
    if (m_enCallStatus == Call_Status_Talking && duration == 0)
        duration = m_nTalkSeconds;
    m_callRecord.SetTimeLength(duration);
    // Has to come before ResetCallStatus, which clears the legs.
    const BOOL stored = StoreCallAndLegs(FALSE);
    if (m_callRecord.GetNew() == L'Y')
        SendToMain(WM_INDICATOR_ON, 1, 0);
    // Taken now, because m_callRecord may belong to the next call by the time the boxes below are
    // closed.
    const TCHAR type = m_callRecord.GetCallType();
    // The page is idle again before a box opens, so a new call can be taken while the user is
    // still reading.
    ResetCallStatus();
    ShowEndCauseBox(end, type, duration);
    if (m_bEmergencyMode) {
        if (CWnd* label = GetDlgItem(IDC_CALL_EMERGENCY))
            label->ShowWindow(SW_SHOW);
    }
    // Only a call the user dialled can have failed to go out.
    if (end.byEndStatus == 0 && type == DB_CALL_DIALLED && end.byEndStatusEx != kOwnEnd) {
        const DWORD ras = CDataService::Instance().GetRasOpState();
        if (ras != 0 && ras != 2)
            ShowBox(QVIDS_CALL_FAILED_DIALOUT);
    }
    return stored;
}

void CCallDlg::ShowEndCauseBox(const SCallEventEndType& end, TCHAR type, int duration)
{
    // The cause is looked at for two end codes, and just when the device says that it filled it
    // in.
    if ((end.byEndStatusEx != 100 && end.byEndStatusEx != 104) || end.byCcCausePresent != 1)
        return;
    switch (end.byCcCause) {
    case 17: ShowBox(QVIDS_NUMBER_BUSY); break;
    case 19: ShowBox(QVIDS_CALL_NO_ANSWER); break;
    case 28: ShowBox(QVIDS_CALL_INVALID_PHONE_NUMBER); break;
    case 31:
        // This text is for a dialled number that was never talked to. A call that came in, or that
        // lasted some seconds, ends with this cause without a box.
        if (type == DB_CALL_DIALLED && duration == 0)
            ShowBox(QVIDS_NUMBER_NOT_INUSE);
        break;
    default: break;
    }
}

void CCallDlg::ResetCallStatus()
{
    // Whoever needs the legs, the duration or the state must read them before this call:
    // DealCallEnd and EndByCardLoss store the call first for that reason.
    StopRing();
    ResetPad();
    m_strOrigNumber = kNoOrigNumber;
    m_strDtmfNumber.Empty();
    m_bDtmfStatus = FALSE;
    m_bWaitingShown = FALSE;
    m_lstCallLegs.clear();
    m_lstFlashLegs.clear();
    m_bAnswerEnable = TRUE;
    m_enCallStatus = Call_Status_Idle;
    PostToMain(WM_MISSED_CALLS_CHANGED, 0, 0);
    SendToMain(WM_HOSTSTATUS_UPDATE, 1, 2);
    // TRUE also stops the talk clock, and the seconds go back to 0 for the next call.
    UpdateLcdDefault(TRUE);
}

// ---------------------------------------------------------------- look-ups and checks

CString CCallDlg::FindName(const CString& number)
{
    CString name;
    m_callDb.GetNameFromDb(number, name);
    return name;
}

BOOL CCallDlg::IsMinLockRefused(const CString& number) const
{
    // The lock matters just while the activation mode is on; the numbers that IsMinLockNumber
    // accepts can be dialled even then.
    return IsMinActivateMode() && !IsMinLockNumber(number, TRUE);
}

// ---------------------------------------------------------------- display

void CCallDlg::ShowNumber(const CString& number)
{
    // Set round the write, so that OnNumberChange ignores the change notice it causes.
    m_bSettingNumber = TRUE;
    if (m_editNumber.GetSafeHwnd() != nullptr)
        m_editNumber.SetNumber(number);
    else
        SetDlgItemText(IDC_CALL_NUMBER, number);
    m_bSettingNumber = FALSE;
}

void CCallDlg::ShowName(const CString& name)
{
    FitLcdName(name);
    SetLabel(IDC_CALL_NAME, m_strNameText);
    ShowLabel(IDC_CALL_NAME, TRUE);
}

void CCallDlg::ShowStatus(LPCTSTR textId)
{
    // A null id empties the status line and hides it.
    m_strStatusText = textId != nullptr ? CResMgr::Text(textId) : CString();
    SetLabel(IDC_CALL_STATUS, m_strStatusText);
    ShowLabel(IDC_CALL_STATUS, textId != nullptr);
}

CString CCallDlg::GetNumberFieldText() const
{
    if (m_editNumber.GetSafeHwnd() != nullptr)
        return m_editNumber.GetNumber();
    // The way for a field that could not be subclassed. At most 127 characters are asked for, so
    // the zeroed buffer of 128 stays terminated.
    TCHAR buf[128] = {};
    GetDlgItemText(IDC_CALL_NUMBER, buf, 127);
    return CCallTransEdit::StripBreaks(buf);
}

// The number field: large digits in lines of 11, growing upwards over the screen, taking only
// the number characters.
void CCallDlg::InitNumberField()
{
    // If this fails the field stays a plain edit control, and ShowNumber and GetNumberFieldText
    // fall back to the dialog's own text calls.
    if (!m_editNumber.SubclassDlgItem(IDC_CALL_NUMBER, this))
        return;
    m_editNumber.SetLineChars(kNumberLineChars);
    m_editNumber.SetAllowChars(g_strDialChars);
    m_editNumber.SetLimitText(CCallTransEdit::kTextLimit);
    m_editNumber.SetBaseRect(m_rcNumberBase);
}

void CCallDlg::SetDialFocus()
{
    // A hidden page must not pull the keyboard away from the page the user is working on.
    if (IsWindowVisible()) {
        if (CWnd* dial = GetDlgItem(IDC_CALL_DIAL))
            dial->SetFocus();
    }
}

void CCallDlg::ShowBox(LPCTSTR textId, BOOL error)
{
    if (error)
        ResMessageBox(m_hWnd, textId, QVIDS_CAPTION_ERROR, kErrorBox);
    else
        ResMessageBox(m_hWnd, textId, QVIDS_CAPTION_PROMPT, kPromptBox);
}

void CCallDlg::ActivateForeground()
{
    const HWND front = ::GetForegroundWindow();
    // SetActiveWindow works on windows of the calling thread, so a foreground window of another
    // application is not disturbed.
    if (front != nullptr)
        ::SetActiveWindow(front);
}

void CCallDlg::SendToMain(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The record of WM_CALLRECORD_ADD is a heap object handed over with the message. Without a
    // main window nobody would take it, so it is deleted here. PostToMain does no such thing, and
    // that message must therefore go through this method.
    if (m_hMainWnd != nullptr) {
        ::SendMessage(m_hMainWnd, message, wParam, lParam);
    } else if (message == WM_CALLRECORD_ADD) {
        delete reinterpret_cast<CCallRecord*>(wParam);
    }
}

void CCallDlg::PostToMain(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hMainWnd != nullptr)
        ::PostMessage(m_hMainWnd, message, wParam, lParam);
}

// ---------------------------------------------------------------- main window's notices

LRESULT CCallDlg::OnPBMReady(WPARAM wParam, LPARAM)
{
    // Each of the two values sets its own bit: 0 sets 1 and 1 sets 2, so 3 means both notices have
    // come. Larger values would set bits nobody expects and are ignored.
    if (wParam <= 1)
        m_nPBReady |= 1 << wParam;
    if (m_lstOtaspNumbers.empty())
        ReadOtaspNumbers();
    return 0;
}
