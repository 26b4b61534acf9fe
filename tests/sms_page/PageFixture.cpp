/*
 * Builds the surroundings the page tests run in: an offscreen user interface, a device library
 * driven by a virtual modem, a database, a main window that records messages, and the page itself.
 * The program and its device library are loaded once per suite, while the database, the modem's
 * files and the windows are renewed for each test. Open connects the page to the device; after
 * that, tests act through the modem or the database and read the results back under the database
 * lock. TearDown lets running readers finish before it takes the page, the modem and the database
 * down.
 */
#include "PageFixture.h"

#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "netapi/ApiFacade.h"

#include <cstdio>
#include <cstdlib>

#include "OffscreenUi.h"
#include "TestDatabase.h"
#include "TestProgram.h"

namespace smspage {

std::filesystem::path PageTest::s_dir;

namespace {

// Lives from SetUpTestSuite to TearDownTestSuite, and Modem() may be used just in between.
std::unique_ptr<nkdm_test::TestProgram> g_program;
bool g_ready = false;

nkdm_test::VirtualModem& Modem()
{
    return g_program->Modem();
}

// Stands in for the API's sleep. The requested time is ignored: with the gate open the caller goes
// straight on, and with it closed the test holds the caller here.
void GatedSleep(DWORD)
{
    ReadGate().Pass();
}

}  // namespace

Gate& ReadGate()
{
    static Gate gate;
    return gate;
}

void Gate::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = false;
}

void Gate::Open()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
    }
    // Notified after the mutex is released, so that the woken threads can take it at once.
    m_cv.notify_all();
}

void Gate::Pass()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Bounded: a test that forgets the gate still ends.
    m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
}

void PageTest::SetUpTestSuite()
{
    nkdm_test::InstallOffscreenUi();
    g_program = std::make_unique<nkdm_test::TestProgram>("smspage");
    s_dir = g_program->Dir();
    g_program->LoadDevice();
    g_ready = g_program->Ready();
    CApiFacade::SetSleepFunction(&GatedSleep);
}

void PageTest::TearDownTestSuite()
{
    CApiFacade::SetSleepFunction(nullptr);
    g_program.reset();
}

void PageTest::SetUp()
{
    ASSERT_TRUE(g_ready) << "the program folder's texts and the device library must load";
    // The gate outlives the single test, so one that was left closed must not hold up the next
    // test.
    ReadGate().Open();
    m_sound = std::make_shared<snd::RecordingBackend>();
    snd::SetBackend(m_sound);
    ASSERT_TRUE(nkdm_test::OpenFreshDatabase(s_dir / "nKDM-page.mdb"));
    // With a time scale of 0 the modem's clock stands still and moves on through Advance.
    ASSERT_TRUE(Modem().UseFiles(s_dir, "[Device]\nControlSocket = 0\nPortPty = 0\nTimeScale = 0\n[Network]\n"
                                 "SignalPeriodMs = 0\n[SIM]\nSmsCapacity = 30\n[Modem]\nSmsCapacity = 30\n"));
    ASSERT_TRUE(m_main.Make(nullptr, 20, 20, 600, 440));
    ui::testing::ClearMessageBoxes();
}

void PageTest::Open()
{
    m_page = std::make_unique<CSMSDlg>(&m_main);
    ASSERT_TRUE(m_page->Create(CSMSDlg::IDD, &m_main));
    m_page->GetNotifyThread().SetNotifyWnd(m_main.GetSafeHwnd());
    m_page->ShowWindow(SW_SHOW);
    // The callbacks are registered before the API is loaded, so the page already listens when the
    // first device events arrive.
    m_page->RegisterCallBack();
    ASSERT_TRUE(m_page->IsCallBackRegistered());
    ASSERT_TRUE(g_program->Loader().LoadApi());
    // The card comes up in steps of the (stopped) virtual clock.
    ASSERT_TRUE(Modem().Advance(2000, 5000));
    ui::testing::Pump(50);
    // Drops what the start-up sent and played, so that a test counts just its own messages and
    // sounds.
    m_main.Clear();
    m_sound = std::make_shared<snd::RecordingBackend>();
    snd::SetBackend(m_sound);
}

void PageTest::TearDown()
{
    FreeMainRequests();
    // A reader still waiting at a closed gate would keep Settle from seeing the reader count fall
    // to 0.
    ReadGate().Open();
    if (m_page) {
        Settle();
        // Detached before the window is destroyed, so that no device callback meets a page that is
        // gone.
        m_page->UnRegisterCallBack();
        if (m_page->GetSafeHwnd() != nullptr)
            m_page->DestroyWindow();
        m_page.reset();
    }
    Modem().Shutdown();
    if (m_main.GetSafeHwnd() != nullptr)
        m_main.DestroyWindow();
    ui::testing::Pump();
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "a box was announced but not shown";
    g_DBAPI.CloseDB();
    snd::SetBackend(nullptr);
}

std::string PageTest::Command(const std::string& line)
{
    return Modem().Reply(line);
}

bool PageTest::Advance(uint32_t ms)
{
    return Modem().Advance(ms);
}

DWORD PageTest::Incoming(const std::string& args)
{
    const std::string reply = Command("sms in " + args);
    EXPECT_EQ(reply.rfind("OK ", 0), 0u) << reply;
    Modem().WaitIdle();
    // The index follows "OK ": for "OK 7" the text from position 3 is "7", giving 7. A reply with
    // nothing after it gives 0.
    return reply.size() > 3 ? static_cast<DWORD>(std::strtoul(reply.c_str() + 3, nullptr, 10)) : 0;
}

BOOL PageTest::OnDevice(DWORD index)
{
    SSmsMsgType msg{};
    uint32_t err = 0;
    // The function pointer is null until the API is loaded, which counts as not on the device, as
    // does a failed read.
    return ApiSMSReadMsgEx != nullptr && ApiSMSReadMsgEx(index, &msg, &err) ? TRUE : FALSE;
}

bool PageTest::Settle(int timeoutMs)
{
    // The order matters: the modem finishes first, then its posted notices are handled, which may
    // start readers, and then the readers are waited for.
    Modem().WaitIdle();
    ui::testing::Pump(20);
    return ui::testing::PumpUntil([this] { return m_page->GetReaderCount() == 0; }, timeoutMs);
}

int PageTest::Inbox()
{
    CDBLockGuard guard(g_DBAPI);
    return static_cast<int>(g_DBAPI.GetInboxCount());
}

void PageTest::Sql(const std::string& text)
{
    CDBLockGuard guard(g_DBAPI);
    g_DBAPI.ExecuteSQL(CString::FromUtf8(text));
}

// Fills a box with one statement. For a count of 3 the recursion yields i = 0, 1, 2, so the ids
// run up from m_nextId and the times are one minute apart, the highest id being the newest. The
// count must be at least 1.
void PageTest::FillBox(char box, int count, char read, char lock)
{
    char sql[1024];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO DB_SMS (SMSID, num, content, number, codeType, time, box, read, del, name, priority, "
                  "privacy, msgtype, lock) "
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %d) "
                  "SELECT %ld + i, 0, 'old ' || (%ld + i), '+49' || (%ld + i), 'U', "
                  "datetime('2020-01-01 00:00:00', '+' || i || ' minutes'), '%c', '%c', 'N', char(1), 0, 0, 0, '%c' "
                  "FROM n",
                  count, m_nextId, m_nextId, m_nextId, box, read, lock);
    Sql(sql);
    m_nextId += count;
    ReopenDB();
}

// Stores one message and returns its id. The texts are placed between single quotes in the
// statement, so they must not contain one. All messages get the same time, so time does not settle
// their order.
long PageTest::AddMessage(char box, const std::string& number, const std::string& name, const std::string& content,
                          char lock)
{
    const std::string nameValue = name.empty() ? std::string("char(1)") : "'" + name + "'";
    const std::string sql =
        "INSERT INTO DB_SMS (SMSID, num, content, number, codeType, time, box, read, del, name, priority, privacy, "
        "msgtype, lock) VALUES (" +
        std::to_string(m_nextId) + ", 0, '" + content + "', '" + number + "', 'U', '2024-05-01 10:00:00', '" + box +
        "', 'Y', 'N', " + nameValue + ", 0, 0, 0, '" + lock + "')";
    Sql(sql);
    ReopenDB();
    return m_nextId++;
}

void PageTest::ReopenDB()
{
    ASSERT_TRUE(nkdm_test::ReopenDatabase());
}

void PageTest::FreeMainRequests()
{
    // The recording window does not consume requests, so their strings are freed here. A call
    // without a name has a null lParam, and deleting null does nothing. Clearing the list
    // afterwards prevents a second delete.
    for (const MSG& m : m_main.got) {
        if (m.message == WM_SENDSMS || m.message == WM_FETCHNUMBER || m.message == WM_ORIGINATECALL) {
            delete reinterpret_cast<CString*>(m.wParam);
            if (m.message == WM_ORIGINATECALL)
                delete reinterpret_cast<CString*>(m.lParam);
        }
    }
    m_main.Clear();
}

int PageTest::Stored(char box)
{
    CDBLockGuard guard(g_DBAPI);
    switch (box) {
    case 'R': return g_DBAPI.GetInboxCount();
    case 'S': return g_DBAPI.GetOutboxCount();
    case 'B': return g_DBAPI.GetDraftCount();
    case 'U': return g_DBAPI.GetTrashCount();
    case 'N': return g_DBAPI.GetReportCount();
    // An unknown letter gives -1, which no real count can equal.
    default: return -1;
    }
}

bool PageTest::PopupShown()
{
    return ui::testing::PumpUntil(
        [this] { return ::IsWindowVisible(m_page->GetNotifyThread().m_wndNotifier.GetSafeHwnd()) != FALSE; }, 3000);
}

CString PageTest::Res(LPCTSTR id)
{
    return CResMgr::Text(id);
}

std::string PageTest::PngPath(const char* name)
{
    const std::filesystem::path dir = nkdm_test::BuildBin().parent_path() / "tests" / "sms-page-pictures";
    // With an error code the call does not throw, and an existing folder is no error.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (dir / name).string();
}

}  // namespace smspage
