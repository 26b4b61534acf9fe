/*
 * Stores profile secrets as lines of hex name, "=", hex value in a file beside the INI file. Get,
 * Set and Remove each take one process-wide lock and read the whole file through Load; the two
 * writers change the list in memory and hand it to Save, which replaces the file in one move.
 * Nothing is cached between calls, so each call sees what the last successful Save left.
 */
#include "common/ProfileSecret.h"

#include "framework/IQSyncObject.h"
#include "util/WriteLog.h"

#include <string>

namespace {

// Shared by all instances, because two objects made for the same INI file work on the same secret
// file.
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
        // The mask keeps each unit to exactly four digits, which FromHex relies on: "A" becomes
        // "0041".
        const unsigned u = static_cast<unsigned>(text[i]) & 0xFFFFu;
        for (int shift = 12; shift >= 0; shift -= 4)
            out += digits[(u >> shift) & 0xF];
    }
    return out;
}

bool FromHex(const std::string& hex, CString& out)
{
    // An empty string passes and yields an empty text; out is assigned only when all digits are
    // valid.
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

}  // namespace

CProfileSecret::CProfileSecret(LPCTSTR iniPath) : m_path(PathFor(iniPath)) {}

CProfileSecret::~CProfileSecret() = default;

CString CProfileSecret::PathFor(const CString& iniPath)
{
    int sep = iniPath.ReverseFind(_T('/'));
    const int back = iniPath.ReverseFind(_T('\\'));
    if (back > sep)
        sep = back;
    // A dot counts only after the last separator: "a.b/conf" has its dot at 1 and its separator at
    // 3, so the result is "a.b/conf.pwd".
    const int dot = iniPath.ReverseFind(_T('.'));
    const CString stem = dot > sep ? iniPath.Left(dot) : iniPath;
    return stem + _T(".pwd");
}

CProfileSecret::Entries CProfileSecret::Load() const
{
    Entries entries;
    std::string text;
    // A file that cannot be opened gives an empty list, which is the normal case before the first
    // secret is stored.
    HANDLE h = CreateFile(m_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return entries;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
        text.append(buf, got);
    CloseHandle(h);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Hex digits never contain "=" or a line break, so the first "=" is the true divider. A
        // line that does not decode is skipped and therefore vanishes at the next Save.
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
    std::string text;
    for (const auto& [name, value] : entries)
        text += ToHex(name) + '=' + ToHex(value) + '\n';
    // The temporary is owner-only from its first moment: nobody else can open it in between.
    const CString temp = m_path + _T(".tmp");
    // CREATE_NEW fails if the file exists, so a temporary left by an interrupted save must go
    // first.
    DeleteFile(temp);
    SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), OwnerOnlySecurityDescriptor(), FALSE};
    HANDLE h = CreateFile(temp, GENERIC_WRITE, 0, &sa, CREATE_NEW, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    // Flushed and closed before the move, so the old file is replaced only by fully written
    // contents; on failure it stays as it was.
    const BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size() && FlushFileBuffers(h);
    CloseHandle(h);
    if (!ok || !MoveFileEx(temp, m_path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFile(temp);
        return FALSE;
    }
    return TRUE;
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
    // Handed over before the guard is taken, since Remove takes the same lock itself.
    if (value == nullptr || *value == 0)
        return Remove(profile);
    CIQSyncObject guard(SecretLock());
    Entries entries = Load();
    bool found = false;
    for (auto& [name, stored] : entries) {
        if (name.CompareNoCase(profile) == 0) {
            // The name takes the caller's spelling too. The loop runs on after a match, so entries
            // differing only in case all receive the new value.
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
    // An absent entry counts as success, and the file is not rewritten.
    if (entries.size() == before)
        return TRUE;
    return Save(entries);
}
