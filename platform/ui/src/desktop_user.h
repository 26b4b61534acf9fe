// What the layer asks of the person at the desktop: the answer to a message box,
// a file chosen in a file dialog, a command picked from a popup menu; and what it
// gives them: the bell, an opened document or web page. The desktop itself answers
// unless another answerer was put in its place (a test harness does that).
// Private to the layer.
#pragma once

#include <ui/ui.h>

namespace uiimpl {

class DesktopUser {
public:
    virtual ~DesktopUser() = default;
    virtual int messageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) = 0;
    // true with *path chosen; false: cancelled.
    virtual bool chooseFile(const OPENFILENAME& ofn, bool save, CString* path) = 0;
    // The command picked, 0 when dismissed.
    virtual int popupMenu(HMENU menu, UINT flags, int x, int y, HWND owner) = 0;
    virtual void beep() = 0;
    // Whether a program took the address.
    virtual bool open(const CString& url) = 0;
};

// The answerer in charge: the one set last, else the desktop.
DesktopUser& desktopUser();
// nullptr gives the desktop back.
void setDesktopUser(DesktopUser* u);

// The popup menus and message boxes as the desktop shows them.
int desktopMessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
int desktopPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner);

// Whether the menu holds the command, and whether it can be chosen.
bool menuHasCommand(HMENU h, UINT id, bool* enabled);

}  // namespace uiimpl
