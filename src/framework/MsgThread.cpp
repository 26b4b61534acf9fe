/*
 * Runs a message loop on its own thread, begun by Start and ended by the WM_QUIT that Stop posts.
 * A message goes to the handler map if a handler is filed for its number; packets that nobody
 * takes, or that are left at the end, are freed here.
 */
#include "framework/MsgThread.h"

#include "framework/Messages.h"
#include "framework/QVMsg.h"
#include "util/WriteLog.h"

CMsgThread::CMsgThread(CMsgHandlerMgr* pHandlerMgr) : m_pHandlerMgr(pHandlerMgr)
{
    // The object must outlast its thread, because Stop still needs the handle to wait on and
    // close.
    m_bAutoDelete = FALSE;
}

CMsgThread::~CMsgThread() = default;

BOOL CMsgThread::Start()
{
    if (m_hThread != nullptr)
        return TRUE;
    m_bAutoDelete = FALSE;
    return CreateThread();
}

void CMsgThread::Stop()
{
    if (m_hThread == nullptr)
        return;
    ::PostThreadMessage(m_nThreadID, WM_QUIT, 0, 0);
    if (::WaitForSingleObject(m_hThread, m_dwStopTimeoutMs) != WAIT_OBJECT_0) {
        // The thread keeps running on its own; the handle stays with it.
        CString text(L"CMsgThread::Stop : the thread did not end in time, not waiting longer.");
        WriteLog(0, 4, &text, __FILE__, __LINE__, static_cast<long>(m_nThreadID),
                 static_cast<long>(m_dwStopTimeoutMs));
        // With the handle kept, IsRunning stays TRUE and a later Start creates no second thread.
        return;
    }
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
}

BOOL CMsgThread::InitInstance()
{
    return TRUE;
}

int CMsgThread::Run()
{
    if (m_nTickMs != 0)
        ::SetTimer(nullptr, ID_TIMER_TICK, m_nTickMs, nullptr);

    MSG msg{};
    for (;;) {
        // The queue is emptied before waiting, since WaitMessage does not return for messages that
        // an earlier peek has already seen and left.
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                FreeLeftPackets();
                ExitInstance();
                return 0;
            }
            if (m_pHandlerMgr != nullptr && m_pHandlerMgr->HasHandler(msg.message)) {
                m_pHandlerMgr->DispatchMsg(&msg);
            } else if (msg.message == WM_QVMSG) {
                // Nobody takes packets here; the packet is still ours to free.
                QVMsg::Free(reinterpret_cast<QVMsg*>(msg.lParam));
            }
        }
        ::WaitMessage();
    }
}

int CMsgThread::ExitInstance()
{
    return 0;
}

// Packets queued behind WM_QUIT will never be handled.
void CMsgThread::FreeLeftPackets()
{
    MSG msg{};
    while (::PeekMessage(&msg, nullptr, WM_QVMSG, WM_QVMSG, PM_REMOVE))
        QVMsg::Free(reinterpret_cast<QVMsg*>(msg.lParam));
}
