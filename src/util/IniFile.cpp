/*
 * Reads values and section names of one INI file, whose path is kept from construction on. The
 * section walk works on the object's own copy of the name list: BeginSections fills it, m_current
 * moves from name to name, and IsSectionEnd frees it at the end. GetInt parses what GetString
 * reads, so both see the same text.
 */
#include "util/IniFile.h"

#include "util/CfgValues.h"

#include <climits>
#include <cwchar>

namespace {

// Reads the double-NUL-terminated name list, growing the buffer until the whole list fits.
std::vector<TCHAR> ReadNameList(LPCTSTR path)
{
    DWORD units = CIniFile::kSectionUnits;
    for (;;) {
        std::vector<TCHAR> buf(units + 2, 0);
        // With 4096 units an answer of 4094 means the list was cut, so the next try has 16384. At
        // 1 << 24 units the list is taken even if it was cut.
        const DWORD got = GetPrivateProfileSectionNames(buf.data(), units, path);
        // The routine answers size - 2 when the list did not fit.
        if (got + 2 < units || units >= (1u << 24)) {
            buf[got < units ? got : units - 1] = 0;
            buf.resize(buf.size() + 1, 0);
            return buf;
        }
        units *= 4;
    }
}

}  // namespace

CIniFile::CIniFile(LPCTSTR path) : m_path(path != nullptr ? path : _T("")), m_sections(nullptr), m_current(nullptr)
{
    // An existing read-only file is made writable again; other attributes stay.
    if (!m_path.IsEmpty()) {
        const DWORD attrs = GetFileAttributes(m_path);
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            (attrs & FILE_ATTRIBUTE_READONLY) != 0)
            SetFileAttributes(m_path, attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
}

CIniFile::~CIniFile() { FreeSections(); }

CString& CIniFile::GetString(CString& out, LPCTSTR section, LPCTSTR key, LPCTSTR def) const
{
    TCHAR buf[kValueUnits] = {};
    GetPrivateProfileString(section, key, def != nullptr ? def : _T(""), buf, kValueUnits, m_path);
    buf[kValueUnits - 1] = 0;
    out = buf;
    return out;
}

int CIniFile::GetInt(LPCTSTR section, LPCTSTR key, int def) const
{
    CString value;
    GetString(value, section, key, _T(""));
    // A missing key and an empty value both give def; other text goes to ParseInt.
    if (value.IsEmpty())
        return def;
    return ParseInt(value);
}

CString& CIniFile::GetFileName(CString& out) const
{
    out = FileNameOf(m_path);
    return out;
}

DWORD CIniFile::BeginSections()
{
    FreeSections();
    std::vector<TCHAR> list = ReadNameList(m_path);
    m_sections = new TCHAR[list.size()];
    std::wmemcpy(m_sections, list.data(), list.size());
    m_current = m_sections;
    DWORD count = 0;
    // Counts units, not names: A and BC, stored as A 0 B C 0 0, give 4.
    while (m_sections[count] != 0 || m_sections[count + 1] != 0)
        ++count;
    return count;
}

BOOL CIniFile::IsSectionEnd()
{
    if (m_current == nullptr || *m_current == 0) {
        // Once the list is freed, GetSection gives an empty text and NextSection gives NULL.
        FreeSections();
        return TRUE;
    }
    return FALSE;
}

LPCTSTR CIniFile::NextSection()
{
    if (m_current == nullptr)
        return nullptr;
    // Steps over the name and its NUL, onto the next name or the final NUL; IsSectionEnd must be
    // asked before another step.
    m_current += std::wcslen(m_current) + 1;
    return m_current;
}

CString& CIniFile::GetSection(CString& out) const
{
    out = m_current != nullptr ? m_current : _T("");
    return out;
}

void CIniFile::FreeSections()
{
    delete[] m_sections;
    m_sections = nullptr;
    m_current = nullptr;
}

int CIniFile::ParseInt(LPCTSTR text) { return ParseCfgInt(text); }

CString CIniFile::FileNameOf(const CString& path)
{
    // Paths of this system use '/', which separates just as a backslash does.
    int sep = path.ReverseFind(_T('\\'));
    const int slash = path.ReverseFind(_T('/'));
    // The later separator of either kind wins; a path with neither gives an empty text.
    if (slash > sep)
        sep = slash;
    return sep < 0 ? CString() : path.Mid(sep + 1);
}

std::vector<CString> CIniFile::ReadSectionNames(LPCTSTR path)
{
    std::vector<CString> names;
    const std::vector<TCHAR> list = ReadNameList(path);
    for (const TCHAR* p = list.data(); *p != 0; p += std::wcslen(p) + 1)
        names.emplace_back(p);
    return names;
}
