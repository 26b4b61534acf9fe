// Event packet: one heap block of a 12-byte header and the event's data.
// It travels as the lParam of WM_QVMSG; whoever takes the message from its
// queue owns the packet and frees it after handling.
#pragma once

#include <win/win.h>

#pragma pack(push, 1)
struct QVMsg
{
    DWORD dwMsgId;     // device event id, timer id or request id
    DWORD dwReserved;  // never set, never read
    DWORD dwLen;       // number of data bytes after the header

    BYTE* GetData() { return reinterpret_cast<BYTE*>(this + 1); }
    const BYTE* GetData() const { return reinterpret_cast<const BYTE*>(this + 1); }

    // Allocates 12 + len bytes and copies len bytes of data (data may be NULL
    // when len is 0). Returns NULL when the allocation fails.
    static QVMsg* Create(DWORD id, const BYTE* data, DWORD len);
    static void Free(QVMsg* packet);

    // Post WM_QVMSG carrying the packet. On TRUE the receiver owns it; on
    // FALSE it is still the caller's, who must free it.
    static BOOL PostToWnd(QVMsg* packet, HWND hWnd);
    static BOOL PostToThread(QVMsg* packet, DWORD threadId);
    // Frees the packets still queued for a window that goes away (call on its thread, once
    // nothing posts to it any more): a destroyed window's messages are dropped unread.
    static void FreePending(HWND hWnd);
};
#pragma pack(pop)

static_assert(sizeof(QVMsg) == 12, "the packet header is 12 bytes");
