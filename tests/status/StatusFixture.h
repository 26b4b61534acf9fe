// The status windows on the virtual modem: a program folder of their own with the shipped
// resources and a copy of the device library, a fast modem clock, the card status and the data
// service running, the database on a scratch file, and a host window standing in for the main
// window (it relays network events to the panel as the main window does). The test thread is
// the user-interface thread.
#pragma once

#include "status/PromptDlg.h"
#include "status/StatusDlg.h"

#include <HostAPI.h>
#include <gtest/gtest.h>
#include <ui/testing.h>

#include "VirtualModem.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CApiLoader;

namespace statustest {

namespace fs = std::filesystem;

// The main window's part: it owns the panel and the strip and passes the card status
// service's network events on to the panel.
class CHostDlg : public CDialog {
public:
    enum { IDD = 59901 };
    CHostDlg();
    ~CHostDlg() override;

    CStatusDlg* m_pStatus = nullptr;   // owned; a test may put a probe in its place
    CPromptDlg m_prompt;
    std::vector<WPARAM> m_voiceMailAsks;
    std::vector<CRect> m_statusRects;
    int m_netEvents = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg LRESULT OnQVMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnVoiceMailCount(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStatusRect(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class StatusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A host with the given panel (a probe or the panel itself), created and shown.
    CHostDlg* OpenHost(CStatusDlg* panel = nullptr);
    void CloseHost();

    static std::string Command(const std::string& line);
    static bool PumpUntil(const std::function<bool()>& cond, int limitMs = 8000);
    static CString Text(LPCTSTR id);
    static CString ItemText(CWnd& dlg, int id);
    static void WriteFile(const char* name, const std::string& text);
    static std::string ReadFile(const char* name);
    // Saves a picture of the window when NKDM_STATUS_PNG_DIR names a folder.
    static void SavePicture(HWND wnd, const char* name);
    // Up and running with traffic counted; FALSE when the dial failed.
    bool Connect();
    void Disconnect();

    static fs::path s_dir;
    static CApiLoader* s_loader;
    static nkdm_test::VirtualModem s_modem;
    static bool s_ready;
    CHostDlg* m_host = nullptr;
};

}  // namespace statustest
