// The library's one object: files, clock, delivery, the modem and the
// control channel, plus the per-export bookkeeping for tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "EventBus.h"
#include "ModemBackend.h"

namespace hostapi {

class ControlServer;
class ModemPort;

class Library {
public:
    static Library& Get();
    static void Destroy();  // at unload

    // Counts the call and applies a pending injected failure (0: none).
    uint32_t Enter(const char* exportName);
    std::shared_ptr<IModemBackend> Modem();
    EventBus& Bus() { return *m_bus; }
    Clock& GetClock() { return m_clock; }

    uint32_t Load();
    void Shutdown();
    bool SetFiles(const char* settings, const char* state);
    std::string Execute(const std::string& line);
    std::string SocketPath();

    void FailNext(const std::string& name, uint32_t count, uint32_t code);
    // Only the n-th call from now on fails (the calls before it succeed).
    void FailCall(const std::string& name, uint32_t nth, uint32_t code);
    uint32_t CallCount(const std::string& name);

    // Index arrays handed out by the list calls, until released.
    uint32_t* NewList(size_t count);
    bool ReleaseList(uint32_t* list);
    uint32_t OpenLists();

    void SetDebugView(bool on) { m_debugView = on; }
    void Log(const std::string& text);

    static std::string ModuleDir();

    // The device as a device list shows it, and its modem port.
    struct DeviceInfo {
        std::string friendlyName;
        std::vector<std::string> hardwareIds;
        bool present = false;  // plugged in
        bool enabled = true;
        uint32_t port = 0;
        std::string portPath;
    };
    DeviceInfo GetDeviceInfo();

private:
    Library();
    ~Library();

    std::mutex m_mutex;
    std::unique_ptr<EventBus> m_bus;
    Clock m_clock;
    std::shared_ptr<IModemBackend> m_modem;
    std::unique_ptr<ControlServer> m_control;
    std::unique_ptr<ModemPort> m_port;
    std::string m_friendlyName;
    std::vector<std::string> m_hardwareIds;
    bool m_enabled = true;
    void SyncPort();
    std::string m_settingsPath, m_statePath;
    struct Fault {
        uint32_t count;
        uint32_t code;
        uint32_t skip = 0;  // calls that still succeed first
    };
    std::map<std::string, Fault> m_faults;
    std::map<std::string, uint32_t> m_counts;
    std::set<uint32_t*> m_lists;
    std::atomic<bool> m_debugView{false};
};

}  // namespace hostapi
