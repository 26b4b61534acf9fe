// Shared fixture of the SMS page tests: a program folder of its own with the shipped texts,
// pictures and a copy of the device library, the virtual modem with a stopped clock, the
// database on a scratch file, a recording sound backend, and the page inside a main window
// that notes every program message it is posted.
#pragma once

#include "sms/SMSDlg.h"

#include <gtest/gtest.h>

#include <sound/backend.h>
#include <ui/testing.h>
#include <ui/ui.h>

#include "MessageRecorder.h"

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace smspage {

using Recorder = nkdm_test::MessageRecorder;

// Holds the readers' pauses between read attempts until the test opens it.
class Gate {
public:
    void Close();
    void Open();
    void Pass();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = true;
};

// The gate the readers' pauses between attempts go through.
Gate& ReadGate();

class PageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Creates the page (its lists load the database) and registers its observer.
    void Open();
    // One control command of the virtual modem; its answer line.
    static std::string Command(const std::string& line);
    // Moves the modem's stopped clock on (held messages come as slots free).
    static bool Advance(uint32_t ms);
    // The index that "sms in ..." answered.
    static DWORD Incoming(const std::string& args);
    // TRUE when the device still holds the message at index.
    static BOOL OnDevice(DWORD index);
    // Serves the page until every reader has been accounted for.
    bool Settle(int timeoutMs = 8000);
    static int Inbox();
    static void Sql(const std::string& text);
    // Fills the inbox with read or unread, locked or unlocked rows written into the file.
    void FillInbox(int count, char read, char lock) { FillBox('R', count, read, lock); }
    void FillBox(char box, int count, char read, char lock);
    // One message written into the file before the page opens; its id.
    long AddMessage(char box, const std::string& number, const std::string& name, const std::string& content,
                    char lock = 'N');
    // The number of rows the database holds for a folder letter ('U' the trash).
    static int Stored(char box);
    static void ReopenDB();
    // Frees the heap texts of the requests the main window got (it would have freed them).
    void FreeMainRequests();
    static CString RequestText(const MSG& m)
    {
        return m.wParam != 0 ? *reinterpret_cast<CString*>(m.wParam) : CString();
    }
    size_t Sounds() const { return m_sound->Passes().size(); }
    bool PopupShown();
    static CString Res(LPCTSTR id);
    static std::string PngPath(const char* name);

    Recorder m_main;
    std::unique_ptr<CSMSDlg> m_page;
    std::shared_ptr<snd::RecordingBackend> m_sound;
    long m_nextId = 1;
    static std::filesystem::path s_dir;
};

}  // namespace smspage
