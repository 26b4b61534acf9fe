// The profile and quit dialog tests run on a private copy of the program folder, so that
// they may change "SysConfig.dat" and "DataCardInfo.ini"; each test starts from the
// shipped files. Message boxes are scripted through the window layer's test driver.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>
#include <win/win.h>

#include <functional>
#include <string>

namespace proftest {

std::string Utf8(const CString& s);
CString Text(LPCTSTR id);                       // a resource text
std::string ProgramFile(const char* name);      // a path in the private program folder
std::string ReadFile(const char* name);         // the whole file of the private program folder
std::string PictureDir();                       // where the PNG pictures go

// [section] key of a file of the private program folder; NULL value removes the key,
// NULL key the section. Through the program's guarded writer, so the guard stays valid.
void SetIni(LPCTSTR file, LPCTSTR section, LPCTSTR key, LPCTSTR value);
CString GetIni(LPCTSTR file, LPCTSTR section, LPCTSTR key);
bool HasKey(LPCTSTR file, LPCTSTR section, LPCTSTR key);

std::string ItemText(HWND dlg, int ctrl);
bool Enabled(HWND dlg, int ctrl);
bool Visible(HWND dlg, int ctrl);

// Runs act once the window that `hwnd` returns exists and shows (from inside a modal loop).
class ModalStep : public CWnd {
public:
    ModalStep(std::function<HWND()> hwnd, std::function<void(HWND)> act);
    ~ModalStep() override;
    bool Ran() const { return m_ran; }

protected:
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    std::function<HWND()> m_hwnd;
    std::function<void(HWND)> m_act;
    bool m_ran = false;
    int m_ticks = 0;
};

class ProfilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The next box must show the text of the id; it gets the answer.
    void ExpectBox(LPCTSTR textId, int answer = IDOK);
};

}  // namespace proftest
