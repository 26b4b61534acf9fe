// Dialog 27106: the connection profiles of both stores. It creates, changes and removes
// profiles and makes the chosen one the default. It works on the data service's two
// profile stores, so the next dial uses every change; each change is written at once.
//
//   CNetSetDlg dlg(parent);
//   dlg.DoModal();   // the result carries no meaning
#pragma once

#include "controls/EditEx.h"

#include <ui/ui.h>
#include <win/win.h>

#include <vector>

// A forward declaration is enough, because the class handles the stores only by reference.
class CDSDialProfile;
struct NetProfile;

class CNetSetDlg : public CDialog {
public:
    enum { IDD = 27106 };
    // The compact style in the source file lists the controls it hides by number, so renumbering
    // one here must be repeated there.
    enum {
        IDC_NS_ST_PROFILE = 27033,   // group box of the list and the name field
        IDC_NS_PROFILE = 27035,      // the profile list
        IDC_NS_ST_IP = 27041,
        IDC_NS_IP_DYNAMIC = 27042,
        IDC_NS_IP_STATIC = 27043,
        IDC_NS_ST_ACCOUNT = 27045,
        IDC_NS_LB_NUMBER = 27046,
        IDC_NS_LB_USER = 27047,
        IDC_NS_LB_PASSWORD = 27048,
        IDC_NS_NUMBER = 27049,
        IDC_NS_USER = 27050,
        IDC_NS_PASSWORD = 27051,
        IDC_NS_ST_AUTH = 27052,
        IDC_NS_ST_DNS = 27054,
        IDC_NS_DNS_DYNAMIC = 27055,
        IDC_NS_DNS_STATIC = 27056,
        IDC_NS_LB_DNS1 = 27057,
        IDC_NS_LB_DNS2 = 27058,
        IDC_NS_ST_WINS = 27061,
        IDC_NS_WINS_DYNAMIC = 27062,
        IDC_NS_WINS_STATIC = 27063,
        IDC_NS_LB_WINS1 = 27064,
        IDC_NS_LB_WINS2 = 27065,
        IDC_NS_AUTH_CHAP = 27066,
        IDC_NS_AUTH_PAP = 27067,
        IDC_BTN_NS_NEW = 27068,
        IDC_BTN_NS_DEL = 27069,
        IDC_BTN_NS_SAVE = 27070,
        IDC_BTN_NS_OK = 27072,
        IDC_BTN_NS_CANCEL = 27073,
        IDC_BTN_NS_MODIFY = 27075,
        IDC_NS_NAME = 27077,
        IDC_NS_IP = 27206,
        IDC_NS_DNS1 = 27207,
        IDC_NS_DNS2 = 27208,
        IDC_NS_WINS1 = 27209,
        IDC_NS_WINS2 = 27210,
    };
    // Store marks of the list entries.
    enum { MARK_USER = 0, MARK_PRESET = 1 };
    // While browsing, the list is shown and the fields are locked. The two edit modes show the
    // name field instead and differ in where a save goes: a new profile to the user store, a
    // modified one to its own.
    enum { MODE_BROWSE = 0, MODE_NEW = 1, MODE_MODIFY = 2 };

    explicit CNetSetDlg(CWnd* pParent = nullptr);
    ~CNetSetDlg() override;

    int GetEditMode() const { return m_nEditMode; }
    const CString& GetCurrentProfile() const { return m_strCurPro; }
    BOOL IsSysModifyAllowed() const { return m_bAllowSysModify; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnBtnNsNew();
    afx_msg void OnBtnNsDel();
    afx_msg void OnBtnNsModify();
    afx_msg void OnBtnNsSave();
    afx_msg void OnBtnNsOk();
    afx_msg void OnBtnNsCancel();
    afx_msg void OnSelchangeNsProfile();
    afx_msg void OnIpDynamic();
    afx_msg void OnIpStatic();
    afx_msg void OnDnsDynamic();
    afx_msg void OnDnsStatic();
    afx_msg void OnWinsDynamic();
    afx_msg void OnWinsStatic();
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    CDSDialProfile& UserStore();
    CDSDialProfile& PresetStore();
    // Any mark other than MARK_PRESET leads to the user store.
    CDSDialProfile& StoreOf(DWORD_PTR mark) { return mark == MARK_PRESET ? PresetStore() : UserStore(); }

    // FALSE only when the default profile could not be determined; two empty stores give TRUE and
    // an empty list.
    BOOL LoadProfiles();
    void FillProfileList();
    void LoadProfile(CDSDialProfile& store, const CString& name);
    void LoadUserProfile(const CString& name) { LoadProfile(UserStore(), name); }
    void LoadPresetProfile(const CString& name) { LoadProfile(PresetStore(), name); }
    // Returns nothing: a refused save or failed rename shows in m_nEditMode, which then keeps its
    // edit value.
    void SaveProfile(BOOL preset);
    void SaveUserProfile() { SaveProfile(FALSE); }
    void SavePresetProfile() { SaveProfile(TRUE); }
    BOOL CheckDataIsValid();
    void UpdateAddressControls();
    void SetBrowseMode(BOOL browse);
    // TRUE also allows the buttons to be enabled for a user profile; FALSE can only disable them.
    void ApplyPresetProtection(BOOL browse);
    void ClearProfileFields(BOOL forNew);
    void ApplyCompactStyle();

    BOOL IsPresetName(const CString& name) const;
    int FindListEntry(const CString& name) const;
    CString ListText() const;
    void SetGroupText(LPCTSTR textId);
    void Prompt(LPCTSTR textId, CWnd* focus);
    // The two address helpers are counterparts: what one shows as blank, the other reads as not
    // given.
    static void ReadAddress(const CIPAddressCtrl& ctl, BOOL& given, DWORD& address);
    static void ShowAddress(CIPAddressCtrl& ctl, BOOL given, DWORD address);
    static void Log(WORD level, LPCTSTR text, const char* file, int line, long n1 = 0);

    CEditEx m_editName;
    CEditEx m_editUser;
    CEditEx m_editPassword;
    CEditEx m_editNumber;
    CComboBox m_cmbProfile;
    // The four choices hold 0 for the first button of a pair and 1 for the second; -1, no button,
    // lasts until OnInitDialog.
    int m_nIpMode = -1;
    int m_nAuthMode = -1;
    int m_nDnsMode = -1;
    int m_nWinsMode = -1;
    CIPAddressCtrl m_ipFixed;
    CIPAddressCtrl m_ipDns1;
    CIPAddressCtrl m_ipDns2;
    CIPAddressCtrl m_ipWins1;
    CIPAddressCtrl m_ipWins2;
    // Filled together with the profile list and kept in step when a preset is renamed; the lock on
    // presets is decided from it.
    std::vector<CString> m_lstPresetNames;
    int m_nEditMode = MODE_BROWSE;
    // The selected profile while browsing, the name before the edit while modifying, and the
    // profile to return to while creating one. Empty when there is none.
    CString m_strCurPro;
    // Read once in OnInitDialog; it limits changes to presets and does not affect user profiles.
    BOOL m_bAllowSysModify = TRUE;
};
