// The thread a device service runs on: takes every message from its queue and
// hands it to the service's handler map, with a one-second tick for the
// service's timers.
#pragma once

#include "framework/MsgHandlerMgr.h"

#include <win/win.h>

class CMsgThread : public CWinThread
{
public:
    // Requested id of the tick timer; the platform may give another, and every
    // WM_TIMER on the thread counts as a tick whatever its id.
    static constexpr UINT_PTR ID_TIMER_TICK = 4029;
    static constexpr UINT DEFAULT_TICK_MS = 1000;
    // Stop gives up waiting after this long, so a handler stuck in a device call
    // cannot hang the program's shutdown.
    static constexpr DWORD STOP_TIMEOUT_MS = 10000;

    explicit CMsgThread(CMsgHandlerMgr* pHandlerMgr);
    ~CMsgThread() override;

    // Length of one tick, that is of one timer second. 0 starts no tick timer:
    // then only WM_TIMER messages posted to the thread tick. Takes effect at
    // the next Start.
    void SetTickPeriod(UINT milliseconds) { m_nTickMs = milliseconds; }
    UINT GetTickPeriod() const { return m_nTickMs; }
    void SetStopTimeout(DWORD milliseconds) { m_dwStopTimeoutMs = milliseconds; }

    // The thread and its queue exist when Start returns TRUE.
    BOOL Start();
    // Posts WM_QUIT and waits for the thread's end (bounded, logged when the
    // bound is hit). Returns at once when the thread is not running.
    void Stop();
    BOOL IsRunning() const { return m_hThread != nullptr; }
    DWORD GetThreadId() const { return m_nThreadID; }

    BOOL InitInstance() override;
    int Run() override;
    int ExitInstance() override;

private:
    void FreeLeftPackets();

    CMsgHandlerMgr* m_pHandlerMgr;   // not owned
    UINT m_nTickMs = DEFAULT_TICK_MS;
    DWORD m_dwStopTimeoutMs = STOP_TIMEOUT_MS;
};
