/*
 * Shows the stored contacts in a sortable list and starts work on the selected ones: edit, delete,
 * call, message. Columns hold the texts and the item data holds the contact id; commands rebuild a
 * CAddressRecord from them with GetItemRecord. A search runs in steps on the window's thread:
 * SearchPumpThread posts WM_ADDR_LOAD_NEXT, OnLoadNext tests one contact and sets bReady for the
 * next, and EndScan joins the thread. m_pPump is non-null while a scan runs, and m_bSearchMode
 * tells whether the Find button means Search or Back.
 */
#include "addressbook/AddressListDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "addressbook/ContactSelDlg.h"
#include "addressbook/PcContacts.h"
#include "common/CommonFunc.h"
#include "common/NetCardStatus.h"
#include "controls/BtnPosMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "util/MyCommon.h"
#include "util/WriteLog.h"

#include <chrono>
#include <iterator>
#include <new>
#include <vector>

namespace {

constexpr UINT kPromptBox = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_SETFOREGROUND;
// The pump looks for a finished step this often, so a scan handles roughly one contact per 50 ms,
// about 20 a second.
constexpr int kPumpPollMs = 50;

const DLGITEMTEMPLATEEX kListItems[] = {
    {CAddressListDlg::IDC_LIST_CONTACTS, DLGK_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 0,
     {1, 1, 558, 350}, nullptr},
    {CAddressListDlg::IDC_LIST_NEW, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {7, 362, 74, 22}, L"New"},
    {CAddressListDlg::IDC_LIST_MODIFY, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {103, 362, 74, 22}, L"Edit"},
    {CAddressListDlg::IDC_LIST_DELETE, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {199, 362, 74, 22}, L"Delete"},
    {CAddressListDlg::IDC_LIST_DIAL, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {295, 362, 74, 22}, L"Call"},
    {CAddressListDlg::IDC_LIST_SEND, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {391, 362, 74, 22}, L"SMS"},
    {CAddressListDlg::IDC_LIST_FIND, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {487, 362, 74, 22}, L"Search"},
};
const DLGTEMPLATEEX kListDlg = {CAddressListDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 562, 387},
                                L"", L"Arial", 9, FALSE, kListItems, std::size(kListItems)};
UI_REGISTER_DIALOG(kListDlg);

const MENUTEMPLATEITEM kListMenu[] = {
    {MF_POPUP, 0, L"Contacts"},
    {MF_STRING, CAddressListDlg::ID_MENU_NEW, L"&New"},
    {MF_STRING, CAddressListDlg::ID_MENU_EDIT, L"&Edit"},
    {MF_STRING, CAddressListDlg::ID_MENU_DELETE, L"&Delete"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CAddressListDlg::ID_MENU_CALL, L"&Call"},
    {MF_STRING, CAddressListDlg::ID_MENU_SEND, L"&Send message"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, CAddressListDlg::ID_MENU_FIND, L"&Find"},
};
UI_REGISTER_MENU(CAddressListDlg::IDR_LIST_MENU, kListMenu);

struct Column {
    LPCTSTR textId;
    int width;
};
// SetRowTexts, GetItemRecord, HaveUnicodeItem and OnBtnDial use the column index as a plain
// number, and nField in MatchFilter follows the same order, so a reordering has to change them
// too.
const Column kColumns[] = {
    {QVIDS_ADRBK_COLUMN_NAME, 70},  {QVIDS_ADRBK_COLUMN_MOBILE, 100}, {QVIDS_ADRBK_COLUMN_HOME, 80},
    {QVIDS_ADRBK_COLUMN_CORP, 80},  {QVIDS_ADRBK_COLUMN_EMAIL, 145},  {QVIDS_ADRBK_COLUMN_OTHER, 60},
};

void Log(WORD level, LPCTSTR text, int line)
{
    WriteLog(LOG_MOD_CONTACTS, level, CString(text), __FILE__, line);
}

// Asks for the next step at most once per step, as long as the scan runs.
void SearchPumpThread(SAddrPumpCtx* ctx)
{
    // exchange reads and clears the request in one step, so one bReady gives one message and the
    // queue cannot fill up while the window is busy. The thread touches neither the list nor the
    // database. After bStop one last message goes out, which lets OnLoadNext call EndScan on the
    // window's thread.
    while (!ctx->bStop.load()) {
        if (ctx->bReady.exchange(false))
            ::PostMessage(ctx->hWnd, WM_ADDR_LOAD_NEXT, ctx->generation, 0);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kPumpPollMs));
    }
    ::PostMessage(ctx->hWnd, WM_ADDR_LOAD_NEXT, ctx->generation, 0);
}

// TRUE when there is a number behind each tick, not just behind one: mobile and home ticked with
// home empty gives FALSE. No ticks gives TRUE.
BOOL ContactHas(const CAddressRecord& r, UINT ticks)
{
    if ((ticks & IContactChooser::kTickMobile) && r.GetNumberMobile()[0] == 0)
        return FALSE;
    if ((ticks & IContactChooser::kTickHome) && r.GetNumberHome()[0] == 0)
        return FALSE;
    if ((ticks & IContactChooser::kTickOffice) && r.GetNumberOffice()[0] == 0)
        return FALSE;
    return TRUE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAddressListDlg, CDialog)
    ON_BN_CLICKED(IDC_LIST_NEW, OnBtnNew)
    ON_COMMAND(ID_MENU_NEW, OnBtnNew)
    ON_BN_CLICKED(IDC_LIST_MODIFY, OnBtnEdit)
    ON_COMMAND(ID_MENU_EDIT, OnBtnEdit)
    ON_NOTIFY(NM_DBLCLK, IDC_LIST_CONTACTS, OnDblClk)
    ON_MESSAGE(WM_LIST_SORTED, OnEnterKey)
    ON_BN_CLICKED(IDC_LIST_DELETE, OnBtnDelete)
    ON_COMMAND(ID_MENU_DELETE, OnBtnDelete)
    ON_MESSAGE(WM_LIST_DELETE_KEY, OnDeleteKey)
    ON_BN_CLICKED(IDC_LIST_DIAL, OnBtnDial)
    ON_COMMAND(ID_MENU_CALL, OnBtnDial)
    ON_BN_CLICKED(IDC_LIST_SEND, OnBtnSendSMS)
    ON_COMMAND(ID_MENU_SEND, OnBtnSendSMS)
    ON_BN_CLICKED(IDC_LIST_FIND, OnBtnFind)
    ON_COMMAND(ID_MENU_FIND, OnBtnFind)
    ON_MESSAGE(WM_ADDR_LIST_REFRESH, OnListRefresh)
    ON_MESSAGE(WM_ADDR_SEARCH_START, OnSearchStart)
    ON_MESSAGE(WM_ADDR_SEARCH_STOP, OnSearchStop)
    ON_MESSAGE(WM_ADDR_LOAD_NEXT, OnLoadNext)
    ON_MESSAGE(WM_ADDR_SEARCH_CLOSED, OnSearchClosed)
    ON_MESSAGE(WM_STATUS_RECT, OnStatusRect)
    ON_MESSAGE(WM_ADDR_POPUP_SHOW, OnPopupShow)
    ON_MESSAGE(WM_LIST_CONTEXTMENU, OnListContextMenu)
    ON_NOTIFY(LVN_INSERTITEM, IDC_LIST_CONTACTS, OnCountChanged)
    ON_NOTIFY(LVN_DELETEITEM, IDC_LIST_CONTACTS, OnCountChanged)
    ON_NOTIFY(LVN_DELETEALLITEMS, IDC_LIST_CONTACTS, OnCountChanged)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CAddressListDlg::CAddressListDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

// OnDestroy normally has ended the scan and the panel already; this covers an object whose window
// did not go that way. The join comes before the delete, because the thread reads the context up
// to its last line.
CAddressListDlg::~CAddressListDlg()
{
    if (m_pPump != nullptr) {
        m_pPump->bStop = true;
        if (m_pumpThread.joinable())
            m_pumpThread.join();
        delete m_pPump;
    }
    delete m_pSearchDlg;
    m_bmpSort.Release();
}

void CAddressListDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_FIND, m_btnFind);
    DDX_Control(pDX, IDC_LIST_SEND, m_btnSend);
    DDX_Control(pDX, IDC_LIST_NEW, m_btnNew);
    DDX_Control(pDX, IDC_LIST_MODIFY, m_btnModify);
    DDX_Control(pDX, IDC_LIST_DIAL, m_btnDial);
    DDX_Control(pDX, IDC_LIST_DELETE, m_btnDelete);
    DDX_Control(pDX, IDC_LIST_CONTACTS, m_list);
}

int CAddressListDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (CDialog::OnCreate(cs) == -1)
        return -1;
    if (!m_brushBk.CreateSolidBrush(RGB(255, 255, 255)) || !m_brushFrame.CreateSolidBrush(RGB(134, 134, 131)))
        return -1;
    return 0;
}

BOOL CAddressListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    m_list.MoveWindow(1, 1, 558, 350);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // Black is the transparent colour of the arrow pictures. A failure here costs the arrows and
    // nothing else.
    if (m_imgSort.Create(11, 11, ILC_COLOR24 | ILC_MASK, 10, 1) && res->GetBitmap(QVIDB_LISTBMP_SORT, m_bmpSort)) {
        m_imgSort.Add(&m_bmpSort, RGB(0, 0, 0));
        if (CHeaderCtrl* head = m_list.GetHeaderCtrl())
            head->SetImageList(&m_imgSort);
    } else {
        Log(LOG_WARN, L"no sort arrows for the contact list", __LINE__);
    }
    CString text;
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        m_list.InsertColumn(i, res->GetString(text, kColumns[i].textId), LVCFMT_LEFT, kColumns[i].width);
    // AddItem inserts at the top, so the rows stand in reverse reading order until the sort by the
    // name column that follows.
    LoadAll(FALSE);
    m_list.SortColumn(0, TRUE);
    m_btnSend.SetSkin(QVIDB_ADDR_LIST_SEND, nullptr, QVIDS_BUTTON_SEND_SMS);
    m_btnNew.SetSkin(QVIDB_ADDR_LIST_NEW, nullptr, QVIDS_BUTTON_NEW);
    m_btnModify.SetSkin(QVIDB_ADDR_LIST_MODIFY, nullptr, QVIDS_BUTTON_EDIT);
    m_btnDial.SetSkin(QVIDB_ADDR_LIST_DIAL, nullptr, QVIDS_BUTTON_CALL);
    m_btnDelete.SetSkin(QVIDB_ADDR_LIST_DEL, nullptr, QVIDS_BUTTON_DELETE);
    m_btnFind.SetSkin(QVIDB_ADDR_LIST_FIND, nullptr, QVIDS_BUTTON_SEARCH);
    LayoutButtons();
    m_list.SetPopupMenu(IDR_LIST_MENU, 0);
    return TRUE;
}

// Laid out from the right: Find takes the anchor at 487 and the others follow in steps of 96,
// which gives the places in the template: 391, 295, 199, 103, 7. Visibility is set before Layout,
// so the places are worked out with it known.
void CAddressListDlg::LayoutButtons()
{
    CModuleCtrl* modules = CModuleCtrl::Instance();
    m_btnDial.SetVisible(modules->IsModuleLoaded(MODULE_CALL));
    m_btnSend.SetVisible(modules->IsModuleLoaded(MODULE_SMS));
    CBtnPosMgr pos;
    const CPoint anchor(487, 362);
    pos.SetAnchor(&anchor);
    pos.SetSpace(96);
    for (CBmpBtnEx* b : {&m_btnFind, &m_btnSend, &m_btnDial, &m_btnDelete, &m_btnModify, &m_btnNew})
        pos.AddBtn(b);
    pos.Layout();
}

void CAddressListDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillRect(&client, &m_brushBk);
    dc.FrameRect(&m_rcFrame, &m_brushFrame);
}

// The scan has to end while the window still exists, since the pump posts to it and
// NotifySearchDone uses the panel and the Find button. There is no re-sort, as the list is about
// to go.
void CAddressListDlg::OnDestroy()
{
    if (m_pPump != nullptr) {
        m_bStopSearch = TRUE;
        EndScan(FALSE);
    }
    DestroySearchPanel();
    CDialog::OnDestroy();
}

// ------------------------------------------------------------------ rows

void CAddressListDlg::SetRowTexts(int row, const CAddressRecord* r)
{
    m_list.SetItemText(row, 0, r->GetName());
    m_list.SetItemText(row, 1, r->GetNumberMobile());
    m_list.SetItemText(row, 2, r->GetNumberHome());
    m_list.SetItemText(row, 3, r->GetNumberOffice());
    m_list.SetItemText(row, 4, r->GetEmail());
    m_list.SetItemText(row, 5, r->GetOther());
    m_list.SetItemData(row, static_cast<DWORD_PTR>(r->GetID()));
}

// InsertItem sends LVN_INSERTITEM at once, so OnCountChanged runs while the row has its name but
// not yet its other texts or its id.
void CAddressListDlg::InsertRow(int at, const CAddressRecord* r)
{
    const int row = m_list.InsertItem(at, r->GetName());
    if (row < 0) {
        Log(LOG_ERROR, L"contact row not inserted", __LINE__);
        return;
    }
    SetRowTexts(row, r);
    m_list.EnsureVisible(0, FALSE);
    m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Moves the focus into the list. AppendItem does not, so the rows of a running search do not pull
// the user out of the panel.
void CAddressListDlg::AddItem(const CAddressRecord* pRecord)
{
    if (pRecord == nullptr)
        return;
    InsertRow(0, pRecord);
    m_list.SetFocus();
}

void CAddressListDlg::AppendItem(const CAddressRecord* pRecord)
{
    if (pRecord != nullptr)
        InsertRow(m_list.GetItemCount(), pRecord);
}

// Compares the item data with the id, row by row. -1 is a normal answer, for example when a search
// has left the contact out of the list.
int CAddressListDlg::FindRow(int id) const
{
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        if (m_list.GetItemData(i) == static_cast<DWORD_PTR>(id))
            return i;
    return -1;
}

void CAddressListDlg::UpdateItem(const CAddressRecord* pRecord)
{
    if (pRecord == nullptr)
        return;
    const int row = FindRow(pRecord->GetID());
    if (row >= 0)
        SetRowTexts(row, pRecord);
    else
        Log(LOG_WARN, L"no row for the updated contact", __LINE__);
}

// Rebuilds the contact from the row, not from the database, so the caller gets what the user sees.
// The buffer is sized for the notes; a longer text would be cut.
void CAddressListDlg::GetItemRecord(CAddressRecord& record, int nItem) const
{
    TCHAR buf[ADDRESS_OTHER_MAX + 1];
    m_list.GetItemText(nItem, 0, buf, static_cast<int>(std::size(buf)));
    record.SetName(buf);
    record.SetID(static_cast<int>(m_list.GetItemData(nItem)));
    m_list.GetItemText(nItem, 1, buf, static_cast<int>(std::size(buf)));
    record.SetNumberMobile(buf);
    m_list.GetItemText(nItem, 2, buf, static_cast<int>(std::size(buf)));
    record.SetNumberHome(buf);
    m_list.GetItemText(nItem, 3, buf, static_cast<int>(std::size(buf)));
    record.SetNumberOffice(buf);
    m_list.GetItemText(nItem, 4, buf, static_cast<int>(std::size(buf)));
    record.SetEmail(buf);
    m_list.GetItemText(nItem, 5, buf, static_cast<int>(std::size(buf)));
    record.SetOther(buf);
}

BOOL CAddressListDlg::HaveUnicodeItem()
{
    const int n = m_list.GetItemCount();
    if (n == 0)
        return FALSE;
    BeginWaitCursor();
    CMyCommon common;
    BOOL found = FALSE;
    for (int i = 0; i < n && !found; ++i)
        found = common.IsUnicodeText(m_list.GetItemText(i, 0)) || common.IsUnicodeText(m_list.GetItemText(i, 4));
    EndWaitCursor();
    return found;
}

// Does not empty the list; a caller that refills it does so first. A read that fails part-way
// leaves the rows it delivered, and the error box follows them.
void CAddressListDlg::LoadAll(BOOL append)
{
    if (!append) {
        if (!ReadPcContacts([this](CAddressRecord& r) { AddItem(&r); }))
            DbError();
        return;
    }
    // Read first, then fill while serving messages: the read holds the lock and the table's
    // one cursor, which a handler run by the pump could move or another thread wait for.
    std::vector<CAddressRecord> records;
    const BOOL loaded = ReadPcContacts([&records](CAddressRecord& r) { records.push_back(r); });
    for (CAddressRecord& r : records) {
        AppendItem(&r);
        PumpMessages();
    }
    if (!loaded)
        DbError();
}

// ------------------------------------------------------------------ commands

void CAddressListDlg::Prompt(LPCTSTR textId)
{
    ResMessageBox(m_hWnd, textId, QVIDS_CAPTION_PROMPT, kPromptBox);
}

void CAddressListDlg::DbError()
{
    ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_DB, QVIDS_CAPTION_ERROR, kErrorBox);
}

// Without m_pMainWnd the main window is taken to be the parent of the contacts page, two levels
// up; the result is null without a page.
CWnd* CAddressListDlg::MainWnd()
{
    if (m_pMainWnd != nullptr)
        return m_pMainWnd;
    CWnd* page = GetParent();
    return page != nullptr ? page->GetParent() : nullptr;
}

void CAddressListDlg::OnBtnNew()
{
    CWnd* parent = GetParent();
    if (parent == nullptr) {
        Log(LOG_WARN, L"New without the contacts page", __LINE__);
        m_list.SetFocus();
        return;
    }
    if (parent->SendMessage(WM_ADRDETAILSHOW, 0, 0) == 0)
        Log(LOG_TRACE, L"the page did not open the form", __LINE__);
}

void CAddressListDlg::OnBtnEdit()
{
    const UINT n = m_list.GetSelectedCount();
    if (n != 1) {
        Prompt(n == 0 ? QVIDS_LIST_NO_ITEM_SELECTED : QVIDS_ADRBK_ERROR_MULSEL);
        m_list.SetFocus();
        return;
    }
    CAddressRecord r;
    GetItemRecord(r, m_list.GetNextItem(-1, LVNI_SELECTED));
    // Sent, not posted: r lives in this block, so the pointer is good just until SendMessage
    // returns. OnBtnNew passes 0 in the same place to ask for an empty form.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_ADRDETAILSHOW, reinterpret_cast<WPARAM>(&r), 0);
}

void CAddressListDlg::OnDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (m_list.GetSelectedCount() > 0)
        OnBtnEdit();
}

// Mapped to WM_LIST_SORTED. An empty selection is ignored here, whereas OnBtnEdit alone would show
// a prompt.
LRESULT CAddressListDlg::OnEnterKey(WPARAM, LPARAM)
{
    if (m_list.GetSelectedCount() > 0)
        OnBtnEdit();
    return 0;
}

LRESULT CAddressListDlg::OnDeleteKey(WPARAM, LPARAM)
{
    OnBtnDelete();
    return 0;
}

// Deletes one contact at a time, first in the database and then in the list, and stops at the
// first failure; contacts not reached stay stored and selected.
void CAddressListDlg::OnBtnDelete()
{
    if (m_list.GetSelectedCount() == 0) {
        Prompt(QVIDS_LIST_NO_ITEM_SELECTED);
        m_list.SetFocus();
        return;
    }
    if (ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_CHECK, QVIDS_CAPTION_PROMPT,
                      MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND) != IDOK) {
        m_list.SetFocus();
        return;
    }
    BeginWaitCursor();
    // PumpMessages below delivers input in the middle of the loop; the disabled window keeps the
    // user from starting another command or changing the selection meanwhile.
    EnableWindow(FALSE);
    // The search starts from -1 on each pass, because deleting a row shifts those below it: with
    // rows 2 and 5 selected, row 5 has become row 4 after the first pass.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(-1, LVNI_SELECTED)) {
        CAddressRecord r;
        GetItemRecord(r, row);
        if (CWnd* main = MainWnd())
            main->SendMessage(WM_PUMP_TIMERS, 0, 0);
        BOOL ok = FALSE;
        try {
            // One lock per contact gives other threads a turn between two deletions, and the guard
            // is gone before DbError opens its box.
            CDBLockGuard guard(g_DBAPI);
            WORD err = 0;
            ok = g_DBAPI.DelAddress(r, &err);
            if (ok) {
                if (!m_list.DeleteItem(row)) {
                    Log(LOG_ERROR, L"contact row not deleted", __LINE__);
                    m_list.SetItemState(row, 0, LVIS_SELECTED);   // never the same row twice
                }
                g_DBAPI.RefreshRecordName(DB_EMPTY_TEXT, r.GetNumberMobile(), r.GetNumberHome(), r.GetNumberOffice());
            }
        } catch (const CDaoException&) {
            ok = FALSE;
        }
        if (!ok) {
            DbError();
            break;
        }
        PumpMessages();
    }
    EnableWindow(TRUE);
    EndWaitCursor();
    m_list.SetFocus();
}

void CAddressListDlg::OnBtnDial()
{
    CWnd* main = MainWnd();
    if (main == nullptr) {
        Log(LOG_WARN, L"Dial without the main window", __LINE__);
        m_list.SetFocus();
        return;
    }
    const UINT n = m_list.GetSelectedCount();
    if (n != 1) {
        Prompt(n == 0 ? QVIDS_LIST_NO_ITEM_SELECTED : QVIDS_ADRBK_ERROR_MULSEL);
        m_list.SetFocus();
        return;
    }
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    const CString name = m_list.GetItemText(row, 0);
    const CString numbers[3] = {m_list.GetItemText(row, 1), m_list.GetItemText(row, 2), m_list.GetItemText(row, 3)};
    // number ends as the last one found: mobile empty, home 111 and office 222 give count 2 and
    // number 222. It is used as it stands when there is one number or no chooser; otherwise the
    // chooser's answer replaces it.
    int count = 0;
    CString number;
    for (const CString& s : numbers) {
        if (!s.IsEmpty()) {
            ++count;
            number = s;
        }
    }
    if (count == 0) {
        Prompt(QVIDS_ADRBK_ERROR_NONUM);
        return;
    }
    if (count > 1 && m_pChooser != nullptr) {
        CString chosen;
        if (!m_pChooser->ChooseCallNumber(this, numbers, chosen) || chosen.IsEmpty()) {
            m_list.SetFocus();
            return;
        }
        number = chosen;
    }
    // PostMessage returns before the message is handled, so the strings live on the heap and pass
    // to the receiver. When the post fails nobody receives them, and they are deleted here.
    auto* pNumber = new CString(number);
    auto* pName = new CString(name);
    if (!main->PostMessage(WM_ORIGINATECALL, reinterpret_cast<WPARAM>(pNumber), reinterpret_cast<LPARAM>(pName))) {
        Log(LOG_ERROR, L"call request not posted", __LINE__);
        delete pNumber;
        delete pName;
    }
    m_list.SetFocus();
}

// Joins the chosen numbers of the selected contacts in m_strNumbers, for example "111;222". FALSE
// means there is nothing to send: the user cancelled, or there were too many numbers or none. A
// cancel leaves a partial list, which the caller must not use; the next call clears it.
BOOL CAddressListDlg::CollectSMSNumbers()
{
    m_strNumbers.Empty();
    UINT preset = 0;
    BOOL havePreset = FALSE;
    int count = 0;
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
        CAddressRecord r;
        GetItemRecord(r, row);
        UINT ticks = IContactChooser::kTickMobile;
        // The first answer given with applyAll becomes the preset for later contacts. A contact
        // that lacks one of the preset numbers is asked about again, and that answer counts for it
        // alone, as havePreset keeps the preset from changing. Without a chooser the mobile number
        // is taken.
        if (havePreset && ContactHas(r, preset)) {
            ticks = preset;
        } else if (m_pChooser != nullptr) {
            ticks = 0;
            BOOL applyAll = FALSE;
            if (!m_pChooser->ChooseSmsNumbers(this, r, ticks, applyAll))
                return FALSE;
            if (applyAll && !havePreset) {
                preset = ticks;
                havePreset = TRUE;
            }
        }
        const struct {
            UINT tick;
            LPCTSTR number;
        } parts[] = {{IContactChooser::kTickMobile, r.GetNumberMobile()},
                     {IContactChooser::kTickHome, r.GetNumberHome()},
                     {IContactChooser::kTickOffice, r.GetNumberOffice()}};
        for (const auto& p : parts) {
            if ((ticks & p.tick) == 0 || p.number[0] == 0)
                continue;
            if (!m_strNumbers.IsEmpty())
                m_strNumbers += L";";
            m_strNumbers += p.number;
            ++count;
        }
    }
    // Counts numbers, not contacts: two contacts with two numbers each give 4, and a number that
    // occurs twice counts twice.
    if (count > kMaxSmsRecipients) {
        Prompt(QVIDS_ERRO_MUCH_NUMBERS);
        m_strNumbers.Empty();
        return FALSE;
    }
    if (count == 0) {
        Prompt(QVIDS_ADDR_ERROR_NOMOBILE);
        return FALSE;
    }
    return TRUE;
}

void CAddressListDlg::OnBtnSendSMS()
{
    // Asked first, so the user does not answer the chooser's questions for nothing.
    if (LPCTSTR busy = CNetCardStatus::Instance().GetSMSBusyPrompt()) {
        Prompt(busy);
        return;
    }
    if (m_list.GetSelectedCount() == 0) {
        Prompt(QVIDS_LIST_NO_ITEM_SELECTED);
        m_list.SetFocus();
        return;
    }
    if (!CollectSMSNumbers())
        return;
    CWnd* main = MainWnd();
    if (main == nullptr) {
        Log(LOG_WARN, L"Send without the main window", __LINE__);
        m_list.SetFocus();
        return;
    }
    auto* pNumbers = new CString(m_strNumbers);
    if (!main->PostMessage(WM_SENDSMS, reinterpret_cast<WPARAM>(pNumbers), 0)) {
        Log(LOG_ERROR, L"message request not posted", __LINE__);
        delete pNumbers;
    }
}

// ------------------------------------------------------------------ search mode

BOOL CAddressListDlg::PreTranslateMessage(MSG* pMsg)
{
    // Ctrl+F opens the search and Ctrl+B leaves it. Both end in OnBtnFind, which toggles, so the
    // mode test is what keeps a second Ctrl+F from closing the panel. The key still goes on to the
    // base class.
    if (pMsg->message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
        if ((pMsg->wParam == 'F' && !m_bSearchMode) || (pMsg->wParam == 'B' && m_bSearchMode))
            PostMessage(WM_ADDR_LIST_REFRESH, 0, 0);
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CAddressListDlg::OnListRefresh(WPARAM, LPARAM)
{
    OnBtnFind();
    return 0;
}

// Switches between Search and Back. The button's enabled state serves as a lock: it is off during
// a scan and also here, while LoadAll may serve messages, so a second click, menu command or
// shortcut returns at once.
void CAddressListDlg::OnBtnFind()
{
    if (!m_btnFind.IsWindowEnabled())
        return;
    m_btnFind.EnableWindow(FALSE);
    if (!m_bSearchMode) {
        m_nSavedSortColumn = m_list.GetSortColumn();
        m_bSavedSortAscending = !m_list.GetNextAscending();
        // Comes before CreateSearchPanel, which places the panel by m_rcStatus, the rectangle that
        // OnStatusRect stores.
        if (CWnd* main = MainWnd())
            main->SendMessage(WM_QUERY_STATUS_RECT, 1, reinterpret_cast<LPARAM>(m_hWnd));
        CreateSearchPanel();
        m_btnFind.ChangeSkin(QVIDB_ADDR_LIST_BACK, QVIDS_BUTTON_BACK);
        m_bSearchMode = TRUE;
    } else {
        LeaveSearchMode();
    }
    m_btnFind.EnableWindow(TRUE);
    m_btnFind.Invalidate();
}

// Reloads just when a search has emptied the list; a panel opened and closed without one leaves
// the rows alone. Reloaded rows come in reading order, so the saved sort is applied after the
// load.
void CAddressListDlg::LeaveSearchMode()
{
    DestroySearchPanel();
    if (m_bFiltered) {
        m_list.DeleteAllItems();
        LoadAll(TRUE);
        m_bFiltered = FALSE;
    }
    if (m_nSavedSortColumn >= 0)
        m_list.SortColumnAs(m_nSavedSortColumn, m_bSavedSortAscending);
    m_btnFind.ChangeSkin(QVIDB_ADDR_LIST_FIND, QVIDS_BUTTON_SEARCH);
    m_list.SetFocus();
    m_bSearchMode = FALSE;
}

// On failure m_pSearchDlg stays null, which the methods that use the panel test for.
void CAddressListDlg::CreateSearchPanel()
{
    m_pSearchDlg = new (std::nothrow) CSearchController(this);
    if (m_pSearchDlg == nullptr)
        return;
    if (!m_pSearchDlg->Create(this)) {
        Log(LOG_ERROR, L"search panel not created", __LINE__);
        delete m_pSearchDlg;
        m_pSearchDlg = nullptr;
        return;
    }
    m_pSearchDlg->SetListWnd(m_hWnd);
    m_bPageShown = TRUE;   // the user is on the page
    // Hands over the address of the member, so this dialog has to outlive the panel; OnDestroy and
    // the destructor delete the panel first.
    m_pSearchDlg->SetPageShownFlag(&m_bPageShown);
    const CRect rc(m_rcStatus);
    if (!rc.IsRectEmpty())
        m_pSearchDlg->MoveWindow(&rc);
    m_pSearchDlg->FitToWidth();
    m_pSearchDlg->ShowWindow(SW_SHOW);
    if (CWnd* value = m_pSearchDlg->GetDlgItem(CSearchController::IDC_SEARCH_VALUE))
        value->SetFocus();
}

// WM_CLOSE is sent, not posted, so it is handled before the object is deleted. The null pointer
// makes a second call harmless.
void CAddressListDlg::DestroySearchPanel()
{
    if (m_pSearchDlg == nullptr)
        return;
    m_pSearchDlg->Detach();
    if (m_pSearchDlg->GetSafeHwnd() != nullptr)
        m_pSearchDlg->SendMessage(WM_CLOSE, 0, 0);
    delete m_pSearchDlg;
    m_pSearchDlg = nullptr;
}

// Hides the panel without ending the search: a running scan goes on and m_bSearchMode stays.
void CAddressListDlg::ShowSearchPanel(BOOL bShow)
{
    m_bPageShown = bShow;
    if (m_pSearchDlg != nullptr && m_pSearchDlg->GetSafeHwnd() != nullptr)
        m_pSearchDlg->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

LRESULT CAddressListDlg::OnStatusRect(WPARAM, LPARAM lParam)
{
    if (lParam != 0)
        m_rcStatus = *reinterpret_cast<const RECT*>(lParam);
    return 1;
}

LRESULT CAddressListDlg::OnPopupShow(WPARAM wParam, LPARAM lParam)
{
    if (m_pSearchDlg != nullptr && m_pSearchDlg->GetSafeHwnd() != nullptr)
        m_pSearchDlg->SendMessage(WM_ADDR_POPUP_SHOW, wParam, lParam);
    return 1;
}

// The scan ends before LeaveSearchMode refills the list, or further steps would add their rows
// during the reload. Outside search mode there is nothing to close.
LRESULT CAddressListDlg::OnSearchClosed(WPARAM, LPARAM)
{
    if (!m_bSearchMode)
        return 0;
    if (m_pPump != nullptr) {
        m_bStopSearch = TRUE;
        EndScan(TRUE);
    }
    LeaveSearchMode();
    m_btnFind.EnableWindow(TRUE);
    m_btnFind.Invalidate();
    return 1;
}

// Takes over the filter from the sender and deletes it whether or not the scan starts. A request
// during a running scan is dropped, so there is one pump at a time.
LRESULT CAddressListDlg::OnSearchStart(WPARAM wParam, LPARAM)
{
    auto* filter = reinterpret_cast<SAddrSearchFilter*>(wParam);
    if (filter == nullptr)
        return 1;
    if (m_pPump != nullptr) {
        delete filter;
        return 1;
    }
    m_btnFind.EnableWindow(FALSE);
    m_bStopSearch = FALSE;
    m_nFound = 0;
    m_list.DeleteAllItems();
    m_bFiltered = TRUE;
    m_filter = *filter;
    delete filter;
    // OnLoadNext asks for the next id above this value, so 0 starts at the lowest positive id.
    m_lScanLastID = 0;
    m_pPump = new SAddrPumpCtx;
    m_pPump->hWnd = m_hWnd;
    // A new number for each scan lets OnLoadNext drop messages that an earlier pump left in the
    // queue.
    m_pPump->generation = ++m_nGeneration;
    m_pumpThread = std::thread(SearchPumpThread, m_pPump);
    return 1;
}

// Does not end the scan itself: the pump sees bStop and posts its last message, for which
// OnLoadNext finds m_bStopSearch set and calls EndScan. The rows found so far stay.
LRESULT CAddressListDlg::OnSearchStop(WPARAM, LPARAM)
{
    if (m_pPump == nullptr)
        return 1;
    m_pPump->bStop = true;
    m_bStopSearch = TRUE;
    m_list.ReSort();
    return 1;
}

LRESULT CAddressListDlg::OnLoadNext(WPARAM wParam, LPARAM)
{
    // The pump's last message can still be queued after EndScan; it then meets a null m_pPump or,
    // after a new start, a higher generation.
    if (m_pPump == nullptr || wParam != m_pPump->generation)
        return 1;
    if (!m_bStopSearch) {
        // One contact a step, found by id above the last one: other work on the shared
        // contact cursor between steps cannot make the scan skip or repeat a contact, and
        // the lock is held for one step only.
        CAddressRecord r;
        WORD err = 0;
        BOOL found = FALSE, failed = FALSE;
        try {
            CDBLockGuard guard(g_DBAPI);
            if (g_DBAPI.GetAddressCount() > 0) {
                // DB_ERR_NOTFOUND is the normal end of the contacts; another code is a failure. An
                // empty table gives neither found nor failed and also goes on to EndScan below.
                found = g_DBAPI.GetNextAddress(m_lScanLastID, &r, &err);
                failed = !found && err != DB_ERR_NOTFOUND;
            }
        } catch (const CDaoException&) {
            failed = TRUE;
        }
        if (failed) {
            // The box serves messages while it is open, so a stop can end the scan meanwhile; the
            // EndScan after it then finds no pump and returns.
            DbError();
            EndScan(FALSE);
            return 1;
        }
        if (found) {
            // Moves on for contacts that do not match as well, or the scan would read the same one
            // again. With ids 3, 7 and 9 the steps ask above 0, 3, 7 and 9, and the last finds
            // nothing.
            m_lScanLastID = r.GetID();
            if (MatchFilter(m_filter, r)) {
                ++m_nFound;
                // A contact saved during the scan has its row already.
                if (FindRow(r.GetID()) < 0)
                    AppendItem(&r);
            }
            m_pPump->bReady = true;
            return 1;
        }
    }
    EndScan(TRUE);
    return 1;
}

// Belongs on the window's thread. The join is short, because the pump sleeps 50 ms at a time and
// posts without waiting; a SendMessage in the pump would deadlock with it.
void CAddressListDlg::EndScan(BOOL resort)
{
    if (m_pPump == nullptr)
        return;
    m_pPump->bStop = true;
    if (m_pumpThread.joinable())
        m_pumpThread.join();
    delete m_pPump;
    m_pPump = nullptr;
    if (resort)
        m_list.ReSort();
    NotifySearchDone();
}

// Tells the panel the number of matches and whether the scan was stopped, and gives back the Find
// button that OnSearchStart disabled.
void CAddressListDlg::NotifySearchDone()
{
    if (m_pSearchDlg != nullptr && m_pSearchDlg->GetSafeHwnd() != nullptr)
        m_pSearchDlg->PostMessage(WM_ADDR_SEARCH_DONE, static_cast<WPARAM>(m_nFound), m_bStopSearch ? 1 : 0);
    m_btnFind.EnableWindow(TRUE);
}

bool CAddressListDlg::MatchFilter(const SAddrSearchFilter& filter, const CAddressRecord& r)
{
    CString text;
    switch (filter.nField) {
    case 0: text = r.GetName(); break;
    case 1: text = r.GetNumberMobile(); break;
    case 2: text = r.GetNumberHome(); break;
    case 3: text = r.GetNumberOffice(); break;
    case 4: text = r.GetEmail(); break;
    case 5: text = r.GetOther(); break;
    default: break;
    }
    CString value = filter.strValue;
    if (!filter.bMatchCase) {
        text.MakeLower();
        value.MakeLower();
    }
    // Compares the entire field, so an empty value finds the contacts whose field is empty.
    // Without bWholeWord an empty value matches every contact.
    if (filter.bWholeWord)
        return text == value;
    if (value.IsEmpty())
        return true;
    const int at = text.Find(value);
    // Names match from their start, other fields at any place. With case ignored, "an" finds the
    // name Anna but not Joanna, where it stands at 2; in the notes it would find both.
    return filter.nField == 0 ? at == 0 : at >= 0;
}

LRESULT CAddressListDlg::OnListContextMenu(WPARAM, LPARAM lParam)
{
    auto* menu = reinterpret_cast<CMenu*>(lParam);
    if (menu == nullptr)
        return 0;
    CModuleCtrl* modules = CModuleCtrl::Instance();
    if (!modules->IsModuleLoaded(MODULE_CALL))
        menu->RemoveMenu(ID_MENU_CALL, MF_BYCOMMAND);
    if (!modules->IsModuleLoaded(MODULE_SMS))
        menu->RemoveMenu(ID_MENU_SEND, MF_BYCOMMAND);
    // Edit and Call need exactly one contact, which their handlers check again; Delete and Send
    // take several. With none selected, New and Find are switched back on.
    const UINT n = m_list.GetSelectedCount();
    if (n == 0) {
        DisableMenuItems(menu);
        menu->EnableMenuItem(ID_MENU_NEW, MF_BYCOMMAND | MF_ENABLED);
        menu->EnableMenuItem(ID_MENU_FIND, MF_BYCOMMAND | MF_ENABLED);
    } else if (n > 1) {
        menu->EnableMenuItem(ID_MENU_EDIT, MF_BYCOMMAND | MF_GRAYED);
        menu->EnableMenuItem(ID_MENU_CALL, MF_BYCOMMAND | MF_GRAYED);
    }
    CString text;
    CResMgr::Instance()->GetString(text, m_bSearchMode ? QVIDS_MENU_ADD_BACK : QVIDS_MENU_ADD_FIND);
    menu->ModifyMenu(ID_MENU_FIND, MF_BYCOMMAND | MF_STRING, ID_MENU_FIND, text);
    return 0;
}

// Result 0 lets the list go on to report row by row after LVN_DELETEALLITEMS, so clearing a long
// list calls the parent many times.
void CAddressListDlg::OnCountChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_LIST_COUNT_CHANGED, 0, 0);
}
