// A fresh folder for a test's scratch files (a database syncs every change, so it lies on a
// memory file system where the machine has one). Empty when none could be made.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace nkdm_test {

inline std::string MakeScratchFolder(const std::string& prefix)
{
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path(ec);
    std::string tmpl = (base / (prefix + "-XXXXXX")).string();
    return ::mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
}

}  // namespace nkdm_test
