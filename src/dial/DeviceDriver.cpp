// Disabling and enabling the modem's interface through the setup API.
#include "dial/DataService.h"

#include "util/WriteLog.h"

#include <devmgr/devmgr.h>

#include <vector>

namespace {

void Log(WORD level, LPCTSTR text, const char* file, int line) {
    CString message(text);
    WriteLog(LOG_MOD_DIAL, level, &message, file, line);
}

// The device's hardware ids; empty when it has none.
std::vector<CString> HardwareIds(HDEVINFO set, SP_DEVINFO_DATA* data) {
    // The first call offers no buffer, so it fails and reports the size it needs; the buffer then
    // grows to that size and the call is repeated. Another error, or a demanded size the buffer
    // already has, ends the loop with an empty list, so it can't go round without growing.
    std::vector<BYTE> buffer;
    DWORD size = 0;
    while (!SetupDiGetDeviceRegistryProperty(set, data, SPDRP_HARDWAREID, nullptr, buffer.empty() ? nullptr : buffer.data(),
                                             static_cast<DWORD>(buffer.size()), &size)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return {};
        buffer.assign(size, 0);
    }
    std::vector<CString> ids;
    const TCHAR* p = reinterpret_cast<const TCHAR*>(buffer.data());
    const TCHAR* end = p + buffer.size() / sizeof(TCHAR);
    // The property is a run of null-terminated strings closed by an empty one. The checks against
    // end stop the walk even when a terminator is missing.
    while (p < end && *p) {
        const TCHAR* q = p;
        while (q < end && *q) ++q;
        ids.emplace_back(std::wstring(p, q));
        p = q + 1;
    }
    return ids;
}

// The parameters have to be attached to the device before the class installer runs, because the
// installer takes the new state from them. If attaching fails, the installer isn't called.
BOOL Change(HDEVINFO set, SP_DEVINFO_DATA* data, DWORD state, DWORD scope) {
    SP_PROPCHANGE_PARAMS p{};
    p.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
    p.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
    p.StateChange = state;
    p.Scope = scope;
    // Counts for the configuration-specific scope only, where 0 stands for the current hardware
    // profile.
    p.HwProfile = 0;
    return SetupDiSetClassInstallParams(set, data, &p.ClassInstallHeader, sizeof p) &&
           SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set, data);
}

// Walks the present devices and runs apply on those that carry id. One failure makes the result
// FALSE but doesn't end the walk, so later matches are still handled and the device list is
// released at the end.
template <class F>
BOOL ForEachMatching(LPCTSTR id, LPCTSTR failText, F&& apply) {
    HDEVINFO set = SetupDiGetClassDevs(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        Log(LOG_ERROR, failText, __FILE__, __LINE__);
        return FALSE;
    }
    BOOL result = TRUE;
    SP_DEVINFO_DATA data{};
    // The enumeration call fails unless the structure's size is filled in beforehand.
    data.cbSize = sizeof data;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
        for (const CString& hw : HardwareIds(set, &data)) {
            if (hw.CompareNoCase(id) == 0 && !apply(set, &data)) result = FALSE;
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return result;
}

}  // namespace

BOOL DisableDeviceDriver(LPCTSTR id) {
    return ForEachMatching(id, _T("GetClassDevs(All Present Devices) fail."), [](HDEVINFO set, SP_DEVINFO_DATA* d) {
        Log(LOG_INFO, _T("DisableDeviceDriver Find Device."), __FILE__, __LINE__);
        if (Change(set, d, DICS_DISABLE, DICS_FLAG_CONFIGSPECIFIC)) return TRUE;
        Log(LOG_ERROR, _T("DisableDeviceDriver failed.."), __FILE__, __LINE__);
        return FALSE;
    });
}

BOOL EnableDeviceDriver(LPCTSTR id) {
    return ForEachMatching(id, _T("GetClassDevs(All Present Devices) fail"), [](HDEVINFO set, SP_DEVINFO_DATA* d) {
        Log(LOG_INFO, _T("EnableDeviceDriver Find Device."), __FILE__, __LINE__);
        Change(set, d, DICS_ENABLE, DICS_FLAG_GLOBAL);  // the configuration-specific change decides
        if (Change(set, d, DICS_ENABLE, DICS_FLAG_CONFIGSPECIFIC)) return TRUE;
        Log(LOG_ERROR, _T("EnableDeviceDriver failed.."), __FILE__, __LINE__);
        return FALSE;
    });
}
