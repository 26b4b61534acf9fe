/*
 * Walks the SIM's index list, reading each message, handing it to the owner window and deleting it
 * from the SIM once stored. LoadSimMsgList must come first; then First, Execute, Next and IsDone
 * move m_nIndex over the list, and End reports the counts. m_bListHeld records that the list still
 * has to go back to the device API, so a reload, End and the destructor can each call ReleaseList
 * without releasing it twice.
 */
#include "sms/ImportSimSMS.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "sms/SmsHandOver.h"
#include "util/WriteLog.h"

#include <ui/wnd.h>

#include <cstring>

namespace {

void ImportLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1, n2);
}

}  // namespace

// The worker posts through this plain handle and does not touch the CWnd object. Without an owner
// the posts in Execute and End are skipped.
CImportSimSMS::CImportSimSMS(CWnd* pOwner) : m_hOwner(pOwner != nullptr ? pOwner->GetSafeHwnd() : nullptr) {}

CImportSimSMS::~CImportSimSMS()
{
    ReleaseList();
}

BOOL CImportSimSMS::LoadSimMsgList()
{
    ReleaseList();
    uint32_t err = 0;
    if (!ApiSMSGetSimMsgList || !ApiSMSGetSimMsgList(&m_msgList, &err)) {
        // Drops whatever the failed call left behind, so the count is 0 and IsDone is true at
        // once.
        m_msgList = SSmsListType{};
        ImportLog(LOG_ERROR, L"CImportSimSMS::LoadSimMsgList -> the SIM's list could not be read",
                  static_cast<long>(err));
        ResMessageBox(m_hOwner, QVIDS_ADRBK_ERROR_SIM, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return FALSE;
    }
    // Set before the test for an empty list, so that an empty one is given back as well.
    m_bListHeld = true;
    if (m_msgList.dwCount == 0 || m_msgList.pdwIndex == nullptr) {
        ReleaseList();
        ResMessageBox(m_hOwner, QVIDS_SMS_NONE_IN_SIM, QVIDS_CAPTION_PROMPT,
                      MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        return FALSE;
    }
    m_nIndex = 0;
    m_nFailed = 0;
    m_nSucceeded = 0;
    return TRUE;
}

std::vector<DWORD> CImportSimSMS::GetIndexes() const
{
    if (m_msgList.pdwIndex == nullptr)
        return {};
    // A copy, which stays valid after ReleaseList has dropped the device's array.
    return std::vector<DWORD>(m_msgList.pdwIndex, m_msgList.pdwIndex + m_msgList.dwCount);
}

BOOL CImportSimSMS::First()
{
    m_nIndex = 0;
    m_nFailed = 0;
    m_nSucceeded = 0;
    return TRUE;
}

BOOL CImportSimSMS::IsDone()
{
    return m_nIndex >= static_cast<int>(m_msgList.dwCount) ? TRUE : FALSE;
}

void CImportSimSMS::Next()
{
    ++m_nIndex;
}

int CImportSimSMS::Progress()
{
    if (m_msgList.dwCount == 0)
        return 100;
    // Counts the current message as done: with four messages, index 0 gives 25 and index 3 gives
    // 100.
    return static_cast<int>((static_cast<uint32_t>(m_nIndex) + 1) * 100 / m_msgList.dwCount);
}

int CImportSimSMS::Execute()
{
    if (m_msgList.pdwIndex == nullptr || m_nIndex < 0 || m_nIndex >= static_cast<int>(m_msgList.dwCount))
        return 1;
    const DWORD index = m_msgList.pdwIndex[m_nIndex];
    SSmsMsgType msg;
    std::memset(&msg, 0, sizeof msg);
    uint32_t err = 0;
    if (!ApiSMSReadMsgEx || !ApiSMSReadMsgEx(index, &msg, &err)) {
        ImportLog(LOG_ERROR, L"读取sim卡短消息失败", static_cast<long>(index), static_cast<long>(err));
        ++m_nFailed;
        // The user-interface thread shows the box; this thread never waits on one.
        if (m_hOwner != nullptr)
            ::PostMessage(m_hOwner, WM_PROGRESS_ERROR, reinterpret_cast<WPARAM>(QVIDS_CAPTION_ERROR),
                          reinterpret_cast<LPARAM>(QVIDS_READ_SMS_ERRO));
        return 1;
    }
    if (!HandOverDeviceSms(m_hOwner, msg, index)) {
        ImportLog(LOG_WARN, L"CImportSimSMS -> not stored on the PC, kept on the SIM", static_cast<long>(index));
        ++m_nFailed;
        // 0 although the message failed: one that the PC did not store does not stop the run,
        // unlike the failed read above.
        return 0;
    }
    // Counted before the deletion, because the message is stored on the PC whatever becomes of the
    // copy on the SIM.
    ++m_nSucceeded;
    DeleteHandedOverSms(m_hOwner, index);
    return 0;
}

void CImportSimSMS::ReleaseList()
{
    if (!m_bListHeld)
        return;
    // Cleared before the call, so a release that fails is logged and not tried again.
    m_bListHeld = false;
    uint32_t err = 0;
    if (!ApiSMSReleaseMsgList || !ApiSMSReleaseMsgList(&m_msgList, &err))
        ImportLog(LOG_WARN, L"释放短信列表失败", static_cast<long>(err));
    m_msgList = SSmsListType{};
}

void CImportSimSMS::End()
{
    ReleaseList();
    if (m_hOwner != nullptr)
        ::PostMessage(m_hOwner, WM_SMS_THREAD_EXIT, static_cast<WPARAM>(m_nSucceeded),
                      static_cast<LPARAM>(m_nFailed));
}
