// Where the control sockets live: a directory only this user can enter.
#pragma once

#include <string>

namespace hostapi {

// $XDG_RUNTIME_DIR/nkdm, else /tmp/nkdm-<uid>; created with mode 0700.
// Empty when it cannot be made safe (wrong owner or open permissions).
std::string ControlDir(bool create);
std::string ControlSocketPath(const std::string& dir, long pid);

}  // namespace hostapi
