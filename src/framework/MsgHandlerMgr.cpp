/*
 * Maps message numbers to handlers it does not own, so a handler has to outlive its entry.
 */
#include "framework/MsgHandlerMgr.h"

void CMsgHandlerMgr::AddHandler(IWinMsgHandler* pHandler)
{
    if (pHandler != nullptr)
        m_handlers[pHandler->dwMsgId] = pHandler;
}

void CMsgHandlerMgr::RemoveHandler(IWinMsgHandler* pHandler)
{
    if (pHandler != nullptr)
        m_handlers.erase(pHandler->dwMsgId);
}

int CMsgHandlerMgr::DispatchMsg(MSG* pMsg)
{
    // A handler may return 0 as well; HasHandler tells the two cases apart.
    auto it = m_handlers.find(static_cast<DWORD>(pMsg->message));
    if (it == m_handlers.end())
        return 0;
    return it->second->HandleMsg(pMsg);
}

BOOL CMsgHandlerMgr::HasHandler(DWORD msgId) const
{
    return m_handlers.count(msgId) != 0 ? TRUE : FALSE;
}
