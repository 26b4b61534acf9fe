/*
 * Compares two window lists: CWndObsvMgr, which sends a message to its windows, and CWndSubject,
 * which posts it. The windows share one procedure that counts WM_CHANGE per handle, so a test
 * attaches windows, notifies, pumps the queue for the posts and reads the counts. The last test
 * moves the receiver to another thread to show that a list may be changed while a notification is
 * under way.
 */
#include "framework/WndObsvMgr.h"
#include "framework/WndSubject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_CHANGE = WM_USER + 3000;

// Guards the counts, since the last test receives on one thread and reads on another.
std::mutex g_mx;
std::map<HWND, int> g_received;   // WM_CHANGE count per window
std::function<void(HWND)> g_onChange;

LRESULT CALLBACK RecordProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CHANGE) {
        {
            std::lock_guard<std::mutex> g(g_mx);
            ++g_received[hWnd];
        }
        // Runs after the lock is released, so the callback is free to call Received or anything
        // else that takes g_mx.
        if (g_onChange)
            g_onChange(hWnd);
        return 1;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

HWND MakeWindow()
{
    WINDOWOBJECTDESC desc{};
    desc.proc = RecordProc;
    return CreateWindowObject(&desc);
}

int Received(HWND hWnd)
{
    std::lock_guard<std::mutex> g(g_mx);
    auto it = g_received.find(hWnd);
    return it == g_received.end() ? 0 : it->second;
}

// Delivers what was posted to windows of the calling thread; until this runs, posts from
// CWndSubject are not counted.
void PumpPosted()
{
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

class WndLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> g(g_mx);
        g_received.clear();
        g_onChange = nullptr;
    }
    void TearDown() override { g_onChange = nullptr; }
};

}  // namespace

TEST_F(WndLists, AttachAndDetachDecideWhoHears)
{
    struct Case {
        const char* name;
        std::vector<int> attach;   // window numbers, in order
        std::vector<int> detach;   // CWndSubject only
        int obsvA, obsvB;          // sends each window gets from CWndObsvMgr
        int subjA, subjB;          // posts each window gets from CWndSubject
    };
    // CWndObsvMgr keeps duplicates and CWndSubject does not: attaching window 0 twice gives 2
    // sends but 1 post. For the same reason a single Detach after two attaches leaves window 0
    // with no posts.
    const Case cases[] = {
        {"empty", {}, {}, 0, 0, 0, 0},
        {"once each", {0, 1}, {}, 1, 1, 1, 1},
        {"twice", {0, 0}, {}, 2, 0, 1, 0},
        {"twice then detach", {0, 0, 1}, {0}, 2, 1, 0, 1},
        {"detach absent", {1}, {0}, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        HWND w[2] = {MakeWindow(), MakeWindow()};
        CWndObsvMgr obsv;
        CWndSubject subj;
        for (int i : c.attach) {
            obsv.Attach(w[i]);
            subj.Attach(w[i]);
        }
        for (int i : c.detach)
            subj.Detach(w[i]);
        // Sends have arrived when Notify returns, so they are checked before the posts begin; the
        // later checks subtract them from the shared counter.
        obsv.Notify(WM_CHANGE, 0, 0);
        EXPECT_EQ(Received(w[0]), c.obsvA) << c.name;
        EXPECT_EQ(Received(w[1]), c.obsvB) << c.name;
        subj.Notify(WM_CHANGE, 0, 0);
        PumpPosted();
        EXPECT_EQ(Received(w[0]) - c.obsvA, c.subjA) << c.name;
        EXPECT_EQ(Received(w[1]) - c.obsvB, c.subjB) << c.name;
        DestroyWindow(w[0]);
        DestroyWindow(w[1]);
    }
}

TEST_F(WndLists, DestroyedWindowDoesNotStopDeliveryToOthers)
{
    HWND a = MakeWindow(), gone = MakeWindow(), b = MakeWindow();
    CWndObsvMgr obsv;
    CWndSubject subj;
    for (HWND h : {a, gone, b}) {
        obsv.Attach(h);
        subj.Attach(h);
    }
    DestroyWindow(gone);
    obsv.Notify(WM_CHANGE, 0, 0);
    subj.Notify(WM_CHANGE, 0, 0);
    PumpPosted();
    // One send plus one post.
    EXPECT_EQ(Received(a), 2);
    EXPECT_EQ(Received(b), 2);
    EXPECT_EQ(Received(gone), 0);
    DestroyWindow(a);
    DestroyWindow(b);
}

// A receiver on another thread that touches the list while handling the send
// must not deadlock with the sender: the list lock is not held across sends.
TEST_F(WndLists, ReceiverOnAnotherThreadMayAttachDuringNotify)
{
    CWndObsvMgr obsv;
    std::promise<HWND> made;
    std::promise<void> quit;
    // The window belongs to the thread that creates it, so this thread must keep pumping for a
    // send from elsewhere to be handled. It must also destroy the window itself.
    std::thread owner([&] {
        HWND h = MakeWindow();
        made.set_value(h);
        auto q = quit.get_future();
        while (q.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            MSG msg{};
            // With no handles to wait for, WAIT_OBJECT_0 means that input has arrived. The 10 ms
            // timeout brings the loop back to check quit.
            if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0)
                while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessage(&msg);
        }
        DestroyWindow(h);
    });
    HWND remote = made.get_future().get();
    HWND local = MakeWindow();
    g_onChange = [&](HWND h) {
        if (h == remote)
            obsv.Attach(local);
    };
    obsv.Attach(remote);
    // Notify runs on a third thread, so a deadlock shows up as a ten-second timeout here instead
    // of hanging the test.
    auto notified = std::async(std::launch::async, [&] { obsv.Notify(WM_CHANGE, 0, 0); });
    const bool done = notified.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(done) << "Notify deadlocked with its receiver";
    EXPECT_EQ(Received(remote), 1);
    quit.set_value();
    owner.join();
    // A future from std::async waits for its task when destroyed, so leaving the test normally
    // would hang.
    if (!done)
        std::abort();   // the notifying thread is stuck for good
    DestroyWindow(local);
}
