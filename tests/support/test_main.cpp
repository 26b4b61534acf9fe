// Test main for every test binary: headless windows, the program folder of
// this build unless the caller names another, and a virtual card that does not
// ask for its PIN (the shipped one does), so window tests are not held up by the
// PIN dialog. Tests that want other modem settings give the library their own
// files, which take precedence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {
struct TestModemSettings {
    std::filesystem::path dir;
    TestModemSettings() {
        if (std::getenv("NKDM_HOSTAPI_INI")) return;
        char tmpl[] = "/tmp/nkdm-test-ini-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        std::ifstream in(std::filesystem::path(NKDM_TEST_BIN_DIR) / "HostAPI.ini");
        std::stringstream text;
        text << in.rdbuf();
        std::string ini = std::regex_replace(text.str(), std::regex("(^|\n)PinEnabled *= *1"), "$1PinEnabled = 0");
        std::ofstream(dir / "HostAPI.ini") << ini;
        setenv("NKDM_HOSTAPI_INI", (dir / "HostAPI.ini").c_str(), 1);
    }
    ~TestModemSettings() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};
}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("NKDM_BIN_DIR", NKDM_TEST_BIN_DIR, 0);
    TestModemSettings modem;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
