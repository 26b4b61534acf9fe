/*
 * Builds the surroundings of the folder tests and lets them write and read the database past the
 * window under test. A test normally fills rows with Put, creates the window with Open, which
 * loads them, and then drives it with messages through Save and ListDel. The counting and reading
 * helpers ask the same global facade under its lock, so they show what was really stored and not
 * what the lists display. TearDown removes the windows from the inside out before it closes the
 * database and deletes the folder.
 */
#include "FoldersFixture.h"

#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ListRows.h"
#include "OffscreenUi.h"
#include "ScratchFolder.h"
#include "TestDatabase.h"
#include "TestProgram.h"

namespace folders {

Watchdog::Watchdog(int seconds, const char* what)
{
    m_thread = std::thread([this, seconds, what] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait checks m_done itself, so a wake-up without cause goes on waiting, and a
        // destructor that was quicker than this thread is not missed.
        if (!m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) {
            std::fprintf(stderr, "watchdog: %s did not come back within %d s\n", what, seconds);
            std::fflush(stderr);
            // The stuck call cannot be unwound, so the process ends at once without running
            // destructors. _Exit need not write out buffered text, hence the flush before it.
            std::_Exit(3);
        }
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    // The flag is set under the mutex and the lock released first, so the woken thread can take it
    // at once. The join is required, as destroying a std::thread that can still be joined ends the
    // program.
    m_cv.notify_all();
    m_thread.join();
}

void FoldersTest::SetUpTestSuite()
{
    // The program folder of this build; the facade's file name was made
    // before the test's main named it.
    nkdm_test::InstallOffscreenUi();
    ASSERT_TRUE(nkdm_test::UseBuildProgramFolder()) << "the program folder's resources must load";
}

void FoldersTest::SetUp()
{
    m_dir = nkdm_test::MakeScratchFolder("smsfolders");
    ASSERT_FALSE(m_dir.empty());
    ASSERT_TRUE(nkdm_test::OpenFreshDatabase(m_dir + "/nKDM.mdb"));
    ASSERT_TRUE(m_main.Make(nullptr, 20, 20, 520, 420));
    ASSERT_TRUE(m_page.Make(&m_main, 0, 0, 500, 400));
    ui::testing::ClearMessageBoxes();
    ui::testing::Pump();
}

void FoldersTest::TearDown()
{
    // Child windows go before their parents. The handles are tested because TearDown also runs
    // after a SetUp that stopped half way.
    Close();
    if (m_page.GetSafeHwnd() != nullptr)
        m_page.DestroyWindow();
    if (m_main.GetSafeHwnd() != nullptr)
        m_main.DestroyWindow();
    ui::testing::Pump();
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "a box was announced but not shown";
    g_DBAPI.CloseDB();
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

long FoldersTest::Put(const Fill& f)
{
    // The recursive query counts i from 0 to count - 1, and row i gets id first + i. With first 1,
    // count 2 and prefix "m" this writes "m 1" and "m 2", a minute apart. The count must be at
    // least 1, as the row for 0 is made before the limit is looked at. char(1) is the stored
    // marker for a message without a contact name.
    const long first = m_nextId;
    char sql[1024];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO DB_SMS (SMSID, num, content, number, codeType, time, box, read, del, name, priority, "
                  "privacy, msgtype, lock) "
                  "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %d) "
                  "SELECT %ld + i, 0, '%s ' || (%ld + i), '+49' || (%ld + i), 'U', "
                  "datetime('2020-01-01 00:00:00', '+' || (%d + i) || ' minutes'), '%c', '%c', '%c', char(1), 0, 0, "
                  "0, '%c' FROM n",
                  f.count, first, f.prefix, first, first, f.firstMinute, static_cast<char>(f.box),
                  static_cast<char>(f.read), static_cast<char>(f.del), static_cast<char>(f.lock));
    Sql(sql);
    m_nextId += f.count;
    Reopen();
    return first;
}

void FoldersTest::Sql(const std::string& text)
{
    CDBLockGuard guard(g_DBAPI);
    g_DBAPI.ExecuteSQL(CString::FromUtf8(text));
}

void FoldersTest::Reopen()
{
    ASSERT_TRUE(nkdm_test::ReopenDatabase());
}

void FoldersTest::Open()
{
    m_list = std::make_unique<CSMSList>();
    ASSERT_TRUE(m_list->Create(CSMSList::IDD, &m_page));
    m_list->ShowWindow(SW_SHOW);
    ui::testing::Pump();
    // Drops what both windows noted while the list was being created, so a test's counts start at
    // zero.
    m_page.Clear();
    m_main.Clear();
}

void FoldersTest::Close()
{
    if (m_list && m_list->GetSafeHwnd() != nullptr)
        m_list->DestroyWindow();
    m_list.reset();
}

// The copy goes to the window with the message and is not touched here again. SendMessage waits
// for the handler, so its answer, the id or -1 for a refusal, comes straight back.
long FoldersTest::Save(const CSMSRecord& record, long mode)
{
    return static_cast<long>(
        m_list->SendMessage(WM_SMS_SAVE, reinterpret_cast<WPARAM>(new CSMSRecord(record)), static_cast<LPARAM>(mode)));
}

LRESULT FoldersTest::ListDel(long id, TCHAR box, LPARAM del)
{
    auto* record = new CSMSRecord;
    record->SetSMSID(id);
    record->SetSMSNum(0);
    record->SetBox(box);
    return m_list->SendMessage(WM_LIST_DEL, reinterpret_cast<WPARAM>(record), del);
}

CSMSRecord FoldersTest::Message(TCHAR box, LPCTSTR time, LPCTSTR content, TCHAR read, long part, LPCTSTR number)
{
    CSMSRecord r;
    EXPECT_TRUE(r.SetSMSNum(part));
    EXPECT_TRUE(r.SetBox(box));
    EXPECT_TRUE(r.SetTime(time));
    r.SetContent(content);
    r.SetNumber(number);
    EXPECT_TRUE(r.SetRead(read));
    EXPECT_TRUE(r.SetDel(L'N'));
    EXPECT_TRUE(r.SetLock(L'N'));
    EXPECT_TRUE(r.SetCodeType(L'U'));
    r.SetPriority(0);
    return r;
}

// Messages marked deleted count under U and no longer under the folder they came from.
int FoldersTest::Count(TCHAR box)
{
    CDBLockGuard guard(g_DBAPI);
    switch (box) {
    case L'R': return g_DBAPI.GetInboxCount();
    case L'S': return g_DBAPI.GetOutboxCount();
    case L'B': return g_DBAPI.GetDraftCount();
    case L'N': return g_DBAPI.GetReportCount();
    case L'U': return g_DBAPI.GetTrashCount();
    default: return -1;
    }
}

namespace {

long Rows(const CString& sql)
{
    CDBLockGuard guard(g_DBAPI);
    CDaoRecordset rs(g_DBAPI.GetDatabase());
    rs.Open(dbOpenSnapshot, sql);
    long n = 0;
    // A DAO recordset counts only the records visited so far, so it has to go to the last one
    // first. On an empty set that move would throw, so it is skipped and the result stays 0.
    if (!(rs.IsBOF() && rs.IsEOF())) {
        rs.MoveLast();
        n = rs.GetRecordCount();
    }
    rs.Close();
    return n;
}

}  // namespace

long FoldersTest::FreeIds()
{
    return Rows(L"SELECT * FROM DB_SMSID");
}

long FoldersTest::Parts(long id)
{
    CString sql;
    sql.Format(L"SELECT * FROM DB_SMS WHERE DB_SMS.SMSID = %ld", id);
    return Rows(sql);
}

// The record goes in as the key, id and part 0, and comes back filled. An id the setter refuses
// ends here without asking the database.
BOOL FoldersTest::Stored(long id, CSMSRecord& out)
{
    if (!out.SetSMSID(id) || !out.SetSMSNum(0))
        return FALSE;
    CDBLockGuard guard(g_DBAPI);
    return g_DBAPI.GetSMSByID(&out);
}

std::vector<long> FoldersTest::Ids(CListCtrl& list)
{
    std::vector<long> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(static_cast<long>(list.GetItemData(i)));
    return out;
}

std::vector<CString> FoldersTest::Column(CListCtrl& list, int column)
{
    return nkdm_test::ColumnTexts(list, column);
}

int FoldersTest::Image(CListCtrl& list, int row, int column)
{
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = column;
    return list.GetItem(&item) ? item.iImage : -1;
}

CString FoldersTest::Res(LPCTSTR id)
{
    return CResMgr::Text(id);
}

// The pictures go below the current directory, and mkdir failing because the folder exists does no
// harm.
std::string FoldersTest::PngPath(const char* name)
{
    ::mkdir("png", 0755);
    return std::string("png/sms-folders-") + name + ".png";
}

}  // namespace folders
