/*
 * Runs the SMS composer against a virtual modem and records what goes out and what comes back. A
 * submission goes through ApiSMSSendMsg, which SetUp points at a wrapper that stores a copy before
 * it calls the library. The result returns through an observer, which posts it to the page window,
 * and the page's window procedure hands it to the composer. Records the composer files arrive at
 * that same window and are kept there. The program object is shared by the suite, while database,
 * windows and hooks are set up and taken down for each test.
 */
#include "SendFixture.h"

#include "ResMgr/ResMgr.h"
#include "common/NetCardStatus.h"
#include "database/DBAPI.h"
#include "framework/Messages.h"

#include <cstdlib>
#include <filesystem>

#include "CardReady.h"
#include "OffscreenUi.h"
#include "ScratchFolder.h"
#include "TestDatabase.h"
#include "TestProgram.h"

namespace sendtest {

bool SendTest::s_ready = false;

namespace {

std::unique_ptr<nkdm_test::TestProgram> g_program;
// Holds the library's own entry point while RecordingSend stands in for it; TearDown puts it back.
PFN_SMSSendMsg g_realSend = nullptr;
// Atomic because the device's thread reads it in SmsObserver while the test's thread sets and
// clears it.
std::atomic<HWND> g_page{nullptr};

BOOL8 RecordingSend(const SSmsSendType* pMsg, uint32_t* pdwErr)
{
    Submission s;
    // strnlen stops at the end of the array, so a number that fills the field without a terminator
    // is still read within bounds.
    s.number = std::string(pMsg->szNumber, strnlen(pMsg->szNumber, sizeof pMsg->szNumber));
    s.record = *pMsg;
    // Stored before the call goes on, so a submission that the library refuses is in the list too.
    Sent().push_back(s);
    return g_realSend(pMsg, pdwErr);
}

// The device's thread: copy and post, as the SMS page's observer does.
void SmsObserver(uint32_t id, void* data)
{
    if (id != RZ_WMS_EVENT_SEND_RESULT || data == nullptr)
        return;
    uint32_t result = 0;
    std::memcpy(&result, data, sizeof result);
    // Loaded once, so the null check and the post use the same handle even if TearDown clears
    // g_page in between.
    const HWND page = g_page.load();
    if (page != nullptr)
        ::PostMessage(page, WM_SMS_SEND_RESULT, 0, static_cast<LPARAM>(result));
}

}  // namespace

BOOL Page::Make(CWnd* parent)
{
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
    const DWORD style = parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    return CreateEx(0, cls, _T("page"), style, 0, 0, 480, 400, parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                    nullptr);
}

LRESULT Page::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SMS_SAVE:
    case WM_SMS_SENT: {
        // The sender gives up the record: the page copies it into filed, and the unique_ptr frees
        // the original on return.
        std::unique_ptr<CSMSRecord> record(reinterpret_cast<CSMSRecord*>(wp));
        if (record)
            filed.push_back({msg, lp, *record});
        return 1;
    }
    case WM_SMS_DELETE_DRAFT:
        deletedDrafts.push_back(static_cast<long>(wp));
        return 0;
    case WM_LIST_COUNT_CHANGED:
        ++countChanged;
        return 0;
    case WM_SMS_SEND_RESULT:
        if (composer != nullptr)
            composer->OnSendResult(static_cast<DWORD>(lp));
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(msg, wp, lp);
}

void SendTest::SetUpTestSuite()
{
    nkdm_test::InstallOffscreenUi();
    g_program = std::make_unique<nkdm_test::TestProgram>("smssend");
    g_program->LoadDevice();
    s_ready = g_program->Ready();
}

void SendTest::TearDownTestSuite()
{
    g_program.reset();
}

std::vector<Submission>& Sent()
{
    static std::vector<Submission> sent;
    return sent;
}

void SendTest::SetUp()
{
    ASSERT_TRUE(s_ready) << "the program folder's texts and the device library must load";
    ASSERT_TRUE(g_program->Modem().UseFiles(g_program->Dir(),
                                 "[Device]\nControlSocket = 0\nPortPty = 0\nTimeScale = 0\n[Network]\n"
                                 "SignalPeriodMs = 0\n[Sms]\nSendDelayMs = 1000\n"));
    ASSERT_TRUE(g_program->Loader().LoadApi());
    ASSERT_TRUE(g_program->Modem().Advance(2000, 5000));
    ASSERT_NE(ApiSMSSendMsg, nullptr);
    // Read after LoadApi and saved before the wrapper takes its place; the other way round
    // RecordingSend would call itself.
    g_realSend = ApiSMSSendMsg;
    ApiSMSSendMsg = &RecordingSend;
    Sent().clear();
    ASSERT_TRUE(ApiSMSRegisterObserver(reinterpret_cast<void*>(&SmsObserver), RZ_OBSERVER_FUNCTION));

    m_dbDir = nkdm_test::MakeScratchFolder("smssend");
    ASSERT_FALSE(m_dbDir.empty());
    ASSERT_TRUE(nkdm_test::OpenFreshDatabase(m_dbDir + "/nKDM.mdb"));

    nkdm_test::CardReadyToSend();
    CNetCardStatus& store = CNetCardStatus::Instance();

    m_main = std::make_unique<Page>();
    ASSERT_TRUE(m_main->Make(nullptr));
    store.SetMainWnd(m_main->GetSafeHwnd());
    m_page = std::make_unique<Page>();
    ASSERT_TRUE(m_page->Make(m_main.get()));
    m_edit = std::make_unique<CSMSEditDlg>();
    ASSERT_TRUE(m_edit->Create(CSMSEditDlg::IDD, m_page.get()));
    m_edit->ShowWindow(SW_SHOW);
    m_page->composer = m_edit.get();
    g_page = m_page->GetSafeHwnd();
    // Deliver what creating the windows has queued, then empty the lists, so a test sees only its
    // own records and boxes.
    ui::testing::Pump();
    m_page->filed.clear();
    ui::testing::ClearMessageBoxes();
}

void SendTest::TearDown()
{
    // Cleared before the windows go, so a result that still arrives on the device's thread is
    // dropped, not posted to a dead page.
    g_page = nullptr;
    ApiSMSUnRegisterObserver(reinterpret_cast<void*>(&SmsObserver), RZ_OBSERVER_FUNCTION);
    // gtest runs TearDown even after a failed ASSERT in SetUp, so each window may be missing here.
    // They go from the inside out: composer, page, main window.
    if (m_edit && m_edit->GetSafeHwnd() != nullptr)
        m_edit->DestroyWindow();
    m_edit.reset();
    if (m_page && m_page->GetSafeHwnd() != nullptr)
        m_page->DestroyWindow();
    m_page.reset();
    CNetCardStatus::Instance().SetMainWnd(nullptr);
    if (m_main && m_main->GetSafeHwnd() != nullptr)
        m_main->DestroyWindow();
    m_main.reset();
    ui::testing::Pump();
    ApiSMSSendMsg = g_realSend;
    g_program->Modem().Shutdown();
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "an announced message box did not come";
    g_DBAPI.CloseDB();
    std::error_code ec;
    // The overload with an error code does not throw, so a leftover folder cannot fail the test.
    std::filesystem::remove_all(m_dbDir, ec);
}

std::string SendTest::Command(const std::string& line)
{
    return g_program->Modem().Reply(line);
}

CString SendTest::Res(LPCTSTR id)
{
    return CResMgr::Text(id);
}

std::string SendTest::PngPath(const char* name)
{
    const std::filesystem::path dir = std::filesystem::current_path() / "sms-send-pictures";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (dir / name).string();
}

void SendTest::Advance(uint32_t ms)
{
    // A failed ASSERT leaves only this helper, not the calling test. The pump afterwards delivers
    // the results that the observer posted meanwhile.
    ASSERT_TRUE(g_program->Modem().Advance(ms));
    ui::testing::Pump();
}

void SendTest::RunToEnd(int maxSteps)
{
    // At most 200 steps of 1000 ms by default, and none if the state is already 'F'. Running out
    // of steps is not reported, so callers check the state themselves.
    for (int i = 0; i < maxSteps && m_edit->GetSendState() != L'F'; ++i)
        Advance(1000);
    ui::testing::Pump();
}

void SendTest::ClickSend()
{
    m_edit->SendMessage(WM_COMMAND, MAKEWPARAM(CSMSEditDlg::IDC_BTN_SEND, BN_CLICKED),
                        reinterpret_cast<LPARAM>(m_edit->GetDlgItem(CSMSEditDlg::IDC_BTN_SEND)->GetSafeHwnd()));
}

void SendTest::Start(LPCTSTR numbers, LPCTSTR text)
{
    m_edit->SetNumbers(numbers);
    m_edit->SetContent(text);
    ClickSend();
}

std::vector<Filed> SendTest::Records(UINT message) const
{
    std::vector<sendtest::Filed> out;
    for (const sendtest::Filed& f : m_page->filed)
        if (f.message == message)
            out.push_back(f);
    return out;
}

}  // namespace sendtest
