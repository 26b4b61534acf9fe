/*
 * Drives the message layer through its public calls and checks order, blocking, timers, wake
 * hooks, quit and thread start. The usual shape is an owner thread that creates a window, stores
 * its HWND in a captured local and then sets an event. The test thread waits for that event before
 * it reads the handle, then posts or sends. Results collected in captured locals are compared
 * after Join, when the owner can no longer write them. Tests that take messages from the test
 * thread's own queue start with Flush, because gtest runs them one after another on the same
 * thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include <win/win.h>

#include "QueueUtil.h"

namespace {

// Values from WM_USER up cannot collide with system messages such as WM_TIMER, so handlers can
// pick out test traffic by number. Tests also derive kC + 10 and kA + 100 from these.
const UINT kA = WM_USER + 1, kB = WM_USER + 2, kC = WM_USER + 3;

// Empties the current thread's queue (between tests on the test thread).
void Flush() {
    // Messages are dropped without being dispatched. A running timer stays set, so a test that
    // starts one on this thread has to kill it itself.
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {}
}

// The owner is held on go until three posts, one send and a due timer are all waiting. The order
// it then sees comes from the queue's priorities, since the send arrives after the posts and is
// still handled first.
TEST(PlatformWinQueue, SentComeBeforePostedAndTimersLast) {
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::vector<UINT> seen;
    HWND wnd = nullptr;
    LayerThread owner([&] {
        FnWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            // Other window messages are left out, so that seen can be compared with an exact list.
            if (m >= WM_USER || m == WM_TIMER) seen.push_back(m);
            return m == kC + 10 ? 77 : DefWindowProc(h, m, wp, lp);
        });
        wnd = w.hwnd;
        // The loop after go waits until GetNextTimerDelay reports 0, so the timer is already due
        // at the first peek. It comes last by priority and not because its time was still to come.
        SetTimer(w.hwnd, 1, 10, nullptr);
        SetEvent(ready);
        WaitForSingleObject(go, INFINITE);
        while (GetNextTimerDelay() != 0) Sleep(1);
        MSG m;
        // PeekMessage runs the sent message itself by calling the window procedure and does not
        // return it in m. The loop stops at the first WM_TIMER because the 10 ms timer repeats and
        // could add a second entry to seen.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&m);
            if (m.message == WM_TIMER) break;
        }
    });
    WaitForSingleObject(ready, INFINITE);
    ASSERT_TRUE(PostMessage(wnd, kA, 0, 0));
    ASSERT_TRUE(PostMessage(wnd, kB, 0, 0));
    ASSERT_TRUE(PostMessage(wnd, kC, 0, 0));
    LRESULT sent = 0;
    // SendMessage blocks until the owner answers, so it needs a thread of its own. The poll for
    // QS_SENDMESSAGE below makes sure the send is waiting before go is set; otherwise the owner
    // could take the posts first.
    LayerThread sender([&] { sent = SendMessage(wnd, kC + 10, 0, 0); });
    while (!(GetThreadQueueStatus(owner.tid()) & QS_SENDMESSAGE)) Sleep(1);
    SetEvent(go);
    ASSERT_EQ(owner.Join(), WAIT_OBJECT_0);
    ASSERT_EQ(sender.Join(), WAIT_OBJECT_0);
    EXPECT_EQ(seen, (std::vector<UINT>{kC + 10, kA, kB, kC, WM_TIMER}));
    EXPECT_EQ(sent, 77);
    CloseHandle(ready);
    CloseHandle(go);
}

TEST(PlatformWinQueue, PeekHonoursRangesWindowsAndNoRemove) {
    Flush();
    // An empty function makes FnWindow::Proc fall back to DefWindowProc; these windows serve only
    // as targets and filters.
    FnWindow top(nullptr), other(nullptr);
    FnWindow child(nullptr, top.hwnd);
    PostThreadMessage(GetCurrentThreadId(), kA, 1, 0);
    PostMessage(other.hwnd, kB, 2, 0);
    PostMessage(child.hwnd, kC, 3, 0);
    MSG m;
    // The rows run in order on one queue holding kA for the thread, kB for other and kC for child.
    // The first four leave it untouched, so each starts from the same three messages. Then kC is
    // removed from the middle by its range, and kA and kB follow in posting order, which leaves
    // the queue empty for the check after the loop.
    struct Case {
        HWND filter;
        UINT lo, hi;
        UINT flags;
        UINT expected;
    } cases[] = {
        {nullptr, kB, kC, PM_NOREMOVE, kB},
        {nullptr, 0, 0, PM_NOREMOVE, kA},
        {top.hwnd, 0, 0, PM_NOREMOVE, kC},            // the window and its children
        {reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE, kA},   // thread messages only
        {nullptr, kC, kC, PM_REMOVE, kC},
        {nullptr, 0, 0, PM_REMOVE, kA},
        {nullptr, 0, 0, PM_REMOVE, kB},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(PeekMessage(&m, c.filter, c.lo, c.hi, c.flags));
        EXPECT_EQ(m.message, c.expected);
    }
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

// GetMessage returns FALSE for WM_QUIT and hands over the exit code in wParam. The final peek
// shows that one PostQuitMessage is reported once. A post made after the quit request is covered
// by DrainHandlesWhatWaitsAndReportsQuit.
TEST(PlatformWinQueue, QuitComesAfterPostedMessages) {
    Flush();
    PostThreadMessage(GetCurrentThreadId(), kA, 0, 0);
    PostQuitMessage(7);
    MSG m;
    EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, kA);
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST(PlatformWinQueue, PostsFailOnceTheTargetIsGone) {
    DWORD tid = 0;
    HWND wnd = nullptr;
    {
        LayerThread t([&] {
            // The window is made without FnWindow, whose destructor would destroy it on this
            // thread. Here the thread has to end while its window still exists.
            WINDOWOBJECTDESC d{};
            wnd = CreateWindowObject(&d);
        });
        // The id is copied out because t is destroyed at the end of the block. Its destructor
        // joins, so the thread has ended before the first post below.
        tid = t.tid();
    }
    EXPECT_FALSE(PostThreadMessage(tid, kA, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    EXPECT_FALSE(PostMessage(wnd, kA, 0, 0));   // its thread took it along
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(SendMessage(wnd, kA, 0, 0), 0);
    EXPECT_FALSE(PostThreadMessage(0x7FFFFFFF, kA, 0, 0));
}

TEST(PlatformWinQueue, StartedThreadHasItsQueueBeforeItRuns) {
    std::vector<UINT> got;
    // Both posts and the quit are made while the thread is suspended, so they succeed only if the
    // queue exists before the body has run a single line.
    LayerThread t(
        [&] {
            MSG m;
            while (GetMessage(&m, nullptr, 0, 0)) got.push_back(m.message);
        },
        CREATE_SUSPENDED);
    EXPECT_TRUE(PostThreadMessage(t.tid(), kA, 0, 0));
    EXPECT_TRUE(PostThreadMessage(t.tid(), kB, 0, 0));
    // Posted as an ordinary message, WM_QUIT still makes GetMessage return 0. The loop ends
    // without storing it, which is why got holds just kA and kB.
    EXPECT_TRUE(PostThreadMessage(t.tid(), WM_QUIT, 0, 0));
    ResumeThread(t.handle());
    ASSERT_EQ(t.Join(), WAIT_OBJECT_0);
    EXPECT_EQ(got, (std::vector<UINT>{kA, kB}));
}

// Two threads send to each other at the same moment, also with nested sends
// back into the waiting sender; neither may deadlock.
TEST(PlatformWinQueue, CrossThreadSendsBothWaysAtOnce) {
    const int kRounds = 300;
    // Each thread writes its own slot before it increments ready, and reads the other slot only
    // after ready has reached 2. The atomic counter therefore orders the handle's write before its
    // use.
    HWND wnd[2] = {};
    std::atomic<int> ready{0}, finished{0};
    // Manual reset, because both threads wait on it at the end. An auto-reset event would release
    // one and leave the other waiting.
    HANDLE allDone = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> wrong{0};
    auto body = [&](int me) {
        FnWindow w([&, me](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
            if (m == kA) return static_cast<LRESULT>(wp * 2);
            // The peer that gets this send is itself blocked in SendMessage, so it must serve
            // incoming sends while it waits. With wp 3 the nested kA returns 6 and this handler
            // answers 7.
            if (m == kB) return SendMessage(wnd[1 - me], kA, wp, 0) + 1;   // nested send back
            return 0;
        });
        wnd[me] = w.hwnd;
        ++ready;
        while (ready.load() < 2) Sleep(0);
        for (int i = 0; i < kRounds; ++i) {
            // Rounds 0, 3, 6 up to 297 take the nested path, 100 of 300; the other 200 are plain
            // sends. The expected reply is 2 * i, plus 1 when nested, for example 7 for i = 3 and
            // 8 for i = 4.
            UINT msg = (i % 3 == 0) ? kB : kA;
            LRESULT r = SendMessage(wnd[1 - me], msg, static_cast<WPARAM>(i), 0);
            LRESULT want = msg == kB ? 2 * i + 1 : 2 * i;
            if (r != want) ++wrong;
        }
        // Only the thread whose increment yields 2 sets the event. The one that finishes first
        // must stay in the loop below, since its window still has to answer the other's remaining
        // sends.
        if (++finished == 2) SetEvent(allDone);
        // Keep serving the other side until it is done too.
        while (MsgWaitForMultipleObjects(1, &allDone, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
            DispatchSentMessages();
    };
    LayerThread a([&] { body(0); }), b([&] { body(1); });
    ASSERT_EQ(a.Join(), WAIT_OBJECT_0);
    ASSERT_EQ(b.Join(), WAIT_OBJECT_0);
    EXPECT_EQ(wrong.load(), 0);
    CloseHandle(allDone);
}

TEST(PlatformWinQueue, SendTimesOutOnABusyThreadAndFailsWhenItEnds) {
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HWND wnd = nullptr;
    LayerThread busy([&] {
        // Created directly so that no destructor removes the window, which must still exist when
        // the thread ends.
        WINDOWOBJECTDESC d{};
        wnd = CreateWindowObject(&d);
        SetEvent(ready);
        WaitForSingleObject(release, INFINITE);   // takes no messages
        // Ends while a sender is still waiting.
        while (!HIWORD(GetQueueStatus(QS_SENDMESSAGE))) Sleep(1);
    });
    WaitForSingleObject(ready, INFINITE);
    // A start value other than 0, so that the check below proves the timed-out call stored 0.
    DWORD_PTR result = 99;
    EXPECT_EQ(SendMessageTimeout(wnd, kA, 0, 0, SMTO_NORMAL, 30, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 0u);
    // Once released, the owner polls until a send is pending and then ends without handling it.
    // The SendMessage below has no time limit, so it can return only because the end of the target
    // thread fails the send with 0.
    SetEvent(release);
    EXPECT_EQ(SendMessage(wnd, kA, 0, 0), 0);   // returns when the owner ends
    ASSERT_EQ(busy.Join(), WAIT_OBJECT_0);
    CloseHandle(ready);
    CloseHandle(release);
}

TEST(PlatformWinQueue, CopyDataIsCopiedForOtherThreads) {
    std::string received;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HWND wnd = nullptr;
    LayerThread owner([&] {
        FnWindow w([&](HWND, UINT m, WPARAM, LPARAM lp) -> LRESULT {
            if (m != WM_COPYDATA) return 0;
            auto* c = reinterpret_cast<COPYDATASTRUCT*>(lp);
            // The bytes are copied out by length, because lp is valid only during the handler and
            // the data contains zero bytes that would cut a C string short.
            received.assign(static_cast<char*>(c->lpData), c->cbData);
            // Ends the owner's GetMessage loop after this one message; the sender still gets
            // dwData, here 4, as its reply.
            PostQuitMessage(0);
            return static_cast<LRESULT>(c->dwData);
        });
        wnd = w.hwnd;
        SetEvent(ready);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    });
    WaitForSingleObject(ready, INFINITE);
    // The array is 9 bytes long: six letters, the embedded zero, the x and the closing zero. All
    // of them must arrive.
    char data[] = "record\0x";
    COPYDATASTRUCT c{4, sizeof data, data};
    EXPECT_EQ(SendMessage(wnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&c)), 4);
    ASSERT_EQ(owner.Join(), WAIT_OBJECT_0);
    EXPECT_EQ(received, std::string(data, sizeof data));
    CloseHandle(ready);
}

TEST(PlatformWinQueue, MissedTimerTicksMergeIntoOne) {
    Flush();
    FnWindow w(nullptr);
    ASSERT_EQ(SetTimer(w.hwnd, 5, 100, nullptr), 5u);
    // 650 ms lies midway between the sixth tick at 600 and the seventh at 700. That leaves about
    // 50 ms for the loop below to finish before another tick could be counted.
    Sleep(650);   // six periods pass unhandled
    MSG m;
    int timers = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_TIMER && m.hwnd == w.hwnd && m.wParam == 5) ++timers;
    EXPECT_EQ(timers, 1);
    // Taking the merged tick does not stop the timer; its next period is already running.
    EXPECT_GT(GetNextTimerDelay(), 0u);
    EXPECT_TRUE(KillTimer(w.hwnd, 5));
    EXPECT_FALSE(KillTimer(w.hwnd, 5));
    // INFINITE means that this thread has no timer left at all, so this check also depends on
    // other tests killing the timers they start here.
    EXPECT_EQ(GetNextTimerDelay(), INFINITE);
}

// Without a window the requested id is not used for a new timer: the same number is passed twice
// and two different ids come back. Passing an id that is already in use restarts that timer.
TEST(PlatformWinQueue, ThreadTimersGetIdsOfTheirOwn) {
    Flush();
    UINT_PTR a = SetTimer(nullptr, 4029, 10, nullptr);
    UINT_PTR b = SetTimer(nullptr, 4029, 10, nullptr);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(SetTimer(nullptr, a, 10, nullptr), a);   // restarts, same id
    while (GetNextTimerDelay() != 0) Sleep(1);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    // Both timers have the same period, so either may be reported first.
    EXPECT_TRUE(m.wParam == a || m.wParam == b);
    EXPECT_TRUE(KillTimer(nullptr, a));
    EXPECT_TRUE(KillTimer(nullptr, b));
    Flush();
}

TEST(PlatformWinQueue, TimerProcIsCalledByDispatch) {
    Flush();
    // A timer callback is a plain function pointer, so the lambda cannot capture and the counter
    // must be static. It is set to 0 separately because a static keeps its value if the test is
    // repeated in one process.
    static int calls;
    calls = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    while (GetNextTimerDelay() != 0) Sleep(1);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    // With a callback set, DispatchMessage calls it instead of a window procedure; this timer has
    // no window.
    DispatchMessage(&m);
    EXPECT_EQ(calls, 1);
    // A timer left running would put stray WM_TIMER messages into later tests on this thread.
    KillTimer(nullptr, id);
}

// Receives wake hook calls. The fields are atomic because the hook runs on whichever thread causes
// the wake, be it a poster or the timer thread, while the test thread reads them. The thread id
// and the count are stored before the event is set, so a waiter released by the event sees the
// values of that call.
struct HookLog {
    std::atomic<int> calls{0};
    std::atomic<DWORD> lastThread{0};
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ~HookLog() { CloseHandle(event); }
    static void Hook(void* p) {
        auto* self = static_cast<HookLog*>(p);
        self->lastThread = GetCurrentThreadId();
        ++self->calls;
        SetEvent(self->event);
    }
};

TEST(PlatformWinQueue, WakeHookRunsForPostsSendsAndDueTimers) {
    HookLog log;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE end = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HWND wnd = nullptr;
    LayerThread owner([&] {
        FnWindow w([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 5; });
        wnd = w.hwnd;
        // Installed before ready is set, so the first post already finds the hook. The owner
        // removes it again before its thread ends, while log still exists.
        SetThreadWakeHook(0, &HookLog::Hook, &log);
        SetEvent(ready);
        // Serves sends only when asked: like a Qt loop that drains on the hook.
        HANDLE hs[] = {end};
        // WAIT_OBJECT_0 stands for the end event. Input gives WAIT_OBJECT_0 + 1 and leads to a
        // drain, which is how the SendMessage below gets its answer 5.
        while (MsgWaitForMultipleObjects(1, hs, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
            DrainThreadQueue(0, nullptr, nullptr, nullptr, nullptr);
        SetThreadWakeHook(0, nullptr, nullptr);
    });
    WaitForSingleObject(ready, INFINITE);
    ASSERT_TRUE(PostMessage(wnd, kA, 0, 0));
    // Checked without waiting, so the hook must have run before PostMessage returned.
    EXPECT_GE(log.calls.load(), 1);
    EXPECT_EQ(log.lastThread.load(), GetCurrentThreadId());   // on the poster's thread
    int before = log.calls.load();
    EXPECT_EQ(SendMessage(wnd, kA, 0, 0), 5);
    EXPECT_GT(log.calls.load(), before);
    // A due timer calls it from the layer's timer thread.
    HWND target = wnd;
    before = log.calls.load();
    // The post and the send above have already set this event. Without the reset the wait below
    // could return at once, before the timer is due.
    ResetEvent(log.event);
    ASSERT_EQ(SetTimer(target, 9, 20, nullptr), 9u);
    ASSERT_EQ(WaitForSingleObject(log.event, 10000), WAIT_OBJECT_0);
    EXPECT_GT(log.calls.load(), before);
    EXPECT_NE(log.lastThread.load(), GetCurrentThreadId());
    EXPECT_NE(log.lastThread.load(), owner.tid());
    SetEvent(end);
    ASSERT_EQ(owner.Join(), WAIT_OBJECT_0);
    CloseHandle(ready);
    CloseHandle(end);
}

// The quit is requested before the last post, yet kA + 100 is still handled, because quit is
// reported only once the posted messages are used up.
TEST(PlatformWinQueue, DrainHandlesWhatWaitsAndReportsQuit) {
    Flush();
    std::vector<UINT> dispatched, filtered;
    FnWindow w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        dispatched.push_back(m);
        return 0;
    });
    PostMessage(w.hwnd, kA, 0, 0);
    PostMessage(w.hwnd, kB, 0, 0);
    PostThreadMessage(GetCurrentThreadId(), kC, 0, 0);
    PostQuitMessage(4);
    PostMessage(w.hwnd, kA + 100, 0, 0);   // still before the quit
    struct Ctx {
        std::vector<UINT>* seen;
    } ctx{&filtered};
    BOOL quit = FALSE;
    int code = 0;
    // The lambda captures nothing and reaches its vector through the context pointer. TRUE for kB
    // keeps it from being dispatched, so kB appears in filtered only. The thread message kC is
    // also missing from dispatched, as it has no window to go to.
    DrainThreadQueue(0, [](MSG* m, void* p) -> BOOL {
        static_cast<Ctx*>(p)->seen->push_back(m->message);
        return m->message == kB;   // consumed by the filter
    }, &ctx, &quit, &code);
    EXPECT_EQ(filtered, (std::vector<UINT>{kA, kB, kC, kA + 100}));
    EXPECT_EQ(dispatched, (std::vector<UINT>{kA, kA + 100}));
    EXPECT_TRUE(quit);
    EXPECT_EQ(code, 4);
    EXPECT_FALSE(HasPendingMessages());
}

// Records what the thread's message loop receives. PreTranslateMessage returns TRUE to mark each
// message as handled, so none is dispatched. kB asks for quit with 9, which becomes the thread's
// exit code.
class QuitThread : public CWinThread {
public:
    // Must be set before CreateThread, since PreTranslateMessage dereferences it without a check.
    std::vector<UINT>* seen = nullptr;
    BOOL InitInstance() override { return TRUE; }
    BOOL PreTranslateMessage(MSG* m) override {
        seen->push_back(m->message);
        if (m->message == kB) PostQuitMessage(9);
        return TRUE;
    }
};

TEST(PlatformWinQueue, WinThreadRunsItsLoopUntilQuit) {
    std::vector<UINT> seen;
    auto* t = new QuitThread;
    t->seen = &seen;
    // Keeps the object and its m_hThread alive after the thread has ended, so that the test can
    // wait, read the exit code, try one more post and then delete the object itself.
    t->m_bAutoDelete = FALSE;
    ASSERT_TRUE(t->CreateThread());
    EXPECT_NE(t->m_nThreadID, 0u);
    EXPECT_TRUE(t->PostThreadMessage(kA, 0, 0));
    EXPECT_TRUE(t->PostThreadMessage(kB, 0, 0));
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_EQ(seen, (std::vector<UINT>{kA, kB}));
    EXPECT_FALSE(t->PostThreadMessage(kA, 0, 0));
    delete t;
}

TEST(PlatformWinQueue, WorkerThreadDeletesItselfAndKeepsItsExitCode) {
    static UINT five = 5;
    CWinThread* t = AfxBeginThread([](LPVOID p) -> UINT { return *static_cast<UINT*>(p); }, &five,
                                   THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    HANDLE dup = nullptr;
    // A worker object deletes itself when its thread ends, so t must not be touched after
    // ResumeThread. Starting suspended gives time to duplicate the handle, and the duplicate keeps
    // the exit code readable.
    ASSERT_TRUE(DuplicateHandleSimple(t->m_hThread, &dup));
    t->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(dup, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(dup, &code);
    EXPECT_EQ(code, 5u);
    CloseHandle(dup);
}

}  // namespace

namespace {

TEST(PlatformWinQueue, MsgWaitReportsHandlesAndInput) {
    Flush();
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    PostThreadMessage(GetCurrentThreadId(), kA, 0, 0);
    // Input is reported as WAIT_OBJECT_0 plus the number of handles, here 1. The handle itself
    // would give plain WAIT_OBJECT_0.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    Flush();
    SetEvent(e);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, INFINITE, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
    // Input arriving from another thread ends an unbounded wait.
    ResetEvent(e);
    // The id is captured while still on the test thread. Called inside the lambda,
    // GetCurrentThreadId would name the poster instead.
    LayerThread poster([me = GetCurrentThreadId()] { PostThreadMessage(me, kB, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, INFINITE, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    poster.Join();
    Flush();
    CloseHandle(e);
}

TEST(PlatformWinQueue, ReplyMessageReleasesTheSenderEarly) {
    HANDLE replied = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HWND wnd = nullptr;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    BOOL inSend = FALSE;
    LayerThread owner([&] {
        FnWindow w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
            if (m != kA) return 0;
            inSend = InSendMessage();
            // Sends 11 back at once. Without it the sender would wait for this handler while the
            // handler waits for finish, which the sender sets only after its SendMessage returns.
            // The 99 returned below reaches nobody.
            ReplyMessage(11);
            SetEvent(replied);
            WaitForSingleObject(finish, INFINITE);   // the sender is already free
            PostQuitMessage(0);
            return 99;
        });
        wnd = w.hwnd;
        SetEvent(ready);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    });
    WaitForSingleObject(ready, INFINITE);
    // The handler is still blocked on finish, which only this thread sets.
    EXPECT_EQ(SendMessage(wnd, kA, 0, 0), 11);
    EXPECT_EQ(WaitForSingleObject(replied, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    SetEvent(finish);
    ASSERT_EQ(owner.Join(), WAIT_OBJECT_0);
    EXPECT_TRUE(inSend);
    // This thread is not handling a send, so there is no sender to reply to and both calls return
    // FALSE.
    EXPECT_FALSE(InSendMessage());
    EXPECT_FALSE(ReplyMessage(1));
    for (HANDLE h : {replied, finish, ready}) CloseHandle(h);
}

TEST(PlatformWinQueue, NotifyMessageDoesNotWaitAndFiltersRefuseForeignWindows) {
    HWND wnd = nullptr;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE handled = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    LayerThread owner([&] {
        FnWindow w([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
            if (m == kA) {
                SetEvent(handled);
                PostQuitMessage(0);
            }
            return 0;
        });
        wnd = w.hwnd;
        SetEvent(ready);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    });
    WaitForSingleObject(ready, INFINITE);
    MSG m;
    // The third outcome besides TRUE and 0. As -1 is nonzero, a plain while (GetMessage(...)) loop
    // would take it for a message.
    EXPECT_EQ(GetMessage(&m, wnd, 0, 0), -1);   // not this thread's window
    // TRUE says only that the message was handed over, not what the handler returned; the handled
    // event is what shows that it ran.
    EXPECT_TRUE(SendNotifyMessage(wnd, kA, 0, 0));
    EXPECT_EQ(WaitForSingleObject(handled, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_EQ(owner.Join(), WAIT_OBJECT_0);
    CloseHandle(ready);
    CloseHandle(handled);
}

}  // namespace

namespace {

int g_procHits[2];
// The comma expression counts the hit and then yields the reply. ProcA answers 1 and ProcB 2, so
// the result of DispatchMessage tells which one ran.
LRESULT CALLBACK ProcA(HWND, UINT msg, WPARAM, LPARAM) { return msg == kA ? (++g_procHits[0], 1) : 0; }
LRESULT CALLBACK ProcB(HWND, UINT msg, WPARAM, LPARAM) { return msg == kA ? (++g_procHits[1], 2) : 0; }

// A message posted before its window changed procedure, object or went is
// dispatched as the window is when it is dispatched.
TEST(PlatformWinQueue, DispatchFollowsChangesMadeAfterThePost) {
    Flush();
    int objA = 0, objB = 0;
    WINDOWOBJECTDESC d{};
    d.proc = &ProcA;
    d.object = &objA;
    HWND h = CreateWindowObject(&d);
    g_procHits[0] = g_procHits[1] = 0;
    MSG m;
    ASSERT_TRUE(PostMessage(h, kA, 0, 0));
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(GetWindowObject(h), &objA);
    EXPECT_EQ(DispatchMessage(&m), 1);

    // The post is made while ProcA is set, and both changes come before it is taken. The reply 2
    // shows that the procedure is looked up at dispatch and not stored with the message.
    ASSERT_TRUE(PostMessage(h, kA, 0, 0));
    SetWindowProc(h, &ProcB);
    SetWindowObject(h, &objB);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(GetWindowObject(h), &objB);
    EXPECT_EQ(DispatchMessage(&m), 2);

    ASSERT_TRUE(PostMessage(h, kA, 0, 0));
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    // The message is already in m, so its window is gone by the time it is dispatched. The result
    // is 0 and neither counter moves, which leaves one hit each.
    DestroyWindow(h);
    EXPECT_EQ(GetWindowObject(h), nullptr);
    EXPECT_EQ(DispatchMessage(&m), 0);
    EXPECT_FALSE(PostMessage(h, kA, 0, 0));   // the post after it went fails
    EXPECT_EQ(g_procHits[0], 1);
    EXPECT_EQ(g_procHits[1], 1);
    Flush();
}

// Many posts queued at once, some taken out of order by a filter, keep their order.
TEST(PlatformWinQueue, ALongQueueKeepsItsOrderThroughFilteredTakes) {
    Flush();
    // Multiples of 3 go out as kB, 100 of them from 0 to 297, and the other 200 as kA. Each
    // carries its index in wParam, so the order can be checked after the kB messages are picked
    // out from between.
    for (UINT i = 0; i < 300; ++i) ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), i % 3 ? kA : kB, i, 0));
    MSG m;
    std::vector<WPARAM> bs, as;
    while (PeekMessage(&m, nullptr, kB, kB, PM_REMOVE)) bs.push_back(m.wParam);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) as.push_back(m.wParam);
    ASSERT_EQ(bs.size(), 100u);
    ASSERT_EQ(as.size(), 200u);
    for (size_t i = 0; i < bs.size(); ++i) EXPECT_EQ(bs[i], 3 * i);
    for (size_t i = 1; i < as.size(); ++i) EXPECT_LT(as[i - 1], as[i]);
}

}  // namespace

namespace {

// Posts the owner has begun taking (one taken, two left) still wait for every
// look at the queue, from the owner and from other threads; a send that comes
// meanwhile goes before them, later posts after them.
TEST(PlatformWinQueue, PostsLeftAfterATakeStillWaitAndKeepTheirPlace) {
    HANDLE taken = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::vector<WPARAM> seen;
    // Written by the owner before it sets taken and read by the test after waiting for that event.
    bool pending = false, status = false, wait = false;
    HWND wnd = nullptr;
    LayerThread owner([&] {
        FnWindow w([&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == kA || m == kB) seen.push_back(wp);
            return DefWindowProc(h, m, wp, lp);
        });
        wnd = w.hwnd;
        for (WPARAM i = 1; i <= 3; ++i) PostMessage(w.hwnd, kA, i, 0);
        MSG m;
        // Takes post 1 and leaves 2 and 3, the state that the three checks below look at.
        PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
        DispatchMessage(&m);
        pending = HasPendingMessages() != FALSE;
        status = (HIWORD(GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE) != 0;
        // With no handles, input is reported as WAIT_OBJECT_0 + 0, so WAIT_OBJECT_0 here means
        // that messages are waiting.
        wait = MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT) == WAIT_OBJECT_0;
        SetEvent(taken);
        WaitForSingleObject(go, INFINITE);
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    });
    ASSERT_EQ(WaitForSingleObject(taken, 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(pending);
    EXPECT_TRUE(status);
    EXPECT_TRUE(wait);
    EXPECT_TRUE(GetThreadQueueStatus(owner.tid()) & QS_POSTMESSAGE);
    ASSERT_TRUE(PostMessage(wnd, kA, 4, 0));
    LayerThread sender([&] { SendMessage(wnd, kB, 99, 0); });
    while (!(GetThreadQueueStatus(owner.tid()) & QS_SENDMESSAGE)) Sleep(1);
    SetEvent(go);
    ASSERT_EQ(owner.Join(), WAIT_OBJECT_0);
    ASSERT_EQ(sender.Join(), WAIT_OBJECT_0);
    // 1 was taken before go. The send 99 then overtakes 2 and 3, which were left over, and 4,
    // which was posted later but before the send.
    EXPECT_EQ(seen, (std::vector<WPARAM>{1, 99, 2, 3, 4}));
    CloseHandle(taken);
    CloseHandle(go);
}

}  // namespace

namespace {

// Posters on several threads outrun a busy owner by far (more than a fast
// path holds), then race with it: every post arrives once, each poster's in
// the order it posted them, and an owner asleep on an empty queue wakes for
// the next post.
TEST(PlatformWinQueue, ConcurrentPostersKeepTheirOrderBeyondAFullQueue) {
    // The owner is released once 4 * 800 = 3200 posts are queued; the remaining posts, up to 12000
    // in all, race with its reads.
    constexpr int kPosters = 4, kEach = 3000, kFirst = 800;
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE drained = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::vector<LPARAM>> got(kPosters);
    int late = 0;
    LayerThread owner([&] {
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
        WaitForSingleObject(go, INFINITE);
        for (int n = 0; n < kPosters * kEach; ++n) {
            if (GetMessage(&m, nullptr, 0, 0) <= 0) return;
            // The check on wParam keeps the index inside got. Only the owner writes these vectors,
            // and the test reads them after joining it.
            if (m.message == kA && m.wParam < kPosters) got[m.wParam].push_back(m.lParam);
        }
        SetEvent(drained);
        if (GetMessage(&m, nullptr, 0, 0) > 0 && m.message == kB) late = 1;
    });
    std::atomic<int> posted{0};
    std::atomic<int> refused{0};
    std::vector<std::unique_ptr<LayerThread>> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.push_back(std::make_unique<LayerThread>([&, p] {
            for (int i = 0; i < kEach; ++i) {
                // A refused post still counts in posted, so the wait for the first 3200 ends even
                // if posts fail; refused then reports the failure.
                if (!PostThreadMessage(owner.tid(), kA, static_cast<WPARAM>(p), i)) ++refused;
                ++posted;
            }
        }));
    while (posted.load() < kPosters * kFirst) Sleep(1);
    SetEvent(go);
    for (auto& t : posters) ASSERT_EQ(t->Join(), WAIT_OBJECT_0);
    EXPECT_EQ(refused.load(), 0);
    ASSERT_EQ(WaitForSingleObject(drained, 60000), WAIT_OBJECT_0);
    Sleep(20);   // the owner goes to sleep on its empty queue
    ASSERT_TRUE(PostThreadMessage(owner.tid(), kB, 0, 0));
    ASSERT_EQ(owner.Join(), WAIT_OBJECT_0);
    EXPECT_EQ(late, 1);
    for (int p = 0; p < kPosters; ++p) {
        ASSERT_EQ(got[p].size(), static_cast<size_t>(kEach)) << "poster " << p;
        for (int i = 0; i < kEach; ++i)
            if (got[p][i] != i) {
                // Stops at the first mismatch, since one lost message would shift all later ones
                // and flood the output.
                ADD_FAILURE() << "poster " << p << " message " << i << " came as " << got[p][i];
                break;
            }
    }
    CloseHandle(go);
    CloseHandle(drained);
}

}  // namespace
