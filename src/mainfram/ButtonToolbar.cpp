/*
 * Builds the toolbar band and keeps one page button pressed at a time. OnInitDialog binds the
 * template's buttons, places the page buttons by loaded module, sizes the window to its background
 * picture and then adds the logos, which need that size. A click takes two paths: OnCommand posts
 * it to the main window, and the message map brings a page button to its Select method, which ends
 * in Highlight. m_nHighlighted is the record of the pressed button, so m_bChecked changes go
 * through Highlight and UnselectAll. Logos are heap windows that this class deletes.
 */
#include "mainfram/ButtonToolbar.h"

#include "ResMgr/ResMgr.h"
#include "common/IniData.h"
#include "framework/ModuleCtrl.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

#define TBLOG(level, text) WriteLog(LOG_MOD_GENERAL, level, CString(text), __FILE__, __LINE__)

const DLGITEMTEMPLATEEX kToolbarItems[] = {
    {CButtonToolbar::ID_PAGE_SMS, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {304, 4, 90, 72}, L""},
    {CButtonToolbar::ID_BROWSER, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {118, 4, 90, 72}, L""},
    {CButtonToolbar::ID_CONNECT, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {23, 4, 90, 72}, L""},
    {CButtonToolbar::ID_PAGE_CALLRECORD, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {494, 4, 90, 72}, L""},
    {CButtonToolbar::ID_PAGE_CALL, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {209, 4, 90, 72}, L""},
    {CButtonToolbar::ID_PAGE_ADDRESSBOOK, DLGK_BUTTON, BS_OWNERDRAW | WS_TABSTOP, 0, {399, 4, 90, 72}, L""},
};
const DLGTEMPLATEEX kToolbarDlg = {CButtonToolbar::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 782, 80}, L"", L"Arial", 9,
                                   FALSE, kToolbarItems, std::size(kToolbarItems)};
UI_REGISTER_DIALOG(kToolbarDlg);

constexpr int kLogoRightInset = 109;

}  // namespace

BEGIN_MESSAGE_MAP(CButtonToolbar, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_CONTROL_RANGE(BN_CLICKED, CButtonToolbar::ID_PAGE_CALL, CButtonToolbar::ID_PAGE_CALLRECORD, OnPageButton)
END_MESSAGE_MAP()

CButtonToolbar::CButtonToolbar(CWnd* pParent) : CDialog(IDD, pParent) {}

// OnDestroy empties m_logos, so the loop finds work only when that handler did not run. The
// browser picture is freed here and not in OnDestroy, so the handle outlives the window that shows
// it.
CButtonToolbar::~CButtonToolbar()
{
    for (CBmpEx* logo : m_logos)
        delete logo;
    m_logos.clear();
    if (m_hBrowserLogo != nullptr)
        ::DeleteObject(m_hBrowserLogo);
}

// Packs the shown buttons without gaps: next moves on only for a loaded module. With the second
// module off the result is 209, -1, 304, 399; with all four loaded it is 209, 304, 399, 494, the
// places in the template.
void CButtonToolbar::PageButtonPositions(const BOOL loaded[4], int x[4])
{
    int next = kPageButtonX;
    for (int m = 0; m < 4; ++m) {
        if (loaded[m]) {
            x[m] = next;
            next += kPageButtonStep;
        } else {
            x[m] = -1;
        }
    }
}

BOOL CButtonToolbar::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    m_pParent = GetParent();

    m_btnSms.SubclassDlgItem(ID_PAGE_SMS, this);
    m_btnBrowser.SubclassDlgItem(ID_BROWSER, this);
    m_btnConnect.SubclassDlgItem(ID_CONNECT, this);
    m_btnCallRecord.SubclassDlgItem(ID_PAGE_CALLRECORD, this);
    m_btnCall.SubclassDlgItem(ID_PAGE_CALL, this);
    m_btnAddressbook.SubclassDlgItem(ID_PAGE_ADDRESSBOOK, this);

    const POINT connectPos{23, kButtonY};
    m_btnConnect.SetSkin(QVIDB_TOOLBAR_CONN, &connectPos, TRUE);

    const POINT browserPos{118, kButtonY};
    CIniData cfg;
    CString logoName;
    if (cfg.Init(_T("SysConfig.dat")) && cfg.GetBrowserLogoName(logoName) && !logoName.IsEmpty()) {
        // A name without a slash is taken as a file in the program's folder; one with a slash is
        // used as written. If the picture cannot be loaded the handle stays null and the built-in
        // skin below is used.
        const CString path = logoName.Find(_T('/')) < 0 ? CString(GetProgramFilePath(logoName)) : logoName;
        m_hBrowserLogo = static_cast<HBITMAP>(::LoadImage(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    }
    if (m_hBrowserLogo != nullptr)
        m_btnBrowser.SetSkinBitmap(m_hBrowserLogo, &browserPos, FALSE);
    else
        m_btnBrowser.SetSkin(QVIDB_TOOLBAR_BROW, &browserPos, FALSE);

    // Page buttons side by side in module order; a switched-off module's button is hidden.
    CRadioButtonEx* pages[4] = {&m_btnCall, &m_btnSms, &m_btnAddressbook, &m_btnCallRecord};
    const LPCTSTR skins[4] = {QVIDB_TOOLBAR_CALL, QVIDB_TOOLBAR_SMS, QVIDB_TOOLBAR_ADDR, QVIDB_TOOLBAR_CALLRECORD};
    BOOL loaded[4];
    for (int m = 0; m < 4; ++m) {
        // Each page button gets its skin at the first position here, hidden ones included; the
        // loop after PageButtonPositions then moves the visible ones to their own x.
        const POINT first{kPageButtonX, kButtonY};
        pages[m]->SetSkin(skins[m], &first, FALSE);
        loaded[m] = CModuleCtrl::Instance()->IsModuleLoaded(static_cast<UINT>(m));
    }
    int x[4];
    PageButtonPositions(loaded, x);
    for (int m = 0; m < 4; ++m) {
        if (x[m] >= 0) {
            const POINT pos{x[m], kButtonY};
            pages[m]->SetSkin(skins[m], &pos, FALSE);
        } else {
            pages[m]->ShowWindow(SW_HIDE);
        }
    }

    if (res->GetBitmap(QVIDB_TOOLBAR_BACK, m_bkg)) {
        BITMAP bm{};
        m_bkg.GetBitmap(&bm);
        m_nBkgWidth = bm.bmWidth;
        m_nBkgHeight = bm.bmHeight;
        // The window takes the picture's size before the logos are made, because the default logo
        // below is placed from the client area's edges.
        SetWindowPos(nullptr, 0, 0, m_nBkgWidth, m_nBkgHeight, SWP_NOMOVE | SWP_NOZORDER);
    }

    BmpCfgInfo info;
    // Entries are read from 0 until the configuration has no next one. A logo that cannot be
    // created is skipped without ending the loop, and info is reset so that no value of one entry
    // carries over into the next.
    for (int n = 0; cfg.GetToolbarBmpCfg(n, info); ++n) {
        if (CBmpEx* logo = CBmpEx::CreateFromCfg(info, this))
            m_logos.push_back(logo);
        info = BmpCfgInfo();
    }
    // Without a configured logo, one default picture is centred on a point near the right edge. In
    // a client area of 782 by 80 that point is x 782 - 109 = 673 and y 40.
    if (m_logos.empty()) {
        CRect client;
        GetClientRect(&client);
        BmpCfgInfo def;
        def.strFileName = _T("logo.bmp");
        def.bTransparent = TRUE;
        def.crKey = RGB(255, 255, 255);
        def.x = client.right - kLogoRightInset;
        def.y = client.Height() / 2;
        def.nAnchor = CBmpEx::kAnchorCenter;
        if (CBmpEx* logo = CBmpEx::CreateFromCfg(def, this))
            m_logos.push_back(logo);
    }

    for (CRadioButtonEx* b : {&m_btnSms, &m_btnBrowser, &m_btnConnect, &m_btnCallRecord, &m_btnCall, &m_btnAddressbook})
        b->SetCaptureNotify(TRUE);
    return TRUE;
}

BOOL CButtonToolbar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Posted, so the main window acts after this click has been handled here. lParam goes along
    // unchanged: the main window's OnCommand tells a toolbar button from a menu item by its being
    // non-zero.
    if ((id == ID_CONNECT || (id >= ID_BROWSER && id <= ID_PAGE_CALLRECORD)) && m_pParent != nullptr)
        m_pParent->PostMessage(WM_COMMAND, wParam, lParam);
    return CDialog::OnCommand(wParam, lParam);
}

void CButtonToolbar::OnPageButton(UINT nID)
{
    switch (nID) {
    case ID_PAGE_CALL: SelectCall(); break;
    case ID_PAGE_SMS: SelectSms(); break;
    case ID_PAGE_ADDRESSBOOK: SelectAddressbook(); break;
    case ID_PAGE_CALLRECORD: SelectCallInfo(); break;
    default: break;
    }
}

CRadioButtonEx* CButtonToolbar::ButtonForPage(int page)
{
    switch (page) {
    case HIGHLIGHT_CALL: return &m_btnCall;
    case HIGHLIGHT_SMS: return &m_btnSms;
    case HIGHLIGHT_ADDRESSBOOK: return &m_btnAddressbook;
    case HIGHLIGHT_CALLRECORD: return &m_btnCallRecord;
    default: return nullptr;
    }
}

CRadioButtonEx* CButtonToolbar::GetButton(UINT id)
{
    switch (id) {
    case ID_CONNECT: return &m_btnConnect;
    case ID_BROWSER: return &m_btnBrowser;
    case ID_PAGE_CALL: return &m_btnCall;
    case ID_PAGE_SMS: return &m_btnSms;
    case ID_PAGE_ADDRESSBOOK: return &m_btnAddressbook;
    case ID_PAGE_CALLRECORD: return &m_btnCallRecord;
    default: return nullptr;
    }
}

// A repeated call for the current page returns early and repaints nothing. UnselectAll must run
// before m_nHighlighted changes, since it finds the old button through that field.
void CButtonToolbar::Highlight(int page)
{
    if (page == m_nHighlighted)
        return;
    UnselectAll();
    if (CRadioButtonEx* b = ButtonForPage(page)) {
        b->m_bChecked = 1;
        // The check mark is set even before the button has a window; only the repaint needs one.
        if (b->GetSafeHwnd() != nullptr)
            b->Invalidate(FALSE);
    }
    m_nHighlighted = page;
}

void CButtonToolbar::SelectCall() { Highlight(HIGHLIGHT_CALL); }
void CButtonToolbar::SelectSms() { Highlight(HIGHLIGHT_SMS); }
void CButtonToolbar::SelectAddressbook() { Highlight(HIGHLIGHT_ADDRESSBOOK); }
void CButtonToolbar::SelectCallInfo() { Highlight(HIGHLIGHT_CALLRECORD); }

// Also called by the main window when it goes to the compact view. The reset to HIGHLIGHT_NONE
// lets a later Highlight of the same page take effect.
void CButtonToolbar::UnselectAll()
{
    if (CRadioButtonEx* b = ButtonForPage(m_nHighlighted)) {
        b->m_bChecked = 0;
        if (b->GetSafeHwnd() != nullptr)
            b->Invalidate(FALSE);
    }
    m_nHighlighted = HIGHLIGHT_NONE;
}

// Does nothing before the button has been bound, and IsConnectEnabled answers FALSE then, so a
// connect command is refused that early.
void CButtonToolbar::EnableConnect(BOOL bEnable)
{
    if (m_btnConnect.GetSafeHwnd() == nullptr)
        return;
    m_btnConnect.EnableWindow(bEnable);
    Invalidate(FALSE);
}

BOOL CButtonToolbar::IsConnectEnabled() const
{
    return m_btnConnect.GetSafeHwnd() != nullptr && m_btnConnect.IsWindowEnabled();
}

void CButtonToolbar::SetConnectState(BOOL bConnect)
{
    const POINT pos{23, kButtonY};
    if (bConnect)
        m_btnConnect.SetSkin(QVIDB_TOOLBAR_CONN, &pos, TRUE);
    else
        m_btnConnect.SetSkin(QVIDB_TOOLBAR_DISCONN, &pos, FALSE);
}

BOOL CButtonToolbar::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased, which avoids a flicker before OnPaint draws the picture or
    // the white fill.
    return TRUE;
}

void CButtonToolbar::OnPaint()
{
    CPaintDC dc(this);
    if (m_bkg.GetSafeHandle() == nullptr) {
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        return;
    }
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bkg);
    dc.BitBlt(0, 0, m_nBkgWidth, m_nBkgHeight, &mem, 0, 0, SRCCOPY);
    // The old bitmap goes back into the memory context first, because m_bkg must not stay selected
    // in a context that is being deleted.
    mem.SelectObject(old);
}

void CButtonToolbar::OnDestroy()
{
    for (CBmpEx* logo : m_logos) {
        // Sent and not posted, so the logo's window has dealt with the close before its object is
        // deleted.
        if (logo->GetSafeHwnd() != nullptr)
            logo->SendMessage(WM_CLOSE);
        delete logo;
    }
    m_logos.clear();
    CDialog::OnDestroy();
}
