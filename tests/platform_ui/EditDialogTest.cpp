// Edits in a template dialog: change notifications, limits, read-only,
// Enter and Esc, data exchange, IP address fields.
#include "UiTestSupport.h"

using namespace ui::testing;

namespace {
enum { IDC_NAME = 1001, IDC_PASS = 1002, IDC_KIND = 1003, IDC_IP = 1004 };
const DLGITEMTEMPLATEEX kItems[] = {
    {IDC_NAME, DLGK_EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, {10, 10, 120, 14}, L"start"},
    {IDC_PASS, DLGK_EDIT, ES_PASSWORD | WS_BORDER | WS_TABSTOP, 0, {10, 30, 120, 14}, L""},
    {IDC_KIND, DLGK_COMBOBOX, CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, 0, {10, 50, 120, 60}, nullptr},
    {IDC_IP, DLGK_IPADDRESS, WS_TABSTOP, 0, {10, 70, 120, 14}, nullptr},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {10, 90, 50, 14}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {70, 90, 50, 14}, L"Cancel"},
};
const DLGTEMPLATEEX kDlg = {9200, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, {20, 20, 150, 110},
                            L"Edit", L"Arial", 9, TRUE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

class EditDlg : public CDialog {
public:
    EditDlg() : CDialog(9200) { name = L"start"; }
    int changes = 0, updates = 0, oks = 0, cancels = 0, selChanges = 0;
    CString name;
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_NAME, name); }
    void OnOK() override { ++oks; CDialog::OnOK(); }
    void OnCancel() override { ++cancels; }
    afx_msg void OnNameChange() { ++changes; }
    afx_msg void OnNameUpdate() { ++updates; }
    afx_msg void OnKind() { ++selChanges; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(EditDlg, CDialog)
    ON_EN_CHANGE(IDC_NAME, OnNameChange)
    ON_EN_UPDATE(IDC_NAME, OnNameUpdate)
    ON_CBN_SELCHANGE(IDC_KIND, OnKind)
END_MESSAGE_MAP()
}  // namespace

class EditDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(dlg.Create(9200));
        Pump();
        dlg.changes = dlg.updates = 0;
    }
    void TearDown() override {
        dlg.DestroyWindow();
        UiTest::TearDown();
    }
    EditDlg dlg;
};

TEST_F(EditDialogTest, TypingAndSettingTextNotify) {
    CEdit* e = static_cast<CEdit*>(dlg.GetDlgItem(IDC_NAME));
    CString s;
    e->GetWindowText(s);
    EXPECT_EQ(s, CString(L"start"));
    e->SetWindowText(L"");
    EXPECT_EQ(dlg.changes, 1);
    EXPECT_EQ(dlg.updates, 1);
    Type(*e, L"abc");
    EXPECT_EQ(dlg.changes, 4);
    e->GetWindowText(s);
    EXPECT_EQ(s, CString(L"abc"));
    wchar_t buf[16];
    ::GetWindowText(*e, buf, 16);   // the window's title follows the text
    EXPECT_STREQ(buf, L"abc");
    PressKey(VK_BACK);
    e->GetWindowText(s);
    EXPECT_EQ(s, CString(L"ab"));
}

TEST_F(EditDialogTest, LimitReadOnlyAndSelection) {
    CEdit* e = static_cast<CEdit*>(dlg.GetDlgItem(IDC_NAME));
    e->SetWindowText(L"");
    e->SetLimitText(4);
    EXPECT_EQ(e->GetLimitText(), 4u);
    Type(*e, L"123456");
    CString s;
    e->GetWindowText(s);
    EXPECT_EQ(s, CString(L"1234"));
    e->SetSel(1, 3);
    int a, b;
    e->GetSel(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    e->ReplaceSel(L"x");
    e->GetWindowText(s);
    EXPECT_EQ(s, CString(L"1x4"));
    e->SetReadOnly(TRUE);
    EXPECT_TRUE(e->GetStyle() & ES_READONLY);
    Type(*e, L"z");
    e->GetWindowText(s);
    EXPECT_EQ(s, CString(L"1x4"));
    CEdit* pw = static_cast<CEdit*>(dlg.GetDlgItem(IDC_PASS));
    EXPECT_NE(pw->GetPasswordChar(), 0);
}

TEST_F(EditDialogTest, EnterAndEscapeReachOnOKAndOnCancel) {
    CWnd* e = dlg.GetDlgItem(IDC_NAME);
    e->SetFocus();
    e->SetWindowText(L"Anna");
    PressKey(VK_ESCAPE);
    EXPECT_EQ(dlg.cancels, 1);
    EXPECT_TRUE(dlg.IsWindowVisible());
    PressKey(VK_RETURN);
    EXPECT_EQ(dlg.oks, 1);
    EXPECT_EQ(dlg.name, CString(L"Anna"));   // OnOK exchanged the data
    EXPECT_FALSE(dlg.IsWindowVisible());     // a modeless dialog is only hidden
}

TEST_F(EditDialogTest, TabMovesThroughTheTabStops) {
    dlg.GetDlgItem(IDC_NAME)->SetFocus();
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), dlg.GetDlgItem(IDC_PASS)->m_hWnd);
    PressKey(VK_TAB, false, true);
    EXPECT_EQ(GetFocus(), dlg.GetDlgItem(IDC_NAME)->m_hWnd);
}

TEST_F(EditDialogTest, SortedComboWithItemData) {
    CComboBox* c = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_KIND));
    EXPECT_EQ(c->AddString(L"Mobile"), 0);
    EXPECT_EQ(c->AddString(L"Home"), 0);
    EXPECT_EQ(c->AddString(L"Office"), 2);
    c->SetItemData(0, 10);
    c->SetItemData(1, 20);
    EXPECT_EQ(c->GetItemData(1), 20u);
    EXPECT_EQ(c->GetCurSel(), CB_ERR);
    c->SetCurSel(2);
    CString s;
    c->GetLBText(c->GetCurSel(), s);
    EXPECT_EQ(s, CString(L"Office"));
    EXPECT_EQ(dlg.selChanges, 0);   // set by the program: no notification
    EXPECT_EQ(c->FindStringExact(-1, L"home"), 0);
    SelectComboItem(*c, 1);   // the user's choice notifies
    EXPECT_EQ(dlg.selChanges, 1);
    EXPECT_EQ(c->GetCurSel(), 1);
}

TEST_F(EditDialogTest, IpAddressFieldHasABlankState) {
    CIPAddressCtrl* ip = static_cast<CIPAddressCtrl*>(dlg.GetDlgItem(IDC_IP));
    EXPECT_TRUE(ip->IsBlank());
    DWORD a = 1;
    EXPECT_EQ(ip->GetAddress(a), 0);
    ip->SetAddress(192, 168, 0, 7);
    EXPECT_FALSE(ip->IsBlank());
    EXPECT_EQ(ip->GetAddress(a), 4);
    EXPECT_EQ(a, (DWORD)MAKEIPADDRESS(192, 168, 0, 7));
    ip->ClearAddress();
    EXPECT_TRUE(ip->IsBlank());
    Type(*ip, L"10.1.2.3");
    EXPECT_EQ(ip->GetAddress(a), 4);
    EXPECT_EQ(a, (DWORD)MAKEIPADDRESS(10, 1, 2, 3));
}
