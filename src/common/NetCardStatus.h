// What the program knows about the modem, its SIM and the network, and the
// busy marks by which one module sees that another is using the device.
// A passive store written and read from several threads: each 32-bit field is
// one atomic value; the signal record and the SMS settings are copied under
// the store's lock so that no reader sees half a record.
#pragma once

#include "framework/SyncObj.h"

#include <HostAPI.h>
#include <win/win.h>

#include <atomic>

class CNetCardStatus
{
public:
    // Card states.
    enum : DWORD {
        CARD_INSERTED = 0,        // device inserted, radio not yet known
        CARD_NONE = 1,            // no device
        CARD_AVAILABLE = 2,       // device and radio available
        CARD_RADIO_OFF = 3,       // device present, radio unavailable
    };
    // SIM states.
    enum : DWORD {
        SIM_NONE = 0,             // no usable SIM
        SIM_USABLE = 1,
        SIM_DEVICE_BOUND = 2,     // device-SIM binding
    };
    // Bits of the pending store-ready mask.
    enum : DWORD {
        PENDING_SIM_SMS = 1,
        PENDING_NV_SMS = 2,
    };

    static CNetCardStatus& Instance();
    virtual ~CNetCardStatus();

    BOOL IsSimSMSReady() const { return m_dwSimSMSReady.load(); }
    void SetSimSMSReady(BOOL ready) { m_dwSimSMSReady = ready; }
    BOOL IsNVSMSReady() const { return m_dwNVSMSReady.load(); }
    void SetNVSMSReady(BOOL ready) { m_dwNVSMSReady = ready; }
    BOOL IsSimPBReady() const { return m_dwSimPBReady.load(); }
    void SetSimPBReady(BOOL ready) { m_dwSimPBReady = ready; }
    BOOL IsNVPBReady() const { return m_dwNVPBReady.load(); }
    void SetNVPBReady(BOOL ready) { m_dwNVPBReady = ready; }

    DWORD GetSimState() const { return m_dwSimState.load(); }
    void SetSimState(DWORD state) { m_dwSimState = state; }
    DWORD GetCardState() const { return m_dwCardState.load(); }
    void SetCardState(DWORD state) { m_dwCardState = state; }
    DWORD GetPinState() const { return m_dwPinState.load(); }
    DWORD GetPinRemainTimes() const { return m_dwPinRemainTimes.load(); }
    DWORD GetSrvStatus() const { return m_dwSrvStatus.load(); }
    void SetSrvStatus(DWORD status) { m_dwSrvStatus = status; }
    DWORD GetSysMode() const { return m_dwSysMode.load(); }
    void SetSysMode(DWORD mode) { m_dwSysMode = mode; }

    BOOL IsSMSSending() const { return m_dwSMSSending.load(); }
    void SetSMSSending(BOOL sending) { m_dwSMSSending = sending; }
    BOOL IsNVStoreUnavailable() const { return m_dwNVStoreUnavailable.load(); }
    void SetNVStoreUnavailable(BOOL unavailable) { m_dwNVStoreUnavailable = unavailable; }
    BOOL IsSimStoreUnavailable() const { return m_dwSimStoreUnavailable.load(); }
    void SetSimStoreUnavailable(BOOL unavailable) { m_dwSimStoreUnavailable = unavailable; }

    BOOL IsSMSModuleBusy() const { return m_dwSMSModuleBusy.load(); }
    // Also ask the main window to recompute its menus.
    void SetSMSModuleBusy();
    void SetSMSModuleIdle();
    BOOL IsSMSRecBusy() const { return m_dwSMSRecBusy.load(); }
    void SetSMSRecBusy();
    void SetSMSRecIdle();
    // The prompt for a message command while messages are read from or sent to the device;
    // nullptr when neither.
    LPCTSTR GetSMSBusyPrompt() const;

    // Card state 1 (no device) or 3 (radio unavailable).
    BOOL IsCardUnavailable() const;
    BOOL IsCardAvailable() const { return !IsCardUnavailable(); }
    BOOL IsInService() const { return GetSrvStatus() == RZ_SYS_SRV_STATUS_SRV ? TRUE : FALSE; }

    void GetRssi(SRssiType* pRssi);
    void SetRssi(SRssiType rssi);
    void SetWMSConfig(const SSmsConfigType& config);
    BYTE GetSMSPriority();
    BYTE GetSMSPrivacy();

    // Reads the device's SMS settings; on failure the record stays all zero.
    void LoadWMSConfig();
    // Reads the PIN status into the PIN state and attempts. FALSE when the
    // call failed or gave no PIN state; callers retry.
    BOOL QueryPinStatus();

    // Store-ready reports held back while their store was unusable.
    BOOL TestPendingReady(DWORD mask) const { return (m_dwPendingReady.load() & mask) != 0 ? TRUE : FALSE; }
    void SetPendingReady(DWORD mask) { m_dwPendingReady |= mask; }
    void ClearPendingReady(DWORD mask) { m_dwPendingReady &= ~mask; }

    // The window told by WM_MENU_REFRESH when the SMS module's busy mark
    // changes: the program's main window, set when it is created.
    void SetMainWnd(HWND hWnd) { m_hMainWnd = hWnd; }
    HWND GetMainWnd() const { return m_hMainWnd.load(); }

protected:
    CNetCardStatus();

private:
    void SendMenuRefresh();

    std::atomic<DWORD> m_dwSimSMSReady{0};
    std::atomic<DWORD> m_dwNVSMSReady{0};
    std::atomic<DWORD> m_dwSimPBReady{0};
    std::atomic<DWORD> m_dwNVPBReady{0};
    std::atomic<DWORD> m_dwSimState{SIM_NONE};
    std::atomic<DWORD> m_dwCardState{CARD_NONE};
    std::atomic<DWORD> m_dwPinState{0};
    SSmsConfigType m_wmsConfig{};
    std::atomic<DWORD> m_dwSMSModuleBusy{0};
    std::atomic<DWORD> m_dwPinRemainTimes{0};
    std::atomic<DWORD> m_dwSMSRecBusy{0};
    std::atomic<DWORD> m_dwSMSSending{0};
    std::atomic<DWORD> m_dwNVStoreUnavailable{0};
    std::atomic<DWORD> m_dwSimStoreUnavailable{0};
    SRssiType m_rssi{};
    std::atomic<DWORD> m_dwSrvStatus{0};
    std::atomic<DWORD> m_dwSysMode{0};
    CSyncObj m_lock;
    std::atomic<DWORD> m_dwPendingReady{0};
    std::atomic<HWND> m_hMainWnd{nullptr};
};
