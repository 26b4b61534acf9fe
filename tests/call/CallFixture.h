// Shared fixture: a program folder of its own (the shipped texts, a fresh database, a copy of
// the device library), the virtual modem with a stopped clock, the offscreen window layer
// with scripted message boxes, and a main window that notes what the call page tells it.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include "HostAPI.h"
#include "ResMgr/ResID.h"
#include "database/CallRecord.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCallDlg;

namespace calltest {

namespace fs = std::filesystem;

// The main window as the call page sees it: notes every program message, keeps the call
// records it is given (and frees them), answers 0.
class MainStandIn : public CWnd {
public:
    BOOL Make();
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    int Count(UINT message) const;
    std::vector<std::pair<WPARAM, LPARAM>> Params(UINT message) const;
    std::vector<MSG> got;
    std::vector<CCallRecord> records;
};

// A control's text, and a click on it as the user gives it (with its messages taken).
CString DlgItemText(const CWnd* dlg, int id);
void ClickItem(const CWnd* dlg, int id);

class CallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // One control command of the virtual modem; its answer line.
    static std::string Command(const std::string& line);
    // Moves the modem's clock and lets the page take what came.
    static void Advance(uint32_t ms);
    static void Settle();
    static uint32_t Calls(const char* exportName);
    // Makes the page in the stand-in main window with its observer and a card on the network.
    void OpenPage(CCallDlg& page);
    static void ClosePage(CCallDlg& page);
    // The tones the virtual modem sent on the line, in order.
    static std::string DtmfLog();
    static CString Res(LPCTSTR id);
    static std::string PicturePath(const char* name);
    // Runs the modal dialog; body runs once it is open and must end it.
    static INT_PTR RunModal(CDialog& dlg, std::function<void(HWND)> body);
    // Body runs once the next modal loop is open.
    static void WhenModal(std::function<void()> body);
    // A stored call record.
    static void StoreCall(LPCTSTR number, LPCTSTR name, TCHAR type, LPCTSTR time);
    static std::vector<CCallRecord> StoredCalls();

    static fs::path s_dir;
    static bool s_ready;
    MainStandIn m_main;
};

// A call page of the given class, opened for each test and closed after it.
template <class Page>
class OpenPageTest : public CallTest {
protected:
    void SetUp() override
    {
        CallTest::SetUp();
        if (HasFatalFailure())
            return;
        page = std::make_unique<Page>(&m_main);
        OpenPage(*page);
    }
    void TearDown() override
    {
        if (page) {
            ClosePage(*page);
            page.reset();
        }
        CallTest::TearDown();
    }
    HWND Item(int id) const { return ::GetDlgItem(page->GetSafeHwnd(), id); }
    CString ItemText(int id) const { return DlgItemText(page.get(), id); }
    void Click(int id) { ClickItem(page.get(), id); }

    std::unique_ptr<Page> page;
};

}  // namespace calltest
