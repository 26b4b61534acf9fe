// The road of an incoming message: the announcement on the page's thread, one reader thread
// per announcement that only reads, and the page that stores the message and only then
// deletes it on the device. Whatever happens, each reader is accounted for exactly once.
#include "sms/SMSDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/DSDialProfile.h"
#include "common/DeviceCall.h"
#include "common/NetCardStatus.h"
#include "common/SysInfo.h"
#include "database/DBAPI.h"
#include "database/DBDefine.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "netapi/ApiFacade.h"
#include "netapi/ApiLoader.h"
#include "sms/SmsLevelText.h"
#include "sms/SmsRecordConvert.h"
#include "util/WriteLog.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// The one read error that OnReadDone answers with an information prompt; every other code gets the
// error box.
constexpr uint32_t kErrorBusy = 10000;
// Messages with this or the next direction are neither stored nor deleted by OnReadDone, so they
// stay on the device.
constexpr BYTE kDirectionReadReport = 2;
constexpr BYTE kDirectionUnknown = 255;
constexpr DWORD kAppearMs = 500;
constexpr DWORD kStayMs = 6000;
constexpr DWORD kDisappearMs = 500;

// The line number written to the log is that of this helper, so the text and the two numbers have
// to tell the call sites apart.
void RoadLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1, n2);
}

// The reader's parameter; the thread frees it.
struct SReaderParam {
    // ARRIVAL_PLAIN or ARRIVAL_EX. It travels unchanged through the result to NotifyNewSms, where
    // it decides whether the pop-up gets a title.
    int nKind;
    // A window handle instead of a page pointer: the reader touches no page member, and posting to
    // a window that is already destroyed just fails.
    HWND hPage;
    DWORD dwIndex;
};

// Looks at the first byte only, so a body that starts with a zero counts as empty whatever follows
// it.
BOOL HasText(const SSmsMsgType& msg)
{
    const char* text = reinterpret_cast<const char*>(msg.abyData);
    return sizeof msg.abyData > 0 && text[0] != '\0' ? TRUE : FALSE;
}

// The sender line of the pop-up. The database keeps a placeholder for an empty name, so that is
// treated like no name and the number is shown.
CString DisplayName(const CSMSRecord& record)
{
    CString name = record.GetName();
    if (name.IsEmpty() || name == DB_EMPTY_TEXT)
        return record.GetNumber();
    return name;
}

}  // namespace

// Reads one message on its own thread and hands the outcome to OnReadDone as a heap object. The
// result belongs to this thread until the post succeeds and to the page afterwards; if the post
// fails, the smart pointer frees it here.
DWORD WINAPI CSMSDlg::ReadSimSmsThread(LPVOID pParam)
{
    std::unique_ptr<SReaderParam> param(static_cast<SReaderParam*>(pParam));
    if (!param) {
        RoadLog(LOG_ERROR, L"ReadSimSmsThread -> no parameter");
        return 0;
    }
    std::unique_ptr<SReadResult> result(new (std::nothrow) SReadResult);
    if (!result) {
        RoadLog(LOG_ERROR, L"ReadSimSmsThread -> out of memory", static_cast<long>(param->dwIndex));
        return 0;
    }
    result->nKind = param->nKind;
    result->dwIndex = param->dwIndex;
    // Cleared first, so that a field the read does not fill is zero and not leftover heap content.
    std::memset(&result->msg, 0, sizeof result->msg);
    uint32_t err = 0;
    result->bRead = CApiFacade::Instance()->SMSReadMsgEx(param->dwIndex, &result->msg, &err);
    result->dwError = err;
    if (result->bRead)
        RoadLog(LOG_INFO, L"ReadSimSmsThread -> read, priority/privacy", static_cast<long>(param->dwIndex),
                result->msg.byPriority * 256 + result->msg.byPrivacy);
    else
        RoadLog(LOG_ERROR, L"ReadSimSmsThread -> read failed", static_cast<long>(param->dwIndex), static_cast<long>(err));
    // One hand-back per reader, also after a failed read: the page counts it and shows the box.
    if (::PostMessage(param->hPage, WM_SMS_READ_DONE, reinterpret_cast<WPARAM>(result.get()), param->nKind))
        result.release();
    else
        RoadLog(LOG_ERROR, L"ReadSimSmsThread -> the page is gone, the message stays on the device",
                static_cast<long>(param->dwIndex));
    return 0;
}

// Turns raw device events into the page's own calls. The payload is copied out byte by byte with
// memcpy, so its alignment does not matter; value stays 0 when fewer than four bytes came.
void CSMSDlg::OnDeviceEvent(DWORD dwEventId, const BYTE* pData, DWORD dwLen)
{
    uint32_t value = 0;
    if (dwLen >= sizeof value)
        std::memcpy(&value, pData, sizeof value);
    switch (dwEventId) {
    case RZ_WMS_EVENT_MSG_ARRIVED:
    case RZ_WMS_EVENT_MSG_ARRIVED_EX: {
        // Only the smaller of the two lengths is copied: a short payload leaves the remaining
        // fields zero, a longer one is cut to the structure.
        SSmsArrivedType notice{};
        std::memcpy(&notice, pData, dwLen < sizeof notice ? dwLen : sizeof notice);
        StartReader(dwEventId == RZ_WMS_EVENT_MSG_ARRIVED ? ARRIVAL_PLAIN : ARRIVAL_EX, notice.dwIndex);
        break;
    }
    case RZ_WMS_EVENT_MEM_FULL:
        RoadLog(LOG_INFO, L"CSMSDlg -> store full", static_cast<long>(value));
        // Called directly, so a box it shows is closed before this event is finished.
        OnMemFull(value, 0);
        break;
    case RZ_WMS_EVENT_SEND_RESULT:
        RoadLog(LOG_INFO, L"CSMSDlg -> send result", static_cast<long>(value));
        RelaySendResult(value);
        break;
    default:
        CModulePage::OnDeviceEvent(dwEventId, pData, dwLen);
        break;
    }
}

// The second way into StartReader, for announcements that come as a window message. The notice is
// a heap object owned here, and any kind other than ARRIVAL_EX is taken as plain.
LRESULT CSMSDlg::OnMsgArrived(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<SSmsArrivedType> notice(reinterpret_cast<SSmsArrivedType*>(lParam));
    if (notice)
        StartReader(wParam == ARRIVAL_EX ? ARRIVAL_EX : ARRIVAL_PLAIN, notice->dwIndex);
    return 0;
}

// Starts the reader for one announcement, unless the folder lists are importing that index;
// reading it here as well would take the same message in twice.
void CSMSDlg::StartReader(int nKind, DWORD dwIndex)
{
    RoadLog(LOG_FUNC, L"CSMSDlg -> new message announced", static_cast<long>(dwIndex), nKind);
    // A message the folder lists' SIM job is taking in is left to that job.
    if (m_dlgList.GetSafeHwnd() != nullptr && m_dlgList.IsInImportList(dwIndex)) {
        RoadLog(LOG_ERROR, L"CSMSDlg -> the message is being imported", static_cast<long>(dwIndex));
        return;
    }
    // The parameter belongs to the thread as soon as CreateThread succeeds. If it fails, nobody
    // else will free it, so it is deleted below; deleting a null pointer does nothing.
    auto* param = new (std::nothrow) SReaderParam{nKind, GetSafeHwnd(), dwIndex};
    HANDLE thread = param != nullptr ? ::CreateThread(nullptr, 0, &ReadSimSmsThread, param, 0, nullptr) : nullptr;
    if (thread == nullptr) {
        delete param;
        RoadLog(LOG_ERROR, L"Create thread failed!", static_cast<long>(dwIndex));
    } else {
        // The reader may already have finished, but its answer is a posted message that this
        // thread handles later, so the count goes up before ReaderDone takes it down. Closing the
        // handle afterwards does not stop the thread.
        ++m_dwReadSimSmsThead;
        RoadLog(LOG_INFO, L"CSMSDlg -> readers running", static_cast<long>(m_dwReadSimSmsThead));
        ::CloseHandle(thread);
    }
    RestoreActiveWindow();
}

// Works in a fixed order: store, delete on the device, alert, account for the reader, and boxes
// last. The branches above the accounting only note what has to be shown.
LRESULT CSMSDlg::OnReadDone(WPARAM wParam, LPARAM)
{
    std::unique_ptr<SReadResult> result(reinterpret_cast<SReadResult*>(wParam));
    // Null means no box. It is set only after a failed read, while refused is set only after a
    // good one, so one result never leads to both boxes.
    LPCTSTR boxText = nullptr;
    LPCTSTR boxCaption = QVIDS_CAPTION_PROMPT;
    UINT boxIcon = MB_ICONINFORMATION;
    BOOL refused = FALSE;

    if (!result) {
        RoadLog(LOG_ERROR, L"CSMSDlg::OnReadDone -> nothing handed back");
    } else if (!result->bRead) {
        // The message stays on the device.
        if (result->dwError == kErrorBusy) {
            // A busy device is a passing state, so the caption and icon stay those of a plain
            // prompt.
            boxText = QVIDS_ERRO_READ_SMS_BUSY;
        } else {
            boxText = QVIDS_READ_SMS_ERRO;
            boxCaption = QVIDS_CAPTION_ERROR;
            boxIcon = MB_ICONERROR;
        }
    } else {
        SSmsMsgType& msg = result->msg;
        BOOL store = TRUE;
        // Both voice-mail kinds carry a count in byTotalParts. The text kind can also hold a
        // message: with a body it becomes kind 0 and is stored like any other, without one it is
        // treated as a bare count and goes no further.
        if (msg.byMsgType == kSmsKindVoiceMail || msg.byMsgType == kSmsKindVoiceMailText) {
            // TRUE says only that the count was queued for the main window. That is the condition
            // for deleting a notice that is not stored.
            const BOOL told = ::PostMessage(MainHwnd(), WM_VOICEMAIL_COUNT, msg.byTotalParts, 0);
            if (msg.byMsgType == kSmsKindVoiceMailText)
                msg.byMsgType = 0;
            if (msg.byMsgType == kSmsKindVoiceMail || !HasText(msg)) {
                store = FALSE;
                // The count was all it carried: once the main window has it, the notice may go.
                if (told)
                    DeleteOnDevice(result->dwIndex);
                else
                    RoadLog(LOG_ERROR, L"CSMSDlg -> voice-mail count not handed on, kept on the device",
                            static_cast<long>(result->dwIndex));
            }
        }
        // These messages end here without a box. The reader is still accounted for below.
        if (store && msg.byDirection == kDirectionReadReport) {
            RoadLog(LOG_FUNC, L"CSMSDlg -> a read report, left on the device", static_cast<long>(result->dwIndex));
            store = FALSE;
        } else if (store && msg.byDirection == kDirectionUnknown) {
            RoadLog(LOG_WARN, L"CSMSDlg -> a message of unknown type, left on the device",
                    static_cast<long>(result->dwIndex));
            store = FALSE;
        }
        if (store) {
            CSMSRecord record;
            // Stays negative when the conversion or the store fails, so both cases take the
            // refused path and the device keeps its copy.
            long id = -1;
            if (!SetSMSRecord(msg, record))
                RoadLog(LOG_ERROR, L"CSMSDlg -> the message could not be converted, left on the device",
                        static_cast<long>(result->dwIndex));
            else
                id = SaveToInbox(record);
            if (id < 0) {
                refused = TRUE;
            } else {
                // The alert and both pop-up buttons work on this copy, so it has to be set before
                // NotifyNewSms. It already carries the database id from SaveToInbox, which
                // OnNotifierOk uses to find the row. A later message replaces it.
                m_recNewSms = record;
                // Only after the store has given an id; the other order would lose the message if
                // the database refused it.
                DeleteOnDevice(result->dwIndex);
                NotifyNewSms(result->nKind);
                HWND main = MainHwnd();
                ::PostMessage(main, WM_SMS_UNREAD_CHANGED, 0, 0);
                // The last parameter tells the main window which indicator to light: 0 for the
                // inbox, 1 for reports. A record in another box lights none.
                if (record.GetBox() == DB_BOX_INBOX)
                    ::PostMessage(main, WM_INDICATOR_ON, 0, 0);
                else if (record.GetBox() == DB_BOX_REPORT)
                    ::PostMessage(main, WM_INDICATOR_ON, 0, 1);
            }
        }
    }

    // Accounted before any box, so nothing waits on the user.
    ReaderDone();
    if (refused)
        ShowStoreRefused();
    if (boxText != nullptr)
        ResMessageBox(GetSafeHwnd(), boxText, boxCaption, MB_OK | boxIcon | MB_SETFOREGROUND);
    RestoreActiveWindow();
    return 0;
}

// Stores the record through the folder lists and writes the new id back into it. SendMessage waits
// for the answer, so the id is known on return; -1 stands for every kind of failure.
long CSMSDlg::SaveToInbox(CSMSRecord& record)
{
    if (m_dlgList.GetSafeHwnd() == nullptr) {
        RoadLog(LOG_ERROR, L"CSMSDlg::SaveToInbox -> no folder lists");
        return -1;
    }
    // The lists take over what they are sent, while the caller goes on using its own record, so
    // they get a separate copy.
    auto* copy = new (std::nothrow) CSMSRecord(record);
    if (copy == nullptr)
        return -1;
    // The lists own the copy from here, also when they refuse it.
    const long id = static_cast<long>(m_dlgList.SendMessage(WM_SMS_SAVE, reinterpret_cast<WPARAM>(copy), 0));
    if (id < 0 || !record.SetSMSID(id)) {
        RoadLog(LOG_ERROR, L"CSMSDlg::SaveToInbox -> not stored, left on the device", id);
        return -1;
    }
    return id;
}

// A failure is logged and not reported to the caller, because by then the message is stored or its
// count handed on.
void CSMSDlg::DeleteOnDevice(DWORD dwIndex)
{
    uint32_t err = 0;
    if (!DEVICE_CALL(LOG_MOD_SMS, SMSDeleteMsg, err, dwIndex))
        RoadLog(LOG_ERROR, L"CSMSDlg -> delete on the device failed", static_cast<long>(dwIndex),
                static_cast<long>(err));
}

void CSMSDlg::ShowStoreRefused()
{
    // One box at a time, however many messages are refused meanwhile.
    if (m_bStoreRefusedShown)
        return;
    // The box runs its own message loop, in which further OnReadDone calls can arrive here. The
    // flag makes those return at once and is cleared when the box closes.
    m_bStoreRefusedShown = TRUE;
    // The lists give no reason for a refusal, so it is worked out here: an inbox at its limit is
    // reported as full, anything else as a database error.
    const BOOL full = m_dlgList.GetSafeHwnd() != nullptr &&
                      m_dlgList.m_listInbox.GetItemCount() >= CSMSList::kFolderLimit;
    ResMessageBox(GetSafeHwnd(), full ? QVIDS_ERRO_PC_SMS_FULL : QVIDS_ERRO_DB,
                  full ? QVIDS_CAPTION_PROMPT : QVIDS_CAPTION_ERROR,
                  MB_OK | (full ? MB_ICONINFORMATION : MB_ICONERROR) | MB_SETFOREGROUND);
    m_bStoreRefusedShown = FALSE;
}

// Takes one reader off the count. Jobs that had to wait for the readers are started again when it
// reaches zero.
void CSMSDlg::ReaderDone()
{
    // Going below zero would leave a count that no longer returns to zero at the right time, and
    // the postponed jobs would stay waiting.
    if (m_dwReadSimSmsThead == 0) {
        RoadLog(LOG_ERROR, L"CSMSDlg -> a reader ended that was not counted");
        return;
    }
    --m_dwReadSimSmsThead;
    RoadLog(LOG_INFO, L"CSMSDlg -> readers running", static_cast<long>(m_dwReadSimSmsThead));
    if (m_dwReadSimSmsThead == 0)
        Replay();
}

// Sends the postponed requests again as posted messages, the store notices before the import. Each
// handler repeats its own checks and can postpone once more, which is why a flag is cleared before
// its message is posted.
void CSMSDlg::Replay()
{
    if (m_bSimReadyPending) {
        m_bSimReadyPending = FALSE;
        PostMessage(WM_SMS_STORE_READY, 0, 0);
    }
    if (m_bNvReadyPending) {
        m_bNvReadyPending = FALSE;
        PostMessage(WM_SMS_STORE_READY, 1, 0);
    }
    if (m_bImportSimPending) {
        m_bImportSimPending = FALSE;
        PostMessage(WM_SMS_IMPORT_SIM, 0, 0);
    }
}

// Store 0 is the SIM and store 1 the device's own memory. Each sets one bit, so 1 means only the
// SIM was announced, 2 only the other, and 3 both.
LRESULT CSMSDlg::OnStoreReady(WPARAM wParam, LPARAM lParam)
{
    if (wParam <= 1)
        m_nStoreReady |= 1 << wParam;
    // Counts every call, also unknown stores and notices that Replay sends a second time.
    ++m_nStoreReadyCount;
    if (wParam > 1)
        return 0;
    const BOOL listFree = m_dlgList.GetSafeHwnd() != nullptr && m_dlgList.m_chState == L'F';
    BOOL& pending = wParam == 0 ? m_bSimReadyPending : m_bNvReadyPending;
    // The lists take a store in only while no reader runs and their own state is 'F'. Otherwise
    // the notice waits for the last ReaderDone or for OnListThreadExit; repeated notices for one
    // store merge into one.
    if (m_dwReadSimSmsThead != 0 || !listFree) {
        pending = TRUE;
        return 0;
    }
    pending = FALSE;
    m_dlgList.SendMessage(WM_SMS_STORE_READY, wParam, lParam);
    CNetCardStatus::Instance().LoadWMSConfig();
    return 0;
}

LRESULT CSMSDlg::OnImportSim(WPARAM, LPARAM)
{
    // The function pointer is null when it could not be loaded, so it is tested before the call.
    if (!ApiSMSGetWMSStatus) {
        RoadLog(LOG_ERROR, L"ApiSMSGetWMSStatus is NULL!");
        ResMessageBox(GetSafeHwnd(), QVIDS_SMS_SEND_UNKNOW_ERRO, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        return 0;
    }
    uint32_t ready = 0;
    if (!ApiSMSGetWMSStatus(&ready)) {
        RoadLog(LOG_ERROR, L"ApiSMSGetWMSStatus return FALSE!");
        ResMessageBox(GetSafeHwnd(), QVIDS_SMS_SEND_UNKNOW_ERRO, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        return 0;
    }
    // A replayed request passes this check too, so the import goes by the present state of the
    // store and not by the state at the first request.
    if (ready == 0) {
        RoadLog(LOG_WARN, L"CSMSDlg::OnImportSim -> the SIM store is not ready");
        ResMessageBox(GetSafeHwnd(), QVIDS_SIM_CARD_NOT_READY, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // Postponed without a box; several requests made while readers run lead to a single import.
    if (m_dwReadSimSmsThead != 0) {
        m_bImportSimPending = TRUE;
        return 0;
    }
    m_bImportSimPending = FALSE;
    m_dlgList.SendMessage(WM_SMS_IMPORT_SIM, 0, 0);
    return 0;
}

// The lists may have been the reason for waiting. If readers are still running, nothing is done
// here, since the last of them calls Replay itself.
LRESULT CSMSDlg::OnListThreadExit(WPARAM, LPARAM)
{
    if (m_dwReadSimSmsThead == 0)
        Replay();
    return 0;
}

// Here the device's own memory is type 2, while OnStoreReady knows it as 1; the two numberings
// must not be mixed.
LRESULT CSMSDlg::OnMemFull(WPARAM wParam, LPARAM)
{
    if (wParam != 0 && wParam != 2) {
        RoadLog(LOG_WARN, L"UnKnown SMS Full Type", static_cast<long>(wParam));
        return 0;
    }
    // A reference to the flag of the store concerned. While its box is open, a second event for
    // the same store is dropped, but the other store can still show its own box.
    BOOL& shown = wParam == 0 ? m_bSimFullShown : m_bNvFullShown;
    if (shown || CNetCardStatus::Instance().IsSMSModuleBusy())
        return 0;
    shown = TRUE;
    // The box is owned by the window the user is working in, and by the page if this thread has no
    // active window.
    HWND owner = ::GetActiveWindow();
    ResMessageBox(owner != nullptr ? owner : GetSafeHwnd(), wParam == 0 ? QVIDS_ERRO_SIM_SMS_FULL : QVIDS_ERRO_NV_SMS_FULL,
                  QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    shown = FALSE;
    return 0;
}

// Plays the sound and shows the pop-up for m_recNewSms. The settings are read anew for each alert,
// so a change takes effect with the next message.
void CSMSDlg::NotifyNewSms(int nKind)
{
    // While a call rings the alert is only noted. There is one note, so several messages in that
    // time give one alert, for the latest of them.
    if (m_chCallRinging == L'Y') {
        m_bAlertPending = TRUE;
        m_nPendingKind = nKind;
        return;
    }
    // Both switches default to on: only a readable 0 turns one off. A missing entry or a value
    // such as 5 ends up as 1.
    DWORD value = 1;
    if (ReadMainSetDword(_T("SMSHaveVoice"), value) <= 0 || value > 1) {
        RoadLog(LOG_WARN, L"CSMSDlg -> SMSHaveVoice not readable");
        value = 1;
    }
    m_dwHaveVoice = value;
    value = 1;
    if (ReadMainSetDword(_T("SMSHaveWnd"), value) <= 0 || value > 1) {
        RoadLog(LOG_WARN, L"CSMSDlg -> SMSHaveWnd not readable");
        value = 1;
    }
    m_dwHaveWnd = value;
    TCHAR path[MAX_PATH] = {};
    if (ReadMainSetString(_T("SMSVoicePath"), path, MAX_PATH) <= 0) {
        RoadLog(LOG_WARN, L"CSMSDlg -> SMSVoicePath not readable");
        path[0] = 0;
    }

    if (m_dwHaveVoice == 1) {
        // A missing or vanished sound file is replaced by the one in the program folder.
        CString file = path;
        if (file.IsEmpty() || !PathFileExists(file)) {
            const CString dir = CSysInfo::GetAppDir();
            if (dir.IsEmpty()) {
                RoadLog(LOG_ERROR, L"CSMSDlg -> no program folder, no alert");
                m_bAlertPending = FALSE;
                return;
            }
            // Joined without a separator, so the folder text has to end with one.
            file = dir + _T("SMSvoice.wav");
        }
        m_WaveMidi.Stop();
        if (!m_WaveMidi.Play(file))
            RoadLog(LOG_WARN, L"CSMSDlg -> the alert sound did not play");
    }
    if (m_dwHaveWnd == 1) {
        const BOOL report = m_recNewSms.GetMsgType() == kSmsKindReport;
        CString title;
        // Messages announced as ARRIVAL_EX keep an empty title.
        if (nKind == ARRIVAL_PLAIN)
            CResMgr::Instance()->GetString(title, report ? QVIDS_NEW_SMS_REPORT : QVIDS_NEW_SMS);
        CString extra;
        // The priority line is left out for a delivery report.
        if (!report) {
            CResMgr::Instance()->GetString(extra, QVIDS_PROMPT_PRIORITY);
            extra += GetSmsLevelText(m_recNewSms.GetPriority());
        }
        ShowNotifier(title, DisplayName(m_recNewSms), extra, kAppearMs, kStayMs, kDisappearMs, 1);
    }
    m_bAlertPending = FALSE;
}

// Hands the pop-up's data to the notifier thread. Once posted, the structure belongs to that
// thread; if the thread is not running or the post fails, it is freed here and FALSE is returned.
BOOL CSMSDlg::ShowNotifier(const CString& title, const CString& text, const CString& extra, DWORD appear, DWORD stay,
                           DWORD disappear, DWORD flag)
{
    auto* info = new (std::nothrow) SNotifyShowInfo;
    if (info == nullptr)
        return FALSE;
    info->strTitle = title;
    info->strLine1 = text;
    info->strLine2 = extra;
    info->dwAppear = appear;
    info->dwStay = stay;
    info->dwDisappear = disappear;
    info->dwFlag = flag;
    if (m_NotifyThread.IsRunning() &&
        m_NotifyThread.PostThreadMessage(WM_CALL_NOTIFY_SHOW, reinterpret_cast<WPARAM>(info), 0))
        return TRUE;
    RoadLog(LOG_WARN, L"CSMSDlg -> the pop-up could not be posted", static_cast<long>(::GetLastError()));
    delete info;
    return FALSE;
}

void CSMSDlg::HideNotifier(WPARAM wParam)
{
    if (!m_NotifyThread.IsRunning() || !m_NotifyThread.PostThreadMessage(WM_CALL_NOTIFY_HIDE, wParam, 0))
        RoadLog(LOG_WARN, L"CSMSDlg -> the pop-up could not be hidden", static_cast<long>(::GetLastError()));
}

LRESULT CSMSDlg::OnCallIncoming(WPARAM, LPARAM)
{
    m_chCallRinging = L'Y';
    return 0;
}

LRESULT CSMSDlg::OnCallRingStop(WPARAM, LPARAM)
{
    // Reset before the held-back alert is started, because NotifyNewSms would otherwise see the
    // call still ringing and postpone it again.
    m_chCallRinging = L'N';
    if (m_bAlertPending)
        NotifyNewSms(ARRIVAL_PLAIN);
    RestoreActiveWindow();
    return 0;
}

// The user opens the announced message: pop-up and sound end, the record is marked read, and the
// main window is asked to switch. All of it concerns m_recNewSms, the latest message stored.
LRESULT CSMSDlg::OnNotifierOk(WPARAM, LPARAM)
{
    HideNotifier(1);
    m_WaveMidi.Stop();
    // The page comes to the front: a contact picker the composer runs goes first.
    if (m_dlgEdit.GetSafeHwnd() != nullptr)
        m_dlgEdit.PostMessage(WM_NOTIFIER_OK, 0, 0);
    SetFocus();
    // Marked read in the database first; the row and the indicator follow only when it took.
    const TCHAR box = m_recNewSms.GetBox();
    if (m_recNewSms.SetRead(L'Y')) {
        WORD err = 0;
        // Held only to the end of this block, so the database is free again before the list and
        // the main window are updated.
        CDBLockGuard guard(g_DBAPI);
        if (!g_DBAPI.UpdateSMS(&m_recNewSms, &err))
            RoadLog(LOG_WARN, L"CSMSDlg -> the message could not be marked read", m_recNewSms.GetSMSID(), err);
    }
    HWND main = MainHwnd();
    ::PostMessage(main, WM_SMS_UNREAD_CHANGED, 0, 0);
    if (box == DB_BOX_INBOX || box == DB_BOX_REPORT) {
        CListCtrlDrawHead* list = m_dlgList.GetSafeHwnd() != nullptr ? m_dlgList.GetCurBoxPtr(box) : nullptr;
        if (list != nullptr) {
            // Rows carry the database id as item data. If the message is no longer listed, the
            // loop ends without changing an icon.
            for (int row = 0; row < list->GetItemCount(); ++row)
                if (static_cast<long>(list->GetItemData(row)) == m_recNewSms.GetSMSID()) {
                    m_dlgList.SetReadIcon(box, row, L'Y');
                    break;
                }
        }
        ::PostMessage(main, box == DB_BOX_INBOX ? WM_IND_UNREAD_SMS_OFF : WM_IND_SMS_REPORT_OFF, 0, 0);
    }
    ::PostMessage(main, WM_SWITCHWINDOWS, 1, 0);
    return 0;
}

// Puts the indicator out and ends the alert, but leaves the record unread, unlike OnNotifierOk.
LRESULT CSMSDlg::OnNotifierCancel(WPARAM, LPARAM)
{
    const TCHAR box = m_recNewSms.GetBox();
    if (box == DB_BOX_INBOX)
        ::PostMessage(MainHwnd(), WM_IND_UNREAD_SMS_OFF, 0, 0);
    else if (box == DB_BOX_REPORT)
        ::PostMessage(MainHwnd(), WM_IND_SMS_REPORT_OFF, 0, 0);
    HideNotifier(1);
    m_WaveMidi.Stop();
    return 0;
}

// Activates the foreground window again after work that may have moved activation. Windows accepts
// this only for windows of the calling thread, so nothing changes when another program is in
// front.
void CSMSDlg::RestoreActiveWindow()
{
    if (HWND fg = ::GetForegroundWindow())
        ::SetActiveWindow(fg);
}

// Tries the known main window, then the page's parent, then the application's main window. The
// result can be null when none exists.
HWND CSMSDlg::MainHwnd() const
{
    if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd() != nullptr)
        return m_pMainWnd->GetSafeHwnd();
    HWND parent = ::GetParent(GetSafeHwnd());
    if (parent != nullptr)
        return parent;
    CWnd* app = AfxGetMainWnd();
    return app != nullptr ? app->GetSafeHwnd() : nullptr;
}
