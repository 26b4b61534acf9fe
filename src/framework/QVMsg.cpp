/*
 * Builds event packets with malloc, releases them with free, and carries their address through a
 * window's or a thread's queue in lParam.
 */
#include "framework/QVMsg.h"

#include "framework/Messages.h"

#include <cstdlib>
#include <cstring>

QVMsg* QVMsg::Create(DWORD id, const BYTE* data, DWORD len)
{
    // One block holds header and data: 5 data bytes take 17, with the data at offset 12.
    auto* packet = static_cast<QVMsg*>(std::malloc(sizeof(QVMsg) + len));
    if (packet == nullptr)
        return nullptr;
    packet->dwMsgId = id;
    packet->dwLen = len;
    // Bytes without a source are zeroed, so a receiver reading dwLen bytes finds no uninitialised
    // memory.
    if (len != 0 && data != nullptr)
        std::memcpy(packet->GetData(), data, len);
    else if (len != 0)
        std::memset(packet->GetData(), 0, len);
    return packet;
}

void QVMsg::Free(QVMsg* packet)
{
    std::free(packet);
}

BOOL QVMsg::PostToWnd(QVMsg* packet, HWND hWnd)
{
    if (packet == nullptr)
        return FALSE;
    return ::PostMessage(hWnd, WM_QVMSG, 0, reinterpret_cast<LPARAM>(packet)) ? TRUE : FALSE;
}

void QVMsg::FreePending(HWND hWnd)
{
    MSG msg{};
    while (hWnd != nullptr && ::PeekMessage(&msg, hWnd, WM_QVMSG, WM_QVMSG, PM_REMOVE))
        Free(reinterpret_cast<QVMsg*>(msg.lParam));
}

BOOL QVMsg::PostToThread(QVMsg* packet, DWORD threadId)
{
    if (packet == nullptr)
        return FALSE;
    return ::PostThreadMessage(threadId, WM_QVMSG, 0, reinterpret_cast<LPARAM>(packet)) ? TRUE : FALSE;
}
