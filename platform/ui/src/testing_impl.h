// Hooks of the test driver inside the layer. Private to the layer.
#pragma once

#include <win/win.h>

namespace uiimpl {

bool driverActive();
// A scripted answer for a message box; false when not scripting.
bool scriptedBox(LPCTSTR text, LPCTSTR caption, UINT type, int* answer);
// 1: use *path, 0: cancel, -1: not scripted.
int scriptedFile(CString* path);
bool scriptedPopup(HMENU menu, int* id);
void recordShellOpen(const CString& target);
void recordBeep();
bool menuHasCommand(HMENU h, UINT id, bool* enabled);

}  // namespace uiimpl
