/*
 * Shows the About box from a dialog template built here and fills it in OnInitDialog: resource
 * texts first, then the icon, the link's look and the values from the configuration file. A
 * configured address is tested with IsLinkAddress before it is displayed, and the label's text is
 * tested again on a click before it reaches the shell. ShowAboutDialog runs the box modally and
 * returns when it closes.
 */
#include "mainfram/AboutDlg.h"

#include "ResMgr/ResMgr.h"
#include "common/IniData.h"
#include "common/SysInfo.h"
#include "util/WriteLog.h"

#include <cwctype>
#include <iterator>

namespace {

const DLGITEMTEMPLATEEX kItems[] = {
    {CAboutDlg::IDC_ICON, DLGK_STATIC, SS_ICON, 0, {20, 20, 32, 32}, nullptr},
    {CAboutDlg::IDC_PRODUCT, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {72, 20, 300, 20}, L""},
    {CAboutDlg::IDC_WELCOME, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {72, 44, 300, 20}, L""},
    {CAboutDlg::IDC_VERSION, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {72, 76, 300, 18}, L""},
    {CAboutDlg::IDC_COPYRIGHT, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {72, 98, 300, 18}, L""},
    {CAboutDlg::IDC_RIGHTS, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {72, 120, 300, 36}, L""},
    {CAboutDlg::IDC_SITE_LABEL, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {72, 166, 76, 18}, L""},
    {CAboutDlg::IDC_LINK, DLGK_STATIC, SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0, {150, 166, 222, 18}, L""},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {286, 200, 86, 26}, L"OK"},
};
const DLGTEMPLATEEX kDlg = {CAboutDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                            {0, 0, 392, 240}, L"About", nullptr, 0, FALSE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

// A web address with a host: "http:///usr/bin/x" (a path behind a bare scheme) is none.
BOOL IsLinkAddress(const CString& target)
{
    if (!CIniData::IsWebAddress(target))
        return FALSE;
    const int host = target.Find(_T("://")) + 3;
    return host < target.GetLength() && iswalnum(static_cast<wint_t>(target[host]));
}

}  // namespace

BEGIN_MESSAGE_MAP(CAboutLink, CStaticEx)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CAboutLink::OnLButtonDown(UINT flags, CPoint point)
{
    // Without SS_NOTIFY the label is plain text and a click opens nothing.
    if ((GetStyle() & SS_NOTIFY) == 0) {
        CStatic::OnLButtonDown(flags, point);
        return;
    }
    // The text is read at click time, so what gets tested is the label's current content.
    CString text;
    GetWindowText(text);
    const CString target = LinkTarget(text);
    // Only a web address goes to the shell: a path or another scheme would run or open
    // something else than a page.
    if (IsLinkAddress(target))
        ::ShellExecute(m_hWnd, _T("open"), target, nullptr, nullptr, SW_SHOWNORMAL);
    else
        WriteLog(LOG_MOD_GENERAL, LOG_WARN, CString(_T("CAboutDlg: the link is no web address, not opened")), __FILE__,
                 __LINE__);
    CStatic::OnLButtonDown(flags, point);
}

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD, parent) {}

CAboutDlg::~CAboutDlg()
{
    // An icon from LoadIcon is shared and must not be destroyed; only the one loaded from the file
    // is ours.
    if (m_bOwnIcon && m_hIcon != nullptr)
        ::DestroyIcon(m_hIcon);
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Binds the member to the label's window, which the link's styling in OnInitDialog depends on.
    DDX_Control(pDX, IDC_LINK, m_staticLink);
}

BOOL CAboutDlg::OnInitDialog()
{
    // The base call runs DoDataExchange; before it m_staticLink has no window.
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);

    CString text;
    SetDlgItemText(IDC_PRODUCT, res->GetString(text, QVIDS_PRODUCT_NAME));

    // The program's icon; outside the program (no icon registered) the icon file beside it.
    m_hIcon = ::LoadIcon(nullptr, MAKEINTRESOURCE(IDI_PROGRAM));
    if (m_hIcon == nullptr) {
        m_hIcon = static_cast<HICON>(
            ::LoadImage(nullptr, CSysInfo::GetAppDir() + _T("nKDM.ico"), IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
        m_bOwnIcon = m_hIcon != nullptr;
    }
    if (m_hIcon != nullptr)
        reinterpret_cast<CStatic*>(GetDlgItem(IDC_ICON))->SetIcon(m_hIcon);

    m_staticLink.SetTextColor(RGB(0, 0, 255));
    m_staticLink.SetNotify(TRUE);
    m_staticLink.SetUnderline(TRUE);
    m_staticLink.SetLinkCursor(::LoadCursor(nullptr, IDC_HAND));

    CIniData config;
    // If Init fails or a value is empty, the welcome and link labels keep the texts they already
    // have.
    if (config.Init(_T("SysConfig.dat"))) {
        CString value;
        if (config.GetAboutWelcomeText(value) && !value.IsEmpty())
            SetDlgItemText(IDC_WELCOME, value);
        // The welcome text must not linger here, or it could be taken for the address.
        value.Empty();
        if (config.GetAboutLinkSite(value) && !value.IsEmpty()) {
            // An address the link would refuse to open is not offered.
            if (IsLinkAddress(CStaticEx::LinkTarget(value)))
                m_staticLink.SetText(value);
            else
                WriteLog(LOG_MOD_GENERAL, LOG_WARN, CString(_T("AboutWin Link Site is no web address, ignored")),
                         __FILE__, __LINE__);
        }
    }
    return TRUE;
}

INT_PTR ShowAboutDialog(CWnd* parent)
{
    CAboutDlg dlg(parent);
    return dlg.DoModal();
}
