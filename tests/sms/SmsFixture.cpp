/*
 * Gives each suite one program folder and device library, and each test a modem started anew with
 * a stopped clock. SetUpTestSuite has to run first, as SetUp checks s_ready and hands s_dir to the
 * modem before it loads the API and steps the clock. TearDown counts the open lists while the
 * modem still runs, and shuts it down after that. The other helpers pass their call on to the
 * modem, the resources or the modal runner.
 */
#include "SmsFixture.h"

#include "ResMgr/ResMgr.h"

#include <memory>

#include "ModalBody.h"
#include "OffscreenUi.h"
#include "TestProgram.h"

namespace smstest {

fs::path SmsTest::s_dir;
bool SmsTest::s_ready = false;

namespace {

std::unique_ptr<nkdm_test::TestProgram> g_program;

}  // namespace

void SmsTest::SetUpTestSuite()
{
    nkdm_test::InstallOffscreenUi();
    g_program = std::make_unique<nkdm_test::TestProgram>("sms");
    s_dir = g_program->Dir();
    g_program->LoadDevice();
    s_ready = g_program->Ready();
}

void SmsTest::TearDownTestSuite()
{
    g_program.reset();
}

void SmsTest::SetUp()
{
    ASSERT_TRUE(s_ready) << "the program folder's texts and the device library must load";
    ASSERT_TRUE(g_program->Modem().UseFiles(s_dir, "[Device]\nControlSocket = 0\nPortPty = 0\nTimeScale = 0\n"
                                                   "[Network]\nSignalPeriodMs = 0\n[SIM]\nSmsCapacity = 20\n"
                                                   "[Modem]\nSmsCapacity = 20\n"));
    ASSERT_TRUE(g_program->Loader().LoadApi());
    // The card comes up in steps of the (stopped) virtual clock.
    ASSERT_TRUE(g_program->Modem().Advance(2000, 5000));
    // What the start of the card may have left is dropped, so a test counts its own boxes only.
    ui::testing::ClearMessageBoxes();
}

void SmsTest::TearDown()
{
    EXPECT_EQ(OpenLists(), 0u) << "every list handed out must be given back";
    g_program->Modem().Shutdown();
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "an announced message box did not come";
}

std::string SmsTest::Command(const std::string& line)
{
    return g_program->Modem().Reply(line);
}

uint32_t SmsTest::OpenLists()
{
    uint32_t n = 0;
    g_program->Modem().VMGetOpenLists(&n);
    return n;
}

CString SmsTest::Res(LPCTSTR id)
{
    return CResMgr::Text(id);
}

std::string SmsTest::PicturePath(const char* name)
{
    return nkdm_test::PicturePath("sms", name);
}

INT_PTR SmsTest::RunModal(CDialog& dlg, std::function<void(HWND)> body)
{
    return nkdm_test::RunModal(dlg, std::move(body), 120);
}

}  // namespace smstest
