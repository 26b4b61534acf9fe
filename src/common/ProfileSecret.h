// Keeps connection-profile passwords out of the INI files: they live in an owner-only
// file beside the INI file ("DataCardInfo.ini" -> "DataCardInfo.pwd"), never in the clear.
#pragma once

#include <win/win.h>

#include <utility>
#include <vector>

class CProfileSecret {
public:
    // iniPath: the INI file whose profiles the secrets belong to.
    explicit CProfileSecret(LPCTSTR iniPath);
    virtual ~CProfileSecret();

    // The stored value of a profile (names compare without regard to case).
    BOOL Get(LPCTSTR profile, CString& value) const;
    // Stores the value; an empty value removes the entry.
    BOOL Set(LPCTSTR profile, LPCTSTR value);
    BOOL Remove(LPCTSTR profile);

    const CString& GetPath() const { return m_path; }
    static CString PathFor(const CString& iniPath);

private:
    using Entries = std::vector<std::pair<CString, CString>>;
    Entries Load() const;
    BOOL Save(const Entries& entries) const;

    CString m_path;
};
