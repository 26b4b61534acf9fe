// Libraries by name from the program folder, and the program's own paths.
//
// The program folder is the executable's folder. Tests may move it: the
// environment variable NKDM_BIN_DIR, or SetProgramDir, names it instead; then
// GetModuleFileName(NULL) gives <program folder>/<executable's file name>.
#pragma once

#include <string>

#include "cstring.h"
#include "types.h"

// "X.dll" (or "X" or "X.so") loads "<program folder>/X.so" by its full path.
// A full path is accepted only when the file lies directly in the program
// folder; anything else (relative paths with folders, other folders, search
// paths) is refused with ERROR_MOD_NOT_FOUND / ERROR_ACCESS_DENIED. The same
// library loaded twice gives the same handle (reference counted).
HMODULE LoadLibrary(LPCTSTR lpLibFileName);
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
BOOL FreeLibrary(HMODULE hModule);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// NULL gives the executable; returns the length copied, nSize when cut (then
// ERROR_INSUFFICIENT_BUFFER and the text is cut to nSize-1), 0 on failure.
DWORD GetModuleFileName(HMODULE hModule, LPTSTR lpFilename, DWORD nSize);
HMODULE GetModuleHandle(LPCTSTR lpModuleName);   // NULL: the executable

// The program folder, without a trailing '/'.
CString GetProgramDir();
std::string GetProgramDirUtf8();
// Overrides the program folder (an empty text returns to the executable's folder).
void SetProgramDir(LPCTSTR dir);
// <program folder>/<name>
CString GetProgramFilePath(LPCTSTR name);
// The executable's real file name without its folder (e.g. "nKDM").
CString GetExecutableName();

namespace nkdm {
// The full path of an executable named `name` in the folders of $PATH
// (/usr/bin:/bin when unset), the first that has it; empty when none does.
std::string FindOnPath(const char* name);
}  // namespace nkdm
