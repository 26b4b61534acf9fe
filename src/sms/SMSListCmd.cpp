// The folder commands: the buttons under the lists, the context menu, double-click and the
// Enter and Delete keys, the delete and restore batches that go one message a step, locking,
// and export of the selected rows.
#include "sms/SMSList.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"
#include "controls/BtnPosMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "sms/SMSDlg.h"
#include "util/ExportHandle.h"
#include "util/WriteLog.h"

#include <iterator>
#include <memory>

namespace {

// The popups stand in a fixed order, Inbox, Outbox, Drafts, Trash, Reports, and InitCommands()
// picks them by position, 0 to 4. Moving one without changing those numbers would give a list
// another folder's menu. MF_END marks the last entry of a popup, so an entry added at the end has
// to take it over.
const MENUTEMPLATEITEM kSmsMenu[] = {
    {MF_POPUP, 0, L"Inbox"},
    {MF_STRING, CSMSList::ID_MENU_EXPORT, L"&Export"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CSMSList::ID_MENU_LOCK, L"&Lock"},
    {MF_STRING, CSMSList::ID_MENU_UNLOCK, L"&Unlock"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CSMSList::ID_MENU_REPLY, L"&Reply"},
    {MF_STRING, CSMSList::ID_MENU_FORWARD, L"&Forward"},
    {MF_STRING, CSMSList::ID_MENU_CALL, L"&Call"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CSMSList::ID_MENU_GETNUMBER, L"&GetNumber"},
    {MF_STRING | MF_END, CSMSList::ID_MENU_DELETE, L"&Delete"},
    {MF_POPUP, 0, L"Outbox"},
    {MF_STRING, CSMSList::ID_MENU_EXPORT, L"&Export"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CSMSList::ID_MENU_LOCK, L"&Lock"},
    {MF_STRING, CSMSList::ID_MENU_UNLOCK, L"&Unlock"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CSMSList::ID_MENU_SEND, L"&Send"},
    {MF_STRING, CSMSList::ID_MENU_FORWARD, L"&Forward"},
    {MF_STRING, CSMSList::ID_MENU_CALL, L"&Call"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CSMSList::ID_MENU_GETNUMBER, L"&GetNumber"},
    {MF_STRING | MF_END, CSMSList::ID_MENU_DELETE, L"&Delete"},
    {MF_POPUP, 0, L"Drafts"},
    {MF_STRING, CSMSList::ID_MENU_EXPORT, L"&Export"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CSMSList::ID_MENU_EDIT, L"&Edit"},
    {MF_STRING | MF_END, CSMSList::ID_MENU_DELETE, L"&Delete"},
    {MF_POPUP, 0, L"Trash"},
    {MF_STRING, CSMSList::ID_MENU_EXPORT, L"&Export"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CSMSList::ID_MENU_RESTORE, L"&Restore"},
    {MF_STRING | MF_END, CSMSList::ID_MENU_DELETE, L"&Delete"},
    {MF_POPUP, 0, L"Reports"},
    {MF_STRING, CSMSList::ID_MENU_EXPORT, L"&Export"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, CSMSList::ID_MENU_DELETE, L"&Delete"},
};
UI_REGISTER_MENU(CSMSList::IDR_SMS_MENU, kSmsMenu);

constexpr int kNumberUnits = 639;
constexpr int kContentUnits = 1001;
constexpr UINT kPromptType = MB_OK | MB_ICONINFORMATION;

void CmdLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1, n2);
}

// The command rows of the folders, each from the right.
struct FolderRow {
    TCHAR box;
    // Slots left out of a row are set to 0 by the initialiser, and 0 means no button. The draft
    // row thus holds {DELETE, EDIT, 0, 0, 0}.
    int ids[5];
};
const FolderRow kRows[] = {
    {DB_BOX_INBOX,
     {CSMSList::IDC_BTN_DELETE, CSMSList::IDC_BTN_GET_NUMBER, CSMSList::IDC_BTN_CALL, CSMSList::IDC_BTN_FORWARD,
      CSMSList::IDC_BTN_REPLY}},
    {DB_BOX_OUTBOX,
     {CSMSList::IDC_BTN_DELETE, CSMSList::IDC_BTN_GET_NUMBER, CSMSList::IDC_BTN_CALL, CSMSList::IDC_BTN_FORWARD,
      CSMSList::IDC_BTN_SEND}},
    {DB_BOX_DRAFT, {CSMSList::IDC_BTN_DELETE, CSMSList::IDC_BTN_EDIT}},
    {CSMSList::BOX_TRASH, {CSMSList::IDC_BTN_DELETE, CSMSList::IDC_BTN_RESTORE}},
    {DB_BOX_REPORT, {CSMSList::IDC_BTN_DELETE}},
};

struct ButtonSkin {
    int id;
    LPCTSTR bitmap;
    LPCTSTR text;
};
// Besides the looks, this is the full list that the loops in InitCommands() and
// ShowFolderButtons() run over. A button missing here would be neither attached to its control nor
// hidden when the folder changes.
const ButtonSkin kSkins[] = {
    {CSMSList::IDC_BTN_REPLY, QVIDB_BTN_SEND_BACK, QVIDS_BUTTON_REPLY},
    {CSMSList::IDC_BTN_FORWARD, QVIDB_BTN_SEND_OTHER, QVIDS_BUTTON_FORWARD},
    {CSMSList::IDC_BTN_SEND, QVIDB_BTN_SEND_SMS, QVIDS_BUTTON_SEND_SMS},
    {CSMSList::IDC_BTN_RESTORE, QVIDB_BTN_REBACK, QVIDS_BUTTON_RESTORE},
    {CSMSList::IDC_BTN_GET_NUMBER, QVIDB_BTN_NUMBER, QVIDS_BUTTON_GET_NUM},
    {CSMSList::IDC_BTN_DELETE, QVIDB_BTN_DEL, QVIDS_BUTTON_DELETE},
    {CSMSList::IDC_BTN_CALL, QVIDB_BTN_CALL, QVIDS_BUTTON_CALL},
    {CSMSList::IDC_BTN_EDIT, QVIDB_BTN_EDIT, QVIDS_BUTTON_EDIT},
};

}  // namespace

// An id without a case of its own ends at the delete button. A new command button needs its case
// here before it goes into kSkins, or InitCommands() would try to attach the delete button a
// second time.
CBmpBtnEx& CSMSList::GetCommandButton(int id)
{
    switch (id) {
    case IDC_BTN_REPLY: return m_btnReply;
    case IDC_BTN_FORWARD: return m_btnForward;
    case IDC_BTN_SEND: return m_btnSend;
    case IDC_BTN_RESTORE: return m_btnRestore;
    case IDC_BTN_GET_NUMBER: return m_btnGetNumber;
    case IDC_BTN_CALL: return m_btnCall;
    case IDC_BTN_EDIT: return m_btnEdit;
    default: return m_btnDelete;
    }
}

void CSMSList::InitCommands()
{
    for (const ButtonSkin& b : kSkins) {
        CBmpBtnEx& button = GetCommandButton(b.id);
        button.SubclassDlgItem(b.id, this);
        button.SetSkin(b.bitmap, nullptr, b.text);
    }
    CModuleCtrl* modules = CModuleCtrl::Instance();
    // These two commands depend on other modules being loaded. OnListContextMenu() makes the same
    // two checks for the menu entries, so buttons and menu agree.
    m_btnCall.SetVisible(modules->IsModuleLoaded(MODULE_CALL));
    m_btnGetNumber.SetVisible(modules->IsModuleLoaded(MODULE_ADDRESSBOOK));
    const struct {
        CListCtrlDrawHead* list;
        int sub;
    } menus[] = {{&m_listInbox, 0}, {&m_listOutbox, 1}, {&m_listDraft, 2}, {&m_listTrash, 3}, {&m_listReport, 4}};
    for (const auto& m : menus)
        m.list->SetPopupMenu(IDR_SMS_MENU, m.sub);
    ShowFolderButtons(m_chBox);
}

// The whole set is hidden before the folder's own buttons are laid out and shown, so none of the
// previous folder stays behind. A folder without a row in kRows ends with all of them hidden.
void CSMSList::ShowFolderButtons(TCHAR chBox)
{
    const FolderRow* shown = nullptr;
    for (const FolderRow& r : kRows)
        if (r.box == chBox)
            shown = &r;
    for (const ButtonSkin& b : kSkins)
        GetCommandButton(b.id).ShowWindow(SW_HIDE);
    if (shown == nullptr)
        return;
    CBtnPosMgr row;
    const CPoint anchor(386, 362);
    row.SetAnchor(&anchor);
    row.SetSpace(96);
    for (int id : shown->ids)
        if (id != 0)
            row.AddBtn(&GetCommandButton(id));
    row.Layout();
    for (int id : shown->ids)
        if (id != 0)
            GetCommandButton(id).ShowIfVisible(SW_SHOW);
}

// ------------------------------------------------------------------ common checks

CListCtrlDrawHead* CSMSList::ShownList()
{
    return GetCurBoxPtr(m_chBox);
}

void CSMSList::Prompt(LPCTSTR textId)
{
    ResMessageBox(BoxOwner(), textId, QVIDS_CAPTION_PROMPT, kPromptType);
}

// Returns the row, or -1 after the user has been told why, so callers just return on a negative
// value. bFocusBack counts when several rows are selected; with none selected it has no effect.
int CSMSList::SingleSelected(CListCtrlDrawHead& list, BOOL bFocusBack)
{
    const UINT count = list.GetSelectedCount();
    if (count == 0) {
        CmdLog(LOG_INFO, L"CSMSList -> no message selected");
        Prompt(QVIDS_LIST_NO_ITEM_SELECTED);
        return -1;
    }
    if (count > 1) {
        Prompt(QVIDS_ERRO_MUCH_RECORD);
        if (bFocusBack)
            list.SetFocus();
        return -1;
    }
    return list.GetNextItem(-1, LVNI_SELECTED);
}

// Gives ids and not row numbers, because rows shift as messages leave the list while an id stays
// with its message. The ids come in list order, top to bottom; an empty selection gives an empty
// vector.
std::vector<long> CSMSList::SelectedIDs(CListCtrlDrawHead& list)
{
    std::vector<long> ids;
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row != -1; row = list.GetNextItem(row, LVNI_SELECTED))
        ids.push_back(static_cast<long>(list.GetItemData(row)));
    return ids;
}

BOOL CSMSList::UsableNumber(const CString& strNumber)
{
    if (!HasInvalidNumberChar(strNumber))
        return TRUE;
    Prompt(QVIDS_NONSUPPORT_OPERATION_FOR_THIS_SMS);
    return FALSE;
}

// Takes over both strings, and pExtra may be null. A successful post passes them on to the
// receiver; without a main window, or when the post fails, they are freed here. Either way the
// caller must not use them afterwards.
void CSMSList::PostToMain(UINT uMsg, CString* pText, CString* pExtra)
{
    const HWND main = MainWnd();
    if (main == nullptr || !::PostMessage(main, uMsg, reinterpret_cast<WPARAM>(pText), reinterpret_cast<LPARAM>(pExtra))) {
        CmdLog(LOG_ERROR, L"CSMSList -> the request did not reach the main window", static_cast<long>(uMsg));
        delete pText;
        delete pExtra;
    }
}

// ------------------------------------------------------------------ commands that hand the message on

void CSMSList::OnBtnEdit()
{
    if (m_chBox != DB_BOX_DRAFT)
        return;
    const int row = SingleSelected(m_listDraft, FALSE);
    if (row < 0)
        return;
    // Draft rows are laid out differently from the inbox and outbox: the number is in column 0 and
    // the text in column 2.
    auto record = std::make_unique<CSMSRecord>();
    if (!record->SetSMSID(static_cast<long>(m_listDraft.GetItemData(row))) ||
        !record->SetContent(static_cast<LPCTSTR>(m_listDraft.GetItemText(row, 2).Left(kContentUnits))) ||
        !record->SetNumber(m_listDraft.GetItemText(row, 0).Left(kNumberUnits))) {
        CmdLog(LOG_ERROR, L"CSMSList::OnBtnEdit -> the draft row cannot be read", row);
        return;
    }
    // The record stays ours until the post has succeeded, and release() comes after that. Without
    // a page, or with a failed post, the unique_ptr frees it.
    const HWND page = PageWnd();
    if (page != nullptr && ::PostMessage(page, WM_SMS_EDIT_DRAFT, 0, reinterpret_cast<LPARAM>(record.get())))
        record.release();
}

void CSMSList::OnBtnCall()
{
    CListCtrlDrawHead* list = ShownList();
    if (list == nullptr)
        return;
    const int row = SingleSelected(*list, TRUE);
    if (row < 0)
        return;
    // Columns 1 and 2 are read as name and number for the inbox and outbox. In another folder both
    // stay empty, so the test below ends with the no-number prompt instead of dialling text from
    // some other column.
    const BOOL folder = m_chBox == DB_BOX_INBOX || m_chBox == DB_BOX_OUTBOX;
    const CString number = folder ? list->GetItemText(row, 2) : CString();
    const CString name = folder ? list->GetItemText(row, 1) : CString();
    if (number.IsEmpty()) {
        Prompt(QVIDS_ADRBK_ERROR_NONUM);
        list->SetFocus();
        return;
    }
    if (!UsableNumber(number))
        return;
    PostToMain(WM_ORIGINATECALL, new CString(number), name.IsEmpty() ? nullptr : new CString(name));
}

void CSMSList::OnBtnGetNumber()
{
    CListCtrlDrawHead* list = ShownList();
    if (list == nullptr)
        return;
    const int row = SingleSelected(*list, FALSE);
    if (row < 0)
        return;
    const BOOL folder = m_chBox == DB_BOX_INBOX || m_chBox == DB_BOX_OUTBOX;
    const CString number = folder ? list->GetItemText(row, 2) : CString();
    if (UsableNumber(number))
        PostToMain(WM_FETCHNUMBER, new CString(number));
}

void CSMSList::OnBtnReply()
{
    if (m_chBox != DB_BOX_INBOX)
        return;
    const int row = SingleSelected(m_listInbox, FALSE);
    if (row < 0)
        return;
    const CString number = m_listInbox.GetItemText(row, 2);
    if (UsableNumber(number))
        PostToMain(WM_SENDSMS, new CString(number));
}

void CSMSList::OnBtnSend()
{
    if (m_chBox != DB_BOX_OUTBOX)
        return;
    if (m_listOutbox.GetSelectedCount() == 0) {
        Prompt(QVIDS_LIST_NO_ITEM_SELECTED);
        return;
    }
    // The limit is checked before any number is collected, so a selection that is too large sends
    // nothing instead of a shortened list.
    if (static_cast<int>(m_listOutbox.GetSelectedCount()) > kMaxSendRows) {
        Prompt(QVIDS_ERRO_MUCH_NUMBERS);
        return;
    }
    CString numbers;
    for (int row = m_listOutbox.GetNextItem(-1, LVNI_SELECTED); row != -1;
         row = m_listOutbox.GetNextItem(row, LVNI_SELECTED))
        numbers += m_listOutbox.GetItemText(row, 2) + L";";
    // Each number was added with a semicolon behind it: "111" and "222" give "111;222;" and,
    // trimmed, "111;222". TrimRight() removes all trailing semicolons, so an empty number at the
    // end disappears too: "111;;" becomes "111".
    numbers.TrimRight(L';');
    PostToMain(WM_SENDSMS, new CString(numbers));
}

void CSMSList::OnBtnForward()
{
    if (m_chBox != DB_BOX_INBOX && m_chBox != DB_BOX_OUTBOX)
        return;
    CListCtrlDrawHead* list = ShownList();
    const int row = SingleSelected(*list, FALSE);
    if (row < 0)
        return;
    // The whole text: the composer takes up to 1000 characters.
    auto text = std::make_unique<CString>(list->GetItemText(row, GetContentCol(m_chBox)).Left(kContentUnits));
    const HWND page = PageWnd();
    if (page != nullptr && ::PostMessage(page, WM_SMS_FORWARD, reinterpret_cast<WPARAM>(text.get()), 0))
        text.release();
}

// With several rows selected the first one is shown without a prompt, unlike the commands that go
// through SingleSelected(). The message is read from the database by its id, not taken from the
// row.
void CSMSList::ShowMessage()
{
    CListCtrlDrawHead* list = ShownList();
    if (list == nullptr || (m_chBox != DB_BOX_INBOX && m_chBox != DB_BOX_OUTBOX && m_chBox != DB_BOX_REPORT))
        return;
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    auto record = std::make_unique<CSMSRecord>();
    BOOL read = record->SetSMSID(static_cast<long>(list->GetItemData(row))) && record->SetSMSNum(0);
    if (read) {
        // The braces end the database lock right after the read, so it is not held while logging
        // or posting.
        CDBLockGuard guard(g_DBAPI);
        read = g_DBAPI.GetSMSByID(record.get());
    }
    if (!read) {
        CmdLog(LOG_WARN, L"CSMSList -> the message to show cannot be read", static_cast<long>(list->GetItemData(row)));
        return;
    }
    const HWND page = PageWnd();
    if (page != nullptr && ::PostMessage(page, WM_SMS_SHOW_DETAIL, reinterpret_cast<WPARAM>(record.get()), 0))
        record.release();
}

void CSMSList::OnDblclkList(UINT id, NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* info = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    if (info->iItem < 0)
        return;
    OpenRow(BoxOfList(id));
}

LRESULT CSMSList::OnListEnter(WPARAM, LPARAM)
{
    OpenRow(m_chBox);
    return 0;
}

// The folder passed in picks the action, but OnBtnEdit() and ShowMessage() test m_chBox again
// themselves. A draft row opened while m_chBox says inbox therefore does nothing. Trash rows do
// not open.
void CSMSList::OpenRow(TCHAR chBox)
{
    if (chBox == DB_BOX_DRAFT)
        OnBtnEdit();
    else if (chBox != BOX_TRASH)
        ShowMessage();
}

LRESULT CSMSList::OnListDeleteKey(WPARAM, LPARAM)
{
    OnBtnDelete();
    return 0;
}

LRESULT CSMSList::OnListContextMenu(WPARAM wParam, LPARAM lParam)
{
    auto* list = reinterpret_cast<CListCtrlDrawHead*>(wParam);
    auto* menu = reinterpret_cast<CMenu*>(lParam);
    if (list == nullptr || menu == nullptr)
        return 0;
    CModuleCtrl* modules = CModuleCtrl::Instance();
    if (!modules->IsModuleLoaded(MODULE_CALL))
        menu->RemoveMenu(ID_MENU_CALL, MF_BYCOMMAND);
    if (!modules->IsModuleLoaded(MODULE_ADDRESSBOOK))
        menu->RemoveMenu(ID_MENU_GETNUMBER, MF_BYCOMMAND);
    const UINT selected = list->GetSelectedCount();
    if (selected == 0) {
        DisableMenuItems(menu);
    } else if (selected > 1) {
        // These commands work on one message. If the popup lacks an entry, or it was removed
        // above, EnableMenuItem() returns -1 and changes nothing. Edit in the drafts is not
        // greyed; SingleSelected() turns it down with a prompt.
        for (UINT id : {ID_MENU_REPLY, ID_MENU_FORWARD, ID_MENU_CALL, ID_MENU_GETNUMBER})
            menu->EnableMenuItem(id, MF_BYCOMMAND | MF_GRAYED);
    }
    return 0;
}

// ------------------------------------------------------------------ delete and restore batches

void CSMSList::SetPageBusy(BOOL bBusy)
{
    if (auto* page = dynamic_cast<CSMSDlg*>(GetParent()))
        page->SetBusy(bBusy);
}

void CSMSList::RefreshMain()
{
    if (CWnd* main = AfxGetMainWnd())
        main->UpdateWindow();
}

// The message is stored even when it is posted at once, because NextStep() reads its parameters
// back from the members. There is one slot and one timer, so a second call before the timer fires
// replaces the first. A delay of 0 posts directly; 50 waits about 50 ms and goes through
// OnTimer().
void CSMSList::PostDelayed(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    m_uPostMsg = uMsg;
    m_wPostParam = wParam;
    m_lPostParam = lParam;
    if (m_uPostDelay == 0)
        PostMessage(uMsg, wParam, lParam);
    else
        SetTimer(kStepTimer, m_uPostDelay, nullptr);
}

void CSMSList::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kStepTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // A Windows timer keeps firing until it is stopped. Without this line the same step would be
    // posted over and over.
    KillTimer(kStepTimer);
    PostMessage(m_uPostMsg, m_wPostParam, m_lPostParam);
}

// Folder, ids and message are fixed in m_batch before the first step, so a later change of folder
// or selection does not alter what the batch works on. From here posted messages drive it: the
// step handler deals with one message, NextStep() posts the next step, and the matching End method
// clears m_batch and the busy mark.
void CSMSList::StartBatch(UINT uMsg, TCHAR chBox, CListCtrlDrawHead& list)
{
    m_batch = SBatch{};
    m_batch.uMessage = uMsg;
    m_batch.chBox = chBox;
    m_batch.ids = SelectedIDs(list);
    SetPageBusy(TRUE);
    PostDelayed(uMsg, static_cast<WPARAM>(list.GetDlgCtrlID()), 0);
}

// Posting the next step instead of looping returns control to the message loop between two
// messages, so the window keeps reacting during a long batch. The post comes after PumpMessages(),
// so that call cannot already run the next step.
void CSMSList::NextStep()
{
    PumpMessages();
    PostDelayed(m_batch.uMessage, m_wPostParam, m_lPostParam);
    RefreshMain();
}

void CSMSList::OnBtnDelete()
{
    CListCtrlDrawHead* list = ShownList();
    // Delete and restore share m_batch. A second start during a batch would throw away the ids
    // still waiting, so it is refused.
    if (list == nullptr || IsBatchRunning())
        return;
    if (list->GetSelectedCount() == 0) {
        CmdLog(LOG_INFO, L"CSMSList::OnBtnDelete -> nothing selected");
        Prompt(QVIDS_LIST_NO_ITEM_SELECTED);
        return;
    }
    // The trash and the reports delete for good: ask first.
    if ((m_chBox == BOX_TRASH || m_chBox == DB_BOX_REPORT) &&
        ResMessageBox(BoxOwner(), QVIDS_ADRBK_ERROR_CHECK, QVIDS_CAPTION_PROMPT, MB_OKCANCEL | MB_ICONQUESTION) !=
            IDOK) {
        CmdLog(LOG_TRACE, L"CSMSList::OnBtnDelete -> cancelled");
        list->SetFocus();
        return;
    }
    if (const HWND main = MainWnd()) {
        ::PostMessage(main, WM_IND_UNREAD_SMS_OFF, 0, 0);
        ::PostMessage(main, WM_IND_SMS_REPORT_OFF, 0, 0);
    }
    StartBatch(WM_SMS_DELETE_NEXT, m_chBox, *list);
}

// The id is routed by the batch's folder, not by the one on display. FALSE makes OnDeleteNext()
// end the batch.
BOOL CSMSList::DeleteOne(long lSMSID)
{
    CSMSRecord record;
    if (!record.SetSMSID(lSMSID)) {
        CmdLog(LOG_ERROR, L"CSMSList -> a message to delete has no usable id", lSMSID);
        return FALSE;
    }
    record.SetSMSNum(0);
    switch (m_batch.chBox) {
    case DB_BOX_INBOX:
    case DB_BOX_OUTBOX:
        record.SetBox(m_batch.chBox);
        return RemoveRecord(record, FALSE);
    case DB_BOX_DRAFT: return MoveDraftToTrash(record);
    case DB_BOX_REPORT:
        record.SetBox(DB_BOX_REPORT);
        return DeleteReportRecord(record);
    case BOX_TRASH: return DeleteTrashRecord(record);
    default:
        CmdLog(LOG_ERROR, L"CSMSList -> a delete in an unknown folder", m_batch.chBox);
        return FALSE;
    }
}

LRESULT CSMSList::OnDeleteNext(WPARAM, LPARAM)
{
    // A step message that arrives after the batch has ended, or while a restore is running, no
    // longer matches and is dropped.
    if (m_batch.uMessage != WM_SMS_DELETE_NEXT)
        return 0;
    CListCtrlDrawHead* list = GetCurBoxPtr(m_batch.chBox);
    // One message is deleted per call, while missing and locked rows are passed over within the
    // same call. Take ids {7, 8, 9} with 7 gone and 8 locked: the first call notes the lock,
    // deletes 9 and posts a step; the second finds next at 3, the size, and ends the batch.
    while (list != nullptr && m_batch.next < m_batch.ids.size()) {
        // The position moves on before the checks, so a skipped id is not met again. The row is
        // looked up afresh for each id, because every deletion moves the rows below it.
        const long id = m_batch.ids[m_batch.next++];
        const int row = FindRow(*list, id);
        if (row < 0)
            continue;   // gone from the folder meanwhile
        if (GetSubImage(*list, row, 0) == IMG_LOCK) {
            m_batch.bLockedLeft = TRUE;
            continue;
        }
        // A failed delete ends the batch. What was deleted before stays deleted, and the remaining
        // ids are not tried.
        if (!DeleteOne(id))
            break;
        NextStep();
        return 0;
    }
    EndDeleteBatch();
    return 0;
}

void CSMSList::EndDeleteBatch()
{
    // The copy keeps the folder and the lock note for use after the reset. m_batch is cleared
    // before the closing prompt because that box runs its own message loop, and a late step
    // message must find no batch then.
    const SBatch done = m_batch;
    m_batch = SBatch{};
    if (done.chBox == DB_BOX_INBOX || done.chBox == DB_BOX_REPORT) {
        CmdLog(LOG_INFO, L"CSMSList -> the delete batch ends");
        if (const HWND main = MainWnd())
            ::PostMessage(main, WM_SMS_UNREAD_CHANGED, 0, 0);
    }
    m_strContent.Empty();
    m_editContent.SetWindowText(m_strContent);
    if (CListCtrlDrawHead* list = GetCurBoxPtr(done.chBox))
        list->SetFocus();
    SetPageBusy(FALSE);
    if (done.bLockedLeft)
        Prompt(QVIDS_SMS_PROMPT_DELLOCK);
}

void CSMSList::OnBtnRestore()
{
    if (m_chBox != BOX_TRASH || IsBatchRunning())
        return;
    if (m_listTrash.GetSelectedCount() == 0) {
        Prompt(QVIDS_LIST_NO_ITEM_SELECTED);
        return;
    }
    StartBatch(WM_SMS_RESTORE_NEXT, BOX_TRASH, m_listTrash);
}

LRESULT CSMSList::OnRestoreNext(WPARAM, LPARAM)
{
    if (m_batch.uMessage != WM_SMS_RESTORE_NEXT)
        return 0;
    // Goes one message per call as OnDeleteNext() does, but the lock icon is not looked at, so it
    // does not hold back a restore.
    while (m_batch.next < m_batch.ids.size()) {
        const int row = FindRow(m_listTrash, m_batch.ids[m_batch.next++]);
        if (row < 0)
            continue;   // gone from the trash meanwhile
        if (!RestoreTrashRow(row))
            break;
        NextStep();
        return 0;
    }
    EndRestoreBatch();
    return 0;
}

void CSMSList::EndRestoreBatch()
{
    m_batch = SBatch{};
    UpdateData(FALSE);
    SetPageBusy(FALSE);
    m_listTrash.SetFocus();
}

// ------------------------------------------------------------------ lock and unlock

void CSMSList::SetLock(BOOL bLock)
{
    if (m_chBox != DB_BOX_INBOX && m_chBox != DB_BOX_OUTBOX)
        return;
    CListCtrlDrawHead& list = m_chBox == DB_BOX_INBOX ? m_listInbox : m_listOutbox;
    int& locked = m_chBox == DB_BOX_INBOX ? m_nInboxLockCount : m_nOutboxLockCount;
    const HWND main = MainWnd();
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row != -1; row = list.GetNextItem(row, LVNI_SELECTED)) {
        if (main != nullptr)
            ::SendMessage(main, WM_PUMP_TIMERS, 0, 0);
        // Rows already in the wanted state are skipped, so they are neither counted twice nor
        // stored again. The comparison needs bLock to be exactly TRUE or FALSE; another non-zero
        // value would not equal a locked row's 1.
        const BOOL isLocked = GetSubImage(list, row, 0) == IMG_LOCK;
        if (isLocked == bLock)
            continue;
        // The limit is tested row by row. With one place left and three unlocked rows selected,
        // the first is locked and the second brings the prompt and ends the run; the first stays
        // locked.
        if (bLock && locked >= kMaxLocked) {
            ResPromptBox(BoxOwner(), QVIDS_SMS_PROMPT_LOCKREACHMAX, kMaxLocked);
            return;
        }
        BeginWaitCursor();
        CSMSRecord record;
        // The database comes first, the icon and the counter after it, so a failed store leaves
        // the row as it was. The && chain stops at the first setter that fails, and DataModified()
        // is then not reached.
        const BOOL stored = record.SetSMSID(static_cast<long>(list.GetItemData(row))) &&
                            record.SetLock(bLock ? L'Y' : L'N') && DataModified(record);
        EndWaitCursor();
        if (!stored) {
            CmdLog(LOG_ERROR, L"CSMSList -> the lock mark was not stored", static_cast<long>(list.GetItemData(row)));
            Prompt(QVIDS_SMS_LOCKFAILED);
            return;
        }
        SetSubImage(list, row, 0, bLock ? IMG_LOCK : IMG_UNLOCK);
        locked += bLock ? 1 : -1;
    }
}

void CSMSList::OnMenuLock()
{
    SetLock(TRUE);
}

void CSMSList::OnMenuUnlock()
{
    SetLock(FALSE);
}

// ------------------------------------------------------------------ export

void CSMSList::OnMenuExport()
{
    CListCtrlDrawHead* list = ShownList();
    if (list == nullptr)
        return;
    CFileDialog dlg(FALSE, L"txt", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, L"(*.txt) | *.txt|(*.csv) | *.csv||",
                    this);
    if (dlg.DoModal() != IDOK)
        return;
    CExportHandle exporter(list);
    exporter.AddColumn(-1);
    if (m_chBox == DB_BOX_INBOX || m_chBox == DB_BOX_OUTBOX)
        exporter.RemoveColumn(0);   // the icon column
    // LVNI_SELECTED limits the export to the selected rows. On failure the exporter supplies
    // finished text and not a resource id, which is why that box does not go through Prompt().
    if (exporter.Export(dlg.GetPathName(), L"", L"\t", 0, LVNI_SELECTED))
        Prompt(QVIDS_OPERATION_FINISHED);
    else
        ::MessageBox(BoxOwner(), exporter.GetErrorText(), CResMgr::Text(QVIDS_CAPTION_WARN),
                     MB_OK | MB_ICONEXCLAMATION);
}
