// The settings of the Options dialog in "DataCardInfo.ini", one small record a page: read with
// their defaults, reset to the defaults, written back. The pages show and edit these records.
#pragma once

#include <win/win.h>

class CDSDialProfile;

namespace options {

inline constexpr TCHAR kMainSet[] = _T("MainSet");
inline constexpr TCHAR kPowerManage[] = _T("PowerManage");
inline constexpr TCHAR kAutoRun[] = _T("AutoRun");
inline constexpr TCHAR kStartRunMin[] = _T("StartRunMin");
inline constexpr TCHAR kAutoChkSMS[] = _T("AutoChkSMS");
inline constexpr TCHAR kCallHaveWnd[] = _T("CallHaveWnd");
inline constexpr TCHAR kCallVoicePath[] = _T("CallVoicePath");
inline constexpr TCHAR kSMSHaveWnd[] = _T("SMSHaveWnd");
inline constexpr TCHAR kSMSHaveVoice[] = _T("SMSHaveVoice");
inline constexpr TCHAR kSMSVoicePath[] = _T("SMSVoicePath");
inline constexpr TCHAR kAllow[] = _T("Allow");

// Radio indexes of "Allow".
enum : int { STANDBY_PREVENT = 0, STANDBY_ALLOW = 1 };

// Start-up: a value counts as on when it is not 0; missing values are not written back.
struct RunSettings {
    BOOL bAutoRun = FALSE;
    BOOL bStartRunMin = FALSE;
    BOOL bAutoChkSMS = TRUE;

    void Read(const CDSDialProfile& profile);
    void Default();
    // Only an administrator changes "AutoRun", "StartRunMin" and the autostart entry.
    // FALSE when a value or the autostart entry could not be stored.
    BOOL Write(CDSDialProfile& profile, BOOL administrator) const;
};

// Call alerts: a value counts as on when it is 1; missing values are written back at once.
struct CallAlertSettings {
    BOOL bHaveWnd = TRUE;
    CString strVoicePath;

    void Read(CDSDialProfile& profile);
    void Default(const CString& appDir);
    BOOL Write(CDSDialProfile& profile) const;
    static CString DefaultPath(const CString& appDir) { return appDir + _T("callvoice.wav"); }
};

// Message alerts, like the call alerts.
struct SmsAlertSettings {
    BOOL bHaveWnd = TRUE;
    BOOL bHaveVoice = TRUE;
    CString strVoicePath;

    void Read(CDSDialProfile& profile);
    void Default(const CString& appDir);
    BOOL Write(CDSDialProfile& profile) const;
    static CString DefaultPath(const CString& appDir) { return appDir + _T("SMSvoice.wav"); }
};

// Standby: the radio index; missing is written back as "1".
struct StandbySettings {
    int nAllow = STANDBY_ALLOW;

    void Read(CDSDialProfile& profile);
    void Default() { nAllow = STANDBY_ALLOW; }
    BOOL Write(CDSDialProfile& profile) const;
};

// A sound path the OK button accepts: storable in the system code page, and empty or an
// existing file.
enum PathCheck { PATH_OK, PATH_NOT_STORABLE, PATH_MISSING_FILE };
PathCheck CheckSoundPath(const CString& path);

}  // namespace options
