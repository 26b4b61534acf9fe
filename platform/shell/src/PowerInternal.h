// Shared by the power files of the shell layer.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include <win/module.h>

namespace shell::detail {

void Log(const char* text);
using nkdm::FindOnPath;
bool HasSessionManager();
// Starts argv (argv[0] a full path) with stdin and stdout as given (-1: /dev/null).
pid_t Spawn(const std::vector<std::string>& argv, int stdinFd, int stdoutFd);
// Watches the login manager for sleep and wake once windows listen; no-op without one.
void StartSleepWatch();

}  // namespace shell::detail
