/*
 * Combines the call state, the message state, the data connection and the user's standby choice
 * into one platform execution state. Each change is stored first and then judged afresh together
 * with the others in Apply, so the changes may come in any order.
 */
#include "common/HostStatus.h"

#include <atomic>

#include <shell/power.h>

#include "util/WriteLog.h"

namespace {
std::atomic<CHostStatus::DataStateFn> g_dataState{nullptr};
}

CHostStatus* CHostStatus::Instance() {
    static CHostStatus instance;
    return &instance;
}

CHostStatus::CHostStatus() : m_dwCallBusy(0), m_dwSMSBusy(0), m_dwAllowStandby(0) {}

CHostStatus::~CHostStatus() = default;

void CHostStatus::SetCallStatus(DWORD busy) {
    m_dwCallBusy = busy;
    Apply(_T("Set idle by Call Status"), _T("Set Busy by Call Status"), false);
}

void CHostStatus::SetSMSStatus(DWORD busy) {
    m_dwSMSBusy = busy;
    Apply(_T("Set idle by SMS Status"), _T("Set Busy by SMS Status"), false);
}

void CHostStatus::SetAllowStandby(DWORD allow) {
    m_dwAllowStandby = allow;
    Apply(_T("The user allow auto standby"), _T("The user prevent auto standby"), true);
}

void CHostStatus::OnDataStateChanged() {
    Apply(_T("Set idle by Data Status"), _T("Set Busy by Data Status"), false);
}

BOOL CHostStatus::IsDataIdle() {
    // Loaded once, so the pointer tested is the one called, even if another reader is installed in
    // between.
    DataStateFn fn = g_dataState.load();
    DWORD state = fn ? fn() : 0;
    return state == 0 || state == 4;
}

void CHostStatus::SetDataStateSource(DataStateFn fn) { g_dataState.store(fn); }

void CHostStatus::Apply(LPCTSTR idleText, LPCTSTR busyText, bool withChoice) {
    long choice = withChoice ? static_cast<long>(m_dwAllowStandby) : 0;
    // One busy source is enough to keep the PC awake. The choice must be exactly 1, so it also
    // stays awake while the choice still has its starting value 0.
    if (m_dwCallBusy == 0 && m_dwSMSBusy == 0 && IsDataIdle() && m_dwAllowStandby == 1) {
        // ES_CONTINUOUS alone takes back an ES_SYSTEM_REQUIRED set earlier.
        SetThreadExecutionState(ES_CONTINUOUS);
        WriteLog(LOG_MOD_GENERAL, LOG_TRACE, CString(idleText), __FILE__, __LINE__, choice);
    } else {
        SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
        WriteLog(LOG_MOD_GENERAL, LOG_TRACE, CString(busyText), __FILE__, __LINE__, choice);
    }
}
