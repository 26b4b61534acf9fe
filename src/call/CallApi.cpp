/*
 * Asks the device library about one call, logging the answer or the error, and converts program
 * text to 8-bit text. No state is kept between calls.
 */
#include "call/CallApi.h"

#include "call/CallEvent.h"

#include "common/DeviceCall.h"
#include "util/WriteLog.h"

#include <cstring>

BOOL CCallApi::QueryCallInfo(uint32_t hCall, SCallInfoType* pInfo)
{
    if (hCall == 0 || pInfo == nullptr)
        return FALSE;
    // Cleared before the query so that no values from an earlier call remain in the record. A zero
    // handle or null pointer has already returned above, leaving the caller's record untouched.
    std::memset(pInfo, 0, sizeof *pInfo);
    uint32_t err = 0;
    if (!DEVICE_CALL(LOG_MOD_CALL, CMGetCallInfoEx, err, hCall, pInfo)) {
        WriteLog(LOG_MOD_CALL, LOG_ERROR, CString(L"CMGetCallInfoEx failed"), __FILE__, __LINE__,
                 static_cast<long>(hCall), static_cast<long>(err));
        return FALSE;
    }
    CString log;
    // Packed fields go by value: the formatter takes references.
    log.Format(L"call %u: status %u type %u number %s duration %u direction %u", hCall,
               static_cast<unsigned>(pInfo->Status), static_cast<unsigned>(pInfo->Type),
               static_cast<LPCTSTR>(CallDeviceText(pInfo->Num, sizeof pInfo->Num)),
               static_cast<unsigned>(pInfo->Duration), static_cast<unsigned>(pInfo->Direction));
    WriteLog(LOG_MOD_CALL, LOG_TRACE, log, __FILE__, __LINE__);
    return TRUE;
}

std::string CCallApi::ToDeviceText(const CString& text)
{
    return text.Ansi();
}
