// Access by section and key to an INI file in the executable's folder ("SysConfig.dat",
// "DataCardInfo.ini"): connection profiles, dial-up device names, the start-with-the-desktop
// entry.
#pragma once

#include <win/win.h>

#include <vector>

class CIniFile;

class CDSDialProfile {
public:
    // Units of a value read by GetKeyValue; values keep at most one unit less.
    static constexpr DWORD kKeyValueUnits = 260;
    // The name of the start-with-the-desktop entry.
    static constexpr LPCTSTR kAutoRunName = _T("KESTRO Data Card");

    CDSDialProfile();
    CDSDialProfile(const CDSDialProfile&) = delete;
    CDSDialProfile& operator=(const CDSDialProfile&) = delete;
    virtual ~CDSDialProfile();

    // FALSE only for a NULL name; the file need not exist.
    BOOL Init(LPCTSTR fileName);
    CString GetAppDir() const { return m_dir; }
    const CString& GetPath() const { return m_path; }

    // An empty value counts as missing. A profile's "Password" is kept in the owner-only
    // secret file beside the INI file, never in the INI file itself.
    BOOL GetKeyValue(LPCTSTR section, LPCTSTR key, CString& value) const;
    int GetIntKeyValue(LPCTSTR section, LPCTSTR key, int def) const;
    int GetInt(LPCTSTR section, LPCTSTR key, int def) const;
    BOOL SetKeyValue(LPCTSTR section, LPCTSTR key, LPCTSTR value);
    BOOL SetKeyValue(LPCTSTR section, LPCTSTR key, int value);
    BOOL DeleteSection(LPCTSTR section);

    BOOL GetDefaultProfile(CString& name) const;
    BOOL SetDefaultProfile(LPCTSTR name);

    // Every section with a non-empty "IP Dynamic", in file order.
    int LoadProfileList();
    BOOL IsProfileExist(LPCTSTR name) const;
    BOOL GetFirstProfile(CString& name) const;
    const std::vector<CString>& GetProfileList() const { return m_profiles; }

    // [ModemName] "ModemName_1", "ModemName_2", ... up to the first missing one, appended.
    BOOL GetAllModemName();
    const std::vector<CString>& GetModemNames() const { return m_modems; }

    // The start-with-the-desktop value of the Run key (the platform keeps it as the
    // desktop's per-user autostart entry).
    BOOL AddExeToAutoRun();
    BOOL DeleteExeFromAutoRun();
    // The file that holds that value.
    static CString GetAutoRunPath();

    static COLORREF StrToRGB(LPCTSTR text);
    // Reversible: the same call scrambles and unscrambles.
    static void ScramblePassword(LPCTSTR in, CString& out);

protected:
    static void Log(WORD level, const CString& text, const char* file, int line);

private:
    BOOL OpenFile(LPCTSTR fileName);
    static bool IsPasswordKey(LPCTSTR key);

    CIniFile* m_ini;
    CString m_path;
    CString m_dir;
    std::vector<CString> m_profiles;
    std::vector<CString> m_modems;
};

// Settings of [MainSet] in "DataCardInfo.ini" for the call and message modules.
int ReadMainSetDword(LPCTSTR key, DWORD& out);
// Copies the value into out (outUnits units including the NUL; 260 hold every value).
int ReadMainSetString(LPCTSTR key, LPTSTR out, size_t outUnits);
int ReadCardInfoInt(LPCTSTR section, LPCTSTR key, int def);
