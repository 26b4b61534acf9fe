// Shared fixture of the window-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include <string>
#include <vector>

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A plain top-level window of the layer's own class, shown.
    HWND MakeWindow(int w = 200, int h = 120, DWORD style = WS_POPUP | WS_VISIBLE);
    std::vector<HWND> m_windows;
    std::vector<std::string> m_failures;   // what the driver reported
    bool m_expectFailures = false;
};

// A window whose handlers note what arrives, in order.
class RecordingWnd : public CWnd {
public:
    std::vector<std::string> log;
    BOOL Make(CWnd* parent, const RECT& r, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 100);
protected:
    afx_msg LRESULT OnUser1(WPARAM wp, LPARAM lp);
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    afx_msg void OnLButtonUp(UINT flags, CPoint p);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};
