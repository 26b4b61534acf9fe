/*
 * Runs the worker's side of moving a message: hand a copy to the owner window, wait for its
 * answer, and, in a separate call, delete the device's record. The caller must make that second
 * call only after the first returned TRUE.
 */
#include "sms/SmsHandOver.h"

#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <new>

namespace {

void HandOverLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1, n2);
}

PFN_SMS_START_THREAD g_pfnStartThread = nullptr;

}  // namespace

HANDLE StartSmsJobThread(LPTHREAD_START_ROUTINE pfn, LPVOID pParam)
{
    if (g_pfnStartThread != nullptr)
        return g_pfnStartThread(pfn, pParam);
    return ::CreateThread(nullptr, 0, pfn, pParam, 0, nullptr);
}

void SetSmsJobThreadStarter(PFN_SMS_START_THREAD pfn)
{
    g_pfnStartThread = pfn;
}

BOOL HandOverDeviceSms(HWND hOwner, const SSmsMsgType& msg, DWORD dwIndex)
{
    if (hOwner == nullptr)
        return FALSE;
    // The window may read the block after a timeout, when this function has already returned, so
    // it gets a heap copy and not the caller's message.
    SSmsMsgType* copy = new (std::nothrow) SSmsMsgType(msg);
    if (copy == nullptr)
        return FALSE;
    LRESULT result = 0;
    // Two results matter here: the send was answered, and the answer was nonzero.
    if (SendOwnedBlock(hOwner, WM_SMS_SIM_RECORD, copy, static_cast<LPARAM>(dwIndex), result))
        return result != 0 ? TRUE : FALSE;
    const DWORD e = GetLastError();
    HandOverLog(LOG_ERROR, L"the owner did not take the message", static_cast<long>(dwIndex), static_cast<long>(e));
    return FALSE;
}

void DeleteHandedOverSms(HWND hOwner, DWORD dwIndex)
{
    if (hOwner != nullptr) {
        DWORD_PTR ignored = 0;
        // An unheard notice is only logged; the delete goes ahead.
        if (!SendMessageTimeout(hOwner, WM_SMS_IMPORT_INDEX_DONE, static_cast<WPARAM>(dwIndex), 0, SMTO_NORMAL,
                                kSmsHandOverTimeoutMs, &ignored))
            HandOverLog(LOG_WARN, L"the owner did not hear that an index is done", static_cast<long>(dwIndex));
    }
    uint32_t err = 0;
    if (!ApiSMSDeleteMsg || !ApiSMSDeleteMsg(dwIndex, &err))
        HandOverLog(LOG_ERROR, L"删除Sim卡中一条短信记录失败", static_cast<long>(dwIndex), static_cast<long>(err));
}
