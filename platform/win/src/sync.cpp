// Critical sections, events, semaphores (named ones across processes), mutexes, waits.
#include <win/cstring.h>
#include <win/sync.h>
#include <win/system.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "core.h"

using namespace nkdm::internal;

// Nothing to prepare or release here: the enter and leave calls work directly on the lock inside
// the structure.
void InitializeCriticalSection(LPCRITICAL_SECTION) {}
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION, DWORD) { return TRUE; }
void DeleteCriticalSection(LPCRITICAL_SECTION) {}
void EnterCriticalSection(LPCRITICAL_SECTION cs) { cs->m.lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs->m.try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->m.unlock(); }

namespace {

// A manual event stays signaled until ResetEvent. For an auto-reset one Acquire clears the state,
// so setting it twice before anybody waits still lets only one wait through.
struct EventObj : KObject {
    EventObj(bool manual, bool state) : KObject(Event), manual(manual), state(state) {}
    bool manual, state;
    bool Signaled(DWORD) const override { return state; }
    void Acquire(DWORD) override { if (!manual) state = false; }
};

struct SemObj : KObject {
    SemObj(LONG count, LONG max) : KObject(Semaphore), count(count), max(max) {}
    LONG count, max;
    bool Signaled(DWORD) const override { return count > 0; }
    // Takes one count without checking, so it may only follow a true result from Signaled under
    // the same lock; otherwise count would drop below zero.
    void Acquire(DWORD) override { --count; }
};

// Owner 0 means free. The owning thread finds the mutex signaled again and each further wait adds
// to depth, so two waits need two ReleaseMutex calls.
struct MutexObj : KObject {
    MutexObj() : KObject(Mutex) {}
    DWORD owner = 0;
    int depth = 0;
    bool Signaled(DWORD tid) const override { return owner == 0 || owner == tid; }
    void Acquire(DWORD tid) override { owner = tid; ++depth; }
};

// Process-local names of events and mutexes.
struct LocalNames {
    std::mutex mx;
    // Weak pointers, so a name does not keep its object alive. An expired entry stays in the map
    // until the same name is created again and replaces it.
    std::map<std::wstring, std::weak_ptr<KObject>> map;
};
// Allocated once and never deleted, so the map is still there for code that runs during static
// destruction.
LocalNames& Names() { static auto* n = new LocalNames; return *n; }

// Folder, file and semaphore names from an object name: only safe characters.
std::string SafeName(LPCTSTR name) {
    std::string u = CString(name).Utf8(), r;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : u) {
        if (isalnum(c) || c == '.' || c == '_' || c == '-') r += static_cast<char>(c);
        else { r += '%'; r += hex[c >> 4]; r += hex[c & 15]; }
    }
    // Keeps file names within system limits. The hash is taken over the full escaped name, so long
    // names that share their first 160 characters still differ.
    if (r.size() > 180) r = r.substr(0, 160) + "~" + std::to_string(std::hash<std::string>()(r));
    return r;
}

// A named semaphore of the user's session. Existence is a shared flock on a
// lock file held by every open handle, so it ends with the last holder even
// after a crash; the count is a POSIX named semaphore reset by each first creator.
struct NamedSemObj : KObject {
    NamedSemObj() : KObject(NamedSemaphore) {}
    ~NamedSemObj() override;
    sem_t* sem = nullptr;
    // Holds the shared flock that marks this object as a user of the name. Closing it gives the
    // lock up.
    int lockFd = -1;
    std::string lockPath, semName;
    LONG max = 1;
    LONG localCount = 0;   // when the system has no named semaphores
};

// Serialises creation and the last close across processes: a flock on the folder.
struct DirGuard {
    int fd = -1;
    explicit DirGuard(const std::string& dir) {
        fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~DirGuard() { if (fd >= 0) close(fd); }
};

NamedSemObj::~NamedSemObj() {
    // An empty lockPath marks an object that OpenNamed gave up on. It has no claim to the name, so
    // no shared file is removed.
    if (lockPath.empty()) {
        if (sem) sem_close(sem);
        if (lockFd >= 0) close(lockFd);
        return;
    }
    std::string dir = RuntimeDir();
    DirGuard g(dir);
    if (sem) sem_close(sem);
    // Our own shared lock must go before the exclusive try below: flock treats separate opens as
    // rivals even within one process, so the try would otherwise fail each time.
    if (lockFd >= 0) close(lockFd);
    int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        // With handles in processes A and B, A closing first fails here because B still holds its
        // shared lock, and the files stay. When B closes, the lock is granted and both names are
        // removed.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it any more.
            unlink(lockPath.c_str());
            if (!semName.empty()) sem_unlink(semName.c_str());
        }
        close(fd);
    }
}

// Opens or creates the semaphore under the folder guard, so deciding who is first and setting up
// the count cannot mix with another process doing the same or closing. With create false, initial
// is not used.
HANDLE OpenNamed(LPCTSTR name, LONG initial, LONG max, bool create) {
    std::string dir = RuntimeDir();
    if (dir.empty()) { SetLastError(ERROR_ACCESS_DENIED); return nullptr; }
    std::string safe = SafeName(name);
    auto o = std::make_shared<NamedSemObj>();
    o->lockPath = dir + "/sem-" + safe + ".lock";
    o->semName = "/nkdm-" + std::to_string(getuid()) + "-" + safe;
    if (o->semName.size() > 250) o->semName = o->semName.substr(0, 250);
    o->max = max;
    DirGuard g(dir);
    int fd = open(o->lockPath.c_str(), (create ? O_CREAT : 0) | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        // Cleared so that the destructor takes its short path and leaves the shared files alone.
        o->lockPath.clear();
        o->semName.clear();
        return nullptr;
    }
    // Every holder keeps a shared lock, so an exclusive one is granted only if there is none. A
    // lock file left by a crash therefore still counts as first.
    bool first = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (first && !create) {
        // A leftover file nobody holds: the semaphore does not exist.
        unlink(o->lockPath.c_str());
        close(fd);
        o->lockPath.clear();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (first) {
        // Drops a count left by holders that are gone, so the new semaphore starts at initial;
        // O_EXCL then makes sure that it really is a new one.
        sem_unlink(o->semName.c_str());
        o->sem = sem_open(o->semName.c_str(), O_CREAT | O_EXCL, 0600, static_cast<unsigned>(initial));
        if (o->sem == SEM_FAILED) o->sem = nullptr;
        o->localCount = initial;
    } else {
        // Joins the existing count; the initial value passed by a later creator has no effect.
        o->sem = sem_open(o->semName.c_str(), 0);
        if (o->sem == SEM_FAILED) o->sem = nullptr;
    }
    // Turns the first opener's exclusive lock into a shared one. If it stayed exclusive, the next
    // opener would block on this call while holding the folder guard.
    flock(fd, LOCK_SH);
    o->lockFd = fd;
    HANDLE h = AddHandle(o);
    // Set after AddHandle, so that the caller reads this result and not an error code left by an
    // earlier step.
    SetLastError(first ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return h;
}

// Finds or creates a process-local object; make runs only when a new one is needed. The map stays
// locked from lookup to insertion, so two threads cannot create the same name twice.
template <class T, class Make>
HANDLE CreateLocal(LPCTSTR name, Make make) {
    if (!name || !*name) {
        SetLastError(ERROR_SUCCESS);
        return AddHandle(make());
    }
    auto& n = Names();
    std::lock_guard<std::mutex> lk(n.mx);
    auto it = n.map.find(name);
    if (it != n.map.end()) {
        if (auto o = it->second.lock()) {
            // Events and mutexes share one set of names, so creating a mutex under the name of a
            // live event fails here.
            if (!dynamic_cast<T*>(o.get())) { SetLastError(ERROR_INVALID_HANDLE); return nullptr; }
            HANDLE h = AddHandle(o);
            SetLastError(ERROR_ALREADY_EXISTS);
            return h;
        }
    }
    auto o = make();
    n.map[name] = o;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(o);
}

}  // namespace

namespace nkdm::internal {

// Takes one count without blocking and returns false if there is none to take.
bool NamedSemaphoreTryAcquire(KObject* k) {
    auto* o = static_cast<NamedSemObj*>(k);
    if (o->sem) return sem_trywait(o->sem) == 0;
    if (o->localCount > 0) { --o->localCount; return true; }
    return false;
}

void NamedSemaphoreGiveBack(KObject* k) {
    auto* o = static_cast<NamedSemObj*>(k);
    if (o->sem) sem_post(o->sem);
    else ++o->localCount;
}

}  // namespace nkdm::internal

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manual, BOOL initial, LPCTSTR name) {
    return CreateLocal<EventObj>(name, [&] { return std::make_shared<EventObj>(manual != FALSE, initial != FALSE); });
}

namespace {
// Checks the kind first, because the static cast does not. The returned pointer keeps the object
// alive even if another thread closes the handle meanwhile.
template <class T> std::shared_ptr<T> As(HANDLE h, KObject::Kind k) {
    auto o = GetHandleObject(h);
    if (!o || o->kind != k) { SetLastError(ERROR_INVALID_HANDLE); return nullptr; }
    return std::static_pointer_cast<T>(o);
}
}  // namespace

BOOL SetEvent(HANDLE h) {
    auto e = As<EventObj>(h, KObject::Event);
    if (!e) return FALSE;
    std::lock_guard<std::mutex> lk(SyncMutex());
    e->state = true;
    // State change and wake-up happen under the same lock, so a waiter that checks the state under
    // it cannot miss the change in between.
    WakeWaiters(e.get());
    return TRUE;
}

BOOL ResetEvent(HANDLE h) {
    auto e = As<EventObj>(h, KObject::Event);
    if (!e) return FALSE;
    std::lock_guard<std::mutex> lk(SyncMutex());
    e->state = false;
    return TRUE;
}

BOOL PulseEvent(HANDLE h) {
    // Releases the threads waiting now (one for auto reset) and leaves it reset.
    // Waiters re-check after waking, so a pulse that nobody sees in time is lost,
    // as on the original.
    auto e = As<EventObj>(h, KObject::Event);
    if (!e) return FALSE;
    std::lock_guard<std::mutex> lk(SyncMutex());
    e->state = false;
    return TRUE;
}

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG initial, LONG max, LPCTSTR name) {
    if (max <= 0 || initial < 0 || initial > max) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
    if (name && *name) return OpenNamed(name, initial, max, true);
    SetLastError(ERROR_SUCCESS);
    return AddHandle(std::make_shared<SemObj>(initial, max));
}

HANDLE OpenSemaphore(DWORD, BOOL, LPCTSTR name) {
    if (!name || !*name) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
    HANDLE h = OpenNamed(name, 0, 0x7FFFFFFF, false);
    // OpenNamed reports an existing semaphore as ERROR_ALREADY_EXISTS, which is the normal case
    // when opening.
    if (h) SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL ReleaseSemaphore(HANDLE h, LONG n, LPLONG prev) {
    auto o = GetHandleObject(h);
    if (!o || (o->kind != KObject::Semaphore && o->kind != KObject::NamedSemaphore) || n <= 0) {
        SetLastError(o ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(SyncMutex());
    if (o->kind == KObject::Semaphore) {
        auto* s = static_cast<SemObj*>(o.get());
        // All or nothing: with count 3, max 5 and n 3 the sum 6 is too high, so the call fails and
        // count stays 3.
        if (s->count + n > s->max) { SetLastError(ERROR_TOO_MANY_POSTS); return FALSE; }
        if (prev) *prev = s->count;
        s->count += n;
        WakeWaiters(s);
        return TRUE;
    }
    auto* s = static_cast<NamedSemObj*>(o.get());
    int v = 0;
    if (s->sem) sem_getvalue(s->sem, &v); else v = s->localCount;
    if (v + n > s->max) { SetLastError(ERROR_TOO_MANY_POSTS); return FALSE; }
    if (prev) *prev = v;
    for (LONG i = 0; i < n; ++i) NamedSemaphoreGiveBack(s);
    return TRUE;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL owner, LPCTSTR name) {
    HANDLE h = CreateLocal<MutexObj>(name, [] { return std::make_shared<MutexObj>(); });
    DWORD err = GetLastError();
    // A mutex that already existed is not taken, even if ownership was asked for; the caller
    // learns this from ERROR_ALREADY_EXISTS.
    if (h && owner && err != ERROR_ALREADY_EXISTS) {
        // Taking ownership through a normal wait sets owner and depth together. It cannot have to
        // wait for a new mutex, and the saved error is put back afterwards because the wait may
        // change it.
        WaitForSingleObject(h, 0);
        SetLastError(err);
    }
    return h;
}

BOOL ReleaseMutex(HANDLE h) {
    auto m = As<MutexObj>(h, KObject::Mutex);
    if (!m) return FALSE;
    std::lock_guard<std::mutex> lk(SyncMutex());
    if (m->owner != GetCurrentThreadId()) { SetLastError(ERROR_ACCESS_DENIED); return FALSE; }
    // Inner releases only lower depth; waiters are woken once the last one frees the mutex.
    if (--m->depth == 0) {
        m->owner = 0;
        WakeWaiters(m.get());
    }
    return TRUE;
}

// Gives up this handle only. The object lives on while other handles or running calls still refer
// to it.
BOOL CloseHandle(HANDLE h) {
    if (!h || h == INVALID_HANDLE_VALUE || !RemoveHandle(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Both handles refer to the same object, so they share its state, and each needs its own
// CloseHandle.
BOOL DuplicateHandleSimple(HANDLE h, LPHANDLE out) {
    auto o = GetHandleObject(h);
    if (!o || !out) { SetLastError(ERROR_INVALID_HANDLE); return FALSE; }
    *out = AddHandle(o);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitCore(1, &h, false, ms, false); }

DWORD WaitForMultipleObjects(DWORD n, const HANDLE* hs, BOOL all, DWORD ms) {
    if (n == 0) { SetLastError(ERROR_INVALID_PARAMETER); return WAIT_FAILED; }
    return WaitCore(n, hs, all != FALSE, ms, false);
}
