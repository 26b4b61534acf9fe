// SHA-256, for keeping the card's PIN and PUK only as salted hashes.
#pragma once

#include <string>

namespace hostapi {

std::string Sha256Hex(const std::string& data);

}  // namespace hostapi
