/*
 * Runs a dialog that shows two contact stores side by side and copies or moves the selected rows
 * from one to the other. StartTransfer snapshots the selection into a context and hands it to a
 * worker thread, which writes device entries itself but leaves windows, lists and the PC database
 * to the dialog. The worker reaches those through sent messages, so it waits for each answer and
 * may pass pointers to its own stack, while progress steps and the final done message are only
 * posted. The dialog stays disabled from the thread's start until OnTransferDone, so one transfer
 * runs at a time.
 */
#include "addressbook/AddressManage.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "addressbook/AddrProgressDlg.h"
#include "addressbook/AddressListDlg.h"
#include "addressbook/AddressPickerPaint.h"
#include "addressbook/AddressbookDlg.h"
#include "addressbook/AddressbookSelField.h"
#include "addressbook/CsvCodec.h"
#include "addressbook/PbEntryCodec.h"
#include "addressbook/PcContacts.h"
#include "addressbook/SimTransfer.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "netapi/ApiFacade.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <ui/shell.h>

#include <iterator>
#include <memory>

namespace {

constexpr UINT kPromptBox = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr DWORD kList = LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// WS_GROUP on Copy opens the radio group and WS_GROUP on the right combo ends it, so DDX_Radio
// counts just these two buttons: 0 for Copy, 1 for Move. A control put between them would have to
// respect that.
const DLGITEMTEMPLATEEX kItems[] = {
    {CAddressManage::IDC_MANAGE_LEFT_STORE, DLGK_COMBOBOX, kCombo, 0, {10, 10, 250, 160}, nullptr},
    {CAddressManage::IDC_MANAGE_LEFT_LIST, DLGK_LISTVIEW, kList, 0, {10, 40, 250, 290}, nullptr},
    {CAddressManage::IDC_MANAGE_TO_RIGHT, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {272, 110, 56, 26}, L">>"},
    {CAddressManage::IDC_MANAGE_TO_LEFT, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {272, 146, 56, 26}, L"<<"},
    {CAddressManage::IDC_MANAGE_COPY, DLGK_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, {270, 196, 62, 20},
     L"Copy"},
    {CAddressManage::IDC_MANAGE_MOVE, DLGK_BUTTON, BS_AUTORADIOBUTTON, 0, {270, 220, 62, 20}, L"Move"},
    {CAddressManage::IDC_MANAGE_RIGHT_STORE, DLGK_COMBOBOX, kCombo | WS_GROUP, 0, {340, 10, 250, 160}, nullptr},
    {CAddressManage::IDC_MANAGE_RIGHT_LIST, DLGK_LISTVIEW, kList, 0, {340, 40, 250, 290}, nullptr},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {510, 340, 80, 26}, L"Close"},
};
const DLGTEMPLATEEX kDlg = {CAddressManage::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                            {0, 0, 600, 376}, L"", L"Arial", 9, FALSE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

// The caller passes __LINE__ itself, because used in here it would name this helper's line in
// every log entry.
void Log(WORD level, const CString& text, int line)
{
    TransferLog(level, text, __FILE__, line);
}

void LogCode(WORD level, LPCTSTR what, uint32_t err, int line)
{
    TransferLogCode(level, what, err, __FILE__, line);
}

// Whatever is not the SIM maps to the NV store, so callers must sort out PB_STORE_PC first.
BYTE DeviceStore(int store)
{
    return store == PB_STORE_SIM ? RZ_STORE_SIM : RZ_STORE_NV;
}

LPCTSTR StoreText(int store)
{
    switch (store) {
    case PB_STORE_PC: return QVIDS_SMS_MANAGER_TYPE_PC;
    case PB_STORE_SIM: return QVIDS_SMS_MANAGER_TYPE_SIM;
    default: return QVIDS_SMS_MANAGER_TYPE_NV;
    }
}

// Looks a row up by its item data, a contact id in a PC list and an entry index in a device list,
// because sorting moves rows and names may repeat. The result is -1 when no row carries the value.
int FindRow(const CListCtrl& list, DWORD_PTR data)
{
    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(data);
    return list.FindItem(&find);
}

// A device entry's row: its name and number, carrying its index.
void InsertDeviceRow(CListCtrl& list, int at, const SAddrTransferEntry& entry)
{
    const int row = list.InsertItem(at, entry.name);
    list.SetItemData(row, entry.data);
    list.SetItemText(row, 1, entry.number1);
}

// A missing function, a failed query and a store that is not ready all give FALSE; the log tells
// the first two apart, while LoadList shows the same not-ready prompt for all three.
BOOL QueryPMStatus(BYTE store)
{
    if (ApiPBGetPBMStatusEx == nullptr) {
        Log(LOG_ERROR, L"ApiPBGetPBMStatusEx is NULL", __LINE__);
        return FALSE;
    }
    BYTE ready = 0;
    uint32_t err = 0;
    if (!ApiPBGetPBMStatusEx(store, &ready, &err)) {
        LogCode(LOG_ERROR, L"phonebook state not read", err, __LINE__);
        return FALSE;
    }
    return ready != 0;
}

// A device entry as the manager lists it; FALSE when it cannot be read.
BOOL ReadDeviceItem(uint32_t index, SAddrTransferEntry& entry)
{
    SPbItemType item{};
    uint32_t err = 0;
    if (!CApiFacade::Instance()->PBReadItem(index, &item, &err)) {
        LogCode(LOG_ERROR, L"phonebook entry not read", err, __LINE__);
        return FALSE;
    }
    // An entry without a readable name gets the default text. StartTransfer later reads names back
    // from the rows, so a copy of this entry carries that text as its name.
    if (!PbDecodeName(item, entry.name) || entry.name.IsEmpty())
        CResMgr::Instance()->GetString(entry.name, QVIDS_ADDR_DEFAULT_NAME);
    PbDecodeNumber(item, entry.number1);
    entry.data = index;
    return TRUE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAddressManage, CDialog)
    ON_CBN_SELCHANGE(CAddressManage::IDC_MANAGE_LEFT_STORE, OnSelchangeLeft)
    ON_CBN_SELCHANGE(CAddressManage::IDC_MANAGE_RIGHT_STORE, OnSelchangeRight)
    ON_BN_CLICKED(CAddressManage::IDC_MANAGE_TO_RIGHT, OnToRight)
    ON_BN_CLICKED(CAddressManage::IDC_MANAGE_TO_LEFT, OnToLeft)
    ON_MESSAGE(WM_ADDR_ADD_RECORD, OnAddRecord)
    ON_MESSAGE(WM_ADDR_DELETE_ROW, OnDeleteRow)
    ON_MESSAGE(WM_ADDR_MANAGE_ROW, OnRowChange)
    ON_MESSAGE(WM_ADDR_PROGRESS_BOX, OnShowBox)
    ON_MESSAGE(WM_TRANSFER_DONE, OnTransferDone)
    ON_MESSAGE(WM_PROGRESS_RANGE, OnProgressRange)
    ON_MESSAGE(WM_PROGRESS_POS, OnProgressPos)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CAddressManage::CAddressManage(CWnd* parent) : CDialog(IDD, parent) {}

CAddressManage::~CAddressManage() = default;

void CAddressManage::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MANAGE_RIGHT_STORE, m_comboRight);
    DDX_Control(pDX, IDC_MANAGE_RIGHT_LIST, m_listRight);
    DDX_Control(pDX, IDC_MANAGE_LEFT_STORE, m_comboLeft);
    DDX_Control(pDX, IDC_MANAGE_LEFT_LIST, m_listLeft);
    DDX_Radio(pDX, IDC_MANAGE_COPY, m_nTransferMode);
}

// A status that cannot be read counts as offered. The SIM drops out of the combos only when the
// query succeeds and returns RZ_SIM_STATUS_NONE or 240.
BOOL CAddressManage::SimOffered()
{
    uint32_t status = 0, err = 0;
    if (ApiSRVGetSimStatus == nullptr || !ApiSRVGetSimStatus(&status, &err))
        return TRUE;
    return status != RZ_SIM_STATUS_NONE && status != 240;
}

BOOL CAddressManage::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    for (CListCtrlEx* list : {&m_listLeft, &m_listRight}) {
        addrpicker::MakeSortImages(m_ilSort, m_bmpSort, *list);
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    }

    // NV is the first choice for the right side, and the SIM is taken only when it alone is ready.
    // With neither ready NV is chosen again, and LoadList then shows the prompt.
    const int right = m_bNvPbReady ? PB_STORE_NV : (m_bSimPbReady ? PB_STORE_SIM : PB_STORE_NV);
    CString text;
    // The left combo is filled by hand because the right one has no selection yet for
    // FillStoreCombo to exclude. It gets the PC and whichever device store the right side does not
    // open on.
    m_comboLeft.ResetContent();
    m_comboLeft.SetItemData(m_comboLeft.AddString(res->GetString(text, StoreText(PB_STORE_PC))), PB_STORE_PC);
    if (right == PB_STORE_SIM)
        m_comboLeft.SetItemData(m_comboLeft.AddString(res->GetString(text, StoreText(PB_STORE_NV))), PB_STORE_NV);
    else if (SimOffered())
        m_comboLeft.SetItemData(m_comboLeft.AddString(res->GetString(text, StoreText(PB_STORE_SIM))), PB_STORE_SIM);
    // Index 0 is the PC, since it was added first and kCombo has no CBS_SORT.
    m_comboLeft.SetCurSel(0);
    m_nLeftStore = PB_STORE_PC;
    // This runs after the left selection is set, so the PC is left out on the right. The call also
    // sets m_nRightStore, which LoadList reads below.
    FillStoreCombo(FALSE, right);
    LoadList(TRUE, m_nLeftStore);
    LoadList(FALSE, m_nRightStore);
    return TRUE;
}

// Rebuilds one side's combo from the stores the other side does not show, which keeps source and
// target different. A negative select keeps the present choice: with SIM picked on the left and NV
// on the right, the right combo is refilled with NV and PC and stays on NV.
int CAddressManage::FillStoreCombo(BOOL left, int select)
{
    CComboBox& combo = GetCombo(left);
    CComboBox& otherCombo = GetCombo(!left);
    auto codeOf = [](CComboBox& c) {
        const int sel = c.GetCurSel();
        return sel < 0 ? -1 : static_cast<int>(c.GetItemData(sel));
    };
    // Both selections are read before ResetContent, which would wipe the one to keep.
    const int current = select >= 0 ? select : codeOf(combo);
    const int other = codeOf(otherCombo);
    combo.ResetContent();
    CString text;
    CResMgr* res = CResMgr::Instance();
    auto add = [&](int store) {
        const int i = combo.AddString(res->GetString(text, StoreText(store)));
        combo.SetItemData(i, static_cast<DWORD_PTR>(store));
        if (store == current)
            combo.SetCurSel(i);
    };
    if (other != PB_STORE_NV)
        add(PB_STORE_NV);
    if (other != PB_STORE_SIM && SimOffered())
        add(PB_STORE_SIM);
    if (other != PB_STORE_PC)
        add(PB_STORE_PC);
    if (combo.GetCurSel() < 0 && combo.GetCount() > 0)
        combo.SetCurSel(0);
    const int code = codeOf(combo);
    (left ? m_nLeftStore : m_nRightStore) = code;
    return code;
}

// The PC always counts as read, so only a device store can be loaded again by picking it a second
// time.
BOOL CAddressManage::IsStoreReadOk(int store) const
{
    if (store == PB_STORE_SIM)
        return m_bSimReadOk;
    if (store == PB_STORE_NV)
        return m_bNvReadOk;
    return TRUE;
}

void CAddressManage::OnSelchangeLeft()
{
    OnSelchange(TRUE);
}

void CAddressManage::OnSelchangeRight()
{
    OnSelchange(FALSE);
}

void CAddressManage::OnSelchange(BOOL left)
{
    CComboBox& combo = GetCombo(left);
    const int sel = combo.GetCurSel();
    if (sel < 0)
        return;
    const int store = static_cast<int>(combo.GetItemData(sel));
    int& shown = left ? m_nLeftStore : m_nRightStore;
    // Picking the store already shown does nothing unless its last read failed; then it serves as
    // a retry.
    if (store == shown && IsStoreReadOk(store))
        return;
    shown = store;
    // The other combo must drop the store just taken here and offer the one given up.
    FillStoreCombo(!left, -1);
    LoadList(left, store);
}

void CAddressManage::LoadList(BOOL left, int store)
{
    CListCtrlEx& list = GetList(left);
    list.DeleteAllItems();
    // The columns are rebuilt because a PC list has four and a device list two. DeleteColumn
    // returns FALSE once none is left, which ends the loop. StartTransfer and OnDeleteRow read
    // cells by these column numbers, so the order here must match theirs.
    while (list.DeleteColumn(0)) {
    }
    CResMgr* res = CResMgr::Instance();
    CString text;
    list.InsertColumn(0, res->GetString(text, QVIDS_ADRBK_COLUMN_NAME), LVCFMT_LEFT, 80);
    if (store == PB_STORE_PC) {
        list.InsertColumn(1, res->GetString(text, QVIDS_ADRBK_COLUMN_MOBILE), LVCFMT_LEFT, 100);
        list.InsertColumn(2, res->GetString(text, QVIDS_ADRBK_COLUMN_HOME), LVCFMT_LEFT, 80);
        list.InsertColumn(3, res->GetString(text, QVIDS_ADRBK_COLUMN_CORP), LVCFMT_LEFT, 80);
        LoadPcList(list);
    } else {
        list.InsertColumn(1, res->GetString(text, QVIDS_CALLRECORD_LIST_HEAD_NUMBER), LVCFMT_LEFT, 100);
        const BOOL sim = store == PB_STORE_SIM;
        // The outcome is kept per store, not per side, and lets OnSelchange decide whether picking
        // the same store again reloads it.
        BOOL& readOk = sim ? m_bSimReadOk : m_bNvReadOk;
        if (!QueryPMStatus(DeviceStore(store))) {
            Prompt(sim ? QVIDS_SIM_CARD_NOT_READY : QVIDS_NV_NOT_READY);
            readOk = FALSE;
        } else {
            readOk = LoadDeviceList(list, store);
            if (!readOk)
                Prompt(sim ? QVIDS_READ_SIM_ERROR : QVIDS_READ_NV_ERROR);
        }
    }
    // The first row gets the focus but no selection, so a transfer still needs the user to select
    // something.
    if (list.GetItemCount() > 0)
        list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
}

void CAddressManage::LoadPcList(CListCtrlEx& list)
{
    if (!LoadPcContactRows(list))
        Prompt(QVIDS_ADRBK_ERROR_DB);
}

// One unreadable entry ends the load with FALSE, and the rows inserted before it stay in the list.
BOOL CAddressManage::LoadDeviceList(CListCtrlEx& list, int store)
{
    CPbEntryList entries;
    uint32_t err = 0;
    if (!entries.GetStore(DeviceStore(store), &err)) {
        LogCode(LOG_ERROR, L"phonebook list not read", err, __LINE__);
        return FALSE;
    }
    // An empty store is a successful read, so it returns before the test for a null index array
    // can report a failure.
    if (entries.Count() == 0)
        return TRUE;
    if (entries.Indices() == nullptr)
        return FALSE;
    for (uint32_t i = 0; i < entries.Count(); ++i) {
        SAddrTransferEntry entry;
        if (!ReadDeviceItem(entries.Indices()[i], entry))
            return FALSE;
        // Inserting at row 0 puts each entry above the earlier ones: entries read as A, B, C stand
        // as C, B, A.
        InsertDeviceRow(list, 0, entry);
    }
    entries.Release();
    return TRUE;
}

void CAddressManage::Prompt(LPCTSTR textId)
{
    ResMessageBox(m_hWnd, textId, QVIDS_CAPTION_PROMPT, kPromptBox);
}

void CAddressManage::OnToRight()
{
    StartTransfer(TRUE);
}

void CAddressManage::OnToLeft()
{
    StartTransfer(FALSE);
}

void CAddressManage::StartTransfer(BOOL toRight)
{
    // UpdateData brings the chosen radio button into m_nTransferMode, which is read for bMove
    // below.
    if (m_bTransferring || !UpdateData(TRUE))
        return;
    // GetList takes TRUE for the left list, and a transfer to the right has its source on the
    // left, so toRight can be passed as it is.
    CListCtrlEx& source = GetList(toRight);
    if (source.GetSelectedCount() == 0) {
        Prompt(QVIDS_LIST_NO_ITEM_SELECTED);
        return;
    }
    auto ctx = std::make_unique<SAddrTransferCtx>();
    ctx->hManager = m_hWnd;
    ctx->nSource = toRight ? m_nLeftStore : m_nRightStore;
    ctx->nTarget = toRight ? m_nRightStore : m_nLeftStore;
    ctx->bSourceLeft = toRight;
    ctx->bMove = m_nTransferMode == 1;
    // The worker gets the selected rows as they are now.
    for (int row = source.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = source.GetNextItem(row, LVNI_SELECTED)) {
        SAddrTransferEntry entry;
        entry.name = source.GetItemText(row, 0);
        entry.number1 = source.GetItemText(row, 1);
        // Only a PC list has columns 2 and 3; for a device source home and office stay empty.
        if (ctx->nSource == PB_STORE_PC) {
            entry.home = source.GetItemText(row, 2);
            entry.office = source.GetItemText(row, 3);
        }
        entry.data = source.GetItemData(row);
        ctx->entries.push_back(entry);
    }
    CString text;
    if (!m_dlgProgress.Create(CResMgr::Instance()->GetString(text, ctx->bMove ? QVIDS_SMS_MOVING : QVIDS_SMS_COPYING),
                              this)) {
        Log(LOG_ERROR, L"progress window not created", __LINE__);
        return;
    }
    m_dlgProgress.CenterWindow(this);
    // All of this is set before the thread starts, because its first message may arrive at once
    // and the handlers find the target list through m_bTargetLeft. Clearing m_bApplyAll makes each
    // transfer ask for the number field anew.
    m_bApplyAll = FALSE;
    m_bTransferring = TRUE;
    m_bTargetLeft = !toRight;
    // A disabled window takes no mouse or keyboard input but still receives the worker's messages.
    EnableWindow(FALSE);
    HANDLE thread = ::CreateThread(nullptr, 0, &AddressManageThread, ctx.get(), 0, nullptr);
    if (thread == nullptr) {
        Log(LOG_ERROR, L"Create thread failed!", __LINE__);
        m_dlgProgress.DestroyWindow();
        m_bTransferring = FALSE;
        EnableWindow(TRUE);
        return;
    }
    // From here the thread owns the context and may already have freed it. release() only gives up
    // the pointer without touching the object, and closing the handle does not end the thread.
    ctx.release();
    ::CloseHandle(thread);
}

// Returns 0 for mobile, 1 for home, 2 for office, or -1 when the dialog is cancelled or its field
// is out of range. m_bApplyAll is taken over even on a cancel, because OnAddRecord uses it to tell
// skipping one entry from stopping them all.
int CAddressManage::AskPcField(const CAddressRecord& record)
{
    CAddressbookSelField dlg(this);
    dlg.m_strName = record.GetName();
    dlg.m_strNumber = record.GetNumberMobile();
    dlg.m_nField = m_nPcField;
    const INT_PTR answer = dlg.DoModal();
    m_bApplyAll = dlg.m_bApplyAll;
    if (answer != IDOK || dlg.m_nField < 0 || dlg.m_nField > 2)
        return -1;
    return dlg.m_nField;
}

// Answers 1 when the contact was stored, 4 to skip this entry and 5 to stop the transfer.
// InsertToPc treats other values as a failure and shows the reply text, or a general database
// error when that is empty.
LRESULT CAddressManage::OnAddRecord(WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<CAddressRecord*>(wParam);
    auto* reply = reinterpret_cast<CString*>(lParam);
    if (record == nullptr || reply == nullptr)
        return 0;
    if (!m_bApplyAll) {
        const int field = AskPcField(*record);
        if (field < 0)
            return m_bApplyAll ? 5 : 4;
        m_nPcField = field;
    }
    // The number arrives in the mobile field and is copied before that field is cleared. With
    // field 2 chosen, a record with mobile 123 ends up with office 123 and no mobile.
    const CString number = record->GetNumberMobile();
    if (m_nPcField == 1) {
        record->SetNumberHome(number);
        record->SetNumberMobile(L"");
    } else if (m_nPcField == 2) {
        record->SetNumberOffice(number);
        record->SetNumberMobile(L"");
    }
    // The database comes first, so a refused contact leaves no row in either list.
    const LRESULT result = StoreNewContact(record, reply);
    if (result != 1)
        return result;
    if (m_pListDlg != nullptr)
        m_pListDlg->AddItem(record);
    CListCtrlEx& target = GetList(m_bTargetLeft);
    InsertPcContactRow(target, target.GetItemCount(), *record);
    return 1;
}

LRESULT CAddressManage::OnDeleteRow(WPARAM wParam, LPARAM)
{
    const long id = static_cast<long>(wParam);
    CListCtrlEx& source = GetList(!m_bTargetLeft);
    const int row = FindRow(source, static_cast<DWORD_PTR>(id));
    // Without a row here the contact is not deleted, since its numbers could not be read for
    // RefreshRecordName.
    if (row < 0)
        return 0;
    // The numbers whose name is cleared in messages and calls come from the manager's own row,
    // whatever the contacts list shows now.
    const CString mobile = source.GetItemText(row, 1), home = source.GetItemText(row, 2),
                  office = source.GetItemText(row, 3);
    // The guard lives only inside this block, so the database lock is released before the lists
    // are updated. A database exception becomes 0, which makes the worker report the error and
    // stop.
    try {
        CDBLockGuard guard(g_DBAPI);
        CAddressRecord record;
        WORD err = 0;
        if (!record.SetID(static_cast<int>(id)) || !g_DBAPI.DelAddress(record, &err))
            return 0;
        g_DBAPI.RefreshRecordName(DB_EMPTY_TEXT, mobile, home, office);
    } catch (const CDaoException&) {
        return 0;
    }
    // The contacts page keeps its own list, so its row must go too and its parent is told that the
    // count changed.
    if (m_pListDlg != nullptr) {
        CListCtrl& pane = m_pListDlg->GetList();
        const int paneRow = FindRow(pane, static_cast<DWORD_PTR>(id));
        if (paneRow >= 0) {
            pane.DeleteItem(paneRow);
            if (CWnd* page = m_pListDlg->GetParent())
                page->PostMessage(WM_LIST_COUNT_CHANGED, 0, 0);
        }
    }
    source.DeleteItem(row);
    return 1;
}

LRESULT CAddressManage::OnRowChange(WPARAM, LPARAM lParam)
{
    const auto* change = reinterpret_cast<const SRowChange*>(lParam);
    if (change == nullptr)
        return 0;
    CListCtrlEx& list = GetList(change->left);
    if (!change->add) {
        const int row = FindRow(list, change->entry.data);
        return row >= 0 && list.DeleteItem(row) ? 1 : 0;
    }
    // The new row goes to the end for now; OnTransferDone sorts the list once when everything is
    // in.
    InsertDeviceRow(list, list.GetItemCount(), change->entry);
    return 1;
}

LRESULT CAddressManage::OnShowBox(WPARAM, LPARAM lParam)
{
    const auto* box = reinterpret_cast<const ResBoxContent*>(lParam);
    if (box == nullptr)
        return 0;
    return ::MessageBox(m_hWnd, box->text, box->caption, box->type | MB_SETFOREGROUND);
}

LRESULT CAddressManage::OnTransferDone(WPARAM wParam, LPARAM)
{
    m_nPcField = 0;
    // Only the target is sorted again, since the source can only have lost rows.
    GetList(m_bTargetLeft).ReSort();
    // wParam: the target cut a name to fit.
    if (wParam != 0)
        Prompt(QVIDS_PROMPT_NAMETRUNC);
    // The dialog is enabled before the progress window goes, so that Windows can give the
    // activation back to it instead of to another program.
    EnableWindow(TRUE);
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.DestroyWindow();
    // The flag is cleared last, so OnCancel and StartTransfer still refuse while the prompt above
    // is open.
    m_bTransferring = FALSE;
    return 1;
}

LRESULT CAddressManage::OnProgressRange(WPARAM wParam, LPARAM lParam)
{
    m_dlgProgress.SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
    return 1;
}

LRESULT CAddressManage::OnProgressPos(WPARAM wParam, LPARAM)
{
    // wParam is a step to add, not a position: 3 for a whole entry or 1 for a single number.
    m_dlgProgress.OffsetPos(static_cast<int>(wParam));
    return 1;
}

void CAddressManage::OnCancel()
{
    // Closed only while no transfer runs.
    if (!m_bTransferring)
        CDialog::OnCancel();
}

void CAddressManage::OnDestroy()
{
    m_ilSort.DeleteImageList();
    CDialog::OnDestroy();
}

// ---- the worker ----

namespace {

// kStop ends the whole transfer, kSkipped goes on with the next entry and keeps the source, and
// kDone lets a move delete the source.
enum EInsert { kStop = 0, kDone = 1, kSkipped = 2 };

// The manager takes the progress window's box message.
void Box(HWND manager, LPCTSTR textId)
{
    CAddrProgressDlg::ShowBoxId(manager, textId, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
}

// keepSource is set when the PC contact does not hold all of the entry.
int InsertToPc(HWND manager, const SAddrTransferEntry& entry, BOOL* keepSource)
{
    CAddressRecord record;
    // A name cut to ADDRESS_NAME_MAX no longer equals the entry's name, which sets keep, so a move
    // leaves the original in place.
    const CString name = CsvTruncate(entry.name, ADDRESS_NAME_MAX);
    record.SetName(name);
    BOOL keep = name != entry.name;
    const struct {
        const CString& number;
        BOOL (CAddressRecord::*set)(LPCTSTR);
    } numbers[] = {{entry.number1, &CAddressRecord::SetNumberMobile},
                   {entry.home, &CAddressRecord::SetNumberHome},
                   {entry.office, &CAddressRecord::SetNumberOffice}};
    // An empty number is passed over. One that its setter refuses sets keep, while the rest of the
    // contact is still stored.
    for (const auto& n : numbers)
        if (!n.number.IsEmpty() && !(record.*n.set)(CsvCleanNumber(n.number)))
            keep = TRUE;
    *keepSource = keep;
    CString reply;
    const LRESULT result =
        ::SendMessage(manager, WM_ADDR_ADD_RECORD, reinterpret_cast<WPARAM>(&record), reinterpret_cast<LPARAM>(&reply));
    switch (result) {
    case 1:
        ::PostMessage(manager, WM_PROGRESS_POS, 3, 0);
        return kDone;
    case 4:
        ::PostMessage(manager, WM_PROGRESS_POS, 3, 0);
        return kSkipped;
    // The user chose to stop, so no box follows.
    case 5:
        return kStop;
    default:
        Box(manager, reply.IsEmpty() ? QVIDS_ADRBK_ERROR_DB : static_cast<LPCTSTR>(reply));
        return kStop;
    }
}

LPCTSTR InsertError(uint32_t err, BOOL sim)
{
    switch (err) {
    case RZ_ERR_PB_FULL: return sim ? QVIDS_ADRBK_ERROR_SIM_FULL : QVIDS_NV_MEM_FULL;
    case RZ_ERR_INVALID_NUMBER: return QVIDS_INVALIDNUMBER_CANCEL;
    case RZ_ERR_NUMBER_TOO_LONG: return QVIDS_PROMPT_TOO_LONG_NUM;
    default: return sim ? QVIDS_SMS_ERRO_INSERT_SIM : QVIDS_SMS_ERRO_INSERT_NV;
    }
}

int InsertToDevice(const SAddrTransferCtx& ctx, const SAddrTransferEntry& entry, BOOL* truncated)
{
    const BOOL sim = ctx.nTarget == PB_STORE_SIM;
    const BYTE store = DeviceStore(ctx.nTarget);
    // State and free space are queried for each entry, as the card may go or the store fill up
    // while the transfer runs.
    BYTE ready = 0;
    uint32_t err = 0;
    if (ApiPBGetPBMStatusEx == nullptr || !ApiPBGetPBMStatusEx(store, &ready, &err)) {
        Box(ctx.hManager, QVIDS_ADRBK_ERROR_SIM);
        return kStop;
    }
    if (ready == 0) {
        Box(ctx.hManager, sim ? QVIDS_SIM_CARD_NOT_READY : QVIDS_NV_NOT_READY);
        return kStop;
    }
    uint32_t total = 0, used = 0, nameMax = 0;
    if (ApiPBGetMemAbility == nullptr || !ApiPBGetMemAbility(store, &total, &used, &nameMax, &err)) {
        Box(ctx.hManager, QVIDS_ADRBK_ERROR_SIM);
        return kStop;
    }
    // This only makes sure that one slot is free. A contact with three numbers and one slot left
    // passes here, and the loop below stops when its second write is refused.
    if (total == used) {
        Box(ctx.hManager, sim ? QVIDS_ADRBK_ERROR_SIM_FULL : QVIDS_NV_MEM_FULL);
        return kStop;
    }
    // The name is encoded once, within the limit the device reports, and the same item then serves
    // each number in the loop.
    SPbItemType item{};
    PbEncodeName(entry.name, nameMax, &item, truncated);
    CAddressManage::SRowChange row;
    row.left = !ctx.bSourceLeft;
    row.add = TRUE;
    // The row shows the name as the device keeps it.
    if (!PbDecodeName(item, row.entry.name))
        row.entry.name = entry.name;
    // The device gets one entry per number, so a contact with mobile and office becomes two
    // entries and two rows with the same name. An empty number writes nothing but still counts as
    // a progress step.
    for (const CString* number : {&entry.number1, &entry.home, &entry.office}) {
        if (!number->IsEmpty()) {
            uint32_t index = 0;
            const BOOL fits = PbEncodeNumber(*number, &item);
            if (!fits || !CApiFacade::Instance()->PBInsertItem(store, &index, &item, &err)) {
                // PBInsertItem was not called in this case, so err gets the code that picks the
                // too-long message.
                if (!fits)
                    err = RZ_ERR_NUMBER_TOO_LONG;
                LogCode(LOG_WARN, L"phonebook entry not written", err, __LINE__);
                Box(ctx.hManager, InsertError(err, sim));
                return kStop;
            }
            row.entry.number1 = *number;
            // The new row carries the index the device returned, so a later transfer from this
            // list can find and delete the entry.
            row.entry.data = index;
            ::SendMessage(ctx.hManager, WM_ADDR_MANAGE_ROW, 0, reinterpret_cast<LPARAM>(&row));
        }
        ::PostMessage(ctx.hManager, WM_PROGRESS_POS, 1, 0);
    }
    // An entry without numbers also ends here although nothing was written; the thread checks for
    // that before it deletes a source.
    return kDone;
}

BOOL DeleteSource(const SAddrTransferCtx& ctx, const SAddrTransferEntry& entry)
{
    // A PC contact is deleted by the dialog, which removes the record and its rows together. A
    // device entry is deleted here, and its row goes only after the device has confirmed.
    if (ctx.nSource == PB_STORE_PC) {
        if (::SendMessage(ctx.hManager, WM_ADDR_DELETE_ROW, entry.data, 0) != 0)
            return TRUE;
        Box(ctx.hManager, QVIDS_ADRBK_ERROR_DB);
        return FALSE;
    }
    uint32_t err = 0;
    if (CApiFacade::Instance()->PBDeleteItem(static_cast<uint32_t>(entry.data), &err)) {
        CAddressManage::SRowChange row;
        row.left = ctx.bSourceLeft;
        row.add = FALSE;
        row.entry.data = entry.data;
        ::SendMessage(ctx.hManager, WM_ADDR_MANAGE_ROW, 0, reinterpret_cast<LPARAM>(&row));
        return TRUE;
    }
    // The copy is already in the target at this point, so after a failure the entry exists in both
    // stores.
    LogCode(LOG_WARN, L"moved phonebook entry not deleted", err, __LINE__);
    Box(ctx.hManager, ctx.nSource == PB_STORE_SIM ? QVIDS_SIM_MEM_DELET_ERROR : QVIDS_NV_MEM_DELET_ERROR);
    return FALSE;
}

}  // namespace

// Owns the context and frees it on return. The done message is posted after the loop however the
// loop ended, because that message is what enables the dialog again.
DWORD WINAPI AddressManageThread(LPVOID param)
{
    std::unique_ptr<SAddrTransferCtx> ctx(static_cast<SAddrTransferCtx*>(param));
    if (!ctx)
        return 0;
    // Each entry is worth three steps, one per possible number, so 4 entries give a range of 0 to
    // 12.
    const HWND manager = ctx->hManager;
    ::PostMessage(manager, WM_PROGRESS_RANGE, 0, static_cast<LPARAM>(ctx->entries.size() * 3));
    BOOL truncated = FALSE;
    for (const SAddrTransferEntry& entry : ctx->entries) {
        BOOL keep = FALSE;
        const int result = ctx->nTarget == PB_STORE_PC ? InsertToPc(manager, entry, &keep)
                                                       : InsertToDevice(*ctx, entry, &truncated);
        if (result == kStop) {
            // After a stop the note about shortened names is dropped, so it does not follow the
            // error box.
            truncated = FALSE;
            break;
        }
        if (result == kSkipped || !ctx->bMove)
            continue;
        // What the target does not hold whole stays where it is.
        if (keep || (entry.number1.IsEmpty() && entry.home.IsEmpty() && entry.office.IsEmpty()))
            continue;
        // The source is deleted only after the target has taken the entry, so a failed write
        // cannot lose it.
        if (!DeleteSource(*ctx, entry)) {
            truncated = FALSE;
            break;
        }
    }
    ::PostMessage(manager, WM_TRANSFER_DONE, truncated ? 1 : 0, 0);
    return 0;
}
