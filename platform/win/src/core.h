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

// Where posts meet their owner without a lock: a bounded ring that any thread
// may add to and only the owner reads (a cell's sequence number says whose
// turn it is: free for position p when it equals p, filled when p + 1). When
// it is full, posts go to the locked `posted` of the queue instead.
class PostLane {
public:
    static constexpr size_t kCells = 512;   // a power of two

    PostLane() : m_cells(new Cell[kCells]) {
        for (size_t i = 0; i < kCells; ++i) m_cells[i].seq.store(i, std::memory_order_relaxed);
    }
    // Any thread. False when full.
    bool TryPush(const PostedMsg& m) {
        uint64_t pos = m_tail.load(std::memory_order_relaxed);
        Cell* c;
        for (;;) {
            c = &m_cells[pos & (kCells - 1)];
            const uint64_t seq = c->seq.load(std::memory_order_acquire);
            const auto dif = static_cast<int64_t>(seq - pos);
            if (dif == 0) {
                if (m_tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
            } else if (dif < 0) {
                return false;
            } else {
                pos = m_tail.load(std::memory_order_relaxed);
            }
        }
        c->msg = m;
        c->seq.store(pos + 1, std::memory_order_release);
        return true;
    }
    // Owner only: the oldest message, if its poster has finished writing it.
    bool TryPop(PostedMsg& out) {
        const uint64_t head = m_head.load(std::memory_order_relaxed);
        Cell& c = m_cells[head & (kCells - 1)];
        if (c.seq.load(std::memory_order_acquire) != head + 1) return false;
        out = c.msg;
        c.seq.store(head + kCells, std::memory_order_release);
        m_head.store(head + 1, std::memory_order_relaxed);
        return true;
    }
    // Any thread: messages added or being added and not yet taken.
    size_t Pending() const {
        return static_cast<size_t>(m_tail.load(std::memory_order_acquire) - m_head.load(std::memory_order_relaxed));
    }
    // Positions claimed so far; changes with every post.
    uint64_t Claimed() const { return m_tail.load(std::memory_order_acquire); }

private:
    struct alignas(64) Cell {
        std::atomic<uint64_t> seq{0};
        PostedMsg msg;
    };
    std::unique_ptr<Cell[]> m_cells;
    alignas(64) std::atomic<uint64_t> m_tail{0};   // posters
    alignas(64) std::atomic<uint64_t> m_head{0};   // the owner
};

struct ThreadQueue {
    explicit ThreadQueue(DWORD t) : tid(t) {}
    const DWORD tid;
    std::mutex mx;
    std::condition_variable cv;
    // A thread waits on cv and no one has woken it yet (only the owner waits on
    // its queue; a sender waits on its own). Cleared by the first wake, so a
    // burst of posts wakes it once. Written under mx; posters on the lane read
    // it without mx.
    std::atomic<bool> waiting{false};
    bool wake = false;     // something changed since the owner last looked
    std::atomic<bool> alive{true};   // written under mx
    // Posts normally travel on the lane; `posted` (under mx) takes them while
    // the lane is full and until the owner has emptied both, so that no post
    // of a thread overtakes an earlier one of the same thread.
    PostLane lane;
    std::atomic<bool> overflow{false};   // written under mx: posts go to `posted`
    PostedRing posted;
    uint64_t statusClaimed = 0;   // under mx: the lane's count at the last GetQueueStatus
    // Posts the owner moved out of the lane and `posted`, all older than those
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
    bool TakeWaiter() { return waiting.exchange(false, std::memory_order_relaxed); }
    // Waits on cv (lk holds mx) until pred holds or until passes (max(): no
    // limit); false on the time-out with pred still false. The waiting mark is
    // set before pred is looked at: a poster on the lane either sees the mark
    // or its post is seen by pred.
    template <class Pred>
    bool Wait(std::unique_lock<std::mutex>& lk, Clock::time_point until, Pred pred) {
        for (;;) {
            waiting.store(true, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (pred()) break;
            if (until == Clock::time_point::max()) {
                cv.wait(lk);
            } else if (cv.wait_until(lk, until) == std::cv_status::timeout) {
                waiting.store(false, std::memory_order_relaxed);
                return pred();
            }
        }
        waiting.store(false, std::memory_order_relaxed);
        return true;
    }
    // With mx held: whether a posted message waits, taken or not.
    bool HasPostedLocked() const {
        return !posted.empty() || takenCount.load(std::memory_order_relaxed) != 0 || lane.Pending() != 0;
    }
    // With mx held: the owner was woken, or a post is on the lane (which wakes
    // only an owner marked waiting).
    bool PostedOrWoken() const { return wake || lane.Pending() != 0; }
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
