// The message settings dialog against the virtual modem's settings record:
// what each device value shows, what OK writes back, and what a failed read
// or write leaves.
#include "SmsFixture.h"

#include "ResMgr/ResID.h"
#include "common/NetCardStatus.h"
#include "netapi/ApiLoader.h"
#include "sms/SMSSetDlg.h"
#include "sms/SmsLevelText.h"

namespace smstest {
namespace {

namespace uit = ui::testing;
using D = CSMSSetDlg;

class SmsSetDlgTest : public SmsTest {
protected:
    // One field of the "sms config" answer.
    static std::string Device(const std::string& field)
    {
        // The added spaces let the first and the last field match like those between them. The
        // space in front of the name also keeps "sc" from being found inside "lastsc".
        const std::string reply = " " + Command("sms config") + " ";
        const size_t at = reply.find(" " + field + "=");
        if (at == std::string::npos)
            return "<none>";
        // Steps over the space, the name and the equals sign: for "class" found at 10 the value
        // starts at 10 + 5 + 2 = 17 and runs to the next space.
        const size_t from = at + field.size() + 2;
        return reply.substr(from, reply.find(' ', from) - from);
    }
    static int Sel(HWND dlg, int id) { return static_cast<int>(::SendMessage(::GetDlgItem(dlg, id), CB_GETCURSEL, 0, 0)); }
    static bool Enabled(HWND dlg, int id) { return ::IsWindowEnabled(::GetDlgItem(dlg, id)) != FALSE; }
    // The dialog fills its boxes some time after it opens, so entries in the validity box are
    // taken as the sign that the load is done. False means that none came in time.
    static bool WaitLoaded(HWND dlg)
    {
        return uit::PumpUntil([&] { return ::SendMessage(::GetDlgItem(dlg, D::IDC_SMSSET_VALIDITY), CB_GETCOUNT, 0, 0) > 0; },
                              3000);
    }
    // Opens the dialog, lets body look and act, then presses OK (or Cancel).
    static INT_PTR Open(const std::function<void(HWND)>& body, bool ok = true)
    {
        D dlg;
        return RunModal(dlg, [&](HWND h) {
            ASSERT_TRUE(WaitLoaded(h));
            if (body)
                body(h);
            uit::Click(::GetDlgItem(h, ok ? IDOK : IDCANCEL));
            uit::Pump(30);
            // An accepted OK has closed the window by now. A refused one would keep the modal loop
            // running, so Cancel is posted and RunModal returns IDCANCEL; the failed read test
            // gets its result this way.
            if (::IsWindow(h) && ::IsWindowVisible(h))
                ::PostMessage(h, WM_COMMAND, IDCANCEL, 0);  // a refused OK leaves it open
        });
    }
};

TEST_F(SmsSetDlgTest, PriorityValuesShowTheirEntryAndAreKeptUnlessChanged)
{
    struct Case {
        int device, selection;
    };
    // Classes 0 and 1 share the first entry, 2 and 3 have the next two, and 7, which has no entry,
    // falls back to the first.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Command("sms config set class " + std::to_string(c.device)), "OK");
        EXPECT_EQ(Open([&](HWND h) {
                      EXPECT_EQ(Sel(h, D::IDC_SMSSET_PRIORITY), c.selection);
                      // The privacy box can be used only while an entry other than the first is
                      // selected.
                      EXPECT_EQ(Enabled(h, D::IDC_SMSSET_PRIVACY), c.selection != 0);
                  }),
                  IDOK);
        EXPECT_EQ(Device("class"), std::to_string(c.device)) << "an untouched box keeps the device's value";
    }
    // A chosen entry writes its class.
    const int written[] = {0, 2, 3};
    // The device starts at class 1, which already shows entry 0. Choosing entry 0 therefore
    // changes nothing and leaves 1, not written[0], while entries 1 and 2 write classes 2 and 3.
    for (int entry = 0; entry < 3; ++entry) {
        ASSERT_EQ(Command("sms config set class 1"), "OK");
        EXPECT_EQ(Open([&](HWND h) { uit::SelectComboItem(::GetDlgItem(h, D::IDC_SMSSET_PRIORITY), entry); }), IDOK);
        EXPECT_EQ(Device("class"), std::to_string(entry == 0 ? 1 : written[entry])) << entry;
    }
}

TEST_F(SmsSetDlgTest, ValidityValuesSelectTheFirstEntryLongEnough)
{
    struct Case {
        long device;
        int selection;
    };
    // The values sit on the edges of the entries: 43200 still fits the first and 43201 needs the
    // second, 38102400 is the most the fourth covers, and one more selects nothing (-1).
    const Case cases[] = {{0, 0}, {43200, 0}, {43201, 1}, {38102400, 3}, {38102401, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Command("sms config set validity " + std::to_string(c.device)), "OK");
        EXPECT_EQ(Open([&](HWND h) { EXPECT_EQ(Sel(h, D::IDC_SMSSET_VALIDITY), c.selection); }), IDOK);
        // An untouched box does not round the device's value up to the entry shown: 43201 comes
        // back as 43201, and 38102401 survives with no selection at all.
        EXPECT_EQ(Device("validity"), std::to_string(c.device));
        EXPECT_EQ(D::CalcValidityIndex(static_cast<DWORD>(c.device)), c.selection);
    }
    // Starting from a value without an entry, the number read back can come only from the chosen
    // entry 2.
    ASSERT_EQ(Command("sms config set validity 38102401"), "OK");
    EXPECT_EQ(Open([&](HWND h) { uit::SelectComboItem(::GetDlgItem(h, D::IDC_SMSSET_VALIDITY), 2); }), IDOK);
    EXPECT_EQ(Device("validity"), "2592000");
}

TEST_F(SmsSetDlgTest, OkKeepsTheServiceCentreNumber)
{
    ASSERT_EQ(Command("sms config set sc +123"), "OK");
    // Report starts at 0 so that entry 1, chosen below, is a real change.
    ASSERT_EQ(Command("sms config set report 0"), "OK");
    EXPECT_EQ(Open([&](HWND h) {
                  uit::SelectComboItem(::GetDlgItem(h, D::IDC_SMSSET_REPORTS), 1);
                  EXPECT_TRUE(uit::SaveWindowPng(h, PicturePath("sms-settings.png").c_str()));
              }),
              IDOK);
    EXPECT_EQ(Device("sc"), "+123");
    EXPECT_EQ(Device("lastsc"), "+123") << "the record written carries the number it was read with";
    EXPECT_EQ(Device("report"), "1");
    // The control commands above do not count as writes, so the 1 is the dialog's single OK.
    EXPECT_EQ(Device("writes"), "1");
}

TEST_F(SmsSetDlgTest, PrivacyFollowsTheNormalPriorityRule)
{
    ASSERT_EQ(Command("sms config set class 2"), "OK");
    ASSERT_EQ(Command("sms config set privacy 3"), "OK");
    EXPECT_EQ(Open([&](HWND h) {
                  const HWND priority = ::GetDlgItem(h, D::IDC_SMSSET_PRIORITY);
                  EXPECT_EQ(Sel(h, D::IDC_SMSSET_PRIVACY), 3);
                  EXPECT_TRUE(Enabled(h, D::IDC_SMSSET_PRIVACY));
                  uit::SelectComboItem(priority, 0);
                  EXPECT_EQ(Sel(h, D::IDC_SMSSET_PRIVACY), 0) << "normal priority forces the first class";
                  EXPECT_FALSE(Enabled(h, D::IDC_SMSSET_PRIVACY));
                  uit::SelectComboItem(priority, 2);
                  EXPECT_TRUE(Enabled(h, D::IDC_SMSSET_PRIVACY));
                  EXPECT_EQ(Sel(h, D::IDC_SMSSET_PRIVACY), 0) << "unlocking keeps the forced entry";
              }),
              IDOK);
    // The last choice counts: entry 2 is class 3. The privacy 3 read at the start is gone, as the
    // forced 0 was not undone by unlocking the box.
    EXPECT_EQ(Device("class"), "3");
    EXPECT_EQ(Device("privacy"), "0");
}

TEST_F(SmsSetDlgTest, AFailedReadShowsOneBoxAndWritesNothing)
{
    // Class 3 would show entry 2, so the entry 0 seen below proves that the device's record did
    // not reach the boxes.
    ASSERT_EQ(Command("sms config set class 3"), "OK");
    ASSERT_EQ(Command("fail SMSGetWMSConfigurationEx 1"), "OK");
    // Announced before the dialog opens, because the read that fails belongs to the load and its
    // box comes before body gets a turn.
    uit::ExpectMessageBox(IDOK, Res(QVIDS_SMSSET_GET_CONFIG_FAILED));
    EXPECT_EQ(Open([&](HWND h) {
                  // The zero record's values, and no OK to write them with.
                  EXPECT_EQ(Sel(h, D::IDC_SMSSET_PRIORITY), 0);
                  EXPECT_EQ(Sel(h, D::IDC_SMSSET_PRIVACY), 0);
                  EXPECT_EQ(Sel(h, D::IDC_SMSSET_REPORTS), 0);
                  EXPECT_EQ(Sel(h, D::IDC_SMSSET_VALIDITY), 0);
                  EXPECT_FALSE(Enabled(h, IDOK));
              }),
              IDCANCEL);
    EXPECT_EQ(uit::MessageBoxes().size(), 1u);
    EXPECT_EQ(Device("writes"), "0");
    EXPECT_EQ(Device("class"), "3");
}

TEST_F(SmsSetDlgTest, AFailedWriteKeepsTheDialogAndTheCardStateCopy)
{
    // The copy gets values of its own: class 2 differs from the device's 0 and from the 3 that the
    // user's choice stands for, so the checks can tell whose value is returned.
    SSmsConfigType before{};
    before.dwClass = 2;
    before.dwPrivacy = 1;
    CNetCardStatus::Instance().SetWMSConfig(before);
    ASSERT_EQ(Command("sms config set class 0"), "OK");
    // One failure is armed, so the first OK fails and the second, on the same dialog, goes
    // through.
    ASSERT_EQ(Command("fail SMSSetWMSConfigurationEx 1"), "OK");
    // Open is no help here, as it presses OK once and then cancels a dialog that stayed open.
    D dlg;
    const INT_PTR r = RunModal(dlg, [&](HWND h) {
        ASSERT_TRUE(WaitLoaded(h));
        uit::SelectComboItem(::GetDlgItem(h, D::IDC_SMSSET_PRIORITY), 2);
        uit::ExpectMessageBox(IDOK, Res(QVIDS_SMSSET_SET_CONFIG_FAILED));
        uit::Click(::GetDlgItem(h, IDOK));
        uit::Pump(20);
        EXPECT_TRUE(::IsWindowVisible(h)) << "the dialog stays for another try";
        EXPECT_EQ(Sel(h, D::IDC_SMSSET_PRIORITY), 2) << "with the user's choice";
        // This 2 is the class in the untouched copy, not the entry 2 chosen above, which would
        // have become class 3.
        EXPECT_EQ(CNetCardStatus::Instance().GetSMSPriority(), 2);
        EXPECT_EQ(CNetCardStatus::Instance().GetSMSPrivacy(), 1);
        uit::Click(::GetDlgItem(h, IDOK));
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(Device("class"), "3");
    EXPECT_EQ(CNetCardStatus::Instance().GetSMSPriority(), 3) << "a successful OK replaces the copy";
}

TEST_F(SmsSetDlgTest, WithoutTheSettingsCallTheBoxesStayEmpty)
{
    // The pointer is shared by the whole test program, so it is put back as soon as the dialog has
    // ended, before the results are checked.
    const auto saved = ApiSMSGetWMSConfigurationEx;
    ApiSMSGetWMSConfigurationEx = nullptr;
    D dlg;
    const INT_PTR r = RunModal(dlg, [&](HWND h) {
        // WaitLoaded would wait in vain here, as the boxes never get an entry; a fixed time has to
        // do.
        uit::Pump(150);  // past the load timer
        EXPECT_EQ(::SendMessage(::GetDlgItem(h, D::IDC_SMSSET_PRIORITY), CB_GETCOUNT, 0, 0), 0);
        EXPECT_FALSE(Enabled(h, IDOK));
        EXPECT_FALSE(dlg.IsLoaded());
        uit::Click(::GetDlgItem(h, IDCANCEL));
    });
    ApiSMSGetWMSConfigurationEx = saved;
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_TRUE(uit::MessageBoxes().empty()) << "a missing export is only logged";
    EXPECT_EQ(Device("writes"), "0");
}

TEST(SmsLevelText, NamesFollowTheTables)
{
    struct Case {
        UINT priority;
        LPCTSTR id;
    };
    // Priorities 0 and 1 share a name, so no number here leads to LEVEL_2. 4 is the first number
    // past the known ones, and 0xFFFFFFFF would be -1 if it were taken as signed; both give an
    // empty text.
    const Case cases[] = {{0, QVIDS_SMSSET_LEVEL_1}, {1, QVIDS_SMSSET_LEVEL_1}, {2, QVIDS_SMSSET_LEVEL_3},
                          {3, QVIDS_SMSSET_LEVEL_4}, {4, nullptr},                {0xFFFFFFFF, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        CString expected;
        if (c.id)
            expected = GetIdText(&c.id, 1, 0);
        EXPECT_EQ(GetSmsLevelText(c.priority).Utf8(), expected.Utf8());
    }
    std::vector<CString> levels, privacy;
    GetSmsLevelTexts(levels);
    GetSmsPrivacyTexts(privacy);
    EXPECT_EQ(levels.size(), 4u);
    EXPECT_EQ(privacy.size(), 4u);
    // Index 4 in a table of four is one past its end and must give an empty text instead of
    // reading on.
    EXPECT_TRUE(GetIdText(g_strSmsLevelIds, 4, 4).IsEmpty());
}

}  // namespace
}  // namespace smstest
