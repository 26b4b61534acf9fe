// Shared fixture: a program folder of its own with the shipped texts and pictures, the
// program's database facade on a scratch file, and the contacts page inside a stand-in main
// window that records what the page asks of it.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include "addressbook/AddressbookDlg.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace abtest {

namespace fs = std::filesystem;
namespace uit = ui::testing;

// The main window as the page sees it: calls and messages asked for, the status panel's place.
class CHostWnd : public CDialog {
public:
    enum { IDD = 29901 };
    CHostWnd() : CDialog(IDD) {}
    std::vector<std::pair<CString, CString>> calls;
    std::vector<CString> messages;
    int pumpTimers = 0;
    std::function<void()> onPumpTimers;   // run inside the page's pump, when set
    CRect statusRect{100, 500, 420, 740};

protected:
    afx_msg LRESULT OnOriginateCall(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSendSms(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnQueryStatusRect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPumpTimers(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class AddressbookTest : public ::testing::Test {
public:
    // Every stored contact in id order.
    static std::vector<CAddressRecord> AllContacts();

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Stores a contact straight in the database (before the page is opened); its id.
    static int Store(LPCTSTR name, LPCTSTR mobile = L"", LPCTSTR home = L"", LPCTSTR office = L"",
                     LPCTSTR email = L"");
    // Opens the page over what the database holds.
    void OpenPage();
    static CString Res(LPCTSTR id);
    static std::string PicturePath(const char* name);
    static int ContactCount();
    // Destroys the page and its stand-in main window.
    void ClosePage();
    // Selects exactly the rows given.
    void Select(std::initializer_list<int> rows);
    int RowOf(LPCTSTR name);
    CListCtrl& List() { return m_page->GetListPane().GetList(); }
    HWND ListButton(int id) { return m_page->GetListPane().GetDlgItem(id)->GetSafeHwnd(); }

    static fs::path s_dir;
    static bool s_ready;
    std::unique_ptr<CHostWnd> m_host;
    std::unique_ptr<CAddressbookDlg> m_page;
};

}  // namespace abtest
