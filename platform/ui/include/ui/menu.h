// Menus (from templates in the program's source), popup menus and accelerator tables.
#pragma once

#include <win/win.h>

#include "wnd.h"

// Declares menus and keyboard shortcuts built from tables in the program. Static registrar objects
// hand each table to the layer under a numeric id while the program starts, and the load functions
// later take an id to give a handle. Free functions then work on the handle, addressing items by
// command id or by position. CMenu wraps one handle and forwards its calls to those functions,
// destroying the menu in its destructor unless the handle was detached. Shortcuts end as command
// messages sent to a window.
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
// Zero, so it can't be tested with &; an item counts as addressed by command when MF_BYPOSITION is
// absent. MF_ENABLED, MF_UNCHECKED and MF_STRING are zero too and work the same way.
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
// Has the same value as MF_APPEND, so the meaning of this bit depends on the call it is passed to.
// MF_DEFAULT and MF_REMOVE also share a value.
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
// The bit is also MF_HILITE and MF_CHANGE, so it marks the end of a level only inside a template's
// flags.
#define MF_END 0x00000080L   // templates only: last item of a level
// Both MF_GRAYED and MF_DISABLED (1 | 2 = 3), so compare against the whole mask when both must be
// set.
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_DEFAULT MF_DEFAULT
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_FTYPE 0x00000100
#define MFT_STRING MF_STRING
#define MFT_SEPARATOR MF_SEPARATOR
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define GMDI_USEDISABLED 0x0001L

struct MENUITEMINFO {
    UINT cbSize; UINT fMask; UINT fType; UINT fState; UINT wID; HMENU hSubMenu; HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked; ULONG_PTR dwItemData; LPTSTR dwTypeData; UINT cch; HBITMAP hbmpItem;
};
typedef MENUITEMINFO* LPMENUITEMINFO;

// A menu template: items in order; MF_POPUP opens a level, MF_END closes the
// level after that item.
struct MENUTEMPLATEITEM { UINT flags; UINT id; LPCTSTR text; };
void RegisterMenuTemplate(UINT id, const MENUTEMPLATEITEM* items, size_t count);
// Exists for its constructor, which registers the table as a side effect of creating a static
// object. The order between source files isn't fixed, so registration can't depend on other files'
// statics being ready.
struct UiMenuRegistrar {
    UiMenuRegistrar(UINT id, const MENUTEMPLATEITEM* items, size_t n) { RegisterMenuTemplate(id, items, n); }
};
// The items argument must be a real array, because the count comes from sizeof; a pointer would
// give a wrong count. The line number makes the variable name unique, so two uses can't share a
// line.
#define UI_REGISTER_MENU(id, items) static UiMenuRegistrar UI_CONCAT(s_uiMenuReg_, __LINE__)(id, items, sizeof(items) / sizeof(items[0]))
#ifndef UI_CONCAT
#define UI_CONCAT2(a, b) a##b
#define UI_CONCAT(a, b) UI_CONCAT2(a, b)
#endif

HMENU CreateMenu();
HMENU CreatePopupMenu();
HMENU LoadMenu(HINSTANCE inst, LPCTSTR id);
BOOL DestroyMenu(HMENU m);
BOOL IsMenu(HMENU m);
BOOL AppendMenu(HMENU m, UINT flags, UINT_PTR id, LPCTSTR text);
BOOL InsertMenu(HMENU m, UINT pos, UINT flags, UINT_PTR id, LPCTSTR text);
BOOL ModifyMenu(HMENU m, UINT pos, UINT flags, UINT_PTR id, LPCTSTR text);
BOOL RemoveMenu(HMENU m, UINT pos, UINT flags);
BOOL DeleteMenu(HMENU m, UINT pos, UINT flags);
UINT EnableMenuItem(HMENU m, UINT id, UINT flags);   // previous state or (UINT)-1
DWORD CheckMenuItem(HMENU m, UINT id, UINT flags);
BOOL CheckMenuRadioItem(HMENU m, UINT first, UINT last, UINT check, UINT flags);
BOOL SetMenuDefaultItem(HMENU m, UINT item, UINT byPos);
UINT GetMenuDefaultItem(HMENU m, UINT byPos, UINT flags);
int GetMenuItemCount(HMENU m);
UINT GetMenuItemID(HMENU m, int pos);
UINT GetMenuState(HMENU m, UINT id, UINT flags);
int GetMenuString(HMENU m, UINT id, LPTSTR buf, int n, UINT flags);
HMENU GetSubMenu(HMENU m, int pos);
BOOL GetMenuItemInfo(HMENU m, UINT item, BOOL byPos, LPMENUITEMINFO info);
BOOL SetMenuItemInfo(HMENU m, UINT item, BOOL byPos, const MENUITEMINFO* info);
HMENU GetMenu(HWND h);
BOOL SetMenu(HWND h, HMENU m);
BOOL DrawMenuBar(HWND h);
HMENU GetSystemMenu(HWND h, BOOL revert);
BOOL TrackPopupMenu(HMENU m, UINT flags, int x, int y, int reserved, HWND owner, const RECT* r);

class CMenu {
public:
    HMENU m_hMenu = nullptr;
    CMenu() = default;
    // Copying is disabled because two wrappers holding one handle would both try to destroy it.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    virtual ~CMenu() { DestroyMenu(); }
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    static CMenu* FromHandle(HMENU h);
    // Overwrites the stored handle without releasing the old one, so detach or destroy that first.
    // A null handle is stored and reported as FALSE, which is how the create and load methods
    // below report failure.
    BOOL Attach(HMENU h) { m_hMenu = h; return h != nullptr; }
    // Gives the handle to the caller, who must now destroy it; the destructor then finds null
    // here.
    HMENU Detach() { HMENU h = m_hMenu; m_hMenu = nullptr; return h; }
    // The :: selects the free function; without it the name would find this method. The other
    // forwarding methods need it for the same reason.
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    // MAKEINTRESOURCE carries the number in the pointer parameter, so both overloads reach the
    // same free function.
    BOOL LoadMenu(UINT id) { return Attach(::LoadMenu(nullptr, MAKEINTRESOURCE(id))); }
    BOOL LoadMenu(LPCTSTR id) { return Attach(::LoadMenu(nullptr, id)); }
    BOOL DestroyMenu();
    // The defaults allow a separator to be added with MF_SEPARATOR alone.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr) { return ::AppendMenu(m_hMenu, flags, id, text); }
    BOOL InsertMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr) { return ::InsertMenu(m_hMenu, pos, flags, id, text); }
    BOOL ModifyMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr) { return ::ModifyMenu(m_hMenu, pos, flags, id, text); }
    BOOL RemoveMenu(UINT pos, UINT flags) { return ::RemoveMenu(m_hMenu, pos, flags); }
    BOOL DeleteMenu(UINT pos, UINT flags) { return ::DeleteMenu(m_hMenu, pos, flags); }
    UINT EnableMenuItem(UINT id, UINT flags) { return ::EnableMenuItem(m_hMenu, id, flags); }
    UINT CheckMenuItem(UINT id, UINT flags) { return (UINT)::CheckMenuItem(m_hMenu, id, flags); }
    BOOL SetDefaultItem(UINT item, BOOL byPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, item, byPos); }
    // Takes the flags first, while the free function wants byPos first, so the arguments are
    // swapped here.
    UINT GetDefaultItem(UINT flags, BOOL byPos = FALSE) { return ::GetMenuDefaultItem(m_hMenu, byPos, flags); }
    // The cast makes a negative result a huge count: -1 becomes 4294967295.
    UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
    UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
    int GetMenuString(UINT id, LPTSTR buf, int n, UINT flags) const { return ::GetMenuString(m_hMenu, id, buf, n, flags); }
    int GetMenuString(UINT id, CString& s, UINT flags) const;
    // Here info comes before byPos so that byPos can have a default; the free function takes them
    // the other way round.
    BOOL GetMenuItemInfo(UINT item, LPMENUITEMINFO info, BOOL byPos = FALSE) { return ::GetMenuItemInfo(m_hMenu, item, byPos, info); }
    BOOL SetMenuItemInfo(UINT item, LPMENUITEMINFO info, BOOL byPos = FALSE) { return ::SetMenuItemInfo(m_hMenu, item, byPos, info); }
    CMenu* GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT r = nullptr) {
        // A null owner is passed on as a null window handle instead of being dereferenced.
        return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, r);
    }
};

// ---- accelerators ----
#define FVIRTKEY 0x01
// These bits combine in fVirt: FVIRTKEY | FCONTROL | FSHIFT is 0x0D.
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
// With FVIRTKEY set, key is a virtual-key code, otherwise a character code. The command is a WORD,
// so ids above 65535 don't fit.
struct ACCEL { BYTE fVirt; WORD key; WORD cmd; };
typedef ACCEL* LPACCEL;
HACCEL CreateAcceleratorTable(LPACCEL entries, int n);
BOOL DestroyAcceleratorTable(HACCEL h);
// Tables from the program's source, by id (LoadAccelerators).
void RegisterAcceleratorTemplate(UINT id, const ACCEL* entries, size_t n);
struct UiAccelRegistrar {
    UiAccelRegistrar(UINT id, const ACCEL* e, size_t n) { RegisterAcceleratorTemplate(id, e, n); }
};
// Needs a real array and a line of its own, like the menu macro. The different name prefix keeps
// the two kinds of registrar apart.
#define UI_REGISTER_ACCEL(id, entries) static UiAccelRegistrar UI_CONCAT(s_uiAccReg_, __LINE__)(id, entries, sizeof(entries) / sizeof(entries[0]))
HACCEL LoadAccelerators(HINSTANCE inst, LPCTSTR id);
// A matching key-down message becomes WM_COMMAND (HIWORD 1) sent to hwnd; TRUE when it matched.
int TranslateAccelerator(HWND hwnd, HACCEL h, LPMSG msg);
