// Creating, renaming and removing the user's connection profiles, and
// choosing the default; the preset profiles are never changed here.
#pragma once

#include "common/DSDialProfile.h"
#include "dial/DialParam.h"

#include <win/win.h>

enum ProfileResult : DWORD {
    PROFILE_OK = 0,
    PROFILE_EMPTY_NAME,
    PROFILE_NAME_TOO_LONG,
    PROFILE_BAD_CHARACTER,   // one of \ / [ ], or a control character
    PROFILE_NAME_EXISTS,     // in either store, whatever the case
    PROFILE_RESERVED_NAME,   // a section of the files that is not a profile
    PROFILE_NOT_STORABLE,    // a text the code page cannot hold, or a line break in a value
    PROFILE_NOT_FOUND,
    PROFILE_PRESET,          // preset profiles are not changed
    PROFILE_WRITE_FAILED,
};

class CDialProfileEditor {
public:
    static constexpr int kMaxNameLength = 249;

    CDialProfileEditor(CDSDialProfile& user, CDSDialProfile& preset) : m_user(user), m_preset(preset) {}

    // Trims name; `renaming` is the profile the name may keep (its own).
    DWORD CheckName(CString& name, LPCTSTR renaming = nullptr);
    DWORD Create(CString name, const CDialParam& param);
    // Rewrites an existing user profile's keys.
    DWORD Update(LPCTSTR name, const CDialParam& param);
    DWORD Rename(LPCTSTR oldName, CString newName);
    DWORD Remove(LPCTSTR name);
    // The chosen store names the profile, the other store names none.
    DWORD SetDefault(LPCTSTR name);

private:
    DWORD Write(LPCTSTR name, const CDialParam& param);
    BOOL IsSection(LPCTSTR name) const;

    CDSDialProfile& m_user;
    CDSDialProfile& m_preset;
};
