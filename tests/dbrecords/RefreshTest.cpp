// The contact-name refresh: names into the message and call rows of a
// contact's numbers, and the windows told about each row, also across threads.
#include "RecTestUtil.h"

#include "common/SysInfo.h"
#include "framework/Messages.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Holds one handled WM_CONTACT_CHANGED. ContactProc appends these to g_notices and TakeNotices
// hands them to the test. The name is copied out as text while the message is being handled, so a
// test can still check it later without touching the record behind lParam.
struct Notice {
    HWND hWnd;
    long id;
    std::wstring name;
};

// Guards g_notices alone. ContactProc takes it only after the facade probe has locked and
// unlocked, so the two locks are not held together here.
std::mutex g_mx;
std::vector<Notice> g_notices;
CDBAPI* g_lockProbe = nullptr;   // a receiver that takes the facade lock while it handles the notice

LRESULT CALLBACK ContactProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CONTACT_CHANGED) {
        // Getting the lock is the whole point of the probe. If another thread held it while
        // waiting for this handler to return, both would stand still.
        if (g_lockProbe) {
            g_lockProbe->Lock();
            g_lockProbe->Unlock();
        }
        auto* rec = reinterpret_cast<CAddressRecordEx*>(lParam);
        std::lock_guard<std::mutex> g(g_mx);
        // A null record is noted as "(null)", so a wrong notice shows up in a name comparison
        // instead of crashing the handler.
        g_notices.push_back({hWnd, static_cast<long>(wParam), rec ? rec->GetName().str() : L"(null)"});
        return 1;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

HWND MakeWindow() {
    WINDOWOBJECTDESC desc{};
    desc.proc = ContactProc;
    return CreateWindowObject(&desc);
}

// Returns as soon as the queue is empty and does not wait, so a caller that expects something must
// call it again.
void Pump() {
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// Takes and empties the list in one step under the mutex, so each call gives just the notices
// since the last one and none is seen twice.
std::vector<Notice> TakeNotices() {
    std::lock_guard<std::mutex> g(g_mx);
    std::vector<Notice> out;
    out.swap(g_notices);
    return out;
}

// A facade of its own, so its window lists start empty in every test.
class Refresh : public ::testing::Test {
protected:
    void SetUp() override {
        UseTexts();
        std::string tmpl = (std::filesystem::temp_directory_path() / "refresh-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so tmpl has to be a writable string, and
        // afterwards it holds the real path.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_db = std::make_unique<CDBAPI>(CString((m_dir + "/nKDM.mdb").c_str()));
        WORD err = 0;
        ASSERT_TRUE(m_db->InitDB(&err));
        // The list is global and outlives a test, so what an earlier one left behind is dropped
        // here.
        TakeNotices();
    }
    void TearDown() override {
        // The probe points at the facade destroyed just below, so it is cleared first. The windows
        // go after the facade they were attached to.
        g_lockProbe = nullptr;
        m_db->CloseDB();
        m_db.reset();
        for (HWND h : m_wnds) DestroyWindow(h);
        // With an error code, remove_all reports a failure there instead of throwing out of the
        // teardown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    HWND Window() {
        m_wnds.push_back(MakeWindow());
        return m_wnds.back();
    }
    void AddSMS(long id, long part, TCHAR box, LPCTSTR number) {
        CSMSRecord r = MakeSMS(id, part, box, L"2007-04-18 09:05:00", L"t", number);
        WORD err = 0;
        ASSERT_TRUE(m_db->InsertSMS(&r, &err));
    }
    void AddCall(int id, LPCTSTR number) {
        WORD err = 0;
        ASSERT_TRUE(m_db->InsertCall(MakeCall(id, L'U', L"2007-04-18 09:05:00", number), &err));
    }
    // Each part is a row with its own name, so both the id and the part select what is read.
    std::wstring SMSName(long id, long part) {
        CSMSRecord r;
        r.SetSMSID(id);
        r.SetSMSNum(part);
        EXPECT_TRUE(m_db->GetSMSByID(&r));
        return r.GetName();
    }
    std::wstring CallName(long id) {
        CDaoRecordset* rs = m_db->OpenRecordset(DB_TABLE_CALL);
        // The question mark stays when no such call exists, so a missing row cannot pass for a row
        // with an empty name.
        std::wstring name = L"?";
        CString crit;
        crit.Format(L"DB_Call.CallID=%ld", id);
        if (rs->FindFirst(crit)) name = rs->GetFieldValue(DB_FIELD_CALL_NAME).ToString().str();
        CDBAPI::CloseRecordset(&rs);
        // The table may hold DB_EMPTY_TEXT for an empty name. It is turned into an empty string so
        // tests compare calls and messages alike.
        return name == DB_EMPTY_TEXT ? L"" : name;
    }
    static CAddressRecord Contact(int id, LPCTSTR name, LPCTSTR mobile, LPCTSTR home = L"") {
        CAddressRecord a;
        EXPECT_TRUE(a.SetID(id) && a.SetName(name) && a.SetNumberMobile(mobile) && a.SetNumberHome(home));
        return a;
    }

    std::string m_dir;
    std::unique_ptr<CDBAPI> m_db;
    std::vector<HWND> m_wnds;
};

TEST_F(Refresh, MatchingRowsGetTheNameAndEachIsAnnouncedOnce) {
    HWND smsWnd = Window();
    m_db->AttachSMSWnd(smsWnd);
    AddSMS(1, 0, L'R', L"+8613812345678");   // country prefix; ends in both numbers, one write
    AddSMS(2, 0, L'R', L"13812345678");      // equal
    AddSMS(3, 0, L'B', L"13812345678");      // a draft keeps its name
    AddSMS(4, 0, L'R', L"678");              // a 3-character stored number never matches
    AddSMS(5, 0, L'R', L"99912345679");      // another number
    AddSMS(6, 0, L'S', L"0012345678");       // ends in the home number
    WORD err = 0;
    // Inserting the contact runs the refresh by itself. Row 6 ends in 12345678 but not in
    // 13812345678, so only the home number can give it the name.
    ASSERT_TRUE(m_db->InsertAddress(Contact(1, L"Ann", L"13812345678", L"12345678"), &err));
    EXPECT_EQ(SMSName(1, 0), L"Ann");
    EXPECT_EQ(SMSName(2, 0), L"Ann");
    EXPECT_EQ(SMSName(3, 0), L"");
    EXPECT_EQ(SMSName(4, 0), L"");
    EXPECT_EQ(SMSName(5, 0), L"");
    EXPECT_EQ(SMSName(6, 0), L"Ann");
    std::vector<long> ids;
    for (const Notice& n : TakeNotices()) {
        EXPECT_EQ(n.hWnd, smsWnd);
        EXPECT_EQ(n.name, L"Ann");
        ids.push_back(n.id);
    }
    // Row 1 matches the mobile and the home number but is listed once, and the notices come in row
    // order.
    EXPECT_EQ(ids, (std::vector<long>{1, 2, 6}));

    // A contact whose only number has 3 characters changes nothing.
    ASSERT_TRUE(m_db->InsertAddress(Contact(2, L"Short", L"678"), &err));
    EXPECT_EQ(SMSName(4, 0), L"");
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(Refresh, ANameChangeReachesBothWindowsOncePerRowPart) {
    HWND smsWnd = Window(), callWnd = Window();
    m_db->AttachSMSWnd(smsWnd);
    m_db->AttachCallWnd(callWnd);
    for (long part : {0L, 1L, 2L}) AddSMS(9, part, L'R', L"5551234");
    AddCall(4, L"5551234");
    WORD err = 0;
    ASSERT_TRUE(m_db->InsertAddress(Contact(1, L"Bob", L"5551234"), &err));
    // The number stays the same and only the name differs, so the second round of notices comes
    // from the update. One call row told twice gives 2.
    ASSERT_TRUE(m_db->UpdateAddress(Contact(1, L"Robert", L"5551234"), &err));
    EXPECT_EQ(SMSName(9, 2), L"Robert");
    EXPECT_EQ(CallName(4), L"Robert");
    int sms = 0, calls = 0;
    for (const Notice& n : TakeNotices()) {
        if (n.hWnd == smsWnd && n.id == 9) ++sms;
        if (n.hWnd == callWnd && n.id == 4) ++calls;
    }
    EXPECT_EQ(sms, 6) << "three parts, twice";
    EXPECT_EQ(calls, 2);
}

TEST_F(Refresh, WithoutWindowsRowsStillChangeAndAnEmptyNameClearsThem) {
    AddSMS(1, 0, L'R', L"5551234");
    AddCall(1, L"5551234");
    m_db->RefreshRecordName(L"Cy", L"5551234", L"", L"");
    EXPECT_EQ(SMSName(1, 0), L"Cy");
    // DB_EMPTY_TEXT given as the name clears the rows, which then read back as empty.
    m_db->RefreshRecordName(DB_EMPTY_TEXT, L"5551234", L"", L"");
    EXPECT_EQ(SMSName(1, 0), L"");
    EXPECT_EQ(CallName(1), L"");
}

TEST_F(Refresh, NoticesWaitUntilTheLockIsLetGo) {
    HWND smsWnd = Window();
    m_db->AttachSMSWnd(smsWnd);
    AddSMS(1, 0, L'R', L"5551234");
    m_db->Lock();
    // The lock nests on one thread, so two Lock calls need two Unlock calls before the notice may
    // go out.
    m_db->Lock();
    m_db->RefreshRecordName(L"Di", L"5551234", L"", L"");
    m_db->Unlock();
    EXPECT_TRUE(TakeNotices().empty()) << "still held once";
    m_db->Unlock();
    // Nothing is pumped in between, so the last Unlock itself has delivered the notice by the time
    // it returns.
    auto notices = TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].name, L"Di") << "the record is valid while the notice is handled";
}

// A worker changes a contact while the user-interface thread waits for the
// facade lock; the window's handler takes the lock too. Nothing may hang.
TEST_F(Refresh, AWorkerRefreshWhileTheWindowThreadWaitsForTheLockDoesNotHang) {
    HWND smsWnd = Window(), callWnd = Window();
    m_db->AttachSMSWnd(smsWnd);
    m_db->AttachCallWnd(callWnd);
    AddSMS(3, 0, L'R', L"+445551234");
    AddCall(5, L"5551234");
    g_lockProbe = m_db.get();

    // A hung test cannot fail by itself, so the watchdog ends the process after 30 seconds unless
    // finished is set first.
    std::promise<void> finished;
    std::thread watchdog([done = finished.get_future()] {
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            fprintf(stderr, "the name refresh deadlocked\n");
            std::abort();
        }
    });
    std::promise<void> holding;
    std::promise<void> uiWaiting;
    auto waiting = uiWaiting.get_future();
    std::thread worker([&] {
        // The guard covers the insert and the wait, so the notices are still pending when the
        // worker finally lets go.
        CDBLockGuard guard(*m_db);
        WORD err = 0;
        EXPECT_TRUE(m_db->InsertAddress(Contact(1, L"Eve", L"5551234"), &err));
        holding.set_value();
        waiting.wait();
        // Give the window thread time to block on the lock before letting go.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    // Makes sure the worker owns the lock before this thread asks for it. Otherwise this thread
    // could get it first and nothing would be contested.
    holding.get_future().wait();
    uiWaiting.set_value();
    {
        CDBLockGuard guard(*m_db);   // blocks until the worker lets go
    }
    std::vector<Notice> got;
    // The windows belong to this thread, so messages sent by the worker are handled only while
    // this thread works its queue. The 10 ms limit makes the loop look at the list again even when
    // no input is signalled.
    while (got.size() < 2) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0) Pump();
        for (Notice& n : TakeNotices()) got.push_back(n);
    }
    // Joined only after both notices are in. Joining earlier could block this thread while the
    // worker still waits for its windows to answer.
    worker.join();
    finished.set_value();
    watchdog.join();
    ASSERT_EQ(got.size(), 2u);
    // The message window is told before the call window.
    EXPECT_EQ(got[0].hWnd, smsWnd);
    EXPECT_EQ(got[0].id, 3);
    EXPECT_EQ(got[0].name, L"Eve");
    EXPECT_EQ(got[1].hWnd, callWnd);
    EXPECT_EQ(got[1].id, 5);
}

}  // namespace
