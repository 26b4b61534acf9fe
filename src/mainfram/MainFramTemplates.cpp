// The main window's dialog template, its menu, the tray menu and the accelerator table. The
// texts shown come from the resource texts of dialog 102 and menus 129 and 2000.
#include "mainfram/ButtonToolbar.h"
#include "mainfram/MainFramDlg.h"
#include "mainfram/TrayIcon.h"

#include <iterator>

namespace {

// Constant tables describe the main window, its menu, the tray menu and the shortcut keys, and one
// function registers them all under their ids. Menu items and keys share command ids, so F4 and
// the Call item issue the same command. The dialog names its menu by id only, so both must be
// registered before the window is created. It starts at the compact client size, 782 by 144.
const DLGTEMPLATEEX kMainDlg = {CMainFramDlg::IDD,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                WS_EX_APPWINDOW,
                                {0, 0, CMainFramDlg::kClientWidth, CMainFramDlg::kCompactClientHeight},
                                L"KESTRO Data Card",
                                L"Arial",
                                9,
                                FALSE,
                                nullptr,
                                0,
                                CMainFramDlg::IDR_MAINFRAM_MENU};

// The nesting is flat: MF_POPUP opens a submenu and the item with MF_END closes the innermost one.
// After "Disable PIN" closes the PIN submenu, for instance, the separator belongs to Settings
// again. Moving or removing a last item means moving its MF_END too. The keys F2 to F7 after the
// tabs are only labels; they work through kAccelerators, so change both together.
const MENUTEMPLATEITEM kMainMenu[] = {
    {MF_POPUP, 0, L"&File"},
    {MF_STRING, CButtonToolbar::ID_CONNECT, L"&Connect\tF2"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CMainFramDlg::ID_FILE_IMPORT_CONTACTS, L"&Import contacts..."},
    {MF_STRING, CMainFramDlg::ID_FILE_EXPORT_CONTACTS, L"&Export contacts..."},
    {MF_STRING, CMainFramDlg::ID_FILE_ADDR_MANAGER, L"Contacts &storage manager..."},
    {MF_STRING, CMainFramDlg::ID_FILE_SMS_MANAGER, L"SMS storage &manager..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, ID_APP_EXIT, L"E&xit"},
    {MF_POPUP, 0, L"&Tools"},
    {MF_STRING, CButtonToolbar::ID_BROWSER, L"&Browser\tF3"},
    {MF_STRING, CButtonToolbar::ID_PAGE_CALL, L"&Call\tF4"},
    {MF_STRING, CButtonToolbar::ID_PAGE_SMS, L"&SMS\tF5"},
    {MF_STRING, CButtonToolbar::ID_PAGE_ADDRESSBOOK, L"C&ontacts\tF6"},
    {MF_STRING, CButtonToolbar::ID_PAGE_CALLRECORD, L"Call &log\tF7"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CMainFramDlg::ID_TOOLS_STATISTICS, L"&Traffic statistics..."},
    {MF_STRING | MF_END, CMainFramDlg::ID_TOOLS_DIAGNOSTICS, L"&Diagnostics..."},
    {MF_POPUP, 0, L"&Settings"},
    {MF_STRING, CMainFramDlg::ID_SET_MODIFY_PIN, L"&Modify PIN..."},
    {MF_POPUP, 0, L"PIN &protection"},
    {MF_STRING, CMainFramDlg::ID_SET_VERIFY_PIN, L"&Validate PIN..."},
    {MF_STRING, CMainFramDlg::ID_SET_ENABLE_PIN, L"&Enable PIN..."},
    {MF_STRING | MF_END, CMainFramDlg::ID_SET_DISABLE_PIN, L"&Disable PIN..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CMainFramDlg::ID_SET_OPTIONS, L"&Options..."},
    {MF_STRING, CMainFramDlg::ID_SET_SMS, L"&SMS settings..."},
    {MF_STRING, CMainFramDlg::ID_SET_CALL_FORWARDING, L"Call &forwarding..."},
    {MF_STRING | MF_END, CMainFramDlg::ID_SET_NETWORK, L"&Connection settings..."},
    {MF_POPUP, 0, L"&Help"},
    {MF_STRING, ID_HELP, L"&Help topics\tF1"},
    {MF_STRING, CMainFramDlg::ID_HELP_SUPPORT, L"&Online support"},
    {MF_STRING | MF_END, CMainFramDlg::ID_HELP_ABOUT, L"&About..."},
};

// The "Tray" entry wraps the two commands in a submenu. Exit has its own tray id here, distinct
// from the ID_APP_EXIT of the File menu.
const MENUTEMPLATEITEM kTrayMenu[] = {
    {MF_POPUP, 0, L"Tray"},
    {MF_STRING, CTrayIcon::ID_TRAY_OPEN, L"&Open"},
    {MF_STRING | MF_END, CTrayIcon::ID_TRAY_EXIT, L"E&xit"},
};

// F2 connect, F3 browser, F4 to F7 the four pages.
const ACCEL kAccelerators[] = {
    {FVIRTKEY | FNOINVERT, VK_F2, CButtonToolbar::ID_CONNECT},
    {FVIRTKEY | FNOINVERT, VK_F3, CButtonToolbar::ID_BROWSER},
    {FVIRTKEY | FNOINVERT, VK_F4, CButtonToolbar::ID_PAGE_CALL},
    {FVIRTKEY | FNOINVERT, VK_F5, CButtonToolbar::ID_PAGE_SMS},
    {FVIRTKEY | FNOINVERT, VK_F6, CButtonToolbar::ID_PAGE_ADDRESSBOOK},
    {FVIRTKEY | FNOINVERT, VK_F7, CButtonToolbar::ID_PAGE_CALLRECORD},
};

}  // namespace

// The tables have static storage, so they stay valid for the whole run of the program, whatever
// the registry keeps of them.
void RegisterMainFramResources()
{
    RegisterDialogTemplate(&kMainDlg);
    // std::size counts the rows, separators and popups included, so added rows need no change
    // here. The count also bounds the table, as the last top-level popup has no end mark of its
    // own.
    RegisterMenuTemplate(CMainFramDlg::IDR_MAINFRAM_MENU, kMainMenu, std::size(kMainMenu));
    RegisterMenuTemplate(CTrayIcon::IDR_TRAY_MENU, kTrayMenu, std::size(kTrayMenu));
    RegisterAcceleratorTemplate(CMainFramDlg::IDR_ACCELERATOR, kAccelerators, std::size(kAccelerators));
}
