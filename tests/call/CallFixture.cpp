#include "CallFixture.h"

#include "ResMgr/ResMgr.h"
#include "call/CallDlg.h"
#include "common/SysInfo.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"

#include <cstdio>
#include <new>
#include <fstream>

namespace calltest {

fs::path CallTest::s_dir;
bool CallTest::s_ready = false;

namespace {

CApiLoader* g_loader = nullptr;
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

CString DlgItemText(const CWnd* dlg, int id)
{
    TCHAR buf[256] = {};
    ::GetDlgItemText(dlg->GetSafeHwnd(), id, buf, 255);
    // The number field breaks a long text into lines.
    return id == CCallDlg::IDC_CALL_NUMBER ? CCallTransEdit::StripBreaks(buf) : CString(buf);
}

void ClickItem(const CWnd* dlg, int id)
{
    ui::testing::Click(::GetDlgItem(dlg->GetSafeHwnd(), id));
    ui::testing::Pump(20);
}

BOOL MainStandIn::Make()
{
    return CreateEx(0, nullptr, L"main", WS_POPUP | WS_VISIBLE, 10, 10, 600, 440, nullptr, 0);
}

LRESULT MainStandIn::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg >= WM_USER) {
        got.push_back(MSG{m_hWnd, msg, wp, lp, 0, {0, 0}});
        if (msg == WM_CALLRECORD_ADD) {
            auto* record = reinterpret_cast<CCallRecord*>(wp);
            records.push_back(*record);
            delete record;
        }
        return 0;
    }
    return CWnd::WindowProc(msg, wp, lp);
}

int MainStandIn::Count(UINT message) const
{
    int n = 0;
    for (const MSG& m : got)
        n += m.message == message ? 1 : 0;
    return n;
}

std::vector<std::pair<WPARAM, LPARAM>> MainStandIn::Params(UINT message) const
{
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const MSG& m : got)
        if (m.message == message)
            out.emplace_back(m.wParam, m.lParam);
    return out;
}

void CallTest::SetUpTestSuite()
{
    ui::testing::Install();
    ui::testing::SetFailureHandler([](const std::string& text) { ADD_FAILURE() << "unexpected box: " << text; });
    s_dir = fs::temp_directory_path() / ("nkdm-call-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(s_dir);
    fs::create_directories(s_dir);
    const char* bin = std::getenv("NKDM_BIN_DIR");
    const fs::path from = bin != nullptr ? bin : ".";
    for (const auto& f : fs::directory_iterator(from)) {
        const std::string name = f.path().filename().string();
        if (f.is_regular_file() && name.rfind("HostAPI.", 0) != 0 && name.find(".mdb") == std::string::npos &&
            name.find(".db") == std::string::npos)
            fs::copy_file(f.path(), s_dir / name, fs::copy_options::overwrite_existing);
    }
    // A copy: the platform loads only a library that lies in the program folder.
    fs::copy_file(from / "HostAPI.so", s_dir / "HostAPI.so", fs::copy_options::overwrite_existing);
    CSysInfo::SetAppDir(CString::FromUtf8(s_dir.string() + "/"));

    const bool resOk = CResMgr::Instance()->Init() == CResMgr::kInitOk;
    // The facade took its file's place when the binary started (beside the binary, where
    // other test binaries open theirs exclusively): it starts again on this folder's file.
    g_DBAPI.~CDBAPI();
    new (&g_DBAPI) CDBAPI(CString::FromUtf8((s_dir / "nKDM.mdb").string()));
    WORD err = 0;
    const bool dbOk = g_DBAPI.InitDB(&err) != FALSE;
    g_loader = new CApiLoader;
    const bool loaded = g_loader->LoadDll() != FALSE;
    s_ready = resOk && dbOk && loaded;
    if (!s_ready)
        std::fprintf(stderr, "texts %d, database %d (%c), library %d\n", resOk, dbOk, static_cast<char>(err), loaded);
}

void CallTest::TearDownTestSuite()
{
    if (g_loader != nullptr)
        g_loader->FreeDll();
    delete g_loader;
    g_loader = nullptr;
    g_DBAPI.CloseDB();
    std::error_code ec;
    fs::remove_all(s_dir, ec);
}

void CallTest::SetUp()
{
    ASSERT_TRUE(s_ready) << "the program folder's texts, the database and the device library must load";
    std::error_code ec;
    fs::remove(s_dir / "HostAPI.state", ec);
    std::ofstream(s_dir / "HostAPI.ini", std::ios::trunc)
        << "[Device]\nControlSocket = 0\nPortPty = 0\nTimeScale = 0\n[Network]\nSignalPeriodMs = 0\n"
           "[Call]\nRemoteAnswer = manual\nRingTimeoutMs = 30000\nBusyNumbers = 5550017\n";
    ASSERT_TRUE(Export<PFN_VMSetFiles>("VMSetFiles")((s_dir / "HostAPI.ini").c_str(),
                                                     (s_dir / "HostAPI.state").c_str()));
    ASSERT_TRUE(g_loader->LoadApi());
    Advance(2000);
    for (const CCallRecord& r : StoredCalls()) {
        CDBLockGuard lock(g_DBAPI);
        WORD err = 0;
        ASSERT_TRUE(g_DBAPI.DelCall(r, &err)) << err;
    }
    ASSERT_TRUE(m_main.Make());
    ui::testing::ClearMessageBoxes();
}

void CallTest::TearDown()
{
    Export<PFN_VMShutdown>("VMShutdown")();
    m_main.DestroyWindow();
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "an announced message box did not come";
}

std::string CallTest::Command(const std::string& line)
{
    char reply[512] = {};
    Export<PFN_VMCommand>("VMCommand")(line.c_str(), reply, sizeof reply);
    return reply;
}

void CallTest::Advance(uint32_t ms)
{
    Export<PFN_VMAdvanceTime>("VMAdvanceTime")(ms);
    Settle();
}

void CallTest::Settle()
{
    ASSERT_TRUE(Export<PFN_VMWaitIdle>("VMWaitIdle")(5000));
    ui::testing::Pump(20);
}

uint32_t CallTest::Calls(const char* exportName)
{
    uint32_t n = 0;
    Export<PFN_VMGetCallCount>("VMGetCallCount")(exportName, &n);
    return n;
}

void CallTest::OpenPage(CCallDlg& page)
{
    ASSERT_TRUE(page.Create(CCallDlg::IDD, &m_main));
    page.ShowWindow(SW_SHOW);
    page.RegisterCallBack();
    ASSERT_TRUE(page.IsCallBackRegistered());
    page.SendMessage(WM_NETCARDENABLE);
    page.SendMessage(WM_NETLOGON);
    ui::testing::Pump(20);
    m_main.got.clear();
}

void CallTest::ClosePage(CCallDlg& page)
{
    page.UnRegisterCallBack();
    page.DestroyWindow();
}

std::string CallTest::DtmfLog()
{
    char digits[256] = {};
    Export<PFN_VMGetDtmfLog>("VMGetDtmfLog")(digits, sizeof digits);
    return digits;
}

CString CallTest::Res(LPCTSTR id)
{
    CString s;
    CResMgr::Instance()->GetString(s, id);
    return s;
}

std::string CallTest::PicturePath(const char* name)
{
    const fs::path dir = fs::current_path() / "call-pictures";
    fs::create_directories(dir);
    return (dir / name).string();
}

void CallTest::WhenModal(std::function<void()> body)
{
    g_body = [body = std::move(body)]() {
        ui::testing::Pump(80);
        body();
    };
    ::SetTimer(nullptr, 0, 10, BodyTimer);
}

INT_PTR CallTest::RunModal(CDialog& dlg, std::function<void(HWND)> body)
{
    WhenModal([&dlg, body = std::move(body)]() { body(dlg.GetSafeHwnd()); });
    return dlg.DoModal();
}

void CallTest::StoreCall(LPCTSTR number, LPCTSTR name, TCHAR type, LPCTSTR time)
{
    CDBLockGuard lock(g_DBAPI);
    CCallRecord record;
    ASSERT_TRUE(record.SetID(static_cast<int>(g_DBAPI.AllocCallID())));
    ASSERT_TRUE(record.SetNumber(number));
    ASSERT_TRUE(record.SetName(name));
    ASSERT_TRUE(record.SetTime(time));
    ASSERT_TRUE(record.SetTimeLength(0));
    ASSERT_TRUE(record.SetCallType(type));
    ASSERT_TRUE(record.SetNew(L'N'));
    WORD err = 0;
    ASSERT_TRUE(g_DBAPI.InsertCall(record, &err)) << err;
}

std::vector<CCallRecord> CallTest::StoredCalls()
{
    std::vector<CCallRecord> out;
    CDBLockGuard lock(g_DBAPI);
    g_DBAPI.MoveFirstCall(TRUE);
    while (!g_DBAPI.IsCallEOF()) {
        CCallRecord r;
        WORD err = 0;
        if (!g_DBAPI.GetCall(&r, &err))
            break;
        out.push_back(r);
    }
    return out;
}

}  // namespace calltest
