// Texts of windows, dialogs and menus from the resource texts.
#include "ResMgr/ResMgr.h"

#include <ui/menu.h>
#include <ui/wnd.h>

// The window's current text serves as the format and is overwritten with the result. Once its "%s"
// is filled, a later call with another product text finds no place to put it.
void CResMgr::FormatWndText(CWnd* wnd, LPCTSTR productId)
{
    if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr)
        return;
    CString text, product;
    wnd->GetWindowText(text);
    GetProductText(product, productId);
    wnd->SetWindowText(ResFormat(text, {CResArg(product)}));
}

void CResMgr::FormatDlgItemText(CWnd* dialog, int controlId, LPCTSTR productId)
{
    if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr)
        return;
    HWND item = ::GetDlgItem(dialog->GetSafeHwnd(), controlId);
    if (item != nullptr)
        FormatWndText(CWnd::FromHandle(item), productId);
}

// Overwrites the text of each direct child, whatever it showed before, so a caller that wants its
// own text in a control must set it afterwards. Only the caption is also filled with the product
// name.
void CResMgr::SetDlgTexts(CWnd* dialog, UINT templateId)
{
    if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr)
        return;
    CString caption;
    GetProductString(caption, DialogTitleKey(templateId));
    dialog->SetWindowText(caption);
    for (HWND child = ::GetWindow(dialog->GetSafeHwnd(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        CString text;
        GetString(text, DialogItemKey(templateId, static_cast<UINT>(::GetDlgCtrlID(child))));
        CWnd::FromHandle(child)->SetWindowText(text);
    }
}

void CResMgr::SetMenuTexts(CMenu* menu, UINT menuId)
{
    if (menu == nullptr || menu->GetSafeHmenu() == nullptr)
        return;
    SetSubMenuTexts(menu, MenuKey(menuId), menuId);
}

// Walks the menu by position and calls itself for submenus. A command's key uses its id at any
// depth, while a submenu's key grows by its position, counting separators: in menu 128, the first
// entry of the submenu at position 2 has the key "IDM128_2_0" if it opens a submenu itself.
// Commands come out enabled and unchecked, so states must be set after this call.
void CResMgr::SetSubMenuTexts(CMenu* menu, const CString& parentKey, UINT menuId)
{
    HMENU handle = menu->GetSafeHmenu();
    const int count = ::GetMenuItemCount(handle);
    for (int pos = 0; pos < count; ++pos) {
        const UINT id = ::GetMenuItemID(handle, pos);
        if (id == 0)
            continue;   // separator
        // GetMenuItemID gives -1 for an entry that opens a submenu; having no id, it can only be
        // changed by position.
        if (id == static_cast<UINT>(-1)) {
            CString key;
            key.Format(_T("%s_%d"), parentKey.GetString(), pos);
            HMENU sub = ::GetSubMenu(handle, pos);
            ::ModifyMenu(handle, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING | MF_POPUP,
                         reinterpret_cast<UINT_PTR>(sub), RawValue(key));
            if (sub != nullptr)
                SetSubMenuTexts(CMenu::FromHandle(sub), key, menuId);
        } else {
            ::ModifyMenu(handle, id, MF_BYCOMMAND | MF_STRING | MF_ENABLED | MF_UNCHECKED, id,
                         RawValue(MenuCommandKey(menuId, id)));
        }
    }
}
