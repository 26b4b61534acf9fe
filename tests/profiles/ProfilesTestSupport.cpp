/*
 * Gives each test process its own program folder, resets the configuration there before each test
 * and drives modal dialogs from inside their message loop. The global environment lays out the
 * folder and points the program at it before the first test; ProfilesTest::SetUp then restores the
 * configuration files every time. PathOf, ProgramFile and ReadFile build on g_program, so they
 * work only once that environment is set up. ModalStep is independent of the folder: its timer
 * polls for the dialog and runs the test's step on it.
 */
#include "ProfilesTestSupport.h"

#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"
#include "util/CRCIniFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ProgramFolder.h"

namespace fs = std::filesystem;

namespace proftest {

namespace {

fs::path g_root;      // private folder of this process
fs::path g_bin;       // the build's program folder
fs::path g_program;   // the private program folder

// The files the program writes are copies; pictures and the rest are the build's own.
bool IsCopied(const fs::path& p)
{
    // The layout and the reset both use this check, so a file that FreshConfig overwrites is a
    // copy, not a link to the build's own file.
    const std::string ext = p.extension().string();
    return ext == ".dat" || ext == ".ini";
}

// Drops .pwd files left by an earlier test, then overwrites the copied files. Other files that a
// test adds stay until the whole folder goes.
void FreshConfig()
{
    for (const fs::directory_entry& e : fs::directory_iterator(g_program)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".pwd")
            fs::remove(e.path());
    }
    for (const fs::directory_entry& e : fs::directory_iterator(g_bin))
        if (IsCopied(e.path()))
            fs::copy_file(e.path(), g_program / e.path().filename(), fs::copy_options::overwrite_existing);
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_bin = nkdm_test::BuildBin();
        g_root = fs::temp_directory_path() / ("nkdm-profiles-" + std::to_string(GetCurrentProcessId()));
        g_program = g_root / "bin";
        fs::remove_all(g_root);
        nkdm_test::LayOutProgramFolder(g_program, [](const std::string& name) {
            if (IsCopied(name))
                return nkdm_test::Take::Copy;
            return fs::path(name).extension() == ".pwd" ? nkdm_test::Take::Leave : nkdm_test::Take::Link;
        });
        FreshConfig();
        CSysInfo::SetAppDir(CString(g_program.wstring().c_str()));
        ui::testing::Install();
        ui::testing::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        ASSERT_EQ(CResMgr::Instance()->Init(), CResMgr::kInitOk);
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failure instead of throwing, so a file still in
        // use does not end the run.
        std::error_code ec;
        fs::remove_all(g_root, ec);
    }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);

CString PathOf(LPCTSTR file)
{
    return CString(g_program.wstring().c_str()) + _T("/") + file;
}

}  // namespace

std::string Utf8(const CString& s)
{
    return s.Utf8();
}

CString Text(LPCTSTR id)
{
    return CResMgr::Text(id);
}

std::string ProgramFile(const char* name)
{
    return (g_program / name).string();
}

std::string ReadFile(const char* name)
{
    // Binary mode keeps line ends as stored. A missing file gives an empty string.
    std::ifstream in(g_program / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string PictureDir()
{
    // Outside the private folder, so the pictures outlive its removal.
    const fs::path dir = fs::current_path() / "profiles-pictures";
    fs::create_directories(dir);
    return dir.string();
}

void SetIni(LPCTSTR file, LPCTSTR section, LPCTSTR key, LPCTSTR value)
{
    CCRCIniFile ini(PathOf(file));
    if (key == nullptr)
        ini.DeleteSection(section);
    else
        ini.WriteString(section, key, value);
}

CString GetIni(LPCTSTR file, LPCTSTR section, LPCTSTR key)
{
    TCHAR buf[512] = {};
    GetPrivateProfileString(section, key, _T(""), buf, 512, PathOf(file));
    return buf;
}

bool HasKey(LPCTSTR file, LPCTSTR section, LPCTSTR key)
{
    // The default "\x01" tells a missing key from an empty one: missing returns length 1 with
    // buf[0] == 1, so false; an empty value returns 0, so true.
    TCHAR buf[8] = {};
    return GetPrivateProfileString(section, key, _T("\x01"), buf, 8, PathOf(file)) != 1 || buf[0] != 1;
}

std::string ItemText(HWND dlg, int ctrl)
{
    TCHAR buf[512] = {};
    ::GetWindowText(::GetDlgItem(dlg, ctrl), buf, 512);
    return CString(buf).Utf8();
}

bool Enabled(HWND dlg, int ctrl)
{
    // A missing control gives a null handle and so counts as disabled.
    return ::IsWindowEnabled(::GetDlgItem(dlg, ctrl)) != FALSE;
}

bool Visible(HWND dlg, int ctrl)
{
    return ::IsWindowVisible(::GetDlgItem(dlg, ctrl)) != FALSE;
}

BEGIN_MESSAGE_MAP(ModalStep, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

ModalStep::ModalStep(std::function<HWND()> hwnd, std::function<void(HWND)> act)
    : m_hwnd(std::move(hwnd)), m_act(std::move(act))
{
    LPCTSTR cls = AfxRegisterWndClass(0, nullptr, nullptr);
    CreateEx(0, cls, L"step", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    // The timer messages arrive through whichever loop is running, which is how the step gets into
    // DoModal.
    SetTimer(1, 5, nullptr);
}

ModalStep::~ModalStep()
{
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

void ModalStep::OnTimer(UINT_PTR)
{
    const HWND h = m_hwnd();
    if (m_ran) {
        // A dialog that the step did not close must not hang the test either.
        if (h != nullptr && ::IsWindowVisible(h) && ++m_ticks > 400) {
            KillTimer(1);
            ADD_FAILURE() << "the dialog stayed open";
            ::EndDialog(h, IDABORT);
        }
        return;
    }
    if (h == nullptr || !::IsWindowVisible(h)) {
        // A dialog that never shows must not hang the test.
        if (++m_ticks > 400)
            ADD_FAILURE() << "the dialog did not open";
        return;
    }
    // Set before the call, because m_act may pump messages and re-enter OnTimer; the step would
    // otherwise run twice. The reset count gives closing its own 400 ticks, about two seconds at 5
    // ms.
    m_ran = true;
    m_ticks = 0;
    m_act(h);
}

void ProfilesTest::SetUp()
{
    FreshConfig();
    ui::testing::ClearMessageBoxes();
}

void ProfilesTest::TearDown()
{
    // A scripted box that never appeared fails the test here.
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
}

void ProfilesTest::ExpectBox(LPCTSTR textId, int answer)
{
    const CString text = Text(textId);
    ASSERT_FALSE(text.IsEmpty()) << Utf8(CString(textId));
    ui::testing::ExpectMessageBox(answer, text);
}

}  // namespace proftest
