// The virtual modem of HostAPI.so in this process, on private files and a
// fast clock, for the tests of the serial, setup and remote-access layers
// and of the data service.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <HostAPI.h>
#include <win/win.h>

namespace modemtest {

// mkdtemp overwrites the six X characters in place, hence the writable string. The result is empty
// on failure, and the caller has to remove the directory.
inline std::string MakeTempDir(const char* prefix) {
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    char* made = mkdtemp(tmpl.data());
    return made ? std::string(made) : std::string();
}

// Polls cond (real time) up to limitMs; the clocks here run fast.
inline bool WaitFor(const std::function<bool()>& cond, int limitMs = 5000) {
    // A steady clock keeps the limit right when the system time is changed. The condition is
    // tested before the deadline, so it is evaluated at least once even with a limit of 0.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Owns a temporary directory and a handle on the library. The constructor writes the settings,
// binds the functions, passes the file paths and loads; the destructor shuts the modem down before
// it unloads the library and deletes the files.
class VirtualModem {
public:
    // scale: virtual milliseconds per real millisecond.
    explicit VirtualModem(const std::string& extra = "", int scale = 20, bool waitForService = true) {
        m_dir = MakeTempDir("nkdm-modem");
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is handed over. The extra text follows the [Network] keys, so
        // callers start it with a section of their own, as in "[Port]" before BusyNumbers.
        std::ofstream(m_dir + "/HostAPI.ini") << "[Device]\nTimeScale = " << scale
                                              << "\nControlSocket = 0\n[Network]\nSignalPeriodMs = 0\n"
                                              << extra;
        std::string path = GetProgramFilePath(_T("HostAPI.so")).Utf8();
        m_lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_lib) {
            ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
            return;
        }
        Bind(m_setFiles, "VMSetFiles");
        Bind(m_command, "VMCommand");
        Bind(m_shutdown, "VMShutdown");
        Bind(m_load, "RZAPILoad");
        Bind(m_dsState, "DSGetDSState");
        Bind(m_commPort, "DEVGetModemCommPort");
        Bind(m_portPath, "VMGetModemPortPath");
        Bind(m_setEnabled, "VMSetDeviceEnabled");
        // The paths go in before the load call, so the library has its private files from the
        // start.
        m_setFiles((m_dir + "/HostAPI.ini").c_str(), (m_dir + "/HostAPI.state").c_str());
        uint32_t err = 0;
        EXPECT_TRUE(m_load(&err)) << err;
        if (waitForService) {
            EXPECT_TRUE(WaitForService());
        }
    }
    // Registered on the network (data calls need service), unless the settings say otherwise.
    bool WaitForService(int limitMs = 5000) {
        // The spaces on both sides match the whole field, so service=20 would not pass for
        // service=2.
        return WaitFor([&] { return Command("status").find(" service=2 ") != std::string::npos; }, limitMs);
    }
    ~VirtualModem() {
        if (m_lib) {
            m_shutdown();
            dlclose(m_lib);
        }
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
    // A copy would shut down and unload the same library a second time.
    VirtualModem(const VirtualModem&) = delete;
    VirtualModem& operator=(const VirtualModem&) = delete;

    std::string Command(const std::string& line) {
        // The zeroed buffer makes the reply an empty string if the command writes nothing.
        char reply[512] = {};
        m_command(line.c_str(), reply, sizeof reply);
        return reply;
    }
    uint32_t DsState() {
        // 99 marks a failed call, so a comparison with a real state fails visibly.
        uint32_t s = 99, err = 0;
        if (!m_dsState(&s, &err)) return 99;
        return s;
    }
    // A failed call and a missing modem both give 0, which the tests read as no port.
    uint32_t Port() {
        uint32_t p = 0, err = 0;
        return m_commPort(&p, &err) ? p : 0;
    }
    std::string PortPath() {
        char path[512] = {};
        return m_portPath(path, sizeof path) ? path : "";
    }
    bool SetEnabled(bool on) { return m_setEnabled(on ? 1 : 0) != 0; }
    const std::string& Dir() const { return m_dir; }

private:
    template <class F>
    void Bind(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(m_lib, name));
        // ASSERT_NE returns from Bind alone, so the constructor goes on to the next name.
        ASSERT_NE(f, nullptr) << name;
    }
    std::string m_dir;
    void* m_lib = nullptr;
    PFN_VMSetFiles m_setFiles = nullptr;
    PFN_VMCommand m_command = nullptr;
    PFN_VMShutdown m_shutdown = nullptr;
    PFN_RZAPILoad m_load = nullptr;
    PFN_DSGetDSState m_dsState = nullptr;
    PFN_DEVGetModemCommPort m_commPort = nullptr;
    PFN_VMGetModemPortPath m_portPath = nullptr;
    PFN_VMSetDeviceEnabled m_setEnabled = nullptr;
};

}  // namespace modemtest
