// The message boxes themselves, through the window layer.
#include "ResMgr/ResMessageBox.h"

#include "ResMgr/ResMgr.h"

#include <ui/shell.h>

// ResMessageBoxContent adds the flag through a constant of its own, so a window layer that numbers
// it differently stops the build here.
static_assert(MB_SETFOREGROUND == 0x00010000, "the foreground flag of ResMessageBoxContent");

int ResMessageBox(HWND owner, LPCTSTR textId, LPCTSTR captionId, UINT type)
{
    CResMgr* mgr = CResMgr::Instance();
    CString text, caption;
    mgr->GetString(text, textId);
    mgr->GetString(caption, captionId);
    return MessageBox(owner, text, caption, type | MB_SETFOREGROUND);
}

// The box content already carries the foreground flag, so it isn't added again here. The local box
// keeps both strings alive until the user answers.
int ResMessageBoxV(HWND owner, LPCTSTR captionId, UINT type, LPCTSTR formatId, const CResArgs& args)
{
    const ResBoxContent box = ResMessageBoxContent(captionId, type, formatId, args);
    return MessageBox(owner, box.text, box.caption, box.type);
}

int ResPromptBoxV(HWND owner, LPCTSTR formatId, const CResArgs& args)
{
    return ResMessageBoxV(owner, QVIDS_CAPTION_PROMPT, MB_ICONINFORMATION | MB_OK, formatId, args);
}
