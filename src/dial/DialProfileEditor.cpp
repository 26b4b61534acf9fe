/*
 * Checks profile names and values, then writes them as INI sections, one section per profile, into
 * the user store. The public operations reload both stores' profile lists before they look up a
 * name, so they judge by the current lists. A name found in the preset store is refused for
 * changes, while the default may lie in either store. Create, Update and Rename share Write for
 * the key layout, and Rename reads that layout back, so a change to one needs the same change in
 * the other.
 */
#include "dial/DialProfileEditor.h"

#include "util/IniFile.h"

namespace {

// The conversion gets no output buffer: it only measures the text and reports whether a character
// had to be replaced by the code page's default.
bool Storable(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < 0x20) return false;  // a line break would split the INI line
    // A length of 0 would make the conversion fail, so empty text is accepted before it.
    if (text.IsEmpty()) return true;
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, &usedDefault);
    return n > 0 && !usedDefault;
}

CString Num(long v) {
    CString s;
    s.Format(_T("%ld"), v);
    return s;
}

}  // namespace

BOOL CDialProfileEditor::IsSection(LPCTSTR name) const {
    for (const CDSDialProfile* store : {&m_user, &m_preset})
        for (const CString& s : CIniFile::ReadSectionNames(store->GetPath()))
            if (s.CompareNoCase(name) == 0) return TRUE;
    return FALSE;
}

// Trims the caller's string in place, so the caller goes on with the trimmed name. The profile
// lists are asked before the raw sections, which lets a clash with a profile be told apart from a
// clash with a settings section.
DWORD CDialProfileEditor::CheckName(CString& name, LPCTSTR renaming) {
    name.Trim();
    if (name.IsEmpty()) return PROFILE_EMPTY_NAME;
    if (name.GetLength() > kMaxNameLength) return PROFILE_NAME_TOO_LONG;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] < 0x20 || name[i] == '\\' || name[i] == '/' || name[i] == '[' || name[i] == ']')
            return PROFILE_BAD_CHARACTER;
    if (!Storable(name)) return PROFILE_NOT_STORABLE;
    m_user.LoadProfileList();
    m_preset.LoadProfileList();
    // Renaming "Office" to "OFFICE" meets its own entry; without this exemption it would be
    // refused as existing.
    bool own = renaming != nullptr && name.CompareNoCase(renaming) == 0;
    if (!own && (m_user.IsProfileExist(name) || m_preset.IsProfileExist(name))) return PROFILE_NAME_EXISTS;
    // "Profiles" and the settings sections would share their section with the profile.
    if (!own && (name.CompareNoCase(_T("Profiles")) == 0 || IsSection(name))) return PROFILE_RESERVED_NAME;
    return PROFILE_OK;
}

DWORD CDialProfileEditor::Write(LPCTSTR name, const CDialParam& p) {
    // Checked before the first key is written, so a refused text leaves the store as it was.
    for (const CString* t : {&p.m_strNumber, &p.m_strUser, &p.m_strPassword})
        if (!Storable(*t)) return PROFILE_NOT_STORABLE;
    CString scrambled;
    CDSDialProfile::ScramblePassword(p.m_strPassword, scrambled);
    bool dnsStatic = p.m_dwDNSDyn != 0, winsStatic = p.m_dwWINSDyn != 0;
    // The high half marks a primary address, the low half a secondary one: primary alone gives
    // 65536, secondary alone 1, both 65537. A static setting with no address is stored as 0, the
    // same as dynamic.
    DWORD dnsDyn = dnsStatic ? (p.m_dwDNS1 ? 0x10000u : 0u) + (p.m_dwDNS2 ? 1u : 0u) : 0;
    DWORD winsDyn = winsStatic ? (p.m_dwWINS1 ? 0x10000u : 0u) + (p.m_dwWINS2 ? 1u : 0u) : 0;
    bool ok = m_user.SetKeyValue(name, _T("Apn"), _T(""));
    // Addresses are stored as signed decimals: 0xC0A80001 becomes -1062731775, and the cast to
    // DWORD in Rename restores the bits. After the first failed write ok stays false and the
    // remaining keys are skipped.
    if (p.m_dwIPDyn == 1) ok = ok && m_user.SetKeyValue(name, _T("IP"), Num(static_cast<long>(static_cast<int32_t>(p.m_dwIP))));
    ok = ok && m_user.SetKeyValue(name, _T("IP Dynamic"), Num(p.m_dwIPDyn == 1 ? 1 : 0)) &&
         m_user.SetKeyValue(name, _T("Number"), p.m_strNumber.Left(128)) &&
         m_user.SetKeyValue(name, _T("User"), p.m_strUser.Left(256)) &&
         m_user.SetKeyValue(name, _T("Password"), scrambled.Left(256)) &&
         m_user.SetKeyValue(name, _T("Authentication protocol"), Num(p.m_dwAuth == 1 ? 1 : 0));
    if (dnsStatic && p.m_dwDNS1) ok = ok && m_user.SetKeyValue(name, _T("Dns Primary"), Num(static_cast<int32_t>(p.m_dwDNS1)));
    if (dnsStatic && p.m_dwDNS2) ok = ok && m_user.SetKeyValue(name, _T("Dns Second"), Num(static_cast<int32_t>(p.m_dwDNS2)));
    ok = ok && m_user.SetKeyValue(name, _T("Dns Dynamic"), Num(static_cast<long>(dnsDyn)));
    if (winsStatic && p.m_dwWINS1) ok = ok && m_user.SetKeyValue(name, _T("Wins Primary"), Num(static_cast<int32_t>(p.m_dwWINS1)));
    if (winsStatic && p.m_dwWINS2) ok = ok && m_user.SetKeyValue(name, _T("Wins Second"), Num(static_cast<int32_t>(p.m_dwWINS2)));
    ok = ok && m_user.SetKeyValue(name, _T("Wins Dynamic"), Num(static_cast<long>(winsDyn)));
    return ok ? PROFILE_OK : PROFILE_WRITE_FAILED;
}

DWORD CDialProfileEditor::Create(CString name, const CDialParam& param) {
    if (DWORD r = CheckName(name)) return r;
    DWORD r = Write(name, param);
    // Removes a half-written section; CheckName has made sure that no earlier section of this name
    // existed.
    if (r != PROFILE_OK) m_user.DeleteSection(name);
    return r;
}

DWORD CDialProfileEditor::Update(LPCTSTR name, const CDialParam& param) {
    m_user.LoadProfileList();
    m_preset.LoadProfileList();
    if (m_preset.IsProfileExist(name)) return PROFILE_PRESET;
    if (!m_user.IsProfileExist(name)) return PROFILE_NOT_FOUND;
    return Write(name, param);
}

DWORD CDialProfileEditor::Rename(LPCTSTR oldName, CString newName) {
    m_user.LoadProfileList();
    m_preset.LoadProfileList();
    if (m_preset.IsProfileExist(oldName)) return PROFILE_PRESET;
    if (!m_user.IsProfileExist(oldName)) return PROFILE_NOT_FOUND;
    if (DWORD r = CheckName(newName, oldName)) return r;
    // The keys as stored, read back through the same rules.
    CDialParam p;
    // A missing key reads as 0.
    auto num = [&](LPCTSTR key) { return static_cast<DWORD>(m_user.GetIntKeyValue(oldName, key, 0)); };
    p.m_dwIPDyn = num(_T("IP Dynamic"));
    p.m_dwIP = num(_T("IP"));
    m_user.GetKeyValue(oldName, _T("Number"), p.m_strNumber);
    m_user.GetKeyValue(oldName, _T("User"), p.m_strUser);
    CString stored;
    m_user.GetKeyValue(oldName, _T("Password"), stored);
    // Relies on ScramblePassword undoing itself: Write scrambles the plain text again under the
    // new name.
    CDSDialProfile::ScramblePassword(stored, p.m_strPassword);
    p.m_dwAuth = num(_T("Authentication protocol"));
    p.m_dwDNSDyn = num(_T("Dns Dynamic"));
    // An address is read only if its half of the flag is 1: with 65536 the primary is read and the
    // secondary stays 0.
    p.m_dwDNS1 = (p.m_dwDNSDyn >> 16) == 1 ? num(_T("Dns Primary")) : 0;
    p.m_dwDNS2 = (p.m_dwDNSDyn & 0xFFFF) == 1 ? num(_T("Dns Second")) : 0;
    p.m_dwWINSDyn = num(_T("Wins Dynamic"));
    p.m_dwWINS1 = (p.m_dwWINSDyn >> 16) == 1 ? num(_T("Wins Primary")) : 0;
    p.m_dwWINS2 = (p.m_dwWINSDyn & 0xFFFF) == 1 ? num(_T("Wins Second")) : 0;
    CString def;
    bool wasDefault = m_user.GetDefaultProfile(def) && def.CompareNoCase(oldName) == 0;
    CString old(oldName);
    // An unchanged name skips the rewrite. The old section goes first because names that differ
    // only in case can mean the same section, and a later delete would take the new keys with it.
    if (old.CompareNoCase(newName) != 0 || old != newName) {
        m_user.DeleteSection(old);
        if (DWORD r = Write(newName, p)) return r;
    }
    // "Default" follows the profile to its new name.
    if (wasDefault && !m_user.SetDefaultProfile(newName)) return PROFILE_WRITE_FAILED;
    return PROFILE_OK;
}

DWORD CDialProfileEditor::Remove(LPCTSTR name) {
    m_user.LoadProfileList();
    m_preset.LoadProfileList();
    if (m_preset.IsProfileExist(name)) return PROFILE_PRESET;
    if (!m_user.IsProfileExist(name)) return PROFILE_NOT_FOUND;
    CString def;
    bool wasDefault = m_user.GetDefaultProfile(def) && def.CompareNoCase(name) == 0;
    if (!m_user.DeleteSection(name)) return PROFILE_WRITE_FAILED;
    // Otherwise the store would go on naming a profile that is gone.
    if (wasDefault) m_user.SetDefaultProfile(_T(""));
    return PROFILE_OK;
}

// A name present in both stores counts as preset. The other store's default is cleared only after
// the chosen one is set, so a failure of the first write leaves the other untouched.
DWORD CDialProfileEditor::SetDefault(LPCTSTR name) {
    m_user.LoadProfileList();
    m_preset.LoadProfileList();
    bool preset = m_preset.IsProfileExist(name);
    if (!preset && !m_user.IsProfileExist(name)) return PROFILE_NOT_FOUND;
    CDSDialProfile& chosen = preset ? m_preset : m_user;
    CDSDialProfile& other = preset ? m_user : m_preset;
    if (!chosen.SetDefaultProfile(name) || !other.SetDefaultProfile(_T(""))) return PROFILE_WRITE_FAILED;
    return PROFILE_OK;
}
