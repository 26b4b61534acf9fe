/*
 * Lets the user choose between copying and moving, and leaves the choice in m_nMode, which stays
 * readable after the dialog has closed. The layout is a template held in code; setup then loads
 * the texts for the dialog number and puts the SIM's name into the two explanations. Data exchange
 * links the radio pair to m_nMode in both directions, and OK closes the dialog only with a mode
 * chosen.
 */
#include "addressbook/SelSIMOutModelDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"

#include <iterator>

namespace {

constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
const DLGITEMTEMPLATEEX kItems[] = {
    {CSelSIMOutModelDlg::IDC_MODE_COPY, DLGK_BUTTON, kRadio | WS_GROUP, 0, {16, 12, 300, 20}, L"Copy"},
    {CSelSIMOutModelDlg::IDC_MODE_COPY_TEXT, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {36, 34, 280, 32}, L""},
    {CSelSIMOutModelDlg::IDC_MODE_MOVE, DLGK_BUTTON, kRadio, 0, {16, 72, 300, 20}, L"Move"},
    {CSelSIMOutModelDlg::IDC_MODE_MOVE_TEXT, DLGK_STATIC, SS_LEFT | SS_NOPREFIX, 0, {36, 94, 280, 32}, L""},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, {80, 138, 80, 26}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {172, 138, 80, 26}, L"Cancel"},
};
const DLGTEMPLATEEX kDlg = {CSelSIMOutModelDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                            {0, 0, 332, 176}, L"", L"Arial", 9, FALSE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

CSelSIMOutModelDlg::CSelSIMOutModelDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CSelSIMOutModelDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // The value is the position in the radio group that WS_GROUP opens at the copy button: 0 for
    // copy, 1 for move, -1 with neither checked. Swapping the buttons in kItems would swap the
    // meaning of m_nMode.
    DDX_Radio(pDX, IDC_MODE_COPY, m_nMode);
}

BOOL CSelSIMOutModelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr* res = CResMgr::Instance();
    res->SetDlgTexts(this, IDD);
    res->FormatDlgItemText(this, IDC_MODE_COPY_TEXT, QVIDS_SIM_NAME);
    res->FormatDlgItemText(this, IDC_MODE_MOVE_TEXT, QVIDS_SIM_NAME);
    return TRUE;
}

void CSelSIMOutModelDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_nMode < 0) {
        ResMessageBox(m_hWnd, QVIDS_ADDR_ERROR_NOSELMODEL, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        return;
    }
    EndDialog(IDOK);
}
