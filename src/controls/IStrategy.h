// The work of one step of a progress job.
#pragma once

#include <win/win.h>

class IStrategy {
public:
    virtual ~IStrategy() = default;
    // Performs the current step: 0 goes on, any other value ends the run.
    virtual int Execute() = 0;
};
