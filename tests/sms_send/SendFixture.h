// Shared fixture: a program folder of its own (shipped texts, pictures and the
// device library), the virtual modem with a stopped clock, a scratch
// database, a card-state store that allows sending, and the composer inside
// a page window that keeps what the composer hands it and relays the
// device's send results as the SMS page does.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include "HostAPI.h"
#include "database/SMSRecord.h"
#include "sms/SMSEditDlg.h"

#include <memory>
#include <string>
#include <vector>

namespace sendtest {

// What the composer posted to the page.
struct Filed {
    UINT message;   // WM_SMS_SAVE or WM_SMS_SENT
    LPARAM lParam;
    CSMSRecord record;
};

class Page : public CWnd {
public:
    BOOL Make(CWnd* parent);
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    CSMSEditDlg* composer = nullptr;
    std::vector<Filed> filed;
    std::vector<long> deletedDrafts;
    int countChanged = 0;
};

// One submission as the device library got it.
struct Submission {
    std::string number;
    SSmsSendType record;
};

// Every submission since the test began.
std::vector<Submission>& Sent();

class SendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static std::string Command(const std::string& line);
    static CString Res(LPCTSTR id);
    static std::string PngPath(const char* name);
    // Moves the modem's clock on until the run ends (or the steps run out).
    void RunToEnd(int maxSteps = 200);
    void Advance(uint32_t ms);
    void ClickSend();
    void Start(LPCTSTR numbers, LPCTSTR text);
    std::vector<Filed> Records(UINT message) const;
    static std::string Utf8(const CString& s) { return s.Utf8(); }

    std::unique_ptr<Page> m_main;
    std::unique_ptr<Page> m_page;
    std::unique_ptr<CSMSEditDlg> m_edit;
    std::string m_dbDir;

    static bool s_ready;
};

}  // namespace sendtest
