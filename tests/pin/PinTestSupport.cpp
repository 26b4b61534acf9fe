/*
 * Runs the PIN code against a virtual modem and works its modal dialogs from inside their own
 * message loops. The first PinTest::SetUp lays out the folder and loads the library; the global
 * environment undoes that after the last test. Each SetUp restores the config files and the shared
 * status store. A test then queues dialog steps and expected boxes before it starts a flow,
 * because the flow blocks until its dialogs close. Timer messages reach DialogDriver in that modal
 * loop and run the steps in order. TearDown reports what was left over and stops the modem.
 */
#include "PinTestSupport.h"

#include "ResMgr/ResMgr.h"
#include "cardstatus/CardStatus.h"
#include "common/NetCardStatus.h"
#include "common/SysInfo.h"
#include "framework/Messages.h"
#include "framework/QVMsg.h"
#include "netapi/ApiLoader.h"
#include "set/PinDlgBase.h"
#include "util/CRCIniFile.h"

#include <filesystem>
#include <memory>

#include "ProgramFolder.h"
#include "VirtualModem.h"

namespace fs = std::filesystem;

namespace pintest {

namespace {

nkdm_test::VirtualModem g_vm;

CApiLoader* g_loader = nullptr;
std::unique_ptr<nkdm_test::ProgramFolder> g_root;   // private folder of this process
fs::path g_bin;       // the build's program folder
fs::path g_program;   // the private program folder
bool g_ready = false;

// Files the tests change are copies; everything else is the build's own.
// The device library is copied as well: a library is loaded only from the program folder itself.
const char* const kCopied[] = {"SysConfig.dat", "sysmagic.dat", "DataCardInfo.ini"};
const char* const kLibrary = "HostAPI.so";

bool IsCopied(const std::string& name)
{
    for (const char* c : kCopied)
        if (name == c)
            return true;
    return false;
}

// Runs before each test and overwrites what SetSysConfig wrote in an earlier one, so settings do
// not leak between tests.
void CopyConfig()
{
    for (const char* c : kCopied)
        fs::copy_file(g_bin / c, g_program / c, fs::copy_options::overwrite_existing);
}

// Set up once, from the first fixture's SetUp, so that a failure fails each test.
void SetUpOnce()
{
    g_bin = nkdm_test::BuildBin();
    g_root = std::make_unique<nkdm_test::ProgramFolder>("pin");
    g_program = *g_root / "bin";
    // Files that get written must be copies: a write through a link would change the build's own
    // file.
    nkdm_test::LayOutProgramFolder(g_program, [](const std::string& name) {
        return name == kLibrary || IsCopied(name) ? nkdm_test::Take::Copy : nkdm_test::Take::Link;
    });
    CSysInfo::SetAppDir(CString(g_program.wstring().c_str()));

    ui::testing::Install();
    ASSERT_EQ(CResMgr::Instance()->Init(), CResMgr::kInitOk);

    g_loader = new CApiLoader;
    ASSERT_TRUE(g_loader->LoadDll()) << "the device library did not load";
    // Binding to the module the loader opened makes the test controls and the program work on the
    // same loaded library.
    ASSERT_TRUE(g_vm.Bind(g_loader->GetModule()));
    CCardStatus::Instance().LazyInit();
    // Reached only if the assertions above held. A failed ASSERT returns from this function alone,
    // so the flag is what tells SetUp about it.
    g_ready = true;
}

class Environment : public ::testing::Environment {
public:
    void TearDown() override
    {
        // After a failed setup the status object and the modem are left alone, while the loader
        // and the folder are still released. The library is freed after the modem bound to it has
        // shut down, and its folder is removed last.
        if (g_ready) {
            CCardStatus::Instance().LazyUninit();
            g_vm.Shutdown();
        }
        if (g_loader != nullptr)
            g_loader->FreeDll();
        delete g_loader;
        g_loader = nullptr;
        g_root.reset();
    }
};

// The test framework takes ownership of the environment and deletes it. Registering it in a static
// initializer puts it in place before the tests run.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

// ---- the virtual modem ----

void Command(const char* command)
{
    std::string reply;
    EXPECT_TRUE(g_vm.Command(command, &reply)) << command << ": " << reply;
}

void WaitIdle()
{
    EXPECT_TRUE(g_vm.WaitIdle());
}

void Advance(uint32_t ms)
{
    EXPECT_TRUE(g_vm.Advance(ms));
}

void FailNext(const char* exportName, uint32_t count, uint32_t err)
{
    EXPECT_TRUE(g_vm.VMFailNext(exportName, count, err));
}

uint32_t CallCount(const char* exportName)
{
    uint32_t n = 0;
    EXPECT_TRUE(g_vm.VMGetCallCount(exportName, &n));
    return n;
}

std::string ModemSettings(bool present, bool pinEnabled)
{
    // ModemSettings(true, false) gives Present=1 and PinEnabled=0. The PIN 1234 and the PUK
    // 12345678 are the codes the tests type as the right ones.
    std::string s = "[Device]\nTimeScale=0\nControlSocket=0\nPortPty=0\nPresent=";
    s += present ? "1" : "0";
    s += "\n[SIM]\nPin=1234\nPuk=12345678\nPinEnabled=";
    s += pinEnabled ? "1" : "0";
    s += "\n[Network]\nSignalPeriodMs=0\n";
    return s;
}

void StartModem(const std::string& settings)
{
    // Each start gets a new folder, modem1, modem2 and so on, so a PIN changed or blocked on one
    // card is not found on the next.
    static int run = 0;
    const fs::path dir = *g_root / ("modem" + std::to_string(++run));
    fs::create_directories(dir);
    ASSERT_TRUE(g_vm.UseFiles(dir, settings));
    uint32_t err = 0;
    ASSERT_TRUE(ApiRZAPILoad(&err)) << err;
    WaitIdle();
}

void StopModem()
{
    // TearDown calls this again after tests that have already stopped the modem, so a repeated
    // shutdown has to stay harmless.
    g_vm.Shutdown();
}

DevicePin QueryDevicePin()
{
    // Zeroed first, so a failed query gives zeros beside the reported failure and not stray
    // values.
    DevicePin p{};
    uint32_t err = 0;
    EXPECT_TRUE(ApiSRVGetPinStatusEx(0, &p.status, &p.flag, &p.pukLeft, &p.attempts, &err)) << err;
    return p;
}

// ---- texts and files ----

std::string Utf8(const CString& s) { return s.Utf8(); }

CString WText(LPCTSTR id)
{
    return CResMgr::Text(id);
}

std::string Text(LPCTSTR id) { return Utf8(WText(id)); }

void SetSysConfig(LPCTSTR section, LPCTSTR key, LPCTSTR value)
{
    const CString path((g_program / "SysConfig.dat").wstring().c_str());
    CCRCIniFile file(path);
    ASSERT_TRUE(file.WriteString(section, key, value));
}

std::string PictureDir()
{
    const fs::path dir = fs::current_path() / "pin-pictures";
    fs::create_directories(dir);
    return dir.string();
}

std::string ItemText(HWND dlg, int ctrl)
{
    // Up to 255 characters are taken; the zeroed buffer gives an empty text if the control cannot
    // be read.
    TCHAR buf[256] = {};
    ::GetDlgItemText(dlg, ctrl, buf, 255);
    return Utf8(CString(buf));
}

// ---- the dialog driver ----

BEGIN_MESSAGE_MAP(DialogDriver, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

DialogDriver::DialogDriver() = default;

DialogDriver::~DialogDriver()
{
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

void DialogDriver::Watch()
{
    // Both the fixture and Add call this, so a second call must not create another window or
    // timer.
    if (GetSafeHwnd() != nullptr)
        return;
    LPCTSTR cls = AfxRegisterWndClass(0, nullptr, nullptr);
    CreateEx(0, cls, L"driver", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    // Timer messages are delivered by whichever loop is running on this thread, a dialog's modal
    // loop included, so the steps need no second thread.
    SetTimer(1, 5);
}

void DialogDriver::Add(UINT idd, std::string what, std::function<void(HWND)> act)
{
    Watch();
    m_steps.push_back({idd, std::move(what), std::move(act)});
}

void DialogDriver::Type(UINT idd, int ctrl, const char* text)
{
    // Converted now and captured by value, so the caller's text need not live until the step runs.
    // The control is looked up later, as the dialog does not exist yet.
    const CString wide = CString::FromUtf8(text);
    Add(idd, std::string("type ") + std::to_string(ctrl),
        [ctrl, wide](HWND dlg) { ui::testing::Type(::GetDlgItem(dlg, ctrl), wide); });
}

void DialogDriver::Click(UINT idd, int ctrl)
{
    Add(idd, "click " + std::to_string(ctrl), [ctrl](HWND dlg) { ui::testing::Click(::GetDlgItem(dlg, ctrl)); });
}

void DialogDriver::Snap(UINT idd, const char* file)
{
    const std::string path = PictureDir() + "/" + file;
    Add(idd, std::string("picture ") + file,
        [path](HWND dlg) { EXPECT_TRUE(ui::testing::SaveWindowPng(dlg, path.c_str())) << path; });
}

void DialogDriver::OnTimer(UINT_PTR)
{
    // A step may run a message loop of its own, for example for a message box, and the timer goes
    // on firing there. Without this check the next step would start inside the current one.
    if (m_running)
        return;
    CPinDlgBase* dlg = CPinDlgBase::GetOpenDialog();
    // A dialog that has ended is hidden until its loop returns: nobody can act on it.
    if (dlg == nullptr || dlg->GetSafeHwnd() == nullptr || !::IsWindowVisible(dlg->GetSafeHwnd()))
        return;
    const UINT idd = dlg->GetTemplateId();
    // Both the object and the window are compared: a new dialog can land at the address of an
    // earlier one, and one object can be opened twice.
    if (dlg != m_last || dlg->GetSafeHwnd() != m_lastHwnd) {
        m_opened.push_back(idd);
        m_last = dlg;
        m_lastHwnd = dlg->GetSafeHwnd();
    }
    if (m_steps.empty() || m_steps.front().idd != idd) {
        // A click is queued input: the dialog of the last step may not have taken it yet.
        constexpr DWORD kStepGraceMs = 3000;
        // After a click on OK in one dialog with the next step meant for another, several ticks
        // may still find the first one open. It gets three seconds to close; a dialog the last
        // step did not touch fails at once. The unsigned difference stays right when the tick
        // count wraps.
        if (dlg->GetSafeHwnd() == m_stepHwnd && GetTickCount() - m_stepTick < kStepGraceMs)
            return;
        ADD_FAILURE() << "PIN dialog " << idd << " is open, but the next step is "
                      << (m_steps.empty() ? std::string("none")
                                          : std::to_string(m_steps.front().idd) + " " + m_steps.front().what);
        // Closing the dialog ends its modal loop, so the test goes on to fail and does not hang.
        CPinDlgBase::CloseForDeviceLoss();
        return;
    }
    // Taken off the queue before it runs, so a step may itself add steps without disturbing the
    // one being executed.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    m_running = true;
    step.act(dlg->GetSafeHwnd());
    m_running = false;
    m_stepHwnd = dlg->GetSafeHwnd();
    m_stepTick = GetTickCount();
}

// ---- the main window's stand-in ----

BOOL RecorderWnd::Make()
{
    LPCTSTR cls = AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    return CreateEx(0, cls, L"main", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0);
}

LRESULT RecorderWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // Messages from WM_USER up are noted and answered with 0, without default handling. Lower
    // ones, such as painting, are treated as usual.
    if (msg >= WM_USER) {
        messages.push_back(msg);
        return 0;
    }
    return CWnd::WindowProc(msg, wp, lp);
}

int RecorderWnd::Count(UINT msg) const
{
    int n = 0;
    for (UINT m : messages)
        n += m == msg ? 1 : 0;
    return n;
}

// The result follows the order of arrival, not the order of the wanted list, and keeps repeats.
std::vector<UINT> RecorderWnd::Only(std::initializer_list<UINT> wanted) const
{
    std::vector<UINT> out;
    for (UINT m : messages)
        for (UINT w : wanted)
            if (m == w)
                out.push_back(m);
    return out;
}

// ---- fixture ----

void PinTest::SetUp()
{
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failed setup is not repeated; later tests stop at the
        // g_ready check.
        tried = true;
        SetUpOnce();
    }
    ASSERT_TRUE(g_ready) << "the program folder or the device library could not be set up";
    CopyConfig();
    ui::testing::ClearMessageBoxes();
    ui::testing::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    ASSERT_TRUE(m_main.Make());
    m_driver.Watch();
    // The store is one object for the whole process, so what the last test left in it is reset
    // here.
    CNetCardStatus& store = CNetCardStatus::Instance();
    store.SetMainWnd(m_main.GetSafeHwnd());
    store.SetCardState(CNetCardStatus::CARD_NONE);
    store.SetSimState(CNetCardStatus::SIM_NONE);
    store.SetSrvStatus(0);
    store.SetSimPBReady(FALSE);
    store.SetNVPBReady(FALSE);
    store.SetSimSMSReady(FALSE);
    store.SetNVSMSReady(FALSE);
}

void PinTest::TearDown()
{
    // Checked before the cleanup: a box or step that never had its turn means the flow ended
    // earlier than the test described.
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "announced message boxes never came";
    EXPECT_EQ(m_driver.Pending(), 0u) << "steps left for PIN dialogs that never opened";
    // The modem stops first so that it sends nothing new, then the waiting messages are handled
    // while the main window still exists.
    StopModem();
    ui::testing::Pump();
    CNetCardStatus::Instance().SetMainWnd(nullptr);
    if (m_main.GetSafeHwnd() != nullptr)
        m_main.DestroyWindow();
    MSG msg{};
    // These messages carry a heap object in lParam. Those still queued have no receiver any more,
    // so they are taken out and freed here.
    while (PeekMessage(&msg, nullptr, WM_QVMSG, WM_QVMSG, PM_REMOVE))
        QVMsg::Free(reinterpret_cast<QVMsg*>(msg.lParam));
    ui::testing::ClearMessageBoxes();
    ui::testing::SetFailureHandler(nullptr);
}

void PinTest::ExpectBox(LPCTSTR textId, int answer)
{
    // A text with a placeholder is matched up to it.
    CString text = WText(textId);
    const int at = text.Find(L'%');
    if (at >= 0)
        text = text.Left(at);
    ui::testing::ExpectMessageBox(answer, text);
}

void PinTest::ExpectBoxText(const std::string& text, int answer)
{
    ui::testing::ExpectMessageBox(answer, CString::FromUtf8(text.c_str()));
}

void PinTest::ExpectNoCodeShown(std::initializer_list<const char*> codes)
{
    // SetUp empties the record, so this covers the boxes of the current test. A code counts as
    // shown even inside a longer text.
    for (const ui::testing::BoxRecord& box : ui::testing::MessageBoxes())
        for (const char* code : codes) {
            EXPECT_EQ(Utf8(box.text).find(code), std::string::npos) << Utf8(box.text);
            EXPECT_EQ(Utf8(box.caption).find(code), std::string::npos);
        }
}

}  // namespace pintest
