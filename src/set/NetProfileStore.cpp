/*
 * Reads, writes and renames dial-up profiles, each kept as one section of a settings file, and
 * checks the names users give them. Other settings share those files, so a section counts as a
 * profile only if it has the "IP Dynamic" key; Read, Rename and the name check all rely on that
 * mark. Addresses are stored as signed decimal text, and the DNS and WINS servers as a combined
 * flag value plus up to two addresses. Passwords pass through ScramblePassword on the way in and
 * out, and the working copies are overwritten after use.
 */
#include "set/NetProfileStore.h"

#include "util/IniFile.h"
#include "util/WriteLog.h"

#include <cwctype>

namespace {

constexpr LPCTSTR kKeyApn = _T("Apn");
constexpr LPCTSTR kKeyIP = _T("IP");
constexpr LPCTSTR kKeyIPDynamic = _T("IP Dynamic");
constexpr LPCTSTR kKeyNumber = _T("Number");
constexpr LPCTSTR kKeyUser = _T("User");
constexpr LPCTSTR kKeyPassword = _T("Password");
constexpr LPCTSTR kKeyAuth = _T("Authentication protocol");
constexpr LPCTSTR kKeyDnsPrimary = _T("Dns Primary");
constexpr LPCTSTR kKeyDnsSecond = _T("Dns Second");
constexpr LPCTSTR kKeyDnsDynamic = _T("Dns Dynamic");
constexpr LPCTSTR kKeyWinsPrimary = _T("Wins Primary");
constexpr LPCTSTR kKeyWinsSecond = _T("Wins Second");
constexpr LPCTSTR kKeyWinsDynamic = _T("Wins Dynamic");

// Sections the program keeps in the two files, present or not yet written.
constexpr LPCTSTR kSettingsSections[] = {
    _T("Profiles"), _T("MainSet"), _T("UISet"), _T("PowerManage"), _T("Voice Mail"),
    _T("QVIDS_PRODUCT_VERSION"), _T("ModuleCtrl"), _T("UI Style"), _T("Hyper Link"),
    _T("UI Customization"), _T("Feature Customization"), _T("Sms Setting"), _T("Entry Empty Name"),
    _T("ESN Disable Name"), _T("KV Support Name"), _T("Customer Service Number"),
    _T("Calldlg Hold MESSAGE RECT"), _T("ModemName"), _T("RussianLanguage"),
};
// Numbered settings sections: the prefix and then digits.
constexpr LPCTSTR kNumberedSections[] = {
    _T("Call Forwarding Item "), _T("Toolbar Bmp Configuration "), _T("Calldlg Bmp Configuration "),
};

void Log(WORD level, LPCTSTR text, const char* file, int line)
{
    WriteLog(LOG_MOD_DIAL, level, CString(text), file, line);
}

// Write stores this key for every profile, whatever its IP mode, so its presence marks the section
// even when the value is 0.
BOOL IsProfileSection(const CDSDialProfile& store, LPCTSTR name)
{
    CString value;
    return store.GetKeyValue(name, kKeyIPDynamic, value);
}

DWORD ReadAddress(const CDSDialProfile& store, LPCTSTR name, LPCTSTR key)
{
    // Stored signed; the same 32 bits come back.
    return static_cast<DWORD>(store.GetIntKeyValue(name, key, 0));
}

// "Dns Dynamic" / "Wins Dynamic": 65536 for a stored primary plus 1 for a stored secondary.
void ReadServers(const CDSDialProfile& store, LPCTSTR name, LPCTSTR dynKey, LPCTSTR key1, LPCTSTR key2,
                 int& mode, BOOL& has1, DWORD& addr1, BOOL& has2, DWORD& addr2)
{
    // The high and low halves are tested separately: 65537 means both addresses, 65536 only the
    // primary, 1 only the secondary. An address whose flag is not set is returned as 0, even if an
    // old key for it is still in the file.
    const DWORD dyn = static_cast<DWORD>(store.GetIntKeyValue(name, dynKey, 0));
    mode = dyn != 0 ? 1 : 0;
    has1 = dyn != 0 && (dyn >> 16) == 1;
    has2 = dyn != 0 && (dyn & 0xFFFF) == 1;
    addr1 = has1 ? ReadAddress(store, name, key1) : 0;
    addr2 = has2 ? ReadAddress(store, name, key2) : 0;
}

// Addresses are written only when they are in use, and old address keys are not removed; the flag
// value tells the reader to ignore them. Mode 1 with neither address gives 0, which reads back as
// mode 0.
BOOL WriteServers(CDSDialProfile& store, LPCTSTR name, LPCTSTR dynKey, LPCTSTR key1, LPCTSTR key2, int mode,
                  BOOL has1, DWORD addr1, BOOL has2, DWORD addr2)
{
    BOOL ok = TRUE;
    long dyn = 0;
    if (mode == 1) {
        if (has1) {
            // The store call stands to the left of && so that it runs even after an earlier key
            // has failed. Swapping the two would skip the remaining keys.
            ok = store.SetKeyValue(name, key1, CNetProfileStore::AddressText(addr1)) && ok;
            dyn += 65536;
        }
        if (has2) {
            ok = store.SetKeyValue(name, key2, CNetProfileStore::AddressText(addr2)) && ok;
            dyn += 1;
        }
    }
    CString text;
    text.Format(_T("%ld"), dyn);
    return store.SetKeyValue(name, dynKey, text) && ok;
}

BOOL IsNumberedSection(const CString& name)
{
    for (LPCTSTR prefix : kNumberedSections) {
        const int n = static_cast<int>(std::wcslen(prefix));
        // The name must be longer than the prefix: "Call Forwarding Item 3" matches, while the
        // bare prefix or "Call Forwarding Item 3a" does not.
        if (name.GetLength() <= n || name.Left(n).CompareNoCase(prefix) != 0)
            continue;
        BOOL digits = TRUE;
        for (int i = n; i < name.GetLength(); ++i)
            if (!std::iswdigit(static_cast<wint_t>(name[i])))
                digits = FALSE;
        if (digits)
            return TRUE;
    }
    return FALSE;
}

// Catches sections that are in the file but not in the fixed list. Existing profiles are passed
// over, so a name already used by a profile is not reported as reserved.
BOOL IsOtherSection(const CDSDialProfile& store, LPCTSTR name)
{
    if (store.GetPath().IsEmpty())
        return FALSE;
    for (const CString& section : CIniFile::ReadSectionNames(store.GetPath()))
        if (section.CompareNoCase(name) == 0 && !IsProfileSection(store, section))
            return TRUE;
    return FALSE;
}

}  // namespace

// The characters are overwritten first because emptying a string only lets go of its buffer and
// need not clear it.
void NetProfile::WipePassword()
{
    for (int i = 0; i < strPassword.GetLength(); ++i)
        strPassword.SetAt(i, L'\0');
    strPassword.Empty();
}

// Goes through a signed 32-bit value, so 0xC0A80001 is written as -1062731775. ReadAddress casts
// that back to the same bits.
CString CNetProfileStore::AddressText(DWORD address)
{
    CString text;
    text.Format(_T("%ld"), static_cast<long>(static_cast<int32_t>(address)));
    return text;
}

BOOL CNetProfileStore::IsReservedName(LPCTSTR name, const CDSDialProfile& user, const CDSDialProfile& preset)
{
    if (name == nullptr)
        return FALSE;
    const CString text(name);
    for (LPCTSTR section : kSettingsSections)
        if (text.CompareNoCase(section) == 0)
            return TRUE;
    if (IsNumberedSection(text))
        return TRUE;
    return IsOtherSection(user, name) || IsOtherSection(preset, name);
}

CNetProfileStore::NameCheck CNetProfileStore::CheckName(CString& name, const CDSDialProfile& user,
                                                         const CDSDialProfile& preset)
{
    // Trims the caller's own string, so the name that was checked is also the one the caller goes
    // on to store. A name of blanks only ends up empty.
    name.Trim();
    if (name.IsEmpty())
        return NAME_EMPTY;
    // Square brackets delimit the section line of an INI file, so a name containing them could not
    // be read back reliably.
    if (name.FindOneOf(_T("\\/[]")) >= 0)
        return NAME_BAD_CHARACTER;
    // A control character would break the section line of the file.
    for (int i = 0; i < name.GetLength(); ++i)
        if (static_cast<unsigned>(name[i]) < 0x20 || name[i] == 0x7F)
            return NAME_BAD_CHARACTER;
    if (IsReservedName(name, user, preset))
        return NAME_RESERVED;
    return NAME_OK;
}

BOOL CNetProfileStore::Read(const CDSDialProfile& store, LPCTSTR name, NetProfile& out)
{
    // Wiped before the assignment, which would otherwise drop the old password without overwriting
    // it. After a failed read the caller therefore holds a default profile, not the previous one.
    out.WipePassword();
    out = NetProfile();
    if (name == nullptr || *name == 0 || !IsProfileSection(store, name))
        return FALSE;
    CString auth;
    // A missing key is kept apart from a stored 0 by its own value, which a plain default of 0
    // would hide.
    out.nAuthMode = store.GetKeyValue(name, kKeyAuth, auth) ? CIniFile::ParseInt(auth) : kMissingAuthMode;
    out.nIpMode = store.GetIntKeyValue(name, kKeyIPDynamic, 0) == 1 ? 1 : 0;
    out.dwIP = out.nIpMode == 1 ? ReadAddress(store, name, kKeyIP) : 0;
    store.GetKeyValue(name, kKeyNumber, out.strNumber);
    store.GetKeyValue(name, kKeyUser, out.strUser);
    CString stored;
    store.GetKeyValue(name, kKeyPassword, stored);
    // The same routine is used for both directions: here it turns the stored text back into the
    // password, and in Write it does the reverse.
    CDSDialProfile::ScramblePassword(stored, out.strPassword);
    for (int i = 0; i < stored.GetLength(); ++i)
        stored.SetAt(i, L'\0');
    ReadServers(store, name, kKeyDnsDynamic, kKeyDnsPrimary, kKeyDnsSecond, out.nDnsMode, out.bDns1, out.dwDns1,
                out.bDns2, out.dwDns2);
    ReadServers(store, name, kKeyWinsDynamic, kKeyWinsPrimary, kKeyWinsSecond, out.nWinsMode, out.bWins1,
                out.dwWins1, out.bWins2, out.dwWins2);
    return TRUE;
}

// Tries every key even after one has failed and returns FALSE if any was not written, so a failed
// call can leave a partly written section.
BOOL CNetProfileStore::Write(CDSDialProfile& store, LPCTSTR name, const NetProfile& p)
{
    if (name == nullptr || *name == 0)
        return FALSE;
    BOOL ok = store.SetKeyValue(name, kKeyApn, _T(""));
    // In the other mode an older "IP" key may remain; Read ignores it and returns 0.
    if (p.nIpMode == 1)
        ok = store.SetKeyValue(name, kKeyIP, AddressText(p.dwIP)) && ok;
    ok = store.SetKeyValue(name, kKeyIPDynamic, p.nIpMode == 1 ? 1 : 0) && ok;
    // Longer texts are cut to the limit without an error, here and for the user name and the
    // password.
    ok = store.SetKeyValue(name, kKeyNumber, p.strNumber.Left(kMaxNumberLength)) && ok;
    ok = store.SetKeyValue(name, kKeyUser, p.strUser.Left(kMaxUserLength)) && ok;
    CString scrambled;
    CDSDialProfile::ScramblePassword(p.strPassword.Left(kMaxPasswordLength), scrambled);
    ok = store.SetKeyValue(name, kKeyPassword, scrambled) && ok;
    for (int i = 0; i < scrambled.GetLength(); ++i)
        scrambled.SetAt(i, L'\0');
    // Only 1 is stored as 1; any other mode becomes 0.
    ok = store.SetKeyValue(name, kKeyAuth, p.nAuthMode == 1 ? 1 : 0) && ok;
    ok = WriteServers(store, name, kKeyDnsDynamic, kKeyDnsPrimary, kKeyDnsSecond, p.nDnsMode, p.bDns1, p.dwDns1,
                      p.bDns2, p.dwDns2) && ok;
    ok = WriteServers(store, name, kKeyWinsDynamic, kKeyWinsPrimary, kKeyWinsSecond, p.nWinsMode, p.bWins1,
                      p.dwWins1, p.bWins2, p.dwWins2) && ok;
    if (!ok)
        Log(LOG_ERROR, _T("CNetProfileStore::Write(): a key of the profile was not written"), __FILE__, __LINE__);
    return ok;
}

// Writes the profile under the new name, removes the old section and then moves the default
// setting over. Once the new section stands the result is TRUE, and trouble in the later steps is
// only logged.
BOOL CNetProfileStore::Rename(CDSDialProfile& store, LPCTSTR oldName, LPCTSTR newName, const NetProfile& p)
{
    if (oldName == nullptr || newName == nullptr || *newName == 0)
        return FALSE;
    CString def;
    // Looked up before anything changes, while the default still refers to the old name.
    const BOOL wasDefault = store.GetDefaultProfile(def) && def.CompareNoCase(oldName) == 0;
    // The old section goes only once the new one stands, so a failed write loses nothing.
    if (!Write(store, newName, p) || !IsProfileSection(store, newName)) {
        Log(LOG_ERROR, _T("CNetProfileStore::Rename(): the renamed profile was not written"), __FILE__, __LINE__);
        // Clears away a partly written new section. When the names differ only in case they mean
        // the same section, and deleting it would destroy the profile itself.
        if (CString(oldName).CompareNoCase(newName) != 0)
            store.DeleteSection(newName);
        return FALSE;
    }
    // Renaming "Home" to "HOME" skips the deletion for the same reason: the section just written
    // is the old one.
    if (CString(oldName).CompareNoCase(newName) != 0 && !store.DeleteSection(oldName))
        Log(LOG_ERROR, _T("CNetProfileStore::Rename(): DeleteSection() failed"), __FILE__, __LINE__);
    if (wasDefault && !store.SetDefaultProfile(newName))
        Log(LOG_ERROR, _T("CNetProfileStore::Rename(): SetDefaultProfile() failed"), __FILE__, __LINE__);
    return TRUE;
}
