// The main window's command side on the virtual modem: each menu, toolbar and accelerator command
// reaching what it drives, the menu items following the device, SIM and connection state, the
// connect command and the data-state messages, the close sequence with each refusal and answer,
// the end of the desktop session, and the power broadcasts.
//
// The data service, the modal dialogs, the PIN flows, the quit dialog and the device's power calls
// are replaced by recorders, so that each test scripts their answers.
#include "CallPageDrive.h"
#include "nKDM.h"

#include "ResMgr/ResMgr.h"
#include "common/CfgInfo.h"
#include "common/DeviceApi.h"
#include "common/HostStatus.h"
#include "common/NetCardStatus.h"
#include "common/SysInfo.h"
#include "dial/DataService.h"
#include "framework/Messages.h"
#include "mainfram/AppBox.h"
#include "mainfram/MainFramDlg.h"
#include "mainfram/SplashThread.h"
#include "sms/SmsManage.h"
#include "netapi/ApiLoader.h"

#include "LogCapture.h"

#include <HostAPI.h>
#include <gtest/gtest.h>
#include <shell/power.h>
#include <ui/testing.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppUnderTest.h"
#include "ProcRecorder.h"

namespace fs = std::filesystem;
namespace uit = ui::testing;

namespace {

// The program folders and the configuration folder of these tests lie below this one path, so
// g_cleanup has a single tree to remove and parallel test processes stay apart.
fs::path CommandsRoot()
{
    return mainfram_test::ProcessFolder("commands");
}

CString ResText(LPCTSTR id)
{
    return CResMgr::Text(id);
}

// The main window with what its commands reach outside replaced by recorders.
class ScriptedMainFram : public CMainFramDlg {
public:
    // What GetDataState answers. Set alone, it changes what the window learns by asking; the
    // fixture's DataState also sends the message that announces the change.
    DWORD dataState = RASOP_Disconnected;
    // Handed back by DialData as it is: 0 lets the connect dialog follow, a DS_ERR_ value is a
    // refused dial.
    DWORD dialResult = 0;
    DWORD hangUpResult = 0;
    // 1 goes on with the close, 0 is the user's cancel.
    int quitResult = 1;
    // Written to the caller's flag even when quitResult is 0, so a cancelled dialog can carry a
    // shutdown wish that must have no effect.
    BOOL quitShutDown = FALSE;
    // 1 allows a suspend; the tests expect a refusal for 0 and for -1, the setting that is not
    // there.
    int powerAllow = 1;

    std::vector<BOOL> dials;          // TRUE dial, FALSE hang up
    std::vector<UINT> dialogs;        // commands whose dialog ran
    std::vector<UINT> pinFlows;
    std::vector<DWORD> powerModes;    // what the device was told
    int quitDialogs = 0;
    int powerDowns = 0;
    bool libraryAtPowerDown = false;  // the library was still loaded when the device was switched off
    int quits = 0;

    DWORD GetDataState() const override { return dataState; }

protected:
    // With no service started, data states come from the test alone and cannot change in the
    // middle of a case.
    void StartDataService() override {}
    void StopDataService() override {}
    // Records before it answers, so a refused dial or a failed hang-up is in the list too.
    DWORD DialData(BOOL bConnect) override
    {
        dials.push_back(bConnect);
        return bConnect ? dialResult : hangUpResult;
    }
    // Returns at once as if the user had pressed OK, so the code after the dialog still runs, such
    // as the page's reactivation.
    INT_PTR RunCommandDialog(UINT nID) override
    {
        dialogs.push_back(nID);
        return IDOK;
    }
    void RunPinFlow(UINT nID) override { pinFlows.push_back(nID); }
    int RunQuitDialog(BOOL* pShutDown) override
    {
        ++quitDialogs;
        *pShutDown = quitShutDown;
        return quitResult;
    }
    BOOL PowerDownDevice() override
    {
        ++powerDowns;
        // The function pointer serves as the sign of a loaded library: it is null once the close
        // has unloaded it. Reading it here fixes the order, since after the close it would be null
        // either way.
        libraryAtPowerDown = ApiRZAPILoad != nullptr;
        return TRUE;
    }
    BOOL TellDevicePower(DWORD dwMode) override
    {
        powerModes.push_back(dwMode);
        return TRUE;
    }
    int GetPowerManageAllow() const override { return powerAllow; }
    // Counts instead of ending anything, so the test can still look at the window after a
    // completed close.
    void EndProgram() override { ++quits; }
};

class CommandsApp : public mainfram_test::AppUnderTest<ScriptedMainFram> {
public:
    CommandsApp() : AppUnderTest("commands_tests") {}
};

::testing::Environment* const g_cleanup =
    ::testing::AddGlobalTestEnvironment(new mainfram_test::RemoveFoldersAtEnd({CommandsRoot()}));

using PageRecorder = nkdm_test::ProcRecorder;

class CommandsTest : public ::testing::Test {
protected:
    // Googletest calls this once for each suite, and the parameterised fixtures below inherit it,
    // so it runs several times in one process. The configuration path has to be set before a
    // program start reads it.
    static void SetUpTestSuite()
    {
        setenv("XDG_CONFIG_HOME", (CommandsRoot() / "xdg").string().c_str(), 1);
        uit::Install();
        g_uMainSplashTimeMs = 100;
    }

    // Runs after a failed ASSERT as well, and app may be null if the start was never reached. The
    // window goes first, then the pump handles what it left in the queue, and then the recorded
    // boxes are cleared. The configuration and host status objects outlive the application, so the
    // values the tests change there are put back by hand.
    void TearDown() override
    {
        if (app) {
            app->CloseWindow();
            app.reset();
        }
        uit::Pump(20);
        uit::ClearMessageBoxes();
        CSplashThread::Forget();
        CCfgInfo::Instance()->SetPowerDownOption(0);
        CHostStatus::Instance()->SetCallStatus(0);
        CHostStatus::Instance()->SetSMSStatus(0);
    }

    // Starts the program on the modem and waits until the modem is in service.
    ScriptedMainFram* Start(const std::string& folder)
    {
        // Lays the program folder out afresh, so files a test deletes or writes do not reach the
        // next start under the same name. The result is null when no window came up or the modem
        // was not in service within 5 seconds; callers check it with ASSERT_NE.
        ScriptedMainFram* w = mainfram_test::StartApp(app, mainfram_test::FreshProgramFolder(CommandsRoot(), folder));
        if (w == nullptr)
            return nullptr;
        // The SMS page's last card message is the sign of service: the main window is up earlier
        // than that, and commands sent then would meet a device still starting.
        if (!uit::PumpUntil([w] { return w->GetSMSDlg().GetLastCardMsg() == WM_NETLOGON; }, 5000))
            return nullptr;
        // Gives messages that come with the login time to be handled, so they do not change states
        // under the test.
        uit::Pump(50);
        return w;
    }

    // Either flag, grayed or disabled, makes the item count as off. An identifier that is not in
    // the menu does too, because GetMenuState answers -1, which has both bits set.
    static bool Enabled(CMainFramDlg* w, UINT id)
    {
        CMenu* menu = w->GetMenu();
        return menu != nullptr && (menu->GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    // The whole item text, which can be longer than the resource string; the callers therefore
    // compare its beginning.
    static CString ConnectText(CMainFramDlg* w)
    {
        CString text;
        w->GetMenu()->GetMenuString(CButtonToolbar::ID_CONNECT, text, MF_BYCOMMAND);
        return text;
    }
    // SendMessage returns after the handler has run, so results it sets directly can be checked on
    // the next line. What it posts needs a pump first.
    static void Command(CMainFramDlg* w, UINT id) { w->SendMessage(WM_COMMAND, id, 0); }
    // The scripted answer changes before the message goes out, so a handler that asks GetDataState
    // sees the same state as the message carries. The cast needs a window made by Start.
    static void DataState(CMainFramDlg* w, DWORD state)
    {
        static_cast<ScriptedMainFram*>(w)->dataState = state;
        w->SendMessage(WM_DS_STATE_CHANGED, state, 0);
    }

    std::unique_ptr<CommandsApp> app;
};

// ---- commands reaching their targets ----

TEST_F(CommandsTest, DialogAndPinCommandsReachTheirTargetsAndReactivateThePage)
{
    ScriptedMainFram* w = Start("dialogs");
    ASSERT_NE(w, nullptr);
    const std::vector<UINT> dialogCommands = {CMainFramDlg::ID_TOOLS_STATISTICS, CMainFramDlg::ID_TOOLS_DIAGNOSTICS,
                                              CMainFramDlg::ID_SET_OPTIONS, CMainFramDlg::ID_SET_NETWORK,
                                              CMainFramDlg::ID_HELP_ABOUT};
    for (UINT id : dialogCommands) {
        SCOPED_TRACE(id);
        // The count is taken before the command, since the start has activated the page already; a
        // rise shows that the page was activated again after the dialog.
        const int before = w->GetCallDlg().GetActivateCount();
        Command(w, id);
        // Guards the back() below, which is undefined on an empty list.
        ASSERT_FALSE(w->dialogs.empty());
        EXPECT_EQ(w->dialogs.back(), id);
        EXPECT_GT(w->GetCallDlg().GetActivateCount(), before);
    }
    // The loop looked at the last entry after each command; the whole list also shows that no
    // command ran a second dialog.
    EXPECT_EQ(w->dialogs, dialogCommands);

    const std::vector<UINT> pinCommands = {CMainFramDlg::ID_SET_MODIFY_PIN, CMainFramDlg::ID_SET_VERIFY_PIN,
                                           CMainFramDlg::ID_SET_ENABLE_PIN, CMainFramDlg::ID_SET_DISABLE_PIN};
    for (UINT id : pinCommands)
        Command(w, id);
    EXPECT_EQ(w->pinFlows, pinCommands);

    // Help shows the useful numbers when the configuration asks for them.
    CCfgInfo::Instance()->SetKVSupport(1);
    Command(w, ID_HELP);
    // Put back at once, because the configuration object is shared by the process and TearDown
    // does not reset this value.
    CCfgInfo::Instance()->SetKVSupport(0);
    EXPECT_EQ(w->dialogs.back(), static_cast<UINT>(ID_HELP));
    // Takes the extra entry off again, so the list is back to the five dialogs of the first loop
    // for the count at the end.
    w->dialogs.pop_back();

    // The message settings and call forwarding open their dialogs.
    for (UINT id : {CMainFramDlg::ID_SET_SMS, CMainFramDlg::ID_SET_CALL_FORWARDING}) {
        Command(w, id);
        ASSERT_FALSE(w->dialogs.empty());
        EXPECT_EQ(w->dialogs.back(), id);
        w->dialogs.pop_back();
    }
    // Each further dialog was popped once, so five entries mean that none of those commands
    // recorded two.
    EXPECT_EQ(w->dialogs.size(), dialogCommands.size());
    EXPECT_EQ(uit::MessageBoxes().size(), 0u);
}

// Closes the message storage manager the SMS page opens modally, as the user's Close does.
int g_managerClosed = 0;
// A timer callback, because the manager runs its own message loop inside the command and the
// test's next line waits until it closes. Ticks before the manager is the active window do
// nothing; it is known by its left store control. The timer is killed before the cancel is posted,
// so a later tick cannot post a second one.
void CALLBACK CloseManager(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND active = ::GetActiveWindow();
    if (active != nullptr && ::GetDlgItem(active, CSmsManage::IDC_MANAGE_LEFT_STORE) != nullptr) {
        ::KillTimer(nullptr, id);
        ++g_managerClosed;
        ::PostMessage(active, WM_COMMAND, IDCANCEL, 0);
    }
}

TEST_F(CommandsTest, FileCommandsReachTheContactsAndSMSPages)
{
    ScriptedMainFram* w = Start("file");
    ASSERT_NE(w, nullptr);
    // The import asks for its file; the export finds no contact to write.
    uit::CancelNextFileDialog();
    // The cancelled file dialog still counts as one import below: the count shows that the command
    // arrived, not that contacts were read.
    Command(w, CMainFramDlg::ID_FILE_IMPORT_CONTACTS);
    uit::Pump(20);
    // Queued twice, for one box from each of the two exports that follow. Both answers must be in
    // place before the commands, and the pending count of 0 shows that both were used.
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_ADRBK_NOITEM));
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_ADRBK_NOITEM));
    Command(w, CMainFramDlg::ID_FILE_EXPORT_CONTACTS);
    Command(w, CMainFramDlg::ID_FILE_EXPORT_CONTACTS);
    uit::Pump(20);
    EXPECT_EQ(w->GetAddressbookDlg().GetImportCount(), 1);
    EXPECT_EQ(w->GetAddressbookDlg().GetExportCount(), 2);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);

    // The two SIM contact commands that no menu issues reach the page.
    {
        PageRecorder contacts(w->GetAddressbookDlg().GetSafeHwnd());
        contacts.Swallow(WM_ADDR_SIM_TO_PC);
        contacts.Swallow(WM_ADDR_PC_TO_SIM);
        Command(w, CMainFramDlg::ID_SIM_TO_PC_CONTACTS);
        Command(w, CMainFramDlg::ID_PC_TO_SIM_CONTACTS);
        uit::Pump(20);
        EXPECT_NE(contacts.Find(WM_ADDR_SIM_TO_PC), nullptr);
        EXPECT_NE(contacts.Find(WM_ADDR_PC_TO_SIM), nullptr);
    }

    // The storage managers get the two phonebook flags.
    CNetCardStatus& store = CNetCardStatus::Instance();
    // Different values on purpose: wParam must be the SIM flag, 1, and lParam the device's, 0, so
    // exchanged arguments would fail.
    store.SetSimPBReady(TRUE);
    store.SetNVPBReady(FALSE);
    {
        PageRecorder contacts(w->GetAddressbookDlg().GetSafeHwnd());
        contacts.Swallow(WM_ADDR_MANAGE);
        Command(w, CMainFramDlg::ID_FILE_ADDR_MANAGER);
        uit::Pump(20);
        const PageRecorder::Received* got = contacts.Find(WM_ADDR_MANAGE);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->wParam, 1u);
        EXPECT_EQ(got->lParam, 0);
    }
    // The message storage manager gets the two message stores' ready flags.
    store.SetSimSMSReady(TRUE);
    store.SetNVSMSReady(FALSE);
    {
        // Nothing is swallowed here, unlike with the contacts page above, so the page really opens
        // its manager and CloseManager has to end it.
        PageRecorder sms(w->GetSMSDlg().GetSafeHwnd());
        g_managerClosed = 0;
        // Must run before the command is sent, which does not return while the manager is open.
        // The first tick comes after 200 ms and the timer repeats until the manager is found.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 200, &CloseManager);
        Command(w, CMainFramDlg::ID_FILE_SMS_MANAGER);
        EXPECT_TRUE(uit::PumpUntil([] { return g_managerClosed == 1; }, 10000)) << "the page opened the manager";
        ::KillTimer(nullptr, timer);
        uit::Pump(20);
        const PageRecorder::Received* got = sms.Find(WM_SMS_MANAGE);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->wParam, 1u);
        EXPECT_EQ(got->lParam, 0);
    }
    // File Exit is the close sequence.
    uit::ExpectMessageBox(IDNO, ResText(QVIDS_PROMPT_EXIT));
    // The No must be asked for and obeyed: the box is used up and the window stays whole.
    Command(w, ID_APP_EXIT);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_FALSE(w->IsTornDown());
}

TEST_F(CommandsTest, BrowserAndSupportOpenTheConfiguredAddresses)
{
    ScriptedMainFram* w = Start("browser");
    ASSERT_NE(w, nullptr);
    // The two commands open different addresses, so the second check cannot pass on what the first
    // one left behind.
    Command(w, CButtonToolbar::ID_BROWSER);
    EXPECT_EQ(uit::LastShellOpen(), CString(_T("http://www.example.com/")));
    Command(w, CMainFramDlg::ID_HELP_SUPPORT);
    EXPECT_EQ(uit::LastShellOpen(), CString(_T("http://www.example.com/kestro/support")));
}

CString g_offered;   // the last address handed to the desktop
// Stands in for the desktop: keeps the address for the test and answers FALSE, which the program
// has to treat as nothing being able to open it.
BOOL NoProgramOpensIt(const CString& url)
{
    g_offered = url;
    return FALSE;
}

TEST_F(CommandsTest, AnAddressNothingOpensShowsTheSystemsReason)
{
    ScriptedMainFram* w = Start("nobrowser");
    ASSERT_NE(w, nullptr);
    SetUrlOpenProc(&NoProgramOpensIt);
    TCHAR reason[256] = {};
    // The expected reason is taken from the system instead of being written out, so the test does
    // not depend on its wording.
    FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_NO_ASSOCIATION, 0, reason, 256, nullptr);
    CString why(reason);
    // System messages end in a line break, which would spoil the comparison with the box's text.
    why.TrimRight();
    const struct {
        UINT id;
        LPCTSTR address;
    } commands[] = {{CButtonToolbar::ID_BROWSER, _T("http://www.example.com/")},
                    {CMainFramDlg::ID_HELP_SUPPORT, _T("http://www.example.com/kestro/support")}};
    for (const auto& c : commands) {
        // Boxes and address are cleared for each command, so the count of one and the address
        // belong to this round alone.
        uit::ClearMessageBoxes();
        g_offered.Empty();
        uit::ExpectMessageBox(IDOK, why);
        Command(w, c.id);
        EXPECT_EQ(g_offered, CString(c.address));
        const auto boxes = uit::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.id;
        EXPECT_NE(boxes[0].text.Find(c.address), -1) << "the box names the address";
        EXPECT_TRUE(boxes[0].type & MB_ICONERROR);
    }
    SetUrlOpenProc(nullptr);
}

TEST_F(CommandsTest, HelpThatCannotBeOpenedSaysWhy)
{
    ScriptedMainFram* w = Start("nohelp");
    ASSERT_NE(w, nullptr);
    const fs::path help = fs::path(CSysInfo::GetAppDir().Utf8()) / "Help.chm";
    // Removes the file from the copy that Start laid out for this test, so the first part meets a
    // help file that does not exist and the second one that exists but cannot be opened. The two
    // give different messages.
    fs::remove(help);
    // F1, as the menu item says.
    w->SetFocus();
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_SHELLERROR2));
    // A key press goes to the window with the focus, hence SetFocus first. It tests the
    // accelerator table as well as the command, which the second half sends directly.
    uit::PressKey(VK_F1);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    // There but nothing on the desktop opens it.
    { std::ofstream(help) << "help"; }
    SetUrlOpenProc(&NoProgramOpensIt);
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_SHELLERROR4));
    Command(w, ID_HELP);
    SetUrlOpenProc(nullptr);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
}

TEST_F(CommandsTest, RefusedAddressesGoToTheProgramsLog)
{
    ScriptedMainFram* w = Start("refused");
    ASSERT_NE(w, nullptr);
    // Created before the call, so that the record of the refusal falls within the capture.
    LogCapture log;
    // ShellExecute reports success with a value above 32; anything up to 32 is an error.
    EXPECT_LE(reinterpret_cast<intptr_t>(ShellExecute(w->GetSafeHwnd(), _T("open"), _T("file:///etc/passwd"), nullptr,
                                                      nullptr, SW_SHOWNORMAL)),
              32);
    uit::Pump(20);
    bool logged = false;
    for (const LoggedRecord& r : log.Records())
        logged = logged || r.text.find("refused") != std::string::npos;
    EXPECT_TRUE(logged);
}

// ---- menu states ----

struct MenuCase {
    const char* name;
    // Card and SIM state, then the ready and unavailable flags as they are given to the store. The
    // table fills this struct by position, so a new field must go into each row at the same place.
    DWORD card, sim;
    BOOL simPB, nvPB, simSMS, nvSMS, nvUnavailable, simUnavailable, sending;
    // Whether the item is expected to be enabled. The statistics item has no field of its own: it
    // is checked against diagnostics.
    bool addrManager, smsManager, diagnostics, smsSettings;
};

class MenuStateTest : public CommandsTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuStateTest, ItemsFollowTheDeviceAndSIM)
{
    const MenuCase c = GetParam();
    ScriptedMainFram* w = Start("menu");
    ASSERT_NE(w, nullptr);
    CNetCardStatus& store = CNetCardStatus::Instance();
    store.SetCardState(c.card);
    store.SetSimState(c.sim);
    store.SetSimPBReady(c.simPB);
    store.SetNVPBReady(c.nvPB);
    store.SetSimSMSReady(c.simSMS);
    store.SetNVSMSReady(c.nvSMS);
    store.SetNVStoreUnavailable(c.nvUnavailable);
    store.SetSimStoreUnavailable(c.simUnavailable);
    store.SetSMSSending(c.sending);
    // Called directly after the last change, so the checks see the menu computed from the complete
    // set of values and not from a state halfway through.
    w->RefreshMenuState();
    EXPECT_EQ(Enabled(w, CMainFramDlg::ID_FILE_ADDR_MANAGER), c.addrManager);
    EXPECT_EQ(Enabled(w, CMainFramDlg::ID_FILE_SMS_MANAGER), c.smsManager);
    EXPECT_EQ(Enabled(w, CMainFramDlg::ID_TOOLS_DIAGNOSTICS), c.diagnostics);
    EXPECT_EQ(Enabled(w, CMainFramDlg::ID_TOOLS_STATISTICS), c.diagnostics);
    EXPECT_EQ(Enabled(w, CMainFramDlg::ID_SET_SMS), c.smsSettings);
    // Without a SIM, or with a device-bound one, the four PIN items must be off whatever PIN state
    // the start-up read.
    if (c.sim == CNetCardStatus::SIM_NONE || c.sim == CNetCardStatus::SIM_DEVICE_BOUND) {
        for (UINT id : {CMainFramDlg::ID_SET_MODIFY_PIN, CMainFramDlg::ID_SET_ENABLE_PIN,
                        CMainFramDlg::ID_SET_DISABLE_PIN, CMainFramDlg::ID_SET_VERIFY_PIN})
            EXPECT_FALSE(Enabled(w, id)) << id;
    }
    // The store outlives the application, and a start resets just its card, SIM and service
    // values, so these flags would reach the next test.
    store.SetSMSSending(FALSE);
    store.SetNVStoreUnavailable(FALSE);
    store.SetSimStoreUnavailable(FALSE);
}

constexpr DWORD kAvail = CNetCardStatus::CARD_AVAILABLE, kRadioOff = CNetCardStatus::CARD_RADIO_OFF;
constexpr DWORD kSimOk = CNetCardStatus::SIM_USABLE, kBound = CNetCardStatus::SIM_DEVICE_BOUND,
                kNoSim = CNetCardStatus::SIM_NONE;

// One ready store is enough for a manager, but the message settings need the right one: a usable
// SIM needs the SIM store, a bound SIM the device store. With only the device's message store
// ready, smsSettings is false for kSimOk and true for kBound. An unavailable device store turns
// the contacts manager off even though the SIM phonebook is ready; an unavailable SIM store or a
// running send turns the message manager off. Radio off affects diagnostics and statistics.
INSTANTIATE_TEST_SUITE_P(
    States, MenuStateTest,
    ::testing::Values(
        MenuCase{"AllReady", kAvail, kSimOk, 1, 1, 1, 1, 0, 0, 0, true, true, true, true},
        MenuCase{"RadioOff", kRadioOff, kSimOk, 1, 1, 1, 1, 0, 0, 0, true, true, false, true},
        MenuCase{"NothingReady", kAvail, kSimOk, 0, 0, 0, 0, 0, 0, 0, false, false, true, false},
        MenuCase{"DeviceStoreUnavailable", kAvail, kSimOk, 1, 0, 1, 0, 1, 0, 0, false, true, true, true},
        MenuCase{"SimStoreUnavailable", kAvail, kSimOk, 1, 0, 1, 0, 0, 1, 0, true, false, true, true},
        MenuCase{"Sending", kAvail, kSimOk, 1, 0, 1, 0, 0, 0, 1, true, false, true, true},
        MenuCase{"UsableSimNeedsSimStore", kAvail, kSimOk, 0, 1, 0, 1, 0, 0, 0, true, true, true, false},
        MenuCase{"BoundSimUsesDeviceStore", kAvail, kBound, 0, 1, 0, 1, 0, 0, 0, true, true, true, true},
        MenuCase{"BoundSimIgnoresSimStore", kAvail, kBound, 0, 0, 1, 0, 0, 0, 0, false, true, true, false},
        MenuCase{"NoSim", kAvail, kNoSim, 0, 0, 0, 0, 0, 0, 0, false, false, true, false}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// Expected entries of the state array in its order: modify, enable, disable, validate. 1 is on, 0
// is off, and -1 is the answer for a PIN state outside 1 to 6.
struct PinCase {
    DWORD pin;
    int modify, enable, disable, validate;
};

TEST(PinItemsTest, EachPinStateEnablesItsItems)
{
    const PinCase cases[] = {
        {1, 0, 1, 0, 0}, {2, 1, 0, 1, 0}, {3, 0, 0, 0, 1}, {4, 1, 0, 0, 1},
        {5, 0, 0, 0, 1}, {6, 0, 0, 0, 1}, {7, -1, -1, -1, -1}, {9, -1, -1, -1, -1},
    };
    for (const PinCase& c : cases) {
        // Filled with 5, which no case expects, so an entry that PinItemStates leaves unwritten
        // shows up, also where -1 is due.
        int states[4] = {5, 5, 5, 5};
        CMainFramDlg::PinItemStates(c.pin, states);
        EXPECT_EQ(states[0], c.modify) << c.pin;
        EXPECT_EQ(states[1], c.enable) << c.pin;
        EXPECT_EQ(states[2], c.disable) << c.pin;
        EXPECT_EQ(states[3], c.validate) << c.pin;
    }
}

TEST_F(CommandsTest, PinItemsGreyWhileTheSMSModuleIsBusy)
{
    ScriptedMainFram* w = Start("pinbusy");
    ASSERT_NE(w, nullptr);
    CNetCardStatus& store = CNetCardStatus::Instance();
    ASSERT_NE(store.GetPinState(), 0u);   // the start-up read the modem's PIN state
    store.SetSimState(CNetCardStatus::SIM_USABLE);
    w->RefreshMenuState();
    int states[4];
    CMainFramDlg::PinItemStates(store.GetPinState(), states);
    // The modem decides the PIN state, so the expectation comes from PinItemStates instead of a
    // fixed value; the table itself is checked in the test above.
    EXPECT_EQ(Enabled(w, CMainFramDlg::ID_SET_ENABLE_PIN), states[1] == 1);
    EXPECT_EQ(Enabled(w, CMainFramDlg::ID_SET_VERIFY_PIN), states[3] == 1);
    // The same PIN state and SIM as before, so the busy module is what turns the items off.
    store.SetSMSModuleBusy();
    uit::Pump(20);
    w->RefreshMenuState();
    for (UINT id : {CMainFramDlg::ID_SET_MODIFY_PIN, CMainFramDlg::ID_SET_ENABLE_PIN,
                    CMainFramDlg::ID_SET_DISABLE_PIN, CMainFramDlg::ID_SET_VERIFY_PIN})
        EXPECT_FALSE(Enabled(w, id)) << id;
    // The store is shared by the process; left busy, it would keep the PIN items off in later
    // tests.
    store.SetSMSModuleIdle();
}

// ---- connect and the data state ----

TEST_F(CommandsTest, ConnectDialsThenTheStatesSwitchButtonAndMenu)
{
    ScriptedMainFram* w = Start("connect");
    ASSERT_NE(w, nullptr);
    CButtonToolbar& bar = w->GetToolbar();
    // Connect has to be usable at the start, or the disabled checks further down would prove
    // nothing.
    ASSERT_TRUE(bar.IsConnectEnabled());
    ASSERT_TRUE(Enabled(w, CButtonToolbar::ID_CONNECT));

    // The accelerator's and the toolbar's command: the dial starts and its dialog runs.
    Command(w, CButtonToolbar::ID_CONNECT);
    EXPECT_EQ(w->dials, std::vector<BOOL>{TRUE});
    EXPECT_EQ(w->dialogs, std::vector<UINT>{CButtonToolbar::ID_CONNECT});
    // Off as soon as the dial has started, before a state message has arrived, so a second press
    // cannot dial again.
    EXPECT_FALSE(bar.IsConnectEnabled());

    DataState(w, RASOP_Connecting);
    EXPECT_FALSE(bar.IsConnectEnabled());
    EXPECT_FALSE(Enabled(w, CButtonToolbar::ID_CONNECT));
    // F2 while the dial runs does nothing.
    Command(w, CButtonToolbar::ID_CONNECT);
    // Still the one dial from above: the command was sent again but did not reach DialData.
    EXPECT_EQ(w->dials.size(), 1u);

    DataState(w, RASOP_Connected);
    EXPECT_TRUE(w->IsConnected());
    EXPECT_TRUE(bar.IsConnectEnabled());
    EXPECT_TRUE(Enabled(w, CButtonToolbar::ID_CONNECT));
    // One button serves both directions, so its picture and the menu text have to change together
    // with the state.
    EXPECT_EQ(bar.GetButton(CButtonToolbar::ID_CONNECT)->GetSkinId(), CString(QVIDB_TOOLBAR_DISCONN));
    // Compares as many characters as the resource text has and ignores what the menu item carries
    // after it.
    EXPECT_EQ(ConnectText(w).Left(ResText(QVIDS_MENU_UNLINK).GetLength()), ResText(QVIDS_MENU_UNLINK));

    // Connected, the command hangs up.
    Command(w, CButtonToolbar::ID_CONNECT);
    // The same command identifier now gives FALSE: the window's state decides between dialling and
    // hanging up.
    EXPECT_EQ(w->dials, (std::vector<BOOL>{TRUE, FALSE}));
    DataState(w, RASOP_Disconnecting);
    EXPECT_TRUE(bar.IsConnectEnabled());   // the refresh enables it again while hanging up
    DataState(w, RASOP_Disconnected);
    EXPECT_FALSE(w->IsConnected());
    EXPECT_EQ(bar.GetButton(CButtonToolbar::ID_CONNECT)->GetSkinId(), CString(QVIDB_TOOLBAR_CONN));
    EXPECT_EQ(ConnectText(w).Left(ResText(QVIDS_MENU_LINK).GetLength()), ResText(QVIDS_MENU_LINK));
    EXPECT_TRUE(bar.IsConnectEnabled());
}

// One result of DialData, with the box it must bring, the user's answer to it and whether the
// network settings open afterwards.
struct DialCase {
    const char* name;
    DWORD result;
    int answer;             // 0: no box
    LPCTSTR text;
    bool settingsOpened;
};

class DialResultTest : public CommandsTest, public ::testing::WithParamInterface<DialCase> {};

TEST_P(DialResultTest, ARefusedDialLeavesConnectUsable)
{
    const DialCase c = GetParam();
    ScriptedMainFram* w = Start("dialresult");
    ASSERT_NE(w, nullptr);
    w->dialResult = c.result;
    // Nothing is queued for a result that has no box, since an unused expectation would fail the
    // pending check.
    if (c.answer != 0)
        uit::ExpectMessageBox(c.answer, ResText(c.text));
    Command(w, CButtonToolbar::ID_CONNECT);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_TRUE(w->GetToolbar().IsConnectEnabled());
    EXPECT_TRUE(Enabled(w, CButtonToolbar::ID_CONNECT));
    uit::Pump(20);
    // The whole list is compared, so the connect dialog must not have run after a refused dial.
    // The network settings are its one entry, and only when the missing profile was answered with
    // Yes.
    EXPECT_EQ(w->dialogs, c.settingsOpened ? std::vector<UINT>{CMainFramDlg::ID_SET_NETWORK} : std::vector<UINT>{});
}

INSTANTIATE_TEST_SUITE_P(
    Results, DialResultTest,
    ::testing::Values(DialCase{"NoProfileYes", DS_ERR_NOPROFILE, IDYES, QVIDS_DS_NOPROFILE, true},
                      DialCase{"NoProfileNo", DS_ERR_NOPROFILE, IDNO, QVIDS_DS_NOPROFILE, false},
                      DialCase{"PhonebookFailed", DS_ERR_CREATEPB, IDOK, QVIDS_DS_CREATEPB_FAILED, false},
                      DialCase{"BadParameters", DS_ERR_DIALPARAM, 0, nullptr, false}),
    [](const ::testing::TestParamInfo<DialCase>& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, AFailedHangUpShowsItsErrorAndKeepsDisconnectUsable)
{
    ScriptedMainFram* w = Start("hangup");
    ASSERT_NE(w, nullptr);
    // The state message makes the window count as connected, so the command below hangs up instead
    // of dialling.
    DataState(w, RASOP_Connected);
    w->hangUpResult = DS_ERR_RASCALL;
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_DS_DISCONN_FAILED));
    Command(w, CButtonToolbar::ID_CONNECT);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_TRUE(w->GetToolbar().IsConnectEnabled());
    // No state message followed the failed call, so the link counts as up and the command can be
    // tried again.
    EXPECT_TRUE(w->IsConnected());
}

// ---- closing ----

struct CloseCase {
    const char* name;
    DWORD dataState;
    // 1 replaces the plain exit question with the quit dialog, provided the card is available;
    // otherwise the plain question stays.
    int powerDownOption;
    DWORD card;
    std::vector<std::pair<int, LPCTSTR>> boxes;   // answer and text, in order
    int quitResult;                                // the quit dialog's result
    BOOL shutDown;
    // Whether the window is torn down. The program is then expected to be ended exactly once, and
    // otherwise not at all.
    bool closes;
    std::vector<BOOL> dials;
    int quitDialogs;
    int powerDowns;
};

class CloseTest : public CommandsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, QuestionsAndAnswers)
{
    const CloseCase c = GetParam();
    ScriptedMainFram* w = Start("close");
    ASSERT_NE(w, nullptr);
    // No state message is sent, so the close can learn this state only by asking GetDataState.
    w->dataState = c.dataState;
    CCfgInfo::Instance()->SetPowerDownOption(c.powerDownOption);
    CNetCardStatus::Instance().SetCardState(c.card);
    w->quitResult = c.quitResult;
    w->quitShutDown = c.shutDown;
    // The boxes are answered in the order in which they are queued, so a row's list is also the
    // expected sequence of questions.
    for (const auto& box : c.boxes)
        uit::ExpectMessageBox(box.first, ResText(box.second));
    w->SendMessage(WM_CLOSE);
    // A question that was skipped leaves its answer behind and fails here.
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_EQ(static_cast<bool>(w->IsTornDown()), c.closes);
    EXPECT_EQ(w->quits, c.closes ? 1 : 0);
    EXPECT_EQ(w->dials, c.dials);
    EXPECT_EQ(w->quitDialogs, c.quitDialogs);
    EXPECT_EQ(w->powerDowns, c.powerDowns);
    // The device is switched off through the library, so the flag has a meaning only in cases
    // where that was asked for.
    if (c.powerDowns > 0) {
        EXPECT_TRUE(w->libraryAtPowerDown);   // before the library goes
    }
    if (c.closes) {
        // A completed close has unloaded the library and taken back the call page's callback.
        // Neither is checked for a refused close, where the program goes on.
        EXPECT_EQ(ApiRZAPILoad, nullptr);
        EXPECT_FALSE(w->GetCallDlg().IsCallBackRegistered());
    }
}

const std::vector<BOOL> kNoDial;
// The braces make one element with the value FALSE, a single hang-up; parentheses would give an
// empty vector.
const std::vector<BOOL> kHangUp{FALSE};

// DormantYesThenShutDown takes the longest way: Yes to the disconnect question gives the one FALSE
// dial, option 1 with an available card runs the quit dialog once, and its result 1 with the
// shutdown flag switches the device off once. QuitDialogCancelled has the same flag with result 0,
// so nothing is closed or switched off. The connected cases with option 0 close on the disconnect
// question alone, without the exit question after it.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CloseTest,
    ::testing::Values(
        CloseCase{"Dialling", RASOP_Connecting, 0, kAvail, {{IDOK, QVIDS_DS_ISDIALING}}, 1, 0, false, kNoDial, 0, 0},
        CloseCase{"HangingUp", RASOP_Disconnecting, 0, kAvail, {{IDOK, QVIDS_DS_DISCONNECTING}}, 1, 0, false,
                  kNoDial, 0, 0},
        CloseCase{"ConnectedCancel", RASOP_Connected, 0, kAvail, {{IDCANCEL, QVIDS_DS_IF_DISCONNECT}}, 1, 0, false,
                  kNoDial, 0, 0},
        CloseCase{"ConnectedNoLeavesTheLinkUp", RASOP_Connected, 0, kAvail, {{IDNO, QVIDS_DS_IF_DISCONNECT}}, 1, 0,
                  true, kNoDial, 0, 0},
        CloseCase{"ConnectedYesHangsUp", RASOP_Connected, 0, kAvail, {{IDYES, QVIDS_DS_IF_DISCONNECT}}, 1, 0, true,
                  kHangUp, 0, 0},
        CloseCase{"DormantYesThenShutDown", RASOP_Dormancy, 1, kAvail, {{IDYES, QVIDS_DS_IF_DISCONNECT}}, 1, 1, true,
                  kHangUp, 1, 1},
        CloseCase{"QuitDialogProgramOnly", RASOP_Disconnected, 1, kAvail, {}, 1, 0, true, kNoDial, 1, 0},
        CloseCase{"QuitDialogCancelled", RASOP_Disconnected, 1, kAvail, {}, 0, 1, false, kNoDial, 1, 0},
        CloseCase{"NoDeviceAsksThePlainQuestion", RASOP_Disconnected, 1, CNetCardStatus::CARD_NONE,
                  {{IDYES, QVIDS_PROMPT_EXIT}}, 1, 1, true, kNoDial, 0, 0},
        CloseCase{"RadioOffAsksThePlainQuestion", RASOP_Disconnected, 1, kRadioOff, {{IDNO, QVIDS_PROMPT_EXIT}}, 1,
                  1, false, kNoDial, 0, 0},
        CloseCase{"ExitYes", RASOP_Disconnected, 0, kAvail, {{IDYES, QVIDS_PROMPT_EXIT}}, 1, 0, true, kNoDial, 0, 0}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, ARefusingPageStopsTheCloseBeforeAnyQuestion)
{
    ScriptedMainFram* w = Start("refusal");
    ASSERT_NE(w, nullptr);
    // Connected, so a close that went past the page would ask about disconnecting.
    w->dataState = RASOP_Connected;
    w->GetAddressbookDlg().SetBusy(TRUE);
    uit::ExpectMessageBox(IDOK);   // the page's own reason
    w->SendMessage(WM_CLOSE);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_FALSE(w->IsTornDown());
    // The window brings the refusing page to the front in full view, so the user sees what the
    // reason is about.
    EXPECT_EQ(w->GetCurModuleId(), static_cast<int>(MODULE_ADDRESSBOOK));
    EXPECT_TRUE(w->IsFullView());
    EXPECT_TRUE(w->dials.empty());
    w->GetAddressbookDlg().SetBusy(FALSE);
}

TEST_F(CommandsTest, TrayExitIsTheCloseSequence)
{
    ScriptedMainFram* w = Start("trayexit");
    ASSERT_NE(w, nullptr);
    uit::ExpectMessageBox(IDYES, ResText(QVIDS_PROMPT_EXIT));
    Command(w, CTrayIcon::ID_TRAY_EXIT);
    EXPECT_TRUE(w->IsTornDown());
    EXPECT_EQ(w->quits, 1);
}

TEST_F(CommandsTest, EverySessionEndAsksAgain)
{
    ScriptedMainFram* w = Start("session");
    ASSERT_NE(w, nullptr);
    // An answer of an earlier query is not reused: the user is asked each time.
    uit::ExpectMessageBox(IDNO, ResText(QVIDS_PROMPT_EXIT));
    EXPECT_FALSE(w->SendMessage(WM_QUERYENDSESSION, 0, 0));
    // Repeated after a No and then after each Yes, so neither answer may be kept for the next
    // query.
    for (int i = 0; i < 3; ++i) {
        uit::ExpectMessageBox(IDYES, ResText(QVIDS_PROMPT_EXIT));
        EXPECT_TRUE(w->SendMessage(WM_QUERYENDSESSION, 0, 0));
    }
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    // One No and three Yes: a query answered from memory would leave the count below 4.
    EXPECT_EQ(uit::MessageBoxes().size(), 4u);
    EXPECT_FALSE(w->IsTornDown());   // the system ends the program; no close sequence

    // A refusing page answers FALSE without a question of the main window.
    RingCallPage(w->GetCallDlg());
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_CALL_TALKING_NO_CLOSE));
    EXPECT_FALSE(w->SendMessage(WM_QUERYENDSESSION, 0, 0));
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    // Takes the page out of the call again before TearDown destroys the window.
    EndCallPage(w->GetCallDlg());
}

// ---- power ----

struct SuspendCase {
    const char* name;
    // Goes into powerAllow; -1 plays the setting that cannot be found and has to refuse like 0.
    int allow;
    // The call and message flags go to the shared host status object, which TearDown sets back to
    // 0.
    DWORD callBusy, smsBusy, dataState;
    LPCTSTR refusal;   // NULL: allowed
};

class SuspendQueryTest : public CommandsTest, public ::testing::WithParamInterface<SuspendCase> {};

TEST_P(SuspendQueryTest, RefusalsAreShownLaterAndTheDeviceIsNotTold)
{
    const SuspendCase c = GetParam();
    ScriptedMainFram* w = Start("suspendquery");
    ASSERT_NE(w, nullptr);
    w->powerAllow = c.allow;
    w->dataState = c.dataState;
    CHostStatus::Instance()->SetCallStatus(c.callBusy);
    CHostStatus::Instance()->SetSMSStatus(c.smsBusy);
    // The query's answer is the return value of the message, so it is known before a posted prompt
    // can run.
    const LRESULT answer = w->SendMessage(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0);
    if (c.refusal == nullptr) {
        EXPECT_EQ(answer, TRUE);
    } else {
        EXPECT_EQ(answer, static_cast<LRESULT>(BROADCAST_QUERY_DENY));
        // The box comes after the answer, from the posted prompt.
        EXPECT_EQ(uit::MessageBoxes().size(), 0u);
        // Queued after the answer and before the pump, because the pump is what lets the posted
        // prompt show its box.
        uit::ExpectMessageBox(IDOK, ResText(c.refusal));
        uit::Pump(20);
    }
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    // A query only asks: the device hears of a sleep when it happens.
    EXPECT_TRUE(w->powerModes.empty());
    EXPECT_TRUE(w->dials.empty());
}

// A link being set up refuses, one being taken down does not. NotAllowedComesFirst has every
// reason at once, the setting, a call, messages and a connection, and must show the setting's text
// alone.
INSTANTIATE_TEST_SUITE_P(
    Queries, SuspendQueryTest,
    ::testing::Values(SuspendCase{"Allowed", 1, 0, 0, RASOP_Disconnected, nullptr},
                      SuspendCase{"AllowedWhileHangingUp", 1, 0, 0, RASOP_Disconnecting, nullptr},
                      SuspendCase{"NotAllowed", 0, 0, 0, RASOP_Disconnected, QVIDS_POWER_SUSPEND_TEXT},
                      SuspendCase{"SettingMissing", -1, 0, 0, RASOP_Disconnected, QVIDS_POWER_SUSPEND_TEXT},
                      SuspendCase{"Call", 1, 1, 0, RASOP_Disconnected, QVIDS_POWER_SUSPEND_CALL},
                      SuspendCase{"SMS", 1, 0, 1, RASOP_Disconnected, QVIDS_POWER_SUSPEND_SMS},
                      SuspendCase{"Connected", 1, 0, 0, RASOP_Connected, QVIDS_POWER_SUSPEND_DS},
                      SuspendCase{"Dialling", 1, 0, 0, RASOP_Connecting, QVIDS_POWER_SUSPEND_DS},
                      SuspendCase{"NotAllowedComesFirst", 0, 1, 1, RASOP_Connected, QVIDS_POWER_SUSPEND_TEXT}),
    [](const ::testing::TestParamInfo<SuspendCase>& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, AnImportOfSimMessagesRefusesASuspendAsAnExportDoes)
{
    ScriptedMainFram* w = Start("suspendimport");
    ASSERT_NE(w, nullptr);
    // The other reasons for a refusal are cleared first, so the list's state is the one thing left
    // to decide the answer.
    w->powerAllow = 1;
    w->dataState = RASOP_Disconnected;
    CHostStatus::Instance()->SetCallStatus(0);
    CHostStatus::Instance()->SetSMSStatus(0);
    CSMSList& list = w->GetSMSDlg().GetList();
    // The state is set by hand, with no transfer running. 'I' and 'E' must refuse with the same
    // text, while 'F' below lets the suspend through.
    for (TCHAR state : {L'I', L'E'}) {
        list.m_chState = state;
        EXPECT_EQ(w->SendMessage(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), static_cast<LRESULT>(BROADCAST_QUERY_DENY))
            << static_cast<char>(state);
        uit::ExpectMessageBox(IDOK, ResText(QVIDS_POWER_SUSPEND_TEXT));
        uit::Pump(20);
        EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    }
    list.m_chState = L'F';
    EXPECT_EQ(w->SendMessage(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), TRUE);
}

TEST_F(CommandsTest, TheSimMessageImportCommandReachesTheSMSPage)
{
    ScriptedMainFram* w = Start("simimport");
    ASSERT_NE(w, nullptr);
    // Records without swallowing, so the message is seen and also goes on to the page, whose box
    // about the empty SIM proves that it was handled.
    PageRecorder sms(w->GetSMSDlg().GetSafeHwnd());
    // Through the page to the folder lists, which find the virtual card's SIM empty.
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_SMS_NONE_IN_SIM));
    Command(w, CMainFramDlg::ID_SMS_IMPORT_SIM);
    uit::Pump(50);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    const PageRecorder::Received* got = sms.Find(WM_SMS_IMPORT_SIM);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->wParam, 0u);
    EXPECT_EQ(got->lParam, 0);
}

// The system repeats the query while the first refusal's box is on screen.
CMainFramDlg* g_repeatWnd = nullptr;
// Counts the boxes, and by its first value also tells RepeatingBox when to repeat the query.
int g_repeatBoxes = 0;

// Runs in place of the box, while the prompt counts as shown. The first call sends the query again
// and pumps, so a second posted prompt would come back in here and raise the count to 2. Repeating
// just once keeps a failing program from nesting without end.
int RepeatingBox(HWND, const CString&, const CString&, UINT)
{
    if (++g_repeatBoxes == 1) {
        g_repeatWnd->SendMessage(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0);
        uit::Pump(30);
    }
    return IDOK;
}

TEST_F(CommandsTest, ARepeatedRefusedQueryShowsOnePrompt)
{
    ScriptedMainFram* w = Start("repeat");
    ASSERT_NE(w, nullptr);
    w->powerAllow = 0;
    g_repeatWnd = w;
    g_repeatBoxes = 0;
    // Replaces the box for the whole process, so it is taken out again before the checks.
    SetAppBoxProc(&RepeatingBox);
    EXPECT_EQ(w->SendMessage(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), static_cast<LRESULT>(BROADCAST_QUERY_DENY));
    uit::Pump(50);
    SetAppBoxProc(nullptr);
    EXPECT_EQ(g_repeatBoxes, 1);
    // The mark must be gone once the box has closed, or the next refusal would stay without its
    // prompt.
    EXPECT_FALSE(CMainFramDlg::IsDeferredPromptShown());
}

struct SleepCase {
    const char* name;
    DWORD dataState;
};

class SleepTest : public CommandsTest, public ::testing::WithParamInterface<SleepCase> {};

// The hang-up is expected in both states, also when nothing is connected. A sleep in progress
// cannot wait for an answer, so no box may appear.
TEST_P(SleepTest, SuspendHangsUpAndTellsTheDeviceAndResumeWakesIt)
{
    const SleepCase c = GetParam();
    ScriptedMainFram* w = Start("sleep");
    ASSERT_NE(w, nullptr);
    w->dataState = c.dataState;
    EXPECT_EQ(w->SendMessage(WM_POWERBROADCAST, PBT_APMSUSPEND, 0), TRUE);
    EXPECT_EQ(w->dials, kHangUp);
    EXPECT_EQ(w->powerModes, std::vector<DWORD>{CDeviceApi::POWER_SLEEP});
    EXPECT_EQ(w->SendMessage(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), TRUE);
    // The complete list, so resume adds one entry and does not repeat the sleep.
    EXPECT_EQ(w->powerModes, (std::vector<DWORD>{CDeviceApi::POWER_SLEEP, CDeviceApi::POWER_RESUME}));
    // Other events change nothing.
    EXPECT_EQ(w->SendMessage(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0), TRUE);
    EXPECT_EQ(w->powerModes.size(), 2u);
    EXPECT_EQ(uit::MessageBoxes().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Connections, SleepTest,
                         ::testing::Values(SleepCase{"Connected", RASOP_Connected},
                                           SleepCase{"Disconnected", RASOP_Disconnected}),
                         [](const ::testing::TestParamInfo<SleepCase>& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, ThePlatformsBroadcastsReachTheWindow)
{
    ScriptedMainFram* w = Start("broadcast");
    ASSERT_NE(w, nullptr);
    w->powerAllow = 0;
    // The window's deny reaches the caller of the platform function as FALSE; the prompt follows
    // later, as with a message sent directly.
    EXPECT_FALSE(PowerBroadcast(PBT_APMQUERYSUSPEND));
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_POWER_SUSPEND_TEXT));
    uit::Pump(20);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    w->powerAllow = 1;
    EXPECT_TRUE(PowerBroadcast(PBT_APMQUERYSUSPEND));
    EXPECT_TRUE(PowerBroadcast(PBT_APMSUSPEND));
    // Waits for the device to be told instead of expecting it on return. The list compared next
    // must hold the sleep once, so the two queries before it added nothing.
    EXPECT_TRUE(uit::PumpUntil([w] { return !w->powerModes.empty(); }));
    EXPECT_EQ(w->powerModes, std::vector<DWORD>{CDeviceApi::POWER_SLEEP});
}

}  // namespace
