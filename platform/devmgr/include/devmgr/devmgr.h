// The setup API the program uses: the present devices of a class or of all
// classes, their friendly names and hardware ids, and disabling or enabling
// a device through a property change.
//
// The devices are the virtual modem of the device library loaded in this
// process (HostAPI.so in the program folder; listed while it is plugged in,
// also while disabled). Test devices come from the test-only library
// platform_devmgr_testing (<devmgr/testing.h>).
#pragma once

#include <win/win.h>

#include <algorithm>

#include <vector>

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(a.Data4, a.Data4 + 8, b.Data4);
}
extern const GUID GUID_DEVCLASS_MODEM;
extern const GUID GUID_DEVCLASS_PORTS;
extern const GUID GUID_DEVCLASS_NET;

typedef void* HDEVINFO;

#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004

#define SPDRP_DEVICEDESC 0x00000000
#define SPDRP_HARDWAREID 0x00000001
#define SPDRP_FRIENDLYNAME 0x0000000C

#define REG_SZ 1
#define REG_MULTI_SZ 7

#define DIF_PROPERTYCHANGE 0x00000012
#define DICS_ENABLE 0x00000001
#define DICS_DISABLE 0x00000002
#define DICS_FLAG_GLOBAL 0x00000001
#define DICS_FLAG_CONFIGSPECIFIC 0x00000002

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
typedef SP_DEVINFO_DATA* PSP_DEVINFO_DATA;

struct SP_CLASSINSTALL_HEADER {
    DWORD cbSize;
    DWORD InstallFunction;
};

struct SP_PROPCHANGE_PARAMS {
    SP_CLASSINSTALL_HEADER ClassInstallHeader;
    DWORD StateChange;
    DWORD Scope;
    DWORD HwProfile;
};

// A snapshot of the devices: of one class (classGuid) or, with
// DIGCF_ALLCLASSES, of every class. INVALID_HANDLE_VALUE on failure.
HDEVINFO SetupDiGetClassDevs(const GUID* classGuid, LPCTSTR enumerator, HWND parent, DWORD flags);
// FALSE with ERROR_NO_MORE_ITEMS past the last device.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA data);
// Text in TCHAR units (REG_SZ), the hardware ids as a double-NUL-ended list
// (REG_MULTI_SZ). ERROR_INSUFFICIENT_BUFFER with *requiredSize (bytes) when
// the buffer is too small; ERROR_INVALID_DATA when the device lacks it.
BOOL SetupDiGetDeviceRegistryProperty(HDEVINFO set, PSP_DEVINFO_DATA data, DWORD property, DWORD* regType,
                                      BYTE* buffer, DWORD size, DWORD* requiredSize);
// Remembers the parameters for the next class-installer call on the device.
BOOL SetupDiSetClassInstallParams(HDEVINFO set, PSP_DEVINFO_DATA data, SP_CLASSINSTALL_HEADER* params,
                                  DWORD size);
// DIF_PROPERTYCHANGE applies the remembered enable or disable.
BOOL SetupDiCallClassInstaller(DWORD function, HDEVINFO set, PSP_DEVINFO_DATA data);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

// The COM port of the present, enabled modem whose friendly name is name.
BOOL DevMgrGetModemPort(LPCTSTR friendlyName, UINT* port);
