/*
 * Pins down the packet block and who owns it on its way through a message queue. Create copies the
 * data behind a 12-byte header, a failed post leaves the packet with the sender, and a successful
 * one hands the pointer to the receiver in lParam. The adapter test covers the last step, where
 * the handler sees the packet and the adapter frees it.
 */
#include "framework/Messages.h"
#include "framework/QVMsg.h"
#include "framework/QVMsgAdapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(QVMsg, CreateCopiesIdLengthAndData)
{
    struct Case { DWORD id; std::vector<BYTE> data; bool nullData; };
    const Case cases[] = {
        {50054, {}, true},            // no data: the block is the 12-byte header
        {50054, {2}, false},
        {50051, {0x4b, 0x00, 80}, false},
    };
    for (const Case& c : cases) {
        QVMsg* p = QVMsg::Create(c.id, c.nullData ? nullptr : c.data.data(), static_cast<DWORD>(c.data.size()));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->dwMsgId, c.id);
        EXPECT_EQ(p->dwLen, c.data.size());
        EXPECT_EQ(p->GetData(), reinterpret_cast<BYTE*>(p) + 12);
        // The zero byte inside {0x4b, 0x00, 80} shows that the copy goes by length, not by a
        // terminator.
        EXPECT_EQ(std::vector<BYTE>(p->GetData(), p->GetData() + p->dwLen), c.data);
        QVMsg::Free(p);
    }
}

TEST(QVMsg, PostToGoneWindowFailsAndLeavesPacketWithSender)
{
    WINDOWOBJECTDESC desc{};
    HWND hWnd = CreateWindowObject(&desc);
    ASSERT_NE(hWnd, nullptr);
    DestroyWindow(hWnd);
    QVMsg* p = QVMsg::Create(1, nullptr, 0);
    EXPECT_FALSE(QVMsg::PostToWnd(p, hWnd));
    QVMsg::Free(p);   // still ours
}

TEST(QVMsg, PostToThreadCarriesThePacketInLParam)
{
    QVMsg* p = QVMsg::Create(7, nullptr, 0);
    // Posting to the current thread lets the test pick the message up from its own queue below.
    ASSERT_TRUE(QVMsg::PostToThread(p, GetCurrentThreadId()));
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QVMSG, WM_QVMSG, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(reinterpret_cast<QVMsg*>(msg.lParam), p);
    QVMsg::Free(p);
}

namespace {
struct ResultAdapter : CQVMsgAdapter {
    DWORD seen = 0;
    // Copies the id out, because the packet is gone once HandleMsg returns.
    int OnQVMsg(QVMsg* pMsg) override { seen = pMsg->dwMsgId; return 42; }
};
}  // namespace

TEST(QVMsgAdapter, HandsThePacketOnAndReturnsItsResult)
{
    ResultAdapter a;
    EXPECT_EQ(a.dwMsgId, static_cast<DWORD>(WM_QVMSG));
    MSG msg{};
    msg.message = WM_QVMSG;
    msg.lParam = reinterpret_cast<LPARAM>(QVMsg::Create(9, nullptr, 0));
    EXPECT_EQ(a.HandleMsg(&msg), 42);   // the adapter frees the packet
    EXPECT_EQ(a.seen, 9u);
}
