/*
 * Asks how to quit and keeps the answer in m_nChoice, which the caller reads through IsShutDown
 * after DoModal. The two quit buttons and the letter keys meet in the same handlers, which store
 * the choice before they end the dialog with IDOK. Cancel leaves m_nChoice at 0, so IsShutDown
 * stays FALSE on that way out.
 */
#include "mainfram/DlgQuitConfirmation.h"

#include "ResMgr/ResMgr.h"

#include <iterator>

namespace {

// Pixels of the client area.
const DLGITEMTEMPLATEEX kQuitItems[] = {
    {CDlgQuitConfirmation::IDC_QUIT_APP, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0,
     {64, 84, 120, 28}, L"&Quit program"},
    {CDlgQuitConfirmation::IDC_QUIT_SHUTDOWN, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {192, 84, 120, 28},
     L"&Shut down device"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {320, 84, 120, 28}, L"&Cancel"},
    {CDlgQuitConfirmation::IDC_QUIT_ICON, DLGK_STATIC, SS_ICON, 0, {18, 18, 32, 32}, nullptr},
    {CDlgQuitConfirmation::IDC_QUIT_TEXT, DLGK_STATIC, SS_LEFT, 0, {64, 18, 376, 54},
     L"Quit the program only, or also shut the device down?"},
};
const DLGTEMPLATEEX kQuitDlg = {CDlgQuitConfirmation::IDD,
                                DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                                {0, 0, 448, 128}, L"Quit", L"Arial", 9, FALSE, kQuitItems, std::size(kQuitItems)};
UI_REGISTER_DIALOG(kQuitDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CDlgQuitConfirmation, CDialog)
    ON_BN_CLICKED(IDC_QUIT_APP, OnBtnQuitApp)
    ON_BN_CLICKED(IDC_QUIT_SHUTDOWN, OnBtnShutDown)
END_MESSAGE_MAP()

CDlgQuitConfirmation::CDlgQuitConfirmation(CWnd* pParent) : CDialog(IDD, pParent) {}

CDlgQuitConfirmation::~CDlgQuitConfirmation() = default;

BOOL CDlgQuitConfirmation::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    const CWinApp* app = AfxGetApp();
    HICON icon = app != nullptr ? app->LoadIcon(IDI_QUIT_ICON) : ::LoadIcon(nullptr, IDI_QUESTION);
    if (CWnd* picture = GetDlgItem(IDC_QUIT_ICON))
        picture->SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon));
    // The keys work from the start: the focus is placed here, not left to the first show.
    GotoDlgCtrl(GetDlgItem(IDC_QUIT_APP));
    // FALSE tells the dialog manager that the focus has been set here; TRUE would let it choose
    // the control itself.
    return FALSE;
}

// Sees key presses before the focused button does, so Q, S and C work without Alt. WM_KEYDOWN
// carries a key code and not a character: a test for 'c' (0x63) would answer to keypad 3. Alt with
// a letter comes as WM_SYSKEYDOWN and is left to the base class.
BOOL CDlgQuitConfirmation::PreTranslateMessage(MSG* pMsg)
{
    // Letters only: the codes of the lower-case letters are those of function and keypad keys.
    if (pMsg != nullptr && pMsg->message == WM_KEYDOWN) {
        switch (pMsg->wParam) {
        case 'Q':
            OnBtnQuitApp();
            break;
        case 'S':
            OnBtnShutDown();
            break;
        case 'C':
            OnCancel();
            break;
        default:
            break;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CDlgQuitConfirmation::OnBtnQuitApp()
{
    m_nChoice = 0;
    CDialog::OnOK();
}

void CDlgQuitConfirmation::OnBtnShutDown()
{
    m_nChoice = 1;
    CDialog::OnOK();
}

void CDlgQuitConfirmation::OnCancel()
{
    CDialog::OnCancel();
}
