// The remaining PIN or PUK attempts shown in a dialog's control.
#include "common/CommonFunc.h"

#include "common/NetCardStatus.h"

#include <ui/wnd.h>

void ShowPinRemainTimes(CWnd* dialog, int controlId)
{
    if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr)
        return;
    CString text;
    text.Format(_T("%u"), static_cast<unsigned>(CNetCardStatus::Instance().GetPinRemainTimes()));
    dialog->SetDlgItemText(controlId, text);
}
