/*
 * Picks the per-user directory for the control sockets, first under the runtime directory and then
 * under /tmp, and builds the socket's file name.
 */
#include "ControlPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace hostapi {

namespace {

bool SafeDir(const std::string& path, bool create) {
    struct stat st;
    // lstat does not follow a symbolic link, so a link in this place fails the S_ISDIR test below.
    if (lstat(path.c_str(), &st) != 0) {
        if (!create || errno != ENOENT) return false;
        // EEXIST is no failure: another process may have just made the directory, and the second
        // lstat decides.
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (lstat(path.c_str(), &st) != 0) return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string ControlDir(bool create) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] == '/') {
        std::string dir = std::string(xdg) + "/nkdm";
        if (SafeDir(dir, create)) return dir;
    }
    std::string dir = "/tmp/nkdm-" + std::to_string(getuid());
    return SafeDir(dir, create) ? dir : std::string();
}

std::string ControlSocketPath(const std::string& dir, long pid) {
    return dir + "/hostapi-" + std::to_string(pid) + ".sock";
}

}  // namespace hostapi
