// The control socket's lines (what tools/hostctl sends), as pure functions of
// the bytes: the lines, their words and the hex bytes of an "event" command.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hostapi {

// A client that sends this much without a line end is dropped.
constexpr size_t kControlLineMax = 4096;

// Takes the next line out of what the socket gave: LF ends it, a CR before the
// LF goes with it. False while no whole line is there.
bool TakeControlLine(std::string& buffer, std::string& line);

// The words of a line, split at white space.
std::vector<std::string> ControlWords(const std::string& line);

// Two hex digits a byte ("0a1B..."); false for an odd count or another character.
bool ParseHexBytes(const std::string& hex, std::vector<unsigned char>& out);

}  // namespace hostapi
