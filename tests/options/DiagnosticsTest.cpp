// The Diagnostics dialog against the virtual modem with a known identity: every field, the
// fields a failing or unready device leaves at the placeholder, and the layout without the
// serial number.
#include "OptionsFixture.h"

#include "ResMgr/ResMgr.h"
#include "common/CfgInfo.h"
#include "set/DiagnosticsDlg.h"

namespace opttest {
namespace {

using D = CDiagnosticsDlg;

// Adds helpers that look at a control's position and visibility, for the tests of the layout.
class DiagnosticsTest : public OptionsTest {
protected:
    // Gives the rectangle relative to the dialog's client area, so that positions from two
    // separate dialogs can be compared wherever each one opened on the screen.
    static CRect ItemRect(HWND dlg, int id) {
        CRect r;
        ::GetWindowRect(::GetDlgItem(dlg, id), &r);
        ::ScreenToClient(dlg, reinterpret_cast<POINT*>(&r.left));
        ::ScreenToClient(dlg, reinterpret_cast<POINT*>(&r.right));
        return r;
    }
    static bool Visible(HWND dlg, int id) { return ::IsWindowVisible(::GetDlgItem(dlg, id)) != FALSE; }
};

TEST_F(DiagnosticsTest, ShowsTheModemsIdentityAndStores) {
    StartModem();
    // One message goes to the card and two go to the device, which gives the counts 1/20 and 2/100
    // below. The rfind call with position 0 tests whether the reply begins with "OK".
    ASSERT_EQ(Command("sms in sim 5550100 hello").rfind("OK", 0), 0u);
    ASSERT_EQ(Command("sms in nv 5550101 hi").rfind("OK", 0), 0u);
    ASSERT_EQ(Command("sms in nv 5550102 there").rfind("OK", 0), 0u);
    D dlg;
    const INT_PTR r = RunModal(dlg, [&](HWND h) {
        // The values need not be there when the dialog opens, so the test waits for the end of the
        // read and then pumps a little longer to let the controls take the texts.
        ASSERT_TRUE(ui::testing::PumpUntil([&] { return dlg.IsReadDone(); }));
        ui::testing::Pump(20);
        EXPECT_EQ(ItemText(h, D::IDC_ESN), "0000A4F1");
        EXPECT_EQ(ItemText(h, D::IDC_API_VERSION), "1.0.4 virtual");
        EXPECT_EQ(ItemText(h, D::IDC_FIRMWARE), kFirmware);
        EXPECT_EQ(ItemText(h, D::IDC_HARDWARE), kHardware);
        EXPECT_EQ(ItemText(h, D::IDC_SIM_SMS), "1/20");
        EXPECT_EQ(ItemText(h, D::IDC_SIM_PB), "0/250");
        EXPECT_EQ(ItemText(h, D::IDC_DEVICE_SMS), "2/100");
        EXPECT_EQ(ItemText(h, D::IDC_DEVICE_PB), "0/500");
        // The store labels carry the product's names of the card and the device.
        EXPECT_EQ(ItemText(h, D::IDC_LABEL_SIM_SMS), "Messages on the " + Utf8(Res(QVIDS_SIM_NAME)) + ":");
        EXPECT_EQ(ItemText(h, D::IDC_LABEL_DEVICE_PB), "Contacts in the " + Utf8(Res(QVIDS_DEVICE_NAME)) + ":");
        EXPECT_TRUE(Visible(h, D::IDC_ESN));
        EXPECT_TRUE(ui::testing::SaveWindowPng(h, PicturePath("diagnostics.png").c_str()));
        ui::testing::Click(::GetDlgItem(h, IDOK));
    });
    EXPECT_EQ(r, IDOK);
}

TEST_F(DiagnosticsTest, AFailingOrUnreadyStepLeavesOnlyItsFieldsUnknown) {
    StartModem();
    struct Case {
        const char* command;
        std::vector<int> unknown;
    };
    // Each command makes one library call fail, and the list names the fields that depend on it.
    // Firmware and hardware come from the same call and are lost together. The API version is in
    // no list, so it must be known in each case.
    const Case cases[] = {
        {"fail SRVGetESN 1", {D::IDC_ESN}},
        {"fail SRVGetFirmwareVersion 1", {D::IDC_FIRMWARE, D::IDC_HARDWARE}},
        {"fail SMSGetWMSStatus 1", {D::IDC_SIM_SMS}},
        {"fail PBGetPBMStatus 1", {D::IDC_SIM_PB}},
        {"fail SMSGetWMSStatusEx 1", {D::IDC_DEVICE_SMS}},
        {"fail PBGetPBMStatusEx 1", {D::IDC_DEVICE_PB}},
        // The first store query is the SIM's.
        {"fail SMSGetMemInfo 1", {D::IDC_SIM_SMS}},
        {"fail PBGetMemAbility 1", {D::IDC_SIM_PB}},
    };
    const CString unknown = Res(QVIDS_DIAGNOSTICS_UNKNOWN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(Command(c.command).rfind("OK", 0), 0u);
        D dlg;
        // Called directly, without opening a window; the results are read from the member strings.
        // A new dialog object for each case keeps earlier values out.
        dlg.ReadDeviceInfo();
        const std::pair<int, const CString*> fields[] = {
            {D::IDC_DEVICE_SMS, &dlg.m_strDeviceSms}, {D::IDC_DEVICE_PB, &dlg.m_strDevicePb},
            {D::IDC_SIM_SMS, &dlg.m_strSimSms},       {D::IDC_SIM_PB, &dlg.m_strSimPb},
            {D::IDC_ESN, &dlg.m_strEsn},              {D::IDC_API_VERSION, &dlg.m_strApiVersion},
            {D::IDC_FIRMWARE, &dlg.m_strFirmware},    {D::IDC_HARDWARE, &dlg.m_strHardware},
        };
        for (const auto& [id, text] : fields) {
            // The check works in both directions: a listed field must hold the placeholder, and a
            // field not listed must not. A failure that spreads to a neighbouring field is
            // therefore caught as well.
            const bool expectUnknown = std::find(c.unknown.begin(), c.unknown.end(), id) != c.unknown.end();
            EXPECT_EQ(*text == unknown, expectUnknown) << id << ": " << Utf8(*text);
        }
    }
}

TEST_F(DiagnosticsTest, WithoutARunningModemEveryFieldIsUnknown) {
    D dlg;
    dlg.ReadDeviceInfo();
    const CString unknown = Res(QVIDS_DIAGNOSTICS_UNKNOWN);
    // The API version is not part of this list, so the test makes no statement about it.
    for (const CString* s : {&dlg.m_strDeviceSms, &dlg.m_strDevicePb, &dlg.m_strSimSms, &dlg.m_strSimPb, &dlg.m_strEsn,
                             &dlg.m_strFirmware, &dlg.m_strHardware})
        EXPECT_EQ(*s, unknown);
}

TEST_F(DiagnosticsTest, VersionTextsAreCutAtTheirFieldsEnd) {
    char full[16];
    // The field is full to its last byte with no terminating zero, so FieldText has to stop at the
    // given size. All 16 characters must come back and nothing from beyond the array.
    std::memset(full, 'A', sizeof full);
    EXPECT_EQ(Utf8(D::FieldText(full, sizeof full)), std::string(16, 'A'));
    // The opposite case: the rest of the 40 bytes is zero, and the text must end at the first of
    // them.
    const char shortText[40] = "HW 1";
    EXPECT_EQ(Utf8(D::FieldText(shortText, sizeof shortText)), "HW 1");
}

TEST_F(DiagnosticsTest, EsnDisableShowsSevenRowsWithoutAGap) {
    StartModem();
    // The layout as it is with the serial number.
    CRect esnRow, okWith;
    {
        // The inner scope ends this dialog before the setting is changed, so its positions are
        // those of the full layout.
        D dlg;
        RunModal(dlg, [&](HWND h) {
            esnRow = ItemRect(h, D::IDC_ESN);
            okWith = ItemRect(h, IDOK);
            ui::testing::Click(::GetDlgItem(h, IDOK));
        });
    }
    // Set before the second dialog is created, since the layout is expected to be decided by then.
    CCfgInfo::Instance()->SetESNDisable(1);
    D dlg;
    RunModal(dlg, [&](HWND h) {
        ASSERT_TRUE(ui::testing::PumpUntil([&] { return dlg.IsReadDone(); }));
        ui::testing::Pump(20);
        EXPECT_FALSE(Visible(h, D::IDC_ESN));
        EXPECT_FALSE(Visible(h, D::IDC_LABEL_ESN));
        // The API version row moves up into the place of the hidden row.
        EXPECT_EQ(ItemRect(h, D::IDC_API_VERSION).top, esnRow.top);
        // A hidden control still has a position, so the label of the hidden row can serve as the
        // reference.
        EXPECT_EQ(ItemRect(h, D::IDC_LABEL_API_VERSION).top, ItemRect(h, D::IDC_LABEL_ESN).top);
        // The button moves up by the height of one row, closing the space at the bottom too.
        EXPECT_EQ(ItemRect(h, IDOK).top, okWith.top - D::kEsnRowHeight);
        // Seven rows at one pitch.
        const int rows[] = {D::IDC_DEVICE_SMS, D::IDC_DEVICE_PB, D::IDC_SIM_SMS, D::IDC_SIM_PB,
                            D::IDC_API_VERSION, D::IDC_FIRMWARE, D::IDC_HARDWARE};
        // Starts at 1 because each row is compared with the one above it: seven rows give six
        // distances, and each must equal one row height. The array therefore has to list the rows
        // from top to bottom.
        for (size_t i = 1; i < std::size(rows); ++i)
            EXPECT_EQ(ItemRect(h, rows[i]).top - ItemRect(h, rows[i - 1]).top, D::kEsnRowHeight) << i;
        EXPECT_EQ(ItemText(h, D::IDC_FIRMWARE), kFirmware);
        EXPECT_TRUE(ui::testing::SaveWindowPng(h, PicturePath("diagnostics-esn-disabled.png").c_str()));
        ui::testing::Click(::GetDlgItem(h, IDOK));
    });
}

}  // namespace
}  // namespace opttest
