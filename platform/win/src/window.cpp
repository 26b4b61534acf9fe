// The window registry.
#include <win/cstring.h>
#include <win/system.h>
#include <win/window.h>

#include <algorithm>
#include <cwctype>

#include "core.h"

namespace nkdm::internal {
namespace {

// One record type serves both windows of this process and proxies for windows of another one. A
// proxy has only value, remote, remotePid and remoteValue filled in, so code that reads the other
// fields gets its pointer through GetLocal or checks remote first.
struct WindowObj {
    uintptr_t value = 0;
    DWORD tid = 0;
    // Weak, so a registered window does not keep its thread's queue alive. Once the queue is gone,
    // lock() gives null and LookupTarget reports the window as having no target.
    std::weak_ptr<ThreadQueue> queue;
    WNDPROC proc = nullptr;
    void* object = nullptr;
    LONG_PTR userData = 0;
    DWORD style = 0, exStyle = 0;
    UINT_PTR id = 0;
    // At most one of the two is set: CreateWindowObject ignores the owner when a parent is given,
    // and SetParent clears it. A local window with a null parent is listed in Registry::topLevel.
    HWND parent = nullptr, owner = nullptr;
    std::wstring title, className;
    std::map<std::wstring, HANDLE> props;   // key folded to lower case
    std::vector<HWND> children;             // creation order
    // Set under the write lock when DestroyTree starts. The handle still resolves until
    // WM_NCDESTROY has been handled, but the top-level searches already skip the window.
    bool destroying = false;
    // Remote proxies
    bool remote = false;
    DWORD remotePid = 0;
    uint64_t remoteValue = 0;
};

// mx guards every member, including the WindowObj records reached through map. Handle values come
// from next, which only moves up in steps of 4, so a destroyed window's value is not handed out
// again.
struct Registry {
    std::shared_mutex mx;
    std::unordered_map<uintptr_t, std::shared_ptr<WindowObj>> map;
    std::vector<HWND> topLevel;   // creation order
    std::map<std::pair<DWORD, uint64_t>, uintptr_t> proxies;
    uintptr_t next = 0x20000;
};
// Allocated once and never deleted, so the registry stays usable while static objects are being
// destroyed at exit.
Registry& Reg() { static auto* r = new Registry; return *r; }
// Changes (under the registry's write lock) whenever a window goes or its
// procedure or object changes, so what was looked up once stays usable until then.
std::atomic<uint64_t> g_procGen{1};
using RLock = std::shared_lock<std::shared_mutex>;
using WLock = std::unique_lock<std::shared_mutex>;

// A pseudo handle without a registry entry: Get returns null for it, so functions that accept it
// must compare against it explicitly. It lies below 0x20000, the first value handed out, and
// cannot collide with a window.
const uintptr_t kDesktop = 0x10010;

std::wstring Fold(const wchar_t* s) {
    std::wstring r(s ? s : L"");
    for (auto& c : r) c = static_cast<wchar_t>(towlower(c));
    return r;
}

bool EqualNoCase(const std::wstring& a, const wchar_t* b) { return Fold(a.c_str()) == Fold(b); }

// Under Reg().mx
WindowObj* Get(HWND h) {
    auto& r = Reg();
    auto it = r.map.find(reinterpret_cast<uintptr_t>(h));
    // The raw pointer is good only while the caller holds the lock, because erasing an entry needs
    // the write lock.
    return it == r.map.end() ? nullptr : it->second.get();
}
// Gives null for a proxy as well as for an unknown handle, so callers treat a remote window like
// an invalid one.
WindowObj* GetLocal(HWND h) {
    WindowObj* w = Get(h);
    return w && !w->remote ? w : nullptr;
}

// Needs the write lock. It removes the handle from the list that w->parent selects but leaves
// w->parent and the map entry alone; the caller must then erase the entry or link the window
// elsewhere. The parent may already have been erased, hence the inner check.
void Unlink(WindowObj* w) {
    auto& r = Reg();
    HWND h = reinterpret_cast<HWND>(w->value);
    if (w->parent) {
        if (WindowObj* p = Get(w->parent)) {
            auto& c = p->children;
            c.erase(std::remove(c.begin(), c.end(), h), c.end());
        }
    } else {
        auto& t = r.topLevel;
        t.erase(std::remove(t.begin(), t.end(), h), t.end());
    }
}

}  // namespace

// Null means either that there is no such local window or that its thread's queue is gone. In the
// second case tid has still been written.
std::shared_ptr<ThreadQueue> WindowQueue(HWND h, DWORD* tid) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    if (!w) return nullptr;
    if (tid) *tid = w->tid;
    return w->queue.lock();
}

bool IsLocalWindowOfThread(HWND h, DWORD tid) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    return w && w->tid == tid;
}

// Returns 0 for no target, 1 for a local window with a live queue, and 2 for a proxy, in which
// case only rr is filled. With an expired queue the result is 0 although tid, proc and object have
// been written, so callers must go by the return value.
int LookupTarget(HWND h, std::shared_ptr<ThreadQueue>& q, DWORD& tid, RemoteRef& rr, WNDPROC* proc,
                 void** object, uint64_t* procGen) {
    RLock lk(Reg().mx);
    WindowObj* w = Get(h);
    if (!w) return 0;
    if (w->remote) {
        rr.pid = w->remotePid;
        rr.value = w->remoteValue;
        return 2;
    }
    tid = w->tid;
    q = w->queue.lock();
    if (proc) *proc = w->proc;
    if (object) *object = w->object;
    // Read under the same lock as proc and object. Writers bump the number under the write lock,
    // so it belongs to exactly this pair, and the lock makes relaxed order enough.
    if (procGen) *procGen = g_procGen.load(std::memory_order_relaxed);
    return q ? 1 : 0;
}

// Needs no lock. A caller may go on using what LookupTarget returned for as long as this gives the
// same number.
uint64_t WindowProcGeneration() { return g_procGen.load(std::memory_order_acquire); }

// True says that the window belongs to tid, not that it has a procedure: proc may come back null.
bool ProcOfOwnWindow(HWND h, DWORD tid, WNDPROC& proc) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    if (!w || w->tid != tid) return false;
    proc = w->proc;
    return true;
}

bool IsDescendantOrSelf(HWND filter, HWND h) {
    RLock lk(Reg().mx);
    // Follows parent links only, not owners. The step limit guarantees an end while the read lock
    // is held: h itself is step 0, and at most 1000 handles are compared.
    for (int depth = 0; h && depth < 1000; ++depth) {
        if (h == filter) return true;
        WindowObj* w = GetLocal(h);
        if (!w) return false;
        h = w->parent;
    }
    return false;
}

// The procedure is copied under the lock and called after its release. It may call back into
// functions such as SetWindowText that take the write lock, and std::shared_mutex is not
// recursive, so holding the lock here would deadlock.
LRESULT CallProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC proc = nullptr;
    {
        RLock lk(Reg().mx);
        WindowObj* w = GetLocal(h);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(h, msg, wp, lp) : DefWindowProc(h, msg, wp, lp);
}

// Drops the thread's windows without sending WM_DESTROY or WM_NCDESTROY. Proxies are passed over.
void ForgetThreadWindows(DWORD tid) {
    // Must stay declared ahead of lk: locals are destroyed in reverse order, so the lock is
    // released before these records are freed.
    std::vector<std::shared_ptr<WindowObj>> gone;   // freed outside the lock
    auto& r = Reg();
    WLock lk(r.mx);
    for (auto it = r.map.begin(); it != r.map.end();) {
        if (!it->second->remote && it->second->tid == tid) {
            Unlink(it->second.get());
            gone.push_back(std::move(it->second));
            it = r.map.erase(it);
            g_procGen.fetch_add(1, std::memory_order_release);
        } else {
            ++it;
        }
    }
}

// Gives the same handle for the same pid and value on every call. The write lock is taken from the
// start because the lookup may have to insert, and two threads must not create two proxies for one
// window.
HWND ProxyForRemote(DWORD pid, uint64_t value) {
    auto& r = Reg();
    WLock lk(r.mx);
    auto key = std::make_pair(pid, value);
    auto it = r.proxies.find(key);
    if (it != r.proxies.end() && r.map.count(it->second)) return reinterpret_cast<HWND>(it->second);
    auto w = std::make_shared<WindowObj>();
    w->value = r.next;
    r.next += 4;
    w->remote = true;
    w->remotePid = pid;
    w->remoteValue = value;
    // The proxy goes into proxies and map but not into topLevel, so local searches and
    // enumerations do not return it.
    r.proxies[key] = w->value;
    r.map.emplace(w->value, w);
    return reinterpret_cast<HWND>(w->value);
}

bool GetRemoteRef(HWND h, RemoteRef& out) {
    RLock lk(Reg().mx);
    WindowObj* w = Get(h);
    if (!w || !w->remote) return false;
    out.pid = w->remotePid;
    out.value = w->remoteValue;
    return true;
}

// A null cls or title matches anything, while an empty title matches only windows whose title is
// empty. The first match in list order wins.
HWND FindLocalTopLevel(const wchar_t* cls, const wchar_t* title) {
    auto& r = Reg();
    RLock lk(r.mx);
    for (HWND h : r.topLevel) {
        WindowObj* w = GetLocal(h);
        if (!w || w->destroying) continue;
        if (cls && !EqualNoCase(w->className, cls)) continue;
        if (title && !EqualNoCase(w->title, title)) continue;
        return h;
    }
    return nullptr;
}

HWND FindLocalTopLevelByProp(const wchar_t* prop) {
    auto& r = Reg();
    // SetProp stores names folded, so the search key has to be folded the same way.
    std::wstring key = Fold(prop);
    RLock lk(r.mx);
    for (HWND h : r.topLevel) {
        WindowObj* w = GetLocal(h);
        if (w && !w->destroying && w->props.count(key)) return h;
    }
    return nullptr;
}

}  // namespace nkdm::internal

using namespace nkdm::internal;

// Registers a window that belongs to the calling thread, whose queue it takes. The record is
// filled in before the lock is taken, and no message is sent to the new procedure from here.
HWND CreateWindowObject(const WINDOWOBJECTDESC* d) {
    if (!d) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
    auto q = CurrentQueue();
    auto w = std::make_shared<WindowObj>();
    w->tid = q->tid;
    w->queue = q;
    w->proc = d->proc;
    w->object = d->object;
    w->style = d->style;
    w->exStyle = d->exStyle;
    w->id = d->id;
    w->title = d->title ? d->title : L"";
    w->className = d->className ? d->className : L"";
    bool topLevel = false;
    {
        auto& r = Reg();
        WLock lk(r.mx);
        if (d->parent) {
            WindowObj* p = GetLocal(d->parent);
            // A proxy or the desktop handle fails here too, since GetLocal finds neither.
            if (!p) { SetLastError(ERROR_INVALID_WINDOW_HANDLE); return nullptr; }
        }
        if (d->owner && !GetLocal(d->owner)) { SetLastError(ERROR_INVALID_WINDOW_HANDLE); return nullptr; }
        // The value is taken only after the checks, so a failed call uses none up. The first one
        // is 0x20000, the next 0x20004.
        w->value = r.next;
        r.next += 4;
        HWND h = reinterpret_cast<HWND>(w->value);
        w->parent = d->parent;
        w->owner = d->parent ? nullptr : d->owner;
        if (d->parent) GetLocal(d->parent)->children.push_back(h);
        else { r.topLevel.push_back(h); topLevel = true; }
        r.map.emplace(w->value, w);
    }
    // Called after the write lock's scope has closed, and only for windows without a parent.
    if (topLevel) EnsureRemoteServer();
    return reinterpret_cast<HWND>(w->value);
}

namespace {

// Must be entered without the registry lock. The work is split into locked stretches with the
// messages sent between them, since handlers may change the registry. Only handles are carried
// across, and each stretch looks its window up again.
void DestroyTree(HWND h) {
    std::vector<HWND> owned, children;
    std::shared_ptr<ThreadQueue> q;
    {
        auto& r = Reg();
        WLock lk(r.mx);
        WindowObj* w = GetLocal(h);
        // Ends re-entry, for example when a WM_DESTROY handler calls DestroyWindow on the same
        // window.
        if (!w || w->destroying) return;
        w->destroying = true;
        q = w->queue.lock();
        // Scanning topLevel finds all owned windows, because a window with a parent has no owner.
        for (HWND t : r.topLevel) {
            WindowObj* o = GetLocal(t);
            if (o && o->owner == h) owned.push_back(t);
        }
    }
    // Owned windows first, then this window, then its children; WM_NCDESTROY last.
    for (HWND o : owned) DestroyTree(o);
    CallProc(h, WM_DESTROY, 0, 0);
    {
        // The children are copied only after WM_DESTROY, so those the handler created or destroyed
        // are accounted for.
        WLock lk(Reg().mx);
        if (WindowObj* w = GetLocal(h)) children = w->children;
    }
    for (HWND c : children) DestroyTree(c);
    if (q) KillWindowTimersImpl(q, h);
    CallProc(h, WM_NCDESTROY, 0, 0);
    // Declared outside the locked block so that the record is freed after the lock is released.
    std::shared_ptr<WindowObj> gone;
    {
        auto& r = Reg();
        WLock lk(r.mx);
        auto it = r.map.find(reinterpret_cast<uintptr_t>(h));
        if (it == r.map.end()) return;
        Unlink(it->second.get());
        gone = std::move(it->second);
        r.map.erase(it);
        g_procGen.fetch_add(1, std::memory_order_release);
    }
}

}  // namespace

// Works only on the thread that created the window. A proxy, or a window whose queue is gone,
// counts as an invalid handle. A window already being destroyed gives TRUE, as DestroyTree then
// returns without doing anything.
BOOL DestroyWindow(HWND h) {
    DWORD tid = 0;
    if (!WindowQueue(h, &tid)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (tid != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DestroyTree(h);
    return TRUE;
}

BOOL IsWindow(HWND h) {
    if (!h || h == reinterpret_cast<HWND>(-1)) return FALSE;
    if (reinterpret_cast<uintptr_t>(h) == kDesktop) return TRUE;
    RemoteRef rr;
    {
        RLock lk(Reg().mx);
        WindowObj* w = Get(h);
        if (!w) return FALSE;
        if (!w->remote) return TRUE;
        rr.pid = w->remotePid;
        rr.value = w->remoteValue;
    }
    // The other process is asked after the read lock is released, using the copy in rr, so a slow
    // answer does not block the registry.
    return RemoteIsWindow(rr) ? TRUE : FALSE;
}

BOOL IsRemoteWindow(HWND h) {
    RemoteRef rr;
    return GetRemoteRef(h, rr) ? TRUE : FALSE;
}

// A proxy always counts as top-level. The desktop handle gives FALSE because it has no entry.
BOOL IsTopLevelWindow(HWND h) {
    RLock lk(Reg().mx);
    WindowObj* w = Get(h);
    if (!w) return FALSE;
    return w->remote || !w->parent ? TRUE : FALSE;
}

// For a proxy the result is 0 even though pid receives the remote process id, so a caller must
// look at pid to tell a remote window from an unknown one.
DWORD GetWindowThreadProcessId(HWND h, LPDWORD pid) {
    RLock lk(Reg().mx);
    WindowObj* w = Get(h);
    if (!w) {
        if (pid) *pid = 0;
        return 0;
    }
    if (w->remote) {
        if (pid) *pid = w->remotePid;
        return 0;
    }
    if (pid) *pid = GetCurrentProcessId();
    return w->tid;
}

void* GetWindowObject(HWND h) {
    void* cached = nullptr;
    if (CachedWindowObject(h, cached)) return cached;
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    return w ? w->object : nullptr;
}

// The generation bump tells holders of a previously looked-up object that their copy is stale.
void SetWindowObject(HWND h, void* o) {
    WLock lk(Reg().mx);
    if (WindowObj* w = GetLocal(h)) {
        w->object = o;
        g_procGen.fetch_add(1, std::memory_order_release);
    }
}

WNDPROC GetWindowProc(HWND h) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    return w ? w->proc : nullptr;
}

// Null means either no such local window or that the old procedure was null.
WNDPROC SetWindowProc(HWND h, WNDPROC p) {
    WLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    if (!w) return nullptr;
    WNDPROC old = w->proc;
    w->proc = p;
    g_procGen.fetch_add(1, std::memory_order_release);
    return old;
}

// A return of 0 may be the stored value. The last error is set on failure but not cleared on
// success, so a caller who needs to tell them apart must clear it first.
LONG_PTR GetWindowLongPtr(HWND h, int idx) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    if (!w) { SetLastError(ERROR_INVALID_WINDOW_HANDLE); return 0; }
    switch (idx) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// Styles are only stored; no message is sent. GWLP_HWNDPARENT can be read but not set here,
// because a new parent also means relinking the lists, which SetParent does.
LONG_PTR SetWindowLongPtr(HWND h, int idx, LONG_PTR v) {
    WLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    if (!w) { SetLastError(ERROR_INVALID_WINDOW_HANDLE); return 0; }
    LONG_PTR old = 0;
    switch (idx) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(v);
        g_procGen.fetch_add(1, std::memory_order_release);
        break;
    case GWLP_ID: old = static_cast<LONG_PTR>(w->id); w->id = static_cast<UINT_PTR>(v); break;
    case GWL_STYLE: old = static_cast<LONG_PTR>(w->style); w->style = static_cast<DWORD>(v); break;
    case GWL_EXSTYLE: old = static_cast<LONG_PTR>(w->exStyle); w->exStyle = static_cast<DWORD>(v); break;
    case GWLP_USERDATA: old = w->userData; w->userData = v; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    return old;
}

LONG GetWindowLong(HWND h, int idx) { return static_cast<LONG>(GetWindowLongPtr(h, idx)); }
// Styles are widened through DWORD so the top bit is not sign-extended: 0x80000000 is passed on as
// 2147483648 where LONG_PTR has 64 bits. Other indices keep their sign, so -1 stays -1.
LONG SetWindowLong(HWND h, int idx, LONG v) {
    return static_cast<LONG>(SetWindowLongPtr(h, idx, idx == GWL_STYLE || idx == GWL_EXSTYLE
                                                          ? static_cast<LONG_PTR>(static_cast<DWORD>(v))
                                                          : static_cast<LONG_PTR>(v)));
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return proc ? proc(h, msg, wp, lp) : DefWindowProc(h, msg, wp, lp);
}

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(h);
        return 0;
    case WM_SETTEXT:
        return SetWindowText(h, reinterpret_cast<LPCTSTR>(lp));
    case WM_GETTEXT:
        return GetWindowText(h, reinterpret_cast<LPTSTR>(lp), static_cast<int>(wp));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLength(h);
    default:
        return 0;
    }
}

// Writes the title directly. DefWindowProc handles WM_SETTEXT by calling this function, so sending
// that message from here would recurse.
BOOL SetWindowText(HWND h, LPCTSTR text) {
    WLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    if (!w) { SetLastError(ERROR_INVALID_WINDOW_HANDLE); return FALSE; }
    w->title = text ? text : L"";
    return TRUE;
}

int GetWindowText(HWND h, LPTSTR buf, int n) {
    if (!buf || n <= 0) return 0;
    std::wstring t;
    RemoteRef rr;
    bool remote = false;
    {
        RLock lk(Reg().mx);
        WindowObj* w = Get(h);
        if (!w) { buf[0] = 0; SetLastError(ERROR_INVALID_WINDOW_HANDLE); return 0; }
        if (w->remote) { remote = true; rr.pid = w->remotePid; rr.value = w->remoteValue; }
        else t = w->title;
    }
    // Runs without the lock, since the text comes from another process. On failure the buffer
    // still ends up as an empty string.
    if (remote && !RemoteGetText(rr, t)) { buf[0] = 0; return 0; }
    // One place is kept for the terminator: a title of 5 characters with n = 4 gives k = min(5, 3)
    // = 3, so 3 characters and a null are written and 3 is returned.
    size_t k = std::min<size_t>(t.size(), static_cast<size_t>(n - 1));
    std::copy(t.begin(), t.begin() + k, buf);
    buf[k] = 0;
    return static_cast<int>(k);
}

// Counts local titles only: a proxy gives 0 even where GetWindowText can fetch its text.
int GetWindowTextLength(HWND h) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    return w ? static_cast<int>(w->title.size()) : 0;
}

UINT_PTR GetDlgCtrlID(HWND h) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    return w ? w->id : 0;
}

HWND GetParent(HWND h) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    if (!w) return nullptr;
    return w->parent ? w->parent : w->owner;
}

// A null np makes the window top-level. The new parent must be local and must not be the window
// itself or one of its descendants. The window goes to the end of its new list.
HWND SetParent(HWND h, HWND np) {
    auto& r = Reg();
    WLock lk(r.mx);
    WindowObj* w = GetLocal(h);
    if (!w || (np && (!GetLocal(np) || np == h))) { SetLastError(ERROR_INVALID_WINDOW_HANDLE); return nullptr; }
    // Refuse cycles.
    for (HWND a = np; a; a = GetLocal(a) ? GetLocal(a)->parent : nullptr)
        if (a == h) { SetLastError(ERROR_INVALID_PARAMETER); return nullptr; }
    HWND old = w->parent;
    // Has to run before w->parent changes, since Unlink uses the old parent to choose the list.
    Unlink(w);
    w->parent = np;
    if (np) { GetLocal(np)->children.push_back(h); w->owner = nullptr; }
    else r.topLevel.push_back(h);
    // A window that was top-level reports the desktop handle, which keeps null for failure.
    return old ? old : reinterpret_cast<HWND>(kDesktop);
}

HWND GetOwnerWindow(HWND h) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    return w ? w->owner : nullptr;
}

// Returns h itself if it has no parent. Owners are not followed, and a missing ancestor gives
// null.
HWND GetAncestorTopLevel(HWND h) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    while (w && w->parent) {
        h = w->parent;
        w = GetLocal(h);
    }
    return w ? h : nullptr;
}

BOOL IsChild(HWND parent, HWND h) {
    if (!parent || parent == h) return FALSE;
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    while (w && w->parent) {
        if (w->parent == parent) return TRUE;
        w = GetLocal(w->parent);
    }
    return FALSE;
}

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(kDesktop); }

HWND GetWindow(HWND h, UINT cmd) {
    auto& r = Reg();
    RLock lk(r.mx);
    // The returned pointer refers to the registry's own list and is valid only while lk is held.
    auto siblings = [&](HWND x) -> const std::vector<HWND>* {
        WindowObj* w = GetLocal(x);
        if (!w) return nullptr;
        if (w->parent) {
            WindowObj* p = GetLocal(w->parent);
            return p ? &p->children : nullptr;
        }
        return &r.topLevel;
    };
    if (reinterpret_cast<uintptr_t>(h) == kDesktop) {
        if (cmd == GW_CHILD) return r.topLevel.empty() ? nullptr : r.topLevel.front();
        return nullptr;
    }
    WindowObj* w = GetLocal(h);
    if (!w) return nullptr;
    switch (cmd) {
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER: return w->owner;
    case GW_HWNDFIRST: case GW_HWNDLAST: case GW_HWNDNEXT: case GW_HWNDPREV: {
        auto* s = siblings(h);
        if (!s || s->empty()) return nullptr;
        if (cmd == GW_HWNDFIRST) return s->front();
        if (cmd == GW_HWNDLAST) return s->back();
        auto it = std::find(s->begin(), s->end(), h);
        if (it == s->end()) return nullptr;
        // With siblings 0x20000, 0x20004 and 0x20008, GW_HWNDNEXT of 0x20004 gives 0x20008 and
        // GW_HWNDPREV gives 0x20000. Past either end the result is null.
        if (cmd == GW_HWNDNEXT) return ++it == s->end() ? nullptr : *it;
        return it == s->begin() ? nullptr : *--it;
    }
    case GW_ENABLEDPOPUP:
        for (HWND t : r.topLevel) {
            WindowObj* o = GetLocal(t);
            if (o && o->owner == h && !(o->style & WS_DISABLED)) return t;
        }
        return nullptr;
    default: return nullptr;
    }
}

HWND GetDlgItem(HWND dlg, int id) {
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(dlg);
    if (!w) return nullptr;
    for (HWND c : w->children) {
        WindowObj* o = GetLocal(c);
        // Going through UINT zero-extends a negative id: -1 matches a child stored with
        // 0xFFFFFFFF.
        if (o && o->id == static_cast<UINT_PTR>(static_cast<UINT>(id))) return c;
    }
    return nullptr;
}

namespace {
// Needs the registry lock. Each child is followed directly by its own descendants.
void CollectChildren(HWND h, std::vector<HWND>& out) {
    WindowObj* w = GetLocal(h);
    if (!w) return;
    for (HWND c : w->children) {
        out.push_back(c);
        CollectChildren(c, out);
    }
}
}  // namespace

// The callback runs on a copy with the lock released, so it may create or destroy windows; handles
// that died meanwhile are skipped. A null or desktop parent lists the top-level windows without
// their descendants. TRUE is returned even if the callback stopped early.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
    if (!fn) return FALSE;
    std::vector<HWND> list;
    {
        RLock lk(Reg().mx);
        if (!parent || reinterpret_cast<uintptr_t>(parent) == kDesktop) list = Reg().topLevel;
        else CollectChildren(parent, list);
    }
    for (HWND h : list)
        if (IsWindow(h) && !fn(h, lp)) break;
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lp) {
    if (!fn) return FALSE;
    std::vector<HWND> list;
    {
        RLock lk(Reg().mx);
        list = Reg().topLevel;
    }
    for (HWND h : list)
        if (!fn(h, lp)) break;
    return TRUE;
}

// The thread filter is applied while the list is copied; callbacks run after the lock is released,
// and a thread without windows also gives TRUE.
BOOL EnumThreadWindows(DWORD tid, WNDENUMPROC fn, LPARAM lp) {
    if (!fn) return FALSE;
    std::vector<HWND> list;
    {
        RLock lk(Reg().mx);
        for (HWND h : Reg().topLevel) {
            WindowObj* w = GetLocal(h);
            if (w && w->tid == tid) list.push_back(h);
        }
    }
    for (HWND h : list)
        if (!fn(h, lp)) break;
    return TRUE;
}

// Replaces an existing value of the same name, ignoring case. The handle is kept as a plain value
// and is not closed when it is replaced or the window goes. A null value reads like a missing one
// in GetProp, yet FindLocalTopLevelByProp still counts it.
BOOL SetProp(HWND h, LPCTSTR name, HANDLE data) {
    if (!name) return FALSE;
    WLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    if (!w) { SetLastError(ERROR_INVALID_WINDOW_HANDLE); return FALSE; }
    w->props[Fold(name)] = data;
    return TRUE;
}

HANDLE GetProp(HWND h, LPCTSTR name) {
    if (!name) return nullptr;
    RLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    if (!w) return nullptr;
    auto it = w->props.find(Fold(name));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND h, LPCTSTR name) {
    if (!name) return nullptr;
    WLock lk(Reg().mx);
    WindowObj* w = GetLocal(h);
    if (!w) return nullptr;
    auto it = w->props.find(Fold(name));
    if (it == w->props.end()) return nullptr;
    HANDLE v = it->second;
    w->props.erase(it);
    return v;
}

// Windows of this process win; other processes are asked only if none matches.
HWND FindWindow(LPCTSTR cls, LPCTSTR title) {
    if (HWND h = FindLocalTopLevel(cls, title)) return h;
    return FindRemoteWindow(title);
}

HWND FindWindowByProp(LPCTSTR name) {
    if (!name) return nullptr;
    // The null check above matters because Fold would turn a null name into the empty key.
    if (HWND h = FindLocalTopLevelByProp(name)) return h;
    return FindRemoteWindowByProp(name);
}
