/*
 * Shows message boxes through AppBox, which hands them to an installed procedure or else to the
 * platform's MessageBox. The two resource variants obtain their texts first and then call it.
 */
#include "mainfram/AppBox.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"

#include <ui/shell.h>

namespace {
APPBOXPROC g_boxProc = nullptr;
}

void SetAppBoxProc(APPBOXPROC fn)
{
    // Null brings back the platform's box.
    g_boxProc = fn;
}

int AppBox(HWND owner, const CString& text, const CString& caption, UINT type)
{
    if (g_boxProc != nullptr)
        return g_boxProc(owner, text, caption, type);
    return ::MessageBox(owner, text, caption, type);
}

int AppResBox(HWND owner, LPCTSTR textId, LPCTSTR captionId, UINT type)
{
    CString text, caption;
    CResMgr::Instance()->GetString(text, textId);
    CResMgr::Instance()->GetString(caption, captionId);
    return AppBox(owner, text, caption, type | MB_SETFOREGROUND);
}

int AppResBoxV(HWND owner, LPCTSTR captionId, UINT type, LPCTSTR formatId, const CResArgs& args)
{
    const ResBoxContent box = ResMessageBoxContent(captionId, type, formatId, args);
    // The box uses the type that comes back with the content, not the argument.
    return AppBox(owner, box.text, box.caption, box.type);
}
