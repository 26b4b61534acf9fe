#include "ResMgr/ResMessageBox.h"

#include "ResMgr/ResMgr.h"

// The foreground flag, as the window layer numbers it.
constexpr UINT kSetForeground = 0x00010000;

ResBoxContent ResMessageBoxContent(LPCTSTR captionId, UINT type, LPCTSTR formatId, const CResArgs& args)
{
    ResBoxContent box;
    CResMgr* mgr = CResMgr::Instance();
    mgr->FormatString(box.text, formatId, args);
    mgr->GetString(box.caption, captionId);
    box.type = type | kSetForeground;
    return box;
}
