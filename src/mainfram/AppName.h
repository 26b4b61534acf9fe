// The executable's name without folder and extension: it names the single-instance semaphore
// and the window property that marks the running program's main window.
#pragma once

#include <win/win.h>

CString AppExeName();

// The application object's answer to the Help command (F1 and the Help menu); NULL: none.
extern void (*g_pfnAppHelp)();
