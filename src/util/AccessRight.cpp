/*
 * Each helper answers FALSE for a null path before any file call is made, and otherwise returns
 * that call's result.
 */
#include "util/AccessRight.h"

CAccessRight::CAccessRight() = default;

CAccessRight::~CAccessRight() = default;

BOOL CAccessRight::SetOwnerOnly(LPCTSTR path)
{
    return path != nullptr && SetFileOwnerOnly(path);
}

BOOL CAccessRight::IsOwnerOnly(LPCTSTR path)
{
    return path != nullptr && IsFileOwnerOnly(path);
}

BOOL GrantEveryoneFullAccess(LPCTSTR path)
{
    return path != nullptr && PathFileExists(path);
}
