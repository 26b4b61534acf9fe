/*
 * Repeats device calls as long as their error may pass by itself. Each wrapper checks that its
 * export is bound and hands the call as a lambda to Retry, which logs every failure, asks
 * IsTransientError whether to go on and pauses through the replaceable g_sleep.
 */
#include "netapi/ApiFacade.h"

#include <atomic>

#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

namespace {

void DefaultSleep(DWORD ms) { ::Sleep(ms); }

// Atomic, so the function can be replaced while another thread is in a retry loop.
std::atomic<CApiFacade::SleepFn> g_sleep{&DefaultSleep};

// One retry loop. attempt() makes one call; pauseAfterLast: also pause after the final failure.
template <class Attempt>
BOOL Retry(Attempt attempt, int attempts, bool pauseAfterLast, LPCTSTR logText, bool logAttemptsLeft,
           uint32_t* err) {
    // With lasting transient errors, 3 phonebook attempts pause three times, 1500 ms in all; 5
    // message attempts skip the last pause and wait 2000 ms.
    for (int left = attempts; left > 0; --left) {
        if (attempt()) return TRUE;
        // Without an error word the code counts as 0, which is not transient, so a failed call is
        // not repeated.
        uint32_t code = err ? *err : 0;
        WriteLog(LOG_MOD_CONTACTS, LOG_ERROR, CString(logText), __FILE__, __LINE__, static_cast<long>(code),
                 logAttemptsLeft ? left : 0);
        if (!CApiFacade::IsTransientError(code)) return FALSE;
        if (left > 1 || pauseAfterLast) g_sleep.load()(CApiFacade::kPauseMs);
    }
    return FALSE;
}

}  // namespace

CApiFacade* CApiFacade::Instance() {
    static CApiFacade instance;
    return &instance;
}

CApiFacade::~CApiFacade() = default;

bool CApiFacade::IsTransientError(uint32_t err) {
    return err == RZ_ERR_DEVICE_BUSY || err == RZ_ERR_PB_NOT_READY || err == RZ_ERR_SMS_NOT_READY;
}

void CApiFacade::SetSleepFunction(SleepFn fn) { g_sleep.store(fn ? fn : &DefaultSleep); }

BOOL CApiFacade::PBReadItem(uint32_t index, SPbItemType* item, uint32_t* err) {
    // An unbound export fails at once, with nothing logged and err left as the caller set it.
    if (!ApiPBReadItem) return FALSE;
    return Retry([&] { return ApiPBReadItem(index, item, err) != 0; }, kPhonebookAttempts, true, _T("PBReadItem"),
                 false, err);
}

BOOL CApiFacade::PBDeleteItem(uint32_t index, uint32_t* err) {
    if (!ApiPBDeleteItem) return FALSE;
    return Retry([&] { return ApiPBDeleteItem(index, err) != 0; }, kPhonebookAttempts, true, _T("PBDeleteItem"),
                 false, err);
}

BOOL CApiFacade::PBInsertItem(unsigned char store, uint32_t* index, const SPbItemType* item, uint32_t* err) {
    if (!ApiPBInsertItem) return FALSE;
    return Retry([&] { return ApiPBInsertItem(store, index, item, err) != 0; }, kPhonebookAttempts, true,
                 _T("ApiPBInsertItem"), false, err);
}

BOOL CApiFacade::SMSReadMsgEx(uint32_t index, SSmsMsgType* msg, uint32_t* err) {
    if (!ApiSMSReadMsgEx) return FALSE;
    return Retry([&] { return ApiSMSReadMsgEx(index, msg, err) != 0; }, kMessageAttempts, false,
                 _T("ApiSMSReadMsgEx"), true, err);
}
