#include "SmsFixture.h"

#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"
#include "netapi/ApiLoader.h"

#include <cstdlib>
#include <fstream>

namespace smstest {

fs::path SmsTest::s_dir;
bool SmsTest::s_ready = false;

namespace {

CApiLoader* g_loader = nullptr;
PFN_VMCommand g_command = nullptr;
std::function<void()> g_body;

template <class Fn>
Fn Export(const char* name)
{
    return reinterpret_cast<Fn>(GetProcAddress(g_loader->GetModule(), name));
}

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
    s_dir = fs::temp_directory_path() / ("nkdm-sms-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(s_dir);
    fs::create_directories(s_dir);
    const char* bin = std::getenv("NKDM_BIN_DIR");
    const fs::path from = bin != nullptr ? bin : ".";
    for (const auto& f : fs::directory_iterator(from)) {
        const std::string name = f.path().filename().string();
        if (f.is_regular_file() && name.rfind("HostAPI.", 0) != 0)
            fs::copy_file(f.path(), s_dir / name, fs::copy_options::overwrite_existing);
    }
    // A copy: the platform loads only a library that lies in the program folder.
    fs::copy_file(from / "HostAPI.so", s_dir / "HostAPI.so", fs::copy_options::overwrite_existing);
    CSysInfo::SetAppDir(CString::FromUtf8(s_dir.string() + "/"));

    const bool resOk = CResMgr::Instance()->Init() == CResMgr::kInitOk;
    g_loader = new CApiLoader;
    const bool loaded = g_loader->LoadDll() != FALSE;
    if (loaded)
        g_command = Export<PFN_VMCommand>("VMCommand");
    s_ready = resOk && loaded && g_command != nullptr;
}

void SmsTest::TearDownTestSuite()
{
    if (g_loader != nullptr)
        g_loader->FreeDll();
    delete g_loader;
    g_loader = nullptr;
    std::error_code ec;
    fs::remove_all(s_dir, ec);
}

void SmsTest::SetUp()
{
    ASSERT_TRUE(s_ready) << "the program folder's texts and the device library must load";
    std::error_code ec;
    fs::remove(s_dir / "HostAPI.state", ec);
    std::ofstream(s_dir / "HostAPI.ini", std::ios::trunc)
        << "[Device]\nControlSocket = 0\nPortPty = 0\nTimeScale = 0\n[Network]\nSignalPeriodMs = 0\n"
           "[SIM]\nSmsCapacity = 20\n[Modem]\nSmsCapacity = 20\n";
    ASSERT_TRUE(Export<PFN_VMSetFiles>("VMSetFiles")((s_dir / "HostAPI.ini").c_str(),
                                                     (s_dir / "HostAPI.state").c_str()));
    ASSERT_TRUE(g_loader->LoadApi());
    // The card comes up in steps of the (stopped) virtual clock.
    Export<PFN_VMAdvanceTime>("VMAdvanceTime")(2000);
    ASSERT_TRUE(Export<PFN_VMWaitIdle>("VMWaitIdle")(5000));
    ui::testing::ClearMessageBoxes();
}

void SmsTest::TearDown()
{
    EXPECT_EQ(OpenLists(), 0u) << "every list handed out must be given back";
    Export<PFN_VMShutdown>("VMShutdown")();
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "an announced message box did not come";
}

std::string SmsTest::Command(const std::string& line)
{
    char reply[512] = {};
    g_command(line.c_str(), reply, sizeof reply);
    return reply;
}

uint32_t SmsTest::OpenLists()
{
    uint32_t n = 0;
    Export<PFN_VMGetOpenLists>("VMGetOpenLists")(&n);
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
