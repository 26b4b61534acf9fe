// Routes a message thread's messages to one handler per message number.
// Changed only while its thread is not running, so it has no lock.
#pragma once

#include "framework/IWinMsgHandler.h"

#include <map>

class CMsgHandlerMgr
{
public:
    // Files the handler under its dwMsgId, replacing any handler there.
    void AddHandler(IWinMsgHandler* pHandler);
    // Removes whatever is filed under the handler's dwMsgId.
    void RemoveHandler(IWinMsgHandler* pHandler);
    // 0 when no handler is filed under the message's number.
    int DispatchMsg(MSG* pMsg);
    BOOL HasHandler(DWORD msgId) const;

private:
    std::map<DWORD, IWinMsgHandler*> m_handlers;
};
