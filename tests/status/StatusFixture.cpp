/*
 * Brings up the modem, database, data service and card status once per suite, then gives each test
 * a host window with a fresh panel and strip. Device events go from the modem through the card
 * status service to the host as WM_QVMSG, and the host sends the panel an update. The static
 * members are shared by all tests of a suite, so each SetUp returns the modem to service and
 * signal 80. Everything runs on one thread, so whatever depends on posted messages or timers has
 * to be waited for with PumpUntil.
 */
#include "StatusFixture.h"

#include "ResMgr/ResMgr.h"
#include "cardstatus/CardStatus.h"
#include "common/NetCardStatus.h"
#include "common/SysInfo.h"
#include "database/DBAPI.h"
#include "dial/DataService.h"
#include "framework/Messages.h"
#include "framework/QVMsg.h"
#include "netapi/ApiLoader.h"
#include "util/CRCIniFile.h"

#include <devmgr/testing.h>
#include <ras/testing.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ProgramFolder.h"
#include "TestDatabase.h"

namespace statustest {

namespace {

const DLGTEMPLATEEX kHostDlg = {CHostDlg::IDD, WS_POPUP | WS_CAPTION, 0, {0, 0, 1000, 520}, L"Host", nullptr, 9,
                                FALSE, nullptr, 0};
UI_REGISTER_DIALOG(kHostDlg);

}  // namespace

fs::path StatusTest::s_dir;
CApiLoader* StatusTest::s_loader = nullptr;
nkdm_test::VirtualModem StatusTest::s_modem;
// Set at the very end of SetUpTestSuite; each early return there leaves it false, and SetUp then
// fails the test.
bool StatusTest::s_ready = false;

BEGIN_MESSAGE_MAP(CHostDlg, CDialog)
    ON_MESSAGE(WM_QVMSG, OnQVMsg)
    ON_MESSAGE(WM_VOICEMAIL_COUNT, OnVoiceMailCount)
    ON_MESSAGE(WM_STATUS_RECT, OnStatusRect)
END_MESSAGE_MAP()

CHostDlg::CHostDlg() : CDialog(IDD, nullptr), m_prompt(this) {}

// The body runs before members are destroyed, so the panel goes while the strip it points to still
// exists.
CHostDlg::~CHostDlg()
{
    delete m_pStatus;
}

BOOL CHostDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // OpenHost stores a test's probe before Create; only without one is a plain panel made.
    if (m_pStatus == nullptr)
        m_pStatus = new CStatusDlg(this);
    const BOOL strip = m_prompt.Create(CPromptDlg::IDD, this);
    const BOOL panel = m_pStatus->Create(CStatusDlg::IDD, this);
    EXPECT_TRUE(strip && panel);
    // Side by side, 782 + 218 = 1000 pixels wide.
    m_prompt.MoveWindow(0, 0, 782, 86, FALSE);
    m_pStatus->MoveWindow(782, 0, 218, 411, FALSE);
    // Must follow the strip's creation, because the panel keeps no strip that has no window.
    m_pStatus->SetPromptDlg(&m_prompt);
    m_prompt.ShowWindow(SW_SHOW);
    m_pStatus->ShowWindow(SW_SHOW);
    return TRUE;
}

// The host owns the packet it receives and frees it on every path, also for ids it does not relay.
LRESULT CHostDlg::OnQVMsg(WPARAM, LPARAM lParam)
{
    QVMsg* packet = reinterpret_cast<QVMsg*>(lParam);
    if (packet == nullptr)
        return 0;
    switch (packet->dwMsgId) {
    case RZ_SRV_EVENT_RSSI:
    case RZ_SRV_EVENT_SRV_STATE:
    case RZ_SRV_EVENT_SYS_MODE:
    case RZ_SRV_EVENT_PLMN_ID:
    case RZ_SRV_EVENT_ROAM_STATE:
    case RZ_SRV_EVENT_SRV_DOMAIN:
        ++m_netEvents;
        // Sent and not posted, so the panel is up to date when a waiting test sees m_netEvents
        // rise.
        if (m_pStatus != nullptr && m_pStatus->GetSafeHwnd() != nullptr)
            m_pStatus->SendMessage(WM_NETSTATUS_UPDATE, 0, 0);
        break;
    default:
        break;
    }
    QVMsg::Free(packet);
    return 0;
}

LRESULT CHostDlg::OnVoiceMailCount(WPARAM wParam, LPARAM)
{
    m_voiceMailAsks.push_back(wParam);
    return 1;
}

LRESULT CHostDlg::OnStatusRect(WPARAM, LPARAM lParam)
{
    // Stores a copy, because the rectangle behind lParam belongs to the sender.
    if (lParam != 0)
        m_statusRects.push_back(CRect(*reinterpret_cast<const RECT*>(lParam)));
    return 0;
}

// ------------------------------------------------------------------ suite

void StatusTest::SetUpTestSuite()
{
    // The process id keeps parallel test runs apart; leftovers under the same name are removed
    // first.
    s_dir = fs::temp_directory_path() / ("nkdm-status-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(s_dir);
    fs::create_directories(s_dir / "data");
    nkdm_test::LayOutProgramFolder(s_dir, nkdm_test::TakeAllButModemFiles);
    SetProgramDir(CString::FromUtf8(s_dir.string()));
    CSysInfo::SetAppDir(CString::FromUtf8(s_dir.string() + "/"));
    setenv("XDG_DATA_HOME", (s_dir / "data").c_str(), 1);

    // An operator text with a line break, written as the program writes its files (the guard
    // follows), so that the operator line's rule is seen.
    CCRCIniFile(CString::FromUtf8((s_dir / "sysrest.dat").string()))
        .WriteString(_T("QVIDS_OPERATOR_NAME"), _T("VALUE"), _T("KESTRO\\r\\nNetwork"));

    ui::testing::Install();
    // Failures reported by the window layer count as test failures.
    ui::testing::SetFailureHandler([](const std::string& text) { ADD_FAILURE() << text; });
    if (CResMgr::Instance()->Init() != CResMgr::kInitOk)
        return;

    s_loader = new CApiLoader;
    if (!s_loader->LoadDll())
        return;
    // The modem gets its settings before LoadApi, so it starts with them.
    if (!s_modem.Bind(s_loader->GetModule()) ||
        !s_modem.UseFiles(s_dir, "[Device]\nTimeScale = 20\nControlSocket = 0\n[Network]\nSignalPeriodMs = 0\n"))
        return;
    if (!s_loader->LoadApi())
        return;
    if (!PumpUntil([] { return Command("status").find(" service=2 ") != std::string::npos; }))
        return;

    if (!nkdm_test::OpenFreshDatabase(s_dir / "nKDM.mdb"))
        return;

    RasStandInSetTimeouts(1000, 2000);
    // Short or zero waits keep the tests fast; they are set before LazyInit starts the service.
    CDataService::Timings t;
    t.handleGoneMs = 3000;
    t.afterHangUpMs = 0;
    t.beforeRestartMs = 0;
    t.afterRestartMs = 0;
    t.statusPollMs = 50;
    CDataService::SetTimings(t);
    CDataService::Instance().LazyInit();
    CCardStatus::Instance().LazyInit();
    // What the main window keeps in the card-state store from the device events.
    CNetCardStatus::Instance().SetCardState(CNetCardStatus::CARD_AVAILABLE);
    CNetCardStatus::Instance().SetSimState(CNetCardStatus::SIM_USABLE);
    s_ready = true;
}

// Also runs after a setup that stopped early, hence the check of s_loader. The link and the
// services go down before the device library they use is freed.
void StatusTest::TearDownTestSuite()
{
    CDataService& ds = CDataService::Instance();
    if (ds.GetRasOpState() != RASOP_Disconnected) {
        ds.Dialer(FALSE);
        PumpUntil([&] { return ds.GetRasOpState() == RASOP_Disconnected; });
    }
    ds.Shutdown();
    CCardStatus::Instance().LazyUninit();
    RasStandInReset();
    g_DBAPI.CloseDB();
    if (s_loader != nullptr) {
        s_modem.Shutdown();
        s_loader->FreeDll();
    }
    delete s_loader;
    s_loader = nullptr;
    std::error_code ec;
    fs::remove_all(s_dir, ec);
}

void StatusTest::SetUp()
{
    ASSERT_TRUE(s_ready) << "the program folder, the device library or the database did not start";
    // The registration came before the card status listened: a fresh one is heard.
    if (!CNetCardStatus::Instance().IsInService()) {
        // The modem already reports 2 since the suite's setup, so it passes through 1 to make 2 a
        // change.
        Command("service 1");
        Command("service 2");
    }
    Command("signal 80");
    ASSERT_TRUE(PumpUntil([] {
        SRssiType r{};
        CNetCardStatus::Instance().GetRssi(&r);
        return CNetCardStatus::Instance().IsInService() && r.byLevel == 80;
    }));
}

// The link goes first, while the panel that the data service dials through still exists.
void StatusTest::TearDown()
{
    Disconnect();
    CloseHost();
}

// Takes ownership of the panel: the host deletes it. A host that is still open is closed first.
CHostDlg* StatusTest::OpenHost(CStatusDlg* panel)
{
    CloseHost();
    m_host = new CHostDlg;
    m_host->m_pStatus = panel;
    EXPECT_TRUE(m_host->Create(CHostDlg::IDD, nullptr));
    m_host->ShowWindow(SW_SHOW);
    CCardStatus::Instance().AddNotifyWnd(m_host->GetSafeHwnd());
    ui::testing::Pump(0);
    return m_host;
}

void StatusTest::CloseHost()
{
    // Lets TearDown call this whether or not the test opened a host.
    if (m_host == nullptr)
        return;
    // Unregistered while the handle is still valid, so no event is sent to a destroyed window.
    CCardStatus::Instance().RemoveNotifyWnd(m_host->GetSafeHwnd());
    m_host->DestroyWindow();
    ui::testing::Pump(0);
    delete m_host;
    m_host = nullptr;
}

// False when dialling, connecting or the first traffic fails or takes longer than PumpUntil
// allows.
bool StatusTest::Connect()
{
    CDataService& ds = CDataService::Instance();
    if (ds.Dialer(TRUE) != 0)
        return false;
    if (!PumpUntil([&] { return ds.GetRasOpState() == RASOP_Connected; }))
        return false;
    // Traffic in both directions.
    return PumpUntil([&] {
        DSCurTraffic t{};
        ds.GetCurTraffic(&t);
        return t.qwBytesFirst > 0 && t.qwBytesSecond > 0;
    });
}

// Does nothing without a link, so a test may call it and TearDown may call it again.
void StatusTest::Disconnect()
{
    CDataService& ds = CDataService::Instance();
    if (ds.GetRasOpState() == RASOP_Disconnected)
        return;
    ds.Dialer(FALSE);
    EXPECT_TRUE(PumpUntil([&] { return ds.GetRasOpState() == RASOP_Disconnected; }));
}

std::string StatusTest::Command(const std::string& line)
{
    return s_modem.Reply(line);
}

bool StatusTest::PumpUntil(const std::function<bool()>& cond, int limitMs)
{
    return ui::testing::PumpUntil(cond, limitMs);
}

CString StatusTest::Text(LPCTSTR id)
{
    return CResMgr::Text(id);
}

CString StatusTest::ItemText(CWnd& dlg, int id)
{
    CString s;
    dlg.GetDlgItemText(id, s);
    return s;
}

void StatusTest::WriteFile(const char* name, const std::string& text)
{
    std::ofstream(s_dir / name, std::ios::trunc) << text;
}

// A file that cannot be opened gives an empty string.
std::string StatusTest::ReadFile(const char* name)
{
    std::ifstream in(s_dir / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void StatusTest::SavePicture(HWND wnd, const char* name)
{
    const char* dir = std::getenv("NKDM_STATUS_PNG_DIR");
    if (dir == nullptr || *dir == 0)
        return;
    ::UpdateWindow(wnd);
    EXPECT_TRUE(ui::testing::SaveWindowPng(wnd, (fs::path(dir) / name).c_str())) << name;
}

}  // namespace statustest
