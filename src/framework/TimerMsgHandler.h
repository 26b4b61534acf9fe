// Whole-second timers of a message thread. Each WM_TIMER on the thread is one
// tick; a timer fires as an event packet whose id is the timer id, posted to
// the ticking thread itself.
#pragma once

#include "framework/IWinMsgHandler.h"
#include "framework/SyncObj.h"

#include <map>
#include <memory>

class CTimerMsgHandler : public IWinMsgHandler
{
public:
    struct CTimerInfo
    {
        DWORD dwTimerId;
        DWORD dwPeriod;  // seconds; 0 and 1 both fire on every tick
        DWORD dwCount;   // ticks since the last firing
    };

    CTimerMsgHandler();
    ~CTimerMsgHandler() override;

    // A new id starts with a count of 0; an id already present only has its
    // count restarted and keeps its first period.
    void AddTimer(DWORD id, DWORD seconds);
    void RemoveTimer(DWORD id);

    int HandleMsg(MSG* pMsg) override;

private:
    CSyncObj m_lock;
    std::map<DWORD, std::unique_ptr<CTimerInfo>> m_timers;
};
