// Where the executable lives, whether a file exists, whether the user may change
// machine-wide settings.
#pragma once

#include <win/win.h>

class CSysInfo {
public:
    // The executable's folder with its trailing separator, computed once.
    static CString GetAppDir();
    // Moves the program folder (and what GetAppDir answers); tests and tools point the
    // program at a folder of their own with it. An empty text goes back to the executable's.
    static void SetAppDir(LPCTSTR dir);

    // TRUE when a file search for the path finds something (wildcards allowed).
    static BOOL IsFileExist(LPCTSTR path);

    // The start-with-the-desktop setting is the user's own here, so every user may change it.
    static BOOL IsAdministrator();
};
