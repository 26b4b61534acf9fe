// The virtual modem's control lines as the socket receives them: lines, their
// words and the hex bytes of "event". Words hold no white space, and hex bytes
// written back as hex read the same.
#include "ControlLine.h"

#include "FuzzCheck.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string buffer(reinterpret_cast<const char*>(data), size);
    std::string line;
    while (hostapi::TakeControlLine(buffer, line)) {
        FUZZ_CHECK(line.find('\n') == std::string::npos);
        std::string hex;
        for (const std::string& w : hostapi::ControlWords(line)) {
            FUZZ_CHECK(!w.empty());
            for (char c : w) FUZZ_CHECK(!std::isspace(static_cast<unsigned char>(c)));
            hex += w;
        }
        std::vector<unsigned char> bytes;
        if (hostapi::ParseHexBytes(hex, bytes)) {
            FUZZ_CHECK(bytes.size() * 2 == hex.size());
            std::string again;
            char two[3];
            for (unsigned char b : bytes) {
                std::snprintf(two, sizeof two, "%02x", b);
                again += two;
            }
            std::vector<unsigned char> back;
            FUZZ_CHECK(hostapi::ParseHexBytes(again, back) && back == bytes);
        } else {
            FUZZ_CHECK(bytes.empty());
        }
    }
    FUZZ_CHECK(buffer.find('\n') == std::string::npos);
    return 0;
}
