/*
 * Checks the wait functions and the objects they work on: events, semaphores, mutexes, critical
 * sections and thread handles. Most waits use a timeout of 0, which turns them into a query of the
 * current state that also takes the object where its kind allows. LayerThread supplies a second
 * thread where ownership matters, and Peer a second process for named semaphores.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <win/win.h>

#include "QueueUtil.h"
#include "TestUtil.h"

namespace {

TEST(PlatformWinSync, EventsManualAndAuto) {
    struct Case {
        BOOL manual;
        // A manual-reset event stays set after a successful wait, so the second wait succeeds too.
        // An auto-reset event is used up by the first.
        DWORD secondWait;
    } cases[] = {{TRUE, WAIT_OBJECT_0}, {FALSE, WAIT_TIMEOUT}};
    for (auto& c : cases) {
        HANDLE e = CreateEvent(nullptr, c.manual, FALSE, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        SetEvent(e);
        EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_EQ(WaitForSingleObject(e, 0), c.secondWait);
        ResetEvent(e);
        EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        CloseHandle(e);
    }
}

TEST(PlatformWinSync, EventWakesAWaitingThread) {
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    DWORD r = 0;
    LayerThread t([&] { r = WaitForSingleObject(e, INFINITE); });
    SetEvent(e);
    ASSERT_EQ(t.Join(), WAIT_OBJECT_0);
    EXPECT_EQ(r, static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(e);
}

TEST(PlatformWinSync, SemaphoreCountsAndLimit) {
    HANDLE s = CreateSemaphore(nullptr, 1, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    LONG prev = -1;
    // The count is 0 here, so adding 2 just reaches the maximum and prev reports 0. One more would
    // exceed it, so that call fails and leaves the count at 2, as the next three waits show.
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &prev));
    EXPECT_EQ(prev, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(s);
    EXPECT_EQ(CreateSemaphore(nullptr, 3, 2, nullptr), nullptr);
}

TEST(PlatformWinSync, WaitForAnyAndAll) {
    HANDLE e[3];
    for (auto& h : e) h = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(e[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 2));
    // Only e[2] is set, so waiting for all three runs out of time. The events are manual-reset, so
    // the waits here leave them set.
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 10), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(e[0]);
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0));   // lowest index first
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    for (auto& h : e) CloseHandle(h);
    HANDLE bogus = reinterpret_cast<HANDLE>(0x7777);
    EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(bogus));
}

TEST(PlatformWinSync, ThreadHandleSignalsItsEnd) {
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 17; }, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 17u);
    CloseHandle(h);
}

TEST(PlatformWinSync, CriticalSectionIsRecursive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // Starts as true so that the false expected below can only come from the other thread's failed
    // attempt. The attempt needs another thread because the owner could simply enter again.
    std::atomic<bool> got{true};
    LayerThread t([&] { got = TryEnterCriticalSection(&cs) != FALSE; });
    t.Join();
    EXPECT_FALSE(got.load());
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    LayerThread u([&] {
        got = TryEnterCriticalSection(&cs) != FALSE;
        if (got) LeaveCriticalSection(&cs);
    });
    u.Join();
    EXPECT_TRUE(got.load());
    DeleteCriticalSection(&cs);
}

TEST(PlatformWinSync, MutexBelongsToOneThread) {
    // Created already owned, so the wait below is a second acquisition and two releases are needed
    // at the end. The other thread can neither take the mutex nor release it.
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_OBJECT_0));   // recursive for the owner
    DWORD other = 0;
    BOOL released = TRUE;
    LayerThread t([&] {
        other = WaitForSingleObject(m, 0);
        released = ReleaseMutex(m);
    });
    t.Join();
    EXPECT_EQ(other, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(released);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

// The process id keeps parallel runs from sharing a named object.
std::string UniqueName(const char* tag) { return std::string("nKDM-test-") + tag + "-" + std::to_string(GetCurrentProcessId()); }

TEST(PlatformWinSync, NamedSemaphoreIsSeenByOtherProcesses) {
    std::string name = UniqueName("single");
    CString wname(name.c_str());
    HANDLE mine = CreateSemaphore(nullptr, 1, 1, wname);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    {
        Peer p({"sem-exists", name});
        EXPECT_EQ(p.Wait(), 1);
    }
    // Opens the existing semaphore; GetLastError is what tells this apart from creating it. The
    // name lasts until both handles are closed, after which the second helper reports 0 instead of
    // 1.
    HANDLE again = CreateSemaphore(nullptr, 1, 1, wname);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(again);
    CloseHandle(mine);
    Peer p({"sem-exists", name});
    EXPECT_EQ(p.Wait(), 0);
}

TEST(PlatformWinSync, NamedSemaphoreOfACrashedProcessIsGone) {
    std::string name = UniqueName("crash");
    {
        Peer holder({"sem-hold", name});
        ASSERT_EQ(holder.ReadLine(), "held");
        HANDLE h = CreateSemaphore(nullptr, 1, 1, CString(name.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        // Closed before the kill, so that the helper holds the last handle and its death alone
        // must free the name.
        CloseHandle(h);
        holder.Kill();
    }
    HANDLE h = CreateSemaphore(nullptr, 1, 1, CString(name.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, CString((name + "-none").c_str())), nullptr);
    HANDLE o = OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, CString(name.c_str()));
    EXPECT_NE(o, nullptr);
    // The count is shared by every handle.
    EXPECT_EQ(WaitForSingleObject(o, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // The initial count of 1 was taken through o, so h finds nothing until it releases one itself.
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(ReleaseSemaphore(h, 1, nullptr));
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(o);
    CloseHandle(h);
}

}  // namespace
