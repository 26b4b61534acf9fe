/*
 * Shows the connection profiles of two stores in one list and writes edits back to the store they
 * came from. The item data of a list entry names its store, the edit mode decides what the
 * buttons, Enter and Esc do, and the current profile name remembers where an edit began, so that a
 * save can tell a rename and a cancel can reload. Field values travel between store and controls
 * in a NetProfile, while the four radio choices pass through members that must be exchanged with
 * UpdateData. Helpers that enable controls read those members and the current name, so both have
 * to be set before the helpers run.
 */
#include "set/NetSetDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "common/IniData.h"
#include "dial/DataService.h"
#include "set/NetProfileStore.h"
#include "util/MyCommon.h"
#include "util/WriteLog.h"

#include <iterator>

namespace {

// A name that a settings section of the two files already uses.

constexpr DWORD kGroup = WS_GROUP;
// An auto radio button clears the others of its group, and a group runs up to the next control
// with WS_GROUP. So the first button of each pair carries kGroup, and so does the control that
// follows a pair.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kIp = WS_BORDER | WS_TABSTOP;
// SS_CENTERIMAGE centres the text vertically in the 22 pixel label, level with the edit field
// beside it.
constexpr DWORD kLabel = SS_LEFT | SS_CENTERIMAGE;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// Pixels of the client area. The group boxes come last in the z-order, below what they frame.
const DLGITEMTEMPLATEEX kNetSetItems[] = {
    {CNetSetDlg::IDC_NS_PROFILE, DLGK_COMBOBOX, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP | kGroup, 0,
     {22, 36, 456, 200}, nullptr},
    {CNetSetDlg::IDC_NS_NAME, DLGK_EDIT, kEdit | kGroup, 0, {22, 36, 456, 22}, L"", 0, nullptr, TRUE},

    {CNetSetDlg::IDC_NS_LB_NUMBER, DLGK_STATIC, kLabel | kGroup, 0, {22, 100, 72, 22}, L"Number:"},
    {CNetSetDlg::IDC_NS_NUMBER, DLGK_EDIT, kEdit, 0, {95, 100, 140, 22}, L""},
    {CNetSetDlg::IDC_NS_LB_USER, DLGK_STATIC, kLabel, 0, {22, 132, 72, 22}, L"User name:"},
    {CNetSetDlg::IDC_NS_USER, DLGK_EDIT, kEdit, 0, {95, 132, 140, 22}, L""},
    {CNetSetDlg::IDC_NS_LB_PASSWORD, DLGK_STATIC, kLabel, 0, {22, 164, 72, 22}, L"Password:"},
    {CNetSetDlg::IDC_NS_PASSWORD, DLGK_EDIT, kEdit | ES_PASSWORD, 0, {95, 164, 140, 22}, L""},

    {CNetSetDlg::IDC_NS_AUTH_CHAP, DLGK_BUTTON, kRadio | kGroup, 0, {270, 96, 90, 20}, L"CHAP"},
    {CNetSetDlg::IDC_NS_AUTH_PAP, DLGK_BUTTON, kRadio, 0, {370, 96, 90, 20}, L"PAP"},

    {CNetSetDlg::IDC_NS_IP_DYNAMIC, DLGK_BUTTON, kRadio | kGroup, 0, {270, 146, 210, 20}, L"Obtain automatically"},
    {CNetSetDlg::IDC_NS_IP_STATIC, DLGK_BUTTON, kRadio, 0, {270, 170, 112, 20}, L"Fixed address:"},
    {CNetSetDlg::IDC_NS_IP, DLGK_IPADDRESS, kIp | kGroup, 0, {384, 169, 98, 22}, nullptr},

    {CNetSetDlg::IDC_NS_DNS_DYNAMIC, DLGK_BUTTON, kRadio | kGroup, 0, {22, 228, 210, 20}, L"Obtain automatically"},
    {CNetSetDlg::IDC_NS_DNS_STATIC, DLGK_BUTTON, kRadio, 0, {22, 250, 210, 20}, L"Use these servers:"},
    {CNetSetDlg::IDC_NS_LB_DNS1, DLGK_STATIC, kLabel | kGroup, 0, {38, 276, 70, 22}, L"Primary:"},
    {CNetSetDlg::IDC_NS_DNS1, DLGK_IPADDRESS, kIp, 0, {110, 276, 125, 22}, nullptr},
    {CNetSetDlg::IDC_NS_LB_DNS2, DLGK_STATIC, kLabel, 0, {38, 306, 70, 22}, L"Secondary:"},
    {CNetSetDlg::IDC_NS_DNS2, DLGK_IPADDRESS, kIp, 0, {110, 306, 125, 22}, nullptr},

    {CNetSetDlg::IDC_NS_WINS_DYNAMIC, DLGK_BUTTON, kRadio | kGroup, 0, {267, 228, 210, 20}, L"Obtain automatically"},
    {CNetSetDlg::IDC_NS_WINS_STATIC, DLGK_BUTTON, kRadio, 0, {267, 250, 210, 20}, L"Use these servers:"},
    {CNetSetDlg::IDC_NS_LB_WINS1, DLGK_STATIC, kLabel | kGroup, 0, {283, 276, 70, 22}, L"Primary:"},
    {CNetSetDlg::IDC_NS_WINS1, DLGK_IPADDRESS, kIp, 0, {355, 276, 125, 22}, nullptr},
    {CNetSetDlg::IDC_NS_LB_WINS2, DLGK_STATIC, kLabel, 0, {283, 306, 70, 22}, L"Secondary:"},
    {CNetSetDlg::IDC_NS_WINS2, DLGK_IPADDRESS, kIp, 0, {355, 306, 125, 22}, nullptr},

    {CNetSetDlg::IDC_BTN_NS_NEW, DLGK_BUTTON, kButton | kGroup, 0, {10, 356, 88, 26}, L"New"},
    {CNetSetDlg::IDC_BTN_NS_DEL, DLGK_BUTTON, kButton, 0, {104, 356, 88, 26}, L"Remove"},
    {CNetSetDlg::IDC_BTN_NS_MODIFY, DLGK_BUTTON, kButton, 0, {198, 356, 88, 26}, L"Modify"},
    {CNetSetDlg::IDC_BTN_NS_SAVE, DLGK_BUTTON, kButton, 0, {292, 356, 88, 26}, L"Save"},
    {CNetSetDlg::IDC_BTN_NS_OK, DLGK_BUTTON, kButton, 0, {402, 356, 88, 26}, L"OK"},
    {CNetSetDlg::IDC_BTN_NS_CANCEL, DLGK_BUTTON, kButton, 0, {402, 356, 88, 26}, L"Cancel", 0, nullptr, TRUE},

    {CNetSetDlg::IDC_NS_ST_PROFILE, DLGK_BUTTON, BS_GROUPBOX | kGroup, 0, {10, 16, 480, 54}, L"Profile"},
    {CNetSetDlg::IDC_NS_ST_ACCOUNT, DLGK_BUTTON, BS_GROUPBOX, 0, {10, 78, 237, 120}, L"Account"},
    {CNetSetDlg::IDC_NS_ST_AUTH, DLGK_BUTTON, BS_GROUPBOX, 0, {257, 78, 233, 44}, L"Authentication"},
    {CNetSetDlg::IDC_NS_ST_IP, DLGK_BUTTON, BS_GROUPBOX, 0, {257, 128, 233, 70}, L"IP address"},
    {CNetSetDlg::IDC_NS_ST_DNS, DLGK_BUTTON, BS_GROUPBOX, 0, {10, 206, 235, 134}, L"DNS servers"},
    {CNetSetDlg::IDC_NS_ST_WINS, DLGK_BUTTON, BS_GROUPBOX, 0, {255, 206, 235, 134}, L"WINS servers"},
};
// The frames and the right-hand button end at x = 490 and the button row at y = 356 + 26 = 382,
// which leaves a margin of 10 and 12 pixels in the 500 x 394 area.
const DLGTEMPLATEEX kNetSetDlg = {CNetSetDlg::IDD, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                  0, {0, 0, 500, 394}, L"Connection Settings", L"Arial", 9, FALSE,
                                  kNetSetItems, std::size(kNetSetItems)};
UI_REGISTER_DIALOG(kNetSetDlg);

// SetBrowseMode switches these as one set. The address fields are not in it, because they also
// depend on the chosen mode.
constexpr int kRadioIds[] = {
    CNetSetDlg::IDC_NS_IP_DYNAMIC, CNetSetDlg::IDC_NS_IP_STATIC, CNetSetDlg::IDC_NS_AUTH_CHAP,
    CNetSetDlg::IDC_NS_AUTH_PAP,   CNetSetDlg::IDC_NS_DNS_DYNAMIC, CNetSetDlg::IDC_NS_DNS_STATIC,
    CNetSetDlg::IDC_NS_WINS_DYNAMIC, CNetSetDlg::IDC_NS_WINS_STATIC,
};

// What the compact style hides: the address and protocol groups with everything in them.
constexpr int kCompactHidden[] = {
    27041, 27042, 27043, 27044, 27052, 27054, 27055, 27056, 27057, 27058, 27061, 27062, 27063,
    27064, 27065, 27066, 27067, 27206, 27207, 27208, 27209, 27210,
};

}  // namespace

// The OK and Cancel buttons have ids of their own, not IDOK and IDCANCEL. Enter and Esc therefore
// arrive in the OnOK and OnCancel overrides, which choose the action by edit mode.
BEGIN_MESSAGE_MAP(CNetSetDlg, CDialog)
    ON_BN_CLICKED(IDC_BTN_NS_NEW, OnBtnNsNew)
    ON_BN_CLICKED(IDC_BTN_NS_DEL, OnBtnNsDel)
    ON_BN_CLICKED(IDC_BTN_NS_MODIFY, OnBtnNsModify)
    ON_BN_CLICKED(IDC_BTN_NS_SAVE, OnBtnNsSave)
    ON_BN_CLICKED(IDC_BTN_NS_OK, OnBtnNsOk)
    ON_BN_CLICKED(IDC_BTN_NS_CANCEL, OnBtnNsCancel)
    ON_CBN_SELCHANGE(IDC_NS_PROFILE, OnSelchangeNsProfile)
    ON_BN_CLICKED(IDC_NS_IP_DYNAMIC, OnIpDynamic)
    ON_BN_CLICKED(IDC_NS_IP_STATIC, OnIpStatic)
    ON_BN_CLICKED(IDC_NS_DNS_DYNAMIC, OnDnsDynamic)
    ON_BN_CLICKED(IDC_NS_DNS_STATIC, OnDnsStatic)
    ON_BN_CLICKED(IDC_NS_WINS_DYNAMIC, OnWinsDynamic)
    ON_BN_CLICKED(IDC_NS_WINS_STATIC, OnWinsStatic)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CNetSetDlg::CNetSetDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CNetSetDlg::~CNetSetDlg() = default;

void CNetSetDlg::Log(WORD level, LPCTSTR text, const char* file, int line, long n1)
{
    WriteLog(LOG_MOD_DIAL, level, CString(text), file, line, n1);
}

CDSDialProfile& CNetSetDlg::UserStore()
{
    // The store belongs to the data service and is shared; the dialog must not keep a private
    // copy, or the next dial would miss its changes.
    return CDataService::Instance().UserProfiles();
}

CDSDialProfile& CNetSetDlg::PresetStore()
{
    return CDataService::Instance().PresetProfiles();
}

void CNetSetDlg::DoDataExchange(CDataExchange* pDX)
{
    // Just the four radio pairs are exchanged as values; the edit and address fields are attached
    // as controls and read directly. DDX_Radio counts from the first button of the group, so CHAP
    // gives 0 and PAP 1, the same numbers NetProfile uses. The order of the buttons in the
    // template must keep to that.
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NS_NAME, m_editName);
    DDX_Control(pDX, IDC_NS_USER, m_editUser);
    DDX_Control(pDX, IDC_NS_PASSWORD, m_editPassword);
    DDX_Control(pDX, IDC_NS_NUMBER, m_editNumber);
    DDX_Control(pDX, IDC_NS_PROFILE, m_cmbProfile);
    DDX_Control(pDX, IDC_NS_IP, m_ipFixed);
    DDX_Control(pDX, IDC_NS_DNS1, m_ipDns1);
    DDX_Control(pDX, IDC_NS_DNS2, m_ipDns2);
    DDX_Control(pDX, IDC_NS_WINS1, m_ipWins1);
    DDX_Control(pDX, IDC_NS_WINS2, m_ipWins2);
    DDX_Radio(pDX, IDC_NS_IP_DYNAMIC, m_nIpMode);
    DDX_Radio(pDX, IDC_NS_AUTH_CHAP, m_nAuthMode);
    DDX_Radio(pDX, IDC_NS_DNS_DYNAMIC, m_nDnsMode);
    DDX_Radio(pDX, IDC_NS_WINS_DYNAMIC, m_nWinsMode);
}

BOOL CNetSetDlg::OnInitDialog()
{
    // The base call runs DoDataExchange and so attaches the controls. The limits below would have
    // no window to act on before it.
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, IDD);
    SetGroupText(QVIDS_NS_ST_DEFAULT_PROFILE);
    m_editUser.SetLimitText(CNetProfileStore::kMaxUserLength);
    m_editNumber.SetLimitText(CNetProfileStore::kMaxNumberLength);
    m_editPassword.SetLimitText(CNetProfileStore::kMaxPasswordLength);
    m_editName.SetLimitText(CNetProfileStore::kMaxNameLength);

    // The members start at -1, which checks no button. Zero selects the first button of each pair,
    // so the dialog has a valid choice even when no profile is loaded.
    m_nIpMode = m_nAuthMode = m_nDnsMode = m_nWinsMode = 0;
    UpdateData(FALSE);

    CIniData sysConfig;
    sysConfig.Init(_T("SysConfig.dat"));
    // Starts at 1, so presets stay editable if the call below leaves the value alone.
    int modifiable = 1;
    sysConfig.IsSystemSettingModifiable(modifiable);
    m_bAllowSysModify = modifiable != 0 ? TRUE : FALSE;

    // The order matters: LoadProfiles sets m_strCurPro, and the two calls after it use that name
    // and m_bAllowSysModify to decide on Remove and Modify.
    LoadProfiles();
    SetBrowseMode(TRUE);
    ApplyPresetProtection(TRUE);
    // With no profile the current name is empty, which ApplyPresetProtection(TRUE) treats as a
    // user profile and so enables both buttons. They are switched off here, after that call,
    // because there is nothing to remove or modify.
    if (m_cmbProfile.GetCount() == 0) {
        ClearProfileFields(FALSE);
        GetDlgItem(IDC_BTN_NS_DEL)->EnableWindow(FALSE);
        GetDlgItem(IDC_BTN_NS_MODIFY)->EnableWindow(FALSE);
    }

    CString style;
    if (sysConfig.GetNetConnectionStyle(style) && style == _T("Compact"))
        ApplyCompactStyle();
    // Enter and Esc work from the start: the focus is placed here, not left to the first show.
    GotoDlgCtrl(&m_cmbProfile);
    // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
    // first control in tab order.
    return FALSE;
}

// ---------------------------------------------------------------- the list and the fields

BOOL CNetSetDlg::LoadProfiles()
{
    // The call below supplies the number of profiles, the name of the default one and the store it
    // is in; the fields then show that profile.
    DWORD count = 0;
    DWORD isPreset = 0;
    CString name;
    if (!CDataService::Instance().MakeDefaultProfileInReg(&count, &name, &isPreset)) {
        Log(LOG_ERROR, _T("CNetSetDlg::LoadProfiles(): MakeDefaultProfileInReg() failed"), __FILE__, __LINE__);
        m_cmbProfile.ResetContent();
        m_lstPresetNames.clear();
        return FALSE;
    }
    // No profiles is a valid state, not a failure. As on failure, m_strCurPro keeps its former
    // value here, so a caller that has just removed the last profile must empty it.
    if (count == 0) {
        m_cmbProfile.ResetContent();
        m_lstPresetNames.clear();
        return TRUE;
    }
    // The list is filled first, because loading a profile also selects its entry by name.
    FillProfileList();
    if (isPreset != 0)
        LoadPresetProfile(name);
    else
        LoadUserProfile(name);
    UpdateData(FALSE);
    UpdateAddressControls();
    // Taken from the selection, not from name, so it has the spelling of the list. A default that
    // is not in the list leaves no selection, and the current name becomes empty.
    m_strCurPro = ListText();
    return TRUE;
}

void CNetSetDlg::FillProfileList()
{
    m_cmbProfile.ResetContent();
    // Names of presets removed since the last fill must not stay protected.
    m_lstPresetNames.clear();
    // One position counter runs through both loops: with two presets and three user profiles, the
    // presets get 0 and 1 and the others 2 to 4. InsertString does not sort, even with CBS_SORT,
    // so the presets stay on top.
    int pos = 0;
    for (const CString& name : PresetStore().GetProfileList()) {
        const int i = m_cmbProfile.InsertString(pos++, name);
        m_cmbProfile.SetItemData(i, MARK_PRESET);
        m_lstPresetNames.push_back(name);
    }
    for (const CString& name : UserStore().GetProfileList()) {
        const int i = m_cmbProfile.InsertString(pos++, name);
        m_cmbProfile.SetItemData(i, MARK_USER);
    }
}

void CNetSetDlg::LoadProfile(CDSDialProfile& store, const CString& name)
{
    // Fills the controls and the mode members but does not move the radio buttons; the caller has
    // to follow with UpdateData(FALSE).
    const int i = FindListEntry(name);
    if (i >= 0)
        m_cmbProfile.SetCurSel(i);
    NetProfile p;
    // The result is not needed: for a missing profile the fields come back reset and the dialog
    // shows them blank.
    CNetProfileStore::Read(store, name, p);
    // The pair has two buttons, so a stored value other than 1 is shown as the first, CHAP.
    m_nAuthMode = p.nAuthMode == 1 ? 1 : 0;
    m_nIpMode = p.nIpMode;
    // The fixed address has no flag of its own as the DNS and WINS addresses have; the mode alone
    // tells whether it is given.
    ShowAddress(m_ipFixed, p.nIpMode == 1, p.dwIP);
    m_editNumber.SetWindowText(p.strNumber);
    m_editUser.SetWindowText(p.strUser);
    m_editPassword.SetWindowText(p.strPassword);
    // The edit control has its text by now, so this clear copy is wiped before it goes out of
    // scope.
    p.WipePassword();
    m_nDnsMode = p.nDnsMode;
    ShowAddress(m_ipDns1, p.bDns1, p.dwDns1);
    ShowAddress(m_ipDns2, p.bDns2, p.dwDns2);
    m_nWinsMode = p.nWinsMode;
    ShowAddress(m_ipWins1, p.bWins1, p.dwWins1);
    ShowAddress(m_ipWins2, p.bWins2, p.dwWins2);
}

void CNetSetDlg::UpdateAddressControls()
{
    // An address field is usable only while its group is set to fixed values. Otherwise it is also
    // emptied, so that no address of an earlier profile stays visible: with m_nDnsMode = 0 both
    // DNS fields turn grey and blank. The decision rests on the members, which must be current.
    const auto apply = [](CIPAddressCtrl& ctl, BOOL on) {
        ctl.EnableWindow(on);
        if (!on)
            ctl.ClearAddress();
    };
    apply(m_ipFixed, m_nIpMode == 1);
    apply(m_ipDns1, m_nDnsMode == 1);
    apply(m_ipDns2, m_nDnsMode == 1);
    apply(m_ipWins1, m_nWinsMode == 1);
    apply(m_ipWins2, m_nWinsMode == 1);
}

void CNetSetDlg::SetBrowseMode(BOOL browse)
{
    // The list and the name field occupy the same place, as do OK and Cancel, so one of each pair
    // is hidden. The function leaves m_nEditMode alone; setting it is up to the caller.
    const BOOL edit = !browse;
    // The field that the mode shows takes the focus before the pressed button is disabled,
    // so no disabled button keeps it.
    m_cmbProfile.ShowWindow(browse ? SW_SHOW : SW_HIDE);
    m_editName.ShowWindow(edit ? SW_SHOW : SW_HIDE);
    GotoDlgCtrl(browse ? static_cast<CWnd*>(&m_cmbProfile) : static_cast<CWnd*>(&m_editName));
    for (int id : kRadioIds)
        GetDlgItem(id)->EnableWindow(edit);
    // Edit mode enables all five whatever the radio buttons say. The caller must narrow this
    // afterwards, through UpdateAddressControls or ClearProfileFields.
    for (CIPAddressCtrl* ctl : {&m_ipFixed, &m_ipDns1, &m_ipDns2, &m_ipWins1, &m_ipWins2})
        ctl->EnableWindow(edit);
    m_editNumber.EnableWindow(edit);
    m_editUser.EnableWindow(edit);
    m_editPassword.EnableWindow(edit);
    GetDlgItem(IDC_BTN_NS_NEW)->EnableWindow(browse);
    GetDlgItem(IDC_BTN_NS_DEL)->EnableWindow(browse);
    GetDlgItem(IDC_BTN_NS_MODIFY)->EnableWindow(browse);
    GetDlgItem(IDC_BTN_NS_SAVE)->EnableWindow(edit);
    GetDlgItem(IDC_BTN_NS_OK)->ShowWindow(browse ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_BTN_NS_CANCEL)->ShowWindow(edit ? SW_SHOW : SW_HIDE);
    // FALSE lets this call take rights away but not give them: with TRUE it would enable Remove
    // and Modify again in the middle of an edit.
    ApplyPresetProtection(FALSE);
}

void CNetSetDlg::ApplyPresetProtection(BOOL browse)
{
    // Goes by m_strCurPro, so that must be set first. A locked preset loses both buttons in either
    // mode, a user profile gets them while browsing, and for an unlocked preset they stay as the
    // caller left them.
    const BOOL preset = IsPresetName(m_strCurPro);
    if (preset && !m_bAllowSysModify) {
        GetDlgItem(IDC_BTN_NS_DEL)->EnableWindow(FALSE);
        GetDlgItem(IDC_BTN_NS_MODIFY)->EnableWindow(FALSE);
    } else if (!preset && browse) {
        GetDlgItem(IDC_BTN_NS_DEL)->EnableWindow(TRUE);
        GetDlgItem(IDC_BTN_NS_MODIFY)->EnableWindow(TRUE);
    }
}

void CNetSetDlg::ClearProfileFields(BOOL forNew)
{
    // The zeros must be in place before the two calls below: the first shows them on the buttons,
    // the second disables and empties the address fields because of them.
    m_nIpMode = m_nAuthMode = m_nDnsMode = m_nWinsMode = 0;
    UpdateData(FALSE);
    UpdateAddressControls();
    for (CIPAddressCtrl* ctl : {&m_ipDns1, &m_ipDns2, &m_ipWins1, &m_ipWins2})
        ctl->ClearAddress();
    m_editUser.SetWindowText(_T(""));
    m_editPassword.SetWindowText(_T(""));
    // A new profile starts with a number filled in; the form of an empty list shows none.
    m_editNumber.SetWindowText(forNew ? _T("#777") : _T(""));
}

void CNetSetDlg::ApplyCompactStyle()
{
    // GetWindowRect answers in screen coordinates, while MoveWindow places a child in those of its
    // parent, hence the conversion. All shifts are relative to the present position, so a second
    // run would move everything again; OnInitDialog runs it once.
    const auto rectOf = [this](int id) {
        CRect r;
        GetDlgItem(id)->GetWindowRect(&r);
        ScreenToClient(&r);
        return r;
    };
    const auto place = [this](int id, const CRect& r) { GetDlgItem(id)->MoveWindow(r.left, r.top, r.Width(), r.Height()); };

    // Up by 10 and narrower by 170, which takes the frame from 480 to 310 pixels.
    for (int id : {IDC_NS_ST_PROFILE, IDC_NS_PROFILE, IDC_NS_NAME}) {
        CRect r = rectOf(id);
        place(id, CRect(r.left, r.top - 10, r.right - 170, r.bottom - 10));
    }
    // The account frame grows from 237 to the same 310 pixels. Its edit fields grow from 140 to
    // 213 and end at 308, inside the frame's right edge at 320.
    for (int id : {IDC_NS_ST_ACCOUNT, IDC_NS_NUMBER, IDC_NS_USER, IDC_NS_PASSWORD}) {
        CRect r = rectOf(id);
        place(id, CRect(r.left, r.top - 10, r.right + 73, r.bottom - 10));
    }
    for (int id : {IDC_NS_LB_NUMBER, IDC_NS_LB_USER, IDC_NS_LB_PASSWORD}) {
        CRect r = rectOf(id);
        r.OffsetRect(0, -10);
        place(id, r);
    }
    // Measured after the frame was widened: 310 / 5 gives five buttons of 62 pixels, from x = 10
    // to 320. The row moves up to 356 - 160 = 196, just below the frame, which now ends at 188.
    const CRect account = rectOf(IDC_NS_ST_ACCOUNT);
    const CRect newButton = rectOf(IDC_BTN_NS_NEW);
    const int width = account.Width() / 5;
    const int top = newButton.top - 160;
    int x = account.left;
    for (int id : {IDC_BTN_NS_NEW, IDC_BTN_NS_DEL, IDC_BTN_NS_MODIFY, IDC_BTN_NS_SAVE, IDC_BTN_NS_OK}) {
        place(id, CRect(x, top, x + width, top + newButton.Height()));
        x += width;
    }
    // Cancel takes the new place of OK, since the two replace each other when the mode changes.
    place(IDC_BTN_NS_CANCEL, rectOf(IDC_BTN_NS_OK));
    // Later mode changes enable or disable these controls but do not show them, so they stay
    // hidden. They still hold the loaded values, and a save writes them back.
    for (int id : kCompactHidden)
        if (CWnd* ctl = GetDlgItem(id))
            ctl->ShowWindow(SW_HIDE);
    CRect window;
    GetWindowRect(&window);
    // The area shrinks from 500 x 394 to 330 x 244. SWP_NOMOVE makes the two zeros meaningless.
    SetWindowPos(nullptr, 0, 0, window.Width() - 170, window.Height() - 150, SWP_NOMOVE | SWP_NOZORDER);
}

// ---------------------------------------------------------------- commands

void CNetSetDlg::OnBtnNsNew()
{
    m_nEditMode = MODE_NEW;
    SetBrowseMode(FALSE);
    ApplyPresetProtection(FALSE);
    SetGroupText(QVIDS_NS_ST_PROFILE);
    // Remembers the profile shown before, not the new one, so that Cancel can return to it. It is
    // empty when the list was.
    m_strCurPro = ListText();
    m_editName.SetWindowText(_T(""));
    // Has to follow SetBrowseMode, which has enabled every address field; a new profile starts
    // with automatic addresses and those fields off.
    ClearProfileFields(TRUE);
    // The name field shows only now, so it takes the focus last.
    GotoDlgCtrl(&m_editName);
}

void CNetSetDlg::OnBtnNsModify()
{
    SetGroupText(QVIDS_NS_ST_PROFILE);
    // The name before the edit. SaveProfile compares the typed name with it to recognise a rename,
    // so it must not change while the edit lasts.
    m_strCurPro = ListText();
    m_editName.SetWindowText(m_strCurPro);
    m_nEditMode = MODE_MODIFY;
    SetBrowseMode(FALSE);
    // Switches off the address fields of the automatic groups again, after SetBrowseMode enabled
    // them all.
    UpdateAddressControls();
    GotoDlgCtrl(&m_editName);
    const int end = m_strCurPro.GetLength();
    m_editName.SetSel(end, end);
}

void CNetSetDlg::OnBtnNsSave()
{
    // A new profile goes to the user store; a modified one returns to the store its entry is
    // marked with. The list is hidden during an edit, so the selection still points at the profile
    // being modified. In browse mode nothing happens.
    if (m_nEditMode == MODE_NEW) {
        SaveUserProfile();
    } else if (m_nEditMode == MODE_MODIFY) {
        const int i = m_cmbProfile.GetCurSel();
        if (i >= 0 && m_cmbProfile.GetItemData(i) == MARK_PRESET)
            SavePresetProfile();
        else
            SaveUserProfile();
    }
}

BOOL CNetSetDlg::CheckDataIsValid()
{
    // A true result from CheckEditUnicode means the field is refused, and the first refused field
    // ends the check.
    CMyCommon common;
    for (CEditEx* edit : {&m_editName, &m_editNumber, &m_editUser, &m_editPassword})
        if (common.CheckEditUnicode(m_hWnd, edit)) {
            Log(LOG_WARN, _T("CheckDataIsValid() failed"), __FILE__, __LINE__);
            return FALSE;
        }
    return TRUE;
}

void CNetSetDlg::SaveProfile(BOOL preset)
{
    // Preset profiles stay as delivered when the customisation locks them.
    if (preset && !m_bAllowSysModify) {
        Log(LOG_WARN, _T("CNetSetDlg::SaveProfile(): preset profiles may not be modified"), __FILE__, __LINE__);
        return;
    }
    // Brings the radio choices into the members, which the address checks below rely on. Each
    // return before the profile is written leaves the edit mode and the typed text as they are.
    UpdateData(TRUE);
    if (!CheckDataIsValid())
        return;

    CString name;
    m_editName.GetWindowText(name);
    // CheckName trims name in place, so the comparisons, the store and the list all use the
    // trimmed text: " Home " is saved as "Home".
    const CNetProfileStore::NameCheck check = CNetProfileStore::CheckName(name, UserStore(), PresetStore());
    if (check == CNetProfileStore::NAME_EMPTY) {
        Prompt(QVIDS_NS_PROFILE_EMPTY, &m_editName);
        return;
    }
    if (check == CNetProfileStore::NAME_BAD_CHARACTER) {
        Prompt(QVIDS_NS_PROFILE_ERROR, &m_editName);
        return;
    }
    const BOOL renamed = m_nEditMode == MODE_MODIFY && name != m_strCurPro;
    const BOOL newName = m_nEditMode == MODE_NEW || renamed;
    // Both stores share one list, so a name may not repeat one from either. The search ignores
    // letter case: a new "home" collides with "Home".
    if (newName && FindListEntry(name) >= 0) {
        Prompt(QVIDS_NS_PROFILE_ALREADYEXIST, &m_editName);
        return;
    }
    // A reserved name is refused only when it is new, so a profile that already has such a name
    // can still be modified.
    if (newName && check == CNetProfileStore::NAME_RESERVED) {
        Prompt(QVIDS_NS_PROFILE_RESERVED, &m_editName);
        return;
    }
    if (m_nIpMode == 1 && m_ipFixed.IsBlank()) {
        Prompt(QVIDS_NS_IP_NOEMPTY, &m_ipFixed);
        return;
    }
    // One of the two servers is enough, here and for WINS; the fixed address above has no
    // alternative and must be filled in.
    if (m_nDnsMode == 1 && m_ipDns1.IsBlank() && m_ipDns2.IsBlank()) {
        Prompt(QVIDS_NS_DNS_NOEMPTY, &m_ipDns1);
        return;
    }
    if (m_nWinsMode == 1 && m_ipWins1.IsBlank() && m_ipWins2.IsBlank()) {
        Prompt(QVIDS_NS_WINS_NOEMPTY, &m_ipWins1);
        return;
    }

    NetProfile p;
    m_editNumber.GetWindowText(p.strNumber);
    m_editUser.GetWindowText(p.strUser);
    m_editPassword.GetWindowText(p.strPassword);
    p.nAuthMode = m_nAuthMode == 1 ? 1 : 0;
    p.nIpMode = m_nIpMode == 1 ? 1 : 0;
    BOOL given = FALSE;
    // The flag is discarded, as NetProfile has none for the fixed address; a blank field gives the
    // address 0.
    ReadAddress(m_ipFixed, given, p.dwIP);
    p.nDnsMode = m_nDnsMode == 1 ? 1 : 0;
    ReadAddress(m_ipDns1, p.bDns1, p.dwDns1);
    ReadAddress(m_ipDns2, p.bDns2, p.dwDns2);
    p.nWinsMode = m_nWinsMode == 1 ? 1 : 0;
    ReadAddress(m_ipWins1, p.bWins1, p.dwWins1);
    ReadAddress(m_ipWins2, p.bWins2, p.dwWins2);

    CDSDialProfile& store = preset ? PresetStore() : UserStore();
    BOOL written = TRUE;
    if (renamed) {
        written = CNetProfileStore::Rename(store, m_strCurPro, name, p);
    } else if (!CNetProfileStore::Write(store, name, p)) {
        Log(LOG_ERROR, _T("CNetSetDlg::SaveProfile(): writing the profile failed"), __FILE__, __LINE__);
    }
    p.WipePassword();
    if (!written) {
        // The profile stays under its old name; the edit goes on so nothing typed is lost.
        Log(LOG_ERROR, _T("CNetSetDlg::SaveProfile(): the rename failed"), __FILE__, __LINE__);
        return;
    }
    store.LoadProfileList();

    // Stays -1 when a profile is saved under its old name: its entry and the selection are then
    // still right.
    int entry = -1;
    if (renamed) {
        const int old = FindListEntry(m_strCurPro);
        // The mark is read before the entry is deleted, since the item data goes with it and later
        // indexes move up.
        const DWORD_PTR mark =
            old >= 0 ? m_cmbProfile.GetItemData(old) : static_cast<DWORD_PTR>(preset ? MARK_PRESET : MARK_USER);
        if (old >= 0)
            m_cmbProfile.DeleteString(old);
        // AddString chooses the position itself in a CBS_SORT list, so the index it returns must
        // be used for the mark and the selection.
        entry = m_cmbProfile.AddString(name);
        m_cmbProfile.SetItemData(entry, mark);
        // The list of preset names follows the rename; otherwise IsPresetName would no longer
        // recognise this profile.
        if (mark == MARK_PRESET) {
            for (CString& n : m_lstPresetNames)
                if (n.CompareNoCase(m_strCurPro) == 0)
                    n = name;
        }
    } else if (m_nEditMode == MODE_NEW) {
        entry = m_cmbProfile.AddString(name);
        m_cmbProfile.SetItemData(entry, MARK_USER);
    }
    if (entry >= 0)
        m_cmbProfile.SetCurSel(entry);
    // Set before SetBrowseMode, whose protection step looks up the current name.
    m_strCurPro = name;

    UpdateAddressControls();
    SetGroupText(QVIDS_NS_ST_DEFAULT_PROFILE);
    SetBrowseMode(TRUE);
    m_nEditMode = MODE_BROWSE;
    GotoDlgCtrl(&m_cmbProfile);
    if (preset) {
        ApplyPresetProtection(TRUE);
    } else {
        GetDlgItem(IDC_BTN_NS_DEL)->EnableWindow(TRUE);
        GetDlgItem(IDC_BTN_NS_MODIFY)->EnableWindow(TRUE);
    }
}

void CNetSetDlg::OnBtnNsDel()
{
    const int sel = m_cmbProfile.GetCurSel();
    if (sel < 0)
        return;
    const DWORD_PTR mark = m_cmbProfile.GetItemData(sel);
    // Repeats the rule of the disabled button, so that a locked preset is kept whichever way the
    // command arrives.
    if (mark == MARK_PRESET && !m_bAllowSysModify) {
        Log(LOG_WARN, _T("OnBtnNsDel(): preset profiles may not be removed"), __FILE__, __LINE__);
        return;
    }
    const int answer = ResMessageBox(m_hWnd, QVIDS_ADRBK_ERROR_CHECK, QVIDS_CAPTION_PROMPT, MB_OKCANCEL | MB_ICONQUESTION);
    if (answer != IDOK) {
        Log(LOG_INFO, _T("OnBtnNsDel(): MessageBox() ok, Cancel"), __FILE__, __LINE__, answer);
        return;
    }
    m_strCurPro = ListText();
    if (FindListEntry(m_strCurPro) < 0) {
        Log(LOG_WARN, _T("OnBtnNsDel(): the profile is not in the list"), __FILE__, __LINE__);
        return;
    }
    if (!StoreOf(mark).DeleteSection(m_strCurPro))
        Log(LOG_ERROR, _T("OnBtnNsDel(): DeleteSection() failed"), __FILE__, __LINE__);
    // Runs after a failed removal too, so the list shows what the stores really hold. It also
    // selects the default profile in place of the removed one.
    LoadProfiles();
    SetBrowseMode(TRUE);
    ApplyPresetProtection(TRUE);
    // LoadProfiles leaves the removed name in m_strCurPro when nothing remains, so it is emptied
    // here. Disabling the buttons comes last, because the calls above have enabled them.
    if (m_cmbProfile.GetCount() == 0) {
        m_strCurPro.Empty();
        ClearProfileFields(FALSE);
        GetDlgItem(IDC_BTN_NS_DEL)->EnableWindow(FALSE);
        GetDlgItem(IDC_BTN_NS_MODIFY)->EnableWindow(FALSE);
        GotoDlgCtrl(&m_cmbProfile);
    }
}

void CNetSetDlg::OnBtnNsCancel()
{
    // Typed changes are dropped by reading the profile from its store again. Without a current
    // profile, as when New was pressed on an empty list, there is nothing to reload and the fields
    // are cleared further down.
    const int i = m_strCurPro.IsEmpty() ? -1 : FindListEntry(m_strCurPro);
    if (i >= 0)
        LoadProfile(StoreOf(m_cmbProfile.GetItemData(i)), m_strCurPro);
    m_nEditMode = MODE_BROWSE;
    SetBrowseMode(TRUE);
    ApplyPresetProtection(TRUE);
    if (m_strCurPro.IsEmpty()) {
        ClearProfileFields(FALSE);
        GetDlgItem(IDC_BTN_NS_DEL)->EnableWindow(FALSE);
        GetDlgItem(IDC_BTN_NS_MODIFY)->EnableWindow(FALSE);
    }
    // LoadProfile has changed only the mode members; this puts the radio buttons back to the
    // stored choice.
    UpdateData(FALSE);
    SetGroupText(QVIDS_NS_ST_DEFAULT_PROFILE);
    GotoDlgCtrl(&m_cmbProfile);
}

void CNetSetDlg::OnSelchangeNsProfile()
{
    const int i = m_cmbProfile.GetCurSel();
    if (i < 0)
        return;
    // The name is set before ApplyPresetProtection, which decides on Remove and Modify from it.
    // Selecting the entry again in LoadProfile raises no further change notice, as SetCurSel sends
    // none.
    m_strCurPro = ListText();
    LoadProfile(StoreOf(m_cmbProfile.GetItemData(i)), m_strCurPro);
    UpdateData(FALSE);
    ApplyPresetProtection(TRUE);
}

void CNetSetDlg::OnBtnNsOk()
{
    const int i = m_cmbProfile.GetCurSel();
    if (i >= 0) {
        m_strCurPro = ListText();
        const BOOL preset = m_cmbProfile.GetItemData(i) == MARK_PRESET;
        CDSDialProfile& chosen = preset ? PresetStore() : UserStore();
        CDSDialProfile& other = preset ? UserStore() : PresetStore();
        // At most one store should name a default, so the other one is emptied. That happens only
        // after the first write succeeded; if it failed, the other store keeps its default.
        if (!chosen.SetDefaultProfile(m_strCurPro))
            Log(LOG_ERROR, _T("OnBtnNsOk(): SetDefaultProfile() failed"), __FILE__, __LINE__, preset);
        else if (!other.SetDefaultProfile(_T("")))
            Log(LOG_ERROR, _T("OnBtnNsOk(): emptying the other Default failed"), __FILE__, __LINE__, preset);
    }
    // OnCancel closes the dialog only in browse mode; in the others it would just end the edit.
    m_nEditMode = MODE_BROWSE;
    OnCancel();
}

void CNetSetDlg::OnOK()
{
    // Enter confirms what is in progress: it saves an edit, and closes the dialog only when there
    // is none.
    if (m_nEditMode == MODE_BROWSE)
        OnBtnNsOk();
    else
        OnBtnNsSave();
}

void CNetSetDlg::OnCancel()
{
    // Esc leaves an edit first; a second Esc closes the dialog.
    if (m_nEditMode == MODE_BROWSE)
        EndDialog(IDCANCEL);
    else
        OnBtnNsCancel();
}

void CNetSetDlg::OnClose()
{
    // An edit in progress is dropped.
    m_nEditMode = MODE_BROWSE;
    EndDialog(IDCANCEL);
}

void CNetSetDlg::OnIpDynamic()
{
    m_nIpMode = 0;
    // Disabled but not emptied, so the typed address is still there if the user switches back
    // before saving.
    m_ipFixed.EnableWindow(FALSE);
}

void CNetSetDlg::OnIpStatic()
{
    m_nIpMode = 1;
    // Enabled first, since a disabled window cannot take the keyboard focus.
    m_ipFixed.EnableWindow(TRUE);
    m_ipFixed.SetFocus();
}

void CNetSetDlg::OnDnsDynamic()
{
    m_nDnsMode = 0;
    m_ipDns1.EnableWindow(FALSE);
    m_ipDns2.EnableWindow(FALSE);
}

void CNetSetDlg::OnDnsStatic()
{
    m_nDnsMode = 1;
    // Both servers open up, but the focus goes to the primary one.
    m_ipDns1.EnableWindow(TRUE);
    m_ipDns2.EnableWindow(TRUE);
    m_ipDns1.SetFocus();
}

void CNetSetDlg::OnWinsDynamic()
{
    // The member is set here as well as by UpdateData, so UpdateAddressControls finds the current
    // choice at any time.
    m_nWinsMode = 0;
    m_ipWins1.EnableWindow(FALSE);
    m_ipWins2.EnableWindow(FALSE);
}

void CNetSetDlg::OnWinsStatic()
{
    m_nWinsMode = 1;
    m_ipWins1.EnableWindow(TRUE);
    m_ipWins2.EnableWindow(TRUE);
    m_ipWins1.SetFocus();
}

// ---------------------------------------------------------------- helpers

BOOL CNetSetDlg::IsPresetName(const CString& name) const
{
    // An empty name means no profile is selected and is not a preset. The comparison ignores
    // letter case, as the search in the list does.
    if (name.IsEmpty())
        return FALSE;
    for (const CString& n : m_lstPresetNames)
        if (n.CompareNoCase(name) == 0)
            return TRUE;
    return FALSE;
}

int CNetSetDlg::FindListEntry(const CString& name) const
{
    if (name.IsEmpty())
        return -1;
    // Starting at -1 searches the whole list from the top for the full text, ignoring letter case.
    // Any negative result is returned as -1.
    const int i = m_cmbProfile.FindStringExact(-1, name);
    return i >= 0 ? i : -1;
}

CString CNetSetDlg::ListText() const
{
    // Stays empty without a selection, which the callers take as "no current profile".
    CString text;
    const int i = m_cmbProfile.GetCurSel();
    if (i >= 0)
        m_cmbProfile.GetLBText(i, text);
    return text;
}

void CNetSetDlg::SetGroupText(LPCTSTR textId)
{
    CString text;
    CResMgr::Instance()->GetString(text, textId);
    SetDlgItemText(IDC_NS_ST_PROFILE, text);
}

void CNetSetDlg::Prompt(LPCTSTR textId, CWnd* focus)
{
    ResMessageBox(m_hWnd, textId, QVIDS_CAPTION_PROMPT, MB_OK | MB_ICONINFORMATION);
    // Set after the message box has closed, so the user lands in the field that needs correcting.
    if (focus != nullptr)
        focus->SetFocus();
}

void CNetSetDlg::ReadAddress(const CIPAddressCtrl& ctl, BOOL& given, DWORD& address)
{
    // Both results are set before the check, so a blank or unattached control yields "not given"
    // and 0, not leftovers of the caller.
    address = 0;
    given = FALSE;
    if (ctl.GetSafeHwnd() == nullptr || ctl.IsBlank())
        return;
    ctl.GetAddress(address);
    given = TRUE;
}

void CNetSetDlg::ShowAddress(CIPAddressCtrl& ctl, BOOL given, DWORD address)
{
    if (given)
        ctl.SetAddress(address);
    else
        ctl.ClearAddress();
}
