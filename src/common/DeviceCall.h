// How the pages call the device library: through the bound pointer, which is
// tested first (a missing export is logged and counts as a failed call), with
// the error word cleared before the call and meaningful only after a failure.
//
//     uint32_t err;
//     if (!DEVICE_CALL(LOG_MOD_SMS, SMSDeleteMsg, err, index)) ... err ...
//
// The library's result is one byte, non-zero for success; the error word is
// always the last argument (SMSGetWMSStatus, PBGetPBMStatus and
// RZAPIGetVersion have none and are called directly).
#pragma once

#include <win/win.h>

#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <utility>

namespace devicecall {

// Logs the missing export at level 4 in the caller's module.
inline void LogMissing(WORD module, const char* name, const char* file, int line)
{
    WriteLog(module, LOG_ERROR, CString::FromUtf8(std::string(name) + "() is missing"), file, line, 0, 0, 0);
}

template <class... P, class... A>
BOOL Call(BOOL8 (*fn)(P...), WORD module, const char* name, const char* file, int line, uint32_t& err, A&&... args)
{
    err = 0;
    if (fn == nullptr) {
        LogMissing(module, name, file, line);
        return FALSE;
    }
    return fn(std::forward<A>(args)..., &err) != 0 ? TRUE : FALSE;
}

}  // namespace devicecall

#define DEVICE_CALL(module, name, err, ...) \
    devicecall::Call(Api##name, module, #name, __FILE__, __LINE__, err, __VA_ARGS__)
#define DEVICE_CALL0(module, name, err) devicecall::Call(Api##name, module, #name, __FILE__, __LINE__, err)
