/*
 * Lists the distinct numbers of dialled calls and hands the chosen number and name back in
 * m_strNumber and m_strName. OnInitDialog sets up the columns, has LoadRecords fill them under the
 * database lock, then sizes the window and selects the first row. The list itself serves as the
 * memory of numbers already met, so no separate set is kept. The Call button and a double click on
 * a row both end in OnOK, which copies the row before the dialog closes.
 */
#include "call/CallLastRecordDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

constexpr COLORREF kBack = RGB(0xDA, 0xDA, 0xDA);
constexpr COLORREF kFrame = RGB(0x86, 0x86, 0x83);   // COLORREF 0x838686
// The frame OnPaint draws. The list is moved one pixel inside it, to 3, 2, 203, 248, so that it
// does not cover the line.
constexpr RECT kListRect = {2, 1, 204, 249};
constexpr int kClientWidth = 206;
constexpr int kClientHeight = 288;

const DLGITEMTEMPLATEEX kItems[] = {
    {CCallLastRecordDlg::IDC_LAST_RECORD_LIST, DLGK_LISTVIEW,
     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, 0, {3, 2, 200, 246}, L""},
    {IDOK, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {2, 255, 72, 28}, L"Call"},
    {IDCANCEL, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {131, 255, 72, 28}, L"Cancel"},
};
const DLGTEMPLATEEX kDlg = {CCallLastRecordDlg::IDD, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,
                            {0, 0, kClientWidth, kClientHeight}, L"Last calls", L"Arial", 9, FALSE, kItems,
                            std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CCallLastRecordDlg, CDialog)
    ON_NOTIFY(NM_DBLCLK, IDC_LAST_RECORD_LIST, OnDblclkList)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CCallLastRecordDlg::CCallLastRecordDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CCallLastRecordDlg::~CCallLastRecordDlg() = default;

void CCallLastRecordDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_LAST_RECORD_LIST, m_listRecord);
}

BOOL CCallLastRecordDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_listRecord and the buttons; they cannot
    // be used before it.
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    m_listRecord.InsertColumn(0, CResMgr::Text(QVIDS_CALLRECORD_LIST_HEAD_NUMBER), LVCFMT_LEFT, 80);
    m_listRecord.InsertColumn(1, CResMgr::Text(QVIDS_CALLRECORD_LIST_HEAD_NAME), LVCFMT_LEFT, 100);
    m_listRecord.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    if (!LoadRecords(kMaxRows)) {
        // LoadRecords has already shown the error. The result -1 lets the caller tell this from
        // IDCANCEL.
        EndDialog(-1);
        return TRUE;
    }
    const POINT okAt = {2, 255}, cancelAt = {131, 255};
    m_btnOK.SetSkin(QVIDB_ADDR_POP_CALL, &okAt, QVIDS_BUTTON_CALL);
    m_btnCancel.SetSkin(QVIDB_ADDR_POP_CANCEL, &cancelAt, QVIDS_BUTTON_CANCEL);

    // The window keeps its place; its client area gets the fixed size.
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // The difference between window and client size is the border and caption, added to the wanted
    // client size: a window 300 wide with a client of 290 becomes 10 + 206 = 216.
    SetWindowPos(nullptr, 0, 0, window.Width() - client.Width() + kClientWidth,
                 window.Height() - client.Height() + kClientHeight, SWP_NOMOVE | SWP_NOZORDER);
    CRect list(kListRect);
    list.DeflateRect(1, 1);
    m_listRecord.MoveWindow(&list);

    if (m_listRecord.GetItemCount() > 0) {
        m_listRecord.SetFocus();
        m_listRecord.SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        // FALSE keeps the focus set on the list; TRUE would let the dialog move it to its first
        // control.
        return FALSE;
    }
    return TRUE;
}

// Returns FALSE only for a database error. A max of 0 or less leaves the list empty and still
// succeeds, and a refused row ends the filling but keeps the rows already there.
BOOL CCallLastRecordDlg::LoadRecords(int max)
{
    CDBLockGuard lock(g_DBAPI);
    g_DBAPI.MoveFirstCall(TRUE);
    if (max <= 0)
        return TRUE;
    int added = 0;
    while (!g_DBAPI.IsCallEOF()) {
        CCallRecord record;
        WORD err = 0;
        if (!g_DBAPI.GetCall(&record, &err)) {
            ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_DB, QVIDS_CAPTION_ERROR,
                          MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
            return FALSE;
        }
        // The first record met for a number supplies its name: calls to A, B and A again give two
        // rows. Skipped records do not count towards max.
        if (record.GetCallType() != DB_CALL_DIALLED || FindStringInList(record.GetNumber()))
            continue;
        if (!InsertRecordToList(record.GetNumber(), record.GetName())) {
            WriteLog(LOG_MOD_CALL, LOG_WARN, CString(L"last-calls list refused a row"), __FILE__, __LINE__);
            break;
        }
        if (++added >= max)
            break;
    }
    return TRUE;
}

BOOL CCallLastRecordDlg::FindStringInList(const CString& number) const
{
    for (int i = 0; i < m_listRecord.GetItemCount(); ++i) {
        if (m_listRecord.GetItemText(i, 0) == number)
            return TRUE;
    }
    return FALSE;
}

BOOL CCallLastRecordDlg::InsertRecordToList(const CString& number, const CString& name)
{
    const int row = m_listRecord.InsertItem(m_listRecord.GetItemCount(), number);
    if (row < 0)
        return FALSE;
    return m_listRecord.SetItemText(row, 1, name);
}

void CCallLastRecordDlg::OnOK()
{
    const int row = m_listRecord.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        ResMessageBox(m_hWnd, QVIDS_LIST_NO_ITEM_SELECTED, QVIDS_CAPTION_PROMPT,
                      MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        return;
    }
    // Copied before the base call closes the dialog, because the rows are gone once the window is
    // destroyed.
    m_strNumber = m_listRecord.GetItemText(row, 0);
    m_strName = m_listRecord.GetItemText(row, 1);
    CDialog::OnOK();
}

void CCallLastRecordDlg::OnDblclkList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // A double click with no row selected is ignored here, without the prompt OnOK would show.
    if (m_listRecord.GetNextItem(-1, LVNI_SELECTED) >= 0)
        OnOK();
}

void CCallLastRecordDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kBack);
    CBrush frame;
    frame.CreateSolidBrush(kFrame);
    ::FrameRect(dc.GetSafeHdc(), &kListRect, static_cast<HBRUSH>(frame.GetSafeHandle()));
}

int CCallLastRecordDlg::GetRowCount() const
{
    return m_listRecord.GetSafeHwnd() != nullptr ? m_listRecord.GetItemCount() : 0;
}

CString CCallLastRecordDlg::GetRowText(int row, int column) const
{
    return m_listRecord.GetItemText(row, column);
}
