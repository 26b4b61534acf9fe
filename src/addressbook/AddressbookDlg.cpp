/*
 * Shows the contact list or the contact form in one area and launches the transfers between
 * contacts, CSV files and the SIM. A launcher checks that no other transfer runs, asks the user
 * for what it needs, creates the progress window and hands a heap job to StartTransfer, which
 * disables the page and starts a worker thread. During a run OnAddRecord and OnFindRecord store or
 * read one contact per message under the database lock. OnTransferDone removes the progress window
 * and enables the page again. m_pProgressDlg is the shared mark of a running transfer: the
 * launchers and the close question both test it.
 */
#include "addressbook/AddressbookDlg.h"

#include "addressbook/AddrProgressDlg.h"
#include "addressbook/AddressManage.h"
#include "addressbook/ExteriorFile.h"
#include "addressbook/SelSIMOutModelDlg.h"
#include "addressbook/SimTransfer.h"
#include "netapi/ApiLoader.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/CommonFunc.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <ui/shell.h>

#include <iterator>
#include <memory>

namespace {

constexpr COLORREF kPageBack = RGB(255, 255, 255);
constexpr UINT kPromptBox = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_SETFOREGROUND;

const DLGITEMTEMPLATEEX kAddrItems[] = {
    {CAddressbookDlg::IDC_ADDR_TITLE, DLGK_STATIC, SS_LEFT, 0, {0, 0, 0, 0}, L"", 0, nullptr, TRUE},
};
// OnInitDialog lays out the panes with the same 564 and 411, so a new page size has to be entered
// in both places.
const DLGTEMPLATEEX kAddrDlg = {CAddressbookDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 564, 411},
                                L"", L"Arial", 9, FALSE, kAddrItems, std::size(kAddrItems)};
UI_REGISTER_DIALOG(kAddrDlg);

void PageLog(WORD level, LPCTSTR text, int line)
{
    WriteLog(LOG_MOD_CONTACTS, level, CString(text), __FILE__, line);
}

}  // namespace

BEGIN_MESSAGE_MAP(CAddressbookDlg, CModulePage)
    ON_MESSAGE(WM_ADRDETAILSHOW, OnDetailShow)
    ON_MESSAGE(WM_ADRLISTSHOW, OnListShow)
    ON_MESSAGE(WM_ADDR_IMPORT_CSV, OnImportCsv)
    ON_MESSAGE(WM_ADDR_EXPORT_CSV, OnExportCsv)
    ON_MESSAGE(WM_ADDR_SIM_TO_PC, OnSimToPc)
    ON_MESSAGE(WM_ADDR_PC_TO_SIM, OnPcToSim)
    ON_MESSAGE(WM_ADDR_MANAGE, OnAddrManage)
    ON_MESSAGE(WM_FETCHNUMBER, OnFetchNumber)
    ON_WM_PAINT()
    ON_MESSAGE(WM_ADDR_ADD_RECORD, OnAddRecord)
    ON_MESSAGE(WM_ADDR_FIND_RECORD, OnFindRecord)
    ON_MESSAGE(WM_TRANSFER_DONE, OnTransferDone)
    ON_WM_CREATE()
    ON_WM_SHOWWINDOW()
    ON_MESSAGE(WM_MODULE_ACTIVATE, OnPageActivate)
    ON_MESSAGE(WM_ADDR_POPUP_SHOW, OnPopupShow)
    ON_MESSAGE(WM_LIST_COUNT_CHANGED, OnListCountChanged)
END_MESSAGE_MAP()

CAddressbookDlg::CAddressbookDlg(CWnd* pMainWnd) : CModulePage(IDD, pMainWnd, kPageBack, IDC_ADDR_TITLE) {}

// The page owns the progress object until DestroyProgressDlg frees it and clears the pointer; with
// no transfer running the pointer is null and delete does nothing.
CAddressbookDlg::~CAddressbookDlg()
{
    delete m_pProgressDlg;
    m_bmpHead.Release();
}

// Runs before OnInitDialog, which needs the panes created here and the header height read from the
// bitmap. Returning -1 makes the creation of the page window fail, so the page never runs with a
// missing pane, brush or header.
int CAddressbookDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (CModulePage::OnCreate(cs) == -1)
        return -1;
    if (!m_dlgList.Create(CAddressListDlg::IDD, this) || !m_dlgDetail.Create(CAddressDetailDlg::IDD, this))
        return -1;
    if (!m_brushBk.CreateSolidBrush(kPageBack))
        return -1;
    if (!CResMgr::Instance()->GetBitmap(QVIDB_ADDRBOOK_HEAD, m_bmpHead))
        return -1;
    BITMAP bm{};
    m_bmpHead.GetBitmap(&bm);
    m_nHeadWidth = bm.bmWidth;
    m_nHeadHeight = bm.bmHeight;
    return 0;
}

BOOL CAddressbookDlg::OnInitDialog()
{
    CModulePage::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    m_dlgDetail.SetWindowPos(nullptr, 0, 0, 564, 411, SWP_NOZORDER | SWP_NOACTIVATE);
    // The list fills what the header leaves: with a header 40 high it starts at y 40 and is 371
    // high.
    m_dlgList.SetWindowPos(nullptr, 2, m_nHeadHeight, 562, 411 - m_nHeadHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    m_dlgList.SetMainWnd(m_pMainWnd);
    m_dlgDetail.ShowWindow(SW_HIDE);
    m_dlgList.ShowWindow(SW_SHOW);
    return TRUE;
}

CString CAddressbookDlg::GetCounterText() const
{
    CString text;
    // The cast lets this const method call GetList on the member pane; just the item count is
    // read.
    text.Format(L"%d/1000", const_cast<CAddressListDlg&>(m_dlgList).GetList().GetItemCount());
    return text;
}

void CAddressbookDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillRect(&client, &m_brushBk);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bmpHead);
    dc.BitBlt(2, 0, m_nHeadWidth, m_nHeadHeight, &mem, 0, 0, SRCCOPY);
    // The old bitmap goes back in before mem is destroyed, because a bitmap can be selected into
    // one device context at a time and m_bmpHead is needed again at the next paint.
    mem.SelectObject(old);
    dc.SetBkMode(TRANSPARENT);
    // The text is right-aligned to this edge: with a bitmap 500 wide, drawn from x 2, the counter
    // ends at x 480. DT_VCENTER takes effect only together with DT_SINGLELINE.
    CRect counter(0, 0, m_nHeadWidth - 20, m_nHeadHeight);
    dc.DrawText(GetCounterText(), &counter, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CAddressbookDlg::OnListCountChanged(WPARAM, LPARAM)
{
    // The counter lies inside the header, so the panes need no repaint when the count changes.
    CRect head(0, 0, m_nHeadWidth, m_nHeadHeight);
    InvalidateRect(&head, TRUE);
    return 0;
}

// The old pane is hidden before the new one appears, so the two do not overlap on screen.
// m_bListShown has to be set before FocusPane, which picks its control by it.
void CAddressbookDlg::ShowPane(BOOL list)
{
    if (list) {
        m_dlgDetail.ShowWindow(SW_HIDE);
        m_dlgList.ShowWindow(SW_SHOW);
    } else {
        m_dlgList.ShowWindow(SW_HIDE);
        m_dlgDetail.ShowWindow(SW_SHOW);
    }
    m_bListShown = list;
    FocusPane();
}

void CAddressbookDlg::FocusPane()
{
    // The focus goes to a control of the shown pane; the pane dialogs pass theirs on to it.
    if (!IsWindowVisible())
        return;
    if (m_bListShown)
        m_dlgList.GetList().SetFocus();
    else
        m_dlgDetail.Field(CAddressDetailDlg::IDC_DETAIL_NAME).SetFocus();
}

// wParam is a pointer to the contact to edit, or null to open the form for a new one.
LRESULT CAddressbookDlg::OnDetailShow(WPARAM wParam, LPARAM)
{
    auto* rec = reinterpret_cast<CAddressRecord*>(wParam);
    if (rec != nullptr) {
        m_dlgDetail.SetNewMode(FALSE);
        m_dlgDetail.SetRecord(rec);
    } else {
        m_dlgDetail.SetNewRecord(nullptr);
    }
    ShowPane(FALSE);
    return 1;
}

LRESULT CAddressbookDlg::OnFetchNumber(WPARAM wParam, LPARAM)
{
    // The number stays the sender's.
    m_dlgDetail.SetNewRecord(reinterpret_cast<LPCTSTR>(wParam));
    ShowPane(FALSE);
    // ShowPane sets no focus while the page is hidden; this call sets it in either case.
    m_dlgDetail.Field(CAddressDetailDlg::IDC_DETAIL_NAME).SetFocus();
    return 0;
}

// Leaves the form for the list. The list changes only when the form was committed and its record
// can be read; otherwise the pane is switched and the rows stay as they are. The new sort is
// needed because an added or renamed contact may belong in another row.
LRESULT CAddressbookDlg::OnListShow(WPARAM, LPARAM)
{
    if (m_dlgDetail.IsCommitted()) {
        CAddressRecord record;
        if (m_dlgDetail.GetRecord(&record)) {
            if (m_dlgDetail.IsNewRecord())
                m_dlgList.AddItem(&record);
            else
                m_dlgList.UpdateItem(&record);
            m_dlgList.GetList().ReSort();
        }
    }
    ShowPane(TRUE);
    return 0;
}

BOOL CAddressbookDlg::IsTransferIdle()
{
    if (m_pProgressDlg == nullptr)
        return TRUE;
    m_pProgressDlg->SetForegroundWindow();
    // The progress window owns the prompt, so the box appears above it and not behind it.
    ResMessageBox(m_pProgressDlg->GetSafeHwnd(), QVIDS_ADDR_PROC_BUSY, QVIDS_CAPTION_PROMPT, kPromptBox);
    return FALSE;
}

int CountContactsLocked()
{
    try {
        // The guard ends with this block, so the lock is already released when HaveContacts shows
        // a box and waits for the user.
        CDBLockGuard guard(g_DBAPI);
        return g_DBAPI.GetAddressCount();
    } catch (const CDaoException&) {
        return -1;
    }
}

BOOL CAddressbookDlg::HaveContacts()
{
    const int count = CountContactsLocked();
    // A negative count means the database could not be read, which must not be reported as an
    // empty address book.
    if (count < 0) {
        ResMessageBox(m_hWnd, QVIDS_ERRO_DB, QVIDS_CAPTION_ERROR, kErrorBox);
        return FALSE;
    }
    if (count == 0) {
        ResMessageBox(m_hWnd, QVIDS_ADRBK_NOITEM, QVIDS_CAPTION_PROMPT, kPromptBox);
        return FALSE;
    }
    return TRUE;
}

CWnd* CAddressbookDlg::GetTransferProgress() const
{
    return m_pProgressDlg;
}

// The member is set only once the window exists, so a non-null m_pProgressDlg also means a created
// window, on which StartTransfer relies. Until then the unique_ptr frees the object on failure. A
// caller must stop on FALSE.
BOOL CAddressbookDlg::CreateProgressDlg(LPCTSTR textId)
{
    if (m_pProgressDlg != nullptr) {
        m_pProgressDlg->SetForegroundWindow();
        return FALSE;
    }
    auto dlg = std::make_unique<CAddrProgressDlg>();
    if (!dlg->CreateModeless(this)) {
        ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_CRE_DLG, QVIDS_CAPTION_ERROR, kErrorBox);
        return FALSE;
    }
    dlg->SetTextId(textId);
    m_pProgressDlg = dlg.release();
    return TRUE;
}

void CAddressbookDlg::DestroyProgressDlg()
{
    if (m_pProgressDlg == nullptr)
        return;
    if (!m_pProgressDlg->DestroyWindow())
        PageLog(LOG_WARN, L"progress window not destroyed", __LINE__);
    delete m_pProgressDlg;
    // Clearing the pointer is what lets IsTransferIdle pass again.
    m_pProgressDlg = nullptr;
}

// Needs a progress window made by CreateProgressDlg and a job from new with hPage and hProgress
// members. The job's real type is kept as a template parameter so that delete below runs the right
// destructor. Once the thread runs, the job is no longer touched here.
template <class Job>
void CAddressbookDlg::StartTransfer(LPTHREAD_START_ROUTINE worker, Job* job)
{
    // Both handles are filled in before CreateThread, since the worker may read the job at once.
    job->hPage = m_hWnd;
    job->hProgress = m_pProgressDlg->GetSafeHwnd();
    // The list and the forms stay as they are until the worker is done.
    EnableWindow(FALSE);
    HANDLE thread = ::CreateThread(nullptr, 0, worker, job, 0, nullptr);
    // Without a worker no WM_TRANSFER_DONE would arrive, so everything set up for the run is
    // undone here: the job, the progress window and the disabled page.
    if (thread == nullptr) {
        PageLog(LOG_ERROR, L"transfer thread not started", __LINE__);
        delete job;
        DestroyProgressDlg();
        EnableWindow(TRUE);
        return;
    }
    ::CloseHandle(thread);
}

LRESULT CAddressbookDlg::OnImportCsv(WPARAM, LPARAM)
{
    // Counts requests, including those refused as busy or cancelled in the file dialog.
    ++m_nImport;
    if (!IsTransferIdle())
        return 0;
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, L"(*.csv) |*.csv||", this);
    if (dlg.DoModal() != IDOK)
        return 0;
    m_strFilePath = dlg.GetPathName();
    if (!CreateProgressDlg(QVIDS_ADDR_PROC_FILETOADDR))
        return 0;
    // Allocated after the last early return, so a cancelled import has no job to free.
    auto* job = new SCsvTransferJob;
    job->path = m_strFilePath;
    StartTransfer(&ImportCsvThread, job);
    return 0;
}

LRESULT CAddressbookDlg::OnExportCsv(WPARAM, LPARAM)
{
    ++m_nExport;
    // The order matters: while a transfer runs, the contact count is not read from the database.
    if (!IsTransferIdle() || !HaveContacts())
        return 0;
    // The question is asked only when the list holds such an item; an answer other than OK ends
    // the export before a file is chosen.
    if (m_dlgList.HaveUnicodeItem() &&
        ResMessageBox(m_hWnd, QVIDS_ADDR_EXPORT_UNICODE_WARN, QVIDS_CAPTION_PROMPT,
                      MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND) != IDOK)
        return 0;
    CFileDialog dlg(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"(*.csv) | *.csv||", this);
    if (dlg.DoModal() != IDOK)
        return 0;
    m_strFilePath = dlg.GetPathName();
    if (!CreateProgressDlg(QVIDS_ADDR_PROC_ADDRTOFILE))
        return 0;
    auto* job = new SCsvTransferJob;
    job->path = m_strFilePath;
    StartTransfer(&ExportCsvThread, job);
    return 0;
}

LRESULT CAddressbookDlg::OnSimToPc(WPARAM, LPARAM)
{
    if (!IsTransferIdle())
        return 0;
    uint32_t capacity = 0, used = 0, nameMax = 0, err = 0;
    // The function pointer may be null when the API is not loaded; that case and a failed call get
    // the same error box. The used count is looked at only after success.
    if (ApiPBGetAbility == nullptr || !ApiPBGetAbility(&capacity, &used, &nameMax, &err)) {
        ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_SIM, QVIDS_CAPTION_ERROR, kErrorBox);
        return 0;
    }
    if (used == 0) {
        ResMessageBox(m_hWnd, QVIDS_ADRBK_SIM_PB_NONE, QVIDS_CAPTION_PROMPT, kPromptBox);
        return 0;
    }
    CSelSIMOutModelDlg mode(this);
    if (mode.DoModal() != IDOK)
        return 0;
    m_bMoveSim = mode.IsMove();
    if (!CreateProgressDlg(QVIDS_ADDR_PROC_SIMTOADDR))
        return 0;
    auto* job = new SSimTransferJob;
    job->bMove = m_bMoveSim;
    StartTransfer(&SimToPcThread, job);
    return 0;
}

LRESULT CAddressbookDlg::OnPcToSim(WPARAM, LPARAM)
{
    if (!IsTransferIdle())
        return 0;
    // Refused while the form is shown, whether it was changed or not, because the contacts to copy
    // are read from the list's selection.
    if (!m_bListShown) {
        ResMessageBox(m_hWnd, QVIDS_SAVE_RECORD_FIRST, QVIDS_CAPTION_PROMPT, kPromptBox);
        return 0;
    }
    if (!HaveContacts())
        return 0;
    CListCtrl& list = m_dlgList.GetList();
    if (list.GetSelectedCount() == 0) {
        ResMessageBox(m_hWnd, QVIDS_ADDR_TOSIM_NOSEL, QVIDS_CAPTION_PROMPT, kPromptBox);
        return 0;
    }
    // The worker gets the selected contacts as they are now, in list order.
    auto job = std::make_unique<SSimTransferJob>();
    // GetNextItem searches after the given row, so -1 includes row 0. With rows 2 and 5 selected
    // it returns 2, 5 and then -1, which ends the loop.
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED)) {
        CAddressRecord record;
        m_dlgList.GetItemRecord(record, row);
        job->records.push_back(record);
    }
    if (!CreateProgressDlg(QVIDS_ADDR_PROC_ADDRTOSIM))
        return 0;
    // Up to here the unique_ptr frees the job on an early return; release passes it to
    // StartTransfer, which frees it if the thread does not start.
    StartTransfer(&PcToSimThread, job.release());
    return 0;
}

LRESULT CAddressbookDlg::OnAddrManage(WPARAM wParam, LPARAM lParam)
{
    // DoModal below keeps serving messages, so a second request can arrive while the dialog is
    // open; it is ignored.
    if (m_pAddrManage != nullptr)
        return 0;
    auto manage = std::make_unique<CAddressManage>();
    manage->m_bSimPbReady = wParam != 0;
    manage->m_bNvPbReady = lParam != 0;
    manage->m_pListDlg = &m_dlgList;
    // Published for GetCloseRefusal, which asks the open dialog whether it is transferring. The
    // pointer is cleared before manage goes out of scope, so it does not outlive the object.
    m_pAddrManage = manage.get();
    manage->DoModal();
    m_pAddrManage = nullptr;
    return 0;
}

LRESULT StoreNewContact(CAddressRecord* record, CString* reply)
{
    try {
        CDBLockGuard guard(g_DBAPI);
        // Three outcomes: 0 means no free id and gives 2; DB_INVALID_ID means the allocation
        // failed and gives 0 with nothing to hand back; another value is an id that FreeAddressID
        // takes back if SetID or InsertAddress reports failure.
        const long id = g_DBAPI.AllocAddressID();
        if (id == 0) {
            *reply = QVIDS_ADRBK_DB_FULL;
            return 2;
        }
        WORD err = 0;
        if (id != DB_INVALID_ID && record->SetID(static_cast<int>(id)) && g_DBAPI.InsertAddress(*record, &err))
            return 1;
        if (id != DB_INVALID_ID) {
            // The id goes back: a failed insert must not shrink the pool for the rest of the run.
            WORD freeErr = 0;
            g_DBAPI.FreeAddressID(id, &freeErr);
        }
    } catch (const CDaoException&) {
        PageLog(LOG_ERROR, L"contact of a transfer not stored: engine error", __LINE__);
    }
    *reply = QVIDS_ADRBK_ERROR_DB;
    return 0;
}

// Both parameters point to the sender's objects, so they must stay valid until the call returns,
// as they do with SendMessage. The contact enters the list only after it was stored, and by then
// the database lock is released.
LRESULT CAddressbookDlg::OnAddRecord(WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<CAddressRecord*>(wParam);
    auto* reply = reinterpret_cast<CString*>(lParam);
    if (record == nullptr || reply == nullptr)
        return 0;
    const LRESULT result = StoreNewContact(record, reply);
    if (result == 1)
        m_dlgList.AddItem(record);
    return result;
}

// Reads one contact per call: 1 found, 2 no more, 0 failed with the text in the cursor. The cursor
// carries the position between calls: after contact 3 was found m_nLastPID is 3, and the next call
// searches on from there.
LRESULT CAddressbookDlg::OnFindRecord(WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<CAddressRecord*>(wParam);
    auto* cursor = reinterpret_cast<SAddrFindCursor*>(lParam);
    if (record == nullptr || cursor == nullptr)
        return 0;
    WORD err = 0;
    BOOL found = FALSE;
    try {
        CDBLockGuard guard(g_DBAPI);
        found = g_DBAPI.GetNextAddress(cursor->m_nLastPID, record, &err);
    } catch (const CDaoException&) {
        // Set explicitly so that an exception is not taken for the end of the contacts.
        err = DB_ERR_FAIL;
    }
    if (found) {
        cursor->m_nLastPID = record->GetID();
        return 1;
    }
    if (err == DB_ERR_NOTFOUND)
        return 2;
    CResMgr::Instance()->GetString(cursor->m_strError, QVIDS_ADRBK_ERROR_DB);
    return 0;
}

// A non-zero wParam asks for a new sort of the list. The progress pointer is cleared before the
// page is enabled, so the next launcher finds the page idle.
LRESULT CAddressbookDlg::OnTransferDone(WPARAM wParam, LPARAM)
{
    DestroyProgressDlg();
    if (wParam != 0)
        m_dlgList.GetList().ReSort();
    EnableWindow(TRUE);
    return 1;
}

LPCTSTR CAddressbookDlg::GetCloseRefusal() const
{
    // Tested first, so a running transfer gets its own text and not the general busy one.
    if (m_pProgressDlg != nullptr || (m_pAddrManage != nullptr && m_pAddrManage->IsTransferring()))
        return QVIDS_ADRBK_ERROR_TRANING;
    if (m_bBusy || IsInMessagePump())
        return QVIDS_ADDR_SYS_BUSY;
    return nullptr;
}

LPCTSTR CAddressbookDlg::GetUnsavedQuestion() const
{
    return !m_dlgDetail.IsUnchanged() && !m_dlgDetail.IsEmpty() ? QVIDS_ADDRESS_ASK_SAVE : nullptr;
}

BOOL CAddressbookDlg::KeepUnsaved()
{
    return m_dlgDetail.SaveRecord();
}

void CAddressbookDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CModulePage::OnShowWindow(bShow, nStatus);
    if (bShow)
        FocusPane();
    // Called on hiding too, so the search panel follows the page's visibility both ways.
    m_dlgList.ShowSearchPanel(bShow);
}

LRESULT CAddressbookDlg::OnPageActivate(WPARAM wParam, LPARAM lParam)
{
    CModulePage::OnModuleActivate(wParam, lParam);
    FocusPane();
    return 0;
}

// Keeps the value for GetPopupShowType and passes the same message on to the list pane.
LRESULT CAddressbookDlg::OnPopupShow(WPARAM wParam, LPARAM lParam)
{
    m_nPopupShow = static_cast<int>(wParam);
    m_dlgList.SendMessage(WM_ADDR_POPUP_SHOW, wParam, lParam);
    return 1;
}
