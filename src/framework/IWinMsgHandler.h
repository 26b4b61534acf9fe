// A handler of one message number on a message thread.
#pragma once

#include <win/win.h>

class IWinMsgHandler
{
public:
    explicit IWinMsgHandler(DWORD msgId = 0) : dwMsgId(msgId) {}
    virtual ~IWinMsgHandler() = default;
    virtual int HandleMsg(MSG* pMsg) = 0;

    // The number under which a handler map files this handler.
    DWORD dwMsgId;
};
