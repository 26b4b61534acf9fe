// Reader of one INI file through the private-profile routines.
#pragma once

#include <win/win.h>

#include <vector>

class CIniFile {
public:
    // Units of a text read; values keep at most one unit less.
    static constexpr DWORD kValueUnits = 1024;
    // Initial size of the section-name list; it grows when the file holds more names.
    static constexpr DWORD kSectionUnits = 4096;

    explicit CIniFile(LPCTSTR path);
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;
    virtual ~CIniFile();

    CString& GetString(CString& out, LPCTSTR section, LPCTSTR key, LPCTSTR def) const;
    int GetInt(LPCTSTR section, LPCTSTR key, int def) const;
    CString& GetFileName(CString& out) const;
    const CString& GetPath() const { return m_path; }

    // Section walk: BeginSections, then while !IsSectionEnd(): GetSection, work, NextSection.
    DWORD BeginSections();
    BOOL IsSectionEnd();
    LPCTSTR NextSection();
    CString& GetSection(CString& out) const;

    // Signed decimal as the configuration files write it: leading blanks, optional sign,
    // digits up to the first other character; clamped to the int range.
    static int ParseInt(LPCTSTR text);
    // Bare file name of a path: the text after its last path separator.
    static CString FileNameOf(const CString& path);
    // Every section name of a file, in file order (the list is not cut at a fixed size).
    static std::vector<CString> ReadSectionNames(LPCTSTR path);

private:
    void FreeSections();

    CString m_path;
    TCHAR* m_sections;
    TCHAR* m_current;
};
