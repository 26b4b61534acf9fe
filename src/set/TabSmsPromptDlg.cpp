/*
 * Lets the user choose how a new message is announced: an alert window, a tone, and the file the
 * tone is played from. The tone check governs the path field, Browse and Play, so opening the
 * page, clicking the check and pressing Default all end in EnableToneControls. The check variables
 * are copied from the settings in ReadDataFromFile and back in TakeValues; the path is bound
 * directly to the settings and needs no copy.
 */
#include "set/TabSmsPromptDlg.h"

#include "ResMgr/ResMgr.h"
#include "common/DSDialProfile.h"
#include "common/SysInfo.h"

#include <iterator>

namespace {

const DLGITEMTEMPLATEEX kItems[] = {
    {CTabSmsPromptDlg::IDC_GROUP, DLGK_BUTTON, BS_GROUPBOX, 0, {10, 6, 356, 170}, L"New messages"},
    {CTabSmsPromptDlg::IDC_HAVEWND, DLGK_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 0, {24, 28, 330, 22},
     L"Show an alert window"},
    {CTabSmsPromptDlg::IDC_HAVEVOICE, DLGK_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 0, {24, 58, 330, 22},
     L"Play an alert tone:"},
    {CTabSmsPromptDlg::IDC_PATH, DLGK_EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, {24, 88, 240, 24}, L""},
    {CTabSmsPromptDlg::IDC_BROWSE, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {272, 87, 82, 26}, L"Browse..."},
    {CTabSmsPromptDlg::IDC_PLAY, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {272, 119, 82, 26}, L"Play"},
    {CTabSmsPromptDlg::IDC_DEFAULT, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {276, 186, 90, 26}, L"Default"},
};
const DLGTEMPLATEEX kDlg = {CTabSmsPromptDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 376, 222}, L"", nullptr, 0,
                            FALSE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CTabSmsPromptDlg, CAlertPageDlg)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_PLAY, OnPlay)
    ON_BN_CLICKED(IDC_HAVEVOICE, OnHaveVoice)
    ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CTabSmsPromptDlg::CTabSmsPromptDlg(CWnd* parent) : CAlertPageDlg(IDD, parent, IDC_PATH, IDC_PLAY) {}

CTabSmsPromptDlg::~CTabSmsPromptDlg() = default;

void CTabSmsPromptDlg::DoDataExchange(CDataExchange* pDX)
{
    CAlertPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_HAVEWND, m_nHaveWnd);
    DDX_Check(pDX, IDC_HAVEVOICE, m_nHaveVoice);
    DDX_Text(pDX, IDC_PATH, m_settings.strVoicePath);
}

BOOL CTabSmsPromptDlg::OnInitDialog()
{
    CAlertPageDlg::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    ReadDataFromFile();
    UpdateData(FALSE);
    // Comes after the read, since m_nHaveVoice holds its initial 1 until then.
    EnableToneControls(m_nHaveVoice != 0);
    return TRUE;
}

void CTabSmsPromptDlg::EnableToneControls(BOOL enable)
{
    for (int id : {IDC_PATH, IDC_BROWSE, IDC_PLAY})
        GetDlgItem(id)->EnableWindow(enable);
}

void CTabSmsPromptDlg::ReadDataFromFile()
{
    if (m_pProfile != nullptr)
        m_settings.Read(*m_pProfile);
    m_nHaveWnd = m_settings.bHaveWnd ? 1 : 0;
    m_nHaveVoice = m_settings.bHaveVoice ? 1 : 0;
}

void CTabSmsPromptDlg::ReadDefault()
{
    m_settings.Default(m_pProfile != nullptr ? m_pProfile->GetAppDir() : CSysInfo::GetAppDir());
    m_nHaveWnd = 1;
    m_nHaveVoice = 1;
}

void CTabSmsPromptDlg::OnHaveVoice()
{
    // A click changes only the control, so m_nHaveVoice must be fetched before it is tested. This
    // also takes the path into m_settings, but nothing is stored yet.
    TakeValues();
    // Play is greyed with the tone off, so a running preview would have no way to stop.
    if (m_nHaveVoice == 0)
        StopPreview();
    EnableToneControls(m_nHaveVoice != 0);
}

void CTabSmsPromptDlg::OnDefault()
{
    ReadDefault();
    UpdateData(FALSE);
    // ReadDefault has just set the tone check to 1, so the three controls are enabled without
    // testing it.
    EnableToneControls(TRUE);
}

void CTabSmsPromptDlg::TakeValues()
{
    if (GetSafeHwnd() != nullptr)
        UpdateData(TRUE);
    m_settings.bHaveWnd = m_nHaveWnd != 0;
    m_settings.bHaveVoice = m_nHaveVoice != 0;
}

CTabPageDlg::SaveResult CTabSmsPromptDlg::SetDataToFile()
{
    TakeValues();
    // The null test stands first, so Write is not reached without a profile. Both cases come back
    // as SAVE_FAILED with no message from the page, which leaves that to CTabSetDlg::OnOK.
    if (m_pProfile == nullptr || !m_settings.Write(*m_pProfile))
        return SAVE_FAILED;
    return SAVE_OK;
}
