// The test driver of the window layer: input, scripted message boxes, file
// dialogs and popup menus, pumping, and pictures of windows.
//
// Install() turns scripting on: from then on every message box must have been
// announced with ExpectMessageBox; an unexpected box calls the failure handler
// with its text (the default handler prints it and aborts) and answers IDCANCEL.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <win/win.h>

#include <ui/gdi.h>
#include <ui/geometry.h>

namespace ui::testing {

void Install();                      // also creates the Qt application (offscreen) when needed
void Uninstall();
bool Installed();
void SetFailureHandler(std::function<void(const std::string&)> fn);

// ---- message boxes ----
// The next box gets `answer`; with `textContains` it must contain that text.
void ExpectMessageBox(int answer, LPCTSTR textContains = nullptr);
int PendingMessageBoxes();
struct BoxRecord {
    CString text, caption;
    UINT type;
    int answer;
};
std::vector<BoxRecord> MessageBoxes();   // every box shown since Install
void ClearMessageBoxes();

// ---- file dialogs and popup menus ----
void ChooseNextFile(LPCTSTR path);   // the next open/save dialog returns this path
void CancelNextFileDialog();
void ChooseNextPopupCommand(UINT id);   // 0: the next popup menu is dismissed
// The last popup menu shown: its commands in order (0 for separators and submenus).
std::vector<UINT> LastPopupCommands();

// ---- input (where the window system's input enters) ----
// A click goes to the top-level window at the point: the window a person's click there
// reaches gets it, so a covered or hidden control cannot be clicked. Keys go to the
// window that has the keyboard and there to its focus; Tab moves the focus as a key does.
void Click(HWND ctl);                               // left button down and up in the middle
void ClickAt(HWND wnd, POINT client, bool right = false);
void DoubleClick(HWND wnd, POINT client);
void MouseMove(HWND wnd, POINT client);
void MouseDown(HWND wnd, POINT client);
void MouseUp(HWND wnd, POINT client);
// A click queued behind whatever Qt already holds, as real input arrives.
void PostClick(HWND wnd, POINT client);
// The window a click at this point of wnd's client area reaches.
HWND WindowAt(HWND wnd, POINT client);
void TypeKeys(LPCTSTR text);                        // one key per character, to the focus
void Type(HWND edit, LPCTSTR text);                 // focus, then TypeKeys
void PressKey(UINT vk, bool ctrl = false, bool shift = false, bool alt = false);   // to the focus window
// One half of a key stroke, for a key held down (autoRepeat: the keyboard's repeat of a held key).
void KeyDown(UINT vk, bool autoRepeat = false);
void KeyUp(UINT vk);
// Picks an item of a combo box as the user would (CBN_SELCHANGE follows).
void SelectComboItem(HWND combo, int index);
// A menu command of the window's menu bar; fails the test when it is missing or greyed.
bool Command(HWND wnd, UINT id);

// ---- running ----
void Pump(int ms = 0);                              // serves everything for at least ms
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 2000);

// ---- pictures ----
bool SaveWindowPng(HWND wnd, const char* path);     // the window as the screen would show it
COLORREF WindowPixel(HWND wnd, int x, int y);       // client coordinates; CLR_INVALID outside
// All pixels of the client area at once (for checks over many pixels).
struct WindowShot {
    int width = 0, height = 0;
    std::vector<COLORREF> px;
    COLORREF At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height ? px[(size_t)y * width + x] : CLR_INVALID; }
    // How many pixels of the rectangle (client coordinates) satisfy pred.
    template <class P> int Count(const RECT& r, P pred) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
};
WindowShot Snapshot(HWND wnd);

// ---- what the shell was asked ----
CString LastShellOpen();
int BeepCount();

}  // namespace ui::testing
