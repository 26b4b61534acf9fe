// Internal structures shared by the queue, window, sync and remote parts.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <win/message.h>
#include <win/types.h>

namespace nkdm::internal {

using Clock = std::chrono::steady_clock;

struct ThreadQueue;

// ---- kernel objects ----
// State of every in-process waitable object is guarded by SyncMutex().
struct KObject {
    enum Kind { Event, Semaphore, Mutex, Thread, File, Find, NamedSemaphore };
    explicit KObject(Kind k) : kind(k) {}
    virtual ~KObject() = default;
    const Kind kind;
    // Under SyncMutex():
    virtual bool Signaled(DWORD tid) const { return false; }
    virtual void Acquire(DWORD tid) {}
    std::vector<ThreadQueue*> waiters;
};

std::mutex& SyncMutex();
// Wakes every thread waiting on the object. Call with SyncMutex() held.
void WakeWaiters(KObject* o);

// Named semaphores are polled (other processes cannot wake our waiters).
bool NamedSemaphoreTryAcquire(KObject* o);
void NamedSemaphoreGiveBack(KObject* o);

HANDLE AddHandle(std::shared_ptr<KObject> o);
std::shared_ptr<KObject> GetHandleObject(HANDLE h);
bool RemoveHandle(HANDLE h);

// ---- thread queues ----
struct SentMsg {
    MSG msg{};
    std::shared_ptr<ThreadQueue> sender;   // null: nobody waits (SendNotifyMessage)
    LRESULT result = 0;
    bool done = false;                     // under sender->mx
    bool failed = false;                   // under sender->mx
    std::vector<BYTE> copyData;            // WM_COPYDATA: the data, copied
    COPYDATASTRUCT cds{};
    bool hasCopyData = false;
};

struct TimerEntry {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    DWORD interval = 0;
    Clock::time_point due;
    TIMERPROC proc = nullptr;
    bool hookNotified = false;
};

// A posted message (its fields but the point, which posts leave zero) with
// the procedure of its window as looked up when it was posted; usable at
// dispatch while WindowProcGeneration() still equals gen. Kept small: every
// one travels from the poster's cache to the owner's.
struct PostedMsg {
    HWND hwnd = nullptr;
    UINT message = 0;
    DWORD time = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    WNDPROC proc = nullptr;
    void* object = nullptr;
    uint64_t gen = 0;   // 0: not looked up
};

// The posted messages of a queue, oldest first, in storage that is reused:
// a steady flow of posts allocates nothing (and frees nothing on the other
// thread).
class PostedRing {
public:
    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }
    void clear() {
        m_buf.clear();
        m_head = m_count = 0;
    }
    PostedMsg& operator[](size_t i) { return m_buf[(m_head + i) & (m_buf.size() - 1)]; }
    void push_back(const PostedMsg& m) {
        if (m_count == m_buf.size()) [[unlikely]] Grow();
        m_buf[(m_head + m_count) & (m_buf.size() - 1)] = m;
        ++m_count;
    }
    // Removes the i-th message, keeping the order of the others.
    void erase_at(size_t i) {
        for (; i + 1 < m_count; ++i) (*this)[i] = (*this)[i + 1];
        --m_count;
        if (m_count == 0) m_head = 0;
    }
    void pop_front() {
        m_head = (m_head + 1) & (m_buf.size() - 1);
        if (--m_count == 0) m_head = 0;
    }
    // Moves every message of from to the end of this one, leaving from empty.
    void take_all(PostedRing& from) {
        if (m_count == 0) {
            m_buf.swap(from.m_buf);
            std::swap(m_head, from.m_head);
            std::swap(m_count, from.m_count);
            return;
        }
        for (size_t i = 0; i < from.m_count; ++i) push_back(from[i]);
        from.m_head = from.m_count = 0;
    }

private:
    [[gnu::noinline]] void Grow() {
        std::vector<PostedMsg> b(m_buf.empty() ? 64 : m_buf.size() * 2);   // a power of two
        for (size_t i = 0; i < m_count; ++i) b[i] = (*this)[i];
        m_buf.swap(b);
        m_head = 0;
    }
    std::vector<PostedMsg> m_buf;
    size_t m_head = 0, m_count = 0;
};

struct ThreadQueue {
    explicit ThreadQueue(DWORD t) : tid(t) {}
    const DWORD tid;
    std::mutex mx;
    std::condition_variable cv;
    // A thread waits on cv and no one has woken it yet (only the owner waits on
    // its queue; a sender waits on its own). Cleared by the first wake, so a
    // burst of posts wakes it once.
    bool waiting = false;
    bool wake = false;     // something changed since the owner last looked
    bool alive = true;
    PostedRing posted;
    // Posts the owner moved out of `posted` in one go, all older than those
    // still there: it takes them one by one without the lock. Only the owner
    // touches it; others read takenCount. A cache line of its own, away from
    // what posters write.
    alignas(64) PostedRing taken;
    std::atomic<size_t> takenCount{0};
    // Mirrors !sent.empty() (set under mx) for the owner's look without the lock.
    std::atomic<bool> hasSent{false};
    alignas(64) std::deque<std::shared_ptr<SentMsg>> sent;
    bool quitPending = false;
    int quitCode = 0;
    std::vector<TimerEntry> timers;
    UINT_PTR nextThreadTimerId = 1;
    DWORD arrived = 0;      // QS_* bits since the last GetQueueStatus

    std::shared_mutex hookMx;
    std::atomic<bool> hasHook{false};
    THREADWAKEHOOK hook = nullptr;
    void* hookCtx = nullptr;

    // Counts arrivals (changed under mx, read without it by an owner that
    // looks a little while before it sleeps).
    std::atomic<uint32_t> arrivals{0};

    // Call with mx held. Wakes the waiter only when there is one.
    void Signal() {
        wake = true;
        Arrived();
        Notify();
    }
    // With mx held (so no other writer): one more arrival.
    void Arrived() { arrivals.store(arrivals.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    void Notify() {
        if (!TakeWaiter()) return;
        cv.notify_all();
    }
    // With mx held: whether a wake is due, marking it as given.
    bool TakeWaiter() {
        bool w = waiting;
        waiting = false;
        return w;
    }
    // Waits on cv (lk holds mx) until pred holds or until passes (max(): no
    // limit); false on the time-out with pred still false.
    template <class Pred>
    bool Wait(std::unique_lock<std::mutex>& lk, Clock::time_point until, Pred pred) {
        while (!pred()) {
            waiting = true;
            if (until == Clock::time_point::max()) {
                cv.wait(lk);
            } else if (cv.wait_until(lk, until) == std::cv_status::timeout) {
                waiting = false;
                return pred();
            }
        }
        waiting = false;
        return true;
    }
    // With mx held: whether a posted message waits, taken or not.
    bool HasPostedLocked() const { return !posted.empty() || takenCount.load(std::memory_order_relaxed) != 0; }
    bool HasInputLocked(Clock::time_point now) const;
    Clock::time_point NextDueLocked() const;   // max() when no timer
};

const std::shared_ptr<ThreadQueue>& CurrentQueue();
std::shared_ptr<ThreadQueue> FindQueue(DWORD tid);
void CallWakeHook(ThreadQueue* q);
// Called with nothing locked.
void KickTimerService();
// Ends a queue: fails pending sends, drops posts, forgets its windows.
void ShutdownQueue(const std::shared_ptr<ThreadQueue>& q);

// Posts to a queue; false when it has ended. proc/gen: the window's procedure
// as LookupTarget gave it (gen 0: none).
bool PostToQueue(const std::shared_ptr<ThreadQueue>& q, const MSG& m, WNDPROC proc = nullptr,
                 void* object = nullptr, uint64_t gen = 0);
// The object of the window of the posted message this thread retrieved last,
// while it is still valid; false otherwise.
bool CachedWindowObject(HWND h, void*& object);
// Sends across threads; timeoutMs INFINITE for none. ok false on failure/time-out.
LRESULT SendToQueue(const std::shared_ptr<ThreadQueue>& q, const MSG& m, DWORD timeoutMs, bool wait, bool& ok);

// Waits for handles and/or queue input. Returns WAIT_* codes like the API.
DWORD WaitCore(DWORD n, const HANDLE* handles, bool waitAll, DWORD ms, bool queueInput);

struct RemoteRef { DWORD pid = 0; uint64_t value = 0; };

// ---- windows (window.cpp) ----
// Owner thread's queue of a local live window; null otherwise.
std::shared_ptr<ThreadQueue> WindowQueue(HWND h, DWORD* tid = nullptr);
bool IsLocalWindowOfThread(HWND h, DWORD tid);
// One look-up for posting and sending: 0 no such window, 1 local (q, tid set,
// and the procedure and object with the generation they are valid for when
// asked), 2 remote (rr set).
int LookupTarget(HWND h, std::shared_ptr<ThreadQueue>& q, DWORD& tid, RemoteRef& rr, WNDPROC* proc = nullptr,
                 void** object = nullptr, uint64_t* procGen = nullptr);
// Changes whenever a local window goes or its procedure or object changes.
uint64_t WindowProcGeneration();
// The procedure of a live local window owned by tid (proc may be NULL: DefWindowProc).
bool ProcOfOwnWindow(HWND h, DWORD tid, WNDPROC& proc);
bool IsDescendantOrSelf(HWND filter, HWND h);
// Calls the window procedure on the current thread (must be the owner).
LRESULT CallProc(HWND h, UINT msg, WPARAM w, LPARAM l);
void ForgetThreadWindows(DWORD tid);
void KillWindowTimersImpl(const std::shared_ptr<ThreadQueue>& q, HWND h);
// Thread start support (queue.cpp)
std::shared_ptr<ThreadQueue> CreateQueueForNewThread();
void AdoptQueue(const std::shared_ptr<ThreadQueue>& q);
void EndCurrentQueue();

// Remote windows (remote.cpp)
bool GetRemoteRef(HWND h, RemoteRef& r);
HWND ProxyForRemote(DWORD pid, uint64_t value);
bool RemoteSend(const RemoteRef& r, UINT msg, WPARAM w, LPARAM l, DWORD timeoutMs, LRESULT& result);
bool RemotePost(const RemoteRef& r, UINT msg, WPARAM w, LPARAM l);
bool RemoteIsWindow(const RemoteRef& r);
bool RemoteGetText(const RemoteRef& r, std::wstring& text);
void EnsureRemoteServer();
// Local lookups used by the server.
HWND FindLocalTopLevel(const wchar_t* cls, const wchar_t* title);
HWND FindLocalTopLevelByProp(const wchar_t* prop);

// The per-user runtime folder (0700), created on demand; "" when unusable.
std::string RuntimeDir();

}  // namespace nkdm::internal
