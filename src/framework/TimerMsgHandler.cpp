/*
 * Counts WM_TIMER ticks for each timer and posts a packet for those that are due. The due ids are
 * gathered under the lock; posting follows after its release.
 */
#include "framework/TimerMsgHandler.h"

#include "framework/IQSyncObject.h"
#include "framework/QVMsg.h"

#include <vector>

CTimerMsgHandler::CTimerMsgHandler() : IWinMsgHandler(WM_TIMER) {}

CTimerMsgHandler::~CTimerMsgHandler() = default;

void CTimerMsgHandler::AddTimer(DWORD id, DWORD seconds)
{
    CIQSyncObject guard(m_lock);
    auto it = m_timers.find(id);
    if (it != m_timers.end()) {
        it->second->dwCount = 0;
        return;
    }
    m_timers.emplace(id, std::make_unique<CTimerInfo>(CTimerInfo{id, seconds, 0}));
}

void CTimerMsgHandler::RemoveTimer(DWORD id)
{
    CIQSyncObject guard(m_lock);
    m_timers.erase(id);
}

int CTimerMsgHandler::HandleMsg(MSG* /*pMsg*/)
{
    std::vector<DWORD> due;
    {
        CIQSyncObject guard(m_lock);
        for (auto& [id, info] : m_timers) {
            ++info->dwCount;
            // With a period of 3 the count runs 1, 2, 3 and the timer fires on the third tick.
            if (info->dwCount >= info->dwPeriod) {
                due.push_back(id);
                info->dwCount = 0;
            }
        }
    }
    // The packets are handled later on this same thread, in queue order.
    const DWORD self = ::GetCurrentThreadId();
    for (DWORD id : due) {
        QVMsg* packet = QVMsg::Create(id, nullptr, 0);
        // A packet that cannot be posted is lost for this round, as the count has already
        // restarted.
        if (packet != nullptr && !QVMsg::PostToThread(packet, self))
            QVMsg::Free(packet);
    }
    return 0;
}
