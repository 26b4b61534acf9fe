/*
 * Simulates devices for the device layer from a map in memory that tests fill and inspect. The
 * first access builds one shared source and installs it behind the virtual modem's; from then on
 * the layer asks it for lists and state changes. The layer's calls and the test functions meet in
 * the same object, so each takes its mutex before touching the map or the counters.
 */
#include <devmgr/testing.h>

#include "DeviceSource.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

using devmgr::Device;

class TestDevices final : public devmgr::IDeviceSource {
public:
    BOOL List(const GUID* cls, std::vector<Device>& out) override {
        // Appends to out without clearing it. A failing snapshot uses up one count and leaves out
        // untouched: after a count of 2, two calls fail and the third lists again. Disabled
        // devices are listed too.
        std::lock_guard<std::mutex> lock(mutex);
        if (failSnapshots) {
            --failSnapshots;
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        for (auto& [id, d] : devices)
            if (cls == nullptr || *cls == d.classGuid) out.push_back({id, d.classGuid, d.friendlyName, d.hardwareIds});
        return TRUE;
    }
    BOOL Change(DWORD key, DWORD stateChange, DWORD scope) override {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = devices.find(key);
        if (it == devices.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        DEVMGR_TEST_DEVICE& d = it->second;
        // Anything but DICS_ENABLE counts as a disable, and any scope but the global one as
        // config-specific.
        bool enable = stateChange == DICS_ENABLE;
        bool fail = !enable ? d.failDisable : (scope == DICS_FLAG_GLOBAL ? d.failEnableGlobal : d.failEnableConfig);
        // A forced failure returns before the state and the counters change, so the counters hold
        // successful calls only.
        if (fail) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        d.enabled = enable ? TRUE : FALSE;
        if (!enable)
            ++d.disableCalls;
        else if (scope == DICS_FLAG_CONFIGSPECIFIC)
            ++d.enableCalls;
        return TRUE;
    }
    BOOL ModemPort(const CString&, UINT*) override { return FALSE; }

    std::mutex mutex;
    std::map<DWORD, DEVMGR_TEST_DEVICE> devices;
    // Goes on counting after a clear, so an old id never names a newer device.
    DWORD nextId = 1;
    DWORD failSnapshots = 0;
};

// Put in place at the first use; the virtual modem's source stays in front while shown.
const std::shared_ptr<TestDevices>& TestsShared() {
    static const std::shared_ptr<TestDevices> tests = [] {
        auto t = std::make_shared<TestDevices>();
        devmgr::SetSources({devmgr::VirtualModemSource(), t});
        return t;
    }();
    return tests;
}

TestDevices& Tests() { return *TestsShared(); }

}  // namespace

DWORD DevMgrAddTestDevice(const DEVMGR_TEST_DEVICE& device) {
    TestDevices& t = Tests();
    std::lock_guard<std::mutex> lock(t.mutex);
    DWORD id = t.nextId++;
    t.devices[id] = device;
    // Only the counters are reset; enabled stays as the caller set it.
    t.devices[id].disableCalls = t.devices[id].enableCalls = 0;
    return id;
}

BOOL DevMgrGetTestDevice(DWORD id, DEVMGR_TEST_DEVICE* out) {
    TestDevices& t = Tests();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.devices.find(id);
    if (it == t.devices.end() || !out) return FALSE;
    *out = it->second;
    return TRUE;
}

void DevMgrClearTestDevices() {
    TestDevices& t = Tests();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.devices.clear();
}

void DevMgrShowVirtualModem(BOOL show) {
    // Fetched before SetSources below, because the first use itself installs a list with the modem
    // in it.
    std::shared_ptr<devmgr::IDeviceSource> tests = TestsShared();
    if (show)
        devmgr::SetSources({devmgr::VirtualModemSource(), tests});
    else
        devmgr::SetSources({tests});
}

void DevMgrFailNextGetClassDevs(DWORD n) {
    TestDevices& t = Tests();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Replaces what is left of an earlier count; 0 cancels it.
    t.failSnapshots = n;
}
