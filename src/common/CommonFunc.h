// Small functions shared by many windows and modules.
#pragma once

#include <win/win.h>

// The characters a phone number may hold.
extern const TCHAR g_strDialChars[];

// TRUE for a NULL or empty path; otherwise CSysInfo::IsFileExist.
BOOL CheckFileExist(LPCTSTR path);

// "MM/DD/YYYY hh:mm:ss" -> "YYYY-MM-DD hh:mm:ss" and back. The text must have exactly
// 19 characters and out room for 20 units.
BOOL ConvertDateToYMD(LPCTSTR text, LPTSTR out, size_t outUnits);
BOOL ConvertDateToMDY(LPCTSTR text, LPTSTR out, size_t outUnits);

// "%Y-%m-%d %H:%M:%S" of the time.
CString& FormatDateTime(CString& out, const SYSTEMTIME& time);

// TRUE when the text holds a character other than the dial characters.
BOOL HasInvalidNumberChar(LPCTSTR text);

// TRUE while PumpMessages runs (at any depth).
BOOL IsInMessagePump();

// ---- with the window layer (CommonFuncUi.cpp, PinRemainUi.cpp) ----
class CWnd;
class CMenu;
class CListCtrl;
// Serves the waiting messages of the user-interface thread (inside a long operation).
void PumpMessages();
// Asks the main window to refresh its menus (WM_MENU_REFRESH) and waits, from other
// threads at most a few seconds.
void SendMenuRefresh();
// Greys every command of the menu and its submenus; popups stay usable.
void DisableMenuItems(CMenu* menu);
// Sets the sub-item of the first row whose item data is itemData to name (the empty-field
// placeholder U+0001 shows as empty). FALSE when no row has that data.
BOOL SetListItemTextByData(CListCtrl* list, int subItem, DWORD_PTR itemData, LPCTSTR name);
// The control's text becomes the remaining PIN or PUK attempts.
void ShowPinRemainTimes(CWnd* dialog, int controlId);
// The text fitted into the rectangle's width in the device context: unchanged when it
// fits, else its first characters and "..." (cut by whole characters; "..." alone when no
// character fits). FALSE without a rectangle or when measuring fails. The algorithm of
// CCallDlg::TextOutEllipsis.
BOOL FitTextWithEllipsis(HDC dc, LPCTSTR text, LPCRECT rect, CString& out);

namespace nkdm_common_detail {
// Depth of nested PumpMessages calls; touched on the user-interface thread only.
extern LONG g_pumpDepth;
}
