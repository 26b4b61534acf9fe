// Test helpers: load HostAPI.so by path, bind its exports, record events.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "HostAPI.h"

namespace hosttest {

// A field of a packed record, by value (gtest would bind a reference).
template <class T>
T V(T value) {
    return value;
}

struct Exports {
#define HT_MEMBER_(name, params) PFN_##name name = nullptr;
    HOSTAPI_EXPORTS(HT_MEMBER_, HT_MEMBER_)
    HOSTAPI_CONTROL_EXPORTS(HT_MEMBER_)
#undef HT_MEMBER_
};

struct Event {
    uint32_t id;
    std::vector<unsigned char> data;
    template <class T>
    T As() const {
        T v{};
        std::memcpy(&v, data.data(), std::min(sizeof v, data.size()));
        return v;
    }
};

// Kind-1 observer that keeps every event.
class Recorder : public IRZNotify {
public:
    void OnRZNotify(uint32_t, uint32_t id, const unsigned char* data, uint32_t len) override {
        std::lock_guard<std::mutex> lock(m);
        events.push_back({id, std::vector<unsigned char>(data, data + len)});
    }
    std::vector<Event> Take() {
        std::lock_guard<std::mutex> lock(m);
        return std::move(events);
    }
    std::vector<uint32_t> Ids() {
        std::lock_guard<std::mutex> lock(m);
        std::vector<uint32_t> ids;
        for (auto& e : events) ids.push_back(e.id);
        return ids;
    }
    std::mutex m;
    std::vector<Event> events;
};

// A freshly loaded library with private settings and state files and a
// stopped clock: time moves only by Advance.
class HostLib {
public:
    explicit HostLib(const std::string& extraSettings = "", const char* path = HOSTAPI_SO) { Open(extraSettings, path); }
    ~HostLib() { Close(true); }

    void Open(const std::string& extraSettings, const char* path = HOSTAPI_SO) {
        if (m_dir.empty()) {
            char tmpl[] = "/tmp/hostapi-test-XXXXXX";
            ASSERT_NE(mkdtemp(tmpl), nullptr);
            m_dir = tmpl;
        }
        std::ofstream(m_dir + "/HostAPI.ini") << "[Device]\nTimeScale = 0\nControlSocket = 0\n"
                                                 "[Network]\nSignalPeriodMs = 0\n[Call]\nRemoteAnswer = manual\n"
                                              << extraSettings;
        m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
#define HT_BIND_(name, params) x.name = reinterpret_cast<PFN_##name>(dlsym(m_handle, #name));
        HOSTAPI_EXPORTS(HT_BIND_, HT_BIND_)
        HOSTAPI_CONTROL_EXPORTS(HT_BIND_)
#undef HT_BIND_
        ASSERT_TRUE(x.VMSetFiles((m_dir + "/HostAPI.ini").c_str(), (m_dir + "/HostAPI.state").c_str()));
    }

    // Unloads; the state file stays unless removeFiles.
    void Close(bool removeFiles) {
        if (m_handle) {
            x.VMShutdown();
            dlclose(m_handle);
            m_handle = nullptr;
            x = Exports{};
        }
        if (removeFiles && !m_dir.empty()) {
            unlink((m_dir + "/HostAPI.ini").c_str());
            unlink((m_dir + "/HostAPI.state").c_str());
            rmdir(m_dir.c_str());
            m_dir.clear();
        }
    }

    void Load() {
        uint32_t err = 0;
        ASSERT_TRUE(x.RZAPILoad(&err)) << err;
        Settle();
    }
    // Runs the clock forward and lets every event reach its observers.
    void Advance(uint32_t ms) {
        x.VMAdvanceTime(ms);
        Settle();
    }
    void Settle() { ASSERT_TRUE(x.VMWaitIdle(5000)); }
    std::string Command(const std::string& c) {
        char reply[512] = {0};
        x.VMCommand(c.c_str(), reply, sizeof reply);
        return reply;
    }
    const std::string& Dir() const { return m_dir; }

    Exports x;

private:
    void* m_handle = nullptr;
    std::string m_dir;
};

}  // namespace hosttest
