// The PIN flows of the menu commands, on the virtual modem.
#include "PinTestSupport.h"

#include "ResMgr/ResID.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "set/InputPINDlg.h"
#include "set/ModifyPINDlg.h"
#include "set/PinOperater.h"
#include "set/UnlockPINDlg.h"
#include "set/VerifyPINDlg.h"

using namespace pintest;

namespace {

constexpr UINT kVerify = CVerifyPINDlg::IDD;
constexpr UINT kUnlock = CUnlockPINDlg::IDD;
constexpr UINT kModify = CModifyPINDlg::IDD;
constexpr UINT kInput = CInputPINDlg::IDD;

class PinFlowTest : public PinTest {
protected:
    // A modem with a usable card; with the PIN request on the PIN is entered first.
    void StartUsable(bool pinEnabled, bool verified = true)
    {
        // The modem's clock moves only through Advance, so the card gets its start-up time here
        // and not by waiting.
        StartModem(ModemSettings(true, pinEnabled));
        Advance(2000);
        // The PIN goes straight to the device, without a dialog. StartUsable(true, false) leaves
        // it out, so the card still waits for its PIN when the flow begins.
        if (pinEnabled && verified) {
            unsigned char status = 0;
            uint32_t err = 0;
            ASSERT_TRUE(ApiSRVVerifyPin(0, "1234", &status, &err)) << err;
        }
        Advance(1000);
    }
    static void WrongPins(int n)
    {
        // Uses up attempts without opening a dialog. A fresh card allows three: WrongPins(2)
        // leaves one, and WrongPins(3) leaves a card that asks for its PUK.
        for (int i = 0; i < n; ++i) {
            unsigned char status = 0;
            uint32_t err = 0;
            EXPECT_FALSE(ApiSRVVerifyPin(0, "0000", &status, &err));
        }
    }
    static void WrongPuks(int n)
    {
        // The PUK has ten attempts of its own, so ten wrong ones after three wrong PINs block the
        // card for good.
        for (int i = 0; i < n; ++i) {
            unsigned char status = 0;
            uint32_t err = 0;
            EXPECT_FALSE(ApiSRVUnblockPin(0, "00000000", "4321", &status, &err));
        }
    }
    // A flow is modal and returns after its dialogs have closed, so the driver steps and expected
    // boxes must be queued before this call. Taking a member pointer lets table-driven tests name
    // the flow in a row.
    void Run(void (CPinOperater::*flow)())
    {
        CPinOperater op(m_main.GetSafeHwnd());
        (op.*flow)();
    }
    // Reads the program's stored state, not the device. The tests below expect 0 for a permanently
    // blocked card, 1 with the request off, 2 with the PIN entered, 3 while it is still needed, 5
    // when the PUK is needed and 6 for the emergency-only device.
    static DWORD PinState() { return CNetCardStatus::Instance().GetPinState(); }
    void FireResultTimer(UINT idd)
    {
        // SendMessage runs the timer handler at once, inside the step, so the test does not sit
        // out the dialog's real waiting time.
        m_driver.Add(idd, "result timer", [](HWND d) { ::SendMessage(d, WM_TIMER, CPinDlgBase::ID_TIMER_PIN_RESULT, 0); });
    }
};

}  // namespace

TEST_F(PinFlowTest, ChangePinTakesTheNewPin)
{
    StartUsable(true);
    m_driver.Check(kModify, [](HWND d) { EXPECT_EQ(ItemText(d, CModifyPINDlg::IDC_REMAIN), "3"); });
    m_driver.Type(kModify, CModifyPINDlg::IDC_OLD_PIN, "1234");
    m_driver.Type(kModify, CModifyPINDlg::IDC_NEW_PIN, "5678");
    m_driver.Type(kModify, CModifyPINDlg::IDC_CONFIRM_PIN, "5678");
    m_driver.Snap(kModify, "modify_pin.png");
    m_driver.Click(kModify, IDOK);
    ExpectBox(QVIDS_MODIFYPIN_SUCCESS);
    Run(&CPinOperater::ModifyPin);

    EXPECT_EQ(m_driver.Opened(), (std::vector<UINT>{kModify}));
    uint32_t err = 0;
    // Changing back from 5678 can succeed only if the card took the new PIN, which proves more
    // than the success box does.
    EXPECT_TRUE(ApiSRVChangePin(0, "5678", "1234", &err)) << "the new PIN is the card's PIN now";
    EXPECT_EQ(m_main.Count(WM_EMERGENCY_MODE_ON) + m_main.Count(WM_EMERGENCY_MODE_OFF), 0);
    ExpectNoCodeShown({"1234", "5678"});
}

TEST_F(PinFlowTest, ChangePinChecksTheFieldsBeforeAnyDeviceCall)
{
    StartUsable(true);
    struct Case {
        const char* current;
        const char* fresh;
        const char* repeat;
        LPCTSTR box;
    };
    // The first three rows make one field too short each. In the last two all lengths pass and
    // only the comparison fails: 5679 differs in a digit, 56780 is one digit longer.
    const Case cases[] = {
        {"123", "5678", "5678", QVIDS_PIN_LESS},
        {"1234", "567", "5678", QVIDS_PIN_LESS},
        {"1234", "5678", "567", QVIDS_PIN_LESS},
        {"1234", "5678", "5679", QVIDS_UNLOCK_PINCOMPAREERROR},
        {"1234", "5678", "56780", QVIDS_UNLOCK_PINCOMPAREERROR},
    };
    for (const Case& c : cases) {
        // All rows are worked in one opening of the dialog: a rejected OK leaves it open, so the
        // next row's steps find it again.
        m_driver.Type(kModify, CModifyPINDlg::IDC_OLD_PIN, c.current);
        m_driver.Type(kModify, CModifyPINDlg::IDC_NEW_PIN, c.fresh);
        m_driver.Type(kModify, CModifyPINDlg::IDC_CONFIRM_PIN, c.repeat);
        m_driver.Click(kModify, IDOK);
        ExpectBox(c.box);
        // the next case types into empty fields
        m_driver.Add(kModify, "empty the fields", [](HWND d) {
            for (int id : {CModifyPINDlg::IDC_OLD_PIN, CModifyPINDlg::IDC_NEW_PIN, CModifyPINDlg::IDC_CONFIRM_PIN})
                ::SetDlgItemText(d, id, L"");
        });
    }
    m_driver.Click(kModify, IDCANCEL);
    // The counter runs on from the start of the library, so it is read just before the flow and
    // compared afterwards.
    const uint32_t before = CallCount("SRVChangePin");
    Run(&CPinOperater::ModifyPin);
    EXPECT_EQ(CallCount("SRVChangePin"), before);
    // Three attempts left confirms from the card's side that no wrong PIN was sent.
    EXPECT_EQ(QueryDevicePin().attempts, 3);
}

TEST_F(PinFlowTest, LettersNeverReachTheSim)
{
    StartUsable(true);
    // The letters are dropped as they are typed, so "12ab34" leaves "1234" in the field.
    m_driver.Type(kModify, CModifyPINDlg::IDC_OLD_PIN, "12ab34");
    m_driver.Check(kModify, [](HWND d) { EXPECT_EQ(ItemText(d, CModifyPINDlg::IDC_OLD_PIN), "1234"); });
    // The ninth digit does not fit: the field keeps the first eight.
    m_driver.Type(kModify, CModifyPINDlg::IDC_NEW_PIN, "123456789");
    m_driver.Check(kModify, [](HWND d) { EXPECT_EQ(ItemText(d, CModifyPINDlg::IDC_NEW_PIN), "12345678"); });
    m_driver.Click(kModify, IDCANCEL);
    Run(&CPinOperater::ModifyPin);
}

TEST_F(PinFlowTest, WrongCurrentPinKeepsTheDialogWithTheCountRefreshed)
{
    StartUsable(true);
    m_driver.Type(kModify, CModifyPINDlg::IDC_OLD_PIN, "0000");
    m_driver.Type(kModify, CModifyPINDlg::IDC_NEW_PIN, "5678");
    m_driver.Type(kModify, CModifyPINDlg::IDC_CONFIRM_PIN, "5678");
    m_driver.Click(kModify, IDOK);
    ExpectBox(QVIDS_PROMPT_PINVERIFYFAILED);
    // One of three attempts is gone, so the count shows 2. The typed codes are cleared, and the
    // user has to enter them again.
    m_driver.Check(kModify, [](HWND d) {
        EXPECT_EQ(ItemText(d, CModifyPINDlg::IDC_REMAIN), "2");
        EXPECT_EQ(ItemText(d, CModifyPINDlg::IDC_OLD_PIN), "");
        EXPECT_EQ(ItemText(d, CModifyPINDlg::IDC_NEW_PIN), "");
    });
    m_driver.Click(kModify, IDCANCEL);
    Run(&CPinOperater::ModifyPin);
    // A wrong current PIN costs an attempt but does not undo the earlier verification, so the
    // state stays 2.
    EXPECT_EQ(PinState(), 2u);
}

TEST_F(PinFlowTest, LastWrongPinInChangeOpensTheUnlockDialogAtOnce)
{
    StartUsable(true);
    // Two of the three attempts are spent here, so the wrong PIN typed below is the last one and
    // turns the card to its PUK.
    WrongPins(2);
    m_driver.Type(kModify, CModifyPINDlg::IDC_OLD_PIN, "0000");
    m_driver.Type(kModify, CModifyPINDlg::IDC_NEW_PIN, "5678");
    m_driver.Type(kModify, CModifyPINDlg::IDC_CONFIRM_PIN, "5678");
    m_driver.Click(kModify, IDOK);
    m_driver.Check(kUnlock, [](HWND d) { EXPECT_EQ(ItemText(d, CUnlockPINDlg::IDC_REMAIN), "10"); });
    m_driver.Click(kUnlock, IDCANCEL);
    // Leaving the unlock dialog asks first; without the Yes it would stay open and the flow would
    // not return.
    ExpectBox(QVIDS_PIN_CANCELPROMPT, IDYES);
    Run(&CPinOperater::ModifyPin);
    // Both dialogs belong to one run of ModifyPin: the user does not have to start the unlocking
    // himself.
    EXPECT_EQ(m_driver.Opened(), (std::vector<UINT>{kModify, kUnlock}));
    EXPECT_EQ(PinState(), 5u);
}

TEST_F(PinFlowTest, DisableThenEnableThePinRequest)
{
    StartUsable(true);
    // Switching the request on and off uses the same dialog template, so the caption is what tells
    // the two uses apart.
    m_driver.Check(kInput, [](HWND d) {
        TCHAR caption[128] = {};
        ::GetWindowText(d, caption, 127);
        EXPECT_EQ(Utf8(CString(caption)), Text(QVIDS_DISABLE_WINDOWSTXT));
    });
    m_driver.Snap(kInput, "disable_pin.png");
    m_driver.Enter(kInput, CInputPINDlg::IDC_PIN, "1234");
    ExpectBox(QVIDS_DISABLEPIN_SUCCESS);
    Run(&CPinOperater::DisablePin);
    // The device and the program's store are checked separately, since the flow has to change the
    // first and bring the second up to date.
    EXPECT_EQ(QueryDevicePin().status, RZ_PIN_STATUS_DISABLED);
    EXPECT_EQ(PinState(), 1u);

    // These steps are queued after the first flow has returned. They rely on its result: the
    // request is now off, which is the state EnablePin needs.
    m_driver.Check(kInput, [](HWND d) {
        TCHAR caption[128] = {};
        ::GetWindowText(d, caption, 127);
        EXPECT_EQ(Utf8(CString(caption)), Text(QVIDS_ENABLE_WINDOWSTXT));
    });
    m_driver.Enter(kInput, CInputPINDlg::IDC_PIN, "0000");
    // The wrong PIN keeps the dialog open with an empty field and the count down from 3 to 2, so
    // the right PIN can follow in the same run.
    ExpectBox(QVIDS_PROMPT_PINVERIFYFAILED);
    m_driver.Check(kInput, [](HWND d) {
        EXPECT_EQ(ItemText(d, CInputPINDlg::IDC_REMAIN), "2");
        EXPECT_EQ(ItemText(d, CInputPINDlg::IDC_PIN), "");
    });
    m_driver.Enter(kInput, CInputPINDlg::IDC_PIN, "1234");
    ExpectBox(QVIDS_ENABLEPIN_SUCCESS);
    Run(&CPinOperater::EnablePin);
    EXPECT_EQ(QueryDevicePin().status, RZ_PIN_STATUS_ENABLED);
    EXPECT_EQ(PinState(), 2u);
    ExpectNoCodeShown({"1234", "0000"});
}

TEST_F(PinFlowTest, OperationsOutsideTheirStatesShowOnlyTheError)
{
    struct Case {
        bool pinEnabled;
        void (CPinOperater::*flow)();
        const char* name;
    };
    const Case cases[] = {
        {true, &CPinOperater::EnablePin, "enable with the request on"},
        {false, &CPinOperater::ModifyPin, "modify with the request off"},
        {false, &CPinOperater::DisablePin, "disable with the request off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh card, and StopModem at the end of the pass ends it before the next
        // row starts another.
        StartUsable(c.pinEnabled);
        ExpectBox(QVIDS_ERRO_NO_DEF);
        Run(c.flow);
        // The list covers the whole test, so it being empty also vouches for the earlier rows.
        EXPECT_TRUE(m_driver.Opened().empty());
        StopModem();
    }
    EXPECT_EQ(m_main.Count(WM_EMERGENCY_MODE_ON) + m_main.Count(WM_EMERGENCY_MODE_OFF), 0);
}

TEST_F(PinFlowTest, ValidateWithNothingToEnterShowsNothing)
{
    // With the switch on, a blocked card would be reported to the main window, so the empty
    // message list at the end says something.
    SetSysConfig(L"UI Customization", L"Support Emergency Mode", L"Y");
    for (bool pin : {false, true}) {
        StartUsable(pin);
        Run(&CPinOperater::VerifyPin);
        EXPECT_EQ(PinState(), pin ? 2u : 1u);
        StopModem();
    }
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
    EXPECT_TRUE(m_main.messages.empty());
}

TEST_F(PinFlowTest, UnreadablePinStateCostsFourQueriesAndOneBox)
{
    StartUsable(true);
    const uint32_t before = CallCount("SRVGetPinStatusEx");
    // Exactly as many failures as the flow has tries. A fifth query would succeed and no error box
    // would come; fewer than four would leave a failure waiting for a later query.
    FailNext("SRVGetPinStatusEx", 4);
    ExpectBox(QVIDS_ERRO_NO_DEF);
    Run(&CPinOperater::VerifyPin);
    EXPECT_EQ(CallCount("SRVGetPinStatusEx") - before, 4u);
    EXPECT_EQ(ui::testing::MessageBoxes().size(), 1u);
}

TEST_F(PinFlowTest, BlockedCardTellsTheMainWindowOnlyWithTheEmergencySwitch)
{
    // The same blocked card is run with the switch off and on, so the message can be put down to
    // the switch alone.
    for (const wchar_t* sw : {L"N", L"Y"}) {
        SetSysConfig(L"UI Customization", L"Support Emergency Mode", sw);
        // The recorder keeps its messages across passes; without clearing it the counts would mix
        // both.
        m_main.Clear();
        StartUsable(true, false);
        // The PIN has to be used up first: three wrong PINs bring the card to its PUK, then ten
        // wrong PUKs use that up too.
        WrongPins(3);
        WrongPuks(10);
        ExpectBox(QVIDS_ERROR_PIN_CODE_PERM_BLOCKED);
        Run(&CPinOperater::VerifyPin);
        EXPECT_EQ(PinState(), 0u);
        EXPECT_EQ(m_main.Count(WM_EMERGENCY_MODE_ON), sw[0] == L'Y' ? 1 : 0);
        EXPECT_EQ(m_main.Count(WM_EMERGENCY_MODE_OFF), 0);
        StopModem();
    }
}

TEST_F(PinFlowTest, EmergencyOnlyDeviceOffersAReset)
{
    SetSysConfig(L"UI Customization", L"Support Emergency Mode", L"Y");
    // The settings text ends in the network section, so the extra line needs its own [SIM]
    // heading.
    const std::string settings = ModemSettings(true, false) + "[SIM]\nRomSim=1\n";
    // Cancel and OK differ only in the reset request. Emergency mode is announced after either
    // answer.
    for (int answer : {IDCANCEL, IDOK}) {
        m_main.Clear();
        StartModem(settings);
        Advance(2000);
        ExpectBox(QVIDS_PIN_EMERGENCY, answer);
        Run(&CPinOperater::VerifyPin);
        EXPECT_EQ(PinState(), 6u);
        EXPECT_EQ(m_main.Count(WM_RESET_DEVICE), answer == IDOK ? 1 : 0);
        // Only keeps the order of arrival, so back() is the last of these messages: on OK the
        // reset request comes first and the emergency message after it.
        EXPECT_EQ(m_main.Only({WM_RESET_DEVICE, WM_EMERGENCY_MODE_ON, WM_EMERGENCY_MODE_OFF}).back(),
                  UINT(WM_EMERGENCY_MODE_ON));
        StopModem();
    }
    // The box record is not cleared between passes, so the last entry is from the OK pass.
    // ExpectBox matches the text only up to its placeholder, so the device name filled in there is
    // checked here.
    const ui::testing::BoxRecord box = ui::testing::MessageBoxes().back();
    EXPECT_NE(Utf8(box.text).find(Text(QVIDS_DEVICE_NAME)), std::string::npos) << Utf8(box.text);
    // The low four bits of the type hold the button set; the mask drops the icon and
    // default-button bits.
    EXPECT_EQ(box.type & 0xF, UINT(MB_OKCANCEL));
}

TEST_F(PinFlowTest, UnlockChecksPukAndNewPinBeforeTheDevice)
{
    StartUsable(true, false);
    // Uses up the PIN so that VerifyPin opens the unlock dialog and not the verify dialog.
    WrongPins(3);
    struct Case {
        const char* puk;
        const char* pin;
        const char* repeat;
        LPCTSTR box;
    };
    // The PUK is checked first: seven digits fail although both PINs are fine. Then come the two
    // PIN lengths, and last the comparison.
    const Case cases[] = {
        {"1234567", "4321", "4321", QVIDS_PINPUK_EMPTY},
        {"12345678", "432", "432", QVIDS_PIN_LESS},
        {"12345678", "4321", "432", QVIDS_PIN_LESS},
        {"12345678", "4321", "4322", QVIDS_UNLOCK_PINCOMPAREERROR},
    };
    for (const Case& c : cases) {
        m_driver.Type(kUnlock, CUnlockPINDlg::IDC_PUK, c.puk);
        m_driver.Type(kUnlock, CUnlockPINDlg::IDC_NEW_PIN, c.pin);
        m_driver.Type(kUnlock, CUnlockPINDlg::IDC_CONFIRM_PIN, c.repeat);
        m_driver.Click(kUnlock, IDOK);
        ExpectBox(c.box);
        m_driver.Add(kUnlock, "empty the fields", [](HWND d) {
            for (int id : {CUnlockPINDlg::IDC_PUK, CUnlockPINDlg::IDC_NEW_PIN, CUnlockPINDlg::IDC_CONFIRM_PIN})
                ::SetDlgItemText(d, id, L"");
        });
    }
    // Cancel asked and answered No keeps the dialog.
    m_driver.Click(kUnlock, IDCANCEL);
    ExpectBox(QVIDS_PIN_CANCELPROMPT, IDNO);
    m_driver.Click(kUnlock, IDCANCEL);
    // The second Cancel finds the same dialog still open, which is the proof that No kept it.
    ExpectBox(QVIDS_PIN_CANCELPROMPT, IDYES);
    const uint32_t before = CallCount("SRVUnblockPin");
    Run(&CPinOperater::VerifyPin);
    EXPECT_EQ(CallCount("SRVUnblockPin"), before);
    // Ten PUK attempts left shows that no row cost the card one.
    EXPECT_EQ(QueryDevicePin().pukLeft, 10);
}

TEST_F(PinFlowTest, AcceptedPukWithoutAConfirmedUnlockClaimsNoSuccess)
{
    StartUsable(true, false);
    WrongPins(3);
    m_driver.Type(kUnlock, CUnlockPINDlg::IDC_PUK, "12345678");
    m_driver.Type(kUnlock, CUnlockPINDlg::IDC_NEW_PIN, "4321");
    m_driver.Type(kUnlock, CUnlockPINDlg::IDC_CONFIRM_PIN, "4321");
    m_driver.Click(kUnlock, IDOK);
    // The driver looks for a visible dialog, not an enabled one, so its steps go on while the
    // dialog is locked.
    m_driver.Check(kUnlock, [](HWND d) { EXPECT_FALSE(::IsWindowEnabled(d)) << "busy while the device works"; });
    // The re-query after the wait fails: nothing says the card is unlocked.
    m_driver.Add(kUnlock, "query fails", [](HWND) { FailNext("SRVGetPinStatusEx", 1); });
    // The failure is armed in the step just before this one. Armed before the flow, it would be
    // spent on the query that decides which dialog to open.
    FireResultTimer(kUnlock);
    ExpectBox(QVIDS_ERRO_NO_DEF);
    m_driver.Check(kUnlock, [](HWND d) { EXPECT_TRUE(::IsWindowEnabled(d)); });
    m_driver.Click(kUnlock, IDCANCEL);
    ExpectBox(QVIDS_PIN_CANCELPROMPT, IDYES);
    Run(&CPinOperater::VerifyPin);
    // The whole record is searched, so a success text at any point of the flow fails the test, not
    // just one at the end.
    for (const ui::testing::BoxRecord& box : ui::testing::MessageBoxes())
        EXPECT_NE(Utf8(box.text), Text(QVIDS_UNLOCKPIN_SUCCESS));
    ExpectNoCodeShown({"12345678", "4321"});
}

TEST_F(PinFlowTest, SkipThatTheDeviceRefusesStillClosesTheVerifyDialog)
{
    StartUsable(true, false);
    m_driver.Click(kVerify, IDCANCEL);
    ExpectBox(QVIDS_PIN_SKIPPROMPT, IDNO);
    // The failure is armed after the No answer, so it meets the skip request that the second
    // Cancel sends.
    m_driver.Add(kVerify, "skip fails", [](HWND) { FailNext("SRVSkipVerifyPin", 1); });
    m_driver.Click(kVerify, IDCANCEL);
    ExpectBox(QVIDS_PIN_SKIPPROMPT, IDYES);
    ExpectBox(QVIDS_ERRO_NO_DEF);
    Run(&CPinOperater::VerifyPin);
    EXPECT_EQ(m_driver.Opened(), (std::vector<UINT>{kVerify}));
    // The refused skip leaves the state at 3: the PIN is still needed although the dialog is gone.
    EXPECT_EQ(PinState(), 3u);
    EXPECT_EQ(ui::testing::MessageBoxes().back().type & MB_ICONMASK, UINT(MB_ICONERROR));
}
