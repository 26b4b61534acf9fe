/*
 * Picks the unread messages of one device store and moves them to the PC one per step, treating
 * voice-mail indications apart. LoadMsgIndexes filters the device list by tag into m_arrUnread,
 * and from then on m_nPos walks that vector instead of the device list. Execute reads one entry,
 * posts a voice-mail count where there is one, hands over what has text to store, and deletes the
 * entry on the device unless storing failed.
 */
#include "sms/ReadSMSStrategy.h"

#include "ResMgr/ResID.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "sms/SmsApi.h"
#include "sms/SmsHandOver.h"
#include "sms/SmsRecordConvert.h"
#include "util/WriteLog.h"

#include <ui/wnd.h>

#include <cstring>

namespace {

void SmsLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0) {
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1, n2);
}

}  // namespace

CReadSMSStrategy::CReadSMSStrategy(CWnd* pOwner, DWORD dwMemory) : m_dwMemory(dwMemory) {
    m_hOwner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    // AfxGetMainWnd answers for the calling thread, so the handle is fetched here and not in
    // Execute, which runs on the worker.
    CWnd* main = AfxGetMainWnd();
    m_hMainWnd = main ? main->GetSafeHwnd() : nullptr;
}

CReadSMSStrategy::~CReadSMSStrategy() { ReleaseList(); }

BOOL CReadSMSStrategy::LoadMsgIndexes() {
    ReleaseList();
    m_arrUnread.clear();
    if (!GetSmsList(static_cast<BYTE>(m_dwMemory), &m_smsList)) return FALSE;
    m_bListHeld = true;
    for (uint32_t i = 0; i < m_smsList.dwCount && m_smsList.pdwIndex; ++i) {
        const DWORD index = m_smsList.pdwIndex[i];
        BYTE tag = 0;
        // A message whose tag cannot be read is left out, and so stays on the device.
        if (GetSmsTag(index, &tag) && tag == 2) m_arrUnread.push_back(index);
    }
    // On FALSE the device list is still held; End, the destructor or the next load gives it back.
    return m_arrUnread.empty() ? FALSE : TRUE;
}

BOOL CReadSMSStrategy::First() {
    m_nPos = 0;
    return TRUE;
}

BOOL CReadSMSStrategy::IsDone() { return m_nPos >= static_cast<int>(m_arrUnread.size()) ? TRUE : FALSE; }

void CReadSMSStrategy::Next() { ++m_nPos; }

int CReadSMSStrategy::Progress() {
    if (m_arrUnread.empty()) return 100;
    // Counts the current message as done: position 1 of three gives 2 * 100 / 3 = 66.
    return (m_nPos + 1) * 100 / static_cast<int>(m_arrUnread.size());
}

int CReadSMSStrategy::Execute() {
    if (m_nPos < 0 || m_nPos >= static_cast<int>(m_arrUnread.size())) return 1;
    SSmsMsgType entry;
    std::memset(&entry, 0, sizeof entry);
    const DWORD index = m_arrUnread[static_cast<size_t>(m_nPos)];

    uint32_t err = 0;
    if (!ApiSMSReadMsgEx || !ApiSMSReadMsgEx(index, &entry, &err)) {
        SmsLog(LOG_ERROR, L"读取sim卡短消息失败", static_cast<long>(err));
        ++m_nFailed;
        // The user-interface thread shows the box; this thread never waits on one.
        if (m_hOwner)
            ::PostMessage(m_hOwner, WM_PROGRESS_ERROR, reinterpret_cast<WPARAM>(QVIDS_CAPTION_ERROR),
                          reinterpret_cast<LPARAM>(QVIDS_READ_SMS_ERRO));
        return 1;
    }

    const BYTE kind = entry.byMsgType;
    if ((kind == kSmsKindVoiceMail || kind == kSmsKindVoiceMailText) && m_hMainWnd) {
        // Taken from the raw bytes of the entry, so kVoiceMailCountOffset must match the layout of
        // SSmsMsgType. The post comes before the hand-over and does not depend on its success.
        const BYTE count = reinterpret_cast<const BYTE*>(&entry)[kVoiceMailCountOffset];
        ::PostMessage(m_hMainWnd, WM_VOICEMAIL_COUNT, count, 0);
    }

    bool handOver = true;
    if (kind == kSmsKindVoiceMail) {
        // A plain indication has nothing to store, but still goes on to be counted and deleted
        // below.
        handOver = false;
    } else if (kind == kSmsKindVoiceMailText) {
        // Handed over with type 0 instead of the voice-mail kind; the local kind keeps the
        // original value. An empty text, with a zero first byte, is not handed over.
        entry.byMsgType = 0;
        if (reinterpret_cast<const char*>(&entry)[kTextOffset] == '\0') handOver = false;
    }

    if (handOver && !HandOver(entry)) {
        // Not stored on the PC: it stays on the device.
        SmsLog(LOG_WARN, L"message not stored on the PC, kept on the device", static_cast<long>(index));
        ++m_nFailed;
        return 0;
    }
    // Indications that were not handed over count here too, so m_nRead can be higher than the
    // number of messages stored.
    ++m_nRead;
    DeleteOnDevice(index);
    return 0;
}

BOOL CReadSMSStrategy::HandOver(const SSmsMsgType& entry) {
    // Takes the index from m_nPos, so it is valid only for the entry of the current step, before
    // Next.
    return HandOverDeviceSms(m_hOwner, entry, m_arrUnread[static_cast<size_t>(m_nPos)]);
}

void CReadSMSStrategy::DeleteOnDevice(DWORD dwIndex) { DeleteHandedOverSms(m_hOwner, dwIndex); }

void CReadSMSStrategy::ReleaseList() {
    if (!m_bListHeld) return;
    m_bListHeld = false;
    uint32_t err = 0;
    if (!ApiSMSReleaseMsgList || !ApiSMSReleaseMsgList(&m_smsList, &err))
        SmsLog(LOG_WARN, L"释放短信列表失败", static_cast<long>(err));
    // m_arrUnread is left alone, so GetUnreadIndexes still answers after End.
    m_smsList = SSmsListType{};
}

void CReadSMSStrategy::End() {
    ReleaseList();
    if (m_hOwner) ::PostMessage(m_hOwner, WM_SMS_THREAD_EXIT, static_cast<WPARAM>(m_nRead), static_cast<LPARAM>(m_nFailed));
}
