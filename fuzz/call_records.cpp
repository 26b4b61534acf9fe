// The call group's device records as the call page receives them: the bytes
// fill an incoming-call, call-information and display record in turn (as the
// page copies them from the event's packet), and their texts are read.
#include "call/CallEvent.h"

#include "FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

template <class T>
T Record(const uint8_t* data, size_t size) {
    T r{};
    std::memcpy(&r, data, std::min(size, sizeof r));
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto in = Record<SCallEventIncomType>(data, size);
    const CString caller = CallerNumber(in.szCallNumber, sizeof in.szCallNumber, in.byPresentation);
    FUZZ_CHECK(caller.GetLength() <= static_cast<int>(sizeof in.szCallNumber));
    FUZZ_CHECK(!IsCallerHidden(in.byPresentation) || caller.IsEmpty());

    const auto info = Record<SCallInfoType>(data, size);
    const CString number = CallerNumber(info.Num, sizeof info.Num, info.byPresentation);
    FUZZ_CHECK(number.GetLength() <= static_cast<int>(sizeof info.Num));

    const auto display = Record<SCallDisplayInfoType>(data, size);
    FUZZ_CHECK(CallDisplayText(display).GetLength() <= static_cast<int>(sizeof display.achText));

    // The whole input as one device text.
    FUZZ_CHECK(CallDeviceText(reinterpret_cast<const char*>(data), size).GetLength() <= static_cast<int>(size));
    return 0;
}
