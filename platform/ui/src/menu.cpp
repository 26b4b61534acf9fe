// Menus: the layer's own model, shown as a Qt menu bar or popup menu; and
// accelerator tables.
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>

#include <map>

#include "desktop_user.h"
#include "wnd_impl.h"

using namespace uiimpl;

namespace {

// A popup item carries its menu in sub and leaves id at 0. The submenu is held as a handle and
// looked up through menu() at each use, so a destroyed one is found missing instead of being
// followed as a stale pointer.
struct MenuItem {
    UINT flags = 0;   // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, MF_DEFAULT
    UINT id = 0;
    std::wstring text;
    HMENU sub = nullptr;
};
struct MenuObj {
    std::vector<MenuItem> items;
    bool popup = false;
    // Window whose menu bar shows this menu, set and cleared by SetMenu; it stays null for
    // submenus and free popups.
    HWND bar = nullptr;
};

// Recursive because locked code calls other functions that lock again: LoadMenu calls newMenu and
// AppendMenu, and InsertMenu calls changed, which calls menu.
std::recursive_mutex g_menuMu;
std::map<HMENU, std::shared_ptr<MenuObj>>& menus() {
    static auto* m = new std::map<HMENU, std::shared_ptr<MenuObj>>();
    return *m;
}
// The shared pointer keeps the menu object alive for the caller even if DestroyMenu takes it out
// of the map in the meantime.
std::shared_ptr<MenuObj> menu(HMENU h) {
    std::lock_guard<std::recursive_mutex> g(g_menuMu);
    auto it = menus().find(h);
    return it == menus().end() ? nullptr : it->second;
}
HMENU newMenu(bool popup) {
    auto m = std::make_shared<MenuObj>();
    m->popup = popup;
    // The object's address serves as the handle. It is unique as long as the map keeps the object
    // alive, and every use goes through the map, not through a cast back.
    HMENU h = reinterpret_cast<HMENU>(m.get());
    std::lock_guard<std::recursive_mutex> g(g_menuMu);
    menus()[h] = m;
    return h;
}

std::mutex g_tempMenuMu;
std::map<HMENU, CMenu*>& tempMenus() {
    static auto* m = new std::map<HMENU, CMenu*>();
    return *m;
}

// The two vectors run in parallel by index. The texts are copies, so the strings passed at
// registration need not outlive the call, and the text pointers in items are left null.
struct Tpl {
    std::vector<MENUTEMPLATEITEM> items;
    std::vector<std::wstring> texts;
};
std::map<UINT, Tpl>& menuTemplates() {
    static auto* m = new std::map<UINT, Tpl>();
    return *m;
}

// Finds an item by command (in submenus too) or by position.
bool findItem(HMENU h, UINT key, UINT flags, std::shared_ptr<MenuObj>* owner, size_t* index) {
    auto m = menu(h);
    if (!m) return false;
    // A position refers to the direct items of this menu only; submenus are not searched.
    if (flags & MF_BYPOSITION) {
        if (key >= m->items.size()) return false;
        *owner = m;
        *index = key;
        return true;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        // Popups and separators are passed over because their id is no command, often just 0, and
        // a search for 0 would otherwise hit them.
        if (!(m->items[i].flags & MF_POPUP) && !(m->items[i].flags & MF_SEPARATOR) && m->items[i].id == key) {
            *owner = m;
            *index = i;
            return true;
        }
    }
    // Submenus are searched depth first, after all direct items, so a direct item wins over a
    // nested one with the same id.
    for (auto& it : m->items)
        if ((it.flags & MF_POPUP) && it.sub && findItem(it.sub, key, flags, owner, index)) return true;
    return false;
}

// Finds the bars affected by walking down from each menu that has one until h turns up; h may be
// the bar's own menu. A popup outside any bar needs no redraw, since its QMenu is built from the
// model when it is shown.
void changed(HMENU h) {
    std::lock_guard<std::recursive_mutex> g(g_menuMu);
    for (auto& [k, m] : menus()) {
        if (!m->bar) continue;
        // A change anywhere below a bar's menu redraws that bar.
        std::function<bool(HMENU)> contains = [&](HMENU x) -> bool {
            if (x == h) return true;
            auto mm = menu(x);
            if (!mm) return false;
            for (auto& it : mm->items) if (it.sub && contains(it.sub)) return true;
            return false;
        };
        if (contains(k)) menuBarChanged(m->bar);
    }
}

// Keeps what describes the item and drops what only describes the call, such as MF_BYPOSITION,
// MF_BITMAP or MF_OWNERDRAW. Otherwise a lookup flag would be stored and come back from
// GetMenuState.
UINT stateFlags(UINT f) { return f & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_DEFAULT | MF_MENUBREAK | MF_MENUBARBREAK); }

void fillQMenu(QMenu* qm, HMENU h, HWND owner, std::function<void(UINT)> chosen);

// Builds the Qt actions for one level of the model; target must be a QMenu or a QMenuBar. Submenus
// recurse through fillQMenu with the same owner and callback, so a choice at any depth ends in the
// one chosen function.
void addItems(QWidget* target, HMENU h, HWND owner, std::function<void(UINT)> chosen) {
    auto m = menu(h);
    if (!m) return;
    QMenu* asMenu = qobject_cast<QMenu*>(target);
    QMenuBar* asBar = qobject_cast<QMenuBar*>(target);
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        QString text = QString::fromStdWString(it.text);
        // Texts may hold a backslash followed by the letter t as two characters. Qt needs a real
        // tab to set the shortcut text in its own column.
        text.replace(QLatin1String("\\t"), QLatin1String("\t"));
        if (it.flags & MF_SEPARATOR) {
            if (asMenu) asMenu->addSeparator();
            continue;
        }
        if ((it.flags & MF_POPUP) && it.sub) {
            QMenu* sub = asMenu ? asMenu->addMenu(text) : asBar->addMenu(text);
            sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            HMENU subH = it.sub;
            // The owner hears WM_INITMENUPOPUP before the submenu is rebuilt, so items it enables,
            // checks or adds in its handler already show in this opening. Rebuilding first would
            // display the old state. The message carries the item's position in its low word.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, subH, owner, chosen, i] {
                if (owner && IsWindow(owner)) ::SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)subH, MAKELPARAM(i, FALSE));
                sub->clear();
                fillQMenu(sub, subH, owner, chosen);
            });
            // Filled once up front too, so that the submenu has content before its first opening.
            fillQMenu(sub, subH, owner, chosen);
            continue;
        }
        QAction* a = new QAction(text, target);
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        // Only a checked item is made checkable. A click may flip Qt's own tick, but the model
        // changes only through calls such as CheckMenuItem, and the next rebuild shows the model's
        // state again.
        a->setCheckable(it.flags & MF_CHECKED);
        a->setChecked(it.flags & MF_CHECKED);
        // Copied out because the callback runs long after the loop, when a reference into the item
        // vector may no longer be valid.
        UINT id = it.id;
        QObject::connect(a, &QAction::triggered, a, [chosen, id] { chosen(id); });
        target->addAction(a);
        if ((it.flags & MF_DEFAULT) && asMenu) {
            asMenu->setDefaultAction(a);
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
    }
}

void fillQMenu(QMenu* qm, HMENU h, HWND owner, std::function<void(UINT)> chosen) { addItems(qm, h, owner, chosen); }

// On the window's own thread the command is handled before this returns. For a window of another
// thread it is posted, so the calling thread does not wait for the handler. The zero high word
// marks a menu command, whereas TranslateAccelerator sends 1.
void sendCommand(HWND owner, UINT id) {
    if (!owner || !IsWindow(owner)) return;
    auto w = wnd(owner);
    if (w && w->thread == GetCurrentThreadId()) ::SendMessage(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    else ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

}  // namespace

namespace uiimpl {

void menuBarChanged(HWND h) {
    auto w = wnd(h);
    if (!w) return;
    HMENU hm = w->menu;
    runOnGui([h, hm] {
        // The window is looked up afresh because it may have been destroyed between the request
        // and its run on the GUI thread.
        auto ww = wnd(h);
        if (!ww || !ww->outer || ww->child) return;
        if (!hm) {
            if (ww->menubar) ww->menubar->deleteLater();
            return;
        }
        if (!ww->menubar) {
            ww->menubar = new QMenuBar(ww->outer);
            // Keeps the bar inside the window on platforms that would otherwise move it to a
            // global menu bar.
            ww->menubar->setNativeMenuBar(false);
            ww->menubar->show();
        }
        // The bar is rebuilt from the model each time, with no attempt to find what changed.
        ww->menubar->clear();
        addItems(ww->menubar, hm, h, [h](UINT id) { sendCommand(h, id); });
        setWidgetGeometry(ww.get());
    });
}

// Searches submenus as well. The enabled output is written only when the command is found, so
// callers must look at the return value first.
bool menuHasCommand(HMENU h, UINT id, bool* enabled) {
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!findItem(h, id, MF_BYCOMMAND, &o, &i)) return false;
    if (enabled) *enabled = !(o->items[i].flags & (MF_GRAYED | MF_DISABLED));
    return true;
}

int trackPopup(HMENU hm, UINT flags, int x, int y, HWND owner) {
    // The top-level popup has to be announced here, since addItems sends WM_INITMENUPOPUP only for
    // submenus.
    if (owner && IsWindow(owner)) ::SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)hm, MAKELPARAM(0, FALSE));
    return desktopUser().popupMenu(hm, flags, x, y, owner);
}

// Returns the chosen command, or 0 when the menu is dismissed. The lambdas capture locals by
// reference, which holds only because runOnGuiWait returns after the menu has closed.
int desktopPopupMenu(HMENU hm, UINT flags, int x, int y, HWND owner) {
    int result = 0;
    runOnGuiWait([&] {
        QMenu qm;
        fillQMenu(&qm, hm, owner, [&](UINT id) { result = (int)id; });
        QPoint p(x, y);
        // Moves the top-left corner so that x,y becomes the requested edge. With x = 300 and a
        // menu 120 wide, right alignment starts at 180 and centre alignment at 240.
        if (flags & TPM_RIGHTALIGN) p.rx() -= qm.sizeHint().width();
        else if (flags & TPM_CENTERALIGN) p.rx() -= qm.sizeHint().width() / 2;
        if (flags & TPM_BOTTOMALIGN) p.ry() -= qm.sizeHint().height();
        qm.exec(p);
    });
    return result;
}

}  // namespace uiimpl

// Registering an id again replaces its earlier template. Menus already loaded from it are not
// affected, as LoadMenu builds separate objects.
void RegisterMenuTemplate(UINT id, const MENUTEMPLATEITEM* items, size_t n) {
    std::lock_guard<std::recursive_mutex> g(g_menuMu);
    Tpl t;
    t.texts.reserve(n);
    for (size_t i = 0; i < n; ++i) t.texts.push_back(items[i].text ? items[i].text : L"");
    for (size_t i = 0; i < n; ++i) t.items.push_back(MENUTEMPLATEITEM{items[i].flags, items[i].id, nullptr});
    menuTemplates()[id] = std::move(t);
}

HMENU CreateMenu() { return newMenu(false); }
HMENU CreatePopupMenu() { return newMenu(true); }

HMENU LoadMenu(HINSTANCE, LPCTSTR name) {
    // Templates are keyed by number, so a name given as a real string finds nothing.
    if (!IS_INTRESOURCE(name)) return nullptr;
    std::lock_guard<std::recursive_mutex> g(g_menuMu);
    auto it = menuTemplates().find((UINT)(uintptr_t)name);
    if (it == menuTemplates().end()) return nullptr;
    const Tpl& t = it->second;
    HMENU root = newMenu(false);
    // Each level remembers whether its popup item was the last of the level above.
    std::vector<std::pair<HMENU, bool>> stack{{root, false}};
    for (size_t i = 0; i < t.items.size() && !stack.empty(); ++i) {
        UINT f = t.items[i].flags;
        // A popup item opens a new level, and the items after it go there until one carries
        // MF_END. If the popup itself has MF_END, that is only remembered, because its parent
        // level cannot close before the popup's own items are read.
        if (f & MF_POPUP) {
            HMENU sub = newMenu(true);
            AppendMenu(stack.back().first, (f & ~MF_END) | MF_POPUP, (UINT_PTR)sub, t.texts[i].c_str());
            stack.push_back({sub, (f & MF_END) != 0});
            continue;
        }
        AppendMenu(stack.back().first, f & ~MF_END, t.items[i].id, t.texts[i].c_str());
        // Closes this level and every parent whose popup item was also the last. Take File, Open
        // (end), Help (end), About (end): Open closes File and stops, since File was not last;
        // About closes Help. The root itself is never popped.
        if (f & MF_END) {
            bool more = true;
            while (more && stack.size() > 1) {
                more = stack.back().second;
                stack.pop_back();
            }
        }
    }
    return root;
}

// Destroys the submenus with the menu, so a submenu that is still needed must first be detached
// with RemoveMenu. The local shared pointer keeps the item list valid during the recursion. An
// unknown or already destroyed handle gives FALSE.
BOOL DestroyMenu(HMENU h) {
    auto m = menu(h);
    if (!m) return FALSE;
    {
        // Its temporary object goes with it (the object never owns the menu).
        std::lock_guard<std::mutex> g(g_tempMenuMu);
        auto it = tempMenus().find(h);
        if (it != tempMenus().end()) {
            it->second->m_hMenu = nullptr;
            delete it->second;
            tempMenus().erase(it);
        }
    }
    // Runs after g_tempMenuMu is released, because each nested call takes that non-recursive mutex
    // again.
    for (auto& it : m->items) if (it.sub) DestroyMenu(it.sub);
    std::lock_guard<std::recursive_mutex> g(g_menuMu);
    menus().erase(h);
    return TRUE;
}

BOOL IsMenu(HMENU h) { return menu(h) != nullptr; }

// For MF_POPUP the id argument is the submenu's handle. A position of -1 appends in either lookup
// mode, which is what AppendMenu relies on.
BOOL InsertMenu(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCTSTR text) {
    auto m = menu(h);
    if (!m) return FALSE;
    MenuItem it;
    it.flags = stateFlags(flags);
    if (flags & MF_POPUP) it.sub = (HMENU)id;
    else it.id = (UINT)id;
    // With MF_BITMAP or MF_OWNERDRAW the text argument is not a string pointer, so it must not be
    // read as one.
    if (text && !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) it.text = text;
    {
        std::lock_guard<std::recursive_mutex> g(g_menuMu);
        size_t at = m->items.size();
        if (flags & MF_BYPOSITION) {
            // A position beyond the end is clamped: 9 in a menu of three items inserts at 3, that
            // is, at the end.
            if (pos != (UINT)-1) at = std::min<size_t>(pos, m->items.size());
        } else if (pos != (UINT)-1) {
            std::shared_ptr<MenuObj> o;
            size_t i;
            // The new item goes in front of the command found, in whichever submenu holds it. If
            // the command does not exist, the item is appended to h itself.
            if (findItem(h, pos, MF_BYCOMMAND, &o, &i)) {
                o->items.insert(o->items.begin() + (long)i, it);
                changed(h);
                return TRUE;
            }
        }
        m->items.insert(m->items.begin() + (long)at, it);
    }
    changed(h);
    return TRUE;
}

BOOL AppendMenu(HMENU h, UINT flags, UINT_PTR id, LPCTSTR text) { return InsertMenu(h, (UINT)-1, flags | MF_BYPOSITION, id, text); }

// The flags do double duty: they select the lookup mode and replace the whole stored state. A
// check mark or grayed state not passed again is lost.
BOOL ModifyMenu(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCTSTR text) {
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!findItem(h, pos, flags, &o, &i)) return FALSE;
    MenuItem& it = o->items[i];
    it.flags = stateFlags(flags);
    if (flags & MF_POPUP) { it.sub = (HMENU)id; it.id = 0; }
    else { it.id = (UINT)id; it.sub = nullptr; }
    it.text = (text && !(flags & MF_SEPARATOR)) ? text : L"";
    changed(h);
    return TRUE;
}

// Takes the item out but leaves its submenu alive, so that handle can be inserted elsewhere or has
// to be destroyed by the caller. DeleteMenu destroys it. A popup item can be addressed only by
// position, since the search by command skips popups.
BOOL RemoveMenu(HMENU h, UINT pos, UINT flags) {
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!findItem(h, pos, flags, &o, &i)) return FALSE;
    o->items.erase(o->items.begin() + (long)i);
    changed(h);
    return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT pos, UINT flags) {
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!findItem(h, pos, flags, &o, &i)) return FALSE;
    // Read before the erase, which invalidates the item.
    HMENU sub = o->items[i].sub;
    o->items.erase(o->items.begin() + (long)i);
    if (sub) DestroyMenu(sub);
    changed(h);
    return TRUE;
}

// Returns the previous grayed and disabled bits, so 0 means the item was enabled and -1 that it
// was not found. MF_ENABLED is 0, hence both bits are cleared before the new ones go in.
UINT EnableMenuItem(HMENU h, UINT id, UINT flags) {
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!findItem(h, id, flags, &o, &i)) return (UINT)-1;
    UINT old = o->items[i].flags & (MF_GRAYED | MF_DISABLED);
    o->items[i].flags = (o->items[i].flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    changed(h);
    return old;
}

DWORD CheckMenuItem(HMENU h, UINT id, UINT flags) {
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!findItem(h, id, flags, &o, &i)) return (DWORD)-1;
    DWORD old = o->items[i].flags & MF_CHECKED;
    o->items[i].flags = (o->items[i].flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    changed(h);
    return old;
}

BOOL CheckMenuRadioItem(HMENU h, UINT first, UINT last, UINT check, UINT flags) {
    // The range includes both ends. With 100 to 103 and check 102, item 102 is ticked and the
    // other three are cleared. Ids that do not exist are passed over, because the result of
    // CheckMenuItem is ignored.
    for (UINT k = first; k <= last; ++k) CheckMenuItem(h, k, (flags & MF_BYPOSITION) | (k == check ? MF_CHECKED : MF_UNCHECKED));
    return TRUE;
}

BOOL SetMenuDefaultItem(HMENU h, UINT item, UINT byPos) {
    auto m = menu(h);
    if (!m) return FALSE;
    for (auto& it : m->items) it.flags &= ~MF_DEFAULT;
    // An item of -1 only removes the present default.
    if (item == (UINT)-1) { changed(h); return TRUE; }
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!findItem(h, item, byPos ? MF_BYPOSITION : MF_BYCOMMAND, &o, &i)) return FALSE;
    o->items[i].flags |= MF_DEFAULT;
    changed(h);
    return TRUE;
}

// Looks at the direct items only, not into submenus, and gives the position or the id depending on
// byPos.
UINT GetMenuDefaultItem(HMENU h, UINT byPos, UINT) {
    auto m = menu(h);
    if (!m) return (UINT)-1;
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].flags & MF_DEFAULT) return byPos ? (UINT)i : m->items[i].id;
    return (UINT)-1;
}

int GetMenuItemCount(HMENU h) { auto m = menu(h); return m ? (int)m->items.size() : -1; }

UINT GetMenuItemID(HMENU h, int pos) {
    auto m = menu(h);
    if (!m || pos < 0 || pos >= (int)m->items.size()) return (UINT)-1;
    if (m->items[pos].flags & MF_POPUP) return (UINT)-1;
    return m->items[pos].id;
}

UINT GetMenuState(HMENU h, UINT id, UINT flags) {
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!findItem(h, id, flags, &o, &i)) return (UINT)-1;
    UINT f = o->items[i].flags;
    if (f & MF_POPUP) {
        auto sub = menu(o->items[i].sub);
        // A popup reports its flags in the low byte and its item count above that: MF_POPUP is
        // 0x10, so three items give 0x310. The mask keeps higher flags such as MF_DEFAULT from
        // mixing with the count.
        return (f & 0xFF) | ((sub ? (UINT)sub->items.size() : 0) << 8);
    }
    return f & ~MF_POPUP;
}

int GetMenuString(HMENU h, UINT id, LPTSTR buf, int n, UINT flags) {
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!findItem(h, id, flags, &o, &i)) { if (buf && n > 0) buf[0] = 0; return 0; }
    const std::wstring& t = o->items[i].text;
    // Without a buffer the full length is returned, terminator not counted, so a caller can size
    // its buffer first. With one, "Open" and n = 3 gives "Op" and returns 2.
    if (!buf || n <= 0) return (int)t.size();
    int c = std::min<int>((int)t.size(), n - 1);
    wmemcpy(buf, t.data(), c);
    buf[c] = 0;
    return c;
}

HMENU GetSubMenu(HMENU h, int pos) {
    auto m = menu(h);
    if (!m || pos < 0 || pos >= (int)m->items.size()) return nullptr;
    return (m->items[pos].flags & MF_POPUP) ? m->items[pos].sub : nullptr;
}

BOOL GetMenuItemInfo(HMENU h, UINT item, BOOL byPos, LPMENUITEMINFO mi) {
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!mi || !findItem(h, item, byPos ? MF_BYPOSITION : MF_BYCOMMAND, &o, &i)) return FALSE;
    const MenuItem& it = o->items[i];
    if (mi->fMask & MIIM_ID) mi->wID = it.id;
    if (mi->fMask & MIIM_SUBMENU) mi->hSubMenu = it.sub;
    if (mi->fMask & MIIM_STATE) mi->fState = it.flags & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT);
    if (mi->fMask & MIIM_FTYPE) mi->fType = it.flags & MF_SEPARATOR;
    if ((mi->fMask & (MIIM_STRING | 0x10)) ) {
        if (mi->dwTypeData && mi->cch > 0) {
            UINT c = std::min<UINT>((UINT)it.text.size(), mi->cch - 1);
            wmemcpy(mi->dwTypeData, it.text.data(), c);
            mi->dwTypeData[c] = 0;
        }
        // Set to the full length even when the copy was cut short or no buffer was given, so the
        // caller can tell how much room the text needs.
        mi->cch = (UINT)it.text.size();
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU h, UINT item, BOOL byPos, const MENUITEMINFO* mi) {
    std::shared_ptr<MenuObj> o;
    size_t i;
    if (!mi || !findItem(h, item, byPos ? MF_BYPOSITION : MF_BYCOMMAND, &o, &i)) return FALSE;
    MenuItem& it = o->items[i];
    if (mi->fMask & MIIM_ID) it.id = mi->wID;
    // MF_POPUP follows the handle, because GetSubMenu and the search by command decide by the flag
    // and not by sub.
    if (mi->fMask & MIIM_SUBMENU) { it.sub = mi->hSubMenu; if (it.sub) it.flags |= MF_POPUP; else it.flags &= ~MF_POPUP; }
    // The state bits are replaced as a group, so a state left out of fState is cleared; separator,
    // popup and break flags are kept.
    if (mi->fMask & MIIM_STATE) it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT)) | (mi->fState & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT));
    if ((mi->fMask & MIIM_STRING) && mi->dwTypeData) it.text = mi->dwTypeData;
    changed(h);
    return TRUE;
}

HMENU GetMenu(HWND h) { auto w = wnd(h); return w ? w->menu : nullptr; }

BOOL SetMenu(HWND h, HMENU m) {
    auto w = wnd(h);
    if (!w || w->child) return FALSE;
    // The old menu lets go of the window before the new one takes it. In this order setting the
    // same menu again still leaves its bar set. The old menu is not destroyed and stays the
    // caller's to manage.
    if (auto old = menu(w->menu)) old->bar = nullptr;
    w->menu = m;
    if (auto nm = menu(m)) nm->bar = h;
    {
        std::lock_guard<std::recursive_mutex> g(lock());
        w->menuH = m ? GetSystemMetrics(SM_CYMENU) : 0;
    }
    menuBarChanged(h);
    // The bar's height counts in the window's layout, so the window is told its client size again
    // and asked to repaint even though its outer size did not change.
    QSize c = w->clientSize();
    ::SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
    ::InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

BOOL DrawMenuBar(HWND h) { menuBarChanged(h); return TRUE; }

HMENU GetSystemMenu(HWND h, BOOL revert) {
    // Kept per window; the window manager draws the real one.
    static std::map<HWND, HMENU> sys;
    std::lock_guard<std::recursive_mutex> g(g_menuMu);
    HMENU& m = sys[h];
    if (revert) return nullptr;
    // Built on first use and again if the program destroyed the earlier one; otherwise changes the
    // program made to this menu persist between calls.
    if (!m || !menu(m)) {
        m = CreatePopupMenu();
        AppendMenu(m, MF_STRING, SC_RESTORE, L"&Restore");
        AppendMenu(m, MF_STRING, SC_MINIMIZE, L"Mi&nimize");
        AppendMenu(m, MF_STRING, SC_MAXIMIZE, L"Ma&ximize");
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING, SC_CLOSE, L"&Close");
    }
    return m;
}

BOOL TrackPopupMenu(HMENU m, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!menu(m)) return FALSE;
    int id = trackPopup(m, flags, x, y, owner);
    // With TPM_RETURNCMD the choice is the return value, 0 for none, and no message goes out.
    // Otherwise the command is posted, so the owner handles it after this call has returned.
    if (flags & TPM_RETURNCMD) return id;
    if (id && !(flags & TPM_NONOTIFY) && owner && IsWindow(owner)) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return ::DestroyMenu(h);   // may delete this object when it is the menu's temporary one
}

// Repeated calls for one menu return the same object. It belongs to the map and is deleted by
// DestroyMenu, so callers must neither delete it nor use it after that.
CMenu* CMenu::FromHandle(HMENU h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> g(g_tempMenuMu);
    CMenu*& c = tempMenus()[h];
    if (!c) c = new CMenu();
    c->m_hMenu = h;
    return c;
}

int CMenu::GetMenuString(UINT id, CString& s, UINT flags) const {
    // The first call only measures and the second copies. The buffer has one extra place for the
    // terminator, which the resize then removes. A missing item measures 0 and yields an empty
    // string.
    int n = ::GetMenuString(m_hMenu, id, nullptr, 0, flags);
    std::wstring b((size_t)n + 1, L'\0');
    ::GetMenuString(m_hMenu, id, b.data(), n + 1, flags);
    b.resize((size_t)n);
    s = CString(b);
    return n;
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* m) { return ::SetMenu(m_hWnd, m ? m->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

// ---- accelerators ----
namespace {
struct AccelObj { std::vector<ACCEL> entries; };
std::mutex g_accMu;
std::map<HACCEL, std::shared_ptr<AccelObj>>& accels() {
    static auto* m = new std::map<HACCEL, std::shared_ptr<AccelObj>>();
    return *m;
}
std::map<UINT, std::vector<ACCEL>>& accelTemplates() {
    static auto* m = new std::map<UINT, std::vector<ACCEL>>();
    return *m;
}
}  // namespace

HACCEL CreateAcceleratorTable(LPACCEL e, int n) {
    if (!e || n <= 0) return nullptr;
    auto a = std::make_shared<AccelObj>();
    // The entries are copied, so the caller may free its array at once.
    a->entries.assign(e, e + n);
    HACCEL h = reinterpret_cast<HACCEL>(a.get());
    std::lock_guard<std::mutex> g(g_accMu);
    accels()[h] = a;
    return h;
}

BOOL DestroyAcceleratorTable(HACCEL h) {
    std::lock_guard<std::mutex> g(g_accMu);
    // Only the map's reference is dropped; a TranslateAccelerator call still working on the table
    // holds its own.
    return accels().erase(h) > 0;
}

void RegisterAcceleratorTemplate(UINT id, const ACCEL* e, size_t n) {
    std::lock_guard<std::mutex> g(g_accMu);
    accelTemplates()[id].assign(e, e + n);
}

HACCEL LoadAccelerators(HINSTANCE, LPCTSTR id) {
    std::vector<ACCEL> v;
    {
        std::lock_guard<std::mutex> g(g_accMu);
        if (!IS_INTRESOURCE(id)) return nullptr;
        auto it = accelTemplates().find((UINT)(uintptr_t)id);
        if (it == accelTemplates().end()) return nullptr;
        // Copied so that the lock can be released first: CreateAcceleratorTable takes the same
        // non-recursive mutex. Each load therefore makes a separate table with its own handle.
        v = it->second;
    }
    return CreateAcceleratorTable(v.data(), (int)v.size());
}

int TranslateAccelerator(HWND h, HACCEL ha, LPMSG m) {
    if (!m || !h) return 0;
    std::shared_ptr<AccelObj> a;
    {
        std::lock_guard<std::mutex> g(g_accMu);
        auto it = accels().find(ha);
        if (it == accels().end()) return 0;
        // Holding the table by shared pointer lets the lock go before the command is sent, so the
        // handler may itself create or destroy tables.
        a = it->second;
    }
    bool keyDown = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN;
    bool isChar = m->message == WM_CHAR || m->message == WM_SYSCHAR;
    if (!keyDown && !isChar) return 0;
    // WM_SYSKEYDOWN counts as Alt held, whatever the key state says.
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0 || m->message == WM_SYSKEYDOWN;
    for (const ACCEL& e : a->entries) {
        if (e.fVirt & FVIRTKEY) {
            if (!keyDown || e.key != (WORD)m->wParam) continue;
            // All three modifiers must match exactly, so an entry for Ctrl+S does not fire on
            // Ctrl+Shift+S.
            if (((e.fVirt & FCONTROL) != 0) != ctrl || ((e.fVirt & FSHIFT) != 0) != shift || ((e.fVirt & FALT) != 0) != alt) continue;
        } else {
            if (!isChar || e.key != (WORD)m->wParam) continue;
            // Character entries compare only Alt, because Shift and Ctrl have already shaped the
            // character itself.
            if (((e.fVirt & FALT) != 0) != alt) continue;
        }
        ::SendMessage(h, WM_COMMAND, MAKEWPARAM(e.cmd, 1), 0);
        // The first matching entry wins. A result of 1 tells the message loop that the key is used
        // up and should not be dispatched as well.
        return 1;
    }
    return 0;
}
