// Shared fixture: a program folder of its own (the shipped resources, a copy of the device
// library, fresh "DataCardInfo.ini" and "SysConfig.dat"), a private autostart folder, the
// virtual modem with a known identity, the recording sound output and the offscreen window
// layer with scripted message boxes.
#pragma once

#include <gtest/gtest.h>

#include <sound/backend.h>
#include <ui/testing.h>
#include <ui/ui.h>

#include "HostAPI.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace opttest {

namespace fs = std::filesystem;

// The identity the virtual modem reports in these tests.
inline constexpr uint32_t kEsn = 0x00A4F1;
inline constexpr char kFirmware[] = "FW-2.41.07";
inline constexpr char kHardware[] = "HW-C2";

class OptionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The modem's settings file beside the library; the modem starts on it.
    void StartModem(const std::string& extraSettings = "");
    std::string Command(const std::string& line);

    static fs::path Dir() { return s_dir; }
    static void WriteFile(const std::string& name, const std::string& text);
    static std::string ReadFile(const std::string& name);
    // A value of "DataCardInfo.ini" as the platform reads it; "<missing>" when absent.
    static std::string CardInfo(const char* section, const char* key);
    static std::string Utf8(const CString& s) { return s.Utf8(); }
    static CString Res(LPCTSTR id);
    static std::string ItemText(HWND dlg, int id);
    // build/tests/options-pictures/<name>
    static std::string PicturePath(const char* name);
    static fs::path AutostartFile();

    // Runs the modal dialog; body runs once it is open and must end it.
    static INT_PTR RunModal(CDialog& dlg, std::function<void(HWND)> body);

    std::shared_ptr<snd::RecordingBackend> m_sound;
    bool m_modemUp = false;

    static fs::path s_dir;
    static std::string s_shippedCardInfo;
    static std::string s_shippedConfig;
    static bool s_ready;
};

}  // namespace opttest
