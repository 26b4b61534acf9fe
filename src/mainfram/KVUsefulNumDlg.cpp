/*
 * Shows one resource picture in a modal dialog that is sized to fit it. OnCreate loads the brush
 * and the picture and measures it, OnInitDialog uses those measures to size the window, and
 * OnPaint draws from the same members. A failed load stops the window's creation, which
 * ShowUsefulNumbersDialog reports to its caller as FALSE.
 */
#include "mainfram/KVUsefulNumDlg.h"

#include "ResMgr/ResMgr.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

constexpr int kButtonW = 86, kButtonH = 26, kMargin = 10;

const DLGITEMTEMPLATEEX kItems[] = {
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {224, 210, kButtonW, kButtonH}, L"OK"},
};
const DLGTEMPLATEEX kDlg = {CKVUsefulNumDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                            {0, 0, 320, 246}, L"Useful numbers", nullptr, 0, FALSE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CKVUsefulNumDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CKVUsefulNumDlg::CKVUsefulNumDlg(CWnd* parent) : CDialog(IDD, parent), m_pictureId(QVIDB_KV_USEFULNUMBER) {}

CKVUsefulNumDlg::~CKVUsefulNumDlg() = default;

int CKVUsefulNumDlg::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialog::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_brush.CreateSolidBrush(kBackColor))
        return -1;
    if (!CResMgr::Instance()->GetBitmap(m_pictureId, m_bitmap)) {
        WriteLog(LOG_MOD_GENERAL, LOG_ERROR, CString(_T("CKVUsefulNumDlg: no useful-numbers picture")), __FILE__,
                 __LINE__);
        // Returning -1 from WM_CREATE ends the creation, so the user never sees an empty dialog.
        return -1;
    }
    BITMAP bm{};
    if (m_bitmap.GetBitmap(&bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return -1;
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    return 0;
}

BOOL CKVUsefulNumDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    // The client takes the picture's size, with the OK button in a row below it.
    const int width = m_nWidth > kButtonW + 2 * kMargin ? m_nWidth : kButtonW + 2 * kMargin;
    // A picture of 400 by 300 gives a client area of 400 by 346, with the button at (304, 310). A
    // narrow picture still gets 106 pixels of width, enough for the button and its margins.
    const int height = m_nHeight + kButtonH + 2 * kMargin;
    CRect client, window;
    GetClientRect(&client);
    GetWindowRect(&window);
    // The frame's share is kept by adding the difference between the wanted and the present client
    // size to the window size.
    SetWindowPos(nullptr, 0, 0, window.Width() + width - client.Width(), window.Height() + height - client.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->MoveWindow(width - kButtonW - kMargin, m_nHeight + kMargin, kButtonW, kButtonH);
    CenterWindow();
    return TRUE;
}

BOOL CKVUsefulNumDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;   // WM_PAINT fills everything
}

void CKVUsefulNumDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The background goes first, as the picture covers only its own part and the button row would
    // otherwise stay unpainted.
    dc.FillRect(&client, &m_brush);
    CDC memDC;
    if (!memDC.CreateCompatibleDC(&dc))
        return;
    CBitmap* old = memDC.SelectObject(&m_bitmap);
    dc.BitBlt(0, 0, m_nWidth, m_nHeight, &memDC, 0, 0, SRCCOPY);
    memDC.SelectObject(old);
}

void CKVUsefulNumDlg::OnOK()
{
    EndDialog(IDOK);
}

BOOL ShowUsefulNumbersDialog(CWnd* parent)
{
    CKVUsefulNumDlg dlg(parent);
    return dlg.DoModal() != -1;
}
