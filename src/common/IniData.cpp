/*
 * Reads customisation values under fixed section and key names and turns them into texts, numbers,
 * flags and picture settings. Everything rests on GetKeyValue or GetInt. Values whose absence
 * should be noticed go through GetText, which logs it, while flags and optional texts are read
 * silently. Picture and call forwarding settings come from numbered sections whose names are built
 * first.
 */
#include "common/IniData.h"

#include "util/CfgValues.h"
#include "util/IniFile.h"

namespace {

constexpr LPCTSTR kUiCustomization = _T("UI Customization");

CString SectionName(LPCTSTR format, int n)
{
    // The formats are the program's own; only their one "%d" is filled.
    CString section(format);
    // The number is put in by text replacement, so the format never reaches a formatting call as a
    // variable. "Toolbar Bmp Configuration %d" with 2 becomes "Toolbar Bmp Configuration 2".
    CString number;
    number.Format(_T("%d"), n);
    section.Replace(_T("%d"), number);
    return section;
}

}  // namespace

BOOL CIniData::GetText(LPCTSTR section, LPCTSTR key, CString& out, bool log) const
{
    if (GetKeyValue(section, key, out))
        return TRUE;
    if (log)
        Log(3, CString(_T("Missing configuration value [")) + section + _T("] ") + key, __FILE__, __LINE__);
    return FALSE;
}

BOOL CIniData::IsFlagOn(LPCTSTR section, LPCTSTR key) const
{
    CString value;
    // Only exactly "Y" switches a flag on; "y", "1" and a missing value all mean off.
    return GetKeyValue(section, key, value) && value == _T("Y");
}

int CIniData::GetPowerManageAllow() const
{
    CString value;
    // A missing value is reported as -1, which a stored -1 cannot be told apart from.
    if (!GetText(_T("PowerManage"), _T("Allow"), value, true))
        return -1;
    return CIniFile::ParseInt(value);
}

int CIniData::GetVoiceMailNum() const
{
    CString value;
    if (!GetText(_T("Voice Mail"), _T("Number"), value, true))
        return -1;
    return CIniFile::ParseInt(value);
}

BOOL CIniData::SetVoiceMailNum(int count)
{
    if (SetKeyValue(_T("Voice Mail"), _T("Number"), count))
        return TRUE;
    Log(3, _T("SetVoiceMailNum failed"), __FILE__, __LINE__);
    return FALSE;
}

BOOL CIniData::GetNetConnectionStyle(CString& out) const
{
    return GetText(_T("UI Style"), _T("Net Connection Style"), out, true);
}

BOOL CIniData::GetDefaultSite(CString& out) const
{
    return GetText(_T("Hyper Link"), _T("Default Site"), out, true);
}

BOOL CIniData::GetOnlineHelpSite(CString& out) const
{
    return GetText(_T("Hyper Link"), _T("Online Support Site"), out, true);
}

BOOL CIniData::GetBrowserLogoName(CString& out) const
{
    return GetText(kUiCustomization, _T("Browser Logo"), out, true);
}

BOOL CIniData::GetPINMaxLen(int& out) const
{
    CString value;
    if (!GetText(kUiCustomization, _T("PIN Max Length"), value, true))
        return FALSE;
    // Reached only when the value exists, so otherwise the caller's preset length stays.
    out = CIniFile::ParseInt(value);
    return TRUE;
}

BOOL CIniData::GetLCDLogoName(CString& out) const
{
    return GetText(kUiCustomization, _T("LCD Logo Name"), out, true);
}

BOOL CIniData::GetMainWindowCaption(CString& out) const
{
    return GetText(kUiCustomization, _T("Main Window Caption"), out, true);
}

void CIniData::IsSystemSettingModifiable(int& out) const
{
    CString value;
    // The default is the reverse of IsFlagOn: only exactly "N" gives 0, and a missing value gives
    // 1.
    out = GetKeyValue(kUiCustomization, _T("System Setting Modification"), value) && value == _T("N") ? 0 : 1;
}

BOOL CIniData::IsSupportEmergencyMode() const { return IsFlagOn(kUiCustomization, _T("Support Emergency Mode")); }

BOOL CIniData::IsSupportMINLock() const
{
    return IsFlagOn(_T("Feature Customization"), _T("Support MIN Lock Feature"));
}

BOOL CIniData::GetAboutWelcomeText(CString& out) const
{
    // Read into a local first, because GetKeyValue may empty the string it is given. The caller's
    // text thus survives a missing key.
    CString value;
    if (!GetKeyValue(kUiCustomization, _T("AboutWin Welcome Text"), value))
        return FALSE;
    out = value;
    return TRUE;
}

BOOL CIniData::GetAboutLinkSite(CString& out) const
{
    // A local for the same reason as in GetAboutWelcomeText.
    CString value;
    if (!GetKeyValue(kUiCustomization, _T("AboutWin Link Site"), value))
        return FALSE;
    out = value;
    return TRUE;
}

BOOL CIniData::IsPowerDownOption() const { return IsFlagOn(kUiCustomization, _T("Power Down Option")); }

int CIniData::Get8BitCodePage() const { return GetInt(_T("Sms Setting"), _T("8Bit Code Page"), 0); }

BOOL CIniData::IsResendSMSSelectively() const { return IsFlagOn(_T("Sms Setting"), _T("Resend SMS Selectively")); }

BOOL CIniData::IsEntryEmptyName() const { return IsFlagOn(_T("Entry Empty Name"), _T("Empty Name")); }

BOOL CIniData::IsESNDisable() const { return IsFlagOn(_T("ESN Disable Name"), _T("ESN Disable")); }

BOOL CIniData::IsKVSupport() const { return IsFlagOn(_T("KV Support Name"), _T("KV Support")); }

BOOL CIniData::GetServiceNumbers(CString* numbers, int capacity, int& count) const
{
    CString value;
    if (!GetKeyValue(_T("Customer Service Number"), _T("Service Number"), value))
        return FALSE;
    const std::vector<CString> found = SplitServiceNumbers(value, kMaxServiceNumbers);
    for (int k = 0; k < static_cast<int>(found.size()); ++k) {
        // count is raised for each number stored and is not reset here, so the caller sets it to
        // its start value. With capacity 2 and three numbers found, two are stored, count grows by
        // 2 and the result is TRUE.
        if (numbers != nullptr && k < capacity) {
            numbers[k] = found[static_cast<size_t>(k)];
            ++count;
        }
    }
    return TRUE;
}

BOOL CIniData::GetCFSConfiguration(int n, CString& type, CString& regCode, CString& deregCode) const
{
    const CString section = SectionName(_T("Call Forwarding Item %d"), n);
    // The type is required and its absence ends the read. Each of the two codes may be missing on
    // its own.
    if (!GetKeyValue(section, _T("Call Forwarding Type"), type)) {
        Log(3, _T("GetCFSConfiguration::Get Forwarding Type () failed"), __FILE__, __LINE__);
        return FALSE;
    }
    if (!GetKeyValue(section, _T("Registration FC"), regCode)) {
        Log(3, _T("GetCFSConfiguration::Get Registration FC failed"), __FILE__, __LINE__);
        // Emptied so that the final test cannot take the caller's old text for a code that was
        // read.
        regCode.Empty();
    }
    if (!GetKeyValue(section, _T("De-registration FC"), deregCode)) {
        Log(3, _T("GetCFSConfiguration::Get De-registration FC failed"), __FILE__, __LINE__);
        deregCode.Empty();
    }
    // One code is enough: with only a registration code the result is TRUE. With neither it is
    // FALSE, although type has been filled.
    return !regCode.IsEmpty() || !deregCode.IsEmpty();
}

BOOL CIniData::GetBmpCfg(LPCTSTR sectionFormat, int n, BmpCfgInfo& info) const
{
    // Reset first, so keys that are missing below leave defaults and not values from an earlier
    // picture.
    info = BmpCfgInfo();
    if (sectionFormat == nullptr)
        return FALSE;
    const CString section = SectionName(sectionFormat, n);
    if (!GetKeyValue(section, _T("File Name"), info.strFileName)) {
        Log(3, _T("CIniData::GetBmpCfg Get File Name failed"), __FILE__, __LINE__);
        return FALSE;
    }
    CString value;
    // This switch is on for exactly "1", not for "Y" as in IsFlagOn. It must be read before the
    // colour, which depends on it.
    info.bTransparent = GetKeyValue(section, _T("Transparent"), value) && value == _T("1");

    CString red, green, blue;
    // The colour key is set only when transparency is on and all three parts are present, the
    // third under the key "Black". Otherwise it keeps its default.
    if (GetKeyValue(section, _T("Red"), red) && GetKeyValue(section, _T("Green"), green) &&
        GetKeyValue(section, _T("Black"), blue) && info.bTransparent) {
        info.crKey = CfgColourKey(red, green, blue);
    }
    if (!GetKeyValue(section, _T("Hyper Link"), info.strHyperLink))
        info.strHyperLink.Empty();

    CString a, b;
    // The first complete pair wins, so Top goes before Bottom when both are given. With Left and
    // Bottom only, the first test fails at Top, the second reads Left again and the anchor becomes
    // 1. The centre pair counts only when neither of the others is complete.
    if (GetKeyValue(section, _T("Left"), a) && GetKeyValue(section, _T("Top"), b)) {
        info.nAnchor = 0;
    } else if (GetKeyValue(section, _T("Left"), a) && GetKeyValue(section, _T("Bottom"), b)) {
        info.nAnchor = 1;
    } else if (GetKeyValue(section, _T("Center X"), a) && GetKeyValue(section, _T("Center Y"), b)) {
        info.nAnchor = 2;
    } else {
        // A picture without a complete position is still valid and keeps the default anchor and
        // coordinates.
        return TRUE;
    }
    // Whichever pair matched, a holds the horizontal value and b the vertical one.
    info.x = CIniFile::ParseInt(a);
    info.y = CIniFile::ParseInt(b);
    return TRUE;
}

BOOL CIniData::GetToolbarBmpCfg(int n, BmpCfgInfo& info) const
{
    return GetBmpCfg(_T("Toolbar Bmp Configuration %d"), n, info);
}

BOOL CIniData::GetCallDlgBmpCfg(int n, BmpCfgInfo& info) const
{
    return GetBmpCfg(_T("Calldlg Bmp Configuration %d"), n, info);
}

void CIniData::GetCallDlgHoldMsgRect(RECT& rect) const
{
    constexpr LPCTSTR section = _T("Calldlg Hold MESSAGE RECT");
    // Each side's present value serves as its own default, so the caller fills the rectangle
    // beforehand. With only Left = 10 in the file, 0, 0, 100, 50 becomes 10, 0, 100, 50.
    rect.left = GetInt(section, _T("Left"), rect.left);
    rect.top = GetInt(section, _T("Top"), rect.top);
    rect.right = GetInt(section, _T("Right"), rect.right);
    rect.bottom = GetInt(section, _T("Bottom"), rect.bottom);
}

BOOL CIniData::IsWebAddress(LPCTSTR address) { return IsCfgWebAddress(address); }
