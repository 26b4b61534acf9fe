/*
 * Defaults that do no work: InitInstance returns 0, which ends the thread before Run.
 */
#include "framework/BaseThread.h"

BOOL CBaseThread::InitInstance()
{
    return 0;
}

int CBaseThread::Run()
{
    return 0;
}
