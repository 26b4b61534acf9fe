// Where the devices of the setup API come from: sources, each listing its present devices
// and changing them. The virtual modem of the device library is the built-in one; a sysfs
// source would sit beside it.
#pragma once

#include <devmgr/devmgr.h>

#include <memory>
#include <vector>

namespace devmgr {

struct Device {
    DWORD key;  // the source's own number for the device
    GUID cls;
    CString friendlyName;
    std::vector<CString> hardwareIds;
};

class IDeviceSource {
public:
    virtual ~IDeviceSource() = default;
    // Appends the present devices of the class (all classes with cls null); FALSE with the
    // last error set when they cannot be listed now.
    virtual BOOL List(const GUID* cls, std::vector<Device>& out) = 0;
    // DICS_ENABLE or DICS_DISABLE in a DICS_FLAG_ scope; FALSE with the last error set.
    virtual BOOL Change(DWORD key, DWORD stateChange, DWORD scope) = 0;
    // The COM port of the enabled modem of that friendly name.
    virtual BOOL ModemPort(const CString& friendlyName, UINT* port) = 0;
};

// The sources the layer asks, in order; by default the virtual modem's alone.
std::vector<std::shared_ptr<IDeviceSource>> Sources();
void SetSources(std::vector<std::shared_ptr<IDeviceSource>> sources);
std::shared_ptr<IDeviceSource> VirtualModemSource();

}  // namespace devmgr
