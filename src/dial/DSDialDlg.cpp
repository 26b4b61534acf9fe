/*
 * Shows the progress of a dial-up connection and lets the user retry or cancel it. The dialog
 * subscribes its window to the data service, which reports back in two messages: dial events, with
 * a state and an error, and connection state changes. Those handlers set the status text, turn the
 * Connect button on again after a failure or disconnection, and start a short timer that closes
 * the dialog once connected. The window has to be subscribed before the current state is read, and
 * unsubscribed before it is destroyed.
 */
#include "dial/DSDialDlg.h"

#include "ResMgr/ResMgr.h"
#include "dial/DataService.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <ras/ras.h>

#include <iterator>

namespace {

const DLGITEMTEMPLATEEX kDialItems[] = {
    {CDSDialDlg::IDC_DS_STATUS, DLGK_STATIC, SS_LEFT, 0, {110, 25, 210, 40}, L""},
    {CDSDialDlg::IDC_DS_CONNECT, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {25, 81, 90, 26}, L"Connect"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {231, 81, 90, 26}, L"Cancel"},
    {IDOK, DLGK_BUTTON, BS_PUSHBUTTON, 0, {0, 0, 0, 0}, L"OK", 0, nullptr, TRUE},
};
const DLGTEMPLATEEX kDialDlg = {CDSDialDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                                {0, 0, 340, 120}, L"Connect", L"Arial", 9, FALSE, kDialItems, std::size(kDialItems)};
UI_REGISTER_DIALOG(kDialDlg);

struct StateText {
    DWORD state;
    LPCTSTR id;
};
// Searched from the top by StateTextId, so the order carries no meaning and the first match wins.
const StateText kStateTexts[] = {
    {0, QVIDS_DSS_OPENPORT},
    {1, QVIDS_DSS_PORTOPENED},
    {2, QVIDS_DSS_CONNECTDEVICE},
    {3, QVIDS_DSS_DEVICECONNECTED},
    {4, QVIDS_DSS_ALLDEVICESCONNECTED},
    {5, QVIDS_DSS_AUTHENTICATE},
    {6, QVIDS_DSS_AUTHNOTIFY},
    {7, QVIDS_DSS_AUTHRETRY},
    {8, QVIDS_DSS_AUTHCALLBACK},
    {9, QVIDS_DSS_AUTHCHANGEPASSWORD},
    {10, QVIDS_DSS_AUTHPROJECT},
    {11, QVIDS_DSS_AUTHLINKSPEED},
    {12, QVIDS_DSS_AUTHACK},
    {13, QVIDS_DSS_REAUTHENTICATE},
    {14, QVIDS_DSS_AUTHENTICATED},
    {15, QVIDS_DSS_PREPAREFORCALLBACK},
    {16, QVIDS_DSS_WAITFORMODEMRESET},
    {17, QVIDS_DSS_WAITFORCALLBACK},
    {RAS_START_DIAL, QVIDS_DS_INIT},
    {0x1000, QVIDS_DSS_INTERACTIVE},
    {0x1001, QVIDS_DSS_RETRYAUTHENTICATION},
    {0x1002, QVIDS_DSS_CALLBACKSETBYCALLER},
    {0x1003, QVIDS_DSS_PASSWORDEXPIRED},
    {0x2000, QVIDS_DSS_CONNECTED},
    {0x2001, QVIDS_DSS_DISCONNECTED},
};

void ErrorBox(HWND owner, const CString& text, LPCTSTR captionId) {
    // The text is shown as it stands, never used as a format.
    ::MessageBox(owner, text, CResMgr::Text(captionId), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDSDialDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_DS_CONNECT, OnConnect)
    ON_MESSAGE(WM_DS_DIAL_EVENT, OnRasDialEvent)
    ON_MESSAGE(WM_DS_STATE_CHANGED, OnDSStatusChg)
END_MESSAGE_MAP()

CDSDialDlg::CDSDialDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CDSDialDlg::~CDSDialDlg() = default;

// 0x1002 gives QVIDS_DSS_CALLBACKSETBYCALLER; a state missing from the table, such as 18, gives
// null.
LPCTSTR CDSDialDlg::StateTextId(DWORD state) {
    for (const StateText& t : kStateTexts)
        if (t.state == state) return t.id;
    return nullptr;
}

// Tries the most specific source first: the RAS text, then the system message, then the service's
// own codes, and last a general failure text, so the user gets some message for every code.
CString CDSDialDlg::GetRasErrorText(DWORD error) {
    TCHAR buf[512] = {};
    if (RasGetErrorString(error, buf, 512) == 0 && buf[0] != 0) return buf;
    // Inserts are ignored because no arguments are passed for placeholders such as %1 in a system
    // message.
    DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                            MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, 512, nullptr);
    if (n > 0) return buf;
    // The service's own results of a dial refused before it started.
    if (error == DS_ERR_NOPROFILE) return CResMgr::Text(QVIDS_DS_NOPROFILE);
    if (error == DS_ERR_CREATEPB) return CResMgr::Text(QVIDS_DS_CREATEPB_FAILED);
    return CResMgr::Text(QVIDS_DS_DIAL_FAILED);
}

// Runs from within CDialog::OnInitDialog, so the members are bound to their controls before
// OnInitDialog gives them skins and positions.
void CDSDialDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_DS_CONNECT, m_btnConnect);
    DDX_Control(pDX, IDC_DS_STATUS, m_status);
}

int CDSDialDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CDialog::OnCreate(lpCreateStruct) == -1) return -1;
    // Returning -1 stops the creation of the window, so the dialog does not appear without its
    // background. The size taken here is used later by OnInitDialog and OnPaint.
    if (!CResMgr::Instance()->GetBitmap(QVIDB_CONN_BKG, m_bkg)) return -1;
    BITMAP bm{};
    if (m_bkg.GetBitmap(&bm)) m_bkgSize = CSize(bm.bmWidth, bm.bmHeight);
    return 0;
}

BOOL CDSDialDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    m_status.SetTransparent(TRUE);
    const POINT connPos{25, 81}, cancelPos{231, 81};
    m_btnConnect.SetSkin(QVIDB_CONN_CONN, &connPos, QVIDS_BUTTON_CONN);
    m_btnCancel.SetSkin(QVIDB_CONN_CANCEL, &cancelPos, QVIDS_BUTTON_CANCEL);
    m_status.MoveWindow(110, 25, 210, 40);

    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // Window minus client size is the frame. With a 346x148 window, a 340x120 client and a 345x125
    // bitmap, the new size is 351x153, which makes the client area fit the bitmap exactly.
    SetWindowPos(nullptr, 0, 0, window.Width() - client.Width() + m_bkgSize.cx,
                 window.Height() - client.Height() + m_bkgSize.cy, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();

    // Before any queued dial event can be dispatched to this window.
    CDataService::Instance().AddNotifyWnd(m_hWnd);
    m_bSubscribed = TRUE;
    SetStatus(QVIDS_DS_INIT);
    // Starts disabled on the assumption that a dial is under way; a dial error or a disconnected
    // state enables it.
    m_btnConnect.EnableWindow(FALSE);
    // A dial that ended before this window listened sent its news to nobody here.
    const DWORD state = CDataService::Instance().GetRasOpState();
    if (state == RASOP_Connected || state == RASOP_Dormancy || state == RASOP_Disconnected)
        OnDSStatusChg(state == RASOP_Dormancy ? RASOP_Connected : state, 0);
    return TRUE;
}

void CDSDialDlg::OnPaint() {
    CPaintDC dc(this);
    if (m_bkg.GetSafeHandle() == nullptr) return;
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bkg);
    dc.BitBlt(0, 0, m_bkgSize.cx, m_bkgSize.cy, &mem, 0, 0, SRCCOPY);
    // The bitmap must be deselected before mem is destroyed, so that m_bkg is free to be selected
    // at the next paint.
    mem.SelectObject(old);
}

void CDSDialDlg::OnDestroy() {
    // The flag is set only in OnInitDialog, so a window whose creation failed earlier removes
    // nothing.
    if (m_bSubscribed) CDataService::Instance().RemoveNotifyWnd(m_hWnd);
    m_bSubscribed = FALSE;
    CDialog::OnDestroy();
}

void CDSDialDlg::SetStatus(LPCTSTR textId) { m_status.SetText(CResMgr::Text(textId)); }

CString CDSDialDlg::GetStatusText() const {
    CString s;
    m_status.GetWindowText(s);
    return s;
}

BOOL CDSDialDlg::IsConnectEnabled() const { return m_btnConnect.IsWindowEnabled(); }

// wParam carries the dial state and lParam the error, 0 for none. With an error the failure text
// replaces the state text just set.
LRESULT CDSDialDlg::OnRasDialEvent(WPARAM wParam, LPARAM lParam) {
    SetStatus(StateTextId(static_cast<DWORD>(wParam)));
    if (lParam != 0) ShowDialError(static_cast<DWORD>(lParam));
    return 0;
}

void CDSDialDlg::ShowDialError(DWORD error) {
    SetStatus(QVIDS_DS_DIAL_FAILED);
    ErrorBox(m_hWnd, GetRasErrorText(error), QVIDS_ERROR_PROMPT);
    // Reached only after the message box is closed, so a retry cannot start while the error is
    // still showing.
    m_btnConnect.EnableWindow(TRUE);
}

LRESULT CDSDialDlg::OnDSStatusChg(WPARAM wParam, LPARAM) {
    DWORD state = static_cast<DWORD>(wParam);
    if (state == RASOP_Connected) {
        SetStatus(QVIDS_DS_DIAL_SUCCESS);
        // Closes a moment later, without holding up the thread meanwhile.
        SetTimer(ID_TIMER_CLOSE, kCloseDelayMs, nullptr);
    } else if (state == RASOP_Disconnected) {
        m_btnConnect.EnableWindow(TRUE);
    }
    // The main window is repainted at once to reflect the new state; it is skipped when this
    // dialog is itself the main window.
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != m_hWnd) {
        main->Invalidate();
        main->UpdateWindow();
    }
    return 0;
}

void CDSDialDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != ID_TIMER_CLOSE) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // A window timer repeats until killed, so it is stopped before the dialog ends.
    KillTimer(ID_TIMER_CLOSE);
    EndDialog(IDOK);
}

void CDSDialDlg::OnConnect() {
    // Disabled before dialling, so a second click cannot start another dial.
    m_btnConnect.EnableWindow(FALSE);
    // A refusal comes back as a dial event with its error, shown there.
    CDataService::Instance().Dialer(TRUE);
}

void CDSDialDlg::OnCancel() {
    BeginWaitCursor();
    BOOL cancelled = CDataService::Instance().CancelDial();
    EndWaitCursor();
    if (cancelled) {
        // Ends with IDOK, the same result as a successful connection, so the caller cannot tell
        // the two apart by the return value. When cancelling fails, the dialog stays open.
        EndDialog(IDOK);
        return;
    }
    ErrorBox(m_hWnd, CResMgr::Text(QVIDS_DS_DISCONN_FAILED), QVIDS_CAPTION_ERROR);
}
