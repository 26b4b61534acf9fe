// The start-up dialog on the virtual modem: from insertion to a usable SIM,
// with the PIN step and its dialogs, device removal, and the device check.
#include "LogCapture.h"
#include "PinTestSupport.h"

#include "ResMgr/ResID.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"
#include "dial/DataService.h"
#include "mainfram/StartUPDlg.h"
#include "netapi/ApiLoader.h"
#include "set/PinDlgBase.h"
#include "set/UnlockPINDlg.h"
#include "set/VerifyPINDlg.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>

using namespace pintest;

namespace {

constexpr UINT kVerify = CVerifyPINDlg::IDD;
constexpr UINT kUnlock = CUnlockPINDlg::IDD;

// Fixture around a real start-up dialog whose parent is the recording window m_main. The PIN
// dialogs open and close while Start() is still serving the queue, so a test puts its dialog steps
// into m_driver and announces the expected boxes before it calls Start(). The order in which they
// are queued is the order the user would act in.
class StartupTest : public PinTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the dialog is built on m_main. Notifications are
        // not registered here, so that each test can still choose its timeout, failures and modem
        // settings.
        PinTest::SetUp();
        m_dlg = std::make_unique<CStartUPDlg>(&m_main);
        ASSERT_TRUE(m_dlg->Create(CStartUPDlg::IDD, &m_main));
        m_dlg->ShowStartup(SW_SHOW);
    }
    void TearDown() override
    {
        // The handle is checked because a failed Create() leaves a dialog object without a window.
        // Notifications stop before the window goes, and the dialog is released before the base
        // fixture is torn down.
        if (m_dlg && m_dlg->GetSafeHwnd() != nullptr) {
            m_dlg->UnregisterNotify();
            m_dlg->DestroyWindow();
        }
        m_dlg.reset();
        PinTest::TearDown();
    }
    // Plugs the modem in and lets the card come up; the PIN step runs inside.
    void Start(bool pinEnabled, UINT deviceTimeoutMs = CStartUPDlg::kDeviceTimeoutMs)
    {
        m_dlg->SetDeviceTimeout(deviceTimeoutMs);
        // Registered before the modem starts, so that the insertion event finds a listener.
        m_dlg->RegisterNotify();
        StartModem(ModemSettings(true, pinEnabled));
        Advance(2000);
        Settle();
    }
    // Serves the queue until the card state has settled and no PIN dialog is open.
    void Settle()
    {
        CNetCardStatus& store = CNetCardStatus::Instance();
        // Both conditions are needed: the SIM state can be known while a PIN dialog still waits
        // for its steps. A card that stays at SIM_NONE never meets the first one, so tests for an
        // absent card or SIM pump for their own message instead of calling this.
        EXPECT_TRUE(ui::testing::PumpUntil(
            [&] { return store.GetSimState() != CNetCardStatus::SIM_NONE && CPinDlgBase::GetOpenDialog() == nullptr; },
            10000));
        // The condition can turn true in the middle of handling an event; the idle wait and the
        // short pump let the messages that follow arrive before a test counts them.
        WaitIdle();
        ui::testing::Pump(50);
    }
    // Queues wrong entries and the boxes they cause. The first two failures each show a box; the
    // third shows none, because the unlock dialog takes over. WrongPin(3) therefore queues three
    // entries and two boxes.
    void WrongPin(int times)
    {
        for (int i = 0; i < times; ++i) {
            m_driver.Enter(kVerify, CVerifyPINDlg::IDC_PIN, "0000");
            if (i < 2)
                ExpectBox(QVIDS_PROMPT_PINVERIFYFAILED);
        }
    }
    // Queues one complete unlock attempt. The same PIN goes into the new and the confirm field, so
    // the outcome depends on the PUK alone.
    void Puk(const char* puk, const char* pin)
    {
        m_driver.Type(kUnlock, CUnlockPINDlg::IDC_PUK, puk);
        m_driver.Type(kUnlock, CUnlockPINDlg::IDC_NEW_PIN, pin);
        m_driver.Type(kUnlock, CUnlockPINDlg::IDC_CONFIRM_PIN, pin);
        m_driver.Click(kUnlock, IDOK);
    }
    // Delivers the result timer's message by hand, so that the unlock dialog finishes a successful
    // attempt without the test waiting for the real timer. It must be queued after the Puk() call
    // that succeeds.
    void FireResultTimerStep()
    {
        m_driver.Add(kUnlock, "result timer",
                     [](HWND d) { ::SendMessage(d, WM_TIMER, CPinDlgBase::ID_TIMER_PIN_RESULT, 0); });
    }
    // The tests below expect 1 with the PIN switched off, 2 once a PIN or PUK was accepted, and 0
    // for a card whose PUK tries are used up.
    static DWORD PinState() { return CNetCardStatus::Instance().GetPinState(); }
    bool Shown() const { return ::IsWindowVisible(m_dlg->GetSafeHwnd()) != FALSE; }

    std::unique_ptr<CStartUPDlg> m_dlg;
};

}  // namespace

TEST_F(StartupTest, PinOffGoesStraightToAUsableCard)
{
    // Picture and text are taken before Start(), while the dialog still shows its initial checking
    // state.
    ui::testing::SaveWindowPng(m_dlg->GetSafeHwnd(), (PictureDir() + "/startup_checking.png").c_str());
    EXPECT_EQ(Utf8(m_dlg->GetStatusText()), Text(QVIDS_STARTUP_CHECKING_NETCARD));
    Start(false);
    CNetCardStatus& store = CNetCardStatus::Instance();
    EXPECT_EQ(store.GetCardState(), DWORD(CNetCardStatus::CARD_AVAILABLE));
    EXPECT_EQ(store.GetSimState(), DWORD(CNetCardStatus::SIM_USABLE));
    EXPECT_EQ(PinState(), 1u);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(m_driver.Opened().empty());
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
    // Only() keeps the listed messages in the order they arrived, so this checks the sequence and
    // not just the presence: the SIM is reported usable before the card is enabled.
    EXPECT_EQ(m_main.Only({WM_NETCARDINSERT, WM_NETCARDENABLE, WM_SIMCARDOK}),
              (std::vector<UINT>{WM_NETCARDINSERT, WM_SIMCARDOK, WM_NETCARDENABLE}));
    EXPECT_EQ(m_main.Count(WM_SIMCARDOK), 1) << "the SIM-state event after the query repeats nothing";
}

TEST_F(StartupTest, RightPinUnlocksTheCard)
{
    m_driver.Check(kVerify, [](HWND d) { EXPECT_EQ(ItemText(d, CVerifyPINDlg::IDC_REMAIN), "3"); });
    // The PIN is typed in two halves so that the picture shows a partly filled field; the second
    // half completes 1234.
    m_driver.Type(kVerify, CVerifyPINDlg::IDC_PIN, "12");
    m_driver.Snap(kVerify, "verify_pin.png");
    m_driver.Type(kVerify, CVerifyPINDlg::IDC_PIN, "34");
    m_driver.Click(kVerify, IDOK);
    Start(true);
    EXPECT_EQ(m_driver.Opened(), (std::vector<UINT>{kVerify}));
    EXPECT_EQ(PinState(), 2u);
    // The device is asked as well, because the stored state alone would not show that the modem
    // accepted the PIN.
    EXPECT_EQ(QueryDevicePin().flag, 1);
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
    EXPECT_FALSE(Shown());
}

TEST_F(StartupTest, WrongPinKeepsTheDialogThenTheRightOneUnlocks)
{
    WrongPin(1);
    // This check runs after the failed try and before the next entry: 3 tries less 1 leaves 2, and
    // the rejected PIN must be gone from the field.
    m_driver.Check(kVerify, [](HWND d) {
        EXPECT_EQ(ItemText(d, CVerifyPINDlg::IDC_REMAIN), "2");
        EXPECT_EQ(ItemText(d, CVerifyPINDlg::IDC_PIN), "");
    });
    m_driver.Enter(kVerify, CVerifyPINDlg::IDC_PIN, "1234");
    Start(true);
    // A single entry in the list shows that the same dialog stayed open for the second try and was
    // not closed and opened again.
    EXPECT_EQ(m_driver.Opened(), (std::vector<UINT>{kVerify}));
    EXPECT_EQ(PinState(), 2u);
    ExpectNoCodeShown({"1234", "0000"});
}

TEST_F(StartupTest, ThreeWrongPinsLeadToThePukWhichSetsANewPin)
{
    WrongPin(3);
    m_driver.Check(kUnlock, [](HWND d) { EXPECT_EQ(ItemText(d, CUnlockPINDlg::IDC_REMAIN), "10"); });
    m_driver.Snap(kUnlock, "unlock_pin.png");
    Puk("12345678", "4321");
    // Written out instead of using FireResultTimerStep(), because the dialog must be found
    // disabled between the accepted PUK and the timer that closes it.
    m_driver.Add(kUnlock, "result timer", [](HWND d) {
        EXPECT_FALSE(::IsWindowEnabled(d));
        ::SendMessage(d, WM_TIMER, CPinDlgBase::ID_TIMER_PIN_RESULT, 0);
    });
    ExpectBox(QVIDS_UNLOCKPIN_SUCCESS);
    Start(true);
    EXPECT_EQ(m_driver.Opened(), (std::vector<UINT>{kVerify, kUnlock}));
    EXPECT_EQ(PinState(), 2u);
    const DevicePin pin = QueryDevicePin();
    EXPECT_EQ(pin.status, RZ_PIN_STATUS_ENABLED);
    EXPECT_EQ(pin.flag, 1);
    uint32_t err = 0;
    // Changing from 4321 succeeds only if the unlock really stored 4321 on the card.
    EXPECT_TRUE(ApiSRVChangePin(0, "4321", "1234", &err)) << "the new PIN is the card's PIN";
    ExpectNoCodeShown({"12345678", "4321", "0000"});
}

TEST_F(StartupTest, TenWrongPuksBlockTheCardForGood)
{
    // With this setting on, the blocked card must also switch emergency mode on, which is counted
    // at the end.
    SetSysConfig(L"UI Customization", L"Support Emergency Mode", L"Y");
    WrongPin(3);
    for (int i = 0; i < 10; ++i) {
        Puk("00000000", "4321");
        // Tries 0 to 8 each show a box and leave 9 - i, so 9 after the first and 1 after the
        // ninth. The tenth uses up the last one and gets the permanent-block text below instead.
        if (i < 9) {
            ExpectBox(QVIDS_PROMPT_PUKVERIFYFAILED);
            const std::string left = std::to_string(9 - i);
            // The number is captured by value because the step runs later, during Start(), when
            // the loop variables no longer exist.
            m_driver.Check(kUnlock, [left](HWND d) {
                EXPECT_EQ(ItemText(d, CUnlockPINDlg::IDC_REMAIN), left);
                EXPECT_EQ(ItemText(d, CUnlockPINDlg::IDC_PUK), "");
            });
        }
    }
    ExpectBoxText(Text(QVIDS_UNLOCKPIN_FAILURE) + "," + Text(QVIDS_ERROR_PIN_CODE_PERM_BLOCKED));
    Start(true);
    EXPECT_EQ(m_driver.Opened(), (std::vector<UINT>{kVerify, kUnlock}));
    EXPECT_EQ(PinState(), 0u);
    EXPECT_EQ(QueryDevicePin().status, RZ_PIN_STATUS_BLOCKED);
    EXPECT_EQ(m_main.Count(WM_EMERGENCY_MODE_ON), 1);
    ExpectNoCodeShown({"00000000", "4321"});
}

TEST_F(StartupTest, RemovalDuringThePinDialogClosesItCleanly)
{
    SetSysConfig(L"UI Customization", L"Support Emergency Mode", L"Y");
    m_driver.Type(kVerify, CVerifyPINDlg::IDC_PIN, "12");
    m_driver.Add(kVerify, "unplug", [](HWND) {
        // The pointer is taken before the removal, while the dialog is surely the open one. The
        // step then pumps until that dialog has noted the loss, so the removal is handled while
        // the dialog is still up.
        CPinDlgBase* dlg = CPinDlgBase::GetOpenDialog();
        Command("device remove");
        WaitIdle();
        EXPECT_TRUE(ui::testing::PumpUntil([dlg] { return dlg->WasClosedByDeviceLoss() != FALSE; }, 10000));
    });
    // The parts of Start() are written out because its Settle() waits for a known SIM state, and
    // this run ends at SIM_NONE.
    m_dlg->RegisterNotify();
    StartModem(ModemSettings(true, true));
    Advance(2000);
    CNetCardStatus& store = CNetCardStatus::Instance();
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return m_main.Count(WM_NONETCARD) == 1; }, 10000));
    ui::testing::Pump(50);

    EXPECT_EQ(m_driver.Opened(), (std::vector<UINT>{kVerify})) << "no unlock dialog against an absent device";
    EXPECT_EQ(store.GetCardState(), DWORD(CNetCardStatus::CARD_NONE));
    EXPECT_EQ(store.GetSimState(), DWORD(CNetCardStatus::SIM_NONE));
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Utf8(m_dlg->GetStatusText()), Text(QVIDS_NONETCARD));
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
    // Emergency support is switched on above, so a sum of zero shows that a removal is not
    // mistaken for a blocked card.
    EXPECT_EQ(m_main.Count(WM_EMERGENCY_MODE_ON) + m_main.Count(WM_EMERGENCY_MODE_OFF), 0);
    const std::vector<UINT>& got = m_main.messages;
    const auto removal = std::find(got.begin(), got.end(), UINT(WM_NONETCARD));
    ASSERT_NE(removal, got.end());
    // Guards the dereference below: the removal message must have a successor, and that one must
    // be the status update.
    ASSERT_NE(removal + 1, got.end());
    EXPECT_EQ(*(removal + 1), UINT(WM_NETSTATUS_UPDATE));
    EXPECT_EQ(std::count(removal, got.end(), UINT(WM_NETCARDENABLE)), 0) << "nothing of the old card after it";

    // Plugged in again, the PIN is asked again.
    m_driver.Enter(kVerify, CVerifyPINDlg::IDC_PIN, "1234");
    Command("device insert");
    Advance(2000);
    Settle();
    EXPECT_EQ(PinState(), 2u);
    EXPECT_FALSE(Shown());
}

TEST_F(StartupTest, NoDeviceWithinTheWaitShowsNoDataCard)
{
    m_dlg->SetDeviceTimeout(20);   // the 40 seconds, on a fast clock
    m_dlg->RegisterNotify();
    // The modem runs but has no device inserted, so the dialog's own timeout is the only thing
    // that can end the wait.
    StartModem(ModemSettings(false, false));
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return m_main.Count(WM_NONETCARD) == 1; }, 10000));
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Utf8(m_dlg->GetStatusText()), Text(QVIDS_NONETCARD));
    EXPECT_EQ(CNetCardStatus::Instance().GetCardState(), DWORD(CNetCardStatus::CARD_NONE));
    EXPECT_EQ(m_main.Only({WM_NONETCARD, WM_NETSTATUS_UPDATE}),
              (std::vector<UINT>{WM_NONETCARD, WM_NETSTATUS_UPDATE}));
    ui::testing::Pump(50);
    EXPECT_TRUE(ui::testing::SaveWindowPng(m_dlg->GetSafeHwnd(), (PictureDir() + "/startup_nocard.png").c_str()));
}

TEST_F(StartupTest, DeviceThatCannotBeAskedEndsTheProgram)
{
    m_dlg->RegisterNotify();
    StartModem(ModemSettings(false, false));
    FailNext("DEVGetDevStatus", 1);
    // Sending the timer message directly runs the device check at once, inside this call, so the
    // prepared failure meets exactly this query.
    m_dlg->SendMessage(WM_TIMER, CStartUPDlg::ID_TIMER_DEVICE, 0);
    MSG msg{};
    // The quit message is taken off the thread's queue, which also keeps it from ending the
    // message loop of a later test.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(static_cast<int>(msg.wParam), CStartUPDlg::kExitNoDevice);
    EXPECT_EQ(m_main.Count(WM_NONETCARD), 0);
}

TEST_F(StartupTest, HideButtonHidesWithoutChangingState)
{
    m_dlg->RegisterNotify();
    ui::testing::Click(m_dlg->GetDlgItem(CStartUPDlg::IDC_STARTUP_HIDE)->GetSafeHwnd());
    EXPECT_FALSE(Shown());
    EXPECT_EQ(CNetCardStatus::Instance().GetCardState(), DWORD(CNetCardStatus::CARD_NONE));
    // The next device event shows it again.
    StartModem(ModemSettings(true, false));
    // Waits for the insertion only, not for a settled card, so that the text of the initialising
    // phase can still be read. The last two lines then let the card come up before the teardown.
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return m_main.Count(WM_NETCARDINSERT) == 1; }, 10000));
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Utf8(m_dlg->GetStatusText()), Text(QVIDS_STARUP_INIT_NETCARD));
    Advance(2000);
    Settle();
}

TEST_F(StartupTest, PhonebookReadyBeforeTheRadioIsDropped)
{
    const BYTE sim = 0;
    // The event is handed to the dialog directly, with no modem started, so the card state is
    // still its initial one when the phonebook reports ready.
    m_dlg->HandleEvent(RZ_PBM_EVENT_READY_EX, &sim, 1);
    EXPECT_FALSE(CNetCardStatus::Instance().IsSimPBReady());
    EXPECT_EQ(m_main.Count(WM_PBMREADY), 0);
    m_dlg->HandleEvent(RZ_SRV_EVENT_SIM_STATE, nullptr, 0);   // no data: dropped, not read
    EXPECT_EQ(m_main.Count(WM_NETSTATUS_UPDATE), 0);
}

TEST_F(StartupTest, NoCodeReachesALogRecordOrAFile)
{
    // Created before the first step is queued, so that it hears the whole run.
    LogCapture log;
    WrongPin(3);
    Puk("87654321", "4321");
    ExpectBox(QVIDS_PROMPT_PUKVERIFYFAILED);
    Puk("12345678", "4321");
    FireResultTimerStep();
    ExpectBox(QVIDS_UNLOCKPIN_SUCCESS);
    Start(true);
    // The checks below mean something only if the run really went through wrong PINs, a wrong PUK
    // and a successful unlock.
    ASSERT_EQ(PinState(), 2u);

    ASSERT_FALSE(log.Records().empty()) << "the log viewer heard nothing";
    const char* codes[] = {"0000", "1234", "4321", "12345678", "87654321"};
    // A record carries numbers apart from its text, so a code logged as a number would escape the
    // text search. 0000 is left out because as a number it is 0, which harmless records may hold.
    const long numbers[] = {1234, 4321, 12345678, 87654321};
    for (const LoggedRecord& r : log.Records()) {
        for (const char* code : codes)
            EXPECT_EQ(r.text.find(code), std::string::npos) << r.text;
        for (long n : numbers)
            EXPECT_TRUE(r.n1 != n && r.n2 != n && r.n3 != n) << r.text;
    }
    // Nor in the program's own files: they are as shipped.
    namespace fs = std::filesystem;
    const auto read = [](const fs::path& path) {
        // Opened as binary, so that the comparison is byte for byte.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (const char* name : {"SysConfig.dat", "DataCardInfo.ini"})
        EXPECT_EQ(read(fs::path(Utf8(GetProgramDir())) / name), read(fs::path(std::getenv("NKDM_BIN_DIR")) / name))
            << name;
}

TEST_F(StartupTest, CardWithoutASimOrBoundToTheDevice)
{
    // Each case adds one line to the [SIM] section and names the message, visibility and SIM state
    // it must lead to.
    struct Case {
        const char* sim;
        UINT message;
        bool shown;
        DWORD simState;
    };
    const Case cases[] = {
        {"Present=0", WM_NOSIMCARD, true, CNetCardStatus::SIM_NONE},
        {"RomSim=1", WM_ROMSIM, false, CNetCardStatus::SIM_DEVICE_BOUND},
    };
    m_dlg->RegisterNotify();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sim);
        // Both cases share one dialog and one store, so messages and card state of the previous
        // round are reset before the next modem starts.
        m_main.Clear();
        CNetCardStatus::Instance().SetCardState(CNetCardStatus::CARD_NONE);
        StartModem(ModemSettings(true, false) + "[SIM]\n" + c.sim + "\n");
        Advance(2000);
        EXPECT_TRUE(ui::testing::PumpUntil([&] { return m_main.Count(c.message) > 0; }, 10000));
        WaitIdle();
        ui::testing::Pump(50);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(CNetCardStatus::Instance().GetSimState(), c.simState);
        EXPECT_EQ(m_main.Count(WM_SIMCARDOK), 0);
        if (c.shown) {
            EXPECT_EQ(Utf8(m_dlg->GetStatusText()), Text(QVIDS_NOSIMCARD));
        }
        StopModem();
    }
    EXPECT_TRUE(m_driver.Opened().empty()) << "no PIN step without a usable SIM";
}

TEST_F(StartupTest, PinQueryThatFindsNoSimCountsAsNoSim)
{
    // The SIM-state event that follows the query finds the card again and asks for the PIN.
    m_driver.Enter(kVerify, CVerifyPINDlg::IDC_PIN, "1234");
    FailNext("SRVGetPinStatusEx", 4, RZ_ERR_NO_SIM);
    Start(true);
    // The middle message comes from the failed query, the last from the event that finds the SIM
    // again. The dialog list below shows that the PIN was asked just once.
    EXPECT_EQ(m_main.Only({WM_SIMCARDOK, WM_NOSIMCARD}),
              (std::vector<UINT>{WM_SIMCARDOK, WM_NOSIMCARD, WM_SIMCARDOK}));
    EXPECT_EQ(m_driver.Opened(), (std::vector<UINT>{kVerify}));
    EXPECT_EQ(PinState(), 2u);
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
}

TEST_F(StartupTest, RadioLossDuringADataConnectionWaitsForItsEnd)
{
    Start(false);
    // State 3 stands for a running data connection here and 0 for none. The messages are cleared
    // next, so that only those caused by the radio loss count.
    CDataService::Instance().SetRasOpState(3);
    m_main.Clear();
    Command("radio off");
    WaitIdle();
    ui::testing::Pump(50);
    EXPECT_EQ(CNetCardStatus::Instance().GetCardState(), DWORD(CNetCardStatus::CARD_AVAILABLE));
    EXPECT_TRUE(m_main.messages.empty());

    // Still connected at the re-check: nothing; once it is gone, the radio is asked.
    m_dlg->SendMessage(WM_TIMER, CStartUPDlg::ID_TIMER_RADIO, 0);
    EXPECT_EQ(CNetCardStatus::Instance().GetCardState(), DWORD(CNetCardStatus::CARD_AVAILABLE));
    CDataService::Instance().SetRasOpState(0);
    m_dlg->SendMessage(WM_TIMER, CStartUPDlg::ID_TIMER_RADIO, 0);
    EXPECT_EQ(CNetCardStatus::Instance().GetCardState(), DWORD(CNetCardStatus::CARD_RADIO_OFF));
    EXPECT_EQ(m_main.Only({WM_NETCARDDISABLE, WM_NETSTATUS_UPDATE}),
              (std::vector<UINT>{WM_NETCARDDISABLE, WM_NETSTATUS_UPDATE}));
    EXPECT_TRUE(Shown());
}
