// An INI file guarded by a CRC-32 stored in "sysmagic.dat" beside the executable.
#pragma once

#include "util/IniFile.h"

class CCRCIniFile {
public:
    explicit CCRCIniFile(LPCTSTR path);
    virtual ~CCRCIniFile();

    CString& GetString(CString& out, LPCTSTR section, LPCTSTR key, LPCTSTR def) const;
    BOOL IsValid() const;
    // Why IsValid fails, naming the file and the check ("" when it passes).
    CString GetCheckFailure() const;

    // Writes go through here so that a file that passed its check still passes after the
    // program's own change: the stored value follows the new contents.
    BOOL WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR value);
    BOOL DeleteSection(LPCTSTR section);

    DWORD BeginSections() { return m_ini.BeginSections(); }
    BOOL IsSectionEnd() { return m_ini.IsSectionEnd(); }
    LPCTSTR NextSection() { return m_ini.NextSection(); }
    CString& GetSection(CString& out) const { return m_ini.GetSection(out); }
    CString& GetPath(CString& out) const;

    // Path of the file that holds the stored values.
    static CString GetMagicPath();

private:
    enum class Guard { Off, Unguarded, Intact, Broken };
    Guard CheckGuard() const;
    void StoreCurrentCRC() const;

    CIniFile m_ini;
};
