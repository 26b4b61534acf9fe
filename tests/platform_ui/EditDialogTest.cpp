// Edits in a template dialog: change notifications, limits, read-only,
// Enter and Esc, data exchange, IP address fields.
#include "UiTestSupport.h"

using namespace ui::testing;

namespace {
enum { IDC_NAME = 1001, IDC_PASS = 1002, IDC_KIND = 1003, IDC_IP = 1004 };
// Tab order follows the order of this table, so the name field comes directly before the password
// field. CBS_SORT makes the combo choose the position of each added string itself.
const DLGITEMTEMPLATEEX kItems[] = {
    {IDC_NAME, DLGK_EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, {10, 10, 120, 14}, L"start"},
    {IDC_PASS, DLGK_EDIT, ES_PASSWORD | WS_BORDER | WS_TABSTOP, 0, {10, 30, 120, 14}, L""},
    {IDC_KIND, DLGK_COMBOBOX, CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, 0, {10, 50, 120, 60}, nullptr},
    {IDC_IP, DLGK_IPADDRESS, WS_TABSTOP, 0, {10, 70, 120, 14}, nullptr},
    {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {10, 90, 50, 14}, L"OK"},
    {IDCANCEL, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {70, 90, 50, 14}, L"Cancel"},
};
// The number 9200 appears again in EditDlg's constructor and in the fixture's Create call. The
// three must stay the same.
const DLGTEMPLATEEX kDlg = {9200, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, {20, 20, 150, 110},
                            L"Edit", L"Arial", 9, TRUE, kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

class EditDlg : public CDialog {
public:
    // The member starts with the same text as the template's edit, because MFC's first data
    // exchange writes the member into the control. A different value here would break the test
    // that expects "start" after creation.
    EditDlg() : CDialog(9200) { name = L"start"; }
    int changes = 0, updates = 0, oks = 0, cancels = 0, selChanges = 0;
    CString name;
    // DDX_Text works in both directions: it fills the control when the dialog starts and reads it
    // back when the base OnOK runs.
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_NAME, name); }
    // The base call is needed: it reads the edit into name and then hides the dialog.
    void OnOK() override { ++oks; CDialog::OnOK(); }
    // The base is not called, so Esc is counted but the dialog stays open. The Enter and Esc test
    // depends on this to send both keys to one dialog.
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
        // A failed assertion here is fatal in GoogleTest, so the test body does not run with
        // controls that do not exist.
        ASSERT_TRUE(dlg.Create(9200));
        Pump();
        // Filling the edit during creation can notify too. Clearing both counters after the pump
        // lets a test count from zero.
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
    // One change came from SetWindowText and one from each of the three keys: 1 + 3 = 4.
    EXPECT_EQ(dlg.changes, 4);
    e->GetWindowText(s);
    EXPECT_EQ(s, CString(L"abc"));
    wchar_t buf[16];
    ::GetWindowText(*e, buf, 16);   // the window's title follows the text
    EXPECT_STREQ(buf, L"abc");
    // PressKey names no window, so Backspace depends on the edit still having the focus after
    // Type.
    PressKey(VK_BACK);
    e->GetWindowText(s);
    EXPECT_EQ(s, CString(L"ab"));
}

TEST_F(EditDialogTest, LimitReadOnlyAndSelection) {
    CEdit* e = static_cast<CEdit*>(dlg.GetDlgItem(IDC_NAME));
    e->SetWindowText(L"");
    e->SetLimitText(4);
    EXPECT_EQ(e->GetLimitText(), 4u);
    // With the limit at 4, the keys 5 and 6 are dropped and "1234" remains.
    Type(*e, L"123456");
    CString s;
    e->GetWindowText(s);
    EXPECT_EQ(s, CString(L"1234"));
    // The end of a selection is exclusive: 1 to 3 covers "23" in "1234", so replacing it with "x"
    // gives "1x4".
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
    // Esc must come before Enter, since Enter hides the dialog. The typed name also has to survive
    // the Esc.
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
    // The last argument holds Shift, so the focus goes back one stop.
    PressKey(VK_TAB, false, true);
    EXPECT_EQ(GetFocus(), dlg.GetDlgItem(IDC_NAME)->m_hWnd);
}

TEST_F(EditDialogTest, SortedComboWithItemData) {
    CComboBox* c = static_cast<CComboBox*>(dlg.GetDlgItem(IDC_KIND));
    // The returned index is the sorted position at that moment. "Home" goes in front of "Mobile"
    // at 0, and "Office" lands behind both at 2.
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
    // A start of -1 searches from the first item, and the comparison ignores case.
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

// Typing into an address field, key by key, as a person does.
struct IpTyping {
    const wchar_t* keys;
    int fields;     // non-blank fields afterwards
    // Blank fields count as zero here, so only the field count tells "192.168" with two blanks
    // from a full 192.168.0.0.
    DWORD address;
};
// GoogleTest finds this overload by the argument's type and uses it to name a failing case.
// Backspace is written visibly: "12.\b4" prints as 12.<BS>4.
void PrintTo(const IpTyping& t, std::ostream* os) {
    for (const wchar_t* k = t.keys; *k; ++k) *os << (*k == L'\b' ? std::string("<BS>") : std::string(1, (char)*k));
}
// Inheriting the dialog fixture gives each row of keys its own new dialog, so typing starts in a
// blank address field.
class IpTypingTest : public EditDialogTest, public ::testing::WithParamInterface<IpTyping> {};

TEST_P(IpTypingTest, GivesTheAddressOfTheSystemsField) {
    CIPAddressCtrl* ip = static_cast<CIPAddressCtrl*>(dlg.GetDlgItem(IDC_IP));
    Type(*ip, GetParam().keys);
    DWORD a = 0;
    EXPECT_EQ(ip->GetAddress(a), GetParam().fields);
    EXPECT_EQ(a, GetParam().address);
}

// Backspace in an empty field only moves: in "12.\b4" it returns behind the 12 and the 4 makes
// 124. In "1.\b\b3" the second Backspace deletes the 1. In "3001" the third digit completes the
// first field, which becomes 255, and the 1 goes to the second.
INSTANTIATE_TEST_SUITE_P(Keys, IpTypingTest, ::testing::Values(
    IpTyping{L"192.168.1.1", 4, MAKEIPADDRESS(192, 168, 1, 1)},      // a third digit moves on, the "." after it does not
    IpTyping{L"10.0.0.1", 4, MAKEIPADDRESS(10, 0, 0, 1)},
    IpTyping{L"192168", 2, MAKEIPADDRESS(192, 168, 0, 0)},           // full fields move on by themselves
    IpTyping{L"1..2", 2, MAKEIPADDRESS(1, 2, 0, 0)},                 // "." in an empty field stays
    IpTyping{L"1.2.3.4.5", 4, MAKEIPADDRESS(1, 2, 3, 45)},           // no field after the last
    IpTyping{L"300", 1, MAKEIPADDRESS(255, 0, 0, 0)},                // clamped to 255
    IpTyping{L"3001", 2, MAKEIPADDRESS(255, 1, 0, 0)},
    IpTyping{L"1.\b\b3", 1, MAKEIPADDRESS(3, 0, 0, 0)},              // Backspace at a field's start goes back
    IpTyping{L"12.\b4", 1, MAKEIPADDRESS(124, 0, 0, 0)},
    IpTyping{L"1\b\b2", 1, MAKEIPADDRESS(2, 0, 0, 0)},
    IpTyping{L"1a2", 1, MAKEIPADDRESS(12, 0, 0, 0)}));              // letters are not taken

TEST_F(EditDialogTest, AClickIntoALaterFieldTypesThere) {
    CIPAddressCtrl* ip = static_cast<CIPAddressCtrl*>(dlg.GetDlgItem(IDC_IP));
    CRect r;
    ip->GetClientRect(&r);
    // The four fields share the width equally, so the middle of the third is at 2.5 / 4 = 5/8.
    ClickAt(*ip, POINT{r.Width() * 5 / 8, r.Height() / 2});   // the third field
    TypeKeys(L"8.8");
    DWORD a = 0;
    EXPECT_EQ(ip->GetAddress(a), 2);
    EXPECT_EQ(a, (DWORD)MAKEIPADDRESS(0, 0, 8, 8));
    ClickAt(*ip, POINT{r.Width() / 8, r.Height() / 2});       // back to the first
    TypeKeys(L"9");
    // The second field is still blank: it reads as 0 in the address but is not counted.
    EXPECT_EQ(ip->GetAddress(a), 3);
    EXPECT_EQ(a, (DWORD)MAKEIPADDRESS(9, 0, 8, 8));
}

TEST_F(EditDialogTest, APastedAddressFillsAllFourFields) {
    CIPAddressCtrl* ip = static_cast<CIPAddressCtrl*>(dlg.GetDlgItem(IDC_IP));
    CString text(L"10.20.300.40");
    ASSERT_TRUE(OpenClipboard(dlg));
    EmptyClipboard();
    // SetClipboardData needs movable memory, and the extra character holds the terminating zero.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.GetLength() + 1) * sizeof(wchar_t));
    wcscpy(static_cast<wchar_t*>(GlobalLock(mem)), text);
    GlobalUnlock(mem);
    // After this call the system owns the memory, so the test must not free it.
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    ip->SetFocus();
    PressKey('V', true);
    DWORD a = 0;
    EXPECT_EQ(ip->GetAddress(a), 4);
    // The 300 is clamped to 255 just as when typed.
    EXPECT_EQ(a, (DWORD)MAKEIPADDRESS(10, 20, 255, 40));
}
