/*
 * Runs the SMS page's window: it draws the left and title strips, creates the list, composer and
 * detail panes in one shared rectangle and shows one of them at a time. Button clicks and pane
 * messages end in ClickView, which moves the marked button, the view number and the pane letter
 * together. The view number picks the button, title picture and counter, while the letter says
 * which pane has to be hidden at the next switch. Requests for the list or composer are passed on
 * as window messages, and a heap record in such a message is freed here when the post fails. Busy
 * state disables the panes and feeds the answer to whether the program may close.
 */
#include "sms/SMSDlg.h"

#include "controls/PageFrame.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

constexpr COLORREF kPageBack = RGB(255, 255, 255);
constexpr int kBandHeight = pageframe::kBandHeight;
constexpr UINT kListPostDelayMs = 1500;
// The title picture is a vertical strip of seven equal images: one for each of the six views, and
// the last for VIEW_NONE.
constexpr int kTitleImages = 7;
constexpr int kPaneBottom = 409;

// The folder buttons by view: composer, inbox, outbox, drafts, trash, status reports.
struct FolderView {
    int id;
    TCHAR letter;
    LPCTSTR skin;
};
// Indexed by the VIEW_ values, so the rows must stay in the order of that enum. The letter is the
// one used for panes and for GetCurBoxPtr.
const FolderView kViews[] = {
    {CSMSDlg::IDC_BTN_EDIT, L'E', QVIDB_EDIT_BOX},    {CSMSDlg::IDC_BTN_INBOX, L'R', QVIDB_INBOX_BOX},
    {CSMSDlg::IDC_BTN_OUTBOX, L'S', QVIDB_OUTBOX_BOX}, {CSMSDlg::IDC_BTN_DRAFT, L'B', QVIDB_DRAFT_BOX},
    {CSMSDlg::IDC_BTN_TRASH, L'U', QVIDB_TRASH_BOX},   {CSMSDlg::IDC_BTN_NOTE, L'N', QVIDB_NOTE_BOX},
};

const DLGITEMTEMPLATEEX kSmsItems[] = {
    {CSMSDlg::IDC_SMS_TITLE, DLGK_STATIC, SS_LEFT | SS_CENTERIMAGE, 0, {12, 0, 1, 1}, L"Messages"},
    {CSMSDlg::IDC_BTN_EDIT, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {25, 8, 56, 56}, L""},
    {CSMSDlg::IDC_BTN_INBOX, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {25, 67, 56, 56}, L""},
    {CSMSDlg::IDC_BTN_OUTBOX, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {25, 125, 56, 56}, L""},
    {CSMSDlg::IDC_BTN_DRAFT, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {25, 185, 56, 56}, L""},
    {CSMSDlg::IDC_BTN_TRASH, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {25, 244, 56, 56}, L""},
    {CSMSDlg::IDC_BTN_NOTE, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {25, 305, 56, 56}, L""},
};
const DLGTEMPLATEEX kSmsDlg = {CSMSDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 564, 411}, L"", L"Arial", 9, FALSE,
                               kSmsItems, std::size(kSmsItems)};
UI_REGISTER_DIALOG(kSmsDlg);

// The SMS group's events that the page takes, with the sizes of their data.
const CModulePage::DeviceEvent kSmsEvents[] = {
    {RZ_WMS_EVENT_SEND_RESULT, RZ_EVENT_SIZE_U32},
    {RZ_WMS_EVENT_MSG_ARRIVED, sizeof(SSmsArrivedType)},
    {RZ_WMS_EVENT_MSG_ARRIVED_EX, sizeof(SSmsArrivedType)},
    {RZ_WMS_EVENT_MEM_FULL, RZ_EVENT_SIZE_U32},
};
// The table gives the data size for each event, so the relay knows how much to copy before the
// library's buffer goes away.
CModulePage::CDeviceRelay g_smsRelay(kSmsEvents, LOG_MOD_SMS);

// Library thread: only copies and posts.
void SmsCallback(uint32_t dwEventId, void* pData)
{
    g_smsRelay.Relay(dwEventId, pData);
}

const CModulePage::Observer kSmsObserver = {MODULE_SMS, LOG_MOD_SMS, &ApiSMSRegisterObserver,
                                            &ApiSMSUnRegisterObserver, &SmsCallback, &g_smsRelay, L"SMS"};

// BUSY_NONE and unknown reasons give nullptr, which GetCloseRefusal passes on as no refusal.
LPCTSTR BusyText(CSMSDlg::BusyReason reason)
{
    switch (reason) {
    case CSMSDlg::BUSY_MANAGER_TRANSFER: return QVIDS_ADRBK_ERROR_TRANING;
    case CSMSDlg::BUSY_SENDING: return QVIDS_NOTIFY_SMS_SENDING;
    case CSMSDlg::BUSY_OPERATING: return QVIDS_SMS_OPERATING;
    case CSMSDlg::BUSY_EXPORTING: return QVIDS_NOTIFY_SMS_EXPORTING;
    case CSMSDlg::BUSY_IMPORTING: return QVIDS_NOTIFY_SMS_INPORTING;
    default: return nullptr;
    }
}

}  // namespace

CSMSDlg* g_pSMSDlg = nullptr;

// The folder buttons are taken as one id range, 18169 to 18174, which works because the six ids
// are consecutive; a new button id must stay inside the range.
BEGIN_MESSAGE_MAP(CSMSDlg, CModulePage)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_CONTROL_RANGE(BN_CLICKED, CSMSDlg::IDC_BTN_EDIT, CSMSDlg::IDC_BTN_OUTBOX, OnFolderButton)
    ON_MESSAGE(WM_LIST_COUNT_CHANGED, OnListCountChanged)
    ON_MESSAGE(WM_SMS_DETAIL_HIDE, OnDetailHide)
    ON_MESSAGE(WM_SMS_SHOW_DETAIL, OnShowDetail)
    ON_MESSAGE(WM_SMS_DETAIL_DELETE, OnDetailDelete)
    ON_MESSAGE(WM_SMS_SAVE, OnPassSave)
    ON_MESSAGE(WM_SMS_SENT, OnPassSent)
    ON_MESSAGE(WM_SMS_DELETE_DRAFT, OnPassDeleteDraft)
    ON_MESSAGE(WM_SMS_EXPORT_SIM, OnPassExportSim)
    ON_MESSAGE(WM_NETCARDDISABLE, OnPassCardDisable)
    ON_MESSAGE(WM_SENDSMS, OnSendSMS)
    ON_MESSAGE(WM_SMS_FORWARD, OnForward)
    ON_MESSAGE(WM_SMS_EDIT_DRAFT, OnEditDraft)
    ON_MESSAGE(WM_SMS_STORE_RESULT, OnPassStoreResult)
    ON_MESSAGE(WM_SMS_SEND_RESULT, OnPassSendResult)
    ON_MESSAGE(WM_BEFORESWITCH, OnPassBeforeSwitch)
    ON_MESSAGE(WM_MODULE_ACTIVATE, OnPageActivate)
    ON_MESSAGE(WM_SMS_MANAGE, OnSMSManage)
    ON_MESSAGE(WM_SMS_STORE_READY, OnStoreReady)
    ON_MESSAGE(WM_SMS_IMPORT_SIM, OnImportSim)
    ON_MESSAGE(WM_SMS_THREAD_EXIT, OnListThreadExit)
    ON_MESSAGE(WM_SMS_MSG_ARRIVED, OnMsgArrived)
    ON_MESSAGE(WM_SMS_READ_DONE, OnReadDone)
    ON_MESSAGE(WM_SMS_MEM_FULL, OnMemFull)
    ON_MESSAGE(WM_CALL_INCOMING, OnCallIncoming)
    ON_MESSAGE(WM_CALL_RING_STOP, OnCallRingStop)
    ON_MESSAGE(WM_NOTIFIER_OK, OnNotifierOk)
    ON_MESSAGE(WM_NOTIFIER_CANCEL, OnNotifierCancel)
END_MESSAGE_MAP()

CSMSDlg::CSMSDlg(CWnd* pMainWnd)
    : CModulePage(IDD, pMainWnd, kPageBack, IDC_SMS_TITLE, &kSmsObserver), m_dlgEdit(this), m_dlgDetail(this)
{
    g_pSMSDlg = this;
}

// The pointer is cleared only when it still names this object, so destroying an older page does
// not unhook a newer one.
CSMSDlg::~CSMSDlg()
{
    if (g_pSMSDlg == this)
        g_pSMSDlg = nullptr;
}

int CSMSDlg::OnCreate(LPCREATESTRUCT)
{
    CResMgr* res = CResMgr::Instance();
    // Returning -1 makes the window creation fail, so the later steps can rely on both pictures
    // being loaded.
    if (!res->GetBitmap(QVIDB_SMS_LEFT_BKG, m_bmpLeftBkg) || !res->GetBitmap(QVIDB_SMS_BOX_TITLE, m_bmpBoxTitle)) {
        WriteLog(LOG_MOD_SMS, LOG_ERROR, CString(L"CSMSDlg -> the page's pictures are missing"), __FILE__, __LINE__);
        return -1;
    }
    BITMAP left{};
    BITMAP title{};
    m_bmpLeftBkg.GetBitmap(&left);
    m_bmpBoxTitle.GetBitmap(&title);
    m_rcBkg.SetRect(0, 0, left.bmWidth, left.bmHeight);
    // The title strip starts 2 pixels right of the left picture and is one image high: a strip 280
    // pixels high gives a title of 280 / 7 = 40.
    m_rcTitle.SetRect(left.bmWidth + 2, 0, left.bmWidth + 2 + title.bmWidth, title.bmHeight / kTitleImages);
    m_fontCount.CreateFont(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, _T("Microsoft Sans Serif"));
    return 0;
}

BOOL CSMSDlg::OnInitDialog()
{
    CModulePage::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    // The title static is hidden because OnPaint draws the title picture and the counter itself.
    if (CWnd* title = GetDlgItem(IDC_SMS_TITLE))
        title->ShowWindow(SW_HIDE);
    m_bImportSimPending = FALSE;
    m_bSimReadyPending = FALSE;
    m_bNvReadyPending = FALSE;
    // All three panes must exist before the moves and the first ClickView below, which use their
    // windows. The first failure skips the remaining panes and ends the dialog.
    if (!m_dlgList.Create(CSMSList::IDD, this) || !CreateEditor() || !CreateDetail()) {
        WriteLog(LOG_MOD_SMS, LOG_ERROR, CString(L"CSMSDlg -> a pane could not be created"), __FILE__, __LINE__);
        ResMessageBox(nullptr, QVIDS_CREATECHILD_ERR, QVIDS_PRODUCT_NAME, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        EndDialog(-1);
        return FALSE;
    }
    // The panes share the area under the title strip, down to the fixed bottom edge, so exactly
    // one should be visible.
    m_rcPane.SetRect(m_rcTitle.left, m_rcTitle.bottom, m_rcTitle.right, kPaneBottom);
    m_dlgList.MoveWindow(&m_rcPane);
    m_dlgEdit.MoveWindow(&m_rcPane);
    m_dlgDetail.MoveWindow(&m_rcPane);
    // SetListPostDelay may have been called before the list had a window; the remembered choice is
    // applied now.
    m_dlgList.SetPostDelay(m_bListPostDelay ? kListPostDelayMs : 0);

    for (int v = 0; v < VIEW_COUNT; ++v) {
        m_btnViews[v].SubclassDlgItem(kViews[v].id, this);
        CRect rc;
        m_btnViews[v].GetWindowRect(&rc);
        ScreenToClient(&rc);
        // The skin gets the button's place in page coordinates, hence the conversion from screen
        // coordinates.
        const POINT pos{rc.left, rc.top};
        m_btnViews[v].SetSkin(kViews[v].skin, &pos, FALSE);
    }

    // A failed start is only logged; the page goes on without the pop-up thread.
    if (!m_NotifyThread.Start(GetSafeHwnd(), CNotifyThread::kModeMessage))
        WriteLog(LOG_MOD_SMS, LOG_ERROR, CString(L"CSMSDlg -> the pop-up thread did not start"), __FILE__, __LINE__);
    m_dlgList.ShowWindow(SW_SHOW);
    m_chCurPane = L'R';
    // The view is still VIEW_NONE here, so this takes the full switch: it marks the inbox button,
    // shows its list and gives it the focus.
    ClickView(VIEW_INBOX);
    if (CWnd* app = AfxGetMainWnd())
        m_NotifyThread.SetNotifyWnd(app->GetSafeHwnd());
    // FALSE tells the dialog manager to leave the focus where the folder switch has put it.
    return FALSE;
}

void CSMSDlg::OnDestroy()
{
    // The thread was started with this window's handle, so it is stopped while the window still
    // exists.
    m_NotifyThread.Stop();
    m_WaveMidi.Stop();
    CModulePage::OnDestroy();
}

void CSMSDlg::SetListPostDelay(BOOL delay)
{
    m_bListPostDelay = delay;
    if (m_dlgList.GetSafeHwnd() != nullptr)
        m_dlgList.SetPostDelay(delay ? kListPostDelayMs : 0);
}

// The first match wins, so the order of the tests is the order of priority. With m_busy at
// BUSY_EXPORTING and m_bBusy set, the answer is the operating text, not the exporting one.
LPCTSTR CSMSDlg::GetCloseRefusal() const
{
    // Storage manager transfer and sending first; then the lists' own work. A run that is
    // being cancelled still waits for its last part.
    if (m_busy == BUSY_MANAGER_TRANSFER)
        return BusyText(m_busy);
    if (!IsEditorFree())
        return BusyText(BUSY_SENDING);
    if (m_bBusy)
        return BusyText(BUSY_OPERATING);
    if (m_dlgList.GetSafeHwnd() != nullptr && m_dlgList.m_chState == L'E')
        return BusyText(BUSY_EXPORTING);
    if (m_dlgList.GetSafeHwnd() != nullptr && m_dlgList.m_chState == L'I')
        return BusyText(BUSY_IMPORTING);
    // Reached when no live check matched: reports whatever reason SetPaneBusy left, or nullptr for
    // BUSY_NONE.
    return BusyText(m_busy);
}

void CSMSDlg::StopProgress()
{
    // Counted even when the list has no window, so the counter tells of requests, not of transfers
    // stopped.
    ++m_nStopProgress;
    if (m_dlgList.GetSafeHwnd() != nullptr)
        m_dlgList.StopProgress();
}

LRESULT CSMSDlg::OnSMSManage(WPARAM, LPARAM)
{
    return 0;
}


// ------------------------------------------------------------------ the page's look and panes

void CSMSDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bmpLeftBkg);
    dc.BitBlt(m_rcBkg.left, m_rcBkg.top, m_rcBkg.Width(), m_rcBkg.Height(), &mem, 0, 0, SRCCOPY);
    mem.SelectObject(&m_bmpBoxTitle);
    // A view outside the table takes the last image, number 6. With a title 40 pixels high,
    // VIEW_OUTBOX (2) is copied from source row 80 and VIEW_NONE from row 240.
    const int image = m_nCurView >= 0 && m_nCurView < VIEW_COUNT ? m_nCurView : kTitleImages - 1;
    dc.BitBlt(m_rcTitle.left, m_rcTitle.top, m_rcTitle.Width(), m_rcTitle.Height(), &mem, 0,
              m_rcTitle.Height() * image, SRCCOPY);
    // The original bitmap goes back in before the memory DC is destroyed, so that neither page
    // picture stays selected in it.
    mem.SelectObject(old);
    if (m_nCurView != VIEW_NONE) {
        CString text = GetCountText();
        CRect rc = m_rcTitle;
        rc.right -= 20;
        CFont* oldFont = dc.SelectObject(&m_fontCount);
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(text, &rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        dc.SelectObject(oldFont);
    }
}

// The composer supplies its own title text; a folder gives its list's item count, such as "12 /
// 1000". The 1000 is fixed text and no limit is enforced here. Without a view or a list window the
// result is empty.
CString CSMSDlg::GetCountText()
{
    CString text;
    if (m_nCurView == VIEW_EDIT)
        return m_dlgEdit.GetSafeHwnd() != nullptr ? m_dlgEdit.GetEditTitle() : text;
    if (m_nCurView < VIEW_EDIT || m_nCurView >= VIEW_COUNT || m_dlgList.GetSafeHwnd() == nullptr)
        return text;
    if (CListCtrlDrawHead* list = m_dlgList.GetCurBoxPtr(kViews[m_nCurView].letter))
        text.Format(_T("%d / 1000"), list->GetItemCount());
    return text;
}

void CSMSDlg::InvalidateTitle()
{
    if (GetSafeHwnd() != nullptr)
        InvalidateRect(&m_rcTitle, FALSE);
}

// Button ids and view numbers run in different orders (inbox is id 18173 but view 1), so the id is
// looked up in the table rather than computed.
void CSMSDlg::OnFolderButton(UINT id)
{
    for (int v = 0; v < VIEW_COUNT; ++v)
        if (kViews[v].id == static_cast<int>(id))
            ClickView(v);
}

// A view other than the current one gets the full switch. After the detail pane the current view
// is VIEW_NONE, so any folder button then counts as a change and brings the lists back.
void CSMSDlg::ClickView(int view)
{
    if (view != m_nCurView) {
        MarkView(m_nCurView, FALSE);
        MarkView(view, TRUE);
        m_nCurView = view;
        if (view == VIEW_EDIT)
            SwitchToEditor();
        else
            SwitchToFolder(kViews[view].letter);
        // Comes after m_nCurView is set, because the repaint takes both the picture and the
        // counter from it.
        InvalidateTitle();
        return;
    }
    // The same button again: inbox and outbox refresh; the others only take the focus.
    if (view == VIEW_INBOX || view == VIEW_OUTBOX) {
        SwitchToFolder(kViews[view].letter);
    } else if (view == VIEW_EDIT) {
        FocusEditor();
    } else {
        if (CListCtrlDrawHead* list = m_dlgList.GetCurBoxPtr(kViews[view].letter))
            list->SetFocus();
    }
}

// VIEW_NONE and other values outside the table are ignored, so ClickView can unmark the old view
// without testing it first.
void CSMSDlg::MarkView(int view, BOOL checked)
{
    if (view < 0 || view >= VIEW_COUNT)
        return;
    m_btnViews[view].m_bChecked = checked ? 1 : 0;
    if (m_btnViews[view].GetSafeHwnd() != nullptr)
        m_btnViews[view].Invalidate(FALSE);
}

// For a folder this hides just its list control, not the surrounding list pane; callers hide
// m_dlgList themselves when leaving the folders. It reads m_chCurPane, so it must run before the
// letter is changed.
void CSMSDlg::HideCurrentPane()
{
    if (m_chCurPane == L'E') {
        ShowEditor(FALSE);
        return;
    }
    if (m_chCurPane == L'C') {
        ShowDetail(FALSE);
        return;
    }
    if (CListCtrlDrawHead* list = m_dlgList.GetCurBoxPtr(m_chCurPane))
        list->ShowWindow(SW_HIDE);
}

void CSMSDlg::SwitchToFolder(TCHAR letter)
{
    HideCurrentPane();
    // Composer and detail pane replace the whole list pane, so it has to be shown again when
    // coming from them. The test needs the old letter, which is overwritten at the end.
    if (m_chCurPane == L'E' || m_chCurPane == L'C')
        m_dlgList.ShowWindow(SW_SHOW);
    // Every other folder's list stays hidden.
    for (const FolderView& v : kViews)
        if (v.letter != letter)
            if (CListCtrlDrawHead* other = m_dlgList.GetCurBoxPtr(v.letter))
                other->ShowWindow(SW_HIDE);
    if (CListCtrlDrawHead* list = m_dlgList.GetCurBoxPtr(letter)) {
        list->ShowWindow(SW_SHOW);
        list->SetFocus();
    }
    // Emptied before it is copied to the text box below, so the message text of the previous
    // folder does not remain on show.
    m_dlgList.m_strContent.Empty();
    m_dlgList.ShowFolderButtons(letter);
    if (m_dlgList.m_editContent.GetSafeHwnd() != nullptr) {
        m_dlgList.m_editContent.ShowWindow(SW_SHOW);
        m_dlgList.m_editContent.SetWindowText(m_dlgList.m_strContent);
    }
    // Parts still gathered in the list are inserted now, and the count is set to zero so that the
    // next switch does not insert them again.
    if (m_dlgList.GetPartCount() != 0) {
        m_dlgList.InsertGatheredParts(m_dlgList.GetPartCount());
        m_dlgList.m_nPartCount = 0;
    }
    m_chCurPane = letter;
    // The list pane keeps its own copy of the letter; both must name the same folder.
    m_dlgList.m_chBox = letter;
}

// The old pane is hidden while m_chCurPane still names it, and the focus is set last, once the
// composer is visible.
void CSMSDlg::SwitchToEditor()
{
    HideCurrentPane();
    m_dlgList.ShowWindow(SW_HIDE);
    ShowEditor(TRUE);
    m_chCurPane = L'E';
    FocusEditor();
}

// A plain flag, not a counter: one call with FALSE ends the busy state however many calls with
// TRUE came before. The card status is told too, so it changes together with the page.
void CSMSDlg::SetBusy(BOOL busy)
{
    m_bBusy = busy;
    CNetCardStatus& card = CNetCardStatus::Instance();
    if (busy) {
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        EnableControls(FALSE);
        card.SetSMSRecBusy();
    } else {
        EnableControls(TRUE);
        card.SetSMSRecIdle();
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    }
}

// Disabling a pane's window also keeps mouse and keyboard input from its child controls, so they
// need no calls of their own. Windows not yet created are skipped.
void CSMSDlg::EnableControls(BOOL enable)
{
    for (CRadioButtonEx& b : m_btnViews)
        if (b.GetSafeHwnd() != nullptr)
            b.EnableWindow(enable);
    if (m_dlgList.GetSafeHwnd() != nullptr)
        m_dlgList.EnableWindow(enable);
    if (m_dlgEdit.GetSafeHwnd() != nullptr)
        m_dlgEdit.EnableWindow(enable);
    if (m_dlgDetail.GetSafeHwnd() != nullptr)
        m_dlgDetail.EnableWindow(enable);
}

// Windows asks for the cursor again on mouse moves; answering TRUE here keeps the wait cursor that
// SetBusy has set.
BOOL CSMSDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_bBusy) {
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        return TRUE;
    }
    return CModulePage::OnSetCursor(pWnd, nHitTest, message);
}

// The message values are not used: the counter is read afresh from the list when the title is
// painted.
LRESULT CSMSDlg::OnListCountChanged(WPARAM, LPARAM)
{
    InvalidateTitle();
    return 0;
}

// wParam is the letter of the folder to return to. Going through ClickView restores the button
// mark and the counter along with the list; any other letter leaves the detail pane as it is.
LRESULT CSMSDlg::OnDetailHide(WPARAM wParam, LPARAM)
{
    switch (static_cast<TCHAR>(wParam)) {
    case L'N': ClickView(VIEW_NOTE); break;
    case L'R': ClickView(VIEW_INBOX); break;
    case L'S': ClickView(VIEW_OUTBOX); break;
    default: break;
    }
    return 0;
}

// wParam owns a heap record. A successful post hands it on to the list; otherwise it is deleted
// here, so the sender must not touch it after this message.
LRESULT CSMSDlg::OnDetailDelete(WPARAM wParam, LPARAM)
{
    if (m_dlgList.GetSafeHwnd() == nullptr || !m_dlgList.PostMessage(WM_LIST_DEL, wParam, 0))
        delete reinterpret_cast<CSMSRecord*>(wParam);
    return 0;
}

// The record in wParam follows the same ownership rule as in OnDetailDelete, and lParam travels on
// unchanged.
LRESULT CSMSDlg::OnPassSave(WPARAM wParam, LPARAM lParam)
{
    if (m_dlgList.GetSafeHwnd() == nullptr || !m_dlgList.PostMessage(WM_SMS_SAVE, wParam, lParam))
        delete reinterpret_cast<CSMSRecord*>(wParam);
    return 0;
}

// The record passes to the list or is freed here.
LRESULT CSMSDlg::OnPassSent(WPARAM wParam, LPARAM)
{
    if (m_dlgList.GetSafeHwnd() == nullptr || !m_dlgList.PostMessage(WM_SMS_SENT, wParam, 0))
        delete reinterpret_cast<CSMSRecord*>(wParam);
    return 0;
}

// Nothing is posted while the list has no window.
LRESULT CSMSDlg::OnPassDeleteDraft(WPARAM wParam, LPARAM)
{
    if (m_dlgList.GetSafeHwnd() != nullptr)
        m_dlgList.PostMessage(WM_SMS_DELETE_DRAFT, wParam, 0);
    return 0;
}

LRESULT CSMSDlg::OnPassExportSim(WPARAM wParam, LPARAM lParam)
{
    if (m_dlgList.GetSafeHwnd() != nullptr)
        m_dlgList.PostMessage(WM_SMS_EXPORT_SIM, wParam, lParam);
    return 0;
}

// The page takes the card state first, then composer and list. They are sent to, not posted, so
// both have handled the change when this returns.
LRESULT CSMSDlg::OnPassCardDisable(WPARAM wParam, LPARAM lParam)
{
    OnCardState(wParam, lParam);
    if (m_dlgEdit.GetSafeHwnd() != nullptr)
        m_dlgEdit.SendMessage(WM_NETCARDDISABLE, wParam, lParam);
    if (m_dlgList.GetSafeHwnd() != nullptr)
        m_dlgList.SendMessage(WM_NETCARDDISABLE, wParam, lParam);
    return 0;
}
