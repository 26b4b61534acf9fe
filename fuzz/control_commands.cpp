// The virtual modem's control commands as hostctl sends them: each line of the
// input split into words and run on a virtual modem whose clock stands still
// and that keeps no state file. Every command answers OK or ERR.
#include "Clock.h"
#include "ControlLine.h"
#include "EventBus.h"
#include "Settings.h"
#include "VirtualModem.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hostapi::Clock clock;
    clock.SetScale(0);
    hostapi::EventBus bus;
    hostapi::Settings settings;
    settings.Set("Card", "PinEnabled", "0");
    auto modem = hostapi::MakeVirtualModem(clock, bus, settings, "");
    std::string buffer(reinterpret_cast<const char*>(data), size);
    buffer += '\n';
    std::string line;
    int lines = 0;
    while (hostapi::TakeControlLine(buffer, line) && ++lines <= 64) {
        const auto words = hostapi::ControlWords(line);
        if (words.empty()) continue;
        const std::string reply = modem->Command(words);
        FUZZ_CHECK(reply.rfind("OK", 0) == 0 || reply.rfind("ERR", 0) == 0);
    }
    return 0;
}
