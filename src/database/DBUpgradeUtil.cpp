/*
 * Wraps system calls for messages, error texts, file attributes, deletion and path comparison; the
 * helpers stand alone, except that ForceDeleteFile relies on SetFileReadOnly.
 */
#include "database/DBUpgradeUtil.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"

#include <filesystem>
#include <system_error>

int ResFormatMessageBoxV(UINT nType, LPCTSTR textId, const CResArgs& args) {
    return ResMessageBoxV(nullptr, QVIDS_PRODUCT_NAME, nType, textId, args);
}

CString GetSysErrorText(DWORD dwError) {
    LPTSTR buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so it must go back through LocalFree. IGNORE_INSERTS keeps placeholders such as %1,
    // as no arguments are passed.
    const DWORD n = FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, dwError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<LPTSTR>(&buffer), 0, nullptr);
    CString text;
    if (n != 0 && buffer) text = buffer;
    if (buffer) LocalFree(buffer);
    if (text.IsEmpty()) text = L"Unkown Error.";
    return text;
}

BOOL SetFileReadOnly(LPCTSTR lpszPath, BOOL bReadOnly) {
    const DWORD attrs = GetFileAttributes(lpszPath);
    if (attrs == INVALID_FILE_ATTRIBUTES) return FALSE;
    const DWORD wanted = bReadOnly ? (attrs | FILE_ATTRIBUTE_READONLY) : (attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (wanted == attrs) return TRUE;
    return SetFileAttributes(lpszPath, wanted);
}

BOOL ForceDeleteFile(LPCTSTR lpszPath) {
    // DeleteFile refuses a read-only file, so the attribute goes first; its result is ignored
    // because DeleteFile's own answer decides.
    SetFileReadOnly(lpszPath, FALSE);
    return DeleteFile(lpszPath);
}

BOOL IsSameFile(const CString& strA, const CString& strB) {
    namespace fs = std::filesystem;
    const fs::path a(strA.Utf8()), b(strB.Utf8());
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec && same) return TRUE;
    }
    // Reached also when both files exist but are not equivalent, so two existing names differing
    // only in letter case still count as the same.
    const CString ca = CString::FromUtf8(fs::weakly_canonical(a, ec).string());
    const CString cb = CString::FromUtf8(fs::weakly_canonical(b, ec).string());
    return ca.CompareNoCase(cb) == 0 ? TRUE : FALSE;
}
