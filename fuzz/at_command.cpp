// The virtual modem port's command mode: bytes typed into the line editor,
// each finished line parsed as a command. A dial keeps only dial characters
// and a rate is one the port has. Online, only "+++" leaves the data.
#include "AtCommand.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <string>

namespace {

void Check(const hostapi::AtCommand& c) {
    using hostapi::AtKind;
    if (c.kind == AtKind::Dial) {
        FUZZ_CHECK(!c.number.empty());
        FUZZ_CHECK(c.number.find_first_not_of("0123456789*#+,WPT") == std::string::npos);
    } else {
        FUZZ_CHECK(c.number.empty());
    }
    if (c.kind == AtKind::SetRate) FUZZ_CHECK(c.rate >= 9600 && c.rate <= 921600);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hostapi::AtLineEditor editor;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (!editor.Feed(static_cast<char>(data[i]), line)) continue;
        FUZZ_CHECK(line.size() <= 256);
        FUZZ_CHECK(line.find('\r') == std::string::npos && line.find('\n') == std::string::npos);
        Check(hostapi::ParseAtCommand(line));
    }
    Check(hostapi::ParseAtCommand(std::string(reinterpret_cast<const char*>(data), size)));

    // The same bytes as online data: an escape only after three '+' in a row.
    hostapi::AtEscape escape;
    int run = 0;
    for (size_t i = 0; i < size; ++i) {
        run = data[i] == '+' ? run + 1 : 0;
        const bool escaped = escape.Feed(static_cast<char>(data[i]));
        FUZZ_CHECK(escaped == (run == 3));
        if (escaped) run = 0;
    }
    return 0;
}
