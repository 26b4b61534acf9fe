// Shared fixture of the picker tests: the program's texts and pictures, the database facade
// on a scratch file holding the test's contacts, and a script that works the modal dialogs
// as a user would while they run.
#pragma once

#include "database/AddressRecord.h"

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pickers {

struct Contact {
    const wchar_t* name;
    const wchar_t* mobile = L"";
    const wchar_t* home = L"";
    const wchar_t* office = L"";
};

CAddressRecord Record(int id, const Contact& c);

// Steps that each wait for the active window to be a dialog holding a control, then act on
// it. A step acts on a dialog other than the one the step before acted on, unless it says
// it acts on the same one again. A dialog with the marker control that comes when no step
// is left is a failure and is cancelled; so is a script that does not finish.
class Script {
public:
    using Body = std::function<void(HWND dlg)>;
    Script();
    ~Script();
    Script& On(int marker, Body body, bool sameDialog = false);
    // Fails dialogs holding this control that no step expects (the number ticks, the chooser).
    Script& Unexpected(int marker);
    bool Done() const { return m_steps.empty(); }
    int Acted() const { return m_acted; }

private:
    struct Step {
        int marker;
        Body body;
        bool same;
    };
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Run();

    std::deque<Step> m_steps;
    std::vector<int> m_unexpected;
    HWND m_last = nullptr;
    int m_wait = 0;
    int m_ticks = 0;
    int m_acted = 0;
    bool m_busy = false;
    UINT_PTR m_timer = 0;
};

// Actions inside a step.
void Press(HWND dlg, int id);                  // a queued click on a button (it may open or close a dialog)
void Tick(HWND dlg, int id);                   // a click on a check box
bool Checked(HWND dlg, int id);
bool Enabled(HWND dlg, int id);
CString Text(HWND dlg, int id);
void ClickRow(HWND dlg, int listId, int row);
void DoubleClickRow(HWND dlg, int listId, int row);
void SelectRows(HWND dlg, int listId, const std::vector<int>& rows);
int RowOf(HWND dlg, int listId, const wchar_t* name);
std::vector<CString> ColumnTexts(HWND dlg, int listId, int column);
std::string PngPath(const char* name);
bool SavePng(HWND dlg, const char* name);

class PickersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Stores the contacts (ids from 1) and opens the facade again.
    void Book(const std::vector<Contact>& contacts);
    static CString Res(LPCTSTR id);

    std::string m_dir;
};

}  // namespace pickers
