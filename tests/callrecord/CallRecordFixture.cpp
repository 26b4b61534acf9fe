/*
 * Gives the call log tests a program folder, a fresh database and a host window around the page
 * under test. The folder is set up once for the suite, while the database is opened anew for each
 * test and closed after it. Tests store calls straight into the database, open the page in the
 * host and then look at its lists. The host records the messages the page sends to its parent, so
 * a test can ask what was requested without a real call or message going out.
 */
#include "CallRecordFixture.h"

#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include "HostedPage.h"
#include "ListRows.h"
#include "OffscreenUi.h"
#include "TestDatabase.h"
#include "TestProgram.h"

#include <iterator>
#include <memory>

namespace crtest {

// Kept from the suite's set-up so that each test can fail with a clear text when the program
// folder did not load.
bool CallRecordTest::s_ready = false;

namespace {

std::unique_ptr<nkdm_test::TestProgram> g_program;

const DLGITEMTEMPLATEEX kHostItems[] = {
    {1, DLGK_STATIC, SS_LEFT, 0, {0, 0, 0, 0}, L"", 0, nullptr, TRUE},
};
const DLGTEMPLATEEX kHostDlg = {CHostWnd::IDD, WS_POPUP | WS_CAPTION, 0, {0, 0, 570, 420}, L"Call log test",
                                L"Arial", 9, FALSE, kHostItems, std::size(kHostItems)};
UI_REGISTER_DIALOG(kHostDlg);

}  // namespace

// The sender passes strings on the heap and gives them away, so the host takes ownership and frees
// them after copying. A message listed here without that would leak its text.
LRESULT CHostWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_ORIGINATECALL: {
        std::unique_ptr<CString> number(reinterpret_cast<CString*>(wp));
        std::unique_ptr<CString> name(reinterpret_cast<CString*>(lp));
        // A missing name and an empty one give the same text, so the last field records whether a
        // name was passed at all.
        requests.push_back({msg, number ? *number : CString(), name ? *name : CString(), lp != 0});
        return 0;
    }
    case WM_SENDSMS:
    case WM_FETCHNUMBER: {
        std::unique_ptr<CString> text(reinterpret_cast<CString*>(wp));
        requests.push_back({msg, text ? *text : CString(), CString(), lp});
        return 0;
    }
    case WM_IND_MISSED_CALL_OFF:
    case WM_MISSED_CALLS_CHANGED:
    case WM_PUMP_TIMERS: requests.push_back({msg, CString(), CString(), lp}); return 0;
    default: return CDialog::WindowProc(msg, wp, lp);
    }
}

int CHostWnd::Count(UINT message) const
{
    int n = 0;
    for (const Request& r : requests)
        n += r.message == message ? 1 : 0;
    return n;
}

// Searches from the back for the newest request of that kind, or gives null. The pointer goes into
// requests, so it must not be kept while further messages can arrive.
const CHostWnd::Request* CHostWnd::Last(UINT message) const
{
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        if (it->message == message)
            return &*it;
    return nullptr;
}

void CallRecordTest::SetUpTestSuite()
{
    nkdm_test::InstallOffscreenUi();
    g_program = std::make_unique<nkdm_test::TestProgram>("calllog", nkdm_test::TakeShipped);
    s_ready = g_program->Ready();
}

void CallRecordTest::TearDownTestSuite()
{
    g_program.reset();
}

void CallRecordTest::SetUp()
{
    ASSERT_TRUE(s_ready) << "the program folder's texts must load";
    ASSERT_TRUE(nkdm_test::OpenFreshDatabase(g_program->Dir() / "nKDM.mdb"));
    uit::ClearMessageBoxes();
}

// The page is closed before the database, so it can still reach its records while it shuts down.
// An announced message box that never appeared fails the test here.
void CallRecordTest::TearDown()
{
    EXPECT_EQ(uit::PendingMessageBoxes(), 0) << "announced boxes that never came";
    nkdm_test::CloseHostedPage(m_host, m_page);
    g_DBAPI.CloseDB();
}

// Takes the id and inserts the record under one lock. Failures are reported but do not stop the
// test, and the id is returned in either case.
int CallRecordTest::Store(TCHAR type, LPCTSTR number, LPCTSTR name, LPCTSTR time, TCHAR isNew, int seconds)
{
    CDBLockGuard guard(g_DBAPI);
    CCallRecord r;
    const long id = g_DBAPI.AllocCallID();
    EXPECT_TRUE(r.SetID(static_cast<int>(id))) << id;
    r.SetNumber(number);
    r.SetName(name);
    EXPECT_TRUE(r.SetTime(time)) << CString(time).Utf8();
    r.SetTimeLength(seconds);
    r.SetCallType(type);
    r.SetNew(isNew);
    WORD err = 0;
    EXPECT_TRUE(g_DBAPI.InsertCall(r, &err)) << static_cast<char>(err);
    return static_cast<int>(id);
}

BOOL CallRecordTest::StoredIsNew(int id)
{
    CDBLockGuard guard(g_DBAPI);
    g_DBAPI.MoveFirstCall(0);
    // GetCall moves on to the next record itself, so the loop has no step of its own. A failed
    // read ends the search and is reported as a call not found.
    while (!g_DBAPI.IsCallEOF()) {
        CCallRecord r;
        WORD err = 0;
        if (!g_DBAPI.GetCall(&r, &err))
            break;
        if (r.GetID() == id)
            return r.GetNew() == L'Y';
    }
    ADD_FAILURE() << "no stored call " << id;
    return FALSE;
}

int CallRecordTest::StoredCount()
{
    CDBLockGuard guard(g_DBAPI);
    // There is no single total, so answered, unanswered and dialled calls are added up under one
    // lock.
    return g_DBAPI.GetAnswerCallCount() + g_DBAPI.GetUnAnswerCallCount() + g_DBAPI.GetSendCallCount();
}

void CallRecordTest::OpenPage()
{
    nkdm_test::OpenHostedPage(m_host, m_page);
}

CString CallRecordTest::Res(LPCTSTR id)
{
    return CResMgr::Text(id);
}

std::string CallRecordTest::PicturePath(const char* name)
{
    return nkdm_test::PicturePath("callrecord", name);
}

// Each row carries its call's id as item data, so the row is found whatever the sort order. The
// result is -1 when the call is not in that list.
int CallRecordTest::RowOfId(int listId, int callId)
{
    CListCtrl& list = List(listId);
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemData(i) == static_cast<DWORD_PTR>(callId))
            return i;
    return -1;
}

int CallRecordTest::RowImage(int listId, int row)
{
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    // A failed read gives -2, which cannot be mistaken for an image index.
    return List(listId).GetItem(&item) ? item.iImage : -2;
}

void CallRecordTest::Select(int listId, std::initializer_list<int> rows)
{
    nkdm_test::SelectOnly(List(listId), rows);
}

void CallRecordTest::ClickRow(int listId, int row)
{
    CListCtrl& list = List(listId);
    CRect rc;
    ASSERT_TRUE(list.GetItemRect(row, &rc, LVIR_BOUNDS));
    // Clicks 30 pixels in from the row's left edge at half its height. GetItemRect fails for a row
    // that does not exist, which ends the helper before any click.
    uit::ClickAt(list.GetSafeHwnd(), POINT{rc.left + 30, (rc.top + rc.bottom) / 2});
    uit::Pump();
}

}  // namespace crtest
