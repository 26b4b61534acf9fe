// What a helper program of the tests prints, run through the shell, without the blanks and
// line ends it ends with; "popen failed" when it could not be started.
#pragma once

#include <cstdio>
#include <string>

namespace nkdm_test {

inline std::string CommandOutput(const std::string& command)
{
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr)
        return "popen failed";
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr)
        out += buf;
    ::pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

}  // namespace nkdm_test
