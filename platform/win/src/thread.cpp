// Threads started through the layer, and the CWinThread base.
#include <win/system.h>
#include <win/thread.h>

#include <pthread.h>

#include "core.h"

using namespace nkdm::internal;

namespace {

// Runs Win32-style threads on pthreads, with the CWinThread class on top. CreateThread puts a
// ThreadObj behind a handle and starts ThreadMain, which waits at the start gate, runs the
// routine, ends its message queue and passes itself to the Reaper. The Reaper joins the thread and
// only then publishes the exit code and wakes waiters. CWinThread starts its thread through the
// same functions and runs either a plain procedure or a message loop.
struct ThreadObj : KObject {
    ThreadObj() : KObject(Thread) {}
    DWORD tid = 0;
    bool ended = false;                 // under SyncMutex()
    DWORD exitCode = STILL_ACTIVE;      // under SyncMutex()
    int priority = THREAD_PRIORITY_NORMAL;
    // start gate
    std::mutex gateMx;
    std::condition_variable gateCv;
    // Guarded by gateMx. It only holds back the start; a thread past the gate does not look at it
    // again.
    DWORD suspendCount = 0;
    LPTHREAD_START_ROUTINE fn = nullptr;
    LPVOID param = nullptr;
    // Made by the starting thread, as the thread id comes from it, and kept here until ThreadMain
    // adopts it.
    std::shared_ptr<ThreadQueue> queue;
    // Takes no lock itself, so the caller is expected to hold SyncMutex().
    bool Signaled(DWORD) const override { return ended; }
};

// Thrown by ExitThread and caught in ThreadMain. A start routine that catches everything must
// rethrow it, or the thread will not end.
struct ExitThreadSignal {
    DWORD code;
};

// Set by ThreadEntry while its object runs, and null in other threads.
thread_local CWinThread* t_winThread = nullptr;

// A thread's handle is signalled only once the thread is gone, as the waiters expect: after
// its start routine the thread still runs the destructors of its thread-local data (the window
// layer's among them), and a process that ended meanwhile would tear that data down under it.
// So each ending thread hands itself to this reaper, which joins it and then signals the handle.
struct Reaper {
    struct Ended {
        pthread_t thread;
        std::shared_ptr<ThreadObj> obj;
        DWORD code;
    };
    std::mutex mx;
    std::condition_variable cv;
    std::deque<Ended> ended;

    static Reaper& Instance() {
        // Never destroyed: threads may still end while the process exits.
        static Reaper* r = [] {
            auto* made = new Reaper;
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            // No one joins the reaper itself, so it is detached.
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
            pthread_t th;
            pthread_create(&th, &attr, &Reaper::Loop, made);
            pthread_attr_destroy(&attr);
            return made;
        }();
        return *r;
    }
    void Hand(Ended e) {
        std::lock_guard<std::mutex> lk(mx);
        ended.push_back(std::move(e));
        cv.notify_one();
    }
    static void* Loop(void* arg) {
        auto* self = static_cast<Reaper*>(arg);
        for (;;) {
            // Declared inside the loop, so the reference to the ThreadObj is dropped before the
            // next wait. lk is destroyed first, so this happens outside SyncMutex().
            Ended e;
            {
                std::unique_lock<std::mutex> lk(self->mx);
                self->cv.wait(lk, [&] { return !self->ended.empty(); });
                e = std::move(self->ended.front());
                self->ended.pop_front();
            }
            // Joined without holding mx, so other ending threads can queue up meanwhile.
            pthread_join(e.thread, nullptr);
            // Code, flag and wake-up share one lock, so a waiter cannot see the end without its
            // exit code.
            std::lock_guard<std::mutex> lk(SyncMutex());
            e.obj->exitCode = e.code;
            e.obj->ended = true;
            WakeWaiters(e.obj.get());
        }
        return nullptr;
    }
};

void* ThreadMain(void* arg) {
    // The start routine holds one reference for its whole run.
    std::shared_ptr<ThreadObj> self(*static_cast<std::shared_ptr<ThreadObj>*>(arg));
    // The heap copy made by CreateThread belongs to this thread from here on.
    delete static_cast<std::shared_ptr<ThreadObj>*>(arg);
    AdoptQueue(self->queue);
    // Drops this reference so that an open handle does not by itself keep the queue alive.
    self->queue.reset();
    {
        std::unique_lock<std::mutex> lk(self->gateMx);
        // The count is tested before waiting, so a ResumeThread that came earlier is not lost.
        self->gateCv.wait(lk, [&] { return self->suspendCount == 0; });
    }
    DWORD code = 0;
    try {
        code = self->fn(self->param);
    } catch (const ExitThreadSignal& e) {
        code = e.code;
    }
    // The queue ends before the handle is signalled, so a waiter that saw the
    // end finds posts to this thread failing.
    EndCurrentQueue();
    Reaper::Instance().Hand({pthread_self(), std::move(self), code});
    return nullptr;
}

// The kind is checked before the cast, which would be invalid for other objects.
std::shared_ptr<ThreadObj> AsThread(HANDLE h) {
    auto o = GetHandleObject(h);
    if (!o || o->kind != KObject::Thread) { SetLastError(ERROR_INVALID_HANDLE); return nullptr; }
    return std::static_pointer_cast<ThreadObj>(o);
}

const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack, LPTHREAD_START_ROUTINE fn, LPVOID param, DWORD flags,
                    LPDWORD tidOut) {
    if (!fn) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
    auto t = std::make_shared<ThreadObj>();
    t->fn = fn;
    t->param = param;
    t->queue = CreateQueueForNewThread();
    // Copied because ThreadMain clears queue, while the id must stay readable through the handle.
    t->tid = t->queue->tid;
    t->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
    Reaper::Instance();   // started before the first thread can end
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Small requests are raised to 64 KiB, as pthreads refuses sizes below its minimum. Zero keeps
    // the default size.
    if (stack) pthread_attr_setstacksize(&attr, std::max<SIZE_T>(stack, 64 * 1024));
    HANDLE h = AddHandle(t);
    // pthread_create passes a plain pointer, so the reference travels in a heap object. ThreadMain
    // deletes it, or the failure branch does if no thread started.
    auto* arg = new std::shared_ptr<ThreadObj>(t);
    pthread_t th;
    int rc = pthread_create(&th, &attr, ThreadMain, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        ShutdownQueue(t->queue);
        RemoveHandle(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (tidOut) *tidOut = t->tid;
    return h;
}

// Returns the count from before the call: 1 means this call opened the gate, 0 that nothing was
// held.
DWORD ResumeThread(HANDLE h) {
    auto t = AsThread(h);
    if (!t) return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> lk(t->gateMx);
    DWORD prev = t->suspendCount;
    if (t->suspendCount > 0 && --t->suspendCount == 0) t->gateCv.notify_all();
    return prev;
}

// Reports STILL_ACTIVE until the reaper has joined the thread, even if its routine has already
// returned.
BOOL GetExitCodeThread(HANDLE h, LPDWORD code) {
    auto t = AsThread(h);
    if (!t || !code) return FALSE;
    std::lock_guard<std::mutex> lk(SyncMutex());
    *code = t->ended ? t->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE h, int p) {
    if (h == kCurrentThreadPseudo) return TRUE;
    auto t = AsThread(h);
    if (!t) return FALSE;
    t->priority = p;
    return TRUE;
}

int GetThreadPriority(HANDLE h) {
    auto t = AsThread(h);
    return t ? t->priority : THREAD_PRIORITY_NORMAL;
}

DWORD GetThreadId(HANDLE h) {
    if (h == kCurrentThreadPseudo) return GetCurrentThreadId();
    auto t = AsThread(h);
    return t ? t->tid : 0;
}

HANDLE GetCurrentThread() { return kCurrentThreadPseudo; }

// Unwinds the stack, so destructors of local objects run. Call it only on threads started by
// CreateThread, where ThreadMain catches the signal.
void ExitThread(DWORD code) { throw ExitThreadSignal{code}; }

// ---------------- CWinThread ----------------

CWinThread::CWinThread() = default;
CWinThread::CWinThread(DWORD (*pfn)(LPVOID), LPVOID p) : m_pfnThreadProc(pfn), m_pThreadParams(p) {}

// With m_bAutoDelete set this runs on the thread itself. ThreadMain holds its own reference, so
// closing the handle does not destroy the ThreadObj under it.
CWinThread::~CWinThread() {
    if (m_hThread) CloseHandle(m_hThread);
}

DWORD WINAPI CWinThread::ThreadEntry(LPVOID p) {
    auto* self = static_cast<CWinThread*>(p);
    t_winThread = self;
    int code;
    // A plain procedure takes precedence. Otherwise InitInstance decides between the message loop
    // and going straight to ExitInstance.
    if (self->m_pfnThreadProc) code = static_cast<int>(self->m_pfnThreadProc(self->m_pThreadParams));
    else if (self->InitInstance()) code = self->Run();
    else code = self->ExitInstance();
    // Cleared before the delete, so AfxGetThread cannot return a dangling pointer.
    t_winThread = nullptr;
    if (self->m_bAutoDelete) delete self;
    return static_cast<DWORD>(code);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stack, LPSECURITY_ATTRIBUTES sa) {
    // A second start would overwrite the handle of the first thread.
    if (m_hThread) return FALSE;
    // Start held so that m_hThread and m_nThreadID are set before the thread runs.
    DWORD tid = 0;
    HANDLE h = ::CreateThread(sa, stack, &CWinThread::ThreadEntry, this, CREATE_SUSPENDED, &tid);
    if (!h) return FALSE;
    m_hThread = h;
    m_nThreadID = tid;
    if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(h);
    return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
DWORD CWinThread::SuspendThread() { return static_cast<DWORD>(-1); }
BOOL CWinThread::SetThreadPriority(int p) { return ::SetThreadPriority(m_hThread, p); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::PostThreadMessage(UINT msg, WPARAM w, LPARAM l) { return ::PostThreadMessage(m_nThreadID, msg, w, l); }

BOOL CWinThread::InitInstance() { return FALSE; }
BOOL CWinThread::PreTranslateMessage(MSG*) { return FALSE; }
BOOL CWinThread::OnIdle(LONG) { return FALSE; }
// Timer messages do not restart the idle cycle, or a periodic timer would set off idle work at
// each tick.
BOOL CWinThread::IsIdleMessage(MSG* m) { return m && m->message != WM_TIMER; }

BOOL CWinThread::PumpMessage() {
    // GetMessage returns 0 for WM_QUIT, which stays in m_msgCur for ExitInstance to read.
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

int CWinThread::Run() {
    LONG idle = 0;
    for (;;) {
        // Calls OnIdle with a rising count until it returns FALSE or a message arrives.
        // PumpMessage then blocks for the next message.
        while (!HasPendingMessages() && OnIdle(idle++)) {}
        if (!PumpMessage()) return ExitInstance();
        if (IsIdleMessage(&m_msgCur)) idle = 0;
    }
}

// After PostQuitMessage(3) the last message carries 3 in wParam, which becomes the exit code.
int CWinThread::ExitInstance() { return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0; }

CWinThread* AfxGetThread() { return t_winThread; }

CWinThread* AfxBeginThread(AFX_THREADPROC pfn, LPVOID param, int prio, UINT stack, DWORD flags,
                           LPSECURITY_ATTRIBUTES sa) {
    if (!pfn) return nullptr;
    auto* t = new CWinThread(pfn, param);
    // Started suspended whatever the flags say, so the priority is set before the thread runs. On
    // failure ThreadEntry has not run, so the object is deleted here.
    if (!t->CreateThread(flags | CREATE_SUSPENDED, stack, sa)) {
        delete t;
        return nullptr;
    }
    t->SetThreadPriority(prio);
    // Once resumed, an auto-deleting thread may finish and delete t, so its members are not used
    // after this line.
    if (!(flags & CREATE_SUSPENDED)) t->ResumeThread();
    return t;
}
