// The connection profile dialog: create, edit, remove and choose profiles, the name rules,
// protected presets, the two styles, and pictures of it.
#include "ProfilesTestSupport.h"

#include "ResMgr/ResID.h"
#include "common/DSDialProfile.h"
#include "dial/DataService.h"
#include "set/NetSetDlg.h"

#include <memory>

using namespace proftest;

namespace {

using D = CNetSetDlg;
// The store that receives profiles made in the dialog.
constexpr LPCTSTR kUser = _T("DataCardInfo.ini");
// The store of the supplied profiles, which also holds the settings for protection and for the
// dialog's style.
constexpr LPCTSTR kSys = _T("SysConfig.dat");
// The profile that is in the preset store when a test starts.
constexpr LPCTSTR kPreset = _T("KESTRO Internet");

// Drives a real dialog through window messages and compares what it shows with what the two files
// hold. Open creates it without a modal loop, so the test keeps control between steps. The helpers
// use h and so need Open first.
class NetSetDlgTest : public ProfilesTest {
public:
    void Open()
    {
        m_dlg = std::make_unique<CNetSetDlg>();
        ASSERT_TRUE(m_dlg->Create(D::IDD, nullptr));
        m_dlg->ShowWindow(SW_SHOW);
        h = m_dlg->GetSafeHwnd();
        // Lets queued messages run, so that the window has settled before anything is read from
        // it.
        ui::testing::Pump();
    }
    void TearDown() override
    {
        // Several tests destroy the window themselves, so there may be none left here.
        if (m_dlg && m_dlg->GetSafeHwnd() != nullptr)
            m_dlg->DestroyWindow();
        m_dlg.reset();
        ProfilesTest::TearDown();
    }

    HWND Item(int id) const { return ::GetDlgItem(h, id); }
    void Click(int id)
    {
        // A click on a hidden or disabled button would prove nothing, so it fails here. ASSERT
        // leaves only this helper; the calling test goes on.
        ASSERT_TRUE(Enabled(h, id) && Visible(h, id)) << "button " << id;
        ui::testing::Click(Item(id));
        ui::testing::Pump();
    }
    void SetText(int id, LPCTSTR text) { ::SetDlgItemText(h, id, text); }
    // Sets the address by message, which skips the keyboard and needs no focus.
    void SetAddress(int id, DWORD address) { ::SendMessage(Item(id), IPM_SETADDRESS, 0, static_cast<LPARAM>(address)); }
    void Choose(LPCTSTR name)
    {
        // Starting at -1 searches the whole list. Setting the selection by message raises no
        // CBN_SELCHANGE, so the notification is sent by hand afterwards; without it the dialog
        // would not load the profile.
        const int i = static_cast<int>(::SendMessage(Item(D::IDC_NS_PROFILE), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                     reinterpret_cast<LPARAM>(name)));
        ASSERT_GE(i, 0) << Utf8(CString(name));
        ::SendMessage(Item(D::IDC_NS_PROFILE), CB_SETCURSEL, i, 0);
        ::SendMessage(h, WM_COMMAND, MAKEWPARAM(D::IDC_NS_PROFILE, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(Item(D::IDC_NS_PROFILE)));
        ui::testing::Pump();
    }
    std::vector<std::string> ListNames() const
    {
        // Names are collected in list order, so comparisons with the result check the sorting too.
        std::vector<std::string> names;
        const int n = static_cast<int>(::SendMessage(Item(D::IDC_NS_PROFILE), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            TCHAR buf[300] = {};
            ::SendMessage(Item(D::IDC_NS_PROFILE), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
            names.push_back(CString(buf).Utf8());
        }
        return names;
    }
    DWORD_PTR MarkOf(LPCTSTR name) const
    {
        const int i = static_cast<int>(::SendMessage(Item(D::IDC_NS_PROFILE), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                     reinterpret_cast<LPARAM>(name)));
        // A name that is not in the list gives 99 instead of a query for item -1.
        return i < 0 ? 99 : static_cast<DWORD_PTR>(::SendMessage(Item(D::IDC_NS_PROFILE), CB_GETITEMDATA, i, 0));
    }
    std::string CurrentListText() const
    {
        const int i = static_cast<int>(::SendMessage(Item(D::IDC_NS_PROFILE), CB_GETCURSEL, 0, 0));
        // Nothing is selected, as in an empty list.
        if (i < 0)
            return "";
        TCHAR buf[300] = {};
        ::SendMessage(Item(D::IDC_NS_PROFILE), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
        return CString(buf).Utf8();
    }
    bool Checked(int id) const { return ::SendMessage(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    bool Focused(int id) const
    {
        const HWND f = ::GetFocus();
        // An address control passes the focus to one of its inner fields, so a focused child
        // counts as well.
        return f != nullptr && (f == Item(id) || ::IsChild(Item(id), f));
    }
    void Key(UINT vk)
    {
        ui::testing::PressKey(vk);
        ui::testing::Pump();
    }
    // A new user profile through the dialog.
    void CreateProfile(LPCTSTR name, LPCTSTR number = _T("*99#"))
    {
        // Needs browse mode, because New is disabled or hidden otherwise and Click would fail. A
        // successful save leaves the new profile selected.
        Click(D::IDC_BTN_NS_NEW);
        SetText(D::IDC_NS_NAME, name);
        SetText(D::IDC_NS_NUMBER, number);
        Click(D::IDC_BTN_NS_SAVE);
    }
    void Snap(const char* file)
    {
        // The longer pump gives the window time to finish painting before the picture is taken.
        ui::testing::Pump(50);
        const std::string path = PictureDir() + "/" + file;
        EXPECT_TRUE(ui::testing::SaveWindowPng(h, path.c_str())) << path;
    }
    // The browse mode as the dialog shows it.
    void ExpectBrowse()
    {
        // Checks the mode together with its visible signs: list and OK shown, name field and
        // Cancel hidden, the settings locked. Remove and Modify are not checked, since they depend
        // on the chosen profile.
        EXPECT_EQ(m_dlg->GetEditMode(), D::MODE_BROWSE);
        EXPECT_TRUE(Visible(h, D::IDC_NS_PROFILE));
        EXPECT_TRUE(Visible(h, D::IDC_BTN_NS_OK));
        EXPECT_FALSE(Visible(h, D::IDC_NS_NAME));
        EXPECT_FALSE(Visible(h, D::IDC_BTN_NS_CANCEL));
        EXPECT_TRUE(Enabled(h, D::IDC_BTN_NS_NEW));
        EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_SAVE));
        for (int id : {D::IDC_NS_NUMBER, D::IDC_NS_USER, D::IDC_NS_PASSWORD, D::IDC_NS_IP, D::IDC_NS_DNS1,
                       D::IDC_NS_AUTH_CHAP, D::IDC_NS_IP_STATIC, D::IDC_NS_WINS_STATIC})
            EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_EQ(ItemText(h, D::IDC_NS_ST_PROFILE), Utf8(Text(QVIDS_NS_ST_DEFAULT_PROFILE)));
    }

    std::unique_ptr<CNetSetDlg> m_dlg;
    // Set by Open. It stays behind after DestroyWindow and is useless until the next Open.
    HWND h = nullptr;
};

TEST_F(NetSetDlgTest, OpensOnTheDefaultProfileInBrowseMode)
{
    SetIni(kSys, kPreset, _T("Password"), nullptr);
    // The preset is changed before Open, since the dialog shows what it finds in the store when it
    // is created.
    CDSDialProfile sys;
    sys.Init(kSys);
    CString scrambled;
    // The store holds the password scrambled. That "preset-pw" appears below shows that the dialog
    // turned it back.
    CDSDialProfile::ScramblePassword(_T("preset-pw"), scrambled);
    ASSERT_TRUE(sys.SetKeyValue(kPreset, _T("Password"), scrambled));
    ASSERT_TRUE(sys.SetKeyValue(kPreset, _T("User"), _T("card")));
    Open();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"KESTRO Internet"}));
    EXPECT_EQ(MarkOf(kPreset), static_cast<DWORD_PTR>(D::MARK_PRESET));
    EXPECT_EQ(CurrentListText(), "KESTRO Internet");
    EXPECT_EQ(Utf8(m_dlg->GetCurrentProfile()), "KESTRO Internet");
    EXPECT_EQ(ItemText(h, D::IDC_NS_USER), "card");
    ExpectBrowse();
    EXPECT_TRUE(Enabled(h, D::IDC_BTN_NS_DEL));
    EXPECT_TRUE(Enabled(h, D::IDC_BTN_NS_MODIFY));
    // The password field holds the password but shows it masked.
    const HWND pw = Item(D::IDC_NS_PASSWORD);
    // Masking concerns the display alone: style and mask character are both set, while the
    // control's text is still the plain password.
    EXPECT_NE(::GetWindowLongPtr(pw, GWL_STYLE) & ES_PASSWORD, 0);
    EXPECT_NE(::SendMessage(pw, EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(ItemText(h, D::IDC_NS_PASSWORD), "preset-pw");
    EXPECT_EQ(ItemText(h, D::IDC_BTN_NS_NEW), Utf8(Text(_T("IDD27106_27068"))));
    Snap("netset_browse.png");
}

TEST_F(NetSetDlgTest, WithoutProfilesTheListIsEmptyAndNewOffersTheDefaultNumber)
{
    // A null key removes the whole section, so no profile is left in either store.
    SetIni(kSys, kPreset, nullptr, nullptr);
    Open();
    EXPECT_TRUE(ListNames().empty());
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_DEL));
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_MODIFY));
    EXPECT_EQ(ItemText(h, D::IDC_NS_NUMBER), "");
    Click(D::IDC_BTN_NS_NEW);
    EXPECT_EQ(m_dlg->GetEditMode(), D::MODE_NEW);
    // The number comes from New itself, as the field was empty just before.
    EXPECT_EQ(ItemText(h, D::IDC_NS_NUMBER), "#777");
    EXPECT_TRUE(Visible(h, D::IDC_NS_NAME));
    EXPECT_TRUE(Focused(D::IDC_NS_NAME));
    EXPECT_EQ(ItemText(h, D::IDC_NS_ST_PROFILE), Utf8(Text(QVIDS_NS_ST_PROFILE)));
    // Cancel with nothing to go back to.
    Click(D::IDC_BTN_NS_CANCEL);
    ExpectBrowse();
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_DEL));
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_MODIFY));
}

TEST_F(NetSetDlgTest, NewProfileIsWrittenAtOnceWithItsSettings)
{
    Open();
    Click(D::IDC_BTN_NS_NEW);
    // The spaces around the name must be gone from both the list and the section name.
    ui::testing::Type(Item(D::IDC_NS_NAME), _T(" Work "));
    SetText(D::IDC_NS_NUMBER, _T("*99#"));
    SetText(D::IDC_NS_USER, _T("me"));
    ui::testing::Type(Item(D::IDC_NS_PASSWORD), _T("topsecret"));
    Click(D::IDC_NS_AUTH_PAP);
    Click(D::IDC_NS_DNS_STATIC);
    EXPECT_TRUE(Enabled(h, D::IDC_NS_DNS1));
    // Choosing fixed DNS opens the DNS fields and leaves the IP field locked, as each group
    // follows its own choice.
    EXPECT_FALSE(Enabled(h, D::IDC_NS_IP));
    // Only the second address is filled. One is enough to save, and the primary key is then left
    // out of the file.
    SetAddress(D::IDC_NS_DNS2, MAKEIPADDRESS(8, 8, 8, 8));
    Snap("netset_new.png");
    Click(D::IDC_BTN_NS_SAVE);

    ExpectBrowse();
    EXPECT_EQ(CurrentListText(), "Work");
    EXPECT_EQ(MarkOf(_T("Work")), static_cast<DWORD_PTR>(D::MARK_USER));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"KESTRO Internet", "Work"}));
    EXPECT_TRUE(Enabled(h, D::IDC_BTN_NS_DEL));
    // The focus returns to the list, so that keys reach a visible control after the name field is
    // hidden.
    EXPECT_TRUE(Focused(D::IDC_NS_PROFILE));
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Work"), _T("Number"))), "*99#");
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Work"), _T("User"))), "me");
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Work"), _T("IP Dynamic"))), "0");
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Work"), _T("Authentication protocol"))), "1");
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Work"), _T("Dns Dynamic"))), "1");
    EXPECT_FALSE(HasKey(kUser, _T("Work"), _T("Dns Primary")));
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Work"), _T("Dns Second"))), "134744072");
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Work"), _T("Wins Dynamic"))), "0");
    EXPECT_EQ(ReadFile("DataCardInfo.ini").find("topsecret"), std::string::npos);
    // Read back, only the secondary DNS field is filled.
    Choose(kPreset);
    // The detour over the preset makes the dialog load "Work" from the files, instead of showing
    // what the edit left in the fields.
    Choose(_T("Work"));
    EXPECT_TRUE(Checked(D::IDC_NS_DNS_STATIC));
    EXPECT_TRUE(Checked(D::IDC_NS_AUTH_PAP));
    EXPECT_EQ(::SendMessage(Item(D::IDC_NS_DNS1), IPM_ISBLANK, 0, 0), TRUE);
    EXPECT_EQ(ItemText(h, D::IDC_NS_PASSWORD), "topsecret");
}

TEST_F(NetSetDlgTest, SaveRefusesBadInputWithTheRightTextAndFocus)
{
    struct Case {
        // Goes into the failure trace, because the loop runs every case through the same checks.
        const char* what;
        LPCTSTR name;
        // Further steps for a case, or null when the name alone is at fault. The fixture comes in
        // as a parameter, so its helpers have to be public: a test class could not call protected
        // ones through a reference to its base.
        std::function<void(NetSetDlgTest&)> prepare;
        LPCTSTR textId;
        int focus;
    } const cases[] = {
        {"blank name", _T("   "), nullptr, QVIDS_NS_PROFILE_EMPTY, D::IDC_NS_NAME},
        {"bracket", _T("a[b"), nullptr, QVIDS_NS_PROFILE_ERROR, D::IDC_NS_NAME},
        {"slash", _T("a/b"), nullptr, QVIDS_NS_PROFILE_ERROR, D::IDC_NS_NAME},
        {"backslash", _T("a\\b"), nullptr, QVIDS_NS_PROFILE_ERROR, D::IDC_NS_NAME},
        {"other letter case", _T("kestro INTERNET"), nullptr, QVIDS_NS_PROFILE_ALREADYEXIST, D::IDC_NS_NAME},
        {"settings section", _T("MainSet"), nullptr, _T("QVIDS_NS_PROFILE_RESERVED"), D::IDC_NS_NAME},
        {"profiles section", _T("Profiles"), nullptr, _T("QVIDS_NS_PROFILE_RESERVED"), D::IDC_NS_NAME},
        {"fixed IP blank", _T("X"), [](NetSetDlgTest& t) { t.Click(D::IDC_NS_IP_STATIC); }, QVIDS_NS_IP_NOEMPTY,
         D::IDC_NS_IP},
        {"DNS blank", _T("X"), [](NetSetDlgTest& t) { t.Click(D::IDC_NS_DNS_STATIC); }, QVIDS_NS_DNS_NOEMPTY,
         D::IDC_NS_DNS1},
        {"WINS blank", _T("X"), [](NetSetDlgTest& t) { t.Click(D::IDC_NS_WINS_STATIC); }, QVIDS_NS_WINS_NOEMPTY,
         D::IDC_NS_WINS1},
    };
    Open();
    // Taken after Open, so that anything written while opening does not count. A refused save must
    // leave the file identical.
    const std::string before = ReadFile("DataCardInfo.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Click(D::IDC_BTN_NS_NEW);
        SetText(D::IDC_NS_NAME, c.name);
        if (c.prepare)
            c.prepare(*this);
        // Announced before the click, because Save raises the message box while the click is still
        // being handled.
        ExpectBox(c.textId);
        Click(D::IDC_BTN_NS_SAVE);
        EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
        // A refusal keeps the edit open, with the focus on the field to correct, so the user's
        // other input is not lost.
        EXPECT_EQ(m_dlg->GetEditMode(), D::MODE_NEW);
        EXPECT_TRUE(Focused(c.focus));
        EXPECT_EQ(ReadFile("DataCardInfo.ini"), before);
        // Back to browse mode, or the next round could not click New.
        Click(D::IDC_BTN_NS_CANCEL);
    }
    const auto boxes = ui::testing::MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, Text(QVIDS_CAPTION_PROMPT));
}

TEST_F(NetSetDlgTest, ModifyRenamesTheDefaultProfileAndDefaultFollows)
{
    Open();
    CreateProfile(_T("Home"), _T("111"));
    Click(D::IDC_BTN_NS_OK);   // Home becomes the default and the dialog closes
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Profiles"), _T("Default"))), "Home");
    // OK hides the dialog but leaves its window in place. It has to be destroyed before Open
    // builds a new one, which then must find the default in the file.
    m_dlg->DestroyWindow();

    Open();
    EXPECT_EQ(CurrentListText(), "Home");
    Click(D::IDC_BTN_NS_MODIFY);
    EXPECT_EQ(m_dlg->GetEditMode(), D::MODE_MODIFY);
    EXPECT_EQ(ItemText(h, D::IDC_NS_NAME), "Home");
    EXPECT_TRUE(Focused(D::IDC_NS_NAME));
    ui::testing::Type(Item(D::IDC_NS_NAME), _T(" Office"));   // the caret stands at the end
    SetText(D::IDC_NS_NUMBER, _T("222"));
    Click(D::IDC_BTN_NS_SAVE);

    ExpectBrowse();
    EXPECT_EQ(CurrentListText(), "Home Office");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Home Office", "KESTRO Internet"}));
    // The old section is gone, so the profile was moved and not copied.
    EXPECT_FALSE(HasKey(kUser, _T("Home"), _T("IP Dynamic")));
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Home Office"), _T("Number"))), "222");
    // The default was "Home". It must follow the rename, or it would name a profile that no longer
    // exists.
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Profiles"), _T("Default"))), "Home Office");
    m_dlg->DestroyWindow();
    Open();
    // The new dialog has no memory of the old one, so this selection comes from the stored
    // default.
    EXPECT_EQ(CurrentListText(), "Home Office");
}

TEST_F(NetSetDlgTest, ModifyKeepingTheNameRewritesInPlaceButOtherLetterCaseIsRefused)
{
    Open();
    CreateProfile(_T("Home"), _T("111"));
    Click(D::IDC_BTN_NS_MODIFY);
    SetText(D::IDC_NS_NUMBER, _T("333"));
    Click(D::IDC_BTN_NS_SAVE);
    // Saving under an unchanged name is no duplicate: the section is rewritten and the list still
    // holds two entries.
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Home"), _T("Number"))), "333");
    EXPECT_EQ(ListNames().size(), 2u);

    Click(D::IDC_BTN_NS_MODIFY);
    // INI section names ignore letter case, so "HOME" would be the same section as "Home". It is
    // refused even though the profile in the way is the edited one.
    SetText(D::IDC_NS_NAME, _T("HOME"));
    ExpectBox(QVIDS_NS_PROFILE_ALREADYEXIST);
    Click(D::IDC_BTN_NS_SAVE);
    EXPECT_EQ(m_dlg->GetEditMode(), D::MODE_MODIFY);
    EXPECT_TRUE(HasKey(kUser, _T("Home"), _T("IP Dynamic")));
}

TEST_F(NetSetDlgTest, RemoveAsksFirstAndCancelKeepsTheProfile)
{
    Open();
    CreateProfile(_T("Spare"));
    // The first round answers Cancel and must change neither the file nor the list.
    ExpectBox(QVIDS_ADRBK_ERROR_CHECK, IDCANCEL);
    Click(D::IDC_BTN_NS_DEL);
    EXPECT_TRUE(HasKey(kUser, _T("Spare"), _T("IP Dynamic")));
    EXPECT_EQ(ListNames().size(), 2u);

    ExpectBox(QVIDS_ADRBK_ERROR_CHECK, IDOK);
    Click(D::IDC_BTN_NS_DEL);
    EXPECT_FALSE(HasKey(kUser, _T("Spare"), _T("IP Dynamic")));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"KESTRO Internet"}));
    // With the removed profile gone, the selection moves to the one that remains instead of
    // staying empty.
    EXPECT_EQ(CurrentListText(), "KESTRO Internet");
    ExpectBrowse();
    const auto boxes = ui::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The type packs buttons and icon into one number, so each part is masked out before it is
    // compared.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONQUESTION));

    // The last profile goes: nothing is left to remove or change.
    ExpectBox(QVIDS_ADRBK_ERROR_CHECK, IDOK);
    // This removes the preset itself, which is possible because the presets are not protected in
    // this test.
    Click(D::IDC_BTN_NS_DEL);
    EXPECT_TRUE(ListNames().empty());
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_DEL));
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_MODIFY));
    EXPECT_EQ(ItemText(h, D::IDC_NS_NUMBER), "");
}

TEST_F(NetSetDlgTest, OkMakesTheChosenProfileTheDefaultOfItsStoreOnly)
{
    Open();
    CreateProfile(_T("Mine"));
    Click(D::IDC_BTN_NS_OK);
    // OK hides the window. It still exists, so the handle can be asked.
    EXPECT_FALSE(::IsWindowVisible(h));
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Profiles"), _T("Default"))), "Mine");
    // Only one store names a default at a time, so the preset store's entry is empty now.
    EXPECT_EQ(Utf8(GetIni(kSys, _T("Profiles"), _T("Default"))), "");
    // The data service dials the new default next.
    DWORD count = 0;
    // Starts at 1, so that the 0 expected below must have been written by the call.
    DWORD isPreset = 1;
    CString name;
    ASSERT_TRUE(CDataService::Instance().MakeDefaultProfileInReg(&count, &name, &isPreset));
    // The service counts the profiles of both stores: the preset and "Mine".
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Utf8(name), "Mine");
    EXPECT_EQ(isPreset, 0u);
    m_dlg->DestroyWindow();

    Open();
    EXPECT_EQ(CurrentListText(), "Mine");
    Choose(kPreset);
    // Choosing changes the dialog's current profile at once; the files follow with OK.
    EXPECT_EQ(Utf8(m_dlg->GetCurrentProfile()), "KESTRO Internet");
    Key(VK_RETURN);   // Enter in browse mode is OK
    EXPECT_FALSE(::IsWindowVisible(h));
    EXPECT_EQ(Utf8(GetIni(kSys, _T("Profiles"), _T("Default"))), "KESTRO Internet");
    // Choosing a preset moves the default to the other store and empties the entry here. With both
    // set it would be unclear which profile to dial.
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Profiles"), _T("Default"))), "");
}

TEST_F(NetSetDlgTest, ProtectedPresetsCanBeChosenButNotChangedOrRemoved)
{
    // "N" protects the presets. It is written before Open, so that the dialog starts with it.
    SetIni(kSys, _T("UI Customization"), _T("System Setting Modification"), _T("N"));
    // A single key is enough for the dialog to list a user profile.
    SetIni(kUser, _T("Mine"), _T("IP Dynamic"), _T("0"));
    Open();
    EXPECT_FALSE(m_dlg->IsSysModifyAllowed());
    EXPECT_EQ(CurrentListText(), "KESTRO Internet");
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_DEL));
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_MODIFY));
    Choose(_T("Mine"));
    // Protection belongs to the presets and not to the dialog: a user profile can still be changed
    // and removed.
    EXPECT_TRUE(Enabled(h, D::IDC_BTN_NS_DEL));
    EXPECT_TRUE(Enabled(h, D::IDC_BTN_NS_MODIFY));
    Choose(kPreset);
    // Checked again after the switch back, since the buttons must follow the choice each time and
    // not just at opening.
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_DEL));
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_MODIFY));
    // A new profile's cancel goes back to the preset, still protected.
    Click(D::IDC_BTN_NS_NEW);
    Click(D::IDC_BTN_NS_CANCEL);
    EXPECT_FALSE(Enabled(h, D::IDC_BTN_NS_MODIFY));
    // Even a command that reaches the dialog changes nothing.
    ::SendMessage(h, WM_COMMAND, MAKEWPARAM(D::IDC_BTN_NS_DEL, BN_CLICKED), 0);
    EXPECT_TRUE(HasKey(kSys, kPreset, _T("IP Dynamic")));
    // Making a protected preset the default is still allowed, because it leaves the profile itself
    // alone.
    Click(D::IDC_BTN_NS_OK);
    EXPECT_EQ(Utf8(GetIni(kSys, _T("Profiles"), _T("Default"))), "KESTRO Internet");
}

TEST_F(NetSetDlgTest, AnUnprotectedPresetIsChangedInThePresetStore)
{
    Open();
    Click(D::IDC_BTN_NS_MODIFY);
    SetText(D::IDC_NS_NUMBER, _T("#888"));
    Click(D::IDC_BTN_NS_SAVE);
    // The change goes to the store the profile came from, and the next line makes sure that no
    // copy appears among the user's profiles.
    EXPECT_EQ(Utf8(GetIni(kSys, kPreset, _T("Number"))), "#888");
    EXPECT_FALSE(HasKey(kUser, kPreset, _T("IP Dynamic")));
    EXPECT_EQ(MarkOf(kPreset), static_cast<DWORD_PTR>(D::MARK_PRESET));
    EXPECT_TRUE(Enabled(h, D::IDC_BTN_NS_MODIFY));
}

TEST_F(NetSetDlgTest, EscapeCancelsAnEditAndThenClosesWithoutChangingTheDefault)
{
    Open();
    // Escape may write nothing, neither when it drops the edit nor when it closes, so both are
    // compared with this copy.
    const std::string before = ReadFile("DataCardInfo.ini");
    Click(D::IDC_BTN_NS_NEW);
    SetText(D::IDC_NS_NAME, _T("Dropped"));
    ::SetFocus(Item(D::IDC_NS_NAME));
    // While editing, Escape acts as Cancel: the window stays and the unsaved name is dropped.
    Key(VK_ESCAPE);
    ExpectBrowse();
    EXPECT_TRUE(::IsWindowVisible(h));
    EXPECT_EQ(CurrentListText(), "KESTRO Internet");
    EXPECT_EQ(ReadFile("DataCardInfo.ini"), before);
    // In browse mode the same key closes the dialog, without making the shown profile the default.
    Key(VK_ESCAPE);
    EXPECT_FALSE(::IsWindowVisible(h));
    EXPECT_EQ(ReadFile("DataCardInfo.ini"), before);
    EXPECT_EQ(Utf8(GetIni(kSys, _T("Profiles"), _T("Default"))), "KESTRO Internet");
}

TEST_F(NetSetDlgTest, EnterWhileEditingSavesAndClosingDropsTheEdit)
{
    Open();
    Click(D::IDC_BTN_NS_NEW);
    SetText(D::IDC_NS_NAME, _T("ByEnter"));
    ::SetFocus(Item(D::IDC_NS_NUMBER));
    // Enter means Save while editing and OK in browse mode. The focus is in the number field, so
    // no button has to be focused for it, and the window stays open.
    Key(VK_RETURN);
    EXPECT_TRUE(HasKey(kUser, _T("ByEnter"), _T("IP Dynamic")));
    EXPECT_TRUE(::IsWindowVisible(h));
    ExpectBrowse();

    Click(D::IDC_BTN_NS_NEW);
    SetText(D::IDC_NS_NAME, _T("Closed"));
    ::SendMessage(h, WM_CLOSE, 0, 0);
    ui::testing::Pump();
    // Unlike Escape, WM_CLOSE does not stop at ending the edit: the window goes at once.
    EXPECT_FALSE(::IsWindowVisible(h));
    // The edit is dropped along with it, so the mode is back to browse and the name was not
    // written.
    EXPECT_EQ(m_dlg->GetEditMode(), D::MODE_BROWSE);
    EXPECT_FALSE(HasKey(kUser, _T("Closed"), _T("IP Dynamic")));
}

TEST_F(NetSetDlgTest, AddressFieldsFollowTheirChoices)
{
    Open();
    Click(D::IDC_BTN_NS_NEW);
    EXPECT_FALSE(Enabled(h, D::IDC_NS_IP));
    Click(D::IDC_NS_IP_STATIC);
    EXPECT_TRUE(Enabled(h, D::IDC_NS_IP));
    // The choice also moves the focus into the field it opens, ready for typing.
    EXPECT_TRUE(Focused(D::IDC_NS_IP));
    SetAddress(D::IDC_NS_IP, MAKEIPADDRESS(200, 10, 0, 1));
    Click(D::IDC_NS_WINS_STATIC);
    EXPECT_TRUE(Enabled(h, D::IDC_NS_WINS1) && Enabled(h, D::IDC_NS_WINS2));
    // An address is entered and the choice then taken back. The field may keep its content, but
    // the save must follow the choice and write no WINS address.
    SetAddress(D::IDC_NS_WINS1, MAKEIPADDRESS(10, 0, 0, 2));
    Click(D::IDC_NS_WINS_DYNAMIC);
    EXPECT_FALSE(Enabled(h, D::IDC_NS_WINS1) || Enabled(h, D::IDC_NS_WINS2));
    SetText(D::IDC_NS_NAME, _T("Fixed"));
    Click(D::IDC_BTN_NS_SAVE);
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Fixed"), _T("IP Dynamic"))), "1");
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Fixed"), _T("IP"))), "-938868735");
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Fixed"), _T("Wins Dynamic"))), "0");
    EXPECT_FALSE(HasKey(kUser, _T("Fixed"), _T("Wins Primary")));
    // Shown again unchanged.
    Choose(kPreset);
    // The preset has no fixed address, so the field must be emptied and not go on showing the one
    // from "Fixed".
    EXPECT_EQ(::SendMessage(Item(D::IDC_NS_IP), IPM_ISBLANK, 0, 0), TRUE);
    Choose(_T("Fixed"));
    DWORD ip = 0;
    ::SendMessage(Item(D::IDC_NS_IP), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&ip));
    // The negative number in the file must come back as the address that was entered.
    EXPECT_EQ(ip, static_cast<DWORD>(MAKEIPADDRESS(200, 10, 0, 1)));
    EXPECT_TRUE(Checked(D::IDC_NS_IP_STATIC));
}

// Addresses typed as a person does: a click into the field, then the keys, from one field to the next.
TEST_F(NetSetDlgTest, AddressesAreTypedIntoTheFieldClicked)
{
    Open();
    Click(D::IDC_BTN_NS_NEW);
    Click(D::IDC_NS_DNS_STATIC);
    // The control has four fields of equal width, so the middle of a field lies at an odd eighth:
    // field 0 at 1/8 and field 2 at 5/8. The keys then go to wherever the click put the caret.
    auto typeAt = [this](int id, int field, LPCTSTR keys) {
        RECT r{};
        ::GetClientRect(Item(id), &r);
        ui::testing::ClickAt(Item(id), POINT{r.right * (2 * field + 1) / 8, r.bottom / 2});
        ui::testing::TypeKeys(keys);
    };
    // One click is enough for the whole address, as each dot moves the caret to the next field.
    typeAt(D::IDC_NS_DNS1, 0, _T("192.168.1.1"));
    // On the dot before the third field: the caret goes into the field nearest to it.
    RECT r{};
    ::GetClientRect(Item(D::IDC_NS_DNS2), &r);
    // The middle of the control is the border between the second and third fields; one pixel
    // further right the third is nearer.
    ui::testing::ClickAt(Item(D::IDC_NS_DNS2), POINT{r.right / 2 + 1, r.bottom / 2});
    ui::testing::TypeKeys(_T("8.8"));
    DWORD a = 0;
    // IPM_GETADDRESS returns how many fields are filled: four here and two for the other control.
    // Blank fields count as 0 in the address, so that one reads 0.0.8.8.
    EXPECT_EQ(::SendMessage(Item(D::IDC_NS_DNS1), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&a)), 4);
    EXPECT_EQ(a, static_cast<DWORD>(MAKEIPADDRESS(192, 168, 1, 1)));
    EXPECT_EQ(::SendMessage(Item(D::IDC_NS_DNS2), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&a)), 2);
    EXPECT_EQ(a, static_cast<DWORD>(MAKEIPADDRESS(0, 0, 8, 8)));
    Snap("netset-typed-addresses.png");
}

TEST_F(NetSetDlgTest, ProfileWithoutAuthenticationShowsThePapItIsDialledWith)
{
    // The section has no authentication key, as an older file might not. The dialog must show the
    // choice that Read fills in, not an unmarked group.
    SetIni(kUser, _T("Legacy"), _T("IP Dynamic"), _T("0"));
    Open();
    Choose(_T("Legacy"));
    EXPECT_TRUE(Checked(D::IDC_NS_AUTH_PAP));
    EXPECT_FALSE(Checked(D::IDC_NS_AUTH_CHAP));
}

TEST_F(NetSetDlgTest, CompactStyleHidesTheAddressGroupsAndShrinks)
{
    Open();
    // The full style is measured first and serves as the yardstick, so the checks below compare
    // differences and not absolute sizes.
    RECT full{};
    ::GetWindowRect(h, &full);
    RECT fullNew{};
    ::GetWindowRect(Item(D::IDC_BTN_NS_NEW), &fullNew);
    m_dlg->DestroyWindow();

    // The style is written between the two dialogs, so the second one opens with it.
    SetIni(kSys, _T("UI Style"), _T("Net Connection Style"), _T("Compact"));
    Open();
    RECT compact{};
    ::GetWindowRect(h, &compact);
    EXPECT_EQ((full.right - full.left) - (compact.right - compact.left), 170);
    EXPECT_EQ((full.bottom - full.top) - (compact.bottom - compact.top), 150);
    for (int id : {D::IDC_NS_ST_IP, D::IDC_NS_IP_DYNAMIC, D::IDC_NS_IP, D::IDC_NS_ST_DNS, D::IDC_NS_DNS1,
                   D::IDC_NS_ST_WINS, D::IDC_NS_WINS2, D::IDC_NS_ST_AUTH, D::IDC_NS_AUTH_PAP})
        EXPECT_FALSE(Visible(h, id)) << id;
    RECT account{};
    ::GetWindowRect(Item(D::IDC_NS_ST_ACCOUNT), &account);
    // The five buttons share the width of the account group. Integer division drops a remainder of
    // up to four pixels, which stays free at the right end.
    const int fifth = (account.right - account.left) / 5;
    int x = account.left;
    for (int id : {D::IDC_BTN_NS_NEW, D::IDC_BTN_NS_DEL, D::IDC_BTN_NS_MODIFY, D::IDC_BTN_NS_SAVE, D::IDC_BTN_NS_OK}) {
        RECT r{};
        ::GetWindowRect(Item(id), &r);
        // x moves on by one button width per round, so a gap or an overlap shows up at the first
        // button out of place.
        EXPECT_EQ(r.left, x) << id;
        EXPECT_EQ(r.right - r.left, fifth) << id;
        // Both heights are taken from the top of their own dialog, so the place of the window on
        // the screen cancels out. The row sits 160 pixels higher than in the full style.
        EXPECT_EQ(r.top - compact.top, (fullNew.top - full.top) - 160) << id;
        x += fifth;
    }
    Snap("netset_compact.png");
    Click(D::IDC_BTN_NS_MODIFY);
    Snap("netset_compact_edit.png");
}

TEST_F(NetSetDlgTest, RunsModallyFromItsEntryPoint)
{
    // A dialog of its own instead of m_dlg, because DoModal creates the window itself and does not
    // return until it is closed.
    CNetSetDlg dlg;
    bool shown = false;
    // Set up before DoModal, since nothing after that call runs while the dialog is open. The
    // first function supplies the window once it exists, and the second acts on it from inside the
    // modal loop.
    ModalStep step([&dlg] { return dlg.GetSafeHwnd(); }, [&shown](HWND d) {
        shown = ::IsWindowVisible(::GetDlgItem(d, D::IDC_NS_PROFILE)) != FALSE;
        // The keys work at once: the list has the focus.
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(d, D::IDC_NS_PROFILE));
        // Enter closes the dialog with OK. Without this key DoModal would not come back.
        ui::testing::PressKey(VK_RETURN);
    });
    dlg.DoModal();
    // If the step never ran, its checks were skipped too, so this is tested on its own.
    EXPECT_TRUE(step.Ran());
    EXPECT_TRUE(shown);
    EXPECT_EQ(Utf8(GetIni(kSys, _T("Profiles"), _T("Default"))), "KESTRO Internet");
    // The chosen profile is a preset, so the user's store must not name a default as well.
    EXPECT_EQ(Utf8(GetIni(kUser, _T("Profiles"), _T("Default"))), "");
}

}  // namespace
