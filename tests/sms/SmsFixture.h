// Shared fixture: a program folder of its own (the shipped texts and a copy of
// the device library), the virtual modem with a stopped clock and small
// stores, and the offscreen window layer with scripted message boxes.
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include "HostAPI.h"

#include <filesystem>
#include <functional>
#include <string>

namespace smstest {

namespace fs = std::filesystem;

class SmsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // One control command of the virtual modem; its answer line.
    static std::string Command(const std::string& line);
    static uint32_t OpenLists();
    static CString Res(LPCTSTR id);
    // build/tests/sms-pictures/<name>
    static std::string PicturePath(const char* name);
    // Runs the modal dialog; body runs once it is open and must end it.
    static INT_PTR RunModal(CDialog& dlg, std::function<void(HWND)> body);

    static fs::path s_dir;
    static bool s_ready;
};

}  // namespace smstest
