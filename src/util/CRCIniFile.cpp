/*
 * Reads and writes an INI file whose whole-file CRC is kept in a separate file under the INI
 * file's name. CheckGuard compares the stored value with a fresh CRC, and the validity test and
 * failure text both derive from its result. A write takes that result first and renews the stored
 * value only if the file was intact before; deleting a section takes the same path.
 */
#include "util/CRCIniFile.h"

#include "common/SysInfo.h"
#include "framework/IQSyncObject.h"
#include "util/CRCMagic.h"
#include "util/WriteLog.h"

namespace {

constexpr LPCTSTR kMagicSection = _T("Magic");

// A guarded write is check, write, store; two of them must not interleave.
CSyncObj& WriteLock()
{
    // One lock serves all instances, since they share the file of stored values.
    static CSyncObj lock;
    return lock;
}

}  // namespace

CCRCIniFile::CCRCIniFile(LPCTSTR path) : m_ini(path) {}

CCRCIniFile::~CCRCIniFile() = default;

CString CCRCIniFile::GetMagicPath() { return CSysInfo::GetAppDir() + _T("sysmagic.dat"); }

CString& CCRCIniFile::GetString(CString& out, LPCTSTR section, LPCTSTR key, LPCTSTR def) const
{
    return m_ini.GetString(out, section, key, def);
}

CString& CCRCIniFile::GetPath(CString& out) const
{
    out = m_ini.GetPath();
    return out;
}

CCRCIniFile::Guard CCRCIniFile::CheckGuard() const
{
    CIniFile magic(GetMagicPath());
    CString name;
    m_ini.GetFileName(name);
    // A missing entry reads as 0 and means unguarded; an entry of -1 switches the check off.
    const int stored = magic.GetInt(kMagicSection, name, 0);
    if (stored == -1)
        return Guard::Off;
    if (stored == 0)
        return Guard::Unguarded;
    const DWORD crc = CCRCMagic().GetFileCRC(m_ini.GetPath());
    // GetFileCRC returns 0 when it cannot read the file, so a missing or unreadable file counts as
    // broken. The cast matches the signed text that was stored: 0xFFFFFFFE is kept as -2.
    return crc != 0 && static_cast<int>(crc) == stored ? Guard::Intact : Guard::Broken;
}

BOOL CCRCIniFile::IsValid() const
{
    const Guard g = CheckGuard();
    return g == Guard::Off || g == Guard::Intact;
}

CString CCRCIniFile::GetCheckFailure() const
{
    CString name;
    m_ini.GetFileName(name);
    switch (CheckGuard()) {
    case Guard::Off:
    case Guard::Intact:
        return CString();
    case Guard::Unguarded:
        return _T("\"") + name + _T("\" has no stored check value in \"sysmagic.dat\"");
    case Guard::Broken:
        break;
    }
    // A missing file also arrives here as broken, so it is told apart only for the message.
    if (GetFileAttributes(m_ini.GetPath()) == INVALID_FILE_ATTRIBUTES)
        return _T("\"") + name + _T("\" is missing");
    return _T("\"") + name + _T("\" does not match its check value in \"sysmagic.dat\"");
}

void CCRCIniFile::StoreCurrentCRC() const
{
    CString name;
    m_ini.GetFileName(name);
    CString value;
    value.Format(_T("%d"), static_cast<int>(CCRCMagic().GetFileCRC(m_ini.GetPath())));
    if (!WritePrivateProfileString(kMagicSection, name, value, GetMagicPath())) {
        CString msg = _T("Cannot update the stored check value of ") + name;
        WriteLog(0, 4, &msg, __FILE__, __LINE__);
    }
}

BOOL CCRCIniFile::WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR value)
{
    CIQSyncObject guard(WriteLock());
    // This must come before the write, because the new contents no longer match the stored value.
    const Guard before = CheckGuard();
    const BOOL ok = WritePrivateProfileString(section, key, value, m_ini.GetPath());
    if (ok && before == Guard::Intact)
        StoreCurrentCRC();
    else if (ok && before == Guard::Broken) {
        // Only a file that was intact is vouched for again; a changed one stays refused.
        CString name;
        m_ini.GetFileName(name);
        CString msg = _T("Written file failed its check before the write: ") + name;
        WriteLog(0, 3, &msg, __FILE__, __LINE__);
    }
    return ok;
}

BOOL CCRCIniFile::DeleteSection(LPCTSTR section)
{
    // A null key makes WritePrivateProfileString remove the whole section.
    return WriteString(section, nullptr, nullptr);
}
