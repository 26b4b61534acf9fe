#include "util/AccessRight.h"


#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

CAccessRight::CAccessRight() = default;

CAccessRight::~CAccessRight() = default;

BOOL CAccessRight::SetOwnerOnly(LPCTSTR path)
{
    if (path == nullptr)
        return FALSE;
    std::error_code ec;
    const fs::path p(CString(path).Utf8());
    if (!fs::is_regular_file(p, ec))
        return FALSE;
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    return !ec;
}

BOOL CAccessRight::IsOwnerOnly(LPCTSTR path)
{
    if (path == nullptr)
        return FALSE;
    std::error_code ec;
    const auto st = fs::status(fs::path(CString(path).Utf8()), ec);
    if (ec || !fs::is_regular_file(st))
        return FALSE;
    return (st.permissions() & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
}

BOOL GrantEveryoneFullAccess(LPCTSTR path)
{
    if (path == nullptr)
        return FALSE;
    std::error_code ec;
    return fs::exists(fs::path(CString(path).Utf8()), ec) ? TRUE : FALSE;
}
