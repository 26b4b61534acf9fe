/*
 * Passes a power mode to the device library and logs the outcome, with the library's error word
 * when the call fails.
 */
#include "common/DeviceApi.h"

#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

BOOL CDeviceApi::PowerManagement(DWORD mode) {
    // The pointer is empty when the library lacks this call, so it is tested before use.
    if (!ApiDEVPowerManagement) {
        WriteLog(LOG_MOD_GENERAL, LOG_ERROR, CString(_T("ApiDEVPowerManagement is NULL")), __FILE__, __LINE__);
        return FALSE;
    }
    uint32_t err = 0;
    if (ApiDEVPowerManagement(mode, &err)) {
        WriteLog(LOG_MOD_GENERAL, LOG_FUNC, CString(_T("ApiDEVPowerManagement() ok")), __FILE__, __LINE__,
                 static_cast<long>(mode));
        return TRUE;
    }
    WriteLog(LOG_MOD_GENERAL, LOG_ERROR, CString(_T("ApiDEVPowerManagement() failed")), __FILE__, __LINE__,
             static_cast<long>(mode), static_cast<long>(err));
    return FALSE;
}
