// A message thread with a timer handler and a packet recorder, for tests.
// Flush() returns once everything queued before it, and every packet those
// messages posted in turn, has been handled.
#pragma once

#include "framework/Messages.h"
#include "framework/MsgHandlerMgr.h"
#include "framework/MsgThread.h"
#include "framework/QVMsg.h"
#include "framework/QVMsgAdapter.h"
#include "framework/TimerMsgHandler.h"

#include <win/win.h>

#include <functional>
#include <future>
#include <mutex>
#include <vector>

class ThreadProbe : public CQVMsgAdapter
{
public:
    static constexpr DWORD FLUSH_1 = 0xF1F1F1F1;
    static constexpr DWORD FLUSH_2 = 0xF2F2F2F2;

    explicit ThreadProbe(UINT tickMs = 0) : m_thread(&m_mgr)
    {
        m_mgr.AddHandler(this);
        m_mgr.AddHandler(&m_timers);
        m_thread.SetTickPeriod(tickMs);
    }
    ~ThreadProbe() override { m_thread.Stop(); }

    BOOL Start() { return m_thread.Start(); }
    DWORD ThreadId() const { return m_thread.GetThreadId(); }
    CTimerMsgHandler& Timers() { return m_timers; }
    CMsgHandlerMgr& Mgr() { return m_mgr; }
    CMsgThread& Thread() { return m_thread; }

    void PostTicks(int n, WPARAM id = CMsgThread::ID_TIMER_TICK)
    {
        for (int i = 0; i < n; ++i)
            ::PostThreadMessage(ThreadId(), WM_TIMER, id, 0);
    }
    void PostPacket(DWORD id)
    {
        QVMsg* p = QVMsg::Create(id, nullptr, 0);
        if (!QVMsg::PostToThread(p, ThreadId()))
            QVMsg::Free(p);
    }
    void Flush()
    {
        std::promise<void> done;
        auto f = done.get_future();
        {
            std::lock_guard<std::mutex> g(m_mx);
            m_flushDone = &done;
        }
        PostPacket(FLUSH_1);
        f.wait();
    }
    std::vector<DWORD> Ids()
    {
        std::lock_guard<std::mutex> g(m_mx);
        return m_ids;
    }

    // Runs on the probe thread for each recorded packet.
    std::function<void(DWORD)> onPacket;

    int OnQVMsg(QVMsg* pMsg) override
    {
        if (pMsg->dwMsgId == FLUSH_1) {
            // Queued behind every packet the earlier messages posted.
            PostPacket(FLUSH_2);
            return 0;
        }
        if (pMsg->dwMsgId == FLUSH_2) {
            std::lock_guard<std::mutex> g(m_mx);
            m_flushDone->set_value();
            return 0;
        }
        {
            std::lock_guard<std::mutex> g(m_mx);
            m_ids.push_back(pMsg->dwMsgId);
        }
        if (onPacket)
            onPacket(pMsg->dwMsgId);
        return 0;
    }

private:
    CMsgHandlerMgr m_mgr;
    CTimerMsgHandler m_timers;
    CMsgThread m_thread;
    std::mutex m_mx;
    std::vector<DWORD> m_ids;
    std::promise<void>* m_flushDone = nullptr;
};
