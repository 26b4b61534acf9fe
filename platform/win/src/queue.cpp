// Handles, waits, thread message queues, sending and posting, timers.
#include <win/message.h>
#include <win/sync.h>
#include <win/system.h>
#include <win/window.h>

#include <algorithm>
#include <thread>

#include "core.h"
#include "internal.h"

namespace nkdm::internal {

// Globals live on the heap for the whole process: threads may still run while
// static objects are destroyed at exit.
namespace {

// The values start at 0x1000 and rise by 4 with each AddHandle, so a closed handle's value is not
// given out again and a stale handle finds nothing in the map.
struct HandleTable {
    std::mutex mx;
    std::unordered_map<uintptr_t, std::shared_ptr<KObject>> map;
    uintptr_t next = 0x1000;
};
HandleTable& Handles() { static auto* t = new HandleTable; return *t; }

// The map holds the queues that have not been shut down, by thread id. nextTid is atomic so that
// NewQueue can take an id before it locks mx.
struct QueueTable {
    std::mutex mx;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> map;
    std::atomic<DWORD> nextTid{0x100};
};
QueueTable& Queues() { static auto* t = new QueueTable; return *t; }

// Ends the queue when its thread exits, so senders still waiting on it are released. ShutdownQueue
// returns early when the queue has already ended.
struct TlsQueue {
    std::shared_ptr<ThreadQueue> q;
    ~TlsQueue() {
        if (q) ShutdownQueue(q);
    }
};
thread_local TlsQueue t_queue;

// Cross-thread sends being handled on this thread, innermost last.
thread_local std::vector<std::shared_ptr<SentMsg>> t_inSend;
// Set by FromRing for posted messages only; a WM_TIMER or WM_QUIT built in Retrieve leaves it as
// it was.
thread_local DWORD t_lastMsgTime = 0;
// The procedure of the window of the posted message retrieved last, as looked
// up when it was posted: DispatchMessage needs no second look-up.
thread_local HWND t_lastHwnd = nullptr;
thread_local WNDPROC t_lastProc = nullptr;
thread_local void* t_lastObject = nullptr;
// The generation that the three values above belong to. They count only while it equals
// WindowProcGeneration(); once a window goes or changes, callers must look the window up again.
thread_local uint64_t t_lastGen = 0;

}  // namespace

// Guards the waiter lists, and the check and acquire steps of WaitCore. It is taken before a
// queue's mutex, so code holding a queue's mx must not ask for it.
std::mutex& SyncMutex() { static auto* m = new std::mutex; return *m; }

// Does not take SyncMutex itself, though the waiter list is changed under it, so the caller has to
// hold it. The raw queue pointers stay valid because WaitCore removes its queue from the lists
// before it returns.
void WakeWaiters(KObject* o) {
    for (ThreadQueue* q : o->waiters) {
        std::lock_guard<std::mutex> lk(q->mx);
        q->Signal();
    }
}

// The table holds one reference to the object until RemoveHandle; the first handles are 0x1000,
// 0x1004, 0x1008.
HANDLE AddHandle(std::shared_ptr<KObject> o) {
    auto& t = Handles();
    std::lock_guard<std::mutex> lk(t.mx);
    uintptr_t v = t.next;
    t.next += 4;
    t.map.emplace(v, std::move(o));
    return reinterpret_cast<HANDLE>(v);
}

// Returns a shared reference, so the object outlives a RemoveHandle on another thread while the
// caller still uses it. An unknown handle gives null.
std::shared_ptr<KObject> GetHandleObject(HANDLE h) {
    auto& t = Handles();
    std::lock_guard<std::mutex> lk(t.mx);
    auto it = t.map.find(reinterpret_cast<uintptr_t>(h));
    return it == t.map.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE h) {
    // Declared before the guard, so it is destroyed after the guard has released the table. A
    // destructor that came back to the handle table would otherwise lock mx twice.
    std::shared_ptr<KObject> o;   // destroyed outside the lock
    auto& t = Handles();
    std::lock_guard<std::mutex> lk(t.mx);
    auto it = t.map.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.map.end()) return false;
    o = std::move(it->second);
    t.map.erase(it);
    return true;
}

// ---------------- queues ----------------

bool ThreadQueue::HasInputLocked(Clock::time_point now) const {
    // The caller holds mx. Timers have no queued message of their own: a timer counts as input
    // from the moment its due time is reached.
    if (!sent.empty() || HasPostedLocked() || quitPending) return true;
    for (auto& t : timers)
        if (t.due <= now) return true;
    return false;
}

Clock::time_point ThreadQueue::NextDueLocked() const {
    // max() stands for "no timer", which lets callers use the result directly as a sleep limit or
    // combine it with std::min.
    auto r = Clock::time_point::max();
    for (auto& t : timers) r = std::min(r, t.due);
    return r;
}

namespace {
// The queue is in the table before the id is known to anyone, so FindQueue succeeds for whoever
// receives that id.
std::shared_ptr<ThreadQueue> NewQueue() {
    auto& t = Queues();
    DWORD tid = t.nextTid.fetch_add(1);
    auto q = std::make_shared<ThreadQueue>(tid);
    std::lock_guard<std::mutex> lk(t.mx);
    t.map.emplace(tid, q);
    return q;
}
}  // namespace

// A thread gets its queue and its id on the first call that needs them. The returned reference is
// to the thread-local pointer itself, so code that may end the queue should hold a copy.
const std::shared_ptr<ThreadQueue>& CurrentQueue() {
    if (!t_queue.q) t_queue.q = NewQueue();
    return t_queue.q;
}

// Used by the thread starter: the queue exists before the thread runs.
std::shared_ptr<ThreadQueue> CreateQueueForNewThread() { return NewQueue(); }
void AdoptQueue(const std::shared_ptr<ThreadQueue>& q) { t_queue.q = q; }
void EndCurrentQueue() {
    if (t_queue.q) {
        // Moved out first, so the thread-local destructor finds no queue to end a second time. A
        // later CurrentQueue call on this thread would make a new queue with a new id.
        auto q = std::move(t_queue.q);
        t_queue.q.reset();
        ShutdownQueue(q);
    }
}

// Gives null for an id never issued and for a queue that has been removed by ShutdownQueue. A
// queue can still end just after it was found, so posting and sending check alive themselves.
std::shared_ptr<ThreadQueue> FindQueue(DWORD tid) {
    auto& t = Queues();
    std::lock_guard<std::mutex> lk(t.mx);
    auto it = t.map.find(tid);
    return it == t.map.end() ? nullptr : it->second;
}

// The shared lock is held while the hook runs, so SetThreadWakeHook cannot return while an old
// hook is still in use. For the same reason a hook must not replace the hook of its own queue.
// Callers hold no queue mutex here, which leaves the hook free to use the queue.
void CallWakeHook(ThreadQueue* q) {
    if (!q->hasHook.load(std::memory_order_acquire)) return;
    std::shared_lock<std::shared_mutex> lk(q->hookMx);
    if (q->hook) q->hook(q->hookCtx);
}

namespace {
void Complete(const std::shared_ptr<SentMsg>& s, LRESULT r, bool failed) {
    // A send without a waiting sender, as from SendNotifyMessage, has nobody to receive a result.
    if (!s->sender) return;
    std::lock_guard<std::mutex> lk(s->sender->mx);
    // The first result stands: after ReplyMessage has answered, the value the window procedure
    // returns later is dropped here.
    if (s->done) return;
    s->done = true;
    s->failed = failed;
    s->result = r;
    s->sender->Notify();
}
}  // namespace

void ShutdownQueue(const std::shared_ptr<ThreadQueue>& q) {
    std::deque<std::shared_ptr<SentMsg>> pending;
    {
        std::lock_guard<std::mutex> lk(q->mx);
        // Makes a second shutdown harmless, for instance from the thread-local destructor.
        if (!q->alive) return;
        q->alive = false;
        // Taken out under the same lock that clears alive: a concurrent SendToQueue either gets
        // its message into this batch or sees the queue ended, so no sender is left waiting.
        pending.swap(q->sent);
        q->hasSent.store(false, std::memory_order_relaxed);
        q->posted.clear();
        q->overflow.store(false, std::memory_order_relaxed);
        // Called by the owner as it ends, or for a thread that never ran: the
        // lane's reader.
        PostedMsg dropped;
        while (q->lane.TryPop(dropped)) {
        }
        q->taken.clear();
        q->takenCount.store(0, std::memory_order_relaxed);
        q->timers.clear();
    }
    // Done without q->mx, because Complete locks the sender's queue. Two ending threads that had
    // sent to each other could otherwise each hold their own mutex and wait for the other's.
    for (auto& s : pending) Complete(s, 0, true);
    {
        auto& t = Queues();
        std::lock_guard<std::mutex> lk(t.mx);
        t.map.erase(q->tid);
    }
    {
        // The exclusive lock waits for hook calls in progress, so the hook and its context are not
        // used for this queue afterwards.
        std::unique_lock<std::shared_mutex> lk(q->hookMx);
        q->hook = nullptr;
        q->hasHook = false;
    }
    ForgetThreadWindows(q->tid);
}

// Lets a caller reuse the object recorded with the last retrieved post. It fails for another
// window, for null, and once the generation has moved on; object is then left untouched.
bool CachedWindowObject(HWND h, void*& object) {
    if (!h || h != t_lastHwnd || t_lastGen != WindowProcGeneration()) return false;
    object = t_lastObject;
    return true;
}

// Tries the lock-free lane first and falls back to the locked posted list. Returns false only when
// the queue has ended; the message is then not queued.
bool PostToQueue(const std::shared_ptr<ThreadQueue>& q, const MSG& m, WNDPROC proc, void* object, uint64_t gen) {
    const PostedMsg p{m.hwnd, m.message, m.time, m.wParam, m.lParam, proc, object, gen};
    if (!q->alive.load(std::memory_order_acquire)) return false;
    // While overflow is set the lane is closed even if it has room. If A and B fill the lane and C
    // goes to posted, a later D must follow C there, or it would be retrieved before C.
    if (!q->overflow.load(std::memory_order_acquire) && q->lane.TryPush(p)) {
        // Pairs with the fence of ThreadQueue::Wait: either the owner's last
        // look before sleeping sees this post, or this sees it waiting.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (q->waiting.load(std::memory_order_relaxed)) {
            bool waiter;
            {
                // The flag is set under mx although the post itself needed no lock: an owner
                // between testing its condition and falling asleep would otherwise miss it.
                std::lock_guard<std::mutex> lk(q->mx);
                q->wake = true;
                waiter = q->TakeWaiter();
            }
            if (waiter) q->cv.notify_all();
        }
        CallWakeHook(q.get());
        return true;
    }
    bool waiter;
    {
        std::lock_guard<std::mutex> lk(q->mx);
        // Checked again because the queue may have ended since the test above; ShutdownQueue
        // clears alive under this mutex, so the answer now holds until the push is done.
        if (!q->alive.load(std::memory_order_relaxed)) return false;
        q->posted.push_back(p);
        // Later posts follow this one here until the owner has emptied the lane.
        q->overflow.store(true, std::memory_order_release);
        // Only this path records the arrival. Posts on the lane are noticed by GetQueueStatus,
        // which compares the lane's claim count with the one it saw last.
        q->arrived |= QS_POSTMESSAGE;
        q->wake = true;
        q->Arrived();
        waiter = q->TakeWaiter();
    }
    // Outside the lock, so the woken owner does not block on it at once; and
    // only when the owner waits (only the owner waits on its queue).
    if (waiter) q->cv.notify_all();
    CallWakeHook(q.get());
    return true;
}

namespace {

std::shared_ptr<SentMsg> PopSent(ThreadQueue* q) {
    std::lock_guard<std::mutex> lk(q->mx);
    if (q->sent.empty()) return nullptr;
    auto s = std::move(q->sent.front());
    q->sent.pop_front();
    // hasSent repeats the state of sent for Retrieve, which reads it without the lock; each change
    // to sent has to update it under mx.
    q->hasSent.store(!q->sent.empty(), std::memory_order_relaxed);
    return s;
}

void ProcessSent(const std::shared_ptr<SentMsg>& s, DWORD tid) {
    // A copy, so lParam can be redirected to the data held in s without changing the stored
    // message.
    MSG m = s->msg;
    if (s->hasCopyData) {
        // The pointer leads into the copy owned by s, so the data lasts through the procedure even
        // when the sender timed out and went on. It must not be kept beyond the call.
        s->cds.lpData = s->copyData.empty() ? nullptr : s->copyData.data();
        m.lParam = reinterpret_cast<LPARAM>(&s->cds);
    }
    LRESULT r = 0;
    WNDPROC proc = nullptr;
    // The window may have gone between the send and now. The send is then completed as failed,
    // rather than with a result of 0 that would look genuine.
    bool ok = m.hwnd && ProcOfOwnWindow(m.hwnd, tid, proc);
    if (ok) {
        // Makes s the innermost send for ReplyMessage and InSendMessage. A procedure that serves
        // further sends while it waits stacks them on top, hence a vector and not a single
        // pointer.
        t_inSend.push_back(s);
        r = proc ? proc(m.hwnd, m.message, m.wParam, m.lParam) : DefWindowProc(m.hwnd, m.message, m.wParam, m.lParam);
        t_inSend.pop_back();
    }
    Complete(s, r, !ok);
}

// Handles every message sent to this thread from elsewhere; returns the count.
UINT ServeSent(ThreadQueue* q) {
    UINT n = 0;
    // Messages are popped one by one, so no lock is held while a window procedure runs. Sends that
    // arrive in the meantime are handled by the same loop.
    while (auto s = PopSent(q)) {
        ProcessSent(s, q->tid);
        ++n;
    }
    return n;
}

}  // namespace

LRESULT SendToQueue(const std::shared_ptr<ThreadQueue>& target, const MSG& m, DWORD timeoutMs, bool wait,
                    bool& ok) {
    ok = false;
    auto me = CurrentQueue();
    auto s = std::make_shared<SentMsg>();
    s->msg = m;
    s->msg.time = GetTickCount();
    // Left empty for a send without waiting; Complete and ReplyMessage take that as "no one to
    // answer".
    if (wait) s->sender = me;
    // The data is copied here because the caller can be gone before the receiver reads it, either
    // after a timeout or because it never waited.
    if (m.message == WM_COPYDATA && m.lParam) {
        auto* c = reinterpret_cast<const COPYDATASTRUCT*>(m.lParam);
        s->cds = *c;
        if (c->lpData && c->cbData) {
            auto* b = static_cast<const BYTE*>(c->lpData);
            s->copyData.assign(b, b + c->cbData);
        }
        s->hasCopyData = true;
    }
    {
        std::lock_guard<std::mutex> lk(target->mx);
        if (!target->alive) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        target->sent.push_back(s);
        target->hasSent.store(true, std::memory_order_release);
        target->arrived |= QS_SENDMESSAGE;
        target->Signal();
    }
    CallWakeHook(target.get());
    if (!wait) {
        ok = true;
        return 0;
    }
    // The limit applies to the waiting only: a procedure run by ServeSent below can keep this call
    // busy past the deadline.
    const bool bounded = timeoutMs != INFINITE;
    const auto deadline = bounded ? Clock::now() + std::chrono::milliseconds(timeoutMs) : Clock::time_point::max();
    for (;;) {
        // Incoming sends are handled while this one is outstanding. If thread A sends to B while B
        // sends to A, each serves the other's message here; without it both would wait forever.
        ServeSent(me.get());
        std::unique_lock<std::mutex> lk(me->mx);
        if (s->done) break;
        // A send may have arrived after ServeSent returned and before the lock was taken; it is
        // served before sleeping.
        if (!me->sent.empty()) continue;
        auto pred = [&] { return s->done || !me->sent.empty(); };
        if (bounded) {
            if (!me->Wait(lk, deadline, pred)) {
                // Abandon: the receiver may still handle it; nobody waits for the result.
                SetLastError(ERROR_TIMEOUT);
                return 0;
            }
        } else {
            me->Wait(lk, Clock::time_point::max(), pred);
        }
    }
    // result and failed are written under this mutex by the receiving thread, so they are read
    // under it too. The guard inside the loop has already been released at the break.
    std::lock_guard<std::mutex> lk(me->mx);
    if (s->failed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ok = true;
    return s->result;
}

// ---------------- waits ----------------

namespace {
// The caller holds SyncMutex. An object listed twice has this queue in its waiter list twice; the
// first pass removes both entries and the second finds none.
void Unregister(const std::vector<std::shared_ptr<KObject>>& objs, ThreadQueue* q) {
    for (auto& o : objs) {
        auto& w = o->waiters;
        w.erase(std::remove(w.begin(), w.end(), q), w.end());
    }
}
}  // namespace


// Returns WAIT_OBJECT_0 plus the index of the object acquired, plus 0 when all were acquired, or
// plus n for queue input. Input is looked at before the objects, so it wins when both are ready,
// and with waitAll it ends the wait without the objects.
DWORD WaitCore(DWORD n, const HANDLE* handles, bool waitAll, DWORD ms, bool queueInput) {
    if (n > MAXIMUM_WAIT_OBJECTS || (n > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive even if another thread closes the handles during the
    // wait.
    std::vector<std::shared_ptr<KObject>> objs;
    bool named = false;
    for (DWORD i = 0; i < n; ++i) {
        auto o = GetHandleObject(handles[i]);
        if (!o) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (o->kind == KObject::NamedSemaphore) named = true;
        objs.push_back(std::move(o));
    }
    auto q = CurrentQueue();
    const DWORD tid = q->tid;
    const bool bounded = ms != INFINITE;
    auto now = Clock::now();
    const auto deadline = bounded ? now + std::chrono::milliseconds(ms) : Clock::time_point::max();
    bool registered = false;
    for (bool first = true;; first = false) {
        if (!first) now = Clock::now();
        bool input = false;
        {
            std::lock_guard<std::mutex> lk(q->mx);
            // Cleared before anything is checked: a signal that comes during the checks sets it
            // again, and the sleep below then ends at once.
            q->wake = false;
            input = queueInput && q->HasInputLocked(now);
        }
        if (input) {
            // Lock order is SyncMutex before a queue's mutex, never the reverse.
            std::lock_guard<std::mutex> sl(SyncMutex());
            if (registered) Unregister(objs, q.get());
            return WAIT_OBJECT_0 + n;
        }
        {
            std::lock_guard<std::mutex> sl(SyncMutex());
            int got = -1;
            // Nothing is acquired until the whole set is known to be ready; taking objects one at
            // a time could hold some while waiting for the rest. An empty set goes to the other
            // branch, so it is not counted as satisfied.
            if (waitAll && n > 0) {
                bool all = true;
                for (auto& o : objs) {
                    if (o->kind == KObject::NamedSemaphore) continue;
                    if (!o->Signaled(tid)) { all = false; break; }
                }
                // Named semaphores take part only through a non-blocking try.
                if (all) {
                    std::vector<KObject*> taken;
                    for (auto& o : objs) {
                        if (o->kind != KObject::NamedSemaphore) continue;
                        if (NamedSemaphoreTryAcquire(o.get())) taken.push_back(o.get());
                        else { all = false; break; }
                    }
                    // One semaphore was not available, so those already taken are returned: with
                    // three of them and the third busy, the first two are given back.
                    if (!all) {
                        for (KObject* t : taken) NamedSemaphoreGiveBack(t);
                    }
                }
                if (all) {
                    for (auto& o : objs)
                        if (o->kind != KObject::NamedSemaphore) o->Acquire(tid);
                    got = 0;
                }
            } else {
                // The lowest ready index wins and only that object is acquired: if handles 1 and 3
                // are both ready, the result is WAIT_OBJECT_0 + 1 and handle 3 stays as it is.
                for (DWORD i = 0; i < n; ++i) {
                    auto& o = objs[i];
                    if (o->kind == KObject::NamedSemaphore) {
                        if (NamedSemaphoreTryAcquire(o.get())) { got = static_cast<int>(i); break; }
                    } else if (o->Signaled(tid)) {
                        o->Acquire(tid);
                        got = static_cast<int>(i);
                        break;
                    }
                }
            }
            if (got >= 0) {
                if (registered) Unregister(objs, q.get());
                return WAIT_OBJECT_0 + static_cast<DWORD>(got);
            }
            // Done under the same hold of SyncMutex as the failed check, so a change made under
            // that mutex cannot slip in between the check and the registration. It happens once
            // and lasts over all rounds.
            if (!registered) {
                for (auto& o : objs) o->waiters.push_back(q.get());
                registered = true;
            }
        }
        // Tested after the objects, so a timeout of 0 still gets one full try.
        if (now >= deadline) {
            std::lock_guard<std::mutex> sl(SyncMutex());
            Unregister(objs, q.get());
            return WAIT_TIMEOUT;
        }
        {
            std::unique_lock<std::mutex> lk(q->mx);
            auto until = deadline;
            // A timer that falls due sends no signal, so the sleep must end by itself at that
            // time; the next round then finds the timer as input.
            if (queueInput) until = std::min(until, q->NextDueLocked());
            // Named semaphores of other processes cannot wake us: poll them.
            if (named) until = std::min(until, now + std::chrono::milliseconds(2));
            auto pred = [&] { return q->wake || (queueInput && (!q->sent.empty() || q->HasPostedLocked() || q->quitPending)); };
            q->Wait(lk, until, pred);
        }
    }
}

// ---------------- timers ----------------

namespace {

// Calls the wake hooks of queues whose timers fall due, for threads that do not sleep in this
// layer. The weak references let ended queues go. Its mx is taken before a queue's mx, so it must
// not be requested while a queue's mutex is held.
struct TimerService {
    std::mutex mx;
    std::condition_variable cv;
    bool kicked = false;
    bool started = false;
    std::vector<std::weak_ptr<ThreadQueue>> hooked;
};
TimerService& Timers() { static auto* t = new TimerService; return *t; }

void TimerServiceLoop() {
    auto& ts = Timers();
    std::unique_lock<std::mutex> lk(ts.mx);
    for (;;) {
        ts.kicked = false;
        auto now = Clock::now();
        auto earliest = Clock::time_point::max();
        std::vector<std::shared_ptr<ThreadQueue>> notify;
        for (auto it = ts.hooked.begin(); it != ts.hooked.end();) {
            auto q = it->lock();
            if (!q) { it = ts.hooked.erase(it); continue; }
            ++it;
            std::lock_guard<std::mutex> ql(q->mx);
            bool any = false;
            for (auto& t : q->timers) {
                // Each tick calls the hook once. The mark is removed by Rearm or SetTimer; without
                // it an overdue timer that nobody retrieves would make this loop call the hook
                // over and over.
                if (t.hookNotified) continue;
                if (t.due <= now) { t.hookNotified = true; any = true; }
                else earliest = std::min(earliest, t.due);
            }
            if (any) notify.push_back(q);
        }
        if (!notify.empty()) {
            // Hooks run without ts.mx because they may set timers, which comes back here through
            // KickTimerService and would block on it.
            lk.unlock();
            for (auto& q : notify) CallWakeHook(q.get());
            lk.lock();
            // Timers may have changed while the lock was free, so everything is scanned again
            // before a sleep time is chosen.
            continue;
        }
        if (earliest == Clock::time_point::max()) ts.cv.wait(lk, [&] { return ts.kicked; });
        else ts.cv.wait_until(lk, earliest, [&] { return ts.kicked; });
    }
}

// Adds the queue once, however often its hook is replaced, and starts the service thread with the
// first hook. The kick makes a running service look at timers that were set before the hook.
void RegisterHooked(const std::shared_ptr<ThreadQueue>& q) {
    auto& ts = Timers();
    std::lock_guard<std::mutex> lk(ts.mx);
    bool found = false;
    for (auto& w : ts.hooked)
        if (w.lock() == q) found = true;
    if (!found) ts.hooked.push_back(q);
    if (!ts.started) {
        ts.started = true;
        std::thread(TimerServiceLoop).detach();
    }
    ts.kicked = true;
    ts.cv.notify_all();
}

}  // namespace

// Makes the service work out its next due time again. To be called without a queue's mutex, as the
// service locks in the opposite order. Before the first hook there is no service and nothing to
// do.
void KickTimerService() {
    auto& ts = Timers();
    std::lock_guard<std::mutex> lk(ts.mx);
    if (!ts.started) return;
    ts.kicked = true;
    ts.cv.notify_all();
}

// Advances a timer after it produced its WM_TIMER; missed ticks merge.
static void Rearm(TimerEntry& t, Clock::time_point now) {
    // The new due time stays on the timer's own grid and always lies after now. With due at 100
    // ms, an interval of 50 and now at 260, missed is 3 and due becomes 100 + 50 * 4 = 300; the
    // ticks at 150, 200 and 250 are merged. The minimum of 1 avoids a division by zero.
    auto iv = std::chrono::milliseconds(std::max<DWORD>(t.interval, 1));
    if (t.due + iv > now) t.due += iv;
    else {
        auto missed = (now - t.due) / iv;
        t.due += iv * (missed + 1);
    }
    t.hookNotified = false;
}

namespace {

constexpr int kSpinBeforeSleep = 200;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Both limits 0 means no filter. Otherwise the range includes both ends.
bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// A null filter accepts everything, -1 only messages without a window, and a window accepts itself
// and its descendants.
bool MatchesWindow(HWND filter, HWND h) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return h == nullptr;
    return h && IsDescendantOrSelf(filter, h);
}

// Takes (or copies) the first message of the ring that passes the filter.
bool FromRing(PostedRing& r, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
    // Oldest first, so messages that fail the filter keep their place for a later call. When none
    // passes, out is left unchanged.
    for (size_t i = 0, n = r.size(); i < n; ++i) {
        const PostedMsg& p = r[i];
        if (!InRange(p.message, lo, hi) || !MatchesWindow(filter, p.hwnd)) continue;
        *out = MSG{};
        out->hwnd = p.hwnd;
        out->message = p.message;
        out->wParam = p.wParam;
        out->lParam = p.lParam;
        out->time = p.time;
        // Generation 0 means no window was looked up for this post; clearing the window keeps
        // DispatchMessage from using the proc stored beside it.
        t_lastHwnd = p.gen ? out->hwnd : nullptr;
        t_lastProc = p.proc;
        t_lastObject = p.object;
        t_lastGen = p.gen;
        // p refers into the ring, so its fields are read before the entry is removed.
        if (remove) {
            if (i == 0) r.pop_front();
            else r.erase_at(i);
        }
        t_lastMsgTime = out->time;
        return true;
    }
    return false;
}

// Moves what posters finished writing on the lane behind the posts taken out
// earlier (all older).
void PullLane(ThreadQueue* q) {
    PostedMsg p;
    bool any = false;
    while (q->lane.TryPop(p)) {
        q->taken.push_back(p);
        any = true;
    }
    // The owner changes taken without mx, so the size is published in an atomic for code that must
    // not read the ring itself.
    if (any) q->takenCount.store(q->taken.size(), std::memory_order_relaxed);
}

// The core of GetMessage/PeekMessage.
bool Retrieve(MSG* out, HWND filter, UINT lo, UINT hi, bool remove, bool wait) {
    // Sources are tried in a fixed order: sent messages, posts, WM_QUIT, then timers. Sent
    // messages are handled here and not returned, so even a peek can run window procedures. With
    // wait the function returns only once it has a message.
    const auto& q = CurrentQueue();
    for (;;) {
        // Posts without the lock (a send waiting goes first).
        if (!q->hasSent.load(std::memory_order_acquire)) {
            PullLane(q.get());
            if (!q->taken.empty() && FromRing(q->taken, out, filter, lo, hi, remove)) {
                q->takenCount.store(q->taken.size(), std::memory_order_relaxed);
                return true;
            }
        }
        std::unique_lock<std::mutex> lk(q->mx);
        if (!q->sent.empty()) {
            auto s = std::move(q->sent.front());
            q->sent.pop_front();
            q->hasSent.store(!q->sent.empty(), std::memory_order_relaxed);
            // The procedure must run without mx: it may post, set timers or send, which locks this
            // queue again.
            lk.unlock();
            ProcessSent(s, q->tid);
            continue;
        }
        if (!q->posted.empty()) {
            // What overflowed the lane is newer than what is still on it.
            if (q->lane.Pending() != 0) {
                // A poster has claimed a place on the lane but may not have finished writing.
                // Taking the overflow now would put newer posts ahead of that one, so the owner
                // steps aside and pulls the lane again.
                lk.unlock();
                std::this_thread::yield();
                continue;
            }
            // Appended behind the older posts, and only then is the lane reopened by clearing
            // overflow; new posts on it are therefore newer than all of these.
            q->taken.take_all(q->posted);
            q->overflow.store(false, std::memory_order_release);
            q->takenCount.store(q->taken.size(), std::memory_order_relaxed);
            continue;   // taken out like the rest, a send that came meanwhile first
        }
        // Reached only when no post passing the filter is left, so messages posted before
        // PostQuitMessage are still delivered first.
        if (q->quitPending && InRange(WM_QUIT, lo, hi)) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(q->quitCode);
            out->time = GetTickCount();
            if (remove) q->quitPending = false;
            return true;
        }
        // The clock only matters when there are timers.
        const auto now = q->timers.empty() ? Clock::time_point() : Clock::now();
        if (!q->timers.empty() && InRange(WM_TIMER, lo, hi)) {
            // The timer overdue the longest goes first, so one with a short interval cannot keep
            // the others from their turn.
            TimerEntry* best = nullptr;
            for (auto& t : q->timers)
                if (t.due <= now && MatchesWindow(filter, t.hwnd) && (!best || t.due < best->due)) best = &t;
            if (best) {
                *out = MSG{};
                out->hwnd = best->hwnd;
                out->message = WM_TIMER;
                out->wParam = best->id;
                out->lParam = reinterpret_cast<LPARAM>(best->proc);
                out->time = GetTickCount();
                // A peek without removal leaves the timer due, so the next call reports the same
                // WM_TIMER again.
                if (remove) {
                    Rearm(*best, now);
                    // Released before the kick, because the timer service locks its own mutex
                    // first and a queue's second.
                    lk.unlock();
                    if (q->hasHook.load()) KickTimerService();
                }
                return true;
            }
        }
        if (!wait) return false;
        // In a stream of posts the next one is often a moment away: look for
        // it briefly before sleeping, so the poster need not wake this thread.
        const uint32_t seen = q->arrivals.load(std::memory_order_relaxed);
        const uint64_t claimed = q->lane.Claimed();
        auto changed = [&] {
            return q->arrivals.load(std::memory_order_acquire) != seen || q->lane.Claimed() != claimed;
        };
        lk.unlock();
        for (int i = 0; i < kSpinBeforeSleep && !changed(); ++i) CpuRelax();
        if (changed()) continue;
        lk.lock();
        // Checked once more under the lock before wake is cleared, so that a change that came
        // after the spin is handled and not wiped out.
        if (changed()) continue;
        q->wake = false;
        // Sleeps at most until the next timer. Why it woke does not matter, as the loop looks at
        // every source again.
        q->Wait(lk, q->NextDueLocked(), [&] { return q->PostedOrWoken(); });
    }
}

}  // namespace

// Used by window.cpp
void KillWindowTimersImpl(const std::shared_ptr<ThreadQueue>& q, HWND h) {
    // Ticks not yet retrieved disappear as well, since WM_TIMER is built from the entry and not
    // stored in the queue. A null h would match the thread timers.
    std::lock_guard<std::mutex> lk(q->mx);
    auto& v = q->timers;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const TimerEntry& t) { return t.hwnd == h; }), v.end());
}

}  // namespace nkdm::internal

using namespace nkdm::internal;

// ---------------- public API ----------------

DWORD GetCurrentThreadId() { return CurrentQueue()->tid; }

BOOL IsThreadAlive(DWORD tid) {
    auto q = FindQueue(tid);
    if (!q) return FALSE;
    std::lock_guard<std::mutex> lk(q->mx);
    return q->alive ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD tid, UINT msg, WPARAM w, LPARAM l) {
    // Thread ids are never reused, and an ended queue refuses posts: the queue
    // found for the last id posted to stays right while it lives.
    thread_local DWORD lastTid = 0;
    thread_local std::weak_ptr<ThreadQueue> lastQueue;
    // Held weakly, so remembering a target does not keep the queue of an ended thread in memory.
    std::shared_ptr<ThreadQueue> q = tid == lastTid ? lastQueue.lock() : nullptr;
    if (!q) {
        q = FindQueue(tid);
        lastTid = tid;
        lastQueue = q;
    }
    MSG m{};
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    m.time = MessageTickCount();
    if (!q || !PostToQueue(q, m)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

BOOL PostMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (!h) return PostThreadMessage(GetCurrentThreadId(), msg, w, l);
    // The local window posted to last, as looked up then: right while no
    // window went or changed (an ended queue refuses posts itself).
    struct Target {
        HWND hwnd = nullptr;
        uint64_t gen = 0;
        std::shared_ptr<ThreadQueue> q;
        WNDPROC proc = nullptr;
        void* object = nullptr;
    };
    // Checked by generation, so the lookup is skipped while the same window is posted to
    // repeatedly. The procedure found travels with each post, which spares DispatchMessage its own
    // lookup.
    thread_local Target last;
    if (!(h == last.hwnd && last.gen == WindowProcGeneration())) {
        RemoteRef rr;
        Target t;
        DWORD tid = 0;
        // 1 is a window of this process with its queue, 2 is one reached through rr, and other
        // values mean the window was not found.
        int kind = LookupTarget(h, t.q, tid, rr, &t.proc, &t.object, &t.gen);
        if (kind == 2) {
            if (msg == WM_COPYDATA) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
            return RemotePost(rr, msg, w, l) ? TRUE : FALSE;
        }
        if (kind != 1) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        t.hwnd = h;
        // Only a successful local lookup is stored; remote and failed ones leave the previous
        // target in place.
        last = std::move(t);
    }
    MSG m{};
    m.hwnd = h;
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    m.time = MessageTickCount();
    if (!PostToQueue(last.q, m, last.proc, last.object, last.gen)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

namespace {
// Takes one of three routes: a remote send, a direct call, or the target thread's queue. ok is
// separate from the result because 0 is also a valid answer from a window procedure.
LRESULT SendCore(HWND h, UINT msg, WPARAM w, LPARAM l, DWORD timeout, bool& ok) {
    ok = false;
    RemoteRef rr;
    std::shared_ptr<ThreadQueue> q;
    DWORD tid = 0;
    int kind = LookupTarget(h, q, tid, rr);
    if (kind == 2) {
        LRESULT r = 0;
        // A remote send is always bounded: even INFINITE, the largest DWORD, comes down to the
        // remote timeout here.
        DWORD limit = std::min<DWORD>(timeout, GetRemoteTimeout());
        ok = RemoteSend(rr, msg, w, l, limit, r);
        if (!ok) SetLastError(ERROR_TIMEOUT);
        return ok ? r : 0;
    }
    if (kind != 1) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window of the calling thread is called directly; queueing and then waiting would have the
    // thread wait for itself. The timeout has no effect on this route.
    if (tid == GetCurrentThreadId()) {
        ok = true;
        return CallProc(h, msg, w, l);
    }
    MSG m{};
    m.hwnd = h;
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    return SendToQueue(q, m, timeout, true, ok);
}
}  // namespace

LRESULT SendMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
    bool ok;
    return SendCore(h, msg, w, l, INFINITE, ok);
}

// Returns 1 or 0 for success, with the procedure's answer in result. On failure result is set to 0
// so that no old value is taken for an answer.
LRESULT SendMessageTimeout(HWND h, UINT msg, WPARAM w, LPARAM l, UINT flags, UINT timeout, PDWORD_PTR result) {
    bool ok;
    LRESULT r = SendCore(h, msg, w, l, timeout, ok);
    if (result) *result = ok ? static_cast<DWORD_PTR>(r) : 0;
    return ok ? 1 : 0;
}

// Runs the procedure at once for a window of this thread. For another thread it only queues the
// message, ahead of that thread's posts, and returns without a result.
BOOL SendNotifyMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
    DWORD tid = 0;
    auto q = WindowQueue(h, &tid);
    if (!q) {
        RemoteRef rr;
        if (GetRemoteRef(h, rr)) return RemotePost(rr, msg, w, l) ? TRUE : FALSE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (tid == GetCurrentThreadId()) {
        CallProc(h, msg, w, l);
        return TRUE;
    }
    MSG m{};
    m.hwnd = h;
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    bool ok;
    SendToQueue(q, m, 0, false, ok);
    return ok ? TRUE : FALSE;
}

// Answers the innermost send early: the sender goes on while the procedure keeps running, and its
// later return value is ignored by Complete. FALSE means there is no send, no waiting sender, or
// an answer already given.
BOOL ReplyMessage(LRESULT r) {
    if (t_inSend.empty()) return FALSE;
    auto s = t_inSend.back();
    if (!s->sender) return FALSE;
    std::lock_guard<std::mutex> lk(s->sender->mx);
    if (s->done) return FALSE;
    s->done = true;
    s->result = r;
    s->sender->Notify();
    return TRUE;
}

BOOL InSendMessage() { return t_inSend.empty() ? FALSE : TRUE; }

BOOL GetMessage(LPMSG m, HWND h, UINT lo, UINT hi) {
    if (!m) { SetLastError(ERROR_INVALID_PARAMETER); return -1; }
    // -1 is the filter for messages without a window and not a real handle, so it is let through
    // without the ownership check.
    if (h && h != reinterpret_cast<HWND>(-1) && !IsLocalWindowOfThread(h, GetCurrentThreadId())) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Retrieve(m, h, lo, hi, true, true);
    return m->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG m, HWND h, UINT lo, UINT hi, UINT flags) {
    if (!m) return FALSE;
    return Retrieve(m, h, lo, hi, (flags & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* m) {
    if (!m) return 0;
    // Retrieve puts the timer's callback in lParam. Such a timer calls it directly and does not
    // reach the window procedure.
    if (m->message == WM_TIMER && m->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(m->lParam);
        proc(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
        return 0;
    }
    WNDPROC proc = nullptr;
    if (!m->hwnd) return 0;
    // The window of a message just retrieved was looked up when it was posted
    // (to this thread, its owner); that holds while no window went or changed.
    if (!(m->hwnd == t_lastHwnd && t_lastGen == WindowProcGeneration())) {
        if (!ProcOfOwnWindow(m->hwnd, GetCurrentThreadId(), proc)) return 0;
    } else {
        proc = t_lastProc;
    }
    return proc ? proc(m->hwnd, m->message, m->wParam, m->lParam) : DefWindowProc(m->hwnd, m->message, m->wParam, m->lParam);
}

void PostQuitMessage(int code) {
    auto q = CurrentQueue();
    {
        std::lock_guard<std::mutex> lk(q->mx);
        // The quit is a flag and not a queued message, so Retrieve can hold it back until the
        // posts are done. A second call before it is retrieved only replaces the code.
        q->quitPending = true;
        q->quitCode = code;
        q->Signal();
    }
    CallWakeHook(q.get());
}

BOOL WaitMessage() {
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lk(q->mx);
    if (q->HasInputLocked(Clock::now())) return TRUE;
    q->wake = false;
    // A wake-up can come without input, for example after SetTimer; the loop then sleeps again
    // with a newly computed due time.
    for (;;) {
        q->Wait(lk, q->NextDueLocked(), [&] { return q->PostedOrWoken(); });
        if (q->HasInputLocked(Clock::now())) return TRUE;
        q->wake = false;
    }
}

DWORD GetQueueStatus(UINT flags) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lk(q->mx);
    DWORD now = 0;
    const uint64_t claimed = q->lane.Claimed();
    // Posts on the lane do not set arrived, so a changed claim count since the last call stands in
    // for them.
    if (claimed != q->statusClaimed) q->arrived |= QS_POSTMESSAGE;
    q->statusClaimed = claimed;
    if (q->HasPostedLocked()) now |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!q->sent.empty()) now |= QS_SENDMESSAGE;
    auto t = Clock::now();
    for (auto& tm : q->timers)
        if (tm.due <= t) now |= QS_TIMER;
    DWORD arrived = q->arrived;
    // All arrival bits are cleared, also those not asked for in flags.
    q->arrived = 0;
    // The high word tells what is waiting now, the low word what came since the last call. A post
    // that was already reported but not retrieved shows up in the high word only.
    return ((now & flags) << 16) | (arrived & flags);
}

// WaitCore only learns whether mask is zero; a nonzero mask waits for every kind of input,
// whichever bits are set.
DWORD MsgWaitForMultipleObjects(DWORD n, const HANDLE* hs, BOOL waitAll, DWORD ms, DWORD mask) {
    return WaitCore(n, hs, waitAll != FALSE, ms, mask != 0);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD n, const HANDLE* hs, DWORD ms, DWORD mask, DWORD flags) {
    return WaitCore(n, hs, (flags & MWMO_WAITALL) != 0, ms, mask != 0);
}

DWORD GetMessageTime() { return t_lastMsgTime; }

// The timer goes into the queue of the window's owner, also when another thread sets it. Callers
// must use the returned id: for a new thread timer the id passed in is not kept.
UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> q;
    if (h) {
        q = WindowQueue(h);
        if (!q) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        q = CurrentQueue();
    }
    if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
    UINT_PTR result = 0;
    {
        std::lock_guard<std::mutex> lk(q->mx);
        if (!q->alive) return 0;
        TimerEntry* found = nullptr;
        // The same window and id restarts the existing timer instead of adding one. A thread timer
        // is matched only by a nonzero id, so passing 0 always creates another.
        for (auto& t : q->timers)
            if (t.hwnd == h && t.id == id && (h || id != 0)) found = &t;
        if (!found) {
            q->timers.emplace_back();
            found = &q->timers.back();
            found->hwnd = h;
            if (h) found->id = id;
            else {
                // Thread timers get an id of the layer's choosing, never 0 and not in use.
                UINT_PTR nid;
                do {
                    nid = q->nextThreadTimerId++;
                } while (nid == 0 || std::any_of(q->timers.begin(), q->timers.end(),
                                                 [&](const TimerEntry& t) { return !t.hwnd && t.id == nid; }));
                found->id = nid;
            }
        }
        found->interval = elapse;
        found->proc = proc;
        found->due = Clock::now() + std::chrono::milliseconds(elapse);
        found->hookNotified = false;
        result = found->id;
        // A sleeping owner chose its wake-up time before this timer existed and has to compute it
        // again.
        q->Signal();
    }
    if (q->hasHook.load()) KickTimerService();
    return result;
}

// Erasing the entry also drops a tick that is due but not retrieved; a WM_TIMER already taken out
// can still be dispatched.
BOOL KillTimer(HWND h, UINT_PTR id) {
    std::shared_ptr<ThreadQueue> q = h ? WindowQueue(h) : CurrentQueue();
    if (!q) return FALSE;
    std::lock_guard<std::mutex> lk(q->mx);
    auto& v = q->timers;
    auto it = std::find_if(v.begin(), v.end(), [&](const TimerEntry& t) { return t.hwnd == h && t.id == id; });
    if (it == v.end()) return FALSE;
    v.erase(it);
    return TRUE;
}

BOOL SetThreadWakeHook(DWORD tid, THREADWAKEHOOK fn, void* ctx) {
    auto q = tid ? FindQueue(tid) : CurrentQueue();
    if (!q) return FALSE;
    {
        // Waits for hook calls in progress, so after the return the previous hook and context are
        // no longer in use and the caller may free the context.
        std::unique_lock<std::shared_mutex> lk(q->hookMx);
        q->hook = fn;
        q->hookCtx = ctx;
        q->hasHook.store(fn != nullptr, std::memory_order_release);
    }
    if (fn) RegisterHooked(q);
    return TRUE;
}

UINT DispatchSentMessages() {
    auto q = CurrentQueue();
    return ServeSent(q.get());
}

BOOL HasPendingMessages() {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lk(q->mx);
    return q->HasInputLocked(Clock::now()) ? TRUE : FALSE;
}

// Reports only what is waiting and leaves the arrival bits alone, so asking about a thread does
// not change what its own GetQueueStatus returns.
DWORD GetThreadQueueStatus(DWORD tid) {
    auto q = FindQueue(tid);
    if (!q) return 0;
    std::lock_guard<std::mutex> lk(q->mx);
    DWORD r = 0;
    if (q->HasPostedLocked()) r |= QS_POSTMESSAGE;
    if (!q->sent.empty()) r |= QS_SENDMESSAGE;
    auto now = Clock::now();
    for (auto& t : q->timers)
        if (t.due <= now) r |= QS_TIMER;
    return r;
}

DWORD GetNextTimerDelay() {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lk(q->mx);
    auto d = q->NextDueLocked();
    if (d == Clock::time_point::max()) return INFINITE;
    auto now = Clock::now();
    if (d <= now) return 0;
    // One is added because the cast rounds down: with 2.4 ms left the result is 3, so a caller
    // sleeping that long does not wake before the timer is due.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d - now).count() + 1;
    return static_cast<DWORD>(std::min<long long>(ms, 0x7FFFFFFF));
}

UINT DrainThreadQueue(UINT maxMessages, MSGFILTERPROC filter, void* ctx, BOOL* quit, int* exitCode) {
    if (quit) *quit = FALSE;
    auto q = CurrentQueue();
    UINT handled = ServeSent(q.get());
    // Bound the drain to what waits now; later arrivals call the wake hook again.
    size_t budget;
    {
        std::lock_guard<std::mutex> lk(q->mx);
        // With 2 posts in overflow, 3 taken out and 1 timer, the budget is 2 + 3 + 0 + 1 + 1 = 7;
        // the extra one leaves room for WM_QUIT. A handler that keeps posting to its own thread
        // therefore cannot hold the drain forever.
        budget = q->posted.size() + q->taken.size() + q->lane.Pending() + q->timers.size() + 1;
    }
    // 0 means no further limit. Sent messages are handled outside the budget but counted in the
    // return value.
    if (maxMessages) budget = std::min<size_t>(budget, maxMessages);
    MSG m;
    // The budget is tested before Retrieve, so no message is taken out that would then not be
    // handled.
    while (budget-- > 0 && Retrieve(&m, nullptr, 0, 0, true, false)) {
        if (m.message == WM_QUIT) {
            if (quit) *quit = TRUE;
            if (exitCode) *exitCode = static_cast<int>(m.wParam);
            break;
        }
        ++handled;
        // A filter that returns nonzero has dealt with the message itself: it counts as handled
        // but is not dispatched.
        if (filter && filter(&m, ctx)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    handled += ServeSent(q.get());
    return handled;
}
