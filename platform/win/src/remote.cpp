// Top-level windows across processes of the same user, over local sockets.
//
// Each process with a top-level window listens on <runtime>/w-<pid>.sock. The
// runtime folder is $NKDM_RUNTIME_DIR, else $XDG_RUNTIME_DIR/nkdm, else
// /tmp/nkdm-<uid>; it must be ours and mode 0700. Both ends check the peer's uid.
#include <win/cstring.h>
#include <win/system.h>
#include <win/window.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core.h"

namespace nkdm::internal {
namespace {

constexpr uint32_t kMagic = 0x4E4B444D;   // request/response tag
// Both ends check len against this limit before they size a buffer from it, so a bad header cannot
// ask for a huge allocation. 16u << 20 is 16777216 bytes, and a payload of exactly that size still
// passes.
constexpr uint32_t kMaxPayload = 16u << 20;

// These numbers travel in ReqHdr.op, so running processes of different builds understand each
// other only while the values stay as they are.
enum Op : uint32_t { OpFindTitle = 1, OpFindProp = 2, OpIsWindow = 3, OpGetText = 4, OpSend = 5, OpPost = 6 };

// Sent as raw bytes, so both ends need the same layout. The fields add up to 56 bytes with each
// 64-bit one on an 8-byte boundary, which leaves no hidden padding. len counts the payload bytes
// that follow the header.
struct ReqHdr {
    uint32_t magic;
    uint32_t op;
    uint64_t hwnd;
    uint32_t msg;
    uint32_t timeoutMs;
    uint64_t wparam;
    int64_t lparam;
    uint64_t dwData;
    uint32_t len;
    uint32_t flags;   // OpFindTitle: 1 = any title
};

// The answer, also sent raw: 32 bytes, then len bytes of payload. status tells whether the
// operation worked, which is separate from Request returning true for a completed exchange.
struct RespHdr {
    uint32_t magic;
    int32_t status;   // 1 ok, 0 failed
    int64_t result;
    uint64_t hwnd;
    uint32_t len;
    uint32_t pad;
};

// Milliseconds allowed for each lookup, post, window check or text request. RemoteSend goes by its
// caller's timeout instead.
std::atomic<DWORD> g_remoteTimeout{500};

// Our own folder, not a link, closed to everybody else (tightened when ours).
bool UsableDir(const std::string& d, bool create) {
    // The result is ignored because the folder usually exists already; the checks below decide
    // whether it can be used.
    if (create) mkdir(d.c_str(), 0700);
    struct stat st;
    // lstat does not follow links, so a symbolic link fails the S_ISDIR test even when it points
    // to a folder.
    if (lstat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    // 077 picks out the group and other bits: mode 0755 leaves 055, so the folder is set to 0700,
    // while 0700 leaves 0 and is not touched.
    if ((st.st_mode & 077) != 0 && chmod(d.c_str(), 0700) != 0) return false;
    return true;
}

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever"; a deadline that has passed
// must give one immediate check instead.
int RemainingMs(Clock::time_point deadline) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// Waits until fd is ready for ev or the deadline passes. The time left is worked out again on each
// round, so signals that interrupt poll do not extend the wait.
bool WaitFd(int fd, short ev, Clock::time_point deadline) {
    for (;;) {
        struct pollfd p{fd, ev, 0};
        int r = poll(&p, 1, RemainingMs(deadline));
        // Hang-up and error count as ready, so that the caller's next send or recv runs and
        // reports what happened.
        if (r > 0) return (p.revents & (ev | POLLHUP | POLLERR)) != 0;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Sends all n bytes or returns false; after a failure part of the data may already have gone out,
// so the connection is of no further use. One deadline covers the whole transfer, not each piece.
bool WriteAll(int fd, const void* data, size_t n, Clock::time_point deadline) {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could end the
        // process. MSG_DONTWAIT is needed because accepted sockets are in blocking mode, where a
        // plain send could outlast the deadline.
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) { p += w; n -= static_cast<size_t>(w); continue; }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFd(fd, POLLOUT, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t n, Clock::time_point deadline) {
    auto* p = static_cast<char*>(data);
    while (n > 0) {
        ssize_t r = recv(fd, p, n, MSG_DONTWAIT);
        if (r > 0) { p += r; n -= static_cast<size_t>(r); continue; }
        // The peer closed before n bytes arrived. Clients meet this when Serve drops a request
        // without answering.
        if (r == 0) return false;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFd(fd, POLLIN, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

// The kernel supplies these credentials, so the peer cannot choose them in its messages. Serve and
// Request both call this before they read or send anything.
bool PeerIsUs(int fd) {
    struct ucred cr;
    socklen_t len = sizeof cr;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cr, &len) == 0 && cr.uid == getuid();
}

// Peers parses this same pattern back into a pid, so the two must change together. Pid 1234 gives
// "w-1234.sock".
std::string SocketPath(const std::string& dir, DWORD pid) { return dir + "/w-" + std::to_string(pid) + ".sock"; }

// ---------------- server ----------------

std::string g_serverPath;
// Raised only on the server thread and lowered by the workers, so the test against 16 in Serve
// cannot be overtaken by another increment.
std::atomic<int> g_sendWorkers{0};

// Header and payload share one two-second deadline. A failed write is ignored, since the client
// then sees a short read and reports failure itself. The caller still owns fd and closes it.
void Respond(int fd, int status, int64_t result, uint64_t hwnd, const std::string& payload) {
    RespHdr r{};
    r.magic = kMagic;
    r.status = status;
    r.result = result;
    r.hwnd = hwnd;
    r.len = static_cast<uint32_t>(payload.size());
    auto deadline = Clock::now() + std::chrono::seconds(2);
    if (WriteAll(fd, &r, sizeof r, deadline) && !payload.empty()) WriteAll(fd, payload.data(), payload.size(), deadline);
}

// Runs on a worker thread or, when the workers are used up, on the server thread. It takes h and
// payload by value so that they outlive Serve's own variables.
void HandleSend(int fd, ReqHdr h, std::string payload) {
    HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(h.hwnd));
    DWORD_PTR res = 0;
    LRESULT ok;
    // The client's lparam for this message is a pointer into its own memory, so a new
    // COPYDATASTRUCT is built here around the bytes that were sent.
    if (h.msg == WM_COPYDATA) {
        COPYDATASTRUCT cds{};
        cds.dwData = static_cast<ULONG_PTR>(h.dwData);
        cds.cbData = static_cast<DWORD>(payload.size());
        cds.lpData = payload.empty() ? nullptr : payload.data();
        ok = SendMessageTimeout(w, WM_COPYDATA, static_cast<WPARAM>(h.wparam), reinterpret_cast<LPARAM>(&cds),
                                SMTO_NORMAL, h.timeoutMs, &res);
    } else {
        ok = SendMessageTimeout(w, h.msg, static_cast<WPARAM>(h.wparam), static_cast<LPARAM>(h.lparam), SMTO_NORMAL,
                                h.timeoutMs, &res);
    }
    Respond(fd, ok ? 1 : 0, static_cast<int64_t>(res), h.hwnd, "");
}

// Handles for which GetRemoteRef succeeds belong to another process; refusing them keeps a request
// from being passed on from one process to the next.
bool IsLocalLiveTopLevel(HWND w) {
    RemoteRef rr;
    return w && !GetRemoteRef(w, rr) && IsWindow(w) && IsTopLevelWindow(w);
}

// Handles one connection: check the peer, read header and payload within two seconds, act, answer.
// It owns fd, and each path closes it exactly once, either here or in the worker that takes it
// over.
void Serve(int fd) {
    auto deadline = Clock::now() + std::chrono::seconds(2);
    ReqHdr h{};
    if (!PeerIsUs(fd) || !ReadAll(fd, &h, sizeof h, deadline) || h.magic != kMagic || h.len > kMaxPayload) {
        close(fd);
        return;
    }
    std::string payload(h.len, '\0');
    if (h.len && !ReadAll(fd, payload.data(), h.len, deadline)) {
        close(fd);
        return;
    }
    HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(h.hwnd));
    switch (h.op) {
    case OpFindTitle: {
        std::wstring t = Utf8ToWide(payload);
        HWND f = FindLocalTopLevel(nullptr, (h.flags & 1) ? nullptr : t.c_str());
        Respond(fd, f ? 1 : 0, 0, reinterpret_cast<uintptr_t>(f), "");
        break;
    }
    case OpFindProp: {
        std::wstring t = Utf8ToWide(payload);
        HWND f = FindLocalTopLevelByProp(t.c_str());
        Respond(fd, f ? 1 : 0, 0, reinterpret_cast<uintptr_t>(f), "");
        break;
    }
    case OpIsWindow:
        Respond(fd, IsLocalLiveTopLevel(w) ? 1 : 0, 0, h.hwnd, "");
        break;
    case OpGetText: {
        if (!IsLocalLiveTopLevel(w)) { Respond(fd, 0, 0, h.hwnd, ""); break; }
        wchar_t buf[1024];
        GetWindowText(w, buf, 1024);
        Respond(fd, 1, 0, h.hwnd, WideToUtf8(buf));
        break;
    }
    case OpPost: {
        // Answer first: the message may end this process (WM_CLOSE) before a late
        // answer could leave. A window that goes in between loses the post, as a
        // window destroyed right after a post does.
        bool ok = IsLocalLiveTopLevel(w) && h.msg != WM_COPYDATA;
        Respond(fd, ok ? 1 : 0, 0, h.hwnd, "");
        close(fd);
        if (ok) PostMessage(w, h.msg, static_cast<WPARAM>(h.wparam), static_cast<LPARAM>(h.lparam));
        // Returns rather than breaks, because fd is closed already; a second close could hit a
        // descriptor another thread has just been given.
        return;
    }
    case OpSend:
        if (!IsLocalLiveTopLevel(w)) { Respond(fd, 0, 0, h.hwnd, ""); break; }
        // A slow window must not hold up lookups by other processes.
        if (g_sendWorkers.load() < 16) {
            ++g_sendWorkers;
            std::thread([fd, h, p = std::move(payload)]() mutable {
                HandleSend(fd, h, std::move(p));
                close(fd);
                --g_sendWorkers;
            }).detach();
            // The worker now owns fd, so the close at the end of Serve must not run.
            return;
        }
        // With 16 workers busy the send runs on the server thread, and further connections wait in
        // the listen queue until it finishes.
        HandleSend(fd, h, std::move(payload));
        break;
    default:
        // An unknown op gets no answer; the client sees the connection close and Request returns
        // false.
        break;
    }
    close(fd);
}

// Runs at normal exit only. A socket file left by a crash is removed by the next client that fails
// to connect to it.
void UnlinkServerSocket() {
    if (!g_serverPath.empty()) unlink(g_serverPath.c_str());
}

void ServerLoop(int lfd) {
    for (;;) {
        int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory, accept would fail again at once; the pause keeps
                // this loop from using a whole core until some are free.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return;
        }
        Serve(fd);
    }
}

// ---------------- client ----------------

bool Request(DWORD pid, const ReqHdr& req, const std::string& payload, RespHdr& resp, std::string* respPayload,
             DWORD timeoutMs) {
    std::string dir = RuntimeDir();
    if (dir.empty()) return false;
    std::string path = SocketPath(dir, pid);
    // The path needs room for its terminating zero, which the memcpy below copies too.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    memcpy(a.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // Saved first, because close may change errno.
        int e = errno;
        if (e == EAGAIN || e == EINPROGRESS) {
            int err = 0;
            socklen_t len = sizeof err;
            if (!WaitFd(fd, POLLOUT, deadline) || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
                close(fd);
                return false;
            }
        } else {
            close(fd);
            // A socket left by a process that is gone.
            if ((e == ECONNREFUSED || e == ENOENT) && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                unlink(path.c_str());
            return false;
        }
    }
    bool ok = PeerIsUs(fd) && WriteAll(fd, &req, sizeof req, deadline) &&
              (payload.empty() || WriteAll(fd, payload.data(), payload.size(), deadline)) &&
              ReadAll(fd, &resp, sizeof resp, deadline) && resp.magic == kMagic && resp.len <= kMaxPayload;
    if (ok && resp.len) {
        std::string p(resp.len, '\0');
        ok = ReadAll(fd, p.data(), resp.len, deadline);
        if (ok && respPayload) *respPayload = std::move(p);
    }
    close(fd);
    return ok;
}

// Collects the list and closes the folder before any request is made, since a request may delete
// stale socket files. This process is left out because its own windows are found locally.
std::vector<DWORD> Peers() {
    std::vector<DWORD> r;
    std::string dir = RuntimeDir();
    if (dir.empty()) return r;
    DIR* d = opendir(dir.c_str());
    if (!d) return r;
    DWORD self = GetCurrentProcessId();
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (strncmp(n, "w-", 2) != 0) continue;
        char* end = nullptr;
        unsigned long pid = strtoul(n + 2, &end, 10);
        // The whole name must fit: "w-12.sock" gives 12, "w-12.sock.bak" fails on the ending, and
        // "w-.sock" parses as 0 and is skipped.
        if (!end || strcmp(end, ".sock") != 0 || pid == 0 || pid == self) continue;
        r.push_back(static_cast<DWORD>(pid));
    }
    closedir(d);
    return r;
}

ReqHdr MakeReq(Op op) {
    ReqHdr h{};
    h.magic = kMagic;
    h.op = op;
    return h;
}

// Asks the peers one after the other and stops at the first match, in folder order. Each peer gets
// the full timeout, so three hung ones at 500 ms cost about 1.5 seconds.
HWND FindRemote(Op op, LPCTSTR text) {
    ReqHdr h = MakeReq(op);
    std::string payload;
    if (text) payload = WideToUtf8(text);
    else h.flags = 1;
    h.len = static_cast<uint32_t>(payload.size());
    for (DWORD pid : Peers()) {
        RespHdr r{};
        if (Request(pid, h, payload, r, nullptr, g_remoteTimeout.load()) && r.status == 1 && r.hwnd)
            return ProxyForRemote(pid, r.hwnd);
    }
    return nullptr;
}

}  // namespace

// Returns an empty string when no folder can be used, and callers then give up. The folder is
// created and checked again on each call.
std::string RuntimeDir() {
    // An explicit override is final: if it cannot be used, there is no fallback to the other
    // folders.
    if (const char* o = getenv("NKDM_RUNTIME_DIR"); o && *o) return UsableDir(o, true) ? std::string(o) : "";
    struct stat xs;
    if (const char* x = getenv("XDG_RUNTIME_DIR"); x && *x && stat(x, &xs) == 0 && S_ISDIR(xs.st_mode) && xs.st_uid == getuid()) {
        std::string d = std::string(x) + "/nkdm";
        if (UsableDir(d, true)) return d;
    }
    std::string d = "/tmp/nkdm-" + std::to_string(getuid());
    return UsableDir(d, true) ? d : "";
}

// Tried once per process. An early return inside the lambda counts as done, so a failed setup is
// not repeated by later calls.
void EnsureRemoteServer() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::string dir = RuntimeDir();
        if (dir.empty()) return;
        std::string path = SocketPath(dir, GetCurrentProcessId());
        if (path.size() >= sizeof(sockaddr_un::sun_path)) return;
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        // An earlier process with the same pid may have left its file, and bind fails on a path
        // that exists.
        unlink(path.c_str());
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        memcpy(a.sun_path, path.c_str(), path.size() + 1);
        // The folder is the user's alone (0700); the umask is left alone, since
        // changing it would race with files other threads create.
        int rc = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (rc != 0 || listen(fd, 32) != 0) {
            close(fd);
            return;
        }
        // Set only once the socket is listening, so the exit handler does nothing for a server
        // that never started.
        g_serverPath = path;
        atexit(UnlinkServerSocket);
        std::thread(ServerLoop, fd).detach();
    });
}

// Returns false when the exchange fails, the window is not there or the far send fails, and result
// is then left as it was.
bool RemoteSend(const RemoteRef& rr, UINT msg, WPARAM w, LPARAM l, DWORD timeoutMs, LRESULT& result) {
    ReqHdr h = MakeReq(OpSend);
    h.hwnd = rr.value;
    h.msg = msg;
    h.wparam = w;
    h.timeoutMs = timeoutMs;
    std::string payload;
    if (msg == WM_COPYDATA) {
        auto* c = reinterpret_cast<const COPYDATASTRUCT*>(l);
        if (!c) return false;
        h.dwData = c->dwData;
        // The data itself is copied into the payload, because the pointer has no meaning in the
        // other process. Null data or a zero size sends an empty payload.
        if (c->lpData && c->cbData) payload.assign(static_cast<const char*>(c->lpData), c->cbData);
    } else {
        h.lparam = l;
    }
    if (payload.size() > kMaxPayload) return false;
    h.len = static_cast<uint32_t>(payload.size());
    RespHdr r{};
    // The far side's own send is bounded by the same limit; allow for the round trip.
    if (!Request(rr.pid, h, payload, r, nullptr, timeoutMs + 100) || r.status != 1) return false;
    result = static_cast<LRESULT>(r.result);
    return true;
}

bool RemotePost(const RemoteRef& rr, UINT msg, WPARAM w, LPARAM l) {
    ReqHdr h = MakeReq(OpPost);
    h.hwnd = rr.value;
    h.msg = msg;
    h.wparam = w;
    h.lparam = l;
    RespHdr r{};
    return Request(rr.pid, h, "", r, nullptr, g_remoteTimeout.load()) && r.status == 1;
}

bool RemoteIsWindow(const RemoteRef& rr) {
    ReqHdr h = MakeReq(OpIsWindow);
    h.hwnd = rr.value;
    RespHdr r{};
    return Request(rr.pid, h, "", r, nullptr, g_remoteTimeout.load()) && r.status == 1;
}

// text is changed only on success. An empty title also counts as success, with p left empty.
bool RemoteGetText(const RemoteRef& rr, std::wstring& text) {
    ReqHdr h = MakeReq(OpGetText);
    h.hwnd = rr.value;
    RespHdr r{};
    std::string p;
    if (!Request(rr.pid, h, "", r, &p, g_remoteTimeout.load()) || r.status != 1) return false;
    text = Utf8ToWide(p);
    return true;
}

}  // namespace nkdm::internal

using namespace nkdm::internal;

HWND FindRemoteWindow(LPCTSTR title) { return FindRemote(OpFindTitle, title); }
// A null name is stopped here, since FindRemote would turn it into the "any title" flag, which the
// property lookup does not read.
HWND FindRemoteWindowByProp(LPCTSTR prop) { return prop ? FindRemote(OpFindProp, prop) : nullptr; }

BOOL RequestRestoreWindow(HWND h) { return PostMessage(h, WM_NKDM_RESTORE_FRONT, 0, 0); }

// Zero becomes 1 ms, so that a request keeps at least a short time to finish.
void SetRemoteTimeout(DWORD ms) { g_remoteTimeout = ms ? ms : 1; }
DWORD GetRemoteTimeout() { return g_remoteTimeout.load(); }
