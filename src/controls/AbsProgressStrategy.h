// Base of the jobs a CProgressThread runs: the steps and the work of each.
// The thread that runs a job deletes it through this class.
#pragma once

#include "controls/IIterator.h"
#include "controls/IStrategy.h"

class CAbsProgressStrategy : public IIterator, public IStrategy {
public:
    CAbsProgressStrategy() = default;
    ~CAbsProgressStrategy() override = default;
    CAbsProgressStrategy(const CAbsProgressStrategy&) = delete;
    CAbsProgressStrategy& operator=(const CAbsProgressStrategy&) = delete;
};
