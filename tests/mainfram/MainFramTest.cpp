// The application's start-up checks and its main window on the virtual modem: each failing
// check, the hand-over to a running program, a missing or failing device library, the relay
// of every device state to the pages and the status windows, page switching, the tray icon,
// the splash, and pictures of both views.
#include "CallPageDrive.h"
#include "nKDM.h"

#include "ResMgr/ResMgr.h"
#include "addressbook/AddressDetailDlg.h"
#include "common/DSDialProfile.h"
#include "common/NetCardStatus.h"
#include "common/SysInfo.h"
#include "dial/DataService.h"
#include "framework/Messages.h"
#include "mainfram/MainFramDlg.h"
#include "mainfram/SplashThread.h"
#include "netapi/ApiLoader.h"

#include <HostAPI.h>
#include <gtest/gtest.h>
#include <ui/testing.h>

#include "AppUnderTest.h"
#include "ProcRecorder.h"
#include "VirtualModem.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;
namespace uit = ui::testing;

namespace {

// ---- program folders ----

// A copy of the program folder's files (not the executables) in a fresh folder.
fs::path MakeProgramFolder(const std::string& name, bool withLibrary = true, bool withSysConfig = true)
{
    const auto take = [&](const std::string& file) {
        if ((!withLibrary && file == "HostAPI.so") || (!withSysConfig && file == "SysConfig.dat"))
            return nkdm_test::Take::Leave;
        return nkdm_test::TakeShipped(file);
    };
    const fs::path dir = mainfram_test::FreshProgramFolder(mainfram_test::ProcessFolder("mainfram"), name, take);
    if (!withSysConfig) {
        // Its guard switched off, so that only the file check itself can stop the start.
        std::ifstream in(dir / "sysmagic.dat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const size_t at = text.find("SysConfig.dat=");
        const size_t end = text.find('\n', at);
        text.replace(at, end - at, "SysConfig.dat=-1");
        std::ofstream(dir / "sysmagic.dat") << text;
    }
    return dir;
}

void UseProgramFolder(const fs::path& dir)
{
    CSysInfo::SetAppDir(CString::FromUtf8(dir.string()));
}

// ---- the application with the parts a test replaces ----

class TestApp : public mainfram_test::AppUnderTest<CMainFramDlg> {
public:
    TestApp() : AppUnderTest("mainfram_tests") {}
};

CString ResText(LPCTSTR id)
{
    return CResMgr::Text(id);
}

// ---- the virtual modem's control exports, through the library the main window loaded ----

BOOL VM(const char* command)
{
    HMODULE lib = LoadLibrary(_T("HostAPI.dll"));
    if (lib == nullptr)
        return FALSE;
    nkdm_test::VirtualModem modem;
    const BOOL ok = modem.Bind(lib) && modem.Command(command);
    FreeLibrary(lib);
    return ok;
}

using MessageRecorder = nkdm_test::ProcRecorder;

::testing::Environment* const g_folderCleanup = ::testing::AddGlobalTestEnvironment(
    new mainfram_test::RemoveFoldersAtEnd({mainfram_test::ProcessFolder("mainfram"),
                                           mainfram_test::ProcessFolder("mainfram-xdg")}));

// Whether the desktop the tests play has a tray; most tests play one that has.
bool g_trayPresent = true;
BOOL TrayPresent()
{
    return g_trayPresent ? TRUE : FALSE;
}

class MainFramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetTrayAvailableProc(&TrayPresent);
        setenv("XDG_CONFIG_HOME", mainfram_test::ProcessFolder("mainfram-xdg").string().c_str(), 1);
        uit::Install();
        g_uMainSplashTimeMs = 100;
    }

    static void TearDownTestSuite()
    {
        SetTrayAvailableProc(nullptr);
    }

    void TearDown() override
    {
        if (app) {
            app->CloseWindow();
            app.reset();
        }
        uit::Pump(20);
        uit::ClearMessageBoxes();
        CSplashThread::Forget();
        g_trayPresent = true;
    }

    // Runs the start-up in a fresh program folder; the main window stays open afterwards.
    CMainFramDlg* Start(const std::string& folder)
    {
        return mainfram_test::StartApp(app, MakeProgramFolder(folder));
    }

    // The same with "StartRunMin" set in the user's settings.
    CMainFramDlg* StartMinimised(const std::string& folder)
    {
        UseProgramFolder(MakeProgramFolder(folder));
        {
            CDSDialProfile user;
            if (!user.Init(_T("DataCardInfo.ini")) || !user.SetKeyValue(_T("MainSet"), _T("StartRunMin"), 1))
                return nullptr;
        }
        app = std::make_unique<TestApp>();
        app->InitInstance();
        if (!app->window || app->window->GetSafeHwnd() == nullptr)
            return nullptr;
        return app->window.get();
    }

    // Serves messages until the main window has heard the modem reach the network.
    bool WaitInService(CMainFramDlg* w)
    {
        return uit::PumpUntil([w] { return w->GetSMSDlg().GetLastCardMsg() == WM_NETLOGON; }, 5000);
    }
    // Through the toolbar's button: the connect dialog runs modally inside the command and
    // closes itself once connected.
    bool ConnectFromToolbar(CMainFramDlg* w)
    {
        CButtonToolbar& bar = w->GetToolbar();
        if (!WaitInService(w) || !uit::PumpUntil([&] { return bar.IsConnectEnabled(); }))
            return false;
        uit::Click(bar.GetButton(CButtonToolbar::ID_CONNECT)->GetSafeHwnd());
        return uit::PumpUntil([w] { return w->IsConnected(); }, 15000);
    }

    std::unique_ptr<TestApp> app;
};

// ---- start-up checks ----

TEST_F(MainFramTest, MissingSysConfigStopsWithItsLiteralMessage)
{
    UseProgramFolder(MakeProgramFolder("nosys", true, false));
    app = std::make_unique<TestApp>();
    uit::ExpectMessageBox(IDOK, _T("Can't Load SysConfig.dat file"));
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(app->GetStartResult(), CKesTroRZ300App::START_NO_SYSCONFIG);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_FALSE(app->window);
}

struct ScreenCase {
    int width, height, bits;
    CKesTroRZ300App::StartResult result;
    int boxes;
};

class ScreenCheckTest : public MainFramTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenCheckTest, ResolutionAndDepth)
{
    const ScreenCase c = GetParam();
    UseProgramFolder(MakeProgramFolder("screen"));
    app = std::make_unique<TestApp>();
    app->width = c.width;
    app->height = c.height;
    app->bits = c.bits;
    app->runWindow = false;
    if (c.result == CKesTroRZ300App::START_SCREEN_TOO_SMALL)
        uit::ExpectMessageBox(IDOK, _T("800 x 600"));
    else if (c.boxes == 1)
        uit::ExpectMessageBox(IDOK);
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(app->GetStartResult(), c.result);
    EXPECT_EQ(static_cast<int>(uit::MessageBoxes().size()), c.boxes);
    if (c.boxes == 1 && c.result == CKesTroRZ300App::START_RAN) {
        EXPECT_EQ(uit::MessageBoxes()[0].text, ResText(QVIDS_APP_BITSPIEXL_LESS));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenCheckTest,
                         ::testing::Values(ScreenCase{800, 600, 32, CKesTroRZ300App::START_RAN, 0},
                                           ScreenCase{799, 600, 32, CKesTroRZ300App::START_SCREEN_TOO_SMALL, 1},
                                           ScreenCase{800, 599, 32, CKesTroRZ300App::START_SCREEN_TOO_SMALL, 1},
                                           ScreenCase{1024, 768, 8, CKesTroRZ300App::START_RAN, 1}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             const ScreenCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                                    std::to_string(c.bits);
                         });

TEST_F(MainFramTest, SecondStartHandsOverToTheRunningWindow)
{
    CMainFramDlg* first = Start("second");
    ASSERT_NE(first, nullptr);
    // The running program sits hidden in the tray.
    first->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    uit::Pump(20);
    ASSERT_FALSE(first->IsWindowVisible());

    TestApp second;
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(second.GetStartResult(), CKesTroRZ300App::START_SECOND_INSTANCE);
    EXPECT_EQ(second.GetHandedOverWnd(), first->GetSafeHwnd());
    EXPECT_TRUE(first->IsWindowVisible());
    EXPECT_FALSE(second.window);
}

TEST_F(MainFramTest, MissingLibraryEndsCreationWithItsMessage)
{
    UseProgramFolder(MakeProgramFolder("nolib", false));
    app = std::make_unique<TestApp>();
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_MAINFRAM_APILOAD_FAIL));
    app->InitInstance();
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    ASSERT_TRUE(app->window);
    EXPECT_EQ(app->window->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(app->window->IsTornDown());
}

TEST_F(MainFramTest, FailingLibraryStartTearsEverythingDown)
{
    UseProgramFolder(MakeProgramFolder("failload"));
    // Hold the library so that its failure injection is still there when the window loads it.
    HMODULE lib = LoadLibrary(_T("HostAPI.dll"));
    ASSERT_NE(lib, nullptr);
    ASSERT_TRUE(VM("fail RZAPILoad 1"));
    app = std::make_unique<TestApp>();
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_MAINFRAM_APILOAD_FAIL));
    app->InitInstance();
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    ASSERT_TRUE(app->window);
    EXPECT_TRUE(app->window->IsTornDown());
    // Unloaded: the function table is empty and the observers are gone.
    EXPECT_EQ(ApiRZAPILoad, nullptr);
    EXPECT_FALSE(app->window->GetCallDlg().IsCallBackRegistered());
    EXPECT_FALSE(app->window->GetSMSDlg().IsCallBackRegistered());
    FreeLibrary(lib);
}

// ---- the device-state relay ----

TEST_F(MainFramTest, StartOnTheModemReachesEveryPageAndTheStrip)
{
    CMainFramDlg* w = Start("relay");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitInService(w));
    EXPECT_EQ(w->GetCallDlg().GetLastCardMsg(), static_cast<UINT>(WM_NETLOGON));
    EXPECT_EQ(w->GetAddressbookDlg().GetLastCardMsg(), static_cast<UINT>(WM_NETLOGON));
    EXPECT_EQ(w->GetCallRecordDlg().GetLastCardMsg(), static_cast<UINT>(WM_NETLOGON));
    EXPECT_TRUE(w->GetCallDlg().IsCallBackRegistered());
    EXPECT_TRUE(w->GetSMSDlg().IsCallBackRegistered());
    // Both stores and both phonebooks were announced, each once.
    EXPECT_TRUE(uit::PumpUntil([w] { return w->GetSMSDlg().GetStoreReadyMask() == 3; }));
    EXPECT_EQ(w->GetSMSDlg().GetStoreReadyCount(), 2);
    EXPECT_TRUE(uit::PumpUntil([w] { return w->GetCallDlg().GetPBReadyMask() == 3; }));

    EXPECT_FALSE(w->GetStartupDlg().IsWindowVisible());
    uit::Pump(50);
    CString stripOperator;
    w->GetPromptDlg().GetDlgItemText(CPromptDlg::IDC_PROMPT_OPERATOR, stripOperator);
    EXPECT_FALSE(stripOperator.IsEmpty());
    EXPECT_GT(w->GetPromptDlg().GetSignal(), 0);
}

struct RelayCase {
    const char* name;
    const char* command;      // NULL: a service status packet (0 there, 2 back)
    UINT pageMessage;         // what every page hears last
    bool stripNoSignal;       // the strip then shows "no network" without bars
    const char* back;         // the command that undoes it
};

// A modem command, or (NULL) the service status packet that the card status service posts
// once a loss of service has lasted its two minutes.
void PostCommandOrStatus(CMainFramDlg* w, const char* command, BYTE status)
{
    if (command != nullptr) {
        ASSERT_TRUE(VM(command));
        return;
    }
    QVMsg* packet = QVMsg::Create(RZ_SRV_EVENT_SRV_STATE, &status, 1);
    ASSERT_TRUE(QVMsg::PostToWnd(packet, w->GetSafeHwnd()));
}

class RelayTest : public MainFramTest, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(RelayTest, StateReachesPagesPanelAndStrip)
{
    const RelayCase c = GetParam();
    CMainFramDlg* w = Start("state");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitInService(w));
    MessageRecorder panel(w->GetStatusDlg().GetSafeHwnd());
    PostCommandOrStatus(w, c.command, 0);
    ASSERT_TRUE(uit::PumpUntil([&] { return w->GetCallRecordDlg().GetLastCardMsg() == c.pageMessage; }, 5000));
    uit::Pump(50);
    EXPECT_EQ(w->GetCallDlg().GetLastCardMsg(), c.pageMessage);
    EXPECT_EQ(w->GetSMSDlg().GetLastCardMsg(), c.pageMessage);
    EXPECT_EQ(w->GetAddressbookDlg().GetLastCardMsg(), c.pageMessage);
    EXPECT_TRUE(panel.Heard(c.pageMessage));
    if (c.stripNoSignal) {
        EXPECT_EQ(w->GetPromptDlg().GetSignal(), 0);
        CString stripOperator;
        w->GetPromptDlg().GetDlgItemText(CPromptDlg::IDC_PROMPT_OPERATOR, stripOperator);
        EXPECT_EQ(stripOperator, ResText(QVIDS_PROMPT_NO_NETWORK));
    }
    // And back to the network.
    PostCommandOrStatus(w, c.back, RZ_SYS_SRV_STATUS_SRV);
    EXPECT_TRUE(WaitInService(w));
}

INSTANTIATE_TEST_SUITE_P(
    States, RelayTest,
    ::testing::Values(RelayCase{"DeviceRemoved", "device remove", WM_NONETCARD, true, "device insert"},
                      RelayCase{"RadioOff", "radio off", WM_NETCARDDISABLE, true, "radio on"},
                      RelayCase{"SimRemoved", "sim remove", WM_NOSIMCARD, true, "sim insert"},
                      RelayCase{"ServiceLost", nullptr, WM_NETNOTLOGON, false, nullptr}),
    [](const ::testing::TestParamInfo<RelayCase>& info) { return std::string(info.param.name); });

TEST_F(MainFramTest, DeviceBoundSimCountsAsUsableEverywhere)
{
    CMainFramDlg* w = Start("romsim");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitInService(w));
    // The SIM goes and the device-bound one takes its place.
    ASSERT_TRUE(VM("sim remove"));
    ASSERT_TRUE(uit::PumpUntil([w] { return w->GetCallDlg().GetLastCardMsg() == WM_NOSIMCARD; }, 5000));
    MessageRecorder panel(w->GetStatusDlg().GetSafeHwnd());
    ASSERT_TRUE(VM("event 50057 f0000000"));
    ASSERT_TRUE(uit::PumpUntil([w] { return w->GetCallDlg().GetLastCardMsg() == WM_SIMCARDOK; }, 5000));
    EXPECT_EQ(w->GetSMSDlg().GetLastCardMsg(), static_cast<UINT>(WM_SIMCARDOK));
    EXPECT_EQ(CNetCardStatus::Instance().GetSimState(), static_cast<DWORD>(CNetCardStatus::SIM_DEVICE_BOUND));
    EXPECT_TRUE(panel.Heard(WM_SIMCARDOK));
}

TEST_F(MainFramTest, ShortPacketsAreIgnored)
{
    CMainFramDlg* w = Start("short");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitInService(w));
    const int before = w->GetSMSDlg().GetStoreReadyCount();
    QVMsg* empty = QVMsg::Create(RZ_WMS_EVENT_READY_EX, nullptr, 0);
    EXPECT_EQ(w->OnQVMsg(empty), 0);
    QVMsg::Free(empty);
    // A store that is already announced is not announced again; store 2 is unknown.
    for (BYTE store : {BYTE{0}, BYTE{2}}) {
        QVMsg* p = QVMsg::Create(RZ_WMS_EVENT_READY_EX, &store, 1);
        w->OnQVMsg(p);
        QVMsg::Free(p);
    }
    EXPECT_EQ(w->GetSMSDlg().GetStoreReadyCount(), before);
    EXPECT_EQ(w->GetSMSDlg().GetLastCardMsg(), static_cast<UINT>(WM_NETLOGON));
}

TEST_F(MainFramTest, IndicatorsAndNoticesGoToTheStatusPanel)
{
    CMainFramDlg* w = Start("notices");
    ASSERT_NE(w, nullptr);
    CStatusDlg& panel = w->GetStatusDlg();
    w->SendMessage(WM_INDICATOR_ON, 1, 0);
    w->SendMessage(WM_INDICATOR_ON, 0, 1);
    w->SendMessage(WM_INDICATOR_ON, 0, 0);
    EXPECT_TRUE(panel.IsIndicatorOn(CStatusDlg::IND_MISSED_CALL));
    EXPECT_TRUE(panel.IsIndicatorOn(CStatusDlg::IND_SMS_REPORT));
    EXPECT_TRUE(panel.IsIndicatorOn(CStatusDlg::IND_NEW_SMS));
    w->SendMessage(WM_IND_MISSED_CALL_OFF);
    EXPECT_FALSE(panel.IsIndicatorOn(CStatusDlg::IND_MISSED_CALL));
    EXPECT_EQ(w->SendMessage(WM_QUERY_STATUS_RECT, 0, 0), 0);
    EXPECT_EQ(w->SendMessage(WM_QUERY_STATUS_RECT, 1, 0), 1);

    // The voice-mail count: 10000 asks for the stored one, which must be in range.
    struct VoiceMail {
        int stored;
        WPARAM forwarded;
    };
    for (const VoiceMail v : {VoiceMail{9001, 0}, VoiceMail{9000, 9000}, VoiceMail{-1, 0}}) {
        w->SendMessage(WM_VOICEMAIL_COUNT, static_cast<WPARAM>(v.stored), 0);
        MessageRecorder recorder(panel.GetSafeHwnd());
        EXPECT_EQ(w->SendMessage(WM_VOICEMAIL_COUNT, 10000, 7), 1);
        uit::Pump(20);
        const auto& got = recorder.received;
        const auto it = std::find_if(got.rbegin(), got.rend(), [](const MessageRecorder::Received& r) {
            return r.msg == WM_VOICEMAIL_COUNT;
        });
        ASSERT_NE(it, got.rend());
        EXPECT_EQ(it->wParam, v.forwarded) << v.stored;
        EXPECT_EQ(it->lParam, 7);
    }
}

TEST_F(MainFramTest, AClickSeesTheIndicatorsOfTheShownPage)
{
    CMainFramDlg* w = Start("seen");
    ASSERT_NE(w, nullptr);
    CStatusDlg& panel = w->GetStatusDlg();
    w->ShowPage(MODULE_SMS);
    w->SendMessage(WM_INDICATOR_ON, 0, 0);
    w->SendMessage(WM_INDICATOR_ON, 0, 1);
    w->SendMessage(WM_INDICATOR_ON, 1, 0);
    // A click anywhere in the program is reported to the main window; the pointer is over it.
    CRect frame;
    w->GetWindowRect(&frame);
    ::SetCursorPos(frame.CenterPoint().x, frame.CenterPoint().y);
    uit::ClickAt(w->GetSMSDlg().GetSafeHwnd(), CPoint(200, 200));
    uit::Pump(50);
    EXPECT_FALSE(panel.IsIndicatorOn(CStatusDlg::IND_NEW_SMS));
    EXPECT_FALSE(panel.IsIndicatorOn(CStatusDlg::IND_SMS_REPORT));
    EXPECT_TRUE(panel.IsIndicatorOn(CStatusDlg::IND_MISSED_CALL));   // not the SMS page's

    // On the contacts page a click changes nothing.
    w->ShowPage(MODULE_ADDRESSBOOK);
    w->SendMessage(WM_INDICATOR_ON, 0, 0);
    uit::ClickAt(w->GetAddressbookDlg().GetSafeHwnd(), CPoint(200, 200));
    uit::Pump(50);
    EXPECT_TRUE(panel.IsIndicatorOn(CStatusDlg::IND_NEW_SMS));
}

TEST_F(MainFramTest, StartRunMinStartsHiddenInTheTray)
{
    CMainFramDlg* w = StartMinimised("runmin");
    ASSERT_NE(w, nullptr);
    uit::Pump(50);
    EXPECT_FALSE(w->IsWindowVisible());
    TRAYICONSTATE state;
    ASSERT_TRUE(GetTrayIconState(w->GetSafeHwnd(), 0, &state));
    EXPECT_TRUE(state.present);
    // The device detection runs all the same.
    EXPECT_TRUE(WaitInService(w));
}

// ---- views and page switching ----

TEST_F(MainFramTest, StartsCompactAndPageCommandsOpenTheFullView)
{
    CMainFramDlg* w = Start("pages");
    ASSERT_NE(w, nullptr);
    CRect client;
    w->GetClientRect(&client);
    EXPECT_FALSE(w->IsFullView());
    EXPECT_EQ(client.Width(), CMainFramDlg::kClientWidth);
    EXPECT_EQ(client.Height(), CMainFramDlg::kCompactClientHeight);
    EXPECT_TRUE(w->GetPromptDlg().IsWindowVisible());
    EXPECT_FALSE(w->GetStatusDlg().IsWindowVisible());

    // The toolbar: the SMS button.
    uit::Click(w->GetToolbar().GetButton(CButtonToolbar::ID_PAGE_SMS)->GetSafeHwnd());
    uit::Pump(50);
    EXPECT_TRUE(w->IsFullView());
    EXPECT_EQ(w->GetCurModuleId(), static_cast<int>(MODULE_SMS));
    EXPECT_TRUE(w->GetSMSDlg().IsWindowVisible());
    EXPECT_FALSE(w->GetCallDlg().IsWindowVisible());
    EXPECT_EQ(w->GetToolbar().GetHighlighted(), static_cast<int>(CButtonToolbar::HIGHLIGHT_SMS));
    w->GetClientRect(&client);
    EXPECT_EQ(client.Height(), CMainFramDlg::kFullClientHeight);
    CRect page;
    w->GetSMSDlg().GetWindowRect(&page);
    w->ScreenToClient(&page);
    EXPECT_EQ(page, CRect(0, 102, 564, 513));
    EXPECT_TRUE(w->GetStatusDlg().IsWindowVisible());
    EXPECT_FALSE(w->GetPromptDlg().IsWindowVisible());

    // The menu: contacts.
    EXPECT_TRUE(uit::Command(w->GetSafeHwnd(), CButtonToolbar::ID_PAGE_ADDRESSBOOK));
    uit::Pump(20);
    EXPECT_EQ(w->GetCurModuleId(), static_cast<int>(MODULE_ADDRESSBOOK));
    EXPECT_TRUE(w->GetAddressbookDlg().IsWindowVisible());
    EXPECT_EQ(w->GetToolbar().GetHighlighted(), static_cast<int>(CButtonToolbar::HIGHLIGHT_ADDRESSBOOK));

    // The accelerator: F7 for the call log.
    w->SetFocus();
    uit::PressKey(VK_F7);
    uit::Pump(20);
    EXPECT_EQ(w->GetCurModuleId(), static_cast<int>(MODULE_CALLRECORD));
    EXPECT_TRUE(w->GetCallRecordDlg().IsWindowVisible());

    // Restoring gives the compact view; maximising again shows the same page.
    w->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(w->IsFullView());
    EXPECT_FALSE(w->GetCallRecordDlg().IsWindowVisible());
    EXPECT_EQ(w->GetToolbar().GetHighlighted(), static_cast<int>(CButtonToolbar::HIGHLIGHT_NONE));
    w->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(w->IsFullView());
    EXPECT_TRUE(w->GetCallRecordDlg().IsWindowVisible());
    EXPECT_EQ(w->GetToolbar().GetHighlighted(), static_cast<int>(CButtonToolbar::HIGHLIGHT_CALLRECORD));
}

TEST_F(MainFramTest, TheShownPagesToolbarButtonAgainGoesBackToTheCompactView)
{
    CMainFramDlg* w = Start("compact-again");
    ASSERT_NE(w, nullptr);
    HWND sms = w->GetToolbar().GetButton(CButtonToolbar::ID_PAGE_SMS)->GetSafeHwnd();
    CRect client, compact, full;
    w->MoveWindow(20, 300, CMainFramDlg::kClientWidth, 100, TRUE);
    w->SendMessage(WM_MAIN_RELAYOUT, 0, 0);
    w->GetWindowRect(&compact);

    uit::Click(sms);
    uit::Pump(50);
    ASSERT_TRUE(w->IsFullView());
    ASSERT_EQ(w->GetCurModuleId(), static_cast<int>(MODULE_SMS));
    // Where a maximised window of the full size stands: centred in the work area, or at (0, 0).
    w->GetWindowRect(&full);
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const bool fits = work.right - work.left > full.Width() && work.bottom - work.top > full.Height();
    EXPECT_EQ(full.left, fits ? work.left + (work.right - work.left - full.Width()) / 2 : 0);
    EXPECT_EQ(full.top, fits ? work.top + (work.bottom - work.top - full.Height()) / 2 : 0);

    // The window manager has no maximise box for a window of fixed size: the pressed button is
    // the way back.
    uit::Click(sms);
    uit::Pump(50);
    EXPECT_FALSE(w->IsFullView());
    w->GetClientRect(&client);
    EXPECT_EQ(client.Height(), CMainFramDlg::kCompactClientHeight);
    EXPECT_TRUE(w->GetPromptDlg().IsWindowVisible());
    EXPECT_FALSE(w->GetSMSDlg().IsWindowVisible());
    EXPECT_EQ(w->GetToolbar().GetHighlighted(), static_cast<int>(CButtonToolbar::HIGHLIGHT_NONE));
    CRect back;
    w->GetWindowRect(&back);
    EXPECT_EQ(back, compact);

    // And once more to the full view of the same page.
    uit::Click(sms);
    uit::Pump(50);
    EXPECT_TRUE(w->IsFullView());
    EXPECT_TRUE(w->GetSMSDlg().IsWindowVisible());
    w->GetClientRect(&client);
    EXPECT_EQ(client.Height(), CMainFramDlg::kFullClientHeight);

    // The menu's and the keyboard's page commands only keep the full view.
    EXPECT_TRUE(uit::Command(w->GetSafeHwnd(), CButtonToolbar::ID_PAGE_SMS));
    uit::Pump(20);
    EXPECT_TRUE(w->IsFullView());
}

struct MinimiseCase {
    const char* name;
    bool tray;
    bool startMinimised;   // else the minimise command of a shown window
};

class MinimiseTest : public MainFramTest, public ::testing::WithParamInterface<MinimiseCase> {};

TEST_P(MinimiseTest, TheWindowStaysWhereTheUserCanReachIt)
{
    const MinimiseCase& c = GetParam();
    g_trayPresent = c.tray;
    CMainFramDlg* w = nullptr;
    if (c.startMinimised) {
        w = StartMinimised(std::string("min-") + c.name);
        ASSERT_NE(w, nullptr);
    } else {
        w = Start(std::string("min-") + c.name);
        ASSERT_NE(w, nullptr);
        w->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    uit::Pump(50);
    if (c.tray) {
        // In the tray: out of the task bar, brought back by the icon.
        EXPECT_FALSE(w->IsWindowVisible());
        EXPECT_FALSE(w->IsIconic());
        EXPECT_EQ(w->SendMessage(WM_TRAYNOTIFY, 0, WM_LBUTTONDBLCLK), 1);
    } else {
        // No tray to find it in: an iconic window in the task bar.
        EXPECT_TRUE(w->IsWindowVisible());
        EXPECT_TRUE(w->IsIconic());
        w->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    EXPECT_TRUE(w->IsWindowVisible());
    EXPECT_FALSE(w->IsIconic());
}

INSTANTIATE_TEST_SUITE_P(Desktops, MinimiseTest,
                         ::testing::Values(MinimiseCase{"tray", true, false}, MinimiseCase{"notray", false, false},
                                           MinimiseCase{"traystart", true, true},
                                           MinimiseCase{"notraystart", false, true}),
                         [](const ::testing::TestParamInfo<MinimiseCase>& info) { return std::string(info.param.name); });

TEST_F(MainFramTest, RequestsBetweenPagesSwitchAndHandOverTheirText)
{
    CMainFramDlg* w = Start("requests");
    ASSERT_NE(w, nullptr);
    w->SendMessage(WM_SENDSMS, reinterpret_cast<WPARAM>(new CString(_T("+100"))), 0);
    EXPECT_EQ(w->GetCurModuleId(), static_cast<int>(MODULE_SMS));
    EXPECT_FALSE(w->IsFullView());   // only WM_SWITCHWINDOWS opens the full view
    w->SendMessage(WM_FETCHNUMBER, reinterpret_cast<WPARAM>(new CString(_T("+200"))), 0);
    EXPECT_EQ(w->GetCurModuleId(), static_cast<int>(MODULE_ADDRESSBOOK));
    CString mobile;
    w->GetAddressbookDlg().GetDetailForm().Field(CAddressDetailDlg::IDC_DETAIL_MOBILE).GetWindowText(mobile);
    EXPECT_EQ(mobile, CString(_T("+200"))) << "the new contact takes the number's text";
    w->SendMessage(WM_ORIGINATECALL, reinterpret_cast<WPARAM>(new CString(_T("+300"))), 0);
    EXPECT_EQ(w->GetCurModuleId(), static_cast<int>(MODULE_CALL));
    w->SendMessage(WM_SWITCHWINDOWS, MODULE_CALLRECORD, 0);
    EXPECT_EQ(w->GetCurModuleId(), static_cast<int>(MODULE_CALLRECORD));
    EXPECT_TRUE(w->IsFullView());
}

// ---- tray icon ----

TEST_F(MainFramTest, TrayIconMenuAndDoubleClick)
{
    CMainFramDlg* w = Start("tray");
    ASSERT_NE(w, nullptr);
    TRAYICONSTATE state;
    ASSERT_TRUE(GetTrayIconState(w->GetSafeHwnd(), 0, &state));
    EXPECT_TRUE(state.present);
    EXPECT_EQ(state.tip, ResText(QVIDS_PRODUCT_NAME));
    EXPECT_EQ(state.uCallbackMessage, static_cast<UINT>(WM_TRAYNOTIFY));

    // Hidden in the tray, then opened by a double-click.
    w->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(w->IsWindowVisible());
    EXPECT_EQ(w->SendMessage(WM_TRAYNOTIFY, 0, WM_LBUTTONDBLCLK), 1);
    EXPECT_TRUE(w->IsWindowVisible());
    EXPECT_EQ(w->GetAddressbookDlg().GetPopupShowType(), 2);

    // The right-click menu: Open and Exit.
    uit::ChooseNextPopupCommand(0);
    EXPECT_EQ(w->SendMessage(WM_TRAYNOTIFY, 0, WM_RBUTTONUP), 1);
    const std::vector<UINT> items = {CTrayIcon::ID_TRAY_OPEN, CTrayIcon::ID_TRAY_EXIT};
    EXPECT_EQ(uit::LastPopupCommands(), items);

    // With a modal dialog open the icon only brings it forward.
    w->EnableWindow(FALSE);
    EXPECT_EQ(w->SendMessage(WM_TRAYNOTIFY, 0, WM_RBUTTONUP), 0);
    w->EnableWindow(TRUE);
    // Other ids and other mouse messages are not handled.
    EXPECT_EQ(w->SendMessage(WM_TRAYNOTIFY, 1, WM_RBUTTONUP), 0);
    EXPECT_EQ(w->SendMessage(WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN), 0);

    // The shell restarting puts the icon back with the same tip.
    w->SendMessage(g_uTaskbarCreatedMsg, 0, 0);
    ASSERT_TRUE(GetTrayIconState(w->GetSafeHwnd(), 0, &state));
    EXPECT_TRUE(state.present);
    EXPECT_EQ(state.tip, ResText(QVIDS_PRODUCT_NAME));

    w->DestroyWindow();
    EXPECT_FALSE(GetTrayIconState(w->GetSafeHwnd(), 0, &state) && state.present);
}

TEST(TrayIconTest, TipIsCutAndRemovingNothingSucceeds)
{
    CTrayIcon tray;
    EXPECT_TRUE(tray.SetIcon(static_cast<HICON>(nullptr), nullptr));
    const CString longTip(L'x', 80);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), _T("tray owner"), WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr));
    tray.SetNotificationWnd(&owner, WM_TRAYNOTIFY);
    ASSERT_TRUE(tray.SetIcon(::LoadIcon(nullptr, IDI_APPLICATION), longTip));
    EXPECT_EQ(CString(tray.GetData().szTip).GetLength(), CTrayIcon::kTipChars);
    EXPECT_TRUE(tray.IsShown());
    EXPECT_TRUE(tray.SetIcon(0u));
    EXPECT_FALSE(tray.IsShown());
    owner.DestroyWindow();
}

// ---- splash ----

TEST_F(MainFramTest, MissingSplashPictureDoesNotHoldStartUp)
{
    UseProgramFolder(MakeProgramFolder("splash"));
    ASSERT_TRUE(CSplashThread::Start(_T("/nonexistent/SplashWnd.bmp"), nullptr, 60000));
    CSplashThread::Stop();   // would wait a minute if the missing picture were waited for
    ASSERT_NE(g_pSplashThread, nullptr);
    EXPECT_EQ(WaitForSingleObject(g_pSplashThread->m_hClosed, 0), WAIT_OBJECT_0);
    EXPECT_EQ(g_pSplashThread->m_hSplashWnd, nullptr);
    // One splash per process until it is forgotten.
    EXPECT_FALSE(CSplashThread::Start(_T("/nonexistent/SplashWnd.bmp"), nullptr, 10));
}

TEST_F(MainFramTest, SplashShowsItsPictureUntilStopped)
{
    const fs::path dir = MakeProgramFolder("splash2");
    UseProgramFolder(dir);
    const CString picture = CString::FromUtf8((dir / "SplashWnd.bmp").string());
    ASSERT_TRUE(CSplashThread::Start(picture, nullptr, 50));
    ASSERT_TRUE(uit::PumpUntil([] { return g_pSplashThread->m_hSplashWnd != nullptr; }));
    const HWND splash = g_pSplashThread->m_hSplashWnd;
    EXPECT_TRUE(::IsWindowVisible(splash));
    CRect r;
    ::GetWindowRect(splash, &r);
    EXPECT_EQ(r.Width(), 420);
    EXPECT_EQ(r.Height(), 260);
    // Not before the main window says start-up is done.
    uit::Pump(200);
    EXPECT_NE(WaitForSingleObject(g_pSplashThread->m_hClosed, 0), WAIT_OBJECT_0);
    CSplashThread::Stop();
    EXPECT_EQ(WaitForSingleObject(g_pSplashThread->m_hClosed, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(uit::PumpUntil([splash] { return !::IsWindow(splash); }));
}

// ---- teardown ----

TEST_F(MainFramTest, DestroyingTheWindowTearsDownOnce)
{
    CMainFramDlg* w = Start("teardown");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitInService(w));
    ASSERT_NE(ApiRZAPILoad, nullptr);
    w->DestroyWindow();
    EXPECT_TRUE(w->IsTornDown());
    EXPECT_EQ(ApiRZAPILoad, nullptr);
    EXPECT_FALSE(w->GetCallDlg().IsCallBackRegistered());
    w->Teardown();   // a second way out finds nothing left to do
    EXPECT_TRUE(w->IsTornDown());
}

TEST_F(MainFramTest, ARefusingPageKeepsTheProgramOpenAndIsShown)
{
    CMainFramDlg* w = Start("refuse");
    ASSERT_NE(w, nullptr);
    RingCallPage(w->GetCallDlg());
    uit::ExpectMessageBox(IDOK, ResText(QVIDS_CALL_TALKING_NO_CLOSE));
    w->SendMessage(WM_CLOSE);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_FALSE(w->IsTornDown());
    EXPECT_TRUE(w->IsFullView());
    EXPECT_EQ(w->GetCurModuleId(), static_cast<int>(MODULE_CALL));

    // The exit question answered No keeps it open too.
    EndCallPage(w->GetCallDlg());
    uit::ExpectMessageBox(IDNO, ResText(QVIDS_PROMPT_EXIT));
    w->SendMessage(WM_CLOSE);
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_FALSE(w->IsTornDown());
}

TEST_F(MainFramTest, EndOfTheDesktopSessionTearsDown)
{
    CMainFramDlg* w = Start("session");
    ASSERT_NE(w, nullptr);
    uit::ExpectMessageBox(IDYES, ResText(QVIDS_PROMPT_EXIT));
    EXPECT_TRUE(w->SendMessage(WM_QUERYENDSESSION, 0, 0));
    EXPECT_EQ(uit::PendingMessageBoxes(), 0);
    EXPECT_FALSE(w->IsTornDown());
    w->SendMessage(WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(w->IsTornDown());
    EXPECT_EQ(ApiRZAPILoad, nullptr);
}

// ---- the data connection from the toolbar ----

TEST_F(MainFramTest, ToolbarConnectsAndDisconnectsThroughTheDataService)
{
    CMainFramDlg* w = Start("connect");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ConnectFromToolbar(w));
    CButtonToolbar& bar = w->GetToolbar();
    EXPECT_EQ(w->GetDataState(), static_cast<DWORD>(RASOP_Connected));
    EXPECT_TRUE(uit::PumpUntil([&] { return bar.IsConnectEnabled(); }));
    EXPECT_EQ(bar.GetButton(CButtonToolbar::ID_CONNECT)->GetSkinId(), CString(QVIDB_TOOLBAR_DISCONN));

    uit::Click(bar.GetButton(CButtonToolbar::ID_CONNECT)->GetSafeHwnd());
    ASSERT_TRUE(uit::PumpUntil([w] { return !w->IsConnected(); }, 15000));
    EXPECT_EQ(w->GetDataState(), static_cast<DWORD>(RASOP_Disconnected));
    EXPECT_EQ(bar.GetButton(CButtonToolbar::ID_CONNECT)->GetSkinId(), CString(QVIDB_TOOLBAR_CONN));
    EXPECT_EQ(uit::MessageBoxes().size(), 0u);
}

// The link ends at the device (the network is lost): the window follows it as from a hang-up.
TEST_F(MainFramTest, ADataSessionEndedAtTheDeviceShowsDisconnected)
{
    CMainFramDlg* w = Start("link-lost");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ConnectFromToolbar(w));
    CButtonToolbar& bar = w->GetToolbar();
    ASSERT_TRUE(VM("signal lost"));
    ASSERT_TRUE(uit::PumpUntil([w] { return !w->IsConnected(); }, 15000));
    EXPECT_EQ(w->GetDataState(), static_cast<DWORD>(RASOP_Disconnected));
    EXPECT_EQ(bar.GetButton(CButtonToolbar::ID_CONNECT)->GetSkinId(), CString(QVIDB_TOOLBAR_CONN));
    DSCurTraffic t{};
    CDataService::Instance().GetCurTraffic(&t);
    EXPECT_EQ(t.dwConnectedSeconds, 0u);
    EXPECT_EQ(uit::MessageBoxes().size(), 0u);
}

// ---- pictures ----

TEST_F(MainFramTest, PicturesOfBothViews)
{
    CMainFramDlg* w = Start("pictures");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitInService(w));
    uit::Pump(100);
    const fs::path out(NKDM_TEST_BUILD_DIR);
    EXPECT_TRUE(uit::SaveWindowPng(w->GetSafeHwnd(), (out / "main_compact.png").string().c_str()));
    w->ShowPage(MODULE_SMS);
    uit::Pump(100);
    EXPECT_TRUE(uit::SaveWindowPng(w->GetSafeHwnd(), (out / "main_full.png").string().c_str()));
}

}  // namespace
