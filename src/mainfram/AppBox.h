// The program's message boxes go through one function, so that a test can answer them.
#pragma once

#include <win/win.h>

#include "ResMgr/ResFormat.h"

typedef int (*APPBOXPROC)(HWND owner, const CString& text, const CString& caption, UINT type);

// NULL restores the window layer's boxes.
void SetAppBoxProc(APPBOXPROC fn);
int AppBox(HWND owner, const CString& text, const CString& caption, UINT type);
// Resource texts: text and caption ids; the foreground flag is added.
int AppResBox(HWND owner, LPCTSTR textId, LPCTSTR captionId, UINT type);
// The text of formatId filled with the arguments.
int AppResBoxV(HWND owner, LPCTSTR captionId, UINT type, LPCTSTR formatId, const CResArgs& args);
