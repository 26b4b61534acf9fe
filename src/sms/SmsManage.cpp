// The storage manager's dialog: its stores and folders, filling each side
// (the PC from the database, the device stores by a reader thread), the
// caches and the SMS data set's changes.
#include "sms/SmsManage.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "database/DataSetMgr.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "sms/SmsApi.h"
#include "sms/SmsRecordConvert.h"
#include "sms/SmsText.h"
#include "util/WriteLog.h"

#include <iterator>
#include <new>

// Carries read messages from the reader thread to the dialog. ReaderThread pushes an entry and
// then posts WM_SMS_LOAD_PROGRESS; the message carries no entry, it only makes DrainEntries empty
// this queue on the dialog's thread. An entry belongs to whoever popped it.
CBufferList<CSmsManage::RZSMSMsgAppEntry*> g_SmsEntryBuffer;

namespace {

// LVS_SHOWSELALWAYS keeps the selected rows visible when the focus moves to a transfer button.
// Without LVS_SINGLESEL several rows can be selected at once.
constexpr DWORD kListStyle = LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_BORDER;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The five lists of a side lie on top of each other in the rectangle of that side's frame;
// InitList removes the frames, and ShowSide lets one list of the side be seen at a time.
const DLGITEMTEMPLATEEX kItems[] = {
    {CSmsManage::IDC_MANAGE_LEFT_STORE, DLGK_COMBOBOX, kCombo, 0, {7, 7, 50, 58}, L""},
    {CSmsManage::IDC_MANAGE_LEFT_BOX, DLGK_COMBOBOX, kCombo, 0, {62, 7, 52, 58}, L""},
    {CSmsManage::IDC_MANAGE_RIGHT_STORE, DLGK_COMBOBOX, kCombo, 0, {165, 7, 50, 58}, L""},
    {CSmsManage::IDC_MANAGE_RIGHT_BOX, DLGK_COMBOBOX, kCombo, 0, {220, 7, 52, 58}, L""},
    {CSmsManage::IDC_MANAGE_LEFT_FRAME, DLGK_STATIC, SS_ETCHEDFRAME, 0, {7, 30, 108, 132}, L""},
    {CSmsManage::IDC_MANAGE_RIGHT_FRAME, DLGK_STATIC, SS_ETCHEDFRAME, 0, {165, 30, 108, 132}, L""},
    {CSmsManage::IDC_MANAGE_LEFT_INBOX, DLGK_LISTVIEW, kListStyle, 0, {7, 30, 108, 132}, nullptr},
    {CSmsManage::IDC_MANAGE_LEFT_OUTBOX, DLGK_LISTVIEW, kListStyle, 0, {7, 30, 108, 132}, nullptr},
    {CSmsManage::IDC_MANAGE_LEFT_DRAFT, DLGK_LISTVIEW, kListStyle, 0, {7, 30, 108, 132}, nullptr},
    {CSmsManage::IDC_MANAGE_LEFT_REPORT, DLGK_LISTVIEW, kListStyle, 0, {7, 30, 108, 132}, nullptr},
    {CSmsManage::IDC_MANAGE_LEFT_VOICE, DLGK_LISTVIEW, kListStyle, 0, {7, 30, 108, 132}, nullptr},
    {CSmsManage::IDC_MANAGE_RIGHT_INBOX, DLGK_LISTVIEW, kListStyle, 0, {165, 30, 108, 132}, nullptr},
    {CSmsManage::IDC_MANAGE_RIGHT_OUTBOX, DLGK_LISTVIEW, kListStyle, 0, {165, 30, 108, 132}, nullptr},
    {CSmsManage::IDC_MANAGE_RIGHT_DRAFT, DLGK_LISTVIEW, kListStyle, 0, {165, 30, 108, 132}, nullptr},
    {CSmsManage::IDC_MANAGE_RIGHT_REPORT, DLGK_LISTVIEW, kListStyle, 0, {165, 30, 108, 132}, nullptr},
    {CSmsManage::IDC_MANAGE_RIGHT_VOICE, DLGK_LISTVIEW, kListStyle, 0, {165, 30, 108, 132}, nullptr},
    {CSmsManage::IDC_MANAGE_COPY, DLGK_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, {127, 57, 32, 10},
     L"Copy"},
    {CSmsManage::IDC_MANAGE_MOVE, DLGK_BUTTON, BS_AUTORADIOBUTTON, 0, {127, 79, 32, 10}, L"Move"},
    {CSmsManage::IDC_MANAGE_TO_RIGHT, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {127, 102, 29, 12}, L">>"},
    {CSmsManage::IDC_MANAGE_TO_LEFT, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {127, 126, 29, 12}, L"<<"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {233, 169, 39, 14}, L"Close"},
};
const DLGTEMPLATEEX kDlg = {CSmsManage::IDD,
                            DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                            0,
                            {0, 0, 279, 190},
                            L"Message storage",
                            L"Arial",
                            9,
                            TRUE,
                            kItems,
                            std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

// The left side's folders come first, then the right side's, both in the order of the BOX_ codes.
// The side is therefore i / BOX_COUNT and the folder i % BOX_COUNT: entry 7 is the right side's
// draft list. Code that walks m_lists depends on this order.
const int kListIds[2 * CSmsManage::BOX_COUNT] = {
    CSmsManage::IDC_MANAGE_LEFT_INBOX,  CSmsManage::IDC_MANAGE_LEFT_OUTBOX,  CSmsManage::IDC_MANAGE_LEFT_DRAFT,
    CSmsManage::IDC_MANAGE_LEFT_REPORT, CSmsManage::IDC_MANAGE_LEFT_VOICE,   CSmsManage::IDC_MANAGE_RIGHT_INBOX,
    CSmsManage::IDC_MANAGE_RIGHT_OUTBOX, CSmsManage::IDC_MANAGE_RIGHT_DRAFT, CSmsManage::IDC_MANAGE_RIGHT_REPORT,
    CSmsManage::IDC_MANAGE_RIGHT_VOICE};

// Indexed by the SMS_STORE_ code, as kBoxTexts and kNameHeads are by the BOX_ code, so the order
// of the entries must follow those codes.
const LPCTSTR kStoreTexts[] = {QVIDS_SMS_MANAGER_TYPE_PC, QVIDS_SMS_MANAGER_TYPE_NV, QVIDS_SMS_MANAGER_TYPE_SIM};
const LPCTSTR kBoxTexts[] = {QVIDS_RECIVE_BOX, QVIDS_SEND_BOX, QVIDS_BUF_BOX, QVIDS_SMS_REPORT_BOX,
                             QVIDS_SMS_VOICE_MAIL};
const LPCTSTR kNameHeads[] = {QVIDS_SMS_DETAIL_NAMEFROM, QVIDS_SMS_DETAIL_NAMETO, QVIDS_NAME_TILE,
                              QVIDS_SMS_DETAIL_NAMEFROM, QVIDS_SMS_DETAIL_NAMEFROM};

// These are positions in m_ilIcons and must match the order in which InitList adds the icons.
enum { IMG_READ = 0, IMG_UNREAD = 1, IMG_LOCK = 2, IMG_UNLOCK = 3 };
// The wParam of WM_SMS_LOAD_PROGRESS. It also decides what lParam means: the side (1 left, 0
// right) for done and failed, the percentage for progress.
enum { LOAD_DONE = 0, LOAD_FAILED = 1, LOAD_PROGRESS = 2 };

void ManageLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1, n2);
}

using smstext::ShownName;

// What a reader thread gets; it frees it.
struct SReaderParam {
    // The thread gets the window handle and not the dialog object: it only posts to it, so lists
    // and caches are touched on the dialog's thread alone.
    HWND hDlg = nullptr;
    int nStore = 0;
    BOOL bLeft = TRUE;
    std::vector<DWORD> indexes;
};

}  // namespace

BEGIN_MESSAGE_MAP(CSmsManage, CDialog)
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_CBN_SELCHANGE(CSmsManage::IDC_MANAGE_LEFT_STORE, OnLeftStore)
    ON_CBN_SELCHANGE(CSmsManage::IDC_MANAGE_RIGHT_STORE, OnRightStore)
    ON_CBN_SELCHANGE(CSmsManage::IDC_MANAGE_LEFT_BOX, OnLeftBox)
    ON_CBN_SELCHANGE(CSmsManage::IDC_MANAGE_RIGHT_BOX, OnRightBox)
    ON_BN_CLICKED(CSmsManage::IDC_MANAGE_TO_RIGHT, OnBtnToRight)
    ON_BN_CLICKED(CSmsManage::IDC_MANAGE_TO_LEFT, OnBtnToLeft)
    ON_MESSAGE(WM_SMS_MANAGE_PROGRESS_STEP, OnProgressPos)
    ON_MESSAGE(WM_PROGRESS_RANGE, OnProgressRange)
    ON_MESSAGE(WM_TRANSFER_DONE, OnTransferDone)
    ON_MESSAGE(WM_SMS_LOAD_PROGRESS, OnLoadProgress)
    ON_MESSAGE(WM_SMS_VOICEMAIL_RECORD, OnVoiceMailRecord)
    ON_MESSAGE(WM_SMS_CONVERT_RECORD, OnConvertRecord)
    ON_MESSAGE(WM_DATASET_NOTIFY, OnDataSetNotify)
    ON_MESSAGE(WM_SMS_MANAGE_ADDED, OnTransferAdded)
    ON_MESSAGE(WM_SMS_MANAGE_REMOVED, OnTransferRemoved)
END_MESSAGE_MAP()

CSmsManage::CSmsManage(CWnd* pParent) : CDialog(IDD, pParent) {}

CSmsManage::~CSmsManage()
{
    // The queue is global, so entries that were not drained would otherwise outlast the dialog.
    g_SmsEntryBuffer.Clear();
}

void CSmsManage::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MANAGE_RIGHT_BOX, m_cmbRightBox);
    DDX_Control(pDX, IDC_MANAGE_LEFT_BOX, m_cmbLeftBox);
    // Binds by position, so that m_lists[i] has the side and folder that kListIds gives for i.
    for (int i = 0; i < 2 * BOX_COUNT; ++i)
        DDX_Control(pDX, kListIds[i], m_lists[i]);
    DDX_Control(pDX, IDC_MANAGE_RIGHT_STORE, m_cmbRightStore);
    DDX_Control(pDX, IDC_MANAGE_LEFT_STORE, m_cmbLeftStore);
    // The radio group starts at the copy button, so m_nTransferMode is 0 for copy and 1 for move.
    DDX_Radio(pDX, IDC_MANAGE_COPY, m_nTransferMode);
}

// ------------------------------------------------------------------ opening

BOOL CSmsManage::OnInitDialog()
{
    // The base call runs DoDataExchange, which binds the combo boxes and lists; the Init methods
    // below use them and must come after it.
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    g_SmsApi.SetOwnerWnd(m_hWnd);
    InitCombo();
    InitList();
    InitListHead();
    UpdateButtons();
    // The stores are not read here but on the first tick of this timer, so the dialog can come up
    // before a reading disables it and opens the progress window.
    if (SetTimer(kStartTimer, 50, nullptr) == 0)
        ManageLog(LOG_WARN, L"CSmsManage -> the start timer could not be set");
    return TRUE;
}

void CSmsManage::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kStartTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Stopped before the filling starts, so the filling runs once however long it takes.
    KillTimer(kStartTimer);
    // Watching first, so no change between the reading and the watch is missed.
    CDataSetMgr::Instance()->AddObserver(m_hWnd, DATASET_SMS, 0);
    m_bObserving = TRUE;
    if (!InsertList(m_nLeftStore, TRUE))
        ManageLog(LOG_WARN, L"CSmsManage -> the left side could not be filled", m_nLeftStore);
    // Only one reader may run. If the left side has just started one, the right side is marked as
    // waiting and OnLoadProgress fills it when that reading ends.
    if (m_nLoadingStore >= 0) {
        m_bFillPending = TRUE;
        m_bPendingLeft = FALSE;
    } else if (!InsertList(m_nRightStore, FALSE)) {
        ManageLog(LOG_WARN, L"CSmsManage -> the right side could not be filled", m_nRightStore);
    }
}

void CSmsManage::OnDestroy()
{
    KillTimer(kStartTimer);
    // Nothing is posted to a window that is gone.
    if (m_bObserving)
        CDataSetMgr::Instance()->RemoveObserver(m_hWnd, DATASET_SMS);
    m_bObserving = FALSE;
    // Must come before the next line: DestroyProgress makes this dialog the owner window again,
    // and only then can the owner be handed on to the parent. The other way round, g_SmsApi would
    // be left with the handle of a destroyed window.
    DestroyProgress();
    g_SmsApi.SetOwnerWnd(GetParent() != nullptr ? GetParent()->GetSafeHwnd() : nullptr);
    CDialog::OnDestroy();
}

// Offers PC and SIM on the left and NV and SIM on the right, so both sides start on different
// stores. The store code goes into the item data because a row's position says nothing about it:
// NV is row 0 on the right. The members are set by hand at the end, since SetCurSel sends no
// CBN_SELCHANGE.
void CSmsManage::InitCombo()
{
    m_cmbLeftStore.ResetContent();
    m_cmbRightStore.ResetContent();
    int i = m_cmbLeftStore.AddString(CResMgr::Text(kStoreTexts[SMS_STORE_PC]));
    m_cmbLeftStore.SetItemData(i, SMS_STORE_PC);
    i = m_cmbRightStore.AddString(CResMgr::Text(kStoreTexts[SMS_STORE_NV]));
    m_cmbRightStore.SetItemData(i, SMS_STORE_NV);
    uint32_t status = 0;
    uint32_t err = 0;
    const BOOL known = ApiSRVGetSimStatus != nullptr && ApiSRVGetSimStatus(&status, &err);
    // The SIM is left out only when its status was really read and is one of these two. If the
    // function is not loaded or the query fails, the SIM stays on offer, and InsertDeviceList
    // checks it when it is chosen.
    if (!known || (status != kSimAbsent && status != kSimBound)) {
        i = m_cmbLeftStore.AddString(CResMgr::Text(kStoreTexts[SMS_STORE_SIM]));
        m_cmbLeftStore.SetItemData(i, SMS_STORE_SIM);
        i = m_cmbRightStore.AddString(CResMgr::Text(kStoreTexts[SMS_STORE_SIM]));
        m_cmbRightStore.SetItemData(i, SMS_STORE_SIM);
    }
    ManageLog(LOG_FUNC, m_bNvPbReady ? L"CSmsManage -> the modem store is ready" : L"CSmsManage -> stores listed",
              static_cast<long>(status));
    FillBoxCombo(m_cmbLeftBox, FALSE, BOX_INBOX);
    FillBoxCombo(m_cmbRightBox, TRUE, BOX_INBOX);
    m_cmbLeftStore.SetCurSel(0);
    m_cmbRightStore.SetCurSel(0);
    m_nLeftStore = SMS_STORE_PC;
    m_nRightStore = SMS_STORE_NV;
    m_nLeftBox = BOX_INBOX;
    m_nRightBox = BOX_INBOX;
}

// Refills the folder list and keeps nKeep selected if it is still offered, otherwise the first
// row. The loop needs the BOX_ codes to run from the inbox to the report box with voice mail after
// that, because leaving voice mail out just means stopping earlier.
void CSmsManage::FillBoxCombo(CComboBox& combo, BOOL bWithVoice, int nKeep)
{
    combo.ResetContent();
    const int last = bWithVoice ? BOX_VOICE : BOX_REPORT;
    int chosen = 0;
    for (int box = BOX_INBOX; box <= last; ++box) {
        const int i = combo.AddString(CResMgr::Text(kBoxTexts[box]));
        combo.SetItemData(i, static_cast<DWORD_PTR>(box));
        if (box == nKeep)
            chosen = i;
    }
    combo.SetCurSel(chosen);
}

void CSmsManage::InitList()
{
    m_ilIcons.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0);
    for (LPCTSTR id : {QVIDI_READ_SMS, QVIDI_UNREAD_SMS, QVIDI_LOCK_SMS, QVIDI_UNLOCK_SMS})
        if (m_ilIcons.Add(static_cast<HICON>(CResMgr::Instance()->GetImage(id))) < 0)
            ManageLog(LOG_WARN, L"CSmsManage -> an icon is missing");
    CBitmap arrows;
    m_ilSort.Create(11, 11, ILC_COLOR24 | ILC_MASK, 2, 0);
    if (CResMgr::Instance()->GetBitmap(QVIDB_LISTBMP_SORT, arrows))
        m_ilSort.Add(&arrows, RGB(0, 0, 0));
    // The frames only lend their rectangles: each is read in screen coordinates, turned into
    // client coordinates and destroyed. If a frame is not found, its rectangle stays empty and the
    // lists keep the place the template gave them.
    CRect frames[2];
    const int frameIds[2] = {IDC_MANAGE_LEFT_FRAME, IDC_MANAGE_RIGHT_FRAME};
    for (int side = 0; side < 2; ++side) {
        CWnd* frame = GetDlgItem(frameIds[side]);
        if (frame != nullptr) {
            frame->GetWindowRect(&frames[side]);
            ScreenToClient(&frames[side]);
            frame->DestroyWindow();
        }
    }
    for (int i = 0; i < 2 * BOX_COUNT; ++i) {
        CListCtrlEx& list = m_lists[i];
        // Draft rows carry no image, so their lists get no image list; InsertRecordRow leaves
        // LVIF_IMAGE out for them as well.
        if (i % BOX_COUNT != BOX_DRAFT)
            list.SetImageList(&m_ilIcons, LVSIL_SMALL);
        if (CHeaderCtrl* header = list.GetHeaderCtrl())
            header->SetImageList(&m_ilSort);
        if (!frames[i / BOX_COUNT].IsRectEmpty())
            list.MoveWindow(&frames[i / BOX_COUNT]);
        list.ShowWindow(SW_HIDE);
    }
    GetList(TRUE, BOX_INBOX).ShowWindow(SW_SHOW);
    GetList(FALSE, BOX_INBOX).ShowWindow(SW_SHOW);
}

void CSmsManage::InitListHead()
{
    for (int i = 0; i < 2 * BOX_COUNT; ++i) {
        CListCtrlEx& list = m_lists[i];
        const int box = i % BOX_COUNT;
        // LVS_EX_SUBITEMIMAGES lets a column other than the first show an icon; the inbox needs it
        // for the read state in its name column.
        list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
        const BOOL lockColumn = box == BOX_INBOX || box == BOX_OUTBOX;
        // Column 0 holds the lock icon of inbox and outbox. The other folders keep it with width
        // 0, so that name, number, time and content are columns 1 to 4 in every list and
        // SetRowTexts can use the same numbers for all.
        list.InsertColumn(0, L"", LVCFMT_LEFT, lockColumn ? 20 : 0);
        list.InsertColumn(1, CResMgr::Text(kNameHeads[box]), LVCFMT_LEFT, 80);
        list.InsertColumn(2, CResMgr::Text(QVIDS_NUMBER_TILE), LVCFMT_LEFT, 100);
        list.InsertColumn(3, CResMgr::Text(QVIDS_TIME_TILE), LVCFMT_LEFT, 100);
        list.InsertColumn(4, CResMgr::Text(QVIDS_CONTENT_TILE), LVCFMT_LEFT, 100);
        // The lock column has no text, so it is registered to be sorted by its image.
        if (lockColumn)
            list.AddColumnSortType(0, CListCtrlEx::kSortImage);
        list.SetFixedColumn(0);
    }
}

// ------------------------------------------------------------------ stores and folders

void CSmsManage::OnLeftStore()
{
    OnStoreChosen(TRUE);
}

void CSmsManage::OnRightStore()
{
    OnStoreChosen(FALSE);
}

// Moves one side to the store picked in its combo box. The side is emptied, the other combo is
// rebuilt without this store, so that both sides do not show the same one, and then the folder
// list and the rows follow. The filling is put off if a device reading is under way.
void CSmsManage::OnStoreChosen(BOOL bLeft)
{
    CComboBox& combo = bLeft ? m_cmbLeftStore : m_cmbRightStore;
    CComboBox& other = bLeft ? m_cmbRightStore : m_cmbLeftStore;
    const int sel = combo.GetCurSel();
    if (sel < 0)
        return;
    const int code = static_cast<int>(combo.GetItemData(sel));
    int& store = bLeft ? m_nLeftStore : m_nRightStore;
    int& otherStore = bLeft ? m_nRightStore : m_nLeftStore;
    // Picking the shown store again does nothing if its last filling went well. After a failed one
    // the same pick goes on and tries again.
    if (code == store && m_bReadOk[code])
        return;
    ClearSide(bLeft);
    store = code;
    UpdateTypeCmb(other, code, otherStore);
    // UpdateTypeCmb may have selected another row, and a selection made by code sends no
    // CBN_SELCHANGE. The other side's new store has to be read back and handled here.
    const int otherSel = other.GetCurSel();
    const int otherCode = otherSel >= 0 ? static_cast<int>(other.GetItemData(otherSel)) : otherStore;
    if (otherCode != otherStore) {
        // The other side had this store: it shows its new one.
        ClearSide(!bLeft);
        otherStore = otherCode;
        UpdatePosCmd(!bLeft);
        InsertList(otherStore, !bLeft);
        ShowSide(!bLeft);
    }
    m_bLeftChanged = bLeft;
    // Needs the new store already in place, since it decides from it whether voice mail is
    // offered.
    UpdatePosCmd(bLeft);
    if (m_nLoadingStore >= 0) {
        // One reading at a time: this side follows the other's.
        m_bFillPending = TRUE;
        m_bPendingLeft = bLeft;
        ShowSide(bLeft);
        return;
    }
    const BOOL filled = InsertList(store, bLeft);
    if (!filled)
        ManageLog(LOG_WARN, L"CSmsManage -> the side could not be filled", store, bLeft);
    // For a device store TRUE only says that the reading has begun or the cache was used. If the
    // reader fails later, OnLoadProgress sets the flag back to FALSE.
    m_bReadOk[store] = filled;
    ShowSide(bLeft);
}

// Rebuilds the other side's choice without nExclude and keeps nKeep selected. With NV on the
// right, picking SIM on the left offers PC and NV on the right and leaves it on NV. If nKeep is
// itself the excluded store, no row matches and the first one is selected.
void CSmsManage::UpdateTypeCmb(CComboBox& other, int nExclude, int nKeep)
{
    other.ResetContent();
    int chosen = -1;
    for (int code : {SMS_STORE_PC, SMS_STORE_NV, SMS_STORE_SIM}) {
        if (code == nExclude)
            continue;
        const int i = other.AddString(CResMgr::Text(kStoreTexts[code]));
        other.SetItemData(i, static_cast<DWORD_PTR>(code));
        if (code == nKeep)
            chosen = i;
    }
    other.SetCurSel(chosen >= 0 ? chosen : 0);
}

void CSmsManage::UpdatePosCmd(BOOL bLeft)
{
    CComboBox& combo = bLeft ? m_cmbLeftBox : m_cmbRightBox;
    int& box = bLeft ? m_nLeftBox : m_nRightBox;
    // Only the NV store has a voice-mail folder. A side that leaves NV while showing it falls back
    // to the inbox; any other folder stays chosen.
    const BOOL voice = (bLeft ? m_nLeftStore : m_nRightStore) == SMS_STORE_NV;
    if (!voice && box == BOX_VOICE)
        box = BOX_INBOX;
    FillBoxCombo(combo, voice, box);
    box = static_cast<int>(combo.GetItemData(combo.GetCurSel()));
}

void CSmsManage::OnLeftBox()
{
    OnBoxChosen(TRUE);
}

void CSmsManage::OnRightBox()
{
    OnBoxChosen(FALSE);
}

void CSmsManage::OnBoxChosen(BOOL bLeft)
{
    CComboBox& combo = bLeft ? m_cmbLeftBox : m_cmbRightBox;
    int& box = bLeft ? m_nLeftBox : m_nRightBox;
    const int sel = combo.GetCurSel();
    const int code = sel >= 0 ? static_cast<int>(combo.GetItemData(sel)) : box;
    if (code == box)
        return;
    // Filling a store puts its messages into the lists of all folders, so changing the folder only
    // shows another list and reads nothing.
    box = code;
    ShowSide(bLeft);
}

void CSmsManage::ShowSide(BOOL bLeft)
{
    const int shown = bLeft ? m_nLeftBox : m_nRightBox;
    for (int box = 0; box < BOX_COUNT; ++box)
        GetList(bLeft, box).ShowWindow(box == shown ? SW_SHOW : SW_HIDE);
    UpdateButtons();
}

void CSmsManage::UpdateButtons()
{
    // A transfer needs the same folder on both sides, and neither drafts nor reports: inbox with
    // inbox enables the buttons, inbox with outbox does not. Voice mail needs no test of its own,
    // since it exists only for NV and the two sides show different stores.
    const BOOL enable = m_nLeftBox == m_nRightBox && m_nLeftBox != BOX_DRAFT && m_nLeftBox != BOX_REPORT;
    for (int id : {IDC_MANAGE_TO_RIGHT, IDC_MANAGE_TO_LEFT, IDC_MANAGE_COPY, IDC_MANAGE_MOVE})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

void CSmsManage::ClearSide(BOOL bLeft)
{
    for (int box = 0; box < BOX_COUNT; ++box)
        GetList(bLeft, box).DeleteAllItems();
}

void CSmsManage::FocusFirstRows(BOOL bLeft)
{
    for (int box = 0; box < BOX_COUNT; ++box) {
        CListCtrlEx& list = GetList(bLeft, box);
        // Sets the focus without selecting, so the keyboard has a starting row but no message is
        // picked for a transfer.
        if (list.GetItemCount() > 0)
            list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    }
}

// ------------------------------------------------------------------ filling a side

BOOL CSmsManage::InsertList(int nStore, BOOL bLeft)
{
    // The PC side has its rows when this returns. For a device store TRUE may just mean that a
    // reader was started; its rows come later through OnLoadProgress, and m_nLoadingStore tells
    // the two cases apart.
    switch (nStore) {
    case SMS_STORE_PC: return InsertPcList(bLeft);
    case SMS_STORE_NV:
    case SMS_STORE_SIM: return InsertDeviceList(nStore, bLeft);
    default: return FALSE;
    }
}

BOOL CSmsManage::InsertPcList(BOOL bLeft)
{
    BeginWaitCursor();
    // The database is walked only while the cache is empty. After that Add, Modify and Remove keep
    // the cache up to date, and showing the PC store again builds the rows from it.
    if (m_PcCache.empty()) {
        try {
            // Held for the whole walk, because MoveFirstSMS, IsSMSEOF and GetSMS work on one
            // shared position in the database.
            CDBLockGuard guard(g_DBAPI);
            g_DBAPI.MoveFirstSMS();
            while (g_DBAPI.IsSMSEOF() != 1) {
                CSMSRecord record;
                WORD err = 0;
                // The loop has no step forward of its own and relies on GetSMS to move on. A
                // failed read must therefore end it, or it could try the same message without end.
                if (!g_DBAPI.GetSMS(&record, &err)) {
                    ManageLog(LOG_WARN, L"CSmsManage -> a message could not be read, the reading ends", err);
                    break;
                }
                AddToCache(SMS_STORE_PC, record.GetSMSID(), record);
            }
        } catch (const CDaoException&) {
            ManageLog(LOG_WARN, L"CSmsManage -> the database failed, the reading ends");
        }
    }
    InsertCachedRows(SMS_STORE_PC, bLeft);
    FocusFirstRows(bLeft);
    EndWaitCursor();
    return TRUE;
}

void CSmsManage::InsertCachedRows(int nStore, BOOL bLeft)
{
    for (auto& cached : CacheOf(nStore))
        InsertRecordRow(bLeft, cached.key, cached.record);
}

// Fills a side from the modem or the SIM. A store read before is shown from its cache at once;
// otherwise the list of indexes is fetched here and ReaderThread reads the messages one by one
// while the dialog is disabled. FALSE means that the store was not ready, its list could not be
// read or the thread could not be started.
BOOL CSmsManage::InsertDeviceList(int nStore, BOOL bLeft)
{
    const BOOL sim = nStore == SMS_STORE_SIM;
    Cache& cache = CacheOf(nStore);
    if (!(sim ? g_SmsApi.QuerySmsSimStatus(TRUE) : g_SmsApi.QuerySmsNvStatus(TRUE))) {
        ManageLog(LOG_WARN, L"CSmsManage -> the store is not ready", nStore);
        return FALSE;
    }
    // The voice-mail notice is kept apart from the cache. An NV store that holds nothing else has
    // an empty cache, and the flag shows that it was read all the same.
    if (!cache.empty() || (!sim && m_bHasVoiceMail)) {
        InsertCachedRows(nStore, bLeft);
        if (!sim && m_bHasVoiceMail)
            InsertVoiceMailRow(bLeft);
        FocusFirstRows(bLeft);
        return TRUE;
    }
    SSmsListType list{};
    if (!(sim ? g_SmsApi.GetSmsListFromSIM(&list) : g_SmsApi.GetSmsListFromNV(&list))) {
        ManageLog(LOG_WARN, L"CSmsManage -> the store's list could not be read", nStore);
        return FALSE;
    }
    // A failed allocation is not acted on until the list has been released below, so the list goes
    // back on that path too.
    auto* param = new (std::nothrow) SReaderParam;
    if (param != nullptr) {
        param->hDlg = m_hWnd;
        param->nStore = nStore;
        param->bLeft = bLeft;
        if (list.pdwIndex != nullptr)
            param->indexes.assign(list.pdwIndex, list.pdwIndex + list.dwCount);
    }
    // The reader works on its own copy of the indexes; the library's list goes back now.
    g_SmsApi.ReleaseSmsList(&list);
    if (param == nullptr)
        return FALSE;
    // An empty store counts as filled: no thread, no progress window, and the parameter is freed
    // here because no reader takes it over.
    if (param->indexes.empty()) {
        delete param;
        return TRUE;
    }
    m_pLoadingCache = &cache;
    // From here until OnLoadProgress resets it, a value of 0 or more marks a running reading.
    // OnTimer and OnStoreChosen look at it right after InsertList to decide whether the other side
    // has to wait.
    m_nLoadingStore = nStore;
    // Keeps the user from changing stores or closing the dialog while the reader runs;
    // OnLoadProgress enables it again on success and on failure.
    EnableWindow(FALSE);
    CreateProgress(QVIDS_SMS_GETING);
    HANDLE thread = ::CreateThread(nullptr, 0, &ReaderThread, param, 0, nullptr);
    // Without a thread no message will come to end the reading, so everything set up above is
    // undone here, including the parameter the reader would have freed.
    if (thread == nullptr) {
        ManageLog(LOG_ERROR, L"Create thread failed!", nStore);
        delete param;
        m_pLoadingCache = nullptr;
        m_nLoadingStore = -1;
        EnableWindow(TRUE);
        DestroyProgress();
        return FALSE;
    }
    ::CloseHandle(thread);
    // Closing the handle does not stop the thread. The reader reports its end by message, so
    // nothing has to wait on it.
    return TRUE;
}

// Reads the messages in the order of the index list and hands each one over, normal messages
// through the queue and voice-mail notices by message. It ends with one LOAD_DONE or LOAD_FAILED,
// which the dialog needs to become usable again.
DWORD WINAPI CSmsManage::ReaderThread(LPVOID pParam)
{
    std::unique_ptr<SReaderParam> param(static_cast<SReaderParam*>(pParam));
    if (!param)
        return 0;
    const BOOL nv = param->nStore == SMS_STORE_NV;
    const DWORD side = param->bLeft ? 1 : 0;
    const size_t count = param->indexes.size();
    for (size_t i = 0; i < count; ++i) {
        auto* entry = new (std::nothrow) RZSMSMsgAppEntry;
        if (entry == nullptr)
            break;
        entry->dwIndex = param->indexes[i];
        entry->dwParam = side;
        // The entry brings the dialog method that will take it. The method is only noted here and
        // is called later by DrainEntries, on the dialog's thread.
        entry->pfnHandler = nv ? &CSmsManage::AddNvSmsToList : &CSmsManage::AddSimSmsToList;
        uint32_t err = 0;
        // The function is loaded at run time and may be missing, which counts as a failed read.
        // One failed read gives up the whole store, while a message that is read but cannot be
        // converted is merely left out by DrainEntries.
        if (!ApiSMSReadMsgEx || !ApiSMSReadMsgEx(entry->dwIndex, &entry->stMsg, &err)) {
            ManageLog(LOG_ERROR, L"CSmsManage -> a message could not be read", static_cast<long>(entry->dwIndex),
                      static_cast<long>(err));
            delete entry;
            ::PostMessage(param->hDlg, WM_SMS_LOAD_PROGRESS, LOAD_FAILED, static_cast<LPARAM>(side));
            return 0;
        }
        // A voice-mail notice is no normal row: it goes by its own message to OnVoiceMailRecord,
        // past the queue and the cache, and makes no progress step.
        if (nv && (entry->stMsg.byMsgType == kSmsKindVoiceMail || entry->stMsg.byMsgType == kSmsKindVoiceMailText)) {
            // The dialog takes the entry, also when it is gone (then nobody does).
            if (!::PostMessage(param->hDlg, WM_SMS_VOICEMAIL_RECORD, reinterpret_cast<WPARAM>(entry), 0))
                delete entry;
            continue;
        }
        // Pushed before the message is posted, so the dialog finds the entry when it handles the
        // message. From here on the thread must not touch it. The step is a whole percentage: 3
        // messages give 33, 66 and 100.
        g_SmsEntryBuffer.Push(entry);
        ::PostMessage(param->hDlg, WM_SMS_LOAD_PROGRESS, LOAD_PROGRESS,
                      static_cast<LPARAM>((i + 1) * 100 / count));
    }
    ::PostMessage(param->hDlg, WM_SMS_LOAD_PROGRESS, LOAD_DONE, static_cast<LPARAM>(side));
    return 0;
}

void CSmsManage::DrainEntries()
{
    RZSMSMsgAppEntry* entry = nullptr;
    // Empties the queue and not just one entry: if the reader is ahead, one progress message takes
    // several, and the later messages find nothing left to do.
    while (g_SmsEntryBuffer.Pop(entry)) {
        std::unique_ptr<RZSMSMsgAppEntry> owned(entry);
        // One that fails is left out; the others still come.
        if (entry->pfnHandler == nullptr || !(this->*(entry->pfnHandler))(entry))
            ManageLog(LOG_WARN, L"CSmsManage -> a message is left out", static_cast<long>(entry->dwIndex));
    }
}

// Takes the reader's reports. Progress adds the waiting rows and returns; failure and completion
// go on to the common end, which frees the dialog, closes the progress window and fills a side
// that was waiting.
LRESULT CSmsManage::OnLoadProgress(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case LOAD_PROGRESS:
        DrainEntries();
        // The reading also runs when the progress window could not be opened, so the window may be
        // missing here.
        if (m_dlgProgress.GetSafeHwnd() != nullptr)
            m_dlgProgress.SetProgress(static_cast<int>(lParam), CString());
        return 0;
    case LOAD_FAILED: {
        // What was read goes with the cache: no row without its record.
        g_SmsEntryBuffer.Clear();
        const BOOL left = lParam != 0;
        // The half-filled cache must be emptied, or InsertDeviceList would take it for the
        // complete store the next time.
        if (m_pLoadingCache != nullptr)
            m_pLoadingCache->clear();
        ClearSide(left);
        if (m_nLoadingStore >= 0)
            m_bReadOk[m_nLoadingStore] = FALSE;
        // ClearSide removed the voice-mail row as well, but the notice itself was read and is
        // kept, so its row is put back.
        if (m_bHasVoiceMail && m_nLoadingStore == SMS_STORE_NV)
            InsertVoiceMailRow(left);
        break;
    }
    case LOAD_DONE:
        // Entries may still be queued when the last message arrives; they need their rows before
        // the focus is set.
        DrainEntries();
        FocusFirstRows(lParam != 0);
        break;
    default: return 0;
    }
    // Remembered because the member is reset before the error text is chosen, and that text
    // depends on the store.
    const int store = m_nLoadingStore;
    m_pLoadingCache = nullptr;
    m_nLoadingStore = -1;
    // Enabled before the progress window goes: Windows would otherwise find its owner disabled and
    // could activate another window.
    EnableWindow(TRUE);
    DestroyProgress();
    if (wParam == LOAD_FAILED)
        ResMessageBox(m_hWnd, store == SMS_STORE_NV ? QVIDS_READ_NV_ERROR : QVIDS_READ_SIM_ERROR, QVIDS_CAPTION_ERROR,
                      MB_OK | MB_ICONERROR);
    // A side that waited for this reading is filled now.
    if (m_bFillPending) {
        // Reset before InsertList, which may start a reader of its own. The end of that reading
        // comes through here again and must not fill the side a second time.
        m_bFillPending = FALSE;
        InsertList(m_bPendingLeft ? m_nLeftStore : m_nRightStore, m_bPendingLeft);
        ShowSide(m_bPendingLeft);
    }
    return 0;
}

// An entry names no store, only its handler. This method and AddNvSmsToList have the signature
// pfnHandler needs and add the store.
BOOL CSmsManage::AddSimSmsToList(RZSMSMsgAppEntry* pEntry)
{
    return AddDeviceSmsToList(pEntry, SMS_STORE_SIM);
}

BOOL CSmsManage::AddNvSmsToList(RZSMSMsgAppEntry* pEntry)
{
    return AddDeviceSmsToList(pEntry, SMS_STORE_NV);
}

// Converts a read message, caches it and adds its row. The device index is the key for both, as
// the message id is for the PC store.
BOOL CSmsManage::AddDeviceSmsToList(RZSMSMsgAppEntry* pEntry, int nStore)
{
    CSMSRecord record;
    if (!SetSMSRecord(pEntry->stMsg, record)) {
        ManageLog(LOG_WARN, L"CSmsManage -> a device message could not be converted", static_cast<long>(pEntry->dwIndex));
        return FALSE;
    }
    // Cached whether or not it has a row (a draft of the device has one too).
    AddToCache(nStore, static_cast<long>(pEntry->dwIndex), record);
    // Only a side that still shows the store gets the row.
    const BOOL left = pEntry->dwParam != 0;
    if ((left ? m_nLeftStore : m_nRightStore) != nStore)
        return TRUE;
    return InsertRecordRow(left, static_cast<long>(pEntry->dwIndex), record);
}

// Takes over the entry the reader posted and keeps it as the single voice-mail notice in
// m_recVoiceMail, outside the cache.
LRESULT CSmsManage::OnVoiceMailRecord(WPARAM wParam, LPARAM)
{
    std::unique_ptr<RZSMSMsgAppEntry> entry(reinterpret_cast<RZSMSMsgAppEntry*>(wParam));
    if (!entry)
        return 0;
    if (SetSMSRecord(entry->stMsg, m_recVoiceMail))
        m_bHasVoiceMail = TRUE;
    else
        ManageLog(LOG_WARN, L"CSmsManage -> the voice-mail notice could not be converted");
    CString content;
    // The notice's byTotalParts is used as the number of voice mails: 3 puts "3 " in front of the
    // resource text, and the parent window is told the same number.
    content.Format(_T("%d "), static_cast<int>(entry->stMsg.byTotalParts));
    m_recVoiceMail.SetContent(content + CResMgr::Text(QVIDS_CONTENT_VOICE_MAIL));
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_VOICEMAIL_COUNT, entry->stMsg.byTotalParts, 0);
    InsertVoiceMailRow(entry->dwParam != 0);
    return 0;
}

void CSmsManage::InsertVoiceMailRow(BOOL bLeft)
{
    CListCtrlEx& list = GetList(bLeft, BOX_VOICE);
    // There is one notice, so the old row is dropped before the new one is added and the list does
    // not grow with each showing.
    list.DeleteAllItems();
    const BOOL unread = m_recVoiceMail.GetRead() == L'N';
    const CString name = ShownName(m_recVoiceMail.GetName());
    const int row = list.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE, unread ? 0 : list.GetItemCount(), name, 0, 0,
                                    unread ? IMG_UNREAD : IMG_READ, 0);
    if (row < 0)
        return;
    // Its name column carries the read image, as in the inbox.
    SetRowTexts(list, row, BOX_INBOX, m_recVoiceMail);
    list.ReSort();
    list.EnsureVisible(row, FALSE);
}

// Converts a message for another window. Both pointers remain the sender's and nothing is freed
// here, so they have to stay valid until the call returns: 1 for success, -1 after the user was
// told of the failure.
LRESULT CSmsManage::OnConvertRecord(WPARAM wParam, LPARAM lParam)
{
    const auto* msg = reinterpret_cast<const SSmsMsgType*>(wParam);
    auto* record = reinterpret_cast<CSMSRecord*>(lParam);
    if (msg != nullptr && record != nullptr && SetSMSRecord(*msg, *record))
        return 1;
    ManageLog(LOG_ERROR, L"CSmsManage::OnConvertRecord -> the message could not be converted");
    ResMessageBox(m_hWnd, QVIDS_READ_SMS_ERRO, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
    return -1;
}

// ------------------------------------------------------------------ rows

int CSmsManage::BoxOfLetter(TCHAR chBox) const
{
    switch (chBox) {
    case DB_BOX_INBOX: return BOX_INBOX;
    case DB_BOX_OUTBOX: return BOX_OUTBOX;
    case DB_BOX_DRAFT: return BOX_DRAFT;
    case DB_BOX_REPORT: return BOX_REPORT;
    // No folder, which the callers test as a negative value. Voice mail has no letter, so this
    // method does not return it.
    default: return -1;
    }
}

// Adds a message to the list of its folder, whether that list is visible or not, and stores lKey
// in the row so that FindRow can find it. FALSE means that there is no row: the message is marked
// deleted, its box letter is unknown or the list refused it.
BOOL CSmsManage::InsertRecordRow(BOOL bLeft, long lKey, CSMSRecord& record)
{
    if (record.GetDel() == L'Y')
        return FALSE;
    const int box = BoxOfLetter(record.GetBox());
    if (box < 0) {
        ManageLog(LOG_WARN, L"CSmsManage::InsertRecordRow -> unknown box", record.GetBox());
        return FALSE;
    }
    CListCtrlEx& list = GetList(bLeft, box);
    const BOOL unread = record.GetRead() == L'N';
    const CString name = ShownName(record.GetName());
    int at = list.GetItemCount();
    int image = -1;
    switch (box) {
    case BOX_INBOX:
        // Unread messages go to the top and read ones to the end; ReSort below may still move
        // them.
        at = unread ? 0 : list.GetItemCount();
        image = record.GetLock() == L'Y' ? IMG_LOCK : IMG_UNLOCK;
        break;
    case BOX_OUTBOX: image = record.GetLock() == L'Y' ? IMG_LOCK : IMG_UNLOCK; break;
    case BOX_REPORT: {
        image = unread ? IMG_UNREAD : IMG_READ;
        // Read reports go directly below the unread ones.
        int unreadRows = 0;
        LVITEM item{};
        // The unread state is read from the rows' own images. With 2 unread and 3 read reports, a
        // new read one is inserted at position 2 and a new unread one at 0.
        for (int row = 0; row < list.GetItemCount(); ++row) {
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            item.iSubItem = 0;
            if (list.GetItem(&item) && item.iImage == IMG_UNREAD)
                ++unreadRows;
        }
        at = unread ? 0 : unreadRows;
        break;
    }
    default: break;
    }
    const UINT mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0);
    // In drafts and reports the name also goes into column 0, which has width 0 there; the visible
    // name is written to column 1 by SetRowTexts. Inbox and outbox show just the lock icon in
    // column 0.
    const int row = list.InsertItem(mask, at, box == BOX_DRAFT || box == BOX_REPORT ? name : CString(), 0, 0,
                                    image, lKey);
    if (row < 0) {
        ManageLog(LOG_WARN, L"CSmsManage::InsertRecordRow -> the row could not be added", lKey);
        return FALSE;
    }
    SetRowTexts(list, row, box, record);
    list.ReSort();
    // The sorting may have moved the row, so its old number can no longer be used and it is looked
    // up by its key.
    list.EnsureVisible(FindRow(list, lKey), FALSE);
    return TRUE;
}

void CSmsManage::SetRowTexts(CListCtrlEx& list, int nRow, int nBox, CSMSRecord& record)
{
    const CString name = ShownName(record.GetName());
    // In the inbox column 0 is taken by the lock icon, so the read state is shown beside the name.
    // The other folders get plain text here.
    if (nBox == BOX_INBOX)
        list.SetItem(nRow, 1, LVIF_TEXT | LVIF_IMAGE, name, record.GetRead() == L'N' ? IMG_UNREAD : IMG_READ, 0, 0, 0);
    else
        list.SetItemText(nRow, 1, name);
    list.SetItemText(nRow, 2, record.GetNumber());
    list.SetItemText(nRow, 3, record.GetDispTime());
    list.SetItemText(nRow, 4, record.GetContent());
}

int CSmsManage::FindRow(CListCtrlEx& list, long lKey) const
{
    // Compares the key stored with the row and gives -1 if there is none. A key is meant within
    // one store only: a database id and a device index can be the same number, so the list
    // searched must belong to a side that shows the key's store.
    LVFINDINFO info{};
    info.flags = LVFI_PARAM;
    info.lParam = lKey;
    return list.FindItem(&info);
}

BOOL CSmsManage::DeleteRow(BOOL bLeft, int nBox, long lKey)
{
    CListCtrlEx& list = GetList(bLeft, nBox);
    const int row = FindRow(list, lKey);
    if (row < 0)
        return FALSE;
    return list.DeleteItem(row);
}

BOOL CSmsManage::SideShowsPc(BOOL bLeft) const
{
    return (bLeft ? m_nLeftStore : m_nRightStore) == SMS_STORE_PC;
}

// ------------------------------------------------------------------ caches

CSmsManage::Cache& CSmsManage::CacheOf(int nStore)
{
    // Every code other than PC and NV gets the SIM cache, so callers must pass one of the three
    // store codes.
    return nStore == SMS_STORE_PC ? m_PcCache : nStore == SMS_STORE_NV ? m_NvCache : m_SimCache;
}

const CSmsManage::Cache& CSmsManage::CacheOf(int nStore) const
{
    return nStore == SMS_STORE_PC ? m_PcCache : nStore == SMS_STORE_NV ? m_NvCache : m_SimCache;
}

const CSMSRecord* CSmsManage::FindCached(int nStore, long lKey) const
{
    // Goes through the cache from the front and gives the first match. The pointer leads into the
    // cache itself and must not be kept once the entry may be erased.
    for (const auto& cached : CacheOf(nStore))
        if (cached.key == lKey)
            return &cached.record;
    return nullptr;
}

CSMSRecord* CSmsManage::GetSMSRecord(int nStore, long lKey)
{
    // The cast only takes away the const that FindCached added; this method is not const, so the
    // cache may be changed through the pointer.
    if (const CSMSRecord* cached = FindCached(nStore, lKey))
        return const_cast<CSMSRecord*>(cached);
    ManageLog(LOG_INFO, L"CSmsManage -> no cached record of the key", lKey, nStore);
    return nullptr;
}

// Replaces the whole cached record, empty fields included, while Modify merges only the fields
// that are set. A key that is not cached is not added.
BOOL CSmsManage::UpdateSMSRecord(int nStore, long lKey, const CSMSRecord& record)
{
    CSMSRecord* cached = GetSMSRecord(nStore, lKey);
    if (cached == nullptr)
        return FALSE;
    *cached = record;
    return TRUE;
}

BOOL CSmsManage::DelSMSRecord(int nStore, long lKey)
{
    Cache& cache = CacheOf(nStore);
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->key == lKey) {
            // The erase makes the iterator unusable, so the loop is left at once.
            cache.erase(it);
            return TRUE;
        }
    ManageLog(LOG_INFO, L"CSmsManage -> no cached record to delete", lKey, nStore);
    return FALSE;
}

void CSmsManage::AddToCache(int nStore, long lKey, const CSMSRecord& record)
{
    // Does not look for an entry with the same key; a caller that may meet one has to delete it
    // first, as Add does.
    CacheOf(nStore).push_back(SCached{lKey, record});
}

// ------------------------------------------------------------------ the SMS data set

LRESULT CSmsManage::OnDataSetNotify(WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<CSMSRecord*>(wParam);
    if (record == nullptr)
        return 0;
    // The notification brings a record that now belongs to the dialog. Add, Modify and Remove each
    // free it, so it must not be used after the call; an unknown code has no taker and is freed
    // here.
    switch (lParam) {
    case 0: return Add(record);
    case 1: return Modify(record);
    case 2: return Remove(record);
    default: delete record; return 0;
    }
}

BOOL CSmsManage::Add(IDataOp* pData)
{
    std::unique_ptr<CSMSRecord> record(static_cast<CSMSRecord*>(pData));
    // The cache follows the database whether or not a side shows it, so
    // nothing later acts on a stale or reused id.
    const long id = record->GetSMSID();
    DelSMSRecord(SMS_STORE_PC, id);
    AddToCache(SMS_STORE_PC, id, *record);
    // A side gets the row only if it shows the PC store. The cached copy serves the other case:
    // InsertPcList builds the row from it when the store is chosen.
    for (BOOL left : {TRUE, FALSE})
        if (SideShowsPc(left))
            InsertRecordRow(left, id, *record);
    return TRUE;
}

BOOL CSmsManage::Modify(IDataOp* pData)
{
    auto* record = static_cast<CSMSRecord*>(pData);
    // Checked before the record gets an owner here, because Remove takes ownership itself and the
    // record would otherwise be freed twice.
    if (record->GetDel() == L'Y')
        return Remove(pData);
    std::unique_ptr<CSMSRecord> owned(record);
    const long id = record->GetSMSID();
    // A modification carries only the fields it changes: the cached record takes them.
    CSMSRecord* cached = GetSMSRecord(SMS_STORE_PC, id);
    // A zero letter or an empty text means that the field was not sent. A record with only the
    // read letter set to Y changes the cached read state and leaves number, name and content as
    // they were.
    if (cached != nullptr) {
        if (record->GetRead() != 0)
            cached->SetRead(record->GetRead());
        if (record->GetLock() != 0)
            cached->SetLock(record->GetLock());
        if (record->GetBox() != 0)
            cached->SetBox(record->GetBox());
        if (!record->GetContent().IsEmpty())
            cached->SetContent(record->GetContent());
        if (!record->GetNumber().IsEmpty())
            cached->SetNumber(record->GetNumber());
        if (record->GetName() != nullptr && record->GetName()[0] != 0)
            cached->SetName(record->GetName());
        if (record->GetTime() != nullptr && record->GetTime()[0] != 0)
            cached->SetTime(record->GetTime());
    }
    // The row is written from the merged record, since the received one may lack most of the texts
    // and would blank the columns. Only without a cached record does the received one have to do.
    CSMSRecord& shown = cached != nullptr ? *cached : *record;
    const int box = BoxOfLetter(shown.GetBox());
    if (box < 0 || box == BOX_DRAFT)
        return TRUE;
    for (BOOL left : {TRUE, FALSE}) {
        if (!SideShowsPc(left))
            continue;
        CListCtrlEx& list = GetList(left, box);
        const int row = FindRow(list, id);
        if (row < 0)
            continue;
        SetRowTexts(list, row, box, shown);
        // InsertRecordRow counts the unread reports by this image, so it has to follow the read
        // state or later reports would be inserted at the wrong place.
        if (box == BOX_REPORT)
            list.SetItem(row, 0, LVIF_IMAGE, nullptr, shown.GetRead() == L'N' ? IMG_UNREAD : IMG_READ, 0, 0, 0);
        list.EnsureVisible(row, FALSE);
    }
    return TRUE;
}

// Takes a deleted message out of the lists and the cache. Only its id is used, so the record needs
// no other field.
BOOL CSmsManage::Remove(IDataOp* pData)
{
    std::unique_ptr<CSMSRecord> record(static_cast<CSMSRecord*>(pData));
    const long id = record->GetSMSID();
    for (BOOL left : {TRUE, FALSE})
        if (SideShowsPc(left))
            for (int box : {BOX_INBOX, BOX_OUTBOX, BOX_REPORT, BOX_DRAFT})
                DeleteRow(left, box, id);
    DelSMSRecord(SMS_STORE_PC, id);
    return TRUE;
}

BOOL CSmsManage::Get(IDataOp*)
{
    ManageLog(LOG_ERROR, L"invalid call CSmsManage::Get!");
    return FALSE;
}

// ------------------------------------------------------------------ progress window

void CSmsManage::CreateProgress(LPCTSTR textId)
{
    // A window left from an earlier reading is closed first, since the same object cannot hold
    // two.
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.DestroyWindow();
    if (!m_dlgProgress.Create(CResMgr::Text(textId), this)) {
        ManageLog(LOG_ERROR, L"CSmsManage -> the progress window could not be opened");
        return;
    }
    m_dlgProgress.CenterWindow(this);
    // While the progress window is up it is the owner window of g_SmsApi in place of the dialog,
    // which is disabled during a reading.
    g_SmsApi.SetOwnerWnd(m_dlgProgress.GetSafeHwnd());
}

void CSmsManage::DestroyProgress()
{
    // The owner goes back to the dialog before the progress window is destroyed, so g_SmsApi does
    // not hold a dead handle in between. Calling this without a progress window is allowed and
    // just sets the owner.
    g_SmsApi.SetOwnerWnd(m_hWnd);
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.DestroyWindow();
}
