/*
 * Reads and writes one INI file in the executable's folder by section and key, and fills lists of
 * connection profiles and modem names from it. Init sets the path and must come first; until then
 * reads give FALSE or the default and writes are refused. Passwords take their own way through
 * CProfileSecret, stored by section. The start-up entry is a value in the machine's Run key and
 * does not touch the INI file. The free functions at the end open "DataCardInfo.ini" anew for each
 * read.
 */
#include "common/DSDialProfile.h"

#include "common/ProfileSecret.h"
#include "common/SysInfo.h"
#include "util/CRCIniFile.h"
#include "util/CfgValues.h"
#include "util/IniFile.h"
#include "util/UTStringA.h"
#include "util/WriteLog.h"

#include <shell/runkey.h>

#include <cstdlib>
#include <cwchar>

namespace {

constexpr LPCTSTR kPasswordKey = _T("Password");
constexpr LPCTSTR kDataCardInfo = _T("DataCardInfo.ini");

constexpr LPCTSTR kRunKey = _T("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

}  // namespace

// The path stays empty until Init, and the key functions test for that before they touch a file.
CDSDialProfile::CDSDialProfile() : m_ini(nullptr), m_dir(CSysInfo::GetAppDir()) {}

CDSDialProfile::~CDSDialProfile()
{
    m_profiles.clear();
    // The object owns its reader, which is why the class cannot be copied.
    delete m_ini;
}

void CDSDialProfile::Log(WORD level, const CString& text, const char* file, int line)
{
    WriteLog(0, level, &text, file, line);
}

BOOL CDSDialProfile::Init(LPCTSTR fileName)
{
    if (fileName == nullptr)
        return FALSE;
    return OpenFile(fileName);
}

BOOL CDSDialProfile::OpenFile(LPCTSTR fileName)
{
    m_dir = CSysInfo::GetAppDir();
    // Folder and name are joined as they are, so the folder text must already end with a
    // separator.
    m_path = m_dir + fileName;
    // A second Init replaces the reader. The profile list follows the new file only at the next
    // LoadProfileList.
    delete m_ini;
    m_ini = new CIniFile(m_path);
    return TRUE;
}

bool CDSDialProfile::IsPasswordKey(LPCTSTR key)
{
    // INI keys ignore case, so "password" has to take the same way as "Password".
    return key != nullptr && CString(key).CompareNoCase(kPasswordKey) == 0;
}

BOOL CDSDialProfile::GetKeyValue(LPCTSTR section, LPCTSTR key, CString& value) const
{
    // A NULL section or key would make GetPrivateProfileString return a list of names instead of
    // one value. A call refused here leaves value untouched, while a later miss leaves it empty.
    if (m_path.IsEmpty() || section == nullptr || *section == 0 || key == nullptr || *key == 0)
        return FALSE;
    value.Empty();
    // If the secret file gives no answer, the search goes on in the INI file, so a password still
    // kept there is found.
    if (IsPasswordKey(key) && CProfileSecret(m_path).Get(section, value))
        return !value.IsEmpty();
    // Longer values are cut to 259 characters and the closing NUL.
    TCHAR buf[kKeyValueUnits] = {};
    GetPrivateProfileString(section, key, _T(""), buf, kKeyValueUnits, m_path);
    buf[kKeyValueUnits - 1] = 0;
    value = buf;
    return !value.IsEmpty();
}

int CDSDialProfile::GetIntKeyValue(LPCTSTR section, LPCTSTR key, int def) const
{
    CString value;
    // The default stands in for a missing or empty value only; any other text goes to ParseInt.
    if (!GetKeyValue(section, key, value))
        return def;
    return CIniFile::ParseInt(value);
}

int CDSDialProfile::GetInt(LPCTSTR section, LPCTSTR key, int def) const
{
    // Asks the reader made by Init and not GetKeyValue, so the password path plays no part here.
    if (m_ini == nullptr)
        return def;
    return m_ini->GetInt(section, key, def);
}

BOOL CDSDialProfile::SetKeyValue(LPCTSTR section, LPCTSTR key, LPCTSTR value)
{
    if (m_path.IsEmpty() || section == nullptr || *section == 0 || key == nullptr || *key == 0)
        return FALSE;
    CCRCIniFile file(m_path);
    if (IsPasswordKey(key)) {
        // The secret is stored first. If that fails, the function leaves before a copy in the INI
        // file is touched, and that copy can still be read.
        if (!CProfileSecret(m_path).Set(section, value))
            return FALSE;
        // A password left in the INI file by an older version goes.
        TCHAR buf[4] = {};
        // Four units are enough, since only the presence of text counts. Writing a null value then
        // deletes the key.
        if (GetPrivateProfileString(section, key, _T(""), buf, 4, m_path) > 0)
            file.WriteString(section, key, nullptr);
        return TRUE;
    }
    // NULL is written as an empty value, because passing it on would delete the key. GetKeyValue
    // reports both as missing.
    return file.WriteString(section, key, value != nullptr ? value : _T(""));
}

BOOL CDSDialProfile::SetKeyValue(LPCTSTR section, LPCTSTR key, int value)
{
    CString text;
    text.Format(_T("%d"), value);
    // Numbers go through the text overload, so the same checks and the password rule hold for
    // them.
    return SetKeyValue(section, key, static_cast<LPCTSTR>(text));
}

BOOL CDSDialProfile::DeleteSection(LPCTSTR section)
{
    if (m_path.IsEmpty() || section == nullptr || *section == 0)
        return FALSE;
    // The password goes with its section; otherwise a new profile of the same name would pick up
    // the old one.
    CProfileSecret(m_path).Remove(section);
    return CCRCIniFile(m_path).DeleteSection(section);
}

BOOL CDSDialProfile::GetDefaultProfile(CString& name) const
{
    return GetKeyValue(_T("Profiles"), _T("Default"), name);
}

BOOL CDSDialProfile::SetDefaultProfile(LPCTSTR name)
{
    return SetKeyValue(_T("Profiles"), _T("Default"), name);
}

int CDSDialProfile::LoadProfileList()
{
    // The list always follows the file: a file without sections lists no profiles.
    m_profiles.clear();
    if (m_path.IsEmpty())
        return 0;
    for (const CString& name : CIniFile::ReadSectionNames(m_path)) {
        CString value;
        // Only the presence of this value counts; it marks a section as a profile and keeps
        // sections of plain settings out of the list.
        if (GetKeyValue(name, _T("IP Dynamic"), value))
            m_profiles.push_back(name);
    }
    return static_cast<int>(m_profiles.size());
}

// Looks in the list from the last LoadProfileList and not in the file.
BOOL CDSDialProfile::IsProfileExist(LPCTSTR name) const
{
    if (name == nullptr)
        return FALSE;
    // Section names are one name whatever their case, so "Work" and "work" are one profile.
    for (const CString& p : m_profiles)
        if (p.CompareNoCase(name) == 0)
            return TRUE;
    return FALSE;
}

BOOL CDSDialProfile::GetFirstProfile(CString& name) const
{
    if (m_profiles.empty())
        return FALSE;
    name = m_profiles.front();
    return TRUE;
}

BOOL CDSDialProfile::GetAllModemName()
{
    if (m_path.IsEmpty())
        return FALSE;
    // Counting starts at 1 and stops at the first gap: with ModemName_1 and ModemName_3 in the
    // file, only the first is added. Finding none still gives TRUE.
    for (int n = 1;; ++n) {
        CString key;
        key.Format(_T("%s%d"), _T("ModemName_"), n);
        CString value;
        if (!GetKeyValue(_T("ModemName"), key, value))
            break;
        m_modems.push_back(value);
    }
    return TRUE;
}

CString CDSDialProfile::GetAutoRunPath()
{
    return RegRunValuePath(kAutoRunName);
}

BOOL CDSDialProfile::AddExeToAutoRun()
{
    HKEY key = nullptr;
    // Opening fails for a missing key as well as for refused access; creating the key is the
    // second try in both cases.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        WriteLog(LOG_MOD_DIAL, LOG_ERROR, CString(_T("Call RegOpenKeyEx() Failed")), __FILE__, __LINE__);
        DWORD disposition = 0;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           &key, &disposition) != ERROR_SUCCESS) {
            WriteLog(LOG_MOD_DIAL, LOG_ERROR, CString(_T("Creating Autorun Path Failed")), __FILE__, __LINE__);
            return FALSE;
        }
    }
    // The quotes keep a path with spaces together as one program name.
    const CString value = _T("\"") + CSysInfo::GetAppDir() + GetExecutableName() + _T("\"");
    // The registry wants the size in bytes with the NUL counted: 10 characters make 11 *
    // sizeof(TCHAR).
    const DWORD size = static_cast<DWORD>((value.GetLength() + 1) * sizeof(TCHAR));
    const LONG err = RegSetValueEx(key, kAutoRunName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()), size);
    RegCloseKey(key);
    if (err != ERROR_SUCCESS) {
        WriteLog(LOG_MOD_DIAL, LOG_ERROR, CString(_T("Write register for AutoRun Faild.")), __FILE__, __LINE__);
        return FALSE;
    }
    return TRUE;
}

BOOL CDSDialProfile::DeleteExeFromAutoRun()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        WriteLog(LOG_MOD_DIAL, LOG_ERROR, CString(_T("Call RegOpenKeyEx() Failed")), __FILE__, __LINE__);
        return FALSE;
    }
    const LONG err = RegDeleteValue(key, kAutoRunName);
    RegCloseKey(key);
    // A value that is already gone is the wanted result, so it counts as success.
    if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND) {
        WriteLog(LOG_MOD_DIAL, LOG_ERROR, CString(_T("Call RegDeleteValue() Failed")), __FILE__, __LINE__);
        return FALSE;
    }
    return TRUE;
}

COLORREF CDSDialProfile::StrToRGB(LPCTSTR text)
{
    CString s(text);
    CString parts[3];
    // The last part is what follows the second comma; with fewer commas the leading parts stay empty.
    const int first = s.Find(_T(','));
    // Short texts fill the parts from the right: "10,20,30" gives 10, 20 and 30, "20,30" gives an
    // empty first part, and "30" fills only the last.
    if (first < 0) {
        parts[2] = s;
    } else {
        const int second = s.Find(_T(','), first + 1);
        if (second < 0) {
            parts[1] = s.Left(first);
            parts[2] = s.Mid(first + 1);
        } else {
            parts[0] = s.Left(first);
            parts[1] = s.Mid(first + 1, second - first - 1);
            parts[2] = s.Mid(second + 1);
        }
    }
    return CfgColourKey(parts[0], parts[1], parts[2]);
}

void CDSDialProfile::ScramblePassword(LPCTSTR in, CString& out)
{
    // A private-use unit: typed text never turns into NUL, a line break or a quote.
    constexpr wchar_t kKey = 0xF8C3;
    // Collected apart from out, so in may point into out's own text. XOR with the same key undoes
    // itself: 0x0041 becomes 0xF882, and 0xF882 becomes 0x0041 again.
    CString result;
    if (in != nullptr)
        for (const wchar_t* p = in; *p != 0; ++p)
            result += static_cast<wchar_t>(*p ^ kKey);
    out = result;
}

int ReadMainSetDword(LPCTSTR key, DWORD& out)
{
    CDSDialProfile profile;
    profile.Init(kDataCardInfo);
    CString value;
    // On -1 out keeps its value, so the caller can set a default beforehand.
    if (!profile.GetKeyValue(_T("MainSet"), key, value))
        return -1;
    out = static_cast<DWORD>(CIniFile::ParseInt(value));
    return 1;
}

int ReadMainSetString(LPCTSTR key, LPTSTR out, size_t outUnits)
{
    if (out == nullptr || outUnits == 0)
        return -1;
    CDSDialProfile profile;
    profile.Init(kDataCardInfo);
    CString value;
    if (!profile.GetKeyValue(_T("MainSet"), key, value))
        return -1;
    // One unit is kept for the NUL: with outUnits 4, "abcdef" is cut to "abc" and the result is
    // still 1.
    const size_t n = static_cast<size_t>(value.GetLength()) < outUnits - 1 ? value.GetLength() : outUnits - 1;
    std::wmemcpy(out, value.GetString(), n);
    out[n] = 0;
    return 1;
}

int ReadCardInfoInt(LPCTSTR section, LPCTSTR key, int def)
{
    CDSDialProfile profile;
    profile.Init(kDataCardInfo);
    return profile.GetIntKeyValue(section, key, def);
}
