// Message boxes, file dialogs, the clipboard, the notification-area icon and
// opening addresses and files in the desktop's programs.
#pragma once

#include <win/win.h>

#include "wnd.h"

// ---- message boxes ----
// On the user-interface thread the box runs its own loop (sent and posted
// messages keep being served); from any other thread the box is shown on the
// user-interface thread and the caller waits, serving messages sent to it.
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);

// ---- file dialogs ----
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000
struct OPENFILENAME {
    DWORD lStructSize; HWND hwndOwner; HINSTANCE hInstance; LPCTSTR lpstrFilter; LPTSTR lpstrCustomFilter;
    DWORD nMaxCustFilter; DWORD nFilterIndex; LPTSTR lpstrFile; DWORD nMaxFile; LPTSTR lpstrFileTitle;
    DWORD nMaxFileTitle; LPCTSTR lpstrInitialDir; LPCTSTR lpstrTitle; DWORD Flags; WORD nFileOffset;
    WORD nFileExtension; LPCTSTR lpstrDefExt; LPARAM lCustData; void* lpfnHook; LPCTSTR lpTemplateName;
};
typedef OPENFILENAME* LPOPENFILENAME;
// The filter is a list of NUL-separated description/pattern pairs ending in two NULs.
BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);

class CFileDialog : public CCmdTarget {
public:
    // The filter is in the class-library form: "Text (*.csv)|*.csv||".
    explicit CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
                         CWnd* parent = nullptr);
    virtual INT_PTR DoModal();
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    OPENFILENAME m_ofn{};
    BOOL m_bOpenFileDialog;
private:
    CString m_filter, m_defExt, m_title;
    wchar_t m_file[MAX_PATH * 4] = {};
    CWnd* m_pParent;
};

// ---- clipboard ----
#define CF_TEXT 1
#define CF_OEMTEXT 7
#define CF_UNICODETEXT 13
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
typedef HANDLE HGLOBAL;
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// CF_TEXT: the locale's 8-bit text; CF_UNICODETEXT: wide text. The handle stays
// valid until the clipboard is closed.
HANDLE GetClipboardData(UINT format);
// Takes the block (from GlobalAlloc) holding NUL-terminated text of the format.
HANDLE SetClipboardData(UINT format, HANDLE mem);
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL h);
BOOL GlobalUnlock(HGLOBAL h);
HGLOBAL GlobalFree(HGLOBAL h);
SIZE_T GlobalSize(HGLOBAL h);

// ---- notification-area icon ----
#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
struct NOTIFYICONDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    wchar_t szTip[64];
};
typedef NOTIFYICONDATA* PNOTIFYICONDATA;
// Works also where the desktop has no tray: the layer keeps the icon's state.
BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATA data);
// The state the layer keeps (tests, and a restart notice).
struct TRAYICONSTATE { BOOL present; HWND hWnd; UINT uID; UINT uCallbackMessage; HICON hIcon; CString tip; BOOL shown; };
BOOL GetTrayIconState(HWND hwnd, UINT id, TRAYICONSTATE* out);
// Whether the desktop has a notification area that shows the icon; asked anew on each call,
// since a panel may come or go while the program runs.
BOOL IsTrayAvailable();
// Replaces the desktop's answer (tests); nullptr asks the desktop again.
typedef BOOL (*TRAYAVAILABLEPROC)();
void SetTrayAvailableProc(TRAYAVAILABLEPROC fn);

// ---- opening addresses and files ----
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31
// Opens http and https addresses in the desktop's browser, and existing files
// in the program registered for them. Anything else (other schemes, commands,
// missing files) is refused and logged. Returns a value > 32 on success; on failure
// a shell error code, with the matching system error for GetLastError (ERROR_NO_ASSOCIATION
// when the desktop has no program to open it).
HINSTANCE ShellExecute(HWND hwnd, LPCTSTR verb, LPCTSTR file, LPCTSTR params, LPCTSTR dir, int show);
// Replaces the desktop's opener (tests): gets the address as a URL, answers whether a program
// took it. nullptr hands addresses to the desktop again.
typedef BOOL (*URLOPENPROC)(const CString& url);
void SetUrlOpenProc(URLOPENPROC fn);
// Where the layer writes its own log lines (default: standard error).
typedef void (*UILOGPROC)(const CString& line);
void SetUiLogProc(UILOGPROC fn);
