// Shared fixture of the control tests: the offscreen window layer, the shipped
// resources of the program folder, a parent window that notes what is posted to it.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include <string>
#include <vector>

// A top-level window that records every program message (WM_USER and above) it gets.
class RecorderWnd : public CWnd {
public:
    BOOL Make(int x, int y, int w, int h);
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    // Program messages in the range, in arrival order.
    std::vector<MSG> Got(UINT first, UINT last) const;
    std::vector<WPARAM> Params(UINT message) const;
    int Count(UINT message) const;
    std::vector<MSG> got;
    std::vector<MSG> commands;   // WM_COMMAND
};

class ControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // build/tests/png/<name>.png (the tests run in build/tests).
    static std::string PngPath(const char* name);
    // A strip of frames side by side, frame i filled with colours[i].
    static HBITMAP MakeStrip(int frames, int frameWidth, int height, const COLORREF* colours);
    // A pixel of a bitmap.
    static COLORREF BitmapPixel(HBITMAP bitmap, int x, int y);

    RecorderWnd m_host;
};
