/*
 * Keeps a list of the open PIN dialogs and gives them shared message boxes, code checks, busy
 * state and cancelling. OnInitDialog puts a dialog on the list; OnDestroy and the destructor take
 * it off. CloseForDeviceLoss walks the list and can run while a dialog waits in a message box, so
 * methods that go on after such a wait test m_bDeviceLost before they touch the device or the
 * dialog again.
 */
#include "set/PinDlgBase.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"
#include "common/NetCardStatus.h"
#include "netapi/ApiLoader.h"
#include "set/PinCode.h"
#include "util/WriteLog.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CPinDlgBase, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPinDlgBase::CPinDlgBase(UINT idTemplate, CWnd* pParent) : CDialog(idTemplate, pParent) {}

CPinDlgBase::~CPinDlgBase()
{
    // Covers a dialog whose OnDestroy did not run, so that the list keeps no dangling pointer.
    // After OnDestroy there is nothing left to remove.
    Unregister();
}

std::vector<CPinDlgBase*>& CPinDlgBase::OpenDialogs()
{
    // One list for all PIN dialogs, made at the first call. It does not own the dialogs.
    static std::vector<CPinDlgBase*> open;
    return open;
}

void CPinDlgBase::Unregister()
{
    std::vector<CPinDlgBase*>& open = OpenDialogs();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

CPinDlgBase* CPinDlgBase::GetOpenDialog()
{
    const std::vector<CPinDlgBase*>& open = OpenDialogs();
    // Dialogs are appended as they open, so the last entry is the innermost.
    return open.empty() ? nullptr : open.back();
}

void CPinDlgBase::CloseForDeviceLoss()
{
    // Copied: ending a dialog may take it off the list.
    const std::vector<CPinDlgBase*> open = OpenDialogs();
    // Back to front, so that a dialog opened over another one ends before the one beneath it.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        CPinDlgBase* dlg = *it;
        if (dlg->GetSafeHwnd() == nullptr)
            continue;
        Log(LOG_WARN, _T("PIN dialog closed: the device or the SIM is gone"), __FILE__, __LINE__,
            static_cast<long>(dlg->GetTemplateId()));
        // Set before EndDialog, so that code resuming in the dialog, such as CancelPinRequest
        // after its question, finds the flag and returns without a device call.
        dlg->m_bDeviceLost = TRUE;
        dlg->OnDeviceLost();
        // Only the flag and the cursor are put back. The controls stay disabled, as the dialog
        // ends next.
        if (dlg->m_bBusy) {
            dlg->m_bBusy = FALSE;
            dlg->EndWaitCursor();
        }
        dlg->EndDialog(IDCANCEL);
    }
}

BOOL CPinDlgBase::OnInitDialog()
{
    CDialog::OnInitDialog();
    OpenDialogs().push_back(this);
    CResMgr::Instance()->SetDlgTexts(this, GetTemplateId());
    return TRUE;
}

void CPinDlgBase::OnDestroy()
{
    // Pairs the BeginWaitCursor of SetBusy when the window goes while busy. The cleared flag keeps
    // the cursor from being ended twice.
    if (m_bBusy) {
        m_bBusy = FALSE;
        EndWaitCursor();
    }
    Unregister();
    CDialog::OnDestroy();
}

int CPinDlgBase::PromptBox(LPCTSTR textId)
{
    return ResMessageBox(m_hWnd, textId, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
}

int CPinDlgBase::ErrorBox(LPCTSTR textId)
{
    return ResMessageBox(m_hWnd, textId, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
}

int CPinDlgBase::QuestionBox(LPCTSTR textId)
{
    return ResMessageBox(m_hWnd, textId, QVIDS_CAPTION_PROMPT, MB_YESNO | MB_ICONQUESTION);
}

BOOL CPinDlgBase::Requery(BOOL showError)
{
    const BOOL ok = CNetCardStatus::Instance().QueryPinStatus();
    if (!ok) {
        Log(LOG_WARN, _T("PIN state query failed"), __FILE__, __LINE__);
        if (showError)
            PromptBox(QVIDS_ERRO_NO_DEF);
    }
    return ok;
}

void CPinDlgBase::ShowRemainTimes(int controlId)
{
    ShowPinRemainTimes(this, controlId);
}

void CPinDlgBase::SetupCodeField(CEditEx& field, int maxChars)
{
    field.SetValidChars(TRUE, nullptr);
    field.SetGsmLenCheck(FALSE);
    field.SetLimitText(static_cast<UINT>(maxChars));
}

void CPinDlgBase::ClearField(CEditEx& field, CString& code)
{
    // The code is wiped even when the field has no window, so this can be called before the
    // controls exist or after they are gone.
    if (field.GetSafeHwnd() != nullptr)
        field.SetWindowText(_T(""));
    pincode::Wipe(code);
}

void CPinDlgBase::FocusField(CEditEx& field)
{
    if (field.GetSafeHwnd() != nullptr)
        GotoDlgCtrl(&field);
}

BOOL CPinDlgBase::CheckCodes(std::initializer_list<CodeCheck> checks, std::initializer_list<CString*> codes)
{
    // The ok values were worked out when the caller built the list; the order here decides only
    // which failure is shown.
    for (const CodeCheck& c : checks) {
        if (c.ok)
            continue;
        // All the given codes are wiped before the box opens, not just the failing one, so these
        // strings hold nothing while it waits. The edit fields keep their text.
        for (CString* code : codes)
            pincode::Wipe(*code);
        PromptBox(c.textId);
        FocusField(*c.field);
        return FALSE;
    }
    return TRUE;
}

void CPinDlgBase::OnDeviceLost()
{
    // Stops the result timer so that it does not fire into a dialog that is ending. The codes are
    // cleared with or without a window.
    if (GetSafeHwnd() != nullptr)
        KillTimer(ID_TIMER_PIN_RESULT);
    ClearCodes();
}

void CPinDlgBase::SetBusy(BOOL busy, CWnd* pOK, CWnd* pCancel)
{
    // Keeps the wait cursor calls paired: two SetBusy(TRUE) in a row begin it once. Pass exactly
    // TRUE or FALSE, as the values are compared directly.
    if (busy == m_bBusy)
        return;
    m_bBusy = busy;
    if (busy)
        BeginWaitCursor();
    else
        EndWaitCursor();
    if (pOK != nullptr && pOK->GetSafeHwnd() != nullptr)
        pOK->EnableWindow(!busy);
    if (pCancel != nullptr && pCancel->GetSafeHwnd() != nullptr)
        pCancel->EnableWindow(!busy);
    EnableWindow(!busy);
}

void CPinDlgBase::SkipVerifyPin(CEditEx& focusAfterError)
{
    uint32_t err = 0;
    // A missing library function counts as a refusal and is logged with err still 0.
    const BOOL ok = ApiSRVSkipVerifyPin != nullptr && ApiSRVSkipVerifyPin(&err) != 0;
    if (!ok) {
        Log(LOG_ERROR, _T("ApiSRVSkipVerifyPin(&dwStatus) return FALSE"), __FILE__, __LINE__, static_cast<long>(err));
        // A dialog closed for device loss shows no further box and takes no focus.
        if (m_bDeviceLost)
            return;
        ErrorBox(QVIDS_ERRO_NO_DEF);
        FocusField(focusAfterError);
    }
}

void CPinDlgBase::CancelPinRequest(LPCTSTR questionId, CEditEx& focusField)
{
    if (m_bBusy)
        return;
    if (QuestionBox(questionId) != IDYES) {
        FocusField(focusField);
        return;
    }
    // The question box handles messages while it waits, so the device may have gone before the
    // answer came.
    if (m_bDeviceLost)
        return;
    ClearCodes();
    SkipVerifyPin(focusField);
    // Tested again because the error box of SkipVerifyPin waits too. After a device loss EndDialog
    // has already been called.
    if (m_bDeviceLost)
        return;
    // A refused skip does not stop the cancel: the state is read again without a message on
    // failure, and the dialog ends.
    Requery(FALSE);
    EndDialog(IDCANCEL);
}

void CPinDlgBase::Log(WORD level, LPCTSTR text, const char* file, int line, long n1, long n2, long n3)
{
    const CString message(text);
    WriteLog(LOG_MOD_GENERAL, level, &message, file, line, n1, n2, n3);
}
