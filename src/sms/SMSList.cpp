// The folder lists pane: its controls, the rows of each folder, loading,
// marking read and the contact-name refresh. Storing, moving and deleting
// are in SMSListStore.cpp.
#include "sms/SMSList.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "database/AddressRecordEx.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "database/DataSetMgr.h"
#include "framework/Messages.h"
#include "sms/SmsLevelText.h"
#include "sms/SmsText.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

// LVS_SINGLESEL is left out, so a folder can have several rows selected; ShowPreview checks the
// count for the inbox and the reports. LVS_SHOWSELALWAYS keeps the selection visible while the
// preview or a button has the focus.
constexpr DWORD kListStyle = LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP;
constexpr DWORD kPreviewStyle = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL;

// Controls in z-order; the five lists lie on top of each other.
const DLGITEMTEMPLATEEX kListItems[] = {
    {CSMSList::IDC_LIST_DRAFT, DLGK_LISTVIEW, kListStyle, 0, {1, 1, 457, 202}, nullptr, 0, nullptr, TRUE},
    {CSMSList::IDC_LIST_REPORT, DLGK_LISTVIEW, kListStyle, 0, {1, 1, 457, 202}, nullptr, 0, nullptr, TRUE},
    {CSMSList::IDC_LIST_TRASH, DLGK_LISTVIEW, kListStyle, 0, {1, 1, 457, 202}, nullptr, 0, nullptr, TRUE},
    {CSMSList::IDC_LIST_INBOX, DLGK_LISTVIEW, kListStyle, 0, {1, 1, 457, 202}, nullptr},
    {CSMSList::IDC_LIST_OUTBOX, DLGK_LISTVIEW, kListStyle, 0, {1, 1, 457, 202}, nullptr, 0, nullptr, TRUE},
    {CSMSList::IDC_SMS_PREVIEW, DLGK_EDIT, kPreviewStyle, 0, {1, 207, 457, 145}, L""},
    {CSMSList::IDC_BTN_REPLY, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSList::IDC_BTN_FORWARD, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSList::IDC_BTN_SEND, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSList::IDC_BTN_RESTORE, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSList::IDC_BTN_GET_NUMBER, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSList::IDC_BTN_DELETE, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSList::IDC_BTN_CALL, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
    {CSMSList::IDC_BTN_EDIT, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {0, 362, 90, 24}, L""},
};
// The list and preview rectangles here are only starting values; OnInitDialog moves those controls
// to m_rcList and m_rcEdit, each shrunk by one.
const DLGTEMPLATEEX kListDlg = {CSMSList::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 460, 390}, L"", L"Arial", 9, FALSE,
                                kListItems, std::size(kListItems)};
UI_REGISTER_DIALOG(kListDlg);

// Longest content a row gives to the preview.
constexpr int kContentUnits = 1001;

// An entry's position in its table is the column number. The row functions, GetContentCol, the
// sort setup and OnContactChanged use those numbers as literals, so inserting or reordering a
// column means changing them too.
struct ColumnDef {
    LPCTSTR heading;   // NULL: no heading
    int width;
};
// Column 0 has no heading because it holds only the lock icon. The read icon sits in column 1,
// beside the name.
const ColumnDef kInboxCols[] = {{nullptr, 20},           {QVIDS_SMS_DETAIL_NAMEFROM, 60}, {QVIDS_NUMBER_TILE, 120},
                                {QVIDS_PRIORITY_TITLE, 80}, {QVIDS_TIME_TILE, 145},         {QVIDS_CONTENT_TILE, 200}};
const ColumnDef kOutboxCols[] = {{nullptr, 20},           {QVIDS_SMS_DETAIL_NAMETO, 60}, {QVIDS_NUMBER_TILE, 120},
                                 {QVIDS_PRIORITY_TITLE, 80}, {QVIDS_TIME_TILE, 145},       {QVIDS_CONTENT_TILE, 200}};
const ColumnDef kDraftCols[] = {{QVIDS_NUMBER_TILE, 120}, {QVIDS_TIME_TILE, 145}, {QVIDS_CONTENT_TILE, 200}};
// The trash mixes messages of several folders, so column 4 names the one each row came from.
const ColumnDef kTrashCols[] = {{QVIDS_NAME_TILE, 60}, {QVIDS_NUMBER_TILE, 120}, {QVIDS_PRIORITY_TITLE, 80},
                                {QVIDS_TIME_TILE, 145}, {QVIDS_BOX_TITLE, 60},    {QVIDS_CONTENT_TILE, 200}};
const ColumnDef kReportCols[] = {{QVIDS_SMS_DETAIL_NAMEFROM, 60}, {QVIDS_NUMBER_TILE, 120}, {QVIDS_TIME_TILE, 145},
                                 {QVIDS_CONTENT_TILE, 200}};

// __FILE__ and __LINE__ expand inside this helper, so an entry carries this position whoever calls
// it. The message text has to tell which function logged it.
void ListLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_GENERAL, level, CString(text), __FILE__, __LINE__, n1, n2);
}

// The array is taken by reference so that N comes from the table itself; a column added to a table
// needs no count changed elsewhere.
template <size_t N>
void AddColumns(CListCtrl& list, const ColumnDef (&cols)[N])
{
    for (size_t i = 0; i < N; ++i)
        list.InsertColumn(static_cast<int>(i), cols[i].heading != nullptr ? CResMgr::Text(cols[i].heading) : CString(),
                          LVCFMT_LEFT, cols[i].width);
}

using smstext::ShownName;

}  // namespace

// The notify ranges run from the lowest list id, 18048, to the highest, 18057, and so take in all
// five lists. A new list needs an id inside that span to get these handlers. Each command button
// shares its handler with the menu entry of the same purpose.
BEGIN_MESSAGE_MAP(CSMSList, CSMSPane)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SMS_SAVE, OnSMSSave)
    ON_MESSAGE(WM_SMS_SENT, OnSMSSave)
    ON_MESSAGE(WM_LIST_DEL, OnListDel)
    ON_MESSAGE(WM_SMS_DELETE_DRAFT, OnDeleteDraft)
    ON_MESSAGE(WM_DATASET_CHANGE, OnDataSetChange)
    ON_MESSAGE(WM_CONTACT_CHANGED, OnContactChanged)
    // SIM message jobs.
    ON_MESSAGE(WM_SMS_STORE_READY, OnSmsEventReady)
    ON_MESSAGE(WM_SMS_SIM_UNREAD, OnSIMUnreadSMS)
    ON_MESSAGE(WM_SMS_IMPORT_SIM, OnSimSMSImport)
    ON_MESSAGE(WM_SMS_EXPORT_SIM, OnSimSMSExport)
    ON_MESSAGE(WM_SMS_SIM_RECORD, OnSimSMSRecord)
    ON_MESSAGE(WM_SMS_EXPORT_STEP, OnSimSMSExportStep)
    ON_MESSAGE(WM_SMS_IMPORT_INDEX_DONE, OnImportIndexDone)
    ON_MESSAGE(WM_SMS_THREAD_EXIT, OnSMSThreadExit)
    ON_MESSAGE(WM_PROGRESS_ERROR, OnJobError)
    ON_NOTIFY_RANGE(NM_CLICK, CSMSList::IDC_LIST_OUTBOX, CSMSList::IDC_LIST_TRASH, OnClickList)
    ON_NOTIFY_RANGE(LVN_ITEMCHANGED, CSMSList::IDC_LIST_OUTBOX, CSMSList::IDC_LIST_TRASH, OnItemChangedList)
    ON_NOTIFY_RANGE(LVN_INSERTITEM, CSMSList::IDC_LIST_OUTBOX, CSMSList::IDC_LIST_TRASH, OnListCountChanged)
    ON_NOTIFY_RANGE(LVN_DELETEITEM, CSMSList::IDC_LIST_OUTBOX, CSMSList::IDC_LIST_TRASH, OnListCountChanged)
    ON_NOTIFY_RANGE(LVN_DELETEALLITEMS, CSMSList::IDC_LIST_OUTBOX, CSMSList::IDC_LIST_TRASH, OnListCountChanged)
    ON_NOTIFY_RANGE(NM_DBLCLK, CSMSList::IDC_LIST_OUTBOX, CSMSList::IDC_LIST_TRASH, OnDblclkList)
    ON_BN_CLICKED(CSMSList::IDC_BTN_EDIT, OnBtnEdit)
    ON_BN_CLICKED(CSMSList::IDC_BTN_CALL, OnBtnCall)
    ON_BN_CLICKED(CSMSList::IDC_BTN_DELETE, OnBtnDelete)
    ON_BN_CLICKED(CSMSList::IDC_BTN_GET_NUMBER, OnBtnGetNumber)
    ON_BN_CLICKED(CSMSList::IDC_BTN_RESTORE, OnBtnRestore)
    ON_BN_CLICKED(CSMSList::IDC_BTN_SEND, OnBtnSend)
    ON_BN_CLICKED(CSMSList::IDC_BTN_REPLY, OnBtnReply)
    ON_BN_CLICKED(CSMSList::IDC_BTN_FORWARD, OnBtnForward)
    ON_COMMAND(CSMSList::ID_MENU_EDIT, OnBtnEdit)
    ON_COMMAND(CSMSList::ID_MENU_CALL, OnBtnCall)
    ON_COMMAND(CSMSList::ID_MENU_DELETE, OnBtnDelete)
    ON_COMMAND(CSMSList::ID_MENU_GETNUMBER, OnBtnGetNumber)
    ON_COMMAND(CSMSList::ID_MENU_RESTORE, OnBtnRestore)
    ON_COMMAND(CSMSList::ID_MENU_SEND, OnBtnSend)
    ON_COMMAND(CSMSList::ID_MENU_REPLY, OnBtnReply)
    ON_COMMAND(CSMSList::ID_MENU_FORWARD, OnBtnForward)
    ON_COMMAND(CSMSList::ID_MENU_EXPORT, OnMenuExport)
    ON_COMMAND(CSMSList::ID_MENU_LOCK, OnMenuLock)
    ON_COMMAND(CSMSList::ID_MENU_UNLOCK, OnMenuUnlock)
    ON_MESSAGE(WM_LIST_CONTEXTMENU, OnListContextMenu)
    ON_MESSAGE(WM_LIST_ENTER_KEY, OnListEnter)
    ON_MESSAGE(WM_LIST_DELETE_KEY, OnListDeleteKey)
    ON_MESSAGE(WM_SMS_DELETE_NEXT, OnDeleteNext)
    ON_MESSAGE(WM_SMS_RESTORE_NEXT, OnRestoreNext)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CSMSList::CSMSList(CWnd* pParent) : CSMSPane(IDD, pParent) {}

CSMSList::~CSMSList() = default;

// The lists and the preview are bound to their windows here, so none of these members can be used
// before the first exchange has run.
void CSMSList::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SMS_PREVIEW, m_editContent);
    DDX_Control(pDX, IDC_LIST_DRAFT, m_listDraft);
    DDX_Control(pDX, IDC_LIST_REPORT, m_listReport);
    DDX_Control(pDX, IDC_LIST_TRASH, m_listTrash);
    DDX_Control(pDX, IDC_LIST_INBOX, m_listInbox);
    DDX_Control(pDX, IDC_LIST_OUTBOX, m_listOutbox);
    DDX_Text(pDX, IDC_SMS_PREVIEW, m_strContent);
}

// The order matters: the controls must be bound before they are used, the language known before
// the columns are made, and the columns present before LoadFromDB writes cell texts. The window
// takes over the data set only when its lists are filled.
BOOL CSMSList::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    // CreateColumns reads this flag to choose the sort type of the time columns.
    m_bEnglish = CResMgr::Text(QVIDS_LANGUAGE) == L"English";

    m_ilIcons.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0);
    // Add gives each icon the next free index, so this order must stay that of IMG_READ 0,
    // IMG_UNREAD 1, IMG_LOCK 2 and IMG_UNLOCK 3. The rows refer to the icons by those numbers
    // alone.
    for (LPCTSTR id : {QVIDI_READ_SMS, QVIDI_UNREAD_SMS, QVIDI_LOCK_SMS, QVIDI_UNLOCK_SMS})
        if (m_ilIcons.Add(static_cast<HICON>(CResMgr::Instance()->GetImage(id))) < 0)
            ListLog(LOG_WARN, L"CSMSList: a folder icon is missing");
    // Drafts and trash rows are inserted without an image, so those two lists get no icon list.
    m_listInbox.SetImageList(&m_ilIcons, LVSIL_SMALL);
    m_listOutbox.SetImageList(&m_ilIcons, LVSIL_SMALL);
    m_listReport.SetImageList(&m_ilIcons, LVSIL_SMALL);

    // The image list copies the bitmap when it is added, so this local may go at the end of the
    // function. Black is the mask colour and is drawn transparent.
    CBitmap arrows;
    m_ilSortArrows.Create(11, 11, ILC_COLOR24 | ILC_MASK, 2, 0);
    if (CResMgr::Instance()->GetBitmap(QVIDB_LISTBMP_SORT, arrows))
        m_ilSortArrows.Add(&arrows, RGB(0, 0, 0));
    else
        ListLog(LOG_WARN, L"CSMSList: the sort arrows are missing");
    for (CListCtrlDrawHead* list : {&m_listInbox, &m_listOutbox, &m_listDraft, &m_listTrash, &m_listReport})
        if (CHeaderCtrl* header = list->GetHeaderCtrl())
            header->SetImageList(&m_ilSortArrows);

    CreateColumns();

    // The stored rectangles are the frames that GetFrames reports; the controls sit one unit
    // inside so they do not cover them. For the list, 0,0,459,204 becomes 1,1,458,203, which is
    // 457 by 202 as in the template.
    CRect rcList = m_rcList;
    rcList.DeflateRect(1, 1);
    for (CListCtrlDrawHead* list : {&m_listInbox, &m_listOutbox, &m_listDraft, &m_listTrash, &m_listReport})
        list->MoveWindow(&rcList);
    CRect rcEdit = m_rcEdit;
    rcEdit.DeflateRect(1, 1);
    m_editContent.MoveWindow(&rcEdit);
    m_editContent.SetValidChars(FALSE, nullptr);
    m_editContent.SetGsmLenCheck(FALSE);

    LoadFromDB();

    m_listInbox.ShowWindow(SW_SHOW);
    for (CListCtrlDrawHead* list : {&m_listOutbox, &m_listDraft, &m_listTrash, &m_listReport})
        list->ShowWindow(SW_HIDE);

    // The inbox draws its read icon in column 1, and a report-view list shows images beyond column
    // 0 only with LVS_EX_SUBITEMIMAGES. The current style is read first so that bits already set
    // are kept.
    m_listInbox.SetExtendedStyle(m_listInbox.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    m_listReport.SetExtendedStyle(m_listReport.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    for (CListCtrlDrawHead* list : {&m_listOutbox, &m_listDraft, &m_listTrash})
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);

    m_listInbox.SetFocus();
    // Only the focus is set, not the selection. OnItemChangedList reacts to a row becoming
    // selected, so opening the pane neither previews a message nor marks one read.
    for (CListCtrlDrawHead* list : {&m_listInbox, &m_listOutbox, &m_listDraft, &m_listTrash, &m_listReport})
        if (list->GetItemCount() > 0)
            list->SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    m_listInbox.SetFixedColumn(0);
    m_listOutbox.SetFixedColumn(0);

    InitCommands();

    // From here on this window is the registered owner of the SMS data set, until OnDestroy gives
    // that up.
    CDataSetMgr::Instance()->SetDataSetOwner(m_hWnd, DATASET_SMS);
    g_DBAPI.AttachSMSWnd(m_hWnd);
    // FALSE tells the dialog manager that the focus has been set here; with TRUE it would move the
    // focus to its own default control.
    return FALSE;
}

void CSMSList::CreateColumns()
{
    AddColumns(m_listInbox, kInboxCols);
    AddColumns(m_listOutbox, kOutboxCols);
    AddColumns(m_listDraft, kDraftCols);
    AddColumns(m_listTrash, kTrashCols);
    AddColumns(m_listReport, kReportCols);
    // The display time reads month first in English; it sorts as a date then.
    if (m_bEnglish) {
        // These numbers are the positions of the time heading in the column tables: 4 for inbox
        // and outbox, 2 for reports, 1 for drafts, 3 for the trash.
        m_listInbox.AddColumnSortType(4, CListCtrlEx::kSortDate);
        m_listOutbox.AddColumnSortType(4, CListCtrlEx::kSortDate);
        m_listReport.AddColumnSortType(2, CListCtrlEx::kSortDate);
        m_listDraft.AddColumnSortType(1, CListCtrlEx::kSortDate);
        m_listTrash.AddColumnSortType(3, CListCtrlEx::kSortDate);
    }
    // The cells of column 0 have empty text, so only a sort by image can group locked and unlocked
    // rows.
    m_listInbox.AddColumnSortType(0, CListCtrlEx::kSortImage);
    m_listOutbox.AddColumnSortType(0, CListCtrlEx::kSortImage);
}

void CSMSList::OnDestroy()
{
    // Changes of the data set must not be sent to a window that is gone.
    if (CDataSetMgr::Instance()->GetDataSetOwner(DATASET_SMS) == m_hWnd)
        CDataSetMgr::Instance()->SetDataSetOwner(nullptr, DATASET_SMS);
    CloseJobWindows();
    CDialog::OnDestroy();
}

// ------------------------------------------------------------------ loading

void CSMSList::LoadFromDB()
{
    m_nPartCount = 0;
    // The row counters below start again from zero because every list is emptied here; the insert
    // functions build them up again.
    for (CListCtrlDrawHead* list : {&m_listInbox, &m_listOutbox, &m_listDraft, &m_listTrash, &m_listReport})
        list->DeleteAllItems();
    m_nUnreadTop = 0;
    // While this is set, the insert functions do not re-sort, InsertInboxRow places read messages
    // below the unread ones, and OnItemChangedList ignores selection changes.
    m_bLoading = TRUE;
    m_nInboxLockCount = 0;
    m_nOutboxLockCount = 0;
    try {
        // The guard lives inside the try block, so the database is unlocked before the sorting
        // below, also when an exception ends the load.
        CDBLockGuard guard(g_DBAPI);
        g_DBAPI.MoveFirstSMS();
        // GetSMS has to move the cursor on, as nothing else in the loop does. That is also why a
        // failed read ends the load: the loop has no step of its own past that record.
        while (g_DBAPI.IsSMSEOF() == 0) {
            CSMSRecord record;
            WORD wErr = 0;
            if (!g_DBAPI.GetSMS(&record, &wErr)) {
                ListLog(LOG_WARN, L"CSMSList::LoadFromDB -> a message could not be read, the load ends", wErr);
                break;
            }
            InsertRecord(record);
        }
    } catch (const CDaoException&) {
        ListLog(LOG_WARN, L"CSMSList::LoadFromDB -> the database failed, the load ends");
    }
    // A complete load, a failed read and a caught database error all arrive here. The rows
    // inserted so far stay and are sorted like a full load.
    m_bLoading = FALSE;
    // Newest first. Rows were not re-sorted one by one during the load; a
    // list the user has sorted before keeps its column and direction.
    const struct {
        CListCtrlDrawHead* list;
        int column;
    } sorts[] = {{&m_listTrash, 3}, {&m_listOutbox, 4}, {&m_listDraft, 1}, {&m_listReport, 2}};
    for (const auto& s : sorts) {
        if (s.list->GetSortColumn() == -1)
            s.list->SortColumn(s.column, FALSE);
        else
            s.list->ReSort();
    }
    // The inbox is missing from the table above because sorting it by time would break up the
    // unread-first order that InsertInboxRow has built.
    m_listInbox.ReSort();
    m_nPartCount = 0;
}

// ------------------------------------------------------------------ rows

void CSMSList::InsertRecord(CSMSRecord& record)
{
    CListCtrlDrawHead* list = nullptr;
    // The deleted flag is tested before the box letter because a record in the trash keeps the
    // letter of its old folder. InsertTrashRow does its own re-sort, hence the early return.
    if (record.GetDel() == L'Y') {
        InsertTrashRow(record, record.GetContent());
        return;
    }
    switch (record.GetBox()) {
    case DB_BOX_DRAFT: InsertDraftRow(record); list = &m_listDraft; break;
    case DB_BOX_REPORT: InsertReportRow(record); list = &m_listReport; break;
    case DB_BOX_INBOX: InsertInboxRow(record); list = &m_listInbox; break;
    case DB_BOX_OUTBOX: InsertOutboxRow(record); list = &m_listOutbox; break;
    // A record with an unknown box letter gets no row, and nothing is logged for it.
    default: return;
    }
    // LoadFromDB sorts once at its end; re-sorting after every row would only slow the load.
    if (!m_bLoading)
        list->ReSort();
}

void CSMSList::InsertGatheredParts(int nCount)
{
    // The count is checked before m_PartRecords is read: 0 would leave no first part to copy, and
    // more than kMaxParts would run past the array.
    if (nCount < 1 || nCount > kMaxParts)
        return;
    // Sender, time, flags and id come from the first part, and only the content is joined. Parts
    // holding "ab", "cd" and "e" become one row with "abcde". The parts must already lie in
    // reading order.
    CSMSRecord whole(m_PartRecords[0]);
    CString content;
    for (int i = 0; i < nCount; ++i)
        content += m_PartRecords[i].GetContent();
    whole.SetContent(content);
    InsertRecord(whole);
}

void CSMSList::InsertInboxRow(CSMSRecord& record)
{
    // Only 'N' counts as unread here, so a record with any other value shows as read.
    // InsertReportRow takes the opposite default.
    const BOOL unread = record.GetRead() == L'N';
    int at = m_listInbox.GetItemCount();
    if (unread) {
        // Unread messages go to the top and, during a load, read ones go just below them. Loading
        // unread A, read B, unread C, read D gives C, A, D, B, with m_nUnreadTop at 2 when D is
        // placed. Outside a load a read message is appended.
        at = 0;
        ++m_nUnreadTop;
    } else if (m_bLoading) {
        at = m_nUnreadTop;
    }
    const BOOL locked = record.GetLock() == L'Y';
    // The SMS id is stored as the row's item data. FindRow and MarkRowRead rely on it, since row
    // numbers change with every sort, insert or delete.
    const int row = m_listInbox.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE, at, L"", 0, 0,
                                           locked ? IMG_LOCK : IMG_UNLOCK, record.GetSMSID());
    if (row < 0)
        return;
    // Counted only once the row exists. DeleteRow takes the count back by looking at the lock
    // icon, so icon and counter have to change together.
    if (locked)
        ++m_nInboxLockCount;
    // The list keeps the read state nowhere but in this image; MarkRowRead reads it back to decide
    // whether the database needs a change.
    m_listInbox.SetItem(row, 1, LVIF_TEXT | LVIF_IMAGE, ShownName(record.GetName()), unread ? IMG_UNREAD : IMG_READ,
                        0, 0, 0);
    m_listInbox.SetItemText(row, 2, ShownName(record.GetNumber()));
    m_listInbox.SetItemText(row, 3, GetSmsLevelText(record.GetPriority()));
    m_listInbox.SetItemText(row, 4, record.GetDispTime());
    m_listInbox.SetItemText(row, 5, record.GetContent());
}

void CSMSList::InsertOutboxRow(CSMSRecord& record)
{
    const BOOL locked = record.GetLock() == L'Y';
    // The outbox has no read state, so it has only the lock icon in column 0; rows are appended
    // and the sort puts them in place.
    const int row = m_listOutbox.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE, m_listOutbox.GetItemCount(), L"", 0,
                                            0, locked ? IMG_LOCK : IMG_UNLOCK, record.GetSMSID());
    if (row < 0)
        return;
    if (locked)
        ++m_nOutboxLockCount;
    m_listOutbox.SetItemText(row, 1, ShownName(record.GetName()));
    m_listOutbox.SetItemText(row, 2, ShownName(record.GetNumber()));
    m_listOutbox.SetItemText(row, 3, GetSmsLevelText(record.GetPriority()));
    m_listOutbox.SetItemText(row, 4, record.GetDispTime());
    m_listOutbox.SetItemText(row, 5, record.GetContent());
}

void CSMSList::InsertDraftRow(CSMSRecord& record)
{
    const int row = m_listDraft.InsertItem(LVIF_TEXT | LVIF_PARAM, m_listDraft.GetItemCount(), ShownName(record.GetNumber()), 0,
                                           0, 0, record.GetSMSID());
    if (row < 0)
        return;
    m_listDraft.SetItemText(row, 1, record.GetDispTime());
    m_listDraft.SetItemText(row, 2, record.GetContent());
}

void CSMSList::InsertReportRow(CSMSRecord& record)
{
    // Anything but 'Y' counts as unread. The read icon belongs to the row itself here, in column
    // 0, because reports have no lock column.
    const BOOL unread = record.GetRead() != L'Y';
    const int row = m_listReport.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE,
                                            unread ? 0 : m_listReport.GetItemCount(), ShownName(record.GetName()), 0,
                                            0, unread ? IMG_UNREAD : IMG_READ, record.GetSMSID());
    if (row < 0)
        return;
    m_listReport.SetItemText(row, 1, ShownName(record.GetNumber()));
    m_listReport.SetItemText(row, 2, record.GetDispTime());
    m_listReport.SetItemText(row, 3, record.GetContent());
}

// The preview text is passed in separately, so a caller can give the joined text of a message
// whose record holds only one part. FALSE means no row was added.
BOOL CSMSList::InsertTrashRow(CSMSRecord& record, const CString& strContent)
{
    const TCHAR box = record.GetBox();
    const int row = m_listTrash.InsertItem(LVIF_TEXT | LVIF_PARAM, m_listTrash.GetItemCount(),
                                           ShownName(record.GetName()), 0, 0, 0, record.GetSMSID());
    if (row < 0) {
        ListLog(LOG_WARN, L"CSMSList::InsertTrashRow -> the row could not be added", record.GetSMSID());
        return FALSE;
    }
    m_listTrash.SetItemText(row, 1, ShownName(record.GetNumber()));
    // Priority is shown only for inbox and outbox messages; for a draft the cell stays empty.
    if (box == DB_BOX_INBOX || box == DB_BOX_OUTBOX)
        m_listTrash.SetItemText(row, 2, GetSmsLevelText(record.GetPriority()));
    m_listTrash.SetItemText(row, 3, record.GetDispTime());
    LPCTSTR folder = box == DB_BOX_INBOX ? QVIDS_RECIVE_BOX
                     : box == DB_BOX_OUTBOX ? QVIDS_SEND_BOX
                     : box == DB_BOX_DRAFT  ? QVIDS_BUF_BOX
                                            : nullptr;
    if (folder != nullptr)
        m_listTrash.SetItemText(row, 4, CResMgr::Text(folder));
    m_listTrash.SetItemText(row, 5, strContent);
    // The sort may move the new row, so its number must not be used after this point.
    if (!m_bLoading)
        m_listTrash.ReSort();
    return TRUE;
}

void CSMSList::SetReadIcon(TCHAR chBox, int nRow, TCHAR chRead)
{
    const int image = chRead == L'Y' ? IMG_READ : IMG_UNREAD;
    if (chBox == DB_BOX_INBOX)
        SetSubImage(m_listInbox, nRow, 1, image);
    else if (chBox == DB_BOX_REPORT)
        SetSubImage(m_listReport, nRow, 0, image);
}

void CSMSList::SetSubImage(CListCtrlDrawHead& list, int nRow, int nCol, int nImage)
{
    // The mask names the image alone, so the cell's text and the row's item data stay as they are.
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    item.iSubItem = nCol;
    item.iImage = nImage;
    list.SetItem(&item);
}

int CSMSList::GetSubImage(CListCtrlDrawHead& list, int nRow, int nCol)
{
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    item.iSubItem = nCol;
    // The -1 of a failed read matches no image, so DeleteRow then treats the row as unlocked and
    // MarkRowRead as already read.
    return list.GetItem(&item) ? item.iImage : -1;
}

// These numbers follow the column tables, where the content is the last column of each folder.
int CSMSList::GetContentCol(TCHAR chBox)
{
    switch (chBox) {
    case DB_BOX_DRAFT: return 2;
    case DB_BOX_REPORT: return 3;
    case DB_BOX_INBOX:
    case DB_BOX_OUTBOX:
    case BOX_TRASH: return 5;
    default:
        ListLog(LOG_INFO, L"CSMSList::GetContentCol -> invalid box type!", chBox);
        return -1;
    }
}

CListCtrlDrawHead* CSMSList::GetCurBoxPtr(TCHAR chBox)
{
    switch (chBox) {
    case DB_BOX_DRAFT: return &m_listDraft;
    case DB_BOX_REPORT: return &m_listReport;
    case DB_BOX_INBOX: return &m_listInbox;
    case DB_BOX_OUTBOX: return &m_listOutbox;
    case BOX_TRASH: return &m_listTrash;
    default:
        ListLog(LOG_INFO, L"CSMSList::GetCurBoxPtr -> invalid box type!", chBox);
        return nullptr;
    }
}

TCHAR CSMSList::BoxOfList(UINT id) const
{
    switch (id) {
    case IDC_LIST_INBOX: return DB_BOX_INBOX;
    case IDC_LIST_OUTBOX: return DB_BOX_OUTBOX;
    case IDC_LIST_DRAFT: return DB_BOX_DRAFT;
    case IDC_LIST_REPORT: return DB_BOX_REPORT;
    case IDC_LIST_TRASH: return BOX_TRASH;
    // 0 is no folder letter: GetCurBoxPtr answers it with NULL, and ShowPreview then does nothing.
    default: return 0;
    }
}

// Searches by the SMS id in the item data and gives -1 when no row has it. The row number holds
// only until the list is next sorted or changed.
int CSMSList::FindRow(CListCtrlDrawHead& list, long lSMSID)
{
    LVFINDINFO info{};
    info.flags = LVFI_PARAM;
    info.lParam = lSMSID;
    return list.FindItem(&info);
}

// The text comes from the row and not from the database, cut to kContentUnits. An unknown letter
// or a missing row gives an empty string.
CString CSMSList::RowContent(TCHAR chBox, long lSMSID)
{
    CListCtrlDrawHead* list = GetCurBoxPtr(chBox);
    const int col = GetContentCol(chBox);
    const int row = list != nullptr ? FindRow(*list, lSMSID) : -1;
    if (row < 0 || col < 0)
        return CString();
    return list->GetItemText(row, col).Left(kContentUnits);
}

BOOL CSMSList::DeleteRow(TCHAR chBox, long lSMSID)
{
    CListCtrlDrawHead* list = GetCurBoxPtr(chBox);
    const int row = list != nullptr ? FindRow(*list, lSMSID) : -1;
    if (row < 0) {
        ListLog(LOG_WARN, L"CSMSList: the message has no row in its list", lSMSID, chBox);
        return FALSE;
    }
    // The icon has to be read before DeleteItem, when the row is still there. Only the inbox and
    // the outbox keep a lock count.
    if (list == &m_listInbox && GetSubImage(m_listInbox, row, 0) == IMG_LOCK)
        --m_nInboxLockCount;
    else if (list == &m_listOutbox && GetSubImage(m_listOutbox, row, 0) == IMG_LOCK)
        --m_nOutboxLockCount;
    list->DeleteItem(row);
    return TRUE;
}

// ------------------------------------------------------------------ reading a message

BOOL CSMSList::MarkRowRead(TCHAR chBox, int nRow)
{
    // TRUE means the caller may go on, not that something was marked: folders without a read state
    // and rows already read return it without touching the database.
    if (chBox != DB_BOX_INBOX && chBox != DB_BOX_REPORT)
        return TRUE;
    CListCtrlDrawHead& list = chBox == DB_BOX_INBOX ? m_listInbox : m_listReport;
    if (GetSubImage(list, nRow, chBox == DB_BOX_INBOX ? 1 : 0) != IMG_UNREAD)
        return TRUE;
    // This record carries only the id and the new flag; the rest of the message is not read first.
    CSMSRecord record;
    if (!record.SetSMSID(static_cast<long>(list.GetItemData(nRow))) || !record.SetRead(L'Y')) {
        ListLog(LOG_WARN, L"CSMSList::MarkRowRead -> the row has no usable id", nRow);
        return FALSE;
    }
    // The database comes first and the icon after it, so a refused change leaves the row shown as
    // unread and a later click tries again.
    if (!DataModified(record)) {
        ListLog(LOG_WARN, L"CSMSList::MarkRowRead -> the database did not take the read mark", record.GetSMSID());
        // The box handles messages while it is open. The click and selection handlers hold
        // m_bMarking during this call, so no second preview starts underneath it.
        DbErrorBox();
        return FALSE;
    }
    SetReadIcon(chBox, nRow, L'Y');
    PostUnreadChanged();
    return TRUE;
}

void CSMSList::ShowPreview(TCHAR chBox, int nRow)
{
    CListCtrlDrawHead* list = GetCurBoxPtr(chBox);
    const int col = GetContentCol(chBox);
    if (list == nullptr || col < 0 || nRow < 0 || nRow >= list->GetItemCount())
        return;
    // The inbox and the reports preview (and mark read) one message at a time.
    if ((chBox == DB_BOX_INBOX || chBox == DB_BOX_REPORT) && list->GetSelectedCount() > 1)
        return;
    // When the read mark is refused, the preview keeps the text it had before.
    if (!MarkRowRead(chBox, nRow))
        return;
    m_strContent = list->GetItemText(nRow, col).Left(kContentUnits);
    m_editContent.SetWindowText(m_strContent);
}

void CSMSList::OnClickList(UINT id, NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* info = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    // The click that selected the row has had it handled already.
    const BOOL justSelected = info->iItem >= 0 && info->iItem == m_nJustSelected && id == m_uJustSelectedList;
    // The note serves one click only, so clicking the same row again shows its preview again. A
    // click on empty space, where iItem is -1, clears it as well.
    m_nJustSelected = -1;
    if (info->iItem >= 0 && !justSelected && !m_bMarking) {
        m_bMarking = TRUE;
        ShowPreview(BoxOfList(id), info->iItem);
        m_bMarking = FALSE;
    }
}

void CSMSList::OnItemChangedList(UINT id, NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* info = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    // Only the step from unselected to selected counts. A row that merely gains or loses the
    // focus, or is deselected, is ignored.
    const BOOL selected = (info->uChanged & LVIF_STATE) != 0 && (info->uNewState & LVIS_SELECTED) != 0 &&
                          (info->uOldState & LVIS_SELECTED) == 0;
    if (selected && info->iItem >= 0 && !m_bMarking && !m_bLoading) {
        m_nJustSelected = info->iItem;
        m_uJustSelectedList = id;
        m_bMarking = TRUE;
        ShowPreview(BoxOfList(id), info->iItem);
        m_bMarking = FALSE;
    }
}

// The message is sent, not posted, so the page has dealt with it before the list goes on. It comes
// for single rows too, also during a load.
void CSMSList::OnListCountChanged(UINT, NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (HWND page = PageWnd())
        ::SendMessage(page, WM_LIST_COUNT_CHANGED, 0, 0);
}

// ------------------------------------------------------------------ names

LRESULT CSMSList::OnContactChanged(WPARAM wParam, LPARAM lParam)
{
    // The record belongs to the sender and is used only during this call. wParam is compared with
    // the item data of the rows, so it has to be an SMS id.
    const auto* holder = reinterpret_cast<const CAddressRecordEx*>(lParam);
    if (holder == nullptr)
        return FALSE;
    const CString name = ShownName(holder->GetName());
    const long id = static_cast<long>(wParam);
    // Each entry gives the list and its name column. Drafts have no name column and are left out.
    // The search stops at the first list that has the id.
    const struct {
        CListCtrlDrawHead* list;
        int column;
    } targets[] = {{&m_listInbox, 1}, {&m_listOutbox, 1}, {&m_listReport, 0}, {&m_listTrash, 0}};
    for (const auto& t : targets) {
        const int row = FindRow(*t.list, id);
        if (row >= 0) {
            t.list->SetItemText(row, t.column, name);
            return TRUE;
        }
    }
    return FALSE;
}

// ------------------------------------------------------------------ neighbours

HWND CSMSList::PageWnd() const
{
    return m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
}

HWND CSMSList::MainWnd() const
{
    HWND page = PageWnd();
    HWND main = page != nullptr ? ::GetParent(page) : nullptr;
    // When the page or its parent window is missing, the application's main window takes its
    // place; the result can still be NULL.
    if (main == nullptr) {
        CWnd* app = AfxGetMainWnd();
        main = app != nullptr ? app->GetSafeHwnd() : nullptr;
    }
    return main;
}

HWND CSMSList::BoxOwner() const
{
    HWND main = MainWnd();
    // If a dialog is open over the main window, the box is owned by that dialog and appears in
    // front of it. With no popup open, GetLastActivePopup returns the main window itself.
    return main != nullptr ? ::GetLastActivePopup(main) : m_hWnd;
}

void CSMSList::PostUnreadChanged()
{
    // Posted so that the main window handles it later, outside the list notification from which
    // MarkRowRead usually runs.
    if (HWND main = MainWnd())
        ::PostMessage(main, WM_SMS_UNREAD_CHANGED, 0, 0);
}

void CSMSList::DbErrorBox()
{
    ResMessageBox(BoxOwner(), QVIDS_ERRO_DB, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
}
