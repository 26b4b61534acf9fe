// Turns WM_QVMSG into OnQVMsg calls and frees each packet afterwards.
#pragma once

#include "framework/IQVMsgHandler.h"
#include "framework/IWinMsgHandler.h"

class CQVMsgAdapter : public IWinMsgHandler, public IQVMsgHandler
{
public:
    CQVMsgAdapter();
    int HandleMsg(MSG* pMsg) override;
};
