// The PIN tests run the program's PIN code on the virtual modem of the device
// library, loaded from a private copy of the program folder (so that the
// tests can change "SysConfig.dat"), with the window layer's test driver
// answering message boxes. Modal PIN dialogs are worked through a script of
// steps that a helper window runs from inside their modal loops.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>
#include <win/win.h>

#include <HostAPI.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CPinDlgBase;

namespace pintest {

// ---- the virtual modem ----
void Command(const char* command);
void Advance(uint32_t ms);    // moves the modem's clock, then waits until it is idle
void WaitIdle();
void FailNext(const char* exportName, uint32_t count, uint32_t err = 10000);
// Calls of one export since the library started.
uint32_t CallCount(const char* exportName);
// Settings lines of "HostAPI.ini" for a modem that is plugged in (or not) with
// a SIM whose PIN request is on or off; the clock stands still.
std::string ModemSettings(bool present, bool pinEnabled);
// Starts the library afresh on those settings with a new card.
void StartModem(const std::string& settings);
void StopModem();
// The PIN status as the device reports it.
struct DevicePin {
    unsigned char status, flag, pukLeft, attempts;
};
DevicePin QueryDevicePin();

// ---- program folder and texts ----
std::string Text(LPCTSTR id);                                  // a resource text, UTF-8
CString WText(LPCTSTR id);
// [section] key of the private "SysConfig.dat"; NULL value removes the key.
void SetSysConfig(LPCTSTR section, LPCTSTR key, LPCTSTR value);
std::string PictureDir();                                       // where PNG pictures go

// ---- the script of the modal PIN dialogs ----
struct Step {
    UINT idd;
    std::string what;
    std::function<void(HWND dlg)> act;
};
// Each step runs once the PIN dialog open on top has the step's dialog id.
// A dialog that opens with no step for it fails the test and is closed.
class DialogDriver : public CWnd {
public:
    DialogDriver();
    ~DialogDriver() override;
    // Starts watching; a fixture does this so that no unscripted dialog can hang a test.
    void Watch();
    void Add(UINT idd, std::string what, std::function<void(HWND)> act);
    // Common steps.
    void Type(UINT idd, int ctrl, const char* text);
    void Click(UINT idd, int ctrl);
    void Enter(UINT idd, int ctrl, const char* text) { Type(idd, ctrl, text); Click(idd, IDOK); }
    void Snap(UINT idd, const char* file);
    void Check(UINT idd, std::function<void(HWND)> check) { Add(idd, "check", std::move(check)); }

    size_t Pending() const { return m_steps.size(); }
    const std::vector<UINT>& Opened() const { return m_opened; }

protected:
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    std::deque<Step> m_steps;
    std::vector<UINT> m_opened;
    CPinDlgBase* m_last = nullptr;
    HWND m_lastHwnd = nullptr;
    bool m_running = false;
    HWND m_stepHwnd = nullptr;   // the dialog of the last step, and when it ran
    DWORD m_stepTick = 0;
};

// A top-level window standing in for the main window: notes every program message.
class RecorderWnd : public CWnd {
public:
    BOOL Make();
    std::vector<UINT> messages;
    int Count(UINT msg) const;
    // The messages of the list, in the order they came.
    std::vector<UINT> Only(std::initializer_list<UINT> wanted) const;
    void Clear() { messages.clear(); }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
};

// ---- fixture ----
class PinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Message boxes expected in this order, each with the text of the id.
    void ExpectBox(LPCTSTR textId, int answer = IDOK);
    void ExpectBoxText(const std::string& text, int answer = IDOK);
    // No record of the boxes carries one of the codes.
    void ExpectNoCodeShown(std::initializer_list<const char*> codes);

    RecorderWnd m_main;
    DialogDriver m_driver;
};

std::string Utf8(const CString& s);
// The text of a dialog's control.
std::string ItemText(HWND dlg, int ctrl);

}  // namespace pintest
