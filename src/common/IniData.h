// Named getters of the configuration files ("SysConfig.dat", "DataCardInfo.ini").
#pragma once

#include "common/DSDialProfile.h"

// One picture placement of the toolbar or the call page.
struct BmpCfgInfo {
    CString strFileName;
    BOOL bTransparent = FALSE;
    COLORREF crKey = 0xFFFFFF;
    CString strHyperLink;
    int x = 0;
    int y = 0;
    int nAnchor = 0;   // 0 left/top, 1 left/bottom, 2 centre
};

class CIniData : public CDSDialProfile {
public:
    // At most this many customer-service numbers are read.
    static constexpr int kMaxServiceNumbers = 20;

    // "DataCardInfo.ini"
    int GetPowerManageAllow() const;
    int GetVoiceMailNum() const;
    BOOL SetVoiceMailNum(int count);

    // "SysConfig.dat"
    BOOL GetNetConnectionStyle(CString& out) const;
    BOOL GetDefaultSite(CString& out) const;
    BOOL GetOnlineHelpSite(CString& out) const;
    BOOL GetBrowserLogoName(CString& out) const;
    BOOL GetPINMaxLen(int& out) const;
    BOOL GetLCDLogoName(CString& out) const;
    BOOL GetMainWindowCaption(CString& out) const;
    void IsSystemSettingModifiable(int& out) const;
    BOOL IsSupportEmergencyMode() const;
    BOOL IsSupportMINLock() const;
    BOOL GetAboutWelcomeText(CString& out) const;
    BOOL GetAboutLinkSite(CString& out) const;
    BOOL IsPowerDownOption() const;
    int Get8BitCodePage() const;
    BOOL IsResendSMSSelectively() const;
    BOOL IsEntryEmptyName() const;
    BOOL IsESNDisable() const;
    BOOL IsKVSupport() const;
    // Numbers each ended by ";": the k-th found goes to numbers[k] (k < capacity, at most 20)
    // and count is incremented.
    BOOL GetServiceNumbers(CString* numbers, int capacity, int& count) const;
    BOOL GetCFSConfiguration(int n, CString& type, CString& regCode, CString& deregCode) const;
    BOOL GetBmpCfg(LPCTSTR sectionFormat, int n, BmpCfgInfo& info) const;
    BOOL GetToolbarBmpCfg(int n, BmpCfgInfo& info) const;
    BOOL GetCallDlgBmpCfg(int n, BmpCfgInfo& info) const;
    void GetCallDlgHoldMsgRect(RECT& rect) const;

    // A web address from the files is opened only when it is http or https.
    static BOOL IsWebAddress(LPCTSTR address);

private:
    BOOL GetText(LPCTSTR section, LPCTSTR key, CString& out, bool log) const;
    BOOL IsFlagOn(LPCTSTR section, LPCTSTR key) const;
};
