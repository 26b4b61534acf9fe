/*
 * Offers a choice between keeping the computer awake and allowing standby. The radio pair is bound
 * straight to m_settings.nAllow, so reading and resetting need no copying, only an UpdateData to
 * show the result. SetDataToFile writes the choice to the profile and then passes it to
 * CHostStatus.
 */
#include "set/TabStandbyDlg.h"

#include "ResMgr/ResMgr.h"
#include "common/HostStatus.h"

#include <iterator>

namespace {

const DLGITEMTEMPLATEEX kItems[] = {
    {CTabStandbyDlg::IDC_GROUP, DLGK_BUTTON, BS_GROUPBOX, 0, {10, 6, 356, 100}, L"While the program runs"},
    {CTabStandbyDlg::IDC_PREVENT, DLGK_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, {24, 32, 330, 22},
     L"Keep the computer awake"},
    {CTabStandbyDlg::IDC_ALLOW, DLGK_BUTTON, BS_AUTORADIOBUTTON, 0, {24, 66, 330, 22},
     L"Allow standby and hibernation"},
    {CTabStandbyDlg::IDC_DEFAULT, DLGK_BUTTON, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 0, {276, 186, 90, 26},
     L"Default"},
};
const DLGTEMPLATEEX kDlg = {CTabStandbyDlg::IDD, WS_CHILD | DS_CONTROL, 0, {0, 0, 376, 222}, L"", nullptr, 0, FALSE,
                            kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

}  // namespace

BEGIN_MESSAGE_MAP(CTabStandbyDlg, CTabPageDlg)
    ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CTabStandbyDlg::CTabStandbyDlg(CWnd* parent) : CTabPageDlg(IDD, parent) {}

CTabStandbyDlg::~CTabStandbyDlg() = default;

void CTabStandbyDlg::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    // Counts within the radio group that begins at IDC_PREVENT: 0 is keep awake, 1 is allow, -1 is
    // neither. WS_GROUP on the Default button ends the group.
    DDX_Radio(pDX, IDC_PREVENT, m_settings.nAllow);
}

BOOL CTabStandbyDlg::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    ReadDataFromFile();
    UpdateData(FALSE);
    return TRUE;
}

void CTabStandbyDlg::ReadDataFromFile()
{
    if (m_pProfile != nullptr)
        m_settings.Read(*m_pProfile);
}

void CTabStandbyDlg::ReadDefault()
{
    m_settings.Default();
}

void CTabStandbyDlg::OnDefault()
{
    ReadDefault();
    UpdateData(FALSE);
}

CTabPageDlg::SaveResult CTabStandbyDlg::SetDataToFile()
{
    if (GetSafeHwnd() != nullptr)
        UpdateData(TRUE);
    // A value such as the -1 of an unchecked pair is turned into STANDBY_ALLOW, so only the two
    // named choices are written.
    if (m_settings.nAllow != options::STANDBY_PREVENT)
        m_settings.nAllow = options::STANDBY_ALLOW;
    if (m_pProfile == nullptr || !m_settings.Write(*m_pProfile))
        return SAVE_FAILED;
    // Reached only after a successful write, so a failed one leaves the running program's setting
    // alone.
    CHostStatus::Instance()->SetAllowStandby(static_cast<DWORD>(m_settings.nAllow));
    return SAVE_OK;
}
