// Common functions that touch windows and menus.
#include "common/CommonFunc.h"

#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <ui/app.h>
#include <ui/controls.h>
#include <ui/gdi.h>
#include <ui/menu.h>
#include <ui/wnd.h>

namespace {

// A refresh asked for from another thread waits at most this long for the main window.
constexpr UINT kMenuRefreshWaitMs = 5000;

}  // namespace

void PumpMessages()
{
    // Raised before the first message is served, so handlers run from here see IsInMessagePump()
    // as TRUE. A handler that pumps again raises it to 2, and each level takes back only its own
    // step.
    ++nkdm_common_detail::g_pumpDepth;
    CWnd* mainWnd = AfxGetMainWnd();
    HWND main = mainWnd != nullptr ? mainWnd->GetSafeHwnd() : nullptr;
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The outer loop ends the program; it must still see the request.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        BOOL taken = FALSE;
        if (msg.hwnd != nullptr) {
            // Offers the message to the target window and then to its parents, up to the main
            // window, so that a dialog can take its keys before they are dispatched. A handle
            // without a CWnd object is passed over, but its parents are still asked.
            for (HWND h = msg.hwnd; h != nullptr && !taken; h = ::GetParent(h)) {
                CWnd* wnd = CWnd::FromHandlePermanent(h);
                if (wnd != nullptr && wnd->PreTranslateMessage(&msg))
                    taken = TRUE;
                if (h == main)
                    break;
            }
        } else {
            // A message without a window has no parents to ask, so the application object gets it.
            CWinApp* app = AfxGetApp();
            taken = app != nullptr && app->PreTranslateMessage(&msg);
        }
        // A message already taken must not be dispatched too, or it would be handled twice.
        if (!taken) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    // Input and painting of the window layer's own loop.
    AfxPumpWaitingMessages();
    --nkdm_common_detail::g_pumpDepth;
}

void SendMenuRefresh()
{
    CWnd* mainWnd = AfxGetMainWnd();
    HWND main = mainWnd != nullptr ? mainWnd->GetSafeHwnd() : nullptr;
    if (main == nullptr || !::IsWindow(main))
        return;
    // On the window's own thread SendMessage calls the window procedure directly, so there is no
    // other thread to wait for and no time limit is needed.
    if (::GetWindowThreadProcessId(main, nullptr) == ::GetCurrentThreadId()) {
        ::SendMessage(main, WM_MENU_REFRESH, 0, 0);
        return;
    }
    // From a service thread: bounded, so that a user-interface thread waiting for this
    // thread cannot hold both forever.
    DWORD_PTR result = 0;
    if (!::SendMessageTimeout(main, WM_MENU_REFRESH, 0, 0, SMTO_NORMAL, kMenuRefreshWaitMs, &result)) {
        CString msg = _T("Menu refresh not handled by the main window in time");
        WriteLog(LOG_MOD_GENERAL, LOG_WARN, &msg, __FILE__, __LINE__);
    }
}

void DisableMenuItems(CMenu* menu)
{
    if (menu == nullptr || menu->GetSafeHmenu() == nullptr)
        return;
    HMENU handle = menu->GetSafeHmenu();
    const int count = ::GetMenuItemCount(handle);
    for (int pos = 0; pos < count; ++pos) {
        const UINT id = ::GetMenuItemID(handle, pos);
        // A separator has id 0 and nothing to grey.
        if (id == 0)
            continue;
        // An item that opens a submenu has no command id and reports -1. It stays enabled itself,
        // and the commands below it are greyed by the recursive call.
        if (id == static_cast<UINT>(-1)) {
            HMENU sub = ::GetSubMenu(handle, pos);
            if (sub != nullptr)
                DisableMenuItems(CMenu::FromHandle(sub));
        } else {
            ::EnableMenuItem(handle, id, MF_BYCOMMAND | MF_GRAYED);
        }
    }
}

BOOL SetListItemTextByData(CListCtrl* list, int subItem, DWORD_PTR itemData, LPCTSTR name)
{
    if (list == nullptr || list->GetSafeHwnd() == nullptr)
        return FALSE;
    const int count = list->GetItemCount();
    for (int row = 0; row < count; ++row) {
        if (list->GetItemData(row) != itemData)
            continue;
        // Only a name of exactly one unit with value 1 is the placeholder; a longer name that
        // starts with it is shown as it is.
        const bool placeholder = name != nullptr && name[0] == 1 && name[1] == 0;
        list->SetItemText(row, subItem, name == nullptr || placeholder ? _T("") : name);
        return TRUE;
    }
    return FALSE;
}

BOOL FitTextWithEllipsis(HDC dc, LPCTSTR text, LPCRECT rect, CString& out)
{
    if (rect == nullptr || text == nullptr)
        return FALSE;
    const int width = rect->right - rect->left;
    const CString whole(text);
    int fit = 0;
    SIZE extent{};
    // fit receives the number of leading characters that fit, while extent receives the size of
    // the whole text.
    if (!::GetTextExtentExPoint(dc, whole, whole.GetLength(), width, &fit, nullptr, &extent))
        return FALSE;
    CString measured = whole;
    CString kept = whole.Left(fit);
    // Drops one character a round until the text with its dots is narrower than the rectangle. For
    // example, with width 100, a text 130 wide and fit 10, it tries ten characters and "...", then
    // nine, and so on.
    while (extent.cx >= width) {
        measured = kept + _T("...");
        if (!::GetTextExtentPoint32(dc, measured, measured.GetLength(), &extent))
            return FALSE;
        if (kept.IsEmpty())
            break;   // nothing left to drop: "..." is what there is
        kept = kept.Left(kept.GetLength() - 1);
    }
    // Set only here, so a failed measurement leaves the caller's string as it was.
    out = measured;
    return TRUE;
}
