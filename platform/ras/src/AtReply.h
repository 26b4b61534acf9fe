// What the dialler reads from the modem's port, as pure functions of the bytes:
// result lines, the dial's result and the end of a standing link.
#pragma once

#include <ras/ras.h>

#include <cstddef>
#include <string>

namespace ras {

// Takes the next result line out of buffer. CR or LF ends a line; empty lines
// and the echo of the command just sent are skipped (and taken). False while no
// whole line is left: the buffer keeps the start of the next one.
bool TakeReply(std::string& buffer, const std::string& echo, std::string& reply);

// Keeps a buffer that receives without a line end bounded: the newest bytes stay.
void BoundReplyBuffer(std::string& buffer);

// The dial's result for the reply to ATD: 0 for CONNECT (with or without a
// rate), else the remote-access error.
DWORD DialReplyError(const std::string& reply);

// Online bytes as they come: true once they hold the modem's NO CARRIER, also
// split across reads. pending keeps what is needed for that, bounded.
bool SeesNoCarrier(std::string& pending, const char* data, size_t size);

}  // namespace ras
