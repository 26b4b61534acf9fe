/*
 * Serves one process-wide record of card, SIM, PIN and SMS state to other modules. LoadWMSConfig
 * and QueryPinStatus fill parts of it from the device through function pointers; a null pointer
 * counts as a failed call. Flags and states are atomics read without a lock, while the signal
 * record and the SMS settings are copied under m_lock. A change of the module busy mark is also
 * announced to the main window.
 */
#include "common/NetCardStatus.h"

#include "ResMgr/ResID.h"
#include "framework/IQSyncObject.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <cstring>

namespace {

void Log(WORD level, const wchar_t* text, int line, long n1 = 0, long n2 = 0, long n3 = 0)
{
    CString message(text);
    WriteLog(0, level, &message, __FILE__, line, n1, n2, n3);
}

}  // namespace

CNetCardStatus& CNetCardStatus::Instance()
{
    static CNetCardStatus instance;
    return instance;
}

CNetCardStatus::CNetCardStatus() = default;

CNetCardStatus::~CNetCardStatus() = default;

BOOL CNetCardStatus::IsCardUnavailable() const
{
    // One snapshot serves both comparisons, so a change made by another thread between them cannot
    // mix two states in the answer.
    const DWORD state = GetCardState();
    return state == CARD_NONE || state == CARD_RADIO_OFF ? TRUE : FALSE;
}

void CNetCardStatus::SetSMSModuleBusy()
{
    Log(0, L"设置短信模块忙状态...", __LINE__);
    // Stored before the refresh goes out: SendMessage returns only after the window has handled
    // the message, and its handler may read this mark.
    m_dwSMSModuleBusy = 1;
    SendMenuRefresh();
}

void CNetCardStatus::SetSMSModuleIdle()
{
    Log(0, L"设置短信模块空闲状态...", __LINE__);
    m_dwSMSModuleBusy = 0;
    SendMenuRefresh();
}

void CNetCardStatus::SetSMSRecBusy()
{
    Log(0, L"SetSMSRecBusy()", __LINE__);
    m_dwSMSRecBusy = 1;
}

void CNetCardStatus::SetSMSRecIdle()
{
    Log(0, L"SetSMSRecIdle()", __LINE__);
    m_dwSMSRecBusy = 0;
}

LPCTSTR CNetCardStatus::GetSMSBusyPrompt() const
{
    // Receiving is tested first, so its prompt wins when both marks are set.
    if (IsSMSRecBusy())
        return QVIDS_SMS_OPERATING;
    if (IsSMSSending())
        return QVIDS_SMS_SENDING;
    return nullptr;
}

// Sent with no lock of the store held, so the main window may read the store
// while it recomputes its menus.
void CNetCardStatus::SendMenuRefresh()
{
    // Read once, so the handle tested is the handle used; until a window is set, nothing is sent.
    HWND hMain = GetMainWnd();
    if (hMain != nullptr)
        ::SendMessage(hMain, WM_MENU_REFRESH, 0, 0);
}

void CNetCardStatus::GetRssi(SRssiType* pRssi)
{
    if (pRssi == nullptr)
        return;
    CIQSyncObject guard(m_lock);
    *pRssi = m_rssi;
}

void CNetCardStatus::SetRssi(SRssiType rssi)
{
    CIQSyncObject guard(m_lock);
    m_rssi = rssi;
}

void CNetCardStatus::SetWMSConfig(const SSmsConfigType& config)
{
    CIQSyncObject guard(m_lock);
    std::memcpy(&m_wmsConfig, &config, sizeof(m_wmsConfig));
}

// Byte 2 of the record is the low byte of the priority, byte 6 that of the privacy.
BYTE CNetCardStatus::GetSMSPriority()
{
    CIQSyncObject guard(m_lock);
    return reinterpret_cast<const BYTE*>(&m_wmsConfig)[2];
}

BYTE CNetCardStatus::GetSMSPrivacy()
{
    CIQSyncObject guard(m_lock);
    return reinterpret_cast<const BYTE*>(&m_wmsConfig)[6];
}

void CNetCardStatus::LoadWMSConfig()
{
    // The device is asked outside the lock so that signal readers do not wait
    // for it; the record is replaced in one piece.
    SSmsConfigType config{};
    uint32_t err = 0;
    const BOOL8 ok = ApiSMSGetWMSConfigurationEx != nullptr ? ApiSMSGetWMSConfigurationEx(&config, &err) : 0;
    if (ok != 1) {
        // A failed call may have filled part of the record, so it is cleared again before it
        // replaces the old one.
        std::memset(&config, 0, sizeof(config));
        Log(4, L"ApiSMSGetWMSCfgEx() failed!", __LINE__, static_cast<long>(err));
    }
    CIQSyncObject guard(m_lock);
    std::memcpy(&m_wmsConfig, &config, sizeof(m_wmsConfig));
}

BOOL CNetCardStatus::QueryPinStatus()
{
    unsigned char status = 0;
    unsigned char flag = 0;
    unsigned char third = 0;
    unsigned char attempts = 0;
    uint32_t err = 0;
    const BOOL8 ok = ApiSRVGetPinStatusEx != nullptr
                         ? ApiSRVGetPinStatusEx(0, &status, &flag, &third, &attempts, &err)
                         : 0;
    if (ok != 1) {
        Log(4, L"调用ApiSRVGetPinStatusEx失败", __LINE__, static_cast<long>(err));
        // Only this error changes the SIM state; after other failures the last known one stands.
        if (err == RZ_ERR_NO_SIM)
            SetSimState(SIM_NONE);
        return FALSE;
    }

    CString text;
    text.Format(L"SIM卡PIN码状态：%d", static_cast<int>(status));
    WriteLog(0, 2, &text, __FILE__, __LINE__, flag, third, attempts);

    DWORD pinState = 0;
    // The flag splits statuses 2 and 3: status 3 with flag 0 gives PIN state 5, with any other
    // flag 4. Status 0 marks the SIM usable and leaves the PIN state and attempts as they were.
    switch (status) {
    case 0:
        SetSimState(SIM_USABLE);
        return FALSE;
    case 1: pinState = 1; break;
    case 2: pinState = flag != 0 ? 2 : 3; break;
    case 3: pinState = flag != 0 ? 4 : 5; break;
    case 4: pinState = 0; break;
    case 240: pinState = 6; break;
    default:
        Log(4, L"调用ApiSRVGetPinStatus产生未知结果", __LINE__, static_cast<long>(status));
        return FALSE;
    }
    m_dwPinState = pinState;
    m_dwPinRemainTimes = attempts;
    return TRUE;
}
