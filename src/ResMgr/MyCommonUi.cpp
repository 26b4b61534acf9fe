// The prompts of CMyCommon (util): they show resource texts, so they live here.
#include "util/MyCommon.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"

#include <ui/controls.h>
#include <ui/shell.h>

void CMyCommon::PromptCannotSaveUnicode(HWND owner)
{
    ResMessageBox(owner, QVIDS_CANNOT_SAVE_UNICODE, QVIDS_CAPTION_PROMPT, MB_ICONINFORMATION);
}

BOOL CMyCommon::CheckEditUnicode(HWND owner, CEdit* edit) const
{
    if (owner == nullptr || edit == nullptr || edit->GetSafeHwnd() == nullptr)
        return FALSE;
    CString text;
    edit->GetWindowText(text);
    if (text.IsEmpty() || !IsUnicodeText(text))
        return FALSE;
    PromptCannotSaveUnicode(owner);
    edit->SetFocus();
    return TRUE;
}
