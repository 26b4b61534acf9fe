// A receiver of event packets.
#pragma once

struct QVMsg;

class IQVMsgHandler
{
public:
    virtual ~IQVMsgHandler() = default;
    virtual int OnQVMsg(QVMsg* pMsg) = 0;
};
