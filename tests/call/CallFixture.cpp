#include "CallFixture.h"

#include "ResMgr/ResMgr.h"
#include "call/CallDlg.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include <cstdio>
#include <memory>
#include <new>

#include "ModalBody.h"
#include "OffscreenUi.h"
#include "TestProgram.h"

namespace calltest {

fs::path CallTest::s_dir;
// Stays false unless all parts of the suite's set-up succeed; SetUp then fails each test with a
// clear message.
bool CallTest::s_ready = false;

namespace {

// Empty outside a suite's run, so Modem() and the helpers built on it may be used only between the
// suite's set-up and tear-down.
std::unique_ptr<nkdm_test::TestProgram> g_program;

nkdm_test::VirtualModem& Modem()
{
    return g_program->Modem();
}

// The device library is copied, its settings and state are not; nor is a database.
nkdm_test::Take TakeButModemAndDatabase(const std::string& name)
{
    // Both patterns are needed, as ".mdb" does not contain ".db". They match anywhere in the name,
    // so a file such as "nKDM.mdb.bak" is left behind too.
    if (name.find(".mdb") != std::string::npos || name.find(".db") != std::string::npos)
        return nkdm_test::Take::Leave;
    return nkdm_test::TakeAllButModemFiles(name);
}

}  // namespace

CString DlgItemText(const CWnd* dlg, int id)
{
    // At most 254 characters come back, and the zeroed buffer gives an empty text when nothing is
    // written to it.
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

// Messages from WM_USER upwards are noted and go no further; window messages below that get their
// normal handling.
LRESULT MainStandIn::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg >= WM_USER) {
        got.push_back(MSG{m_hWnd, msg, wp, lp, 0, {0, 0}});
        // The page passes the record on the heap and gives it up with the message. A copy is kept
        // and the original freed, so the wParam noted in got must not be used as a pointer
        // afterwards.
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
    nkdm_test::InstallOffscreenUi();
    g_program = std::make_unique<nkdm_test::TestProgram>("call", TakeButModemAndDatabase);
    s_dir = g_program->Dir();
    const bool resOk = g_program->TextsLoaded();
    // The facade took its file's place when the binary started (beside the binary, where
    // other test binaries open theirs exclusively): it starts again on this folder's file.
    g_DBAPI.~CDBAPI();
    // The new object is built in the same storage, so code that already refers to g_DBAPI goes on
    // working with this folder's database.
    new (&g_DBAPI) CDBAPI(CString::FromUtf8((s_dir / "nKDM.mdb").string()));
    WORD err = 0;
    const bool dbOk = g_DBAPI.InitDB(&err) != FALSE;
    const bool loaded = g_program->LoadDevice();
    // The three results are collected before they are combined, so the message below reports on
    // each part even if an earlier one failed.
    s_ready = resOk && dbOk && loaded;
    if (!s_ready)
        std::fprintf(stderr, "texts %d, database %d (%c), library %d\n", resOk, dbOk, static_cast<char>(err), loaded);
}

void CallTest::TearDownTestSuite()
{
    // The database file lies in the program's folder, so it is closed before the program object
    // goes.
    g_DBAPI.CloseDB();
    g_program.reset();
}

void CallTest::SetUp()
{
    ASSERT_TRUE(s_ready) << "the program folder's texts, the database and the device library must load";
    // The settings are given before the library's interface is loaded. With a time scale of 0 the
    // clock moves only through Advance, and with manual answering a dialled call waits for "call
    // answer".
    ASSERT_TRUE(Modem().UseFiles(s_dir, "[Device]\nControlSocket = 0\nPortPty = 0\nTimeScale = 0\n[Network]\n"
                                        "SignalPeriodMs = 0\n[Call]\nRemoteAnswer = manual\nRingTimeoutMs = 30000\n"
                                        "BusyNumbers = 5550017\n"));
    ASSERT_TRUE(g_program->Loader().LoadApi());
    Advance(2000);
    // The database outlives a single test, so calls left by the one before are removed.
    // StoredCalls returns copies and has released its lock, so deleting does not disturb its walk
    // through the table.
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
    // The modem stops first, so that it has no more events to send when the window is destroyed.
    Modem().Shutdown();
    m_main.DestroyWindow();
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "an announced message box did not come";
}

std::string CallTest::Command(const std::string& line)
{
    return Modem().Reply(line);
}

void CallTest::Advance(uint32_t ms)
{
    Modem().VMAdvanceTime(ms);
    Settle();
}

// The order counts: the modem must finish before the pump, or messages it posts late would stay in
// the queue. A time-out is a fatal failure, but it leaves only this function and the caller goes
// on.
void CallTest::Settle()
{
    ASSERT_TRUE(Modem().WaitIdle(5000));
    ui::testing::Pump(20);
}

// Gives a running total, so a test that wants the calls of one step takes the difference of two
// readings.
uint32_t CallTest::Calls(const char* exportName)
{
    uint32_t n = 0;
    Modem().VMGetCallCount(exportName, &n);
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
    // Messages from the start-up are dropped, so a test's counts begin at zero.
    m_main.got.clear();
}

void CallTest::ClosePage(CCallDlg& page)
{
    // The observer goes first, so that no device event is sent to a window that no longer exists.
    page.UnRegisterCallBack();
    page.DestroyWindow();
}

std::string CallTest::DtmfLog()
{
    char digits[256] = {};
    Modem().VMGetDtmfLog(digits, sizeof digits);
    return digits;
}

CString CallTest::Res(LPCTSTR id)
{
    return CResMgr::Text(id);
}

std::string CallTest::PicturePath(const char* name)
{
    return nkdm_test::PicturePath("call", name);
}

void CallTest::WhenModal(std::function<void()> body)
{
    nkdm_test::WhenModal(std::move(body));
}

INT_PTR CallTest::RunModal(CDialog& dlg, std::function<void(HWND)> body)
{
    return nkdm_test::RunModal(dlg, std::move(body));
}

void CallTest::StoreCall(LPCTSTR number, LPCTSTR name, TCHAR type, LPCTSTR time)
{
    // The lock is held from taking the id to the insert, so the two belong together.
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
    // GetCall has to move on to the next record itself, as nothing else in the loop does. If a
    // read fails, the walk ends and the records read so far are returned.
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
