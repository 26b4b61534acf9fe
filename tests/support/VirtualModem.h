// The virtual modem of a loaded device library as the tests drive it: every control export of
// HostAPI.h bound once, the settings it starts from, its clock and its control commands.
//
//     nkdm_test::VirtualModem modem;
//     ASSERT_TRUE(modem.Bind(loader.GetModule()));       // the library the program loaded
//     ASSERT_TRUE(modem.UseFiles(dir, "[Device]\nControlSocket = 0\n"));   // before RZAPILoad
//     ... the program starts the device API ...
//     EXPECT_TRUE(modem.Command("sms in +4912345 Hello"));
//     EXPECT_TRUE(modem.Advance(1000));                   // a stopped clock moved, then idle
//
// The exports keep their own names: modem.VMSetSignal(30), modem.VMGetCallCount(...).
#pragma once

#include <HostAPI.h>
#include <win/win.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace nkdm_test {

class VirtualModem {
public:
#define NKDM_TEST_CONTROL_(name, params) PFN_##name name = nullptr;
    HOSTAPI_CONTROL_EXPORTS(NKDM_TEST_CONTROL_)
#undef NKDM_TEST_CONTROL_

    // Binds every control export of the loaded library; false when the library is missing
    // or lacks one of them.
    bool Bind(HMODULE lib)
    {
        bool all = lib != nullptr;
#define NKDM_TEST_BIND_(name, params)                                                          \
    name = lib != nullptr ? reinterpret_cast<PFN_##name>(GetProcAddress(lib, #name)) : nullptr; \
    all = all && name != nullptr;
        HOSTAPI_CONTROL_EXPORTS(NKDM_TEST_BIND_)
#undef NKDM_TEST_BIND_
        return all;
    }
    bool IsBound() const { return VMCommand != nullptr; }

    // Writes `settings` as dir/HostAPI.ini, removes dir/HostAPI.state (a new card) and gives
    // both to the library, which starts from them at its next RZAPILoad.
    bool UseFiles(const std::filesystem::path& dir, const std::string& settings) const
    {
        const std::filesystem::path ini = dir / "HostAPI.ini";
        const std::filesystem::path state = dir / "HostAPI.state";
        std::ofstream(ini) << settings;
        std::error_code ec;
        std::filesystem::remove(state, ec);
        return VMSetFiles != nullptr && VMSetFiles(ini.c_str(), state.c_str());
    }

    // One control command (hostctl's words): true when the modem accepted it; its reply line
    // ("OK ..." or the reason) to `reply`.
    bool Command(const std::string& command, std::string* reply = nullptr) const
    {
        char line[512] = {};
        const bool ok = VMCommand != nullptr && VMCommand(command.c_str(), line, sizeof line);
        if (reply != nullptr)
            *reply = line;
        return ok;
    }
    // The reply line alone, for commands that report (such as "status").
    std::string Reply(const std::string& command) const
    {
        std::string reply;
        Command(command, &reply);
        return reply;
    }

    // Moves the modem's clock, then waits until every event due was delivered.
    bool Advance(uint32_t ms, uint32_t idleTimeoutMs = 10000) const
    {
        return VMAdvanceTime != nullptr && VMAdvanceTime(ms) && WaitIdle(idleTimeoutMs);
    }
    bool WaitIdle(uint32_t timeoutMs = 10000) const { return VMWaitIdle != nullptr && VMWaitIdle(timeoutMs); }
    // Stops the modem; the next RZAPILoad starts afresh from the files.
    void Shutdown() const
    {
        if (VMShutdown != nullptr)
            VMShutdown();
    }
};

}  // namespace nkdm_test
