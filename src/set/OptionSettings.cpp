/*
 * Moves the option records between memory and the profile's "MainSet" and "PowerManage" sections.
 * The Read methods take a key's text, parse it and fall back to a default when the key is missing;
 * the Write methods store the fields and report a failure as FALSE. The helpers in the unnamed
 * namespace do the parsing, the logging and the write-back, so most record methods only name keys,
 * defaults and log texts. The records keep no link to the profile: the caller passes it in, and an
 * edited record reaches it only through Write.
 */
#include "set/OptionSettings.h"

#include "common/DSDialProfile.h"
#include "common/SysInfo.h"
#include "util/IniFile.h"
#include "util/MyCommon.h"
#include "util/WriteLog.h"

namespace options {

namespace {

// The helpers below pass their own file and line, so only the text tells which key failed.
void Log(WORD level, LPCTSTR text, const char* file, int line)
{
    WriteLog(LOG_MOD_GENERAL, level, CString(text), file, line);
}

// Start-up keys: on unless the value is 0; the default when missing.
BOOL ReadNonZero(const CDSDialProfile& profile, LPCTSTR key, BOOL def)
{
    CString value;
    // Nothing is written back here, so a missing key stays missing and the default applies again
    // at the next read.
    if (!profile.GetKeyValue(kMainSet, key, value))
        return def;
    // A number such as 2 counts as on here, while ReadOne takes it as off.
    return CIniFile::ParseInt(value) != 0;
}

// Alert keys: on only for 1. A missing value takes the default and is written back.
BOOL ReadOne(CDSDialProfile& profile, LPCTSTR key, BOOL def, LPCTSTR failText)
{
    CString value;
    if (profile.GetKeyValue(kMainSet, key, value))
        return CIniFile::ParseInt(value) == 1;
    Log(LOG_WARN, failText, __FILE__, __LINE__);
    // The result is not checked: the caller gets the default whether or not it could be stored.
    profile.SetKeyValue(kMainSet, key, def ? 1 : 0);
    return def;
}

// A path found in the profile is returned unchecked, so it may name a file that no longer exists.
// Only a missing key gives def.
CString ReadPath(CDSDialProfile& profile, LPCTSTR key, const CString& def, LPCTSTR failText)
{
    CString value;
    if (profile.GetKeyValue(kMainSet, key, value))
        return value;
    Log(LOG_WARN, failText, __FILE__, __LINE__);
    profile.SetKeyValue(kMainSet, key, static_cast<LPCTSTR>(def));
    return def;
}

// Any nonzero flag is stored as 1, since ReadOne accepts nothing else: a flag of 5 written as it
// stands would read back as off.
BOOL WriteFlag(CDSDialProfile& profile, LPCTSTR key, BOOL on, LPCTSTR failText)
{
    if (profile.SetKeyValue(kMainSet, key, on ? 1 : 0))
        return TRUE;
    Log(LOG_ERROR, failText, __FILE__, __LINE__);
    return FALSE;
}

// The path is stored without a call to CheckSoundPath; the caller has to check it first.
BOOL WritePath(CDSDialProfile& profile, LPCTSTR key, const CString& path, LPCTSTR failText)
{
    if (profile.SetKeyValue(kMainSet, key, static_cast<LPCTSTR>(path)))
        return TRUE;
    Log(LOG_ERROR, failText, __FILE__, __LINE__);
    return FALSE;
}

}  // namespace

// The defaults here (FALSE, FALSE, TRUE) must stay equal to those in Default() and in the member
// initializers, or a missing key and a reset would give different settings.
void RunSettings::Read(const CDSDialProfile& profile)
{
    bAutoRun = ReadNonZero(profile, kAutoRun, FALSE);
    bStartRunMin = ReadNonZero(profile, kStartRunMin, FALSE);
    bAutoChkSMS = ReadNonZero(profile, kAutoChkSMS, TRUE);
}

void RunSettings::Default()
{
    bAutoRun = FALSE;
    bStartRunMin = FALSE;
    bAutoChkSMS = TRUE;
}

// A failed step does not stop the later ones: &= evaluates its right side each time, where &&
// would skip it. FALSE therefore means that something was not stored, not that nothing was.
BOOL RunSettings::Write(CDSDialProfile& profile, BOOL administrator) const
{
    BOOL ok = TRUE;
    // Without administrator rights only the last key is stored. The result does not tell that the
    // other two fields were skipped.
    if (administrator) {
        ok &= WriteFlag(profile, kAutoRun, bAutoRun, _T("m_pProfile->SetKeyValue(AUTORUN) failed"));
        // The autostart entry is added or deleted at each write, whether or not the flag has
        // changed since the last one.
        if (bAutoRun) {
            const BOOL added = profile.AddExeToAutoRun();
            Log(added ? LOG_INFO : LOG_ERROR, added ? _T("Add Exe To AutoRun() OK") : _T("Add Exe To AutoRun() failed"),
                __FILE__, __LINE__);
            ok &= added;
        } else {
            const BOOL deleted = profile.DeleteExeFromAutoRun();
            Log(deleted ? LOG_INFO : LOG_ERROR,
                deleted ? _T("Delete Exe To AutoRun() OK") : _T("Delete Exe To AutoRun() failed"), __FILE__, __LINE__);
            ok &= deleted;
        }
        ok &= WriteFlag(profile, kStartRunMin, bStartRunMin, _T("m_pProfile->SetKeyValue(STARTRUNMIN) failed"));
    }
    ok &= WriteFlag(profile, kAutoChkSMS, bAutoChkSMS, _T("m_pProfile->SetKeyValue(REG_NAME_AUTOCHKSMS) failed"));
    return ok;
}

// With both keys missing, this logs two warnings and tries to store 1 and the default path, which
// is why the profile is not const here.
void CallAlertSettings::Read(CDSDialProfile& profile)
{
    bHaveWnd = ReadOne(profile, kCallHaveWnd, TRUE, _T("m_pProfile->GetKeyValue(CALLHAVEWND) failed"));
    // DefaultPath only joins the two texts, so the directory must end in a backslash: "C:\App\"
    // gives "C:\App\callvoice.wav".
    strVoicePath = ReadPath(profile, kCallVoicePath, DefaultPath(profile.GetAppDir()),
                            _T("m_pProfile->GetKeyValue(CALLVOICEPATH) failed"));
}

// Changes the record alone; the profile keeps its old values until Write. The directory is a
// parameter because there is no profile here to ask for it.
void CallAlertSettings::Default(const CString& appDir)
{
    bHaveWnd = TRUE;
    strVoicePath = DefaultPath(appDir);
}

BOOL CallAlertSettings::Write(CDSDialProfile& profile) const
{
    BOOL ok = WriteFlag(profile, kCallHaveWnd, bHaveWnd, _T("m_pProfile->SetKeyValue(CALLHAVEWND) failed"));
    ok &= WritePath(profile, kCallVoicePath, strVoicePath, _T("m_pProfile->SetKeyValue(CALLVOICEPATH) failed"));
    return ok;
}

// The three keys are independent: a missing one gets its own default and write-back and leaves the
// others as they were read.
void SmsAlertSettings::Read(CDSDialProfile& profile)
{
    bHaveWnd = ReadOne(profile, kSMSHaveWnd, TRUE, _T("m_pProfile->GetKeyValue(SMSHAVEWND) failed"));
    bHaveVoice = ReadOne(profile, kSMSHaveVoice, TRUE, _T("m_pProfile->GetKeyValue(SMSHAVEVOICE) failed"));
    strVoicePath = ReadPath(profile, kSMSVoicePath, DefaultPath(profile.GetAppDir()),
                            _T("m_pProfile->GetKeyValue(SMSVOICEPATH) failed"));
}

void SmsAlertSettings::Default(const CString& appDir)
{
    bHaveWnd = TRUE;
    bHaveVoice = TRUE;
    strVoicePath = DefaultPath(appDir);
}

// After FALSE some of the three values may still have been stored, as each one is tried.
BOOL SmsAlertSettings::Write(CDSDialProfile& profile) const
{
    BOOL ok = WriteFlag(profile, kSMSHaveWnd, bHaveWnd, _T("m_pProfile->SetKeyValue(SMSHAVEWND) failed"));
    ok &= WriteFlag(profile, kSMSHaveVoice, bHaveVoice, _T("m_pProfile->SetKeyValue(SMSHAVEVOICE) failed"));
    ok &= WritePath(profile, kSMSVoicePath, strVoicePath, _T("m_pProfile->SetKeyValue(SMSVOICEPATH) failed"));
    return ok;
}

void StandbySettings::Read(CDSDialProfile& profile)
{
    CString value;
    if (!profile.GetKeyValue(kPowerManage, kAllow, value)) {
        profile.SetKeyValue(kPowerManage, kAllow, STANDBY_ALLOW);
        nAllow = STANDBY_ALLOW;
        return;
    }
    // Only the two radio indexes exist; anything else is the default.
    nAllow = CIniFile::ParseInt(value) == STANDBY_PREVENT ? STANDBY_PREVENT : STANDBY_ALLOW;
}

// Stores nAllow without the range check that Read makes: a 7 would go out as 7 and come back from
// Read as STANDBY_ALLOW.
BOOL StandbySettings::Write(CDSDialProfile& profile) const
{
    if (profile.SetKeyValue(kPowerManage, kAllow, nAllow))
        return TRUE;
    Log(LOG_ERROR, _T("m_pProfile->SetKeyValue() failed"), __FILE__, __LINE__);
    return FALSE;
}

// The order of the tests decides which reason is reported: a path with both a character that
// cannot be converted and a "*" gives PATH_NOT_STORABLE.
PathCheck CheckSoundPath(const CString& path)
{
    // Empty has to be accepted before the file test, which looks for an existing file.
    if (path.IsEmpty())
        return PATH_OK;
    if (!CMyCommon::IsAnsiConvertible(path))
        return PATH_NOT_STORABLE;
    // The file search takes wildcards; a pattern names no file.
    if (path.FindOneOf(_T("*?")) >= 0)
        return PATH_MISSING_FILE;
    return CSysInfo::IsFileExist(path) ? PATH_OK : PATH_MISSING_FILE;
}

}  // namespace options
