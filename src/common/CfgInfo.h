// Six customisation values copied from "SysConfig.dat" at start-up and read afterwards.
#pragma once

#include <win/win.h>

#include <atomic>

// Each value is an atomic of its own, so a reader on another thread gets a whole int without a
// lock. The six are not tied together: two getters called in a row may see values stored at
// different moments. All start at 0, so a value never set looks the same as a stored 0.
class CCfgInfo {
public:
    static CCfgInfo* Instance();
    virtual ~CCfgInfo();

    void Set8BitCodePage(int value) { m_codePage = value; }
    int Get8BitCodePage() const { return m_codePage; }
    void SetResendSMSSelectively(int value) { m_resend = value; }
    int GetResendSMSSelectively() const { return m_resend; }
    void SetPowerDownOption(int value) { m_powerDown = value; }
    int GetPowerDownOption() const { return m_powerDown; }
    void SetEmptyName(int value) { m_emptyName = value; }
    int GetEmptyName() const { return m_emptyName; }
    void SetESNDisable(int value) { m_esnDisable = value; }
    int GetESNDisable() const { return m_esnDisable; }
    void SetKVSupport(int value) { m_kvSupport = value; }
    int GetKVSupport() const { return m_kvSupport; }

private:
    CCfgInfo();

    std::atomic<int> m_codePage{0};
    std::atomic<int> m_resend{0};
    std::atomic<int> m_powerDown{0};
    std::atomic<int> m_emptyName{0};
    std::atomic<int> m_esnDisable{0};
    std::atomic<int> m_kvSupport{0};
};
