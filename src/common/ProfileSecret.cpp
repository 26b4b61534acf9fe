#include "common/ProfileSecret.h"

#include "framework/IQSyncObject.h"
#include "util/AccessRight.h"
#include "util/WriteLog.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

CSyncObj& SecretLock()
{
    static CSyncObj lock;
    return lock;
}

// Each unit as four hex digits: the file holds no text a reader can take in at a glance,
// and any unit (NUL, line breaks, quotes) survives.
std::string ToHex(const CString& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned u = static_cast<unsigned>(text[i]) & 0xFFFFu;
        for (int shift = 12; shift >= 0; shift -= 4)
            out += digits[(u >> shift) & 0xF];
    }
    return out;
}

bool FromHex(const std::string& hex, CString& out)
{
    if (hex.size() % 4 != 0)
        return false;
    std::wstring w;
    for (size_t i = 0; i < hex.size(); i += 4) {
        unsigned u = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = hex[i + j];
            u <<= 4;
            if (c >= '0' && c <= '9')
                u |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                u |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                u |= static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        w += static_cast<wchar_t>(u);
    }
    out = CString(w);
    return true;
}

fs::path NativePath(const CString& path) { return fs::path(CString(path).Utf8()); }

}  // namespace

CProfileSecret::CProfileSecret(LPCTSTR iniPath) : m_path(PathFor(iniPath)) {}

CProfileSecret::~CProfileSecret() = default;

CString CProfileSecret::PathFor(const CString& iniPath)
{
    int sep = iniPath.ReverseFind(_T('/'));
    const int back = iniPath.ReverseFind(_T('\\'));
    if (back > sep)
        sep = back;
    const int dot = iniPath.ReverseFind(_T('.'));
    const CString stem = dot > sep ? iniPath.Left(dot) : iniPath;
    return stem + _T(".pwd");
}

CProfileSecret::Entries CProfileSecret::Load() const
{
    Entries entries;
    std::ifstream in(NativePath(m_path));
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        CString name, value;
        if (eq == std::string::npos || !FromHex(line.substr(0, eq), name) || !FromHex(line.substr(eq + 1), value))
            continue;
        entries.emplace_back(name, value);
    }
    return entries;
}

BOOL CProfileSecret::Save(const Entries& entries) const
{
    const fs::path target = NativePath(m_path);
    const fs::path temp = NativePath(m_path + _T(".tmp"));
    std::error_code ec;
    {
        // Narrow the permissions before anything is written into the file.
        std::ofstream create(temp, std::ios::trunc);
        if (!create)
            return FALSE;
    }
    fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    if (ec) {
        fs::remove(temp, ec);
        return FALSE;
    }
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& [name, value] : entries)
            out << ToHex(name) << '=' << ToHex(value) << '\n';
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            return FALSE;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return FALSE;
    }
    return CAccessRight::SetOwnerOnly(m_path);
}

BOOL CProfileSecret::Get(LPCTSTR profile, CString& value) const
{
    if (profile == nullptr || *profile == 0)
        return FALSE;
    CIQSyncObject guard(SecretLock());
    for (const auto& [name, stored] : Load()) {
        if (name.CompareNoCase(profile) == 0) {
            value = stored;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CProfileSecret::Set(LPCTSTR profile, LPCTSTR value)
{
    if (profile == nullptr || *profile == 0)
        return FALSE;
    if (value == nullptr || *value == 0)
        return Remove(profile);
    CIQSyncObject guard(SecretLock());
    Entries entries = Load();
    bool found = false;
    for (auto& [name, stored] : entries) {
        if (name.CompareNoCase(profile) == 0) {
            name = profile;
            stored = value;
            found = true;
        }
    }
    if (!found)
        entries.emplace_back(CString(profile), CString(value));
    const BOOL ok = Save(entries);
    if (!ok) {
        CString msg = _T("Cannot store a profile secret in ") + m_path;
        WriteLog(0, 4, &msg, __FILE__, __LINE__);
    }
    return ok;
}

BOOL CProfileSecret::Remove(LPCTSTR profile)
{
    if (profile == nullptr || *profile == 0)
        return FALSE;
    CIQSyncObject guard(SecretLock());
    Entries entries = Load();
    const size_t before = entries.size();
    std::erase_if(entries, [&](const auto& e) { return e.first.CompareNoCase(profile) == 0; });
    if (entries.size() == before)
        return TRUE;
    return Save(entries);
}
