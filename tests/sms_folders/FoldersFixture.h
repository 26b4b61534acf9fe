// Shared fixture of the folder list tests: the program's texts and pictures,
// the database facade on a scratch file, and the folder lists window inside
// a page window inside a main window, both of which note what they are sent.
#pragma once

#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "database/SMSRecord.h"
#include "sms/SMSList.h"

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include "MessageRecorder.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace folders {

using Recorder = nkdm_test::MessageRecorder;

// Ends the test program when a call does not come back in time, so a loop
// that spins shows as a failure instead of a hang.
class Watchdog {
public:
    Watchdog(int seconds, const char* what);
    ~Watchdog();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

// Rows written straight into the file (then the facade is opened again, so
// its id pool takes them into account).
struct Fill {
    TCHAR box = L'R';
    int count = 1;
    TCHAR read = L'Y';
    TCHAR lock = L'N';
    TCHAR del = L'N';
    int firstMinute = 0;   // message i is stored at 2020-01-01 00:00 plus firstMinute + i minutes
    const char* prefix = "m";
};

class FoldersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Writes the rows and reopens the facade; returns the first id used.
    long Put(const Fill& fill);
    // Any one SQL statement on the file (a trigger, for a database that refuses).
    static void Sql(const std::string& text);
    static void Reopen();
    // Creates the folder lists window (it loads the database).
    void Open();
    void Close();

    // Sends WM_SMS_SAVE with a heap copy, as the other windows do.
    long Save(const CSMSRecord& record, long mode);
    LRESULT ListDel(long id, TCHAR box, LPARAM del);

    static CSMSRecord Message(TCHAR box, LPCTSTR time, LPCTSTR content, TCHAR read = L'N', long part = 0,
                              LPCTSTR number = L"+4912345");
    static int Count(TCHAR box);
    static long FreeIds();
    static long Parts(long id);
    // The stored record of an id (part 0); FALSE when there is none.
    static BOOL Stored(long id, CSMSRecord& out);
    // The ids of a list's rows, top to bottom, and one column's texts.
    static std::vector<long> Ids(CListCtrl& list);
    static std::vector<CString> Column(CListCtrl& list, int column);
    static int Image(CListCtrl& list, int row, int column);
    static CString Res(LPCTSTR id);
    static std::string PngPath(const char* name);
    static std::string Utf8(const CString& s) { return s.Utf8(); }

    Recorder m_main;
    Recorder m_page;
    std::unique_ptr<CSMSList> m_list;
    std::string m_dir;
    long m_nextId = 1;
};

}  // namespace folders
