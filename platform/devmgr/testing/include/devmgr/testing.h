// Test devices beside the virtual modem, for tests only: this library is never linked
// into the program. The first call puts its device list in place of the layer's.
#pragma once

#include <devmgr/devmgr.h>

#include <vector>

struct DEVMGR_TEST_DEVICE {
    GUID classGuid;
    CString friendlyName;              // empty: the device has no friendly name
    std::vector<CString> hardwareIds;  // empty: no hardware-id property
    BOOL failDisable = FALSE;
    BOOL failEnableGlobal = FALSE;
    BOOL failEnableConfig = FALSE;
    // Filled in by the layer.
    BOOL enabled = TRUE;
    DWORD disableCalls = 0;
    DWORD enableCalls = 0;  // successful config-specific enables
};
// Returns an id for DevMgrGetTestDevice.
DWORD DevMgrAddTestDevice(const DEVMGR_TEST_DEVICE& device);
BOOL DevMgrGetTestDevice(DWORD id, DEVMGR_TEST_DEVICE* out);
void DevMgrClearTestDevices();
// FALSE hides the virtual modem from the lists (a system without it).
void DevMgrShowVirtualModem(BOOL show);
// The next n snapshots fail.
void DevMgrFailNextGetClassDevs(DWORD n);
