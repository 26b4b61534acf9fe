// The dialler's reading of the modem port: the bytes arrive in reads of the
// sizes the first bytes choose; result lines come out whole, never empty or
// holding a line end, and the buffers stay bounded.
#include "AtReply.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t chunk = 1 + data[0] % 64;
    const std::string echo = "ATD5550100";
    std::string buffer, pending, reply;
    bool ended = false;
    for (size_t at = 1; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        const char* bytes = reinterpret_cast<const char*>(data + at);
        buffer.append(bytes, n);
        ras::BoundReplyBuffer(buffer);
        FUZZ_CHECK(buffer.size() <= 4096);
        while (ras::TakeReply(buffer, echo, reply)) {
            FUZZ_CHECK(!reply.empty() && reply != echo);
            FUZZ_CHECK(reply.find_first_of("\r\n") == std::string::npos);
            const DWORD e = ras::DialReplyError(reply);
            FUZZ_CHECK((e == 0) == (reply.rfind("CONNECT", 0) == 0));
        }
        if (!ended) ended = ras::SeesNoCarrier(pending, bytes, n);
        FUZZ_CHECK(ended || pending.size() <= 64 + chunk);
    }
    if (std::string(reinterpret_cast<const char*>(data + 1), size - 1).find("NO CARRIER") != std::string::npos)
        FUZZ_CHECK(ended);
    return 0;
}
