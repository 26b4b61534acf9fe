/*
 * Gives every test the same starting point. The suite set-up builds one program folder, keeps the
 * shipped text of the two settings files in memory and loads the device library once; each SetUp
 * then writes those texts back, empties the autostart folder and installs a new sound recorder.
 * The modem is started only by tests that call StartModem, and TearDown shuts it down again. The
 * remaining functions read files, resources and controls for the tests.
 */
#include "OptionsFixture.h"

#include "ResMgr/ResMgr.h"
#include "common/CfgInfo.h"
#include "common/DSDialProfile.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "ModalBody.h"
#include "OffscreenUi.h"
#include "TestProgram.h"

namespace opttest {

fs::path OptionsTest::s_dir;
std::string OptionsTest::s_shippedCardInfo;
std::string OptionsTest::s_shippedConfig;
bool OptionsTest::s_ready = false;

namespace {

// Owned for the length of the suite and released in TearDownTestSuite, not left to the destruction
// of globals at exit.
std::unique_ptr<nkdm_test::TestProgram> g_program;

}  // namespace

void OptionsTest::SetUpTestSuite()
{
    nkdm_test::InstallOffscreenUi();
    g_program = std::make_unique<nkdm_test::TestProgram>("options");
    s_dir = g_program->Dir();
    fs::create_directories(s_dir / "config");
    // Read before the first test can change the files; ReadFile needs s_dir to be set already.
    s_shippedCardInfo = ReadFile("DataCardInfo.ini");
    s_shippedConfig = ReadFile("SysConfig.dat");
    // Sends the autostart entry into the test folder instead of the user's own configuration.
    setenv("XDG_CONFIG_HOME", (s_dir / "config").c_str(), 1);
    g_program->LoadDevice();
    s_ready = g_program->Ready();
}

void OptionsTest::TearDownTestSuite()
{
    g_program.reset();
}

void OptionsTest::SetUp()
{
    // A failed assertion in SetUp makes GoogleTest skip the test body.
    ASSERT_TRUE(s_ready) << "the program folder's resources and the device library must load";
    std::error_code ec;
    // remove_all also clears a folder that a test put in place of the file, which WriteFile could
    // not open.
    fs::remove_all(s_dir / "DataCardInfo.ini", ec);
    fs::remove_all(s_dir / "config", ec);
    fs::create_directories(s_dir / "config");
    WriteFile("DataCardInfo.ini", s_shippedCardInfo);
    WriteFile("SysConfig.dat", s_shippedConfig);
    fs::remove(s_dir / "HostAPI.state", ec);
    CCfgInfo::Instance()->SetESNDisable(0);
    m_sound = std::make_shared<snd::RecordingBackend>();
    snd::SetBackend(m_sound);
    ui::testing::ClearMessageBoxes();
}

void OptionsTest::TearDown()
{
    if (m_modemUp)
        g_program->Modem().Shutdown();
    m_modemUp = false;
    // Catches a box that was announced but never opened, which the test body alone would not
    // notice.
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "an announced message box did not come";
    snd::SetBackend(nullptr);
}

void OptionsTest::StartModem(const std::string& extraSettings)
{
    char esn[32];
    // Leading zeros are dropped: 0x00A4F1 is written as 0xA4F1.
    std::snprintf(esn, sizeof esn, "0x%X", kEsn);
    // The extra settings land after the Network section, so they have to open a section of their
    // own, as "[Volume]" does.
    ASSERT_TRUE(g_program->Modem().UseFiles(
        s_dir, std::string("[Device]\nControlSocket = 0\nPortPty = 0\nEsn = ") + esn + "\nFirmware = " + kFirmware +
                   "\nHardware = " + kHardware + "\n[Network]\nSignalPeriodMs = 0\n" + extraSettings));
    ASSERT_TRUE(g_program->Loader().LoadApi());
    // Set before the wait, so TearDown shuts the modem down even when the wait fails.
    m_modemUp = true;
    // The stores are ready once the card is read.
    ASSERT_TRUE(ui::testing::PumpUntil(
        [] {
            uint32_t sim = 0;
            unsigned char nv = 0;
            uint32_t err = 0;
            // Both queries have to succeed, returning 1, and also report a state other than 0.
            return ApiSMSGetWMSStatus(&sim) == 1 && sim != 0 && ApiPBGetPBMStatusEx(1, &nv, &err) == 1 && nv != 0;
        },
        8000));
}

std::string OptionsTest::Command(const std::string& line)
{
    return g_program->Modem().Reply(line);
}

void OptionsTest::WriteFile(const std::string& name, const std::string& text)
{
    // The stream is a temporary, so the file is written out and closed when the statement ends.
    std::ofstream(s_dir / name, std::ios::trunc) << text;
}

std::string OptionsTest::ReadFile(const std::string& name)
{
    std::ifstream in(s_dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string OptionsTest::CardInfo(const char* section, const char* key)
{
    TCHAR buf[512] = {};
    const CString path = CString::FromUtf8((s_dir / "DataCardInfo.ini").string());
    // The default text tells an absent key from one that is present but empty, which reads as "".
    GetPrivateProfileString(CString::FromUtf8(section), CString::FromUtf8(key), _T("<missing>"), buf, 511, path);
    return CString(buf).Utf8();
}

CString OptionsTest::Res(LPCTSTR id)
{
    return CResMgr::Text(id);
}

std::string OptionsTest::ItemText(HWND dlg, int id)
{
    TCHAR buf[512] = {};
    ::GetDlgItemText(dlg, id, buf, 511);
    return CString(buf).Utf8();
}

std::string OptionsTest::PicturePath(const char* name)
{
    return nkdm_test::PicturePath("options", name);
}

fs::path OptionsTest::AutostartFile()
{
    return fs::path(CDSDialProfile::GetAutoRunPath().Utf8());
}

INT_PTR OptionsTest::RunModal(CDialog& dlg, std::function<void(HWND)> body)
{
    return nkdm_test::RunModal(dlg, std::move(body));
}

}  // namespace opttest
