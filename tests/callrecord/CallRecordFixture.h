// Shared fixture: a program folder of its own with the shipped texts and pictures, the
// database facade on a scratch file, and the call log page inside a stand-in main window
// that keeps what the page asks of it.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include "callrecord/CallRecordDlg.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace crtest {

namespace fs = std::filesystem;
namespace uit = ui::testing;

// The main window as the page sees it: every request with its texts (the heap blocks freed).
class CHostWnd : public CDialog {
public:
    enum { IDD = 29902 };
    CHostWnd() : CDialog(IDD) {}
    struct Request {
        UINT message;
        CString text, name;
        LPARAM lParam;
    };
    std::vector<Request> requests;
    int Count(UINT message) const;
    const Request* Last(UINT message) const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
};

class CallRecordTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Stores a call straight in the database; its id.
    static int Store(TCHAR type, LPCTSTR number, LPCTSTR name, LPCTSTR time, TCHAR isNew = L'N', int seconds = 0);
    static BOOL StoredIsNew(int id);
    static int StoredCount();
    void OpenPage();
    static CString Res(LPCTSTR id);
    static std::string PicturePath(const char* name);
    CListCtrl& List(int id) { return *static_cast<CListCtrl*>(m_page->GetDlgItem(id)); }
    HWND Item(int id) { return m_page->GetDlgItem(id)->GetSafeHwnd(); }
    int RowOfId(int listId, int callId);
    int RowImage(int listId, int row);
    void Select(int listId, std::initializer_list<int> rows);
    void ClickRow(int listId, int row);

    static bool s_ready;
    std::unique_ptr<CHostWnd> m_host;
    std::unique_ptr<CCallRecordDlg> m_page;
};

}  // namespace crtest
