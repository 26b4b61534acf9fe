// The composer pane on the SMS page: creating and showing it, the entries that fill it from
// other windows (numbers, a forwarded text, a draft), the results the page relays to it, and
// its part in the close question.
#include "sms/SMSDlg.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <memory>

namespace {

void EditorLog(WORD level, LPCTSTR text, long n1 = 0)
{
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1);
}

}  // namespace

BOOL CSMSDlg::CreateEditor()
{
    if (!m_dlgEdit.Create(CSMSEditDlg::IDD, this))
        return FALSE;
    m_dlgEdit.ShowWindow(SW_HIDE);
    return TRUE;
}

void CSMSDlg::ShowEditor(BOOL show)
{
    if (m_dlgEdit.GetSafeHwnd() != nullptr)
        m_dlgEdit.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CSMSDlg::FocusEditor()
{
    if (m_dlgEdit.GetSafeHwnd() == nullptr || !m_dlgEdit.IsWindowVisible())
        return;
    if (CWnd* numbers = m_dlgEdit.GetDlgItem(CSMSEditDlg::IDC_EDIT_NUMBERS))
        numbers->SetFocus();
    else
        m_dlgEdit.SetFocus();
}

BOOL CSMSDlg::IsEditorFree() const
{
    return m_dlgEdit.GetSafeHwnd() == nullptr || m_dlgEdit.GetSendState() == L'F';
}

BOOL CSMSDlg::MayOpenEditor()
{
    if (CNetCardStatus::Instance().IsSMSSending() || !IsEditorFree()) {
        ResMessageBox(m_hWnd, QVIDS_SMS_SENDING, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    return m_dlgEdit.GetSafeHwnd() != nullptr;
}

LRESULT CSMSDlg::OnSendSMS(WPARAM wParam, LPARAM lParam)
{
    // The heap text of numbers is the composer's once it is passed on; until then the page's.
    std::unique_ptr<CString> numbers(reinterpret_cast<CString*>(wParam));
    if (!MayOpenEditor())
        return 0;
    ClickView(VIEW_EDIT);
    m_dlgEdit.SendMessage(WM_SENDSMS, reinterpret_cast<WPARAM>(numbers.release()), lParam);
    return 0;
}

LRESULT CSMSDlg::OnForward(WPARAM wParam, LPARAM)
{
    std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
    if (!MayOpenEditor() || !text)
        return 0;
    ClickView(VIEW_EDIT);
    if (IsEditorFree() && m_dlgEdit.MayReplaceContent())
        m_dlgEdit.ReplaceContent(CString(), *text);
    FocusEditor();
    return 0;
}

LRESULT CSMSDlg::OnEditDraft(WPARAM, LPARAM lParam)
{
    std::unique_ptr<CSMSRecord> draft(reinterpret_cast<CSMSRecord*>(lParam));
    if (!draft)
        return 0;
    ClickView(VIEW_EDIT);
    if (!IsEditorFree()) {
        EditorLog(LOG_INFO, L"CSMSDlg -> a draft is not opened while a message is sent", draft->GetSMSID());
        return 0;
    }
    if (m_dlgEdit.MayReplaceContent())
        m_dlgEdit.OpenDraft(*draft, draft->GetNumber(), draft->GetContent());
    ClickView(VIEW_EDIT);
    return 0;
}

LRESULT CSMSDlg::OnPassStoreResult(WPARAM wParam, LPARAM lParam)
{
    if (m_dlgEdit.GetSafeHwnd() != nullptr)
        m_dlgEdit.PostMessage(WM_SMS_STORE_RESULT, wParam, lParam);
    return 0;
}

LRESULT CSMSDlg::OnPassSendResult(WPARAM, LPARAM lParam)
{
    RelaySendResult(static_cast<DWORD>(lParam));
    return 0;
}

void CSMSDlg::RelaySendResult(DWORD dwResult)
{
    if (m_dlgEdit.GetSafeHwnd() == nullptr) {
        EditorLog(LOG_WARN, L"CSMSDlg -> a send result without the composer", static_cast<long>(dwResult));
        return;
    }
    m_dlgEdit.OnSendResult(dwResult);
}

LRESULT CSMSDlg::OnPassBeforeSwitch(WPARAM wParam, LPARAM lParam)
{
    // A contact picker the composer runs is closed before another page is shown.
    if (m_dlgEdit.GetSafeHwnd() != nullptr)
        m_dlgEdit.PostMessage(WM_BEFORESWITCH, wParam, lParam);
    return OnBeforeSwitch(wParam, lParam);
}

LRESULT CSMSDlg::OnPageActivate(WPARAM wParam, LPARAM lParam)
{
    OnModuleActivate(wParam, lParam);
    if (!IsWindowVisible())
        return 0;
    if (m_chCurPane == L'E') {
        FocusEditor();
    } else if (m_chCurPane == L'C') {
        m_dlgDetail.SetFocus();
    } else {
        if (CListCtrlDrawHead* list = m_dlgList.GetCurBoxPtr(m_chCurPane))
            list->SetFocus();
    }
    return 0;
}

// ------------------------------------------------------------------ the close question

LPCTSTR CSMSDlg::GetUnsavedQuestion() const
{
    if (m_dlgEdit.GetSafeHwnd() == nullptr || m_dlgEdit.IsSaved())
        return nullptr;
    // Reading the text refreshes the composer's members from its controls.
    return const_cast<CSMSEditDlg&>(m_dlgEdit).GetContent().IsEmpty() ? nullptr : QVIDS_SMS_ASK_SAVE;
}

BOOL CSMSDlg::KeepUnsaved()
{
    // The program may close only once the draft is really stored.
    return m_dlgEdit.SaveDraftNow();
}

void CSMSDlg::DropUnsaved() {}

void CSMSDlg::OnCloseRefused(BOOL unsaved)
{
    if (unsaved)
        ClickView(VIEW_EDIT);
}
