/*
 * Shows the call log as three lists (missed, received, dialled), one visible at a time, with a
 * counter and command buttons. OnInitDialog sets up the lists and fills them from the database
 * through g_DBAPI; rows carry their record ID as item data, which later links a row to its record
 * for updates, deletes and seen marks. SwitchTo keeps m_nSwitchIndex and m_pCurList in step, and
 * the commands work on the selection of m_pCurList. Requests leave as messages posted to the main
 * window, with texts passed as heap copies. Records are read and written under CDBLockGuard, and a
 * CDaoException is turned into a logged failure.
 */
#include "callrecord/CallRecordDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "call/CallEvent.h"
#include "common/CommonFunc.h"
#include "common/NetCardStatus.h"
#include "controls/BtnPosMgr.h"
#include "database/AddressRecordEx.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "util/WriteLog.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {

constexpr COLORREF kPageBack = RGB(255, 255, 255);
constexpr UINT kPromptBox = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_SETFOREGROUND;
// Used for the counter text alone, as in "12/1000"; inserting a row does not check it.
constexpr int kRowMax = 1000;
// Outer size of the frame drawn round the lists. The lists are one pixel smaller on every side,
// 457 by 351, as in the template below.
constexpr int kListWidth = 459;
constexpr int kListHeight = 353;
// Same step as in the template, where the command buttons sit at 196, 292, 388 and 484.
constexpr int kButtonStep = 96;

// The three lists share one rectangle because they take turns being visible. OnInitDialog moves
// them to a place worked out from the picture sizes, so the list positions here are only the
// starting ones.
const DLGITEMTEMPLATEEX kCallRecItems[] = {
    {CCallRecordDlg::IDC_CALLREC_TITLE, DLGK_STATIC, SS_LEFT, 0, {0, 0, 1, 1}, L"Call log", 0, nullptr, TRUE},
    {CCallRecordDlg::IDC_BTN_MISSED, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {24, 7, 64, 64}, L""},
    {CCallRecordDlg::IDC_BTN_RECEIVED, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {24, 79, 64, 64}, L""},
    {CCallRecordDlg::IDC_BTN_DIALED, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {24, 151, 64, 64}, L""},
    {CCallRecordDlg::IDC_LIST_MISSED, DLGK_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 0,
     {99, 25, 457, 351}, nullptr},
    {CCallRecordDlg::IDC_LIST_RECEIVED, DLGK_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 0,
     {99, 25, 457, 351}, nullptr, 0, nullptr, TRUE},
    {CCallRecordDlg::IDC_LIST_DIALED, DLGK_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 0,
     {99, 25, 457, 351}, nullptr, 0, nullptr, TRUE},
    {CCallRecordDlg::IDC_BTN_CALL, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {196, 386, 74, 22}, L"Call"},
    {CCallRecordDlg::IDC_BTN_SMS, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {292, 386, 74, 22}, L"SMS"},
    {CCallRecordDlg::IDC_BTN_GET_NUMBER, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {388, 386, 74, 22}, L"Number"},
    {CCallRecordDlg::IDC_BTN_DELETE, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {484, 386, 74, 22}, L"Delete"},
};
const DLGTEMPLATEEX kCallRecDlg = {CCallRecordDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 564, 411}, L"", L"Arial", 9,
                                   FALSE, kCallRecItems, std::size(kCallRecItems)};
UI_REGISTER_DIALOG(kCallRecDlg);

const MENUTEMPLATEITEM kCallRecMenu[] = {
    {MF_POPUP, 0, L"Call log"},
    {MF_STRING, CCallRecordDlg::ID_MENU_CALL, L"&Call"},
    {MF_STRING, CCallRecordDlg::ID_MENU_SEND, L"&Send message"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CCallRecordDlg::ID_MENU_GET_NUMBER, L"Save &number"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, CCallRecordDlg::ID_MENU_DELETE, L"&Delete"},
};
UI_REGISTER_MENU(CCallRecordDlg::IDR_CALLREC_MENU, kCallRecMenu);

struct Column {
    LPCTSTR textId;
    int width;
};
// The order must match the COL_ indexes used to fill the cells. The missed list takes just the
// first three columns, as it has no duration. All four add up to 450 pixels, which fits the 457
// inside the frame.
const Column kColumns[] = {
    {QVIDS_CALLRECORD_LIST_HEAD_NAME, 80},
    {QVIDS_CALLRECORD_LIST_HEAD_NUMBER, 120},
    {QVIDS_CALLRECORD_LIST_HEAD_TIME, 170},
    {QVIDS_CALLRECORD_LIST_HEAD_WHILE, 80},
};

// The line is a parameter because __LINE__ written in here would name this helper and not the
// place that logs.
void CallLogLine(WORD level, LPCTSTR text, int line, long a = 0)
{
    WriteLog(LOG_MOD_CALL, level, CString(text), __FILE__, line, a);
}

// Finds the row that carries a record ID; -1 when there is none.
int FindRowByData(const CListCtrl& list, LPARAM data)
{
    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = data;
    return list.FindItem(&find);
}

// The icon is also the row's seen state, which MarkSeen reads through this function. The -1 of a
// failed read is no icon index, so the row is then left alone.
int RowImage(const CListCtrl& list, int row)
{
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    if (!list.GetItem(&item)) {
        CallLogLine(LOG_ERROR, L"ListCtrl GetItem() failed", __LINE__, row);
        return -1;
    }
    return item.iImage;
}

}  // namespace

// The range entries need the received list's ID to lie between those of the missed and dialled
// lists. Buttons and menu items share their handlers, so both go through the same checks. Click
// and item change are handled for the missed list alone, because a seen mark exists only for
// missed calls.
BEGIN_MESSAGE_MAP(CCallRecordDlg, CModulePage)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_SHOWWINDOW()
    ON_BN_CLICKED(IDC_BTN_MISSED, OnBtnMissed)
    ON_BN_CLICKED(IDC_BTN_RECEIVED, OnBtnReceived)
    ON_BN_CLICKED(IDC_BTN_DIALED, OnBtnDialed)
    ON_BN_CLICKED(IDC_BTN_CALL, OnBtnCallrecordCall)
    ON_COMMAND(ID_MENU_CALL, OnBtnCallrecordCall)
    ON_BN_CLICKED(IDC_BTN_SMS, OnBtnCallrecordSms)
    ON_COMMAND(ID_MENU_SEND, OnBtnCallrecordSms)
    ON_BN_CLICKED(IDC_BTN_GET_NUMBER, OnBtnCallrecordGetNumber)
    ON_COMMAND(ID_MENU_GET_NUMBER, OnBtnCallrecordGetNumber)
    ON_BN_CLICKED(IDC_BTN_DELETE, OnBtnCallrecordDelete)
    ON_COMMAND(ID_MENU_DELETE, OnBtnCallrecordDelete)
    ON_MESSAGE(WM_LIST_DELETE_KEY, OnDeleteKey)
    ON_NOTIFY(NM_CLICK, IDC_LIST_MISSED, OnClickMissedList)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST_MISSED, OnMissedItemChanged)
    ON_NOTIFY_RANGE(LVN_INSERTITEM, IDC_LIST_MISSED, IDC_LIST_DIALED, OnListCountChanged)
    ON_NOTIFY_RANGE(LVN_DELETEITEM, IDC_LIST_MISSED, IDC_LIST_DIALED, OnListCountChanged)
    ON_NOTIFY_RANGE(LVN_DELETEALLITEMS, IDC_LIST_MISSED, IDC_LIST_DIALED, OnListCountChanged)
    ON_MESSAGE(WM_CALLRECORD_ADD, OnCallRecordUpdate)
    ON_MESSAGE(WM_CONTACT_CHANGED, OnContactChanged)
    ON_MESSAGE(WM_LIST_CONTEXTMENU, OnListContextMenu)
    ON_MESSAGE(WM_MODULE_ACTIVATE, OnPageActivate)
END_MESSAGE_MAP()

CCallRecordDlg::CCallRecordDlg(CWnd* pMainWnd) : CModulePage(IDD, pMainWnd, kPageBack, IDC_CALLREC_TITLE) {}

CCallRecordDlg::~CCallRecordDlg()
{
    m_bmpLeft.Release();
    m_bmpHead.Release();
    m_bmpSort.Release();
}

void CCallRecordDlg::DoDataExchange(CDataExchange* pDX)
{
    CModulePage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BTN_MISSED, m_btnMissed);
    DDX_Control(pDX, IDC_BTN_DIALED, m_btnDialed);
    DDX_Control(pDX, IDC_BTN_RECEIVED, m_btnReceived);
    DDX_Control(pDX, IDC_BTN_SMS, m_btnSms);
    DDX_Control(pDX, IDC_BTN_GET_NUMBER, m_btnGetNumber);
    DDX_Control(pDX, IDC_BTN_DELETE, m_btnDelete);
    DDX_Control(pDX, IDC_BTN_CALL, m_btnCall);
    DDX_Control(pDX, IDC_LIST_DIALED, m_listDialed);
    DDX_Control(pDX, IDC_LIST_MISSED, m_listMissed);
    DDX_Control(pDX, IDC_LIST_RECEIVED, m_listReceived);
}

// Returning -1 makes the window creation fail, so the page never comes up without its brushes and
// pictures. The sizes worked out here must be known before OnInitDialog places the controls.
int CCallRecordDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (CModulePage::OnCreate(cs) == -1)
        return -1;
    if (!m_brushBk.CreateSolidBrush(RGB(255, 255, 255)) || !m_brushFrame.CreateSolidBrush(RGB(134, 134, 131)))
        return -1;
    CResMgr* res = CResMgr::Instance();
    if (!res->GetBitmap(QVIDB_CALLRECORD_LEFT_BK, m_bmpLeft) || !res->GetBitmap(QVIDB_CALLRECORD_HEAD, m_bmpHead)) {
        CallLogLine(LOG_ERROR, L"the call log's pictures are missing", __LINE__);
        return -1;
    }
    if (!m_bmpLeft.GetBitmap(&m_infoLeft) || !m_bmpHead.GetBitmap(&m_infoHead))
        return -1;
    // The head picture holds three stripes of equal height, one above the other. A head 72 high
    // and a left picture 96 wide give a stripe of 24 and a list frame at x = 98, so the lists
    // inside it start at 99, 25, as in the template.
    m_nStripeHeight = m_infoHead.bmHeight / 3;
    m_nListLeft = m_infoLeft.bmWidth + 2;
    return 0;
}

BOOL CCallRecordDlg::OnInitDialog()
{
    // The base initialisation comes first: it runs DoDataExchange, which ties the button and list
    // members to their controls. The calls below need those members attached.
    CModulePage::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);

    m_rcList.SetRect(m_nListLeft, m_nStripeHeight, m_nListLeft + kListWidth, m_nStripeHeight + kListHeight);
    CRect inner = m_rcList;
    inner.DeflateRect(1, 1);
    for (CListCtrlDrawHead* list : {&m_listMissed, &m_listReceived, &m_listDialed})
        list->MoveWindow(&inner);
    m_rcCounter.SetRect(m_nListLeft, 0, m_nListLeft + m_infoHead.bmWidth, m_nStripeHeight);

    const struct {
        CRadioButtonEx* button;
        LPCTSTR skin;
        POINT at;
    } switches[] = {
        {&m_btnMissed, QVIDB_CALLRECORD_BITMAP_UNRECEIVE, {24, 7}},
        {&m_btnReceived, QVIDB_CALLRECORD_BITMAP_RECEIVE, {24, 79}},
        {&m_btnDialed, QVIDB_CALLRECORD_BITMAP_SEND, {24, 151}},
    };
    for (const auto& s : switches)
        s.button->SetSkin(s.skin, &s.at, FALSE);
    m_btnCall.SetSkin(QVIDB_CALLRECORD_BITMAP_CALL, nullptr, QVIDS_BUTTON_CALL);
    m_btnSms.SetSkin(QVIDB_CALLRECORD_BITMAP_SMS, nullptr, QVIDS_BUTTON_SEND_SMS);
    m_btnGetNumber.SetSkin(QVIDB_CALLRECORD_BITMAP_NUMBER, nullptr, QVIDS_BUTTON_GET_NUM);
    m_btnDelete.SetSkin(QVIDB_CALLRECORD_BITMAP_DEL, nullptr, QVIDS_BUTTON_DELETE);
    LayoutButtons();

    // The display time reads month first in English; it sorts as a date then.
    const BOOL english = CResMgr::Text(QVIDS_LANGUAGE) == L"English";
    CString text;
    for (CListCtrlDrawHead* list : {&m_listMissed, &m_listReceived, &m_listDialed}) {
        const int columns = list == &m_listMissed ? 3 : 4;
        for (int i = 0; i < columns; ++i)
            list->InsertColumn(i, res->GetString(text, kColumns[i].textId), LVCFMT_LEFT, kColumns[i].width);
        if (english)
            list->AddColumnSortType(COL_TIME, CListCtrlEx::kSortDate);
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    }

    m_listMissed.ShowWindow(SW_SHOW);
    m_listReceived.ShowWindow(SW_HIDE);
    m_listDialed.ShowWindow(SW_HIDE);
    // Set before OnBtnMissed is called further down, so that SwitchTo finds its list already
    // current and has none to hide.
    m_pCurList = &m_listMissed;

    if (m_imgIcons.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0)) {
        // Images are numbered in the order they are added, and rows refer to them by the ICON_
        // constants, so this order and those constants must change together.
        for (LPCTSTR id : {QVIDI_CALLRECORD_ICON_VIEW, QVIDI_CALLRECORD_ICON_UNVIEW, QVIDI_CALLRECORD_ICON_RECEIVED,
                           QVIDI_CALLRECORD_ICON_DIALED})
            if (m_imgIcons.Add(static_cast<HICON>(res->GetImage(id))) < 0)
                CallLogLine(LOG_WARN, L"a call log icon is missing", __LINE__);
    }
    if (m_imgSort.Create(11, 11, ILC_COLOR24 | ILC_MASK, 2, 1) && res->GetBitmap(QVIDB_LISTBMP_SORT, m_bmpSort))
        m_imgSort.Add(&m_bmpSort, RGB(0, 0, 0));
    else
        CallLogLine(LOG_WARN, L"no sort arrows for the call log", __LINE__);
    for (CListCtrlDrawHead* list : {&m_listMissed, &m_listReceived, &m_listDialed}) {
        list->SetImageList(&m_imgIcons, LVSIL_SMALL);
        if (CHeaderCtrl* head = list->GetHeaderCtrl())
            head->SetImageList(&m_imgSort);
    }

    // Comes after the columns and image lists are in place, since the inserted rows fill the
    // columns and name their icon by index.
    LoadCallRecords();
    OnBtnMissed();
    for (CListCtrlDrawHead* list : {&m_listMissed, &m_listReceived, &m_listDialed}) {
        if (list->GetItemCount() > 0)
            list->SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
        list->SetPopupMenu(IDR_CALLREC_MENU, 0);
    }
    // The facade tells this window when a contact's name changes under a logged call.
    if (!m_bAttached) {
        g_DBAPI.AttachCallWnd(m_hWnd);
        m_bAttached = TRUE;
    }
    // FALSE tells the dialog code that the focus is already dealt with, so it does not move it to
    // the first control.
    return FALSE;
}

// Offers just the commands whose module is loaded; OnListContextMenu does the same for the menu.
// Delete needs no other module and is always visible.
void CCallRecordDlg::LayoutButtons()
{
    CModuleCtrl* modules = CModuleCtrl::Instance();
    m_btnCall.SetVisible(modules->IsModuleLoaded(MODULE_CALL));
    m_btnSms.SetVisible(modules->IsModuleLoaded(MODULE_SMS));
    m_btnGetNumber.SetVisible(modules->IsModuleLoaded(MODULE_ADDRESSBOOK));
    m_btnDelete.SetVisible(TRUE);
    CBtnPosMgr pos;
    // With a list left of 98 and a stripe of 24 the anchor is 484, 386, the delete button's place
    // in the template. That button is the rightmost one, which is why the buttons are added from
    // right to left.
    const CPoint anchor(m_nListLeft + 386, m_nStripeHeight + 362);
    pos.SetAnchor(&anchor);
    pos.SetSpace(kButtonStep);
    for (CBmpBtnEx* b : {&m_btnDelete, &m_btnGetNumber, &m_btnSms, &m_btnCall})
        pos.AddBtn(b);
    pos.Layout();
}

// Swallows Enter and Escape, which dialog handling would otherwise turn into the OK and Cancel
// commands and so could close the page.
BOOL CCallRecordDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE))
        return TRUE;
    return CModulePage::PreTranslateMessage(pMsg);
}

// Records still on their way here are this window's too: a destroyed window never gets them.
void CCallRecordDlg::OnDestroy()
{
    MSG msg;
    while (::PeekMessage(&msg, m_hWnd, WM_CALLRECORD_ADD, WM_CALLRECORD_ADD, PM_REMOVE))
        delete reinterpret_cast<CCallRecord*>(msg.wParam);
    CallLogLine(LOG_TRACE, L"CCallRecordDlg::OnDestroy()", __LINE__);
    CModulePage::OnDestroy();
}

void CCallRecordDlg::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (show && m_pCurList != nullptr && m_pCurList->GetSafeHwnd() != nullptr)
        m_pCurList->SetFocus();
}

LRESULT CCallRecordDlg::OnPageActivate(WPARAM wParam, LPARAM lParam)
{
    CModulePage::OnModuleActivate(wParam, lParam);
    if (IsWindowVisible())
        FocusList();
    return 0;
}

// ------------------------------------------------------------------ look

void CCallRecordDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillRect(&client, &m_brushBk);
    dc.FrameRect(&m_rcList, &m_brushFrame);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bmpLeft);
    dc.BitBlt(0, 0, m_infoLeft.bmWidth, m_infoLeft.bmHeight, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(&m_bmpHead);
    // The head picture holds one stripe per switch, in switch order.
    const int stripe = m_nSwitchIndex == SWITCH_NONE ? SWITCH_MISSED : m_nSwitchIndex;
    // For the dialled list the index is 2, so with stripes 24 high the copy starts at source row
    // 48.
    dc.BitBlt(m_nListLeft, 0, m_infoHead.bmWidth, m_nStripeHeight, &mem, 0, m_nStripeHeight * stripe, SRCCOPY);
    // The DC's own bitmap goes back in so that no picture is still selected when the memory DC is
    // destroyed; both pictures are members and are needed for the next paint.
    mem.SelectObject(old);
    if (m_nSwitchIndex != SWITCH_NONE) {
        CRect rc = m_rcCounter;
        rc.right -= 20;
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(GetCounterText(), &rc, DT_RIGHT | DT_TOP | DT_SINGLELINE);
    }
}

// Text such as "12/1000" for the current list; empty as long as no switch has been chosen.
CString CCallRecordDlg::GetCounterText() const
{
    CString text;
    if (m_nSwitchIndex != SWITCH_NONE && m_pCurList != nullptr && m_pCurList->GetSafeHwnd() != nullptr)
        text.Format(L"%d/%d", m_pCurList->GetItemCount(), kRowMax);
    return text;
}

void CCallRecordDlg::InvalidateCounter()
{
    if (GetSafeHwnd() != nullptr)
        InvalidateRect(&m_rcCounter, TRUE);
}

// The list announces a deletion while the row is still counted. Marking the area and leaving the
// count to the next paint gives the number after the row has gone.
void CCallRecordDlg::OnListCountChanged(UINT, NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    InvalidateCounter();
}

// ------------------------------------------------------------------ rows

CListCtrlDrawHead* CCallRecordDlg::ListOfType(TCHAR type)
{
    switch (type) {
    case DB_CALL_MISSED: return &m_listMissed;
    case DB_CALL_ANSWERED: return &m_listReceived;
    case DB_CALL_DIALLED: return &m_listDialed;
    // Callers must expect null for an unknown type: InsertRecordToList reports an error and drops
    // the record, while OnCallRecordUpdate searches the current list.
    default: return nullptr;
    }
}

int CCallRecordDlg::LoadCallRecords()
{
    int loaded = 0;
    BOOL failed = FALSE;
    WORD err = 0;
    try {
        CDBLockGuard lock(g_DBAPI);
        // Read before the first row goes in, because InsertRecordToList uses it to place seen
        // missed calls below the new ones.
        m_nNewMissed = g_DBAPI.GetNewMissedCallCount();
        g_DBAPI.MoveFirstCall(0);
        // The loop has no step of its own and relies on GetCall to move on to the next record.
        while (!g_DBAPI.IsCallEOF()) {
            CCallRecord record;
            if (!g_DBAPI.GetCall(&record, &err)) {
                failed = TRUE;
                break;
            }
            InsertRecordToList(record);
            ++loaded;
        }
    } catch (const CDaoException&) {
        failed = TRUE;
    }
    if (failed) {
        // The rows read so far stay.
        CallLogLine(LOG_ERROR, L"GetCall() failed!", __LINE__, err);
        DbError();
        // The result is 0 even when some rows were inserted before the failure, and the sort by
        // time below is not done in that case.
        return 0;
    }
    for (CListCtrlDrawHead* list : {&m_listMissed, &m_listReceived, &m_listDialed})
        list->SortColumn(COL_TIME, FALSE);
    CallLogLine(LOG_INFO, L"call records loaded", __LINE__, loaded);
    return loaded;
}

// Adds one record as a row to the list of its type. It serves both the initial load and calls
// logged later, so the row is complete when this returns: icon, cells, record ID and sort
// position.
void CCallRecordDlg::InsertRecordToList(CCallRecord& record)
{
    CListCtrlDrawHead* list = ListOfType(record.GetCallType());
    if (list == nullptr) {
        CallLogLine(LOG_ERROR, L"InsertRecordToList() callrecord type no defined", __LINE__, record.GetCallType());
        DbError();
        return;
    }
    int image = ICON_DIALED;
    int at = 0;
    if (record.GetCallType() == DB_CALL_MISSED) {
        const BOOL isNew = record.GetNew() == L'Y';
        image = isNew ? ICON_UNVIEW : ICON_VIEW;
        // New missed calls go in at row 0, seen ones below them. With 3 new calls and 10 rows a
        // seen call is inserted at row 3; with just 2 rows there so far the minimum gives row 2,
        // the end of the list.
        if (!isNew)
            at = std::min(m_nNewMissed, list->GetItemCount());
    } else if (record.GetCallType() == DB_CALL_ANSWERED) {
        image = ICON_RECEIVED;
    }
    const int row = list->InsertItem(at, record.GetName(), image);
    if (row < 0) {
        CallLogLine(LOG_ERROR, L"call row not inserted", __LINE__, record.GetID());
        return;
    }
    list->SetItemText(row, COL_NUMBER, record.GetNumber());
    list->SetItemText(row, COL_TIME, record.GetDispTime());
    if (record.GetCallType() != DB_CALL_MISSED)
        list->SetItemText(row, COL_DURATION, CallDurationText(record.GetTimeLength()));
    list->SetItemData(row, static_cast<DWORD_PTR>(record.GetID()));
    // Sorting must be the last step: it may move the row, and the row number used above would then
    // point at another call.
    list->ReSort();
}

LRESULT CCallRecordDlg::OnCallRecordUpdate(WPARAM wParam, LPARAM lParam)
{
    // The record is this window's from here on.
    CCallRecord* record = reinterpret_cast<CCallRecord*>(wParam);
    CallLogLine(LOG_TRACE, L"OnCallRecordUpdate(), lFirstId =", __LINE__, static_cast<long>(lParam));
    if (record == nullptr)
        return 0;
    // A non-zero lParam is the ID of a record that dropped out of the log, and its row goes before
    // the new one is added. It is looked for in the list of the new record's type, so the two
    // records are expected to share that type. If no row is found this is only logged, and the new
    // call is still inserted.
    if (lParam != 0) {
        CListCtrlDrawHead* list = ListOfType(record->GetCallType());
        if (list == nullptr)
            list = m_pCurList;
        const int row = list != nullptr ? FindRowByData(*list, lParam) : -1;
        if (row >= 0) {
            list->DeleteItem(row);
            CallLogLine(LOG_INFO, L"the dropped call's row is gone", __LINE__, static_cast<long>(lParam));
        } else {
            CallLogLine(LOG_ERROR, L"no row for the dropped call: list and database disagree", __LINE__,
                static_cast<long>(lParam));
        }
    }
    InsertRecordToList(*record);
    delete record;
    return 1;
}

LRESULT CCallRecordDlg::OnContactChanged(WPARAM wParam, LPARAM lParam)
{
    // Sent while the contact changes; nothing here calls back into the facade.
    const auto* contact = reinterpret_cast<const CAddressRecordEx*>(lParam);
    if (contact == nullptr)
        return 0;
    // wParam is compared with the record IDs kept as item data. The search stops at the first list
    // that has the row, as a logged call appears in one list only. The contact still belongs to
    // the sender and is not deleted here.
    for (CListCtrlDrawHead* list : {&m_listDialed, &m_listMissed, &m_listReceived})
        if (SetListItemTextByData(list, COL_NAME, static_cast<DWORD_PTR>(wParam), contact->GetName()))
            return 1;
    return 0;
}

// ------------------------------------------------------------------ switches

void CCallRecordDlg::OnBtnMissed()
{
    SwitchTo(SWITCH_MISSED);
}

void CCallRecordDlg::OnBtnReceived()
{
    SwitchTo(SWITCH_RECEIVED);
}

void CCallRecordDlg::OnBtnDialed()
{
    SwitchTo(SWITCH_DIALED);
}

int CCallRecordDlg::GetShownList() const
{
    // Anything but the received or dialled list, a null pointer included, counts as the missed
    // list.
    if (m_pCurList == &m_listReceived)
        return SHOWN_RECEIVED;
    return m_pCurList == &m_listDialed ? SHOWN_DIALED : SHOWN_MISSED;
}

// Checks the button of the chosen switch, unchecks the previous one and swaps the visible list.
// The index goes straight into both arrays, so their order must follow the SWITCH_ values. An
// index outside that range is ignored.
void CCallRecordDlg::SwitchTo(int index)
{
    CRadioButtonEx* buttons[] = {&m_btnMissed, &m_btnReceived, &m_btnDialed};
    CListCtrlDrawHead* lists[] = {&m_listMissed, &m_listReceived, &m_listDialed};
    if (index < SWITCH_MISSED || index > SWITCH_DIALED)
        return;
    // Choosing the active switch again changes nothing, but it brings the focus back to its list.
    if (m_nSwitchIndex == index) {
        lists[index]->ShowWindow(SW_SHOW);
        lists[index]->SetFocus();
        return;
    }
    buttons[index]->m_bChecked = 1;
    buttons[index]->Invalidate(FALSE);
    // The counter rectangle covers the whole head stripe, so the switch's picture is redrawn along
    // with the number. Painting happens later from the message loop, when the new index and list
    // are already set.
    InvalidateCounter();
    if (m_nSwitchIndex >= SWITCH_MISSED && m_nSwitchIndex <= SWITCH_DIALED) {
        buttons[m_nSwitchIndex]->m_bChecked = 0;
        buttons[m_nSwitchIndex]->Invalidate(FALSE);
    }
    m_nSwitchIndex = index;
    if (m_pCurList == lists[index])
        return;
    CListCtrlDrawHead* previous = m_pCurList;
    // The new list is shown and focused before the old one is hidden, so the focus is never on a
    // window that is being hidden and the area is not left bare in between.
    lists[index]->ShowWindow(SW_SHOW);
    lists[index]->SetFocus();
    m_pCurList = lists[index];
    if (previous != nullptr)
        previous->ShowWindow(SW_HIDE);
}

// ------------------------------------------------------------------ commands

void CCallRecordDlg::Prompt(LPCTSTR textId)
{
    ResMessageBox(m_hWnd, textId, QVIDS_CAPTION_PROMPT, kPromptBox);
}

void CCallRecordDlg::DbError()
{
    ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_DB, QVIDS_CAPTION_ERROR, kErrorBox);
}

void CCallRecordDlg::FocusList()
{
    if (m_pCurList != nullptr && m_pCurList->GetSafeHwnd() != nullptr)
        m_pCurList->SetFocus();
}

// FALSE means that nothing was posted, so whatever the parameters point to still belongs to the
// caller. The parent window stands in when no main window is set.
BOOL CCallRecordDlg::PostToMain(UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* main = m_pMainWnd != nullptr ? m_pMainWnd : GetParent();
    if (main == nullptr || !main->PostMessage(message, wParam, lParam)) {
        CallLogLine(LOG_ERROR, L"request to the main window not posted", __LINE__, static_cast<long>(message));
        return FALSE;
    }
    return TRUE;
}

// The text travels as a heap copy that belongs to the receiver once the post has succeeded. If the
// post fails the copy is deleted here; anything lParam points to is left to the caller.
BOOL CCallRecordDlg::PostTextToMain(UINT message, const CString& text, LPARAM lParam)
{
    auto* copy = new (std::nothrow) CString(text);
    if (copy == nullptr)
        return FALSE;
    if (!PostToMain(message, reinterpret_cast<WPARAM>(copy), lParam)) {
        delete copy;
        return FALSE;
    }
    return TRUE;
}

// Collects the numbers of the selected rows for the commands, joined by semicolons. Every refusal
// shows its own prompt, so callers just return on FALSE, and numbers is then empty. Example: three
// rows with the numbers 101, none and 102 give a count of 3, a prompt that not every row has a
// number, and "101;102". count therefore tells the selected rows and not the numbers found.
BOOL CCallRecordDlg::DispatchSelectList(BOOL single, int& count, CString& numbers)
{
    numbers.Empty();
    count = 0;
    CListCtrlDrawHead* list = m_pCurList;
    if (list == nullptr || list->GetSelectedCount() == 0) {
        Prompt(QVIDS_LIST_NO_ITEM_SELECTED);
        return FALSE;
    }
    int withNumber = 0;
    CString collected;
    for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(row, LVNI_SELECTED)) {
        ++count;
        // Commands for a single call stop at the second selected row, whether or not it has a
        // number.
        if (single && count > 1) {
            Prompt(QVIDS_CALLRECORD_MULTI_SELECTED);
            return FALSE;
        }
        const CString number = list->GetItemText(row, COL_NUMBER);
        if (number.IsEmpty())
            continue;
        collected += number;
        collected += L";";
        // The limit applies to numbers collected; rows without one do not use it up.
        if (++withNumber > kMaxSmsNumbers) {
            Prompt(QVIDS_ERRO_MUCH_NUMBERS);
            return FALSE;
        }
    }
    if (withNumber == 0) {
        Prompt(QVIDS_ADDR_ERROR_NOMOBILE);
        return FALSE;
    }
    if (withNumber < count)
        Prompt(QVIDS_ADDR_ERROR_NOALLM);
    // Each number was added with a semicolon after it, so the last character is cut off.
    numbers = collected.Left(collected.GetLength() - 1);
    return TRUE;
}

void CCallRecordDlg::OnBtnCallrecordCall()
{
    int count = 0;
    CString number;
    if (!DispatchSelectList(TRUE, count, number)) {
        CallLogLine(LOG_TRACE, L"no number to call", __LINE__);
        return;
    }
    // The single mode has made sure that exactly one row is selected, so the first selected row is
    // the one whose number was returned.
    const CString name = m_pCurList->GetItemText(m_pCurList->GetNextItem(-1, LVNI_SELECTED), COL_NAME);
    // A call without a name is requested with a null lParam, and so is one whose name could not be
    // copied.
    auto* pName = name.IsEmpty() ? nullptr : new (std::nothrow) CString(name);
    // When the post fails PostTextToMain frees its own copy of the number but knows nothing of the
    // name, which is therefore deleted here.
    if (!PostTextToMain(WM_ORIGINATECALL, number, reinterpret_cast<LPARAM>(pName)))
        delete pName;
}

void CCallRecordDlg::OnBtnCallrecordSms()
{
    // Asked before the selection is looked at, so that a busy state gives its own prompt and no
    // second one about the rows.
    if (LPCTSTR busy = CNetCardStatus::Instance().GetSMSBusyPrompt()) {
        Prompt(busy);
        return;
    }
    int count = 0;
    CString numbers;
    if (!DispatchSelectList(FALSE, count, numbers))
        return;
    PostTextToMain(WM_SENDSMS, numbers, count);
}

void CCallRecordDlg::OnBtnCallrecordGetNumber()
{
    int count = 0;
    CString number;
    if (!DispatchSelectList(TRUE, count, number))
        return;
    PostTextToMain(WM_FETCHNUMBER, number, 0);
}

LRESULT CCallRecordDlg::OnDeleteKey(WPARAM, LPARAM)
{
    OnBtnCallrecordDelete();
    return 0;
}

void CCallRecordDlg::OnBtnCallrecordDelete()
{
    CListCtrlDrawHead* list = m_pCurList;
    if (list == nullptr || m_bDeleting)
        return;
    if (list->GetSelectedCount() == 0) {
        Prompt(QVIDS_LIST_NO_ITEM_SELECTED);
        FocusList();
        return;
    }
    if (ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_CHECK, QVIDS_CAPTION_PROMPT,
                      MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND) != IDOK) {
        FocusList();
        return;
    }
    // Only a confirmed delete switches the missed-call indicator off.
    PostToMain(WM_IND_MISSED_CALL_OFF, 0, 0);
    // The loop sends WM_PUMP_TIMERS to the main window, so other code can run while rows are being
    // deleted. The flag turns away a second delete in that time and keeps MarkSeen from acting on
    // selection changes. It must be reset on every way out of the loop.
    m_bDeleting = TRUE;
    BeginWaitCursor();
    BOOL failed = FALSE;
    // The search starts from the top each time because a deletion shifts the rows below. With rows
    // 2 and 3 selected, deleting row 2 turns row 3 into row 2, and a search after row 2 would miss
    // it. The loop ends because each pass deletes the row, deselects it or breaks off.
    for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(-1, LVNI_SELECTED)) {
        if (CWnd* app = AfxGetMainWnd())
            app->SendMessage(WM_PUMP_TIMERS, 0, 0);
        const int id = static_cast<int>(list->GetItemData(row));
        // The record goes first; its row only once the database has let it go.
        BOOL ok = FALSE;
        WORD err = 0;
        try {
            // Taken for one record at a time, so the database is not held locked while the list
            // changes or while timers run between records.
            CDBLockGuard lock(g_DBAPI);
            CCallRecord record;
            ok = record.SetID(id) && g_DBAPI.DelCall(record, &err);
        } catch (const CDaoException&) {
            ok = FALSE;
        }
        if (!ok) {
            CallLogLine(LOG_ERROR, L"DelCall() failed!", __LINE__, err);
            // The first failure ends the loop; rows already deleted stay deleted and the others
            // remain selected. The error box waits until the wait cursor and m_bDeleting are
            // reset.
            failed = TRUE;
            break;
        }
        if (!list->DeleteItem(row)) {
            CallLogLine(LOG_ERROR, L"call row not deleted", __LINE__, id);
            list->SetItemState(row, 0, LVIS_SELECTED);   // never the same row twice
        }
    }
    EndWaitCursor();
    m_bDeleting = FALSE;
    // The indicator follows what is left, whether or not every record went.
    PostToMain(WM_MISSED_CALLS_CHANGED, 0, 0);
    if (failed)
        DbError();
    FocusList();
}

// ------------------------------------------------------------------ seen mark

void CCallRecordDlg::OnClickMissedList(NMHDR* hdr, LRESULT* pResult)
{
    *pResult = 0;
    const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(hdr);
    // A click beside the rows reports item -1, which MarkSeen turns away.
    if (item != nullptr)
        MarkSeen(item->iItem);
}

void CCallRecordDlg::OnMissedItemChanged(NMHDR* hdr, LRESULT* pResult)
{
    *pResult = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(hdr);
    // Only the step from unselected to selected counts. Focus moves do not, and neither does the
    // icon change made by MarkSeen, which is reported as an image change and not as a state
    // change.
    if (change != nullptr && (change->uChanged & LVIF_STATE) != 0 && (change->uNewState & LVIS_SELECTED) != 0 &&
        (change->uOldState & LVIS_SELECTED) == 0)
        MarkSeen(change->iItem);
}

void CCallRecordDlg::MarkSeen(int row)
{
    // Selecting several rows, for instance to delete them, does not mark them as seen; a single
    // selected row does.
    if (m_bDeleting || m_listMissed.GetSelectedCount() > 1 || row < 0 || row >= m_listMissed.GetItemCount())
        return;
    // One click can arrive both as a click and as a selection change. The icon is switched before
    // the database is written, so the second arrival stops here and the record is updated once.
    if (RowImage(m_listMissed, row) != ICON_UNVIEW)
        return;
    m_listMissed.SetItem(row, 0, LVIF_IMAGE, nullptr, ICON_VIEW, 0, 0, 0);
    // A fresh record with just the ID and the mark L'N' filled in; the row's other values are not
    // read back for the update.
    CCallRecord record;
    if (!record.SetID(static_cast<int>(m_listMissed.GetItemData(row))))
        CallLogLine(LOG_WARN, L"SetID() failed!", __LINE__);
    if (!record.SetNew(L'N'))
        CallLogLine(LOG_WARN, L"SetNew() failed!", __LINE__);
    BOOL ok = FALSE;
    WORD err = 0;
    try {
        CDBLockGuard lock(g_DBAPI);
        ok = g_DBAPI.UpdateCall(record, &err);
    } catch (const CDaoException&) {
        ok = FALSE;
    }
    if (!ok) {
        CallLogLine(LOG_WARN, L"UpdateCall() failed!", __LINE__, err);
        ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_DB, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        return;
    }
    // Tells the main window that the number of unseen calls may have changed; sent only after the
    // database took the update.
    PostToMain(WM_MISSED_CALLS_CHANGED, 0, 0);
}

// ------------------------------------------------------------------ context menu

LRESULT CCallRecordDlg::OnListContextMenu(WPARAM wParam, LPARAM lParam)
{
    auto* menu = reinterpret_cast<CMenu*>(lParam);
    auto* list = reinterpret_cast<CListCtrl*>(wParam);
    if (menu == nullptr)
        return 0;
    // The menu is adjusted before it is shown. Items whose module is not loaded are removed
    // altogether, while those that merely do not suit the selection are greyed below.
    CModuleCtrl* modules = CModuleCtrl::Instance();
    if (!modules->IsModuleLoaded(MODULE_CALL))
        menu->RemoveMenu(ID_MENU_CALL, MF_BYCOMMAND);
    if (!modules->IsModuleLoaded(MODULE_SMS))
        menu->RemoveMenu(ID_MENU_SEND, MF_BYCOMMAND);
    if (!modules->IsModuleLoaded(MODULE_ADDRESSBOOK))
        menu->RemoveMenu(ID_MENU_GET_NUMBER, MF_BYCOMMAND);
    // A missing list counts as no selection. With several rows selected, calling and saving a
    // number are greyed because they take one number; sending a message and deleting work on many
    // rows.
    const UINT selected = list != nullptr ? list->GetSelectedCount() : 0;
    if (selected == 0) {
        DisableMenuItems(menu);
    } else if (selected > 1) {
        menu->EnableMenuItem(ID_MENU_CALL, MF_BYCOMMAND | MF_GRAYED);
        menu->EnableMenuItem(ID_MENU_GET_NUMBER, MF_BYCOMMAND | MF_GRAYED);
    }
    return 0;
}
