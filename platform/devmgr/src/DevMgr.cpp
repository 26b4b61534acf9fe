/*
 * Implements the setup API on top of a replaceable list of device sources. SetupDiGetClassDevs
 * asks each source for its devices and keeps the answers in a heap object whose address is the
 * handle; later calls find a device in it by the index stored in DevInst. A state change takes two
 * steps, first storing the parameters in the set and then calling the installer, which passes them
 * to the device's own source. The mutex covers the source list alone, not the sets.
 */
#include <devmgr/devmgr.h>

#include "DeviceSource.h"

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

using devmgr::Device;
using devmgr::IDeviceSource;

// Shared ownership keeps the source alive while a set refers to it, even after SetSources has
// replaced the list.
struct Entry {
    std::shared_ptr<IDeviceSource> source;
    Device device;
};

// entries is filled once, before the handle is given out, and not altered later. That is why an
// index can serve both as DevInst and as the key of params.
struct DevSet {
    std::vector<Entry> entries;
    std::map<DWORD, SP_PROPCHANGE_PARAMS> params;  // by index
};

std::mutex g_mutex;

// The device library already loaded in this process; never loads it.
void* DeviceLibrary() {
    std::string path = GetProgramFilePath(_T("HostAPI.so")).Utf8();
    // RTLD_NOLOAD gives null when the library is not loaded; otherwise it adds a reference, so
    // each non-null result must be paired with a dlclose.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

struct VirtualInfo {
    bool present = false;
    bool enabled = false;
    UINT port = 0;
    CString name;
    std::vector<CString> ids;
};

// The defaults, meaning no modem, come back when the library is not loaded, lacks the function or
// reports failure. The strings are copied, so the result stays valid after dlclose.
VirtualInfo QueryVirtual() {
    VirtualInfo v;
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
        // Splits the ids at newlines and drops empty pieces: "a\n\nb" gives a and b. A last id
        // without a newline ends at the text's end.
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

// The virtual modem: listed while it is plugged in, also while disabled, so that it can be
// enabled again.
class VirtualModem final : public IDeviceSource {
public:
    // Asks the library afresh each time. An absent modem adds nothing but still returns TRUE, so
    // the caller gets an empty set, not a failure. The key is 0 because this source has a single
    // device.
    BOOL List(const GUID* cls, std::vector<Device>& out) override {
        VirtualInfo v = QueryVirtual();
        if (v.present && (cls == nullptr || *cls == GUID_DEVCLASS_MODEM))
            out.push_back({0, GUID_DEVCLASS_MODEM, v.name, v.ids});
        return TRUE;
    }
    // Key and scope are ignored. Any state other than DICS_ENABLE disables, so the caller must
    // have ruled out other values, as SetupDiCallClassInstaller does.
    BOOL Change(DWORD, DWORD stateChange, DWORD) override {
        void* lib = DeviceLibrary();
        auto fn = lib ? reinterpret_cast<PFN_VMSetDeviceEnabled>(dlsym(lib, "VMSetDeviceEnabled")) : nullptr;
        BOOL ok = fn && fn(stateChange == DICS_ENABLE ? 1 : 0) ? TRUE : FALSE;
        if (lib) dlclose(lib);
        if (!ok) SetLastError(ERROR_GEN_FAILURE);
        return ok;
    }
    BOOL ModemPort(const CString& friendlyName, UINT* port) override {
        VirtualInfo v = QueryVirtual();
        // Port 0 counts as having no port. *port is left untouched when FALSE is returned.
        if (!v.present || !v.enabled || v.port == 0 || v.name != friendlyName) return FALSE;
        *port = v.port;
        return TRUE;
    }
};

// Built on first use, which avoids depending on the initialisation order of globals. Callers hold
// g_mutex, so VirtualModemSource, which runs during that first use, must not lock it.
std::vector<std::shared_ptr<IDeviceSource>>& SourceList() {
    static std::vector<std::shared_ptr<IDeviceSource>> sources{devmgr::VirtualModemSource()};
    return sources;
}

// Only null and INVALID_HANDLE_VALUE are recognised as bad; anything else must be a handle from
// SetupDiGetClassDevs that has not been destroyed.
DevSet* SetOf(HDEVINFO h) { return h == nullptr || h == INVALID_HANDLE_VALUE ? nullptr : static_cast<DevSet*>(h); }

// Looks at DevInst alone, so the data must come from an enumeration of this same set; an index
// from another set could select a different device.
const Entry* EntryOf(DevSet* set, PSP_DEVINFO_DATA data) {
    if (!set || !data || data->DevInst >= set->entries.size()) return nullptr;
    return &set->entries[data->DevInst];
}

}  // namespace

namespace devmgr {

std::shared_ptr<IDeviceSource> VirtualModemSource() {
    static std::shared_ptr<IDeviceSource> source = std::make_shared<VirtualModem>();
    return source;
}

// Returns a copy, so callers can loop and call into sources without holding the lock while another
// thread replaces the list.
std::vector<std::shared_ptr<IDeviceSource>> Sources() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return SourceList();
}

void SetSources(std::vector<std::shared_ptr<IDeviceSource>> sources) {
    std::lock_guard<std::mutex> lock(g_mutex);
    SourceList() = std::move(sources);
}

}  // namespace devmgr

// The enumerator and window are unused, and DIGCF_PRESENT is not tested because sources list
// present devices anyway.
HDEVINFO SetupDiGetClassDevs(const GUID* classGuid, LPCTSTR, HWND, DWORD flags) {
    bool all = (flags & DIGCF_ALLCLASSES) != 0;
    if (!all && classGuid == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto set = std::make_unique<DevSet>();
    for (const auto& source : devmgr::Sources()) {
        std::vector<Device> devices;
        // One failing source fails the whole call with the error it set; the unique_ptr frees what
        // was gathered so far.
        if (!source->List(all ? nullptr : classGuid, devices)) return INVALID_HANDLE_VALUE;
        for (Device& d : devices) set->entries.push_back({source, std::move(d)});
    }
    // Ownership passes to the caller, who must end with SetupDiDestroyDeviceInfoList.
    return set.release();
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO h, DWORD index, PSP_DEVINFO_DATA data) {
    DevSet* set = SetOf(h);
    // The caller must fill in cbSize before the call; the other fields are output.
    if (!set || !data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= set->entries.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->ClassGuid = set->entries[index].device.cls;
    data->DevInst = index;
    data->Reserved = 0;
    return TRUE;
}

BOOL SetupDiGetDeviceRegistryProperty(HDEVINFO h, PSP_DEVINFO_DATA data, DWORD property, DWORD* regType,
                                      BYTE* buffer, DWORD size, DWORD* requiredSize) {
    const Entry* entry = EntryOf(SetOf(h), data);
    if (!entry) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Device* e = &entry->device;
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
        // Each id gets its own NUL and one more ends the list: A and BC become A, 0, B, C, 0, 0,
        // six units in all.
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
    // Size and type are written before the buffer is checked, so a first call with a null buffer
    // can ask for the size and a second fetch the data.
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
    // size must cover the whole property-change structure because the header pointer is cast to it
    // below, while cbSize is the size of the header alone.
    if (!EntryOf(set, data) || !params || size < sizeof(SP_PROPCHANGE_PARAMS) ||
        params->cbSize != sizeof(SP_CLASSINSTALL_HEADER) || params->InstallFunction != DIF_PROPERTYCHANGE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Stores a copy, replacing earlier parameters for the device. StateChange is not checked until
    // the installer call.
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
    // Fails unless SetupDiSetClassInstallParams was called for this device in this set. The entry
    // is kept afterwards, so another call applies the same change again.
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
    // The source gets its own key for the device, not the index in the set, and its result and
    // last error pass straight through.
    return e->source->Change(e->device.key, p.StateChange, p.Scope);
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO h) {
    DevSet* set = SetOf(h);
    if (!set) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Also releases the set's hold on its sources; the handle must not be used again.
    delete set;
    return TRUE;
}

BOOL DevMgrGetModemPort(LPCTSTR friendlyName, UINT* port) {
    if (!friendlyName || !port) return FALSE;
    // The first source that knows the name wins, so the list order decides between equal names.
    for (const auto& source : devmgr::Sources())
        if (source->ModemPort(friendlyName, port)) return TRUE;
    return FALSE;
}
