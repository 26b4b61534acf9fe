// File permissions of the program's own files.
//
// Files keep the user's own permissions: nothing here widens access to other accounts.
// Secret-bearing files are narrowed to the owner alone.
#pragma once

#include <win/win.h>

class CAccessRight {
public:
    CAccessRight();
    virtual ~CAccessRight();

    // Read and write for the owner only (0600). FALSE when the file is missing or the
    // permissions cannot be set.
    static BOOL SetOwnerOnly(LPCTSTR path);
    // TRUE when the file's permissions give nobody but the owner any access.
    static BOOL IsOwnerOnly(LPCTSTR path);
};

// Kept for its callers after a database upgrade: it no longer opens the file to every user.
// TRUE when the file exists; its permissions stay as they are.
BOOL GrantEveryoneFullAccess(LPCTSTR path);
