/*
 * Shows three start-up choices as checks and keeps them in a settings object. ReadDataFromFile and
 * ReadDefault fill the settings and the check variables together, UpdateData moves the variables
 * to and from the controls, and SetDataToFile copies them back into the settings and writes the
 * profile. Administrator rights decide which controls can be used and are passed on to the write.
 */
#include "set/TabRunSetDlg.h"

#include "ResMgr/ResMgr.h"
#include "common/DSDialProfile.h"
#include "common/SysInfo.h"

#include <iterator>

namespace {

const DLGITEMTEMPLATEEX kItems[] = {
    {CTabRunSetDlg::IDC_GROUP, DLGK_BUTTON, BS_GROUPBOX, 0, {10, 6, 356, 124}, L"When the program starts"},
    {CTabRunSetDlg::IDC_AUTORUN, DLGK_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 0, {24, 30, 330, 22},
     L"Start with the desktop"},
    {CTabRunSetDlg::IDC_STARTMIN, DLGK_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 0, {24, 62, 330, 22},
     L"Start minimised"},
    {CTabRunSetDlg::IDC_AUTOCHKSMS, DLGK_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 0, {24, 94, 330, 22},
     L"Look for unread messages"},
    {CTabRunSetDlg::IDC_DEFAULT, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {276, 186, 90, 26}, L"Default"},
};
const DLGTEMPLATEEX kDlg = {CTabRunSetDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 376, 222}, L"", nullptr, 0, FALSE,
                            kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CTabRunSetDlg, CTabPageDlg)
    ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CTabRunSetDlg::CTabRunSetDlg(CWnd* parent) : CTabPageDlg(IDD, parent) {}

CTabRunSetDlg::~CTabRunSetDlg() = default;

BOOL CTabRunSetDlg::IsAdministrator() const
{
    return CSysInfo::IsAdministrator();
}

void CTabRunSetDlg::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_AUTORUN, m_nAutoRun);
    DDX_Check(pDX, IDC_STARTMIN, m_nStartMin);
    DDX_Check(pDX, IDC_AUTOCHKSMS, m_nAutoChkSMS);
}

BOOL CTabRunSetDlg::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    ReadDataFromFile();
    UpdateData(FALSE);
    // Default is greyed along with the two checks because it would reset them; the unread-messages
    // check stays open to every user.
    if (!IsAdministrator()) {
        GetDlgItem(IDC_AUTORUN)->EnableWindow(FALSE);
        GetDlgItem(IDC_STARTMIN)->EnableWindow(FALSE);
        GetDlgItem(IDC_DEFAULT)->EnableWindow(FALSE);
    }
    return TRUE;
}

void CTabRunSetDlg::ReadDataFromFile()
{
    if (m_pProfile != nullptr)
        m_settings.Read(*m_pProfile);
    m_nAutoRun = m_settings.bAutoRun ? 1 : 0;
    m_nStartMin = m_settings.bStartRunMin ? 1 : 0;
    m_nAutoChkSMS = m_settings.bAutoChkSMS ? 1 : 0;
}

void CTabRunSetDlg::ReadDefault()
{
    m_settings.Default();
    // The check variables are set next to the settings because SetDataToFile rebuilds the settings
    // from them: an old value left here would undo the default on OK.
    m_nAutoRun = 0;
    m_nStartMin = 0;
    m_nAutoChkSMS = 1;
}

void CTabRunSetDlg::OnDefault()
{
    ReadDefault();
    UpdateData(FALSE);
}

CTabPageDlg::SaveResult CTabRunSetDlg::SetDataToFile()
{
    if (GetSafeHwnd() != nullptr)
        UpdateData(TRUE);
    m_settings.bAutoRun = m_nAutoRun != 0;
    m_settings.bStartRunMin = m_nStartMin != 0;
    m_settings.bAutoChkSMS = m_nAutoChkSMS != 0;
    if (m_pProfile == nullptr)
        return SAVE_FAILED;
    // The rights are asked for again here rather than remembered from OnInitDialog, and Write gets
    // the answer along with the profile.
    return m_settings.Write(*m_pProfile, IsAdministrator()) ? SAVE_OK : SAVE_FAILED;
}
