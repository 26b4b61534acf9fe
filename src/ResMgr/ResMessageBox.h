// Message boxes whose text and caption are resource texts.
#pragma once

#include <win/win.h>

#include "ResMgr/ResFormat.h"

// The text of textId under the caption captionId; MB_SETFOREGROUND is added. Returns the button.
int ResMessageBox(HWND owner, LPCTSTR textId, LPCTSTR captionId, UINT type);
// The text of formatId filled with the arguments (only the conversions they match), under
// the caption captionId; MB_SETFOREGROUND is added.
int ResMessageBoxV(HWND owner, LPCTSTR captionId, UINT type, LPCTSTR formatId, const CResArgs& args);
// ResMessageBoxV under QVIDS_CAPTION_PROMPT with an information icon and OK.
int ResPromptBoxV(HWND owner, LPCTSTR formatId, const CResArgs& args);

template <class... A>
int ResPromptBox(HWND owner, LPCTSTR formatId, A&&... args)
{
    return ResPromptBoxV(owner, formatId, CResArgs{CResArg(std::forward<A>(args))...});
}

// What a box would show: its text, caption and type (the boxes above show exactly this).
struct ResBoxContent {
    CString text;
    CString caption;
    UINT type;
};
ResBoxContent ResMessageBoxContent(LPCTSTR captionId, UINT type, LPCTSTR formatId, const CResArgs& args);
