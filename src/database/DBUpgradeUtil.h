// Small file and message-box helpers of the database upgrade.
#pragma once

#include <win/win.h>

#include "ResMgr/ResFormat.h"

#include <utility>

// The resource text of textId filled with the values, under QVIDS_PRODUCT_NAME,
// without owner window; the foreground flag is added. Returns the button.
int ResFormatMessageBoxV(UINT nType, LPCTSTR textId, const CResArgs& args);
template <class... A>
int ResFormatMessageBox(UINT nType, LPCTSTR textId, A&&... args) {
    return ResFormatMessageBoxV(nType, textId, CResArgs{CResArg(std::forward<A>(args))...});
}

// The system's message text for an error number, or "Unkown Error.".
CString GetSysErrorText(DWORD dwError);
// Sets or clears the read-only attribute, keeping the other attributes.
BOOL SetFileReadOnly(LPCTSTR lpszPath, BOOL bReadOnly);
// Clears the read-only attribute and deletes the file.
BOOL ForceDeleteFile(LPCTSTR lpszPath);

// TRUE when both names reach the same file: the same file through a link or
// another spelling of its path counts, as does a name differing only in letter
// case. A path that does not exist is compared by its resolved spelling.
BOOL IsSameFile(const CString& strA, const CString& strB);
