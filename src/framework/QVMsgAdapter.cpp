/*
 * Unpacks the packet from lParam and frees it once OnQVMsg returns, so a handler must copy what it
 * wants to keep.
 */
#include "framework/QVMsgAdapter.h"

#include "framework/Messages.h"
#include "framework/QVMsg.h"

CQVMsgAdapter::CQVMsgAdapter() : IWinMsgHandler(WM_QVMSG) {}

int CQVMsgAdapter::HandleMsg(MSG* pMsg)
{
    auto* packet = reinterpret_cast<QVMsg*>(pMsg->lParam);
    if (packet == nullptr)
        return 0;
    const int result = OnQVMsg(packet);
    QVMsg::Free(packet);
    return result;
}
