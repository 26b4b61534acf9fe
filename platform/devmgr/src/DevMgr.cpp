#include <devmgr/devmgr.h>

#include <dlfcn.h>

#include <HostAPI.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

const GUID GUID_DEVCLASS_MODEM = {0x4d36e96d, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
const GUID GUID_DEVCLASS_PORTS = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
const GUID GUID_DEVCLASS_NET = {0x4d36e972, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

namespace {

constexpr DWORD kVirtualId = 0x80000000u;

struct Entry {
    DWORD id;  // test device id, or kVirtualId
    GUID cls;
    CString friendlyName;
    std::vector<CString> hardwareIds;
};

struct DevSet {
    std::vector<Entry> entries;
    std::map<DWORD, SP_PROPCHANGE_PARAMS> params;  // by index
};

std::mutex g_mutex;
std::map<DWORD, DEVMGR_TEST_DEVICE> g_tests;
DWORD g_nextId = 1;
bool g_showVirtual = true;
DWORD g_failSnapshots = 0;

// The device library already loaded in this process; never loads it.
void* DeviceLibrary() {
    std::string path = GetProgramFilePath(_T("HostAPI.so")).Utf8();
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

struct VirtualInfo {
    bool present = false;
    bool enabled = false;
    UINT port = 0;
    CString name;
    std::vector<CString> ids;
};

VirtualInfo QueryVirtual() {
    VirtualInfo v;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_showVirtual) return v;
    }
    void* lib = DeviceLibrary();
    if (!lib) return v;
    auto fn = reinterpret_cast<PFN_VMGetDeviceInfo>(dlsym(lib, "VMGetDeviceInfo"));
    char name[260] = {}, ids[1024] = {};
    unsigned char present = 0, enabled = 0;
    uint32_t port = 0;
    if (fn && fn(name, sizeof name, ids, sizeof ids, &present, &enabled, &port)) {
        v.present = present != 0;
        v.enabled = enabled != 0;
        v.port = port;
        v.name = CString::FromUtf8(name);
        std::string all = ids;
        size_t start = 0;
        while (start < all.size()) {
            size_t nl = all.find('\n', start);
            if (nl == std::string::npos) nl = all.size();
            if (nl > start) v.ids.push_back(CString::FromUtf8(all.substr(start, nl - start)));
            start = nl + 1;
        }
    }
    dlclose(lib);
    return v;
}

BOOL SetVirtualEnabled(bool enable) {
    void* lib = DeviceLibrary();
    if (!lib) return FALSE;
    auto fn = reinterpret_cast<PFN_VMSetDeviceEnabled>(dlsym(lib, "VMSetDeviceEnabled"));
    BOOL ok = fn && fn(enable ? 1 : 0) ? TRUE : FALSE;
    dlclose(lib);
    return ok;
}

DevSet* SetOf(HDEVINFO h) { return h == nullptr || h == INVALID_HANDLE_VALUE ? nullptr : static_cast<DevSet*>(h); }

const Entry* EntryOf(DevSet* set, PSP_DEVINFO_DATA data) {
    if (!set || !data || data->DevInst >= set->entries.size()) return nullptr;
    return &set->entries[data->DevInst];
}

}  // namespace

HDEVINFO SetupDiGetClassDevs(const GUID* classGuid, LPCTSTR, HWND, DWORD flags) {
    bool all = (flags & DIGCF_ALLCLASSES) != 0;
    if (!all && classGuid == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_failSnapshots) {
            --g_failSnapshots;
            SetLastError(ERROR_GEN_FAILURE);
            return INVALID_HANDLE_VALUE;
        }
    }
    auto set = std::make_unique<DevSet>();
    VirtualInfo v = QueryVirtual();
    if (v.present && (all || *classGuid == GUID_DEVCLASS_MODEM))
        set->entries.push_back({kVirtualId, GUID_DEVCLASS_MODEM, v.name, v.ids});
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [id, d] : g_tests)
        if (all || *classGuid == d.classGuid) set->entries.push_back({id, d.classGuid, d.friendlyName, d.hardwareIds});
    return set.release();
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO h, DWORD index, PSP_DEVINFO_DATA data) {
    DevSet* set = SetOf(h);
    if (!set || !data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= set->entries.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->ClassGuid = set->entries[index].cls;
    data->DevInst = index;
    data->Reserved = 0;
    return TRUE;
}

BOOL SetupDiGetDeviceRegistryProperty(HDEVINFO h, PSP_DEVINFO_DATA data, DWORD property, DWORD* regType,
                                      BYTE* buffer, DWORD size, DWORD* requiredSize) {
    const Entry* e = EntryOf(SetOf(h), data);
    if (!e) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring value;
    DWORD type;
    if (property == SPDRP_FRIENDLYNAME || property == SPDRP_DEVICEDESC) {
        if (e->friendlyName.IsEmpty()) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        value = e->friendlyName.str();
        value.push_back(0);
        type = REG_SZ;
    } else if (property == SPDRP_HARDWAREID) {
        if (e->hardwareIds.empty()) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        for (const CString& id : e->hardwareIds) {
            value += id.str();
            value.push_back(0);
        }
        value.push_back(0);
        type = REG_MULTI_SZ;
    } else {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(TCHAR));
    if (requiredSize) *requiredSize = bytes;
    if (regType) *regType = type;
    if (buffer == nullptr || size < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, value.data(), bytes);
    return TRUE;
}

BOOL SetupDiSetClassInstallParams(HDEVINFO h, PSP_DEVINFO_DATA data, SP_CLASSINSTALL_HEADER* params, DWORD size) {
    DevSet* set = SetOf(h);
    if (!EntryOf(set, data) || !params || size < sizeof(SP_PROPCHANGE_PARAMS) ||
        params->cbSize != sizeof(SP_CLASSINSTALL_HEADER) || params->InstallFunction != DIF_PROPERTYCHANGE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    set->params[data->DevInst] = *reinterpret_cast<SP_PROPCHANGE_PARAMS*>(params);
    return TRUE;
}

BOOL SetupDiCallClassInstaller(DWORD function, HDEVINFO h, PSP_DEVINFO_DATA data) {
    DevSet* set = SetOf(h);
    const Entry* e = EntryOf(set, data);
    if (!e || function != DIF_PROPERTYCHANGE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto it = set->params.find(data->DevInst);
    if (it == set->params.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SP_PROPCHANGE_PARAMS p = it->second;
    bool enable = p.StateChange == DICS_ENABLE;
    if (!enable && p.StateChange != DICS_DISABLE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (e->id == kVirtualId) {
        if (!SetVirtualEnabled(enable)) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        return TRUE;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    auto dev = g_tests.find(e->id);
    if (dev == g_tests.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DEVMGR_TEST_DEVICE& d = dev->second;
    bool fail = !enable ? d.failDisable : (p.Scope == DICS_FLAG_GLOBAL ? d.failEnableGlobal : d.failEnableConfig);
    if (fail) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (enable) {
        d.enabled = TRUE;
        if (p.Scope == DICS_FLAG_CONFIGSPECIFIC) ++d.enableCalls;
    } else {
        d.enabled = FALSE;
        ++d.disableCalls;
    }
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO h) {
    DevSet* set = SetOf(h);
    if (!set) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete set;
    return TRUE;
}

BOOL DevMgrGetModemPort(LPCTSTR friendlyName, UINT* port) {
    if (!friendlyName || !port) return FALSE;
    VirtualInfo v = QueryVirtual();
    if (!v.present || !v.enabled || v.port == 0 || v.name != friendlyName) return FALSE;
    *port = v.port;
    return TRUE;
}

DWORD DevMgrAddTestDevice(const DEVMGR_TEST_DEVICE& device) {
    std::lock_guard<std::mutex> lock(g_mutex);
    DWORD id = g_nextId++;
    g_tests[id] = device;
    g_tests[id].disableCalls = g_tests[id].enableCalls = 0;
    return id;
}

BOOL DevMgrGetTestDevice(DWORD id, DEVMGR_TEST_DEVICE* out) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_tests.find(id);
    if (it == g_tests.end() || !out) return FALSE;
    *out = it->second;
    return TRUE;
}

void DevMgrClearTestDevices() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tests.clear();
}

void DevMgrShowVirtualModem(BOOL show) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_showVirtual = show != FALSE;
}

void DevMgrFailNextGetClassDevs(DWORD n) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_failSnapshots = n;
}
