#include "SmsFixture.h"

#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"
#include "netapi/ApiLoader.h"

#include <memory>

#include "ProgramFolder.h"
#include "VirtualModem.h"

namespace smstest {

fs::path SmsTest::s_dir;
bool SmsTest::s_ready = false;

namespace {

CApiLoader* g_loader = nullptr;
nkdm_test::VirtualModem g_modem;
std::unique_ptr<nkdm_test::ProgramFolder> g_folder;
std::function<void()> g_body;

void CALLBACK BodyTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    auto body = std::move(g_body);
    g_body = nullptr;
    if (body)
        body();
}

}  // namespace

void SmsTest::SetUpTestSuite()
{
    ui::testing::Install();
    ui::testing::SetFailureHandler([](const std::string& text) { ADD_FAILURE() << "unexpected box: " << text; });
    g_folder = std::make_unique<nkdm_test::ProgramFolder>("sms");
    s_dir = g_folder->Path();
    g_folder->LayOut(nkdm_test::TakeAllButModemFiles);
    CSysInfo::SetAppDir(CString::FromUtf8(s_dir.string() + "/"));

    const bool resOk = CResMgr::Instance()->Init() == CResMgr::kInitOk;
    g_loader = new CApiLoader;
    const bool loaded = g_loader->LoadDll() != FALSE;
    s_ready = resOk && loaded && g_modem.Bind(g_loader->GetModule());
}

void SmsTest::TearDownTestSuite()
{
    if (g_loader != nullptr)
        g_loader->FreeDll();
    delete g_loader;
    g_loader = nullptr;
    g_folder.reset();
}

void SmsTest::SetUp()
{
    ASSERT_TRUE(s_ready) << "the program folder's texts and the device library must load";
    ASSERT_TRUE(g_modem.UseFiles(s_dir, "[Device]\nControlSocket = 0\nPortPty = 0\nTimeScale = 0\n[Network]\n"
                                        "SignalPeriodMs = 0\n[SIM]\nSmsCapacity = 20\n[Modem]\nSmsCapacity = 20\n"));
    ASSERT_TRUE(g_loader->LoadApi());
    // The card comes up in steps of the (stopped) virtual clock.
    ASSERT_TRUE(g_modem.Advance(2000, 5000));
    ui::testing::ClearMessageBoxes();
}

void SmsTest::TearDown()
{
    EXPECT_EQ(OpenLists(), 0u) << "every list handed out must be given back";
    g_modem.Shutdown();
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "an announced message box did not come";
}

std::string SmsTest::Command(const std::string& line)
{
    return g_modem.Reply(line);
}

uint32_t SmsTest::OpenLists()
{
    uint32_t n = 0;
    g_modem.VMGetOpenLists(&n);
    return n;
}

CString SmsTest::Res(LPCTSTR id)
{
    CString s;
    CResMgr::Instance()->GetString(s, id);
    return s;
}

std::string SmsTest::PicturePath(const char* name)
{
    const fs::path dir = fs::current_path() / "sms-pictures";
    fs::create_directories(dir);
    return (dir / name).string();
}

INT_PTR SmsTest::RunModal(CDialog& dlg, std::function<void(HWND)> body)
{
    g_body = [&dlg, body = std::move(body)]() {
        // The dialog's first paint and its own start-up timers come first.
        ui::testing::Pump(120);
        body(dlg.GetSafeHwnd());
    };
    ::SetTimer(nullptr, 0, 10, BodyTimer);
    return dlg.DoModal();
}

}  // namespace smstest
