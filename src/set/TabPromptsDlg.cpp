/*
 * Lets the user choose how an incoming call is announced and keeps the choice in two places: the
 * profile takes the alert settings, the device takes the earphone ring as a volume. Opening the
 * page reads both into the members and then shows them. SetDataToFile goes the other way, from the
 * controls to the members, then to the profile and the device. The earphone half runs only if the
 * volume query made by ReadDataFromFile was answered.
 */
#include "set/TabPromptsDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/DSDialProfile.h"
#include "common/SysInfo.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

const DLGITEMTEMPLATEEX kItems[] = {
    {CTabPromptsDlg::IDC_GROUP, DLGK_BUTTON, BS_GROUPBOX, 0, {10, 6, 356, 170}, L"Incoming calls"},
    {CTabPromptsDlg::IDC_HAVEWND, DLGK_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 0, {24, 28, 330, 22},
     L"Show an alert window"},
    {CTabPromptsDlg::IDC_PATH_LABEL, DLGK_STATIC, SS_LEFT, 0, {24, 60, 330, 18}, L"Ring tone:"},
    {CTabPromptsDlg::IDC_PATH, DLGK_EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, {24, 80, 240, 24}, L""},
    {CTabPromptsDlg::IDC_BROWSE, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {272, 79, 82, 26}, L"Browse..."},
    {CTabPromptsDlg::IDC_PLAY, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {272, 111, 82, 26}, L"Play"},
    {CTabPromptsDlg::IDC_EARPHONE, DLGK_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 0, {24, 144, 330, 22},
     L"Ring in the earphone too"},
    {CTabPromptsDlg::IDC_DEFAULT, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {276, 186, 90, 26}, L"Default"},
};
// The position and size are only a start: CTabSetDlg::AddPage moves the page to the rectangle it
// measured in the tab control.
const DLGTEMPLATEEX kDlg = {CTabPromptsDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 376, 222}, L"", nullptr, 0, FALSE,
                            kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CTabPromptsDlg, CAlertPageDlg)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_PLAY, OnPlay)
    ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CTabPromptsDlg::CTabPromptsDlg(CWnd* parent) : CAlertPageDlg(IDD, parent, IDC_PATH, IDC_PLAY) {}

CTabPromptsDlg::~CTabPromptsDlg() = default;

void CTabPromptsDlg::DoDataExchange(CDataExchange* pDX)
{
    CAlertPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_HAVEWND, m_nHaveWnd);
    DDX_Text(pDX, IDC_PATH, m_settings.strVoicePath);
    DDX_Check(pDX, IDC_EARPHONE, m_nEarphone);
}

BOOL CTabPromptsDlg::OnInitDialog()
{
    CAlertPageDlg::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    ReadDataFromFile();
    // m_bEarphoneKnown is set inside ReadDataFromFile, so the check can be greyed only after it.
    // UpdateData has to follow the read too, or the page would show the values its members were
    // built with.
    GetDlgItem(IDC_EARPHONE)->EnableWindow(m_bEarphoneKnown);
    UpdateData(FALSE);
    return TRUE;
}

void CTabPromptsDlg::ReadDataFromFile()
{
    if (m_pProfile != nullptr)
        m_settings.Read(*m_pProfile);
    m_nHaveWnd = m_settings.bHaveWnd ? 1 : 0;
    ReadDeviceVolume();
}

void CTabPromptsDlg::ReadDeviceVolume()
{
    unsigned char volume = 0;
    unsigned char maximum = 0;
    uint32_t error = 0;
    // A missing call and a refused one both leave the earphone unknown. Any volume above zero
    // counts as on: 0 clears the check, 1 and 2 both set it.
    if (ApiSRVGetDeviceVolume != nullptr && ApiSRVGetDeviceVolume(kVolumeDevice, &volume, &maximum, &error) == 1) {
        m_bEarphoneKnown = TRUE;
        m_nEarphone = volume != 0 ? 1 : 0;
        WriteLog(LOG_MOD_GENERAL, LOG_INFO, CString(_T("call ApiSRVGetDeviceVolume succeeded!")), __FILE__, __LINE__,
                 volume);
    } else {
        // m_nEarphone keeps its old value; SetDataToFile does not send it while this is FALSE.
        m_bEarphoneKnown = FALSE;
        WriteLog(LOG_MOD_GENERAL, LOG_WARN, CString(_T("call ApiSRVGetDeviceVolume failed!")), __FILE__, __LINE__,
                 static_cast<long>(error));
    }
}

void CTabPromptsDlg::ReadDefault()
{
    // Works without a profile as well, by taking the program directory from CSysInfo. Nothing is
    // stored until SetDataToFile runs.
    m_settings.Default(m_pProfile != nullptr ? m_pProfile->GetAppDir() : CSysInfo::GetAppDir());
    m_nHaveWnd = 1;
    if (m_bEarphoneKnown)
        m_nEarphone = 1;
}

void CTabPromptsDlg::OnDefault()
{
    ReadDefault();
    UpdateData(FALSE);
}

void CTabPromptsDlg::TakeValues()
{
    // UpdateData needs a window; without one the members stand as they are.
    if (GetSafeHwnd() != nullptr)
        UpdateData(TRUE);
    m_settings.bHaveWnd = m_nHaveWnd != 0;
}

CTabPageDlg::SaveResult CTabPromptsDlg::SetDataToFile()
{
    TakeValues();
    SaveResult result = SAVE_OK;
    if (m_pProfile == nullptr || !m_settings.Write(*m_pProfile))
        result = SAVE_FAILED;
    // A failed profile write does not end the method: the device is still set, and result carries
    // the failure to the end.
    if (!m_bEarphoneKnown)
        return result;
    unsigned char maximum = 0;
    uint32_t error = 0;
    // The check has only two states, so a set check sends level 2 and a clear one 0, whatever
    // volume the device reported before.
    const unsigned char level = m_nEarphone != 0 ? kEarphoneLevel : 0;
    if (ApiSRVSetDeviceVolume == nullptr || ApiSRVSetDeviceVolume(kVolumeDevice, level, &maximum, &error) != 1) {
        WriteLog(LOG_MOD_GENERAL, LOG_ERROR, CString(_T("call SRVSetDeviceVolume failed!")), __FILE__, __LINE__,
                 static_cast<long>(error));
        ResMessageBox(GetSafeHwnd(), QVIDS_ERROR_SETEQUIPRING_FAILED, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
        // A file that failed too still needs its own word.
        return result == SAVE_FAILED ? SAVE_FAILED : SAVE_FAILED_SHOWN;
    }
    return result;
}
