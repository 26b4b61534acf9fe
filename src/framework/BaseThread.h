// Base of worker threads that bring their own InitInstance and Run.
#pragma once

#include <win/win.h>

class CBaseThread : public CWinThread
{
public:
    CBaseThread() = default;
    ~CBaseThread() override = default;

    BOOL InitInstance() override;
    int Run() override;
};
