// Base of the device services: its own message thread, registration with the
// device library for five event groups, events re-queued to the service
// thread as packets, and whole-second timers that arrive as packets too.
#pragma once

#include "framework/ILazyInitObject.h"
#include "framework/MsgHandlerMgr.h"
#include "framework/MsgThread.h"
#include "framework/QVMsg.h"
#include "framework/QVMsgAdapter.h"
#include "framework/TimerMsgHandler.h"

#include <HostAPI.h>
#include <win/win.h>

// One row of a service's event table; the table ends with a row {0, nullptr}.
template <class T>
struct QVServiceEvent
{
    DWORD dwMsgId;
    int (T::*pfnHandler)(const BYTE* pData, DWORD dwLen);
};

class QVServiceBase : public CQVMsgAdapter, public ILazyInitObject, public IRZNotify
{
public:
    QVServiceBase();
    ~QVServiceBase() override;

    // Starts the service thread, then registers with the library: the thread
    // has its queue before the first event can come.
    int LazyInit() override;
    // Waits for the thread's end, then unregisters.
    void LazyUninit() override;

    // Library threads: copies the event into a packet for the service thread.
    void OnRZNotify(uint32_t dwIgnored, uint32_t dwEventId, const unsigned char* pData,
                    uint32_t dwLength) override;

    // Queues a packet to the service thread; any thread may call it.
    BOOL PostQVMsg(DWORD id, const BYTE* pData, DWORD dwLen);
    static BOOL PostQVMsgToWnd(HWND hWnd, DWORD id, const BYTE* pData, DWORD dwLen);

    void SetTimer(DWORD id, DWORD seconds);
    void KillTimer(DWORD id);

    // Length of one timer second in milliseconds (1000 in the program; tests
    // run faster, or with 0 tick the thread themselves). Before LazyInit.
    void SetTickPeriod(UINT milliseconds) { m_msgThread.SetTickPeriod(milliseconds); }

protected:
    void RegisterObservers(IRZNotify* pObserver);
    void UnRegisterObservers(IRZNotify* pObserver);

    // Searches the table from its first row; the first row with the packet's
    // id handles it. No match: 0, and the packet is dropped.
    template <class T>
    int DispatchEvent(T* pService, const QVServiceEvent<T>* pTable, const QVMsg* pMsg)
    {
        for (const QVServiceEvent<T>* row = pTable; row->dwMsgId != 0 || row->pfnHandler != nullptr; ++row) {
            if (row->pfnHandler != nullptr && row->dwMsgId == pMsg->dwMsgId)
                return (pService->*(row->pfnHandler))(pMsg->GetData(), pMsg->dwLen);
        }
        return 0;
    }

    CMsgHandlerMgr m_handlerMgr;
    CTimerMsgHandler m_timerHandler;
    CMsgThread m_msgThread;
};
