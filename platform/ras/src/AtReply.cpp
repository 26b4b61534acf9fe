/*
 * Splits the modem's bytes into result lines and turns them into remote-access errors; the caller
 * owns the buffers, so nothing is kept here between calls.
 */
#include "AtReply.h"

namespace ras {

bool TakeReply(std::string& buffer, const std::string& echo, std::string& reply) {
    size_t nl;
    while ((nl = buffer.find_first_of("\r\n")) != std::string::npos) {
        std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        if (!line.empty() && line != echo) {  // an echo is not an answer
            reply = line;
            return true;
        }
    }
    return false;
}

void BoundReplyBuffer(std::string& buffer) {
    // Trims only past 4096 bytes, so 5000 bytes become the newest 1024.
    if (buffer.size() > 4096) buffer.erase(0, buffer.size() - 1024);
}

DWORD DialReplyError(const std::string& reply) {
    if (reply.rfind("CONNECT", 0) == 0) return 0;
    if (reply == "BUSY") return ERROR_LINE_BUSY;
    if (reply == "NO ANSWER") return ERROR_NO_ANSWER;
    if (reply == "NO CARRIER") return ERROR_NO_CARRIER;
    if (reply == "NO DIALTONE" || reply == "NO DIAL TONE") return ERROR_NO_DIALTONE;
    // Any other line, such as ERROR, counts as a fault reported by the modem.
    return ERROR_FROM_DEVICE;
}

bool SeesNoCarrier(std::string& pending, const char* data, size_t size) {
    pending.append(data, size);
    if (pending.find("NO CARRIER") != std::string::npos) return true;
    // NO CARRIER has 10 characters, so a split one leaves at most 9 behind and the 16 kept are
    // enough.
    if (pending.size() > 64) pending.erase(0, pending.size() - 16);
    return false;
}

}  // namespace ras
