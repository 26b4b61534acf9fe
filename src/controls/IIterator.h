// Steps of a job that a progress thread runs one at a time.
#pragma once

#include <win/win.h>

class IIterator {
public:
    virtual ~IIterator() = default;
    // Positions on the first step; FALSE when there is nothing to do.
    virtual BOOL First() = 0;
    // Finishes the run: releases what the job holds and reports. Runs once,
    // also after a stop request or a failed step.
    virtual void End() = 0;
    virtual BOOL IsDone() = 0;
    virtual void Next() = 0;
    // Percentage reached after the current step.
    virtual int Progress() = 0;
};
