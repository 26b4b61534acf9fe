// Checks whether a text can be stored in the ANSI code page (file names, CSV, device texts).
#pragma once

#include <win/win.h>

class CEdit;

class CMyCommon {
public:
    CMyCommon();
    virtual ~CMyCommon();

    static BOOL IsAnsiConvertible(const wchar_t* text);
    BOOL IsUnicodeText(const wchar_t* text) const;

    // These two show a message box; they live with the resource manager (nkdm_ResMgr).
    static void PromptCannotSaveUnicode(HWND owner);
    BOOL CheckEditUnicode(HWND owner, CEdit* edit) const;
};
