// Power broadcasts to the windows that asked for them.
#include "shell/power.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <win/message.h>
#include <win/window.h>

#include "PowerInternal.h"

namespace {

std::mutex g_lock;
std::vector<HWND> g_windows;

std::vector<HWND> LiveWindows() {
    std::lock_guard<std::mutex> g(g_lock);
    g_windows.erase(std::remove_if(g_windows.begin(), g_windows.end(), [](HWND w) { return !IsWindow(w); }),
                    g_windows.end());
    return g_windows;
}

// How long the sleep watch lets a window handle the suspend before the PC goes.
constexpr UINT kSuspendAnswerMs = 5000;

// The login manager's "delay" lock: sleep waits (a few seconds at most) until it is dropped,
// so the windows can hang up and tell the modem first. Held by a child "cat" on our pipe.
class DelayLock {
public:
    explicit DelayLock(std::string tool) : m_tool(std::move(tool)) {}
    void Take() {
        if (m_pipe >= 0) return;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_t pid = shell::detail::Spawn(
            {m_tool, "--what=sleep", "--who=nKDM", "--why=tell the modem", "--mode=delay", "cat"}, fds[0], -1);
        close(fds[0]);
        if (pid <= 0) {
            close(fds[1]);
            return;
        }
        m_pipe = fds[1];
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    void Drop() {
        if (m_pipe < 0) return;
        close(m_pipe);   // the child sees the end of its input and lets go
        m_pipe = -1;
    }

private:
    std::string m_tool;
    int m_pipe = -1;
};

// Follows the login manager's PrepareForSleep signal through "gdbus monitor".
void WatchSleep(std::string gdbus, std::string inhibit) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_t pid = shell::detail::Spawn({gdbus, "monitor", "--system", "--dest", "org.freedesktop.login1",
                                      "--object-path", "/org/freedesktop/login1"},
                                     -1, out[1]);
    close(out[1]);
    if (pid <= 0) {
        close(out[0]);
        shell::detail::Log("the sleep watch could not start; sleep and wake are not reported");
        return;
    }
    FILE* in = fdopen(out[0], "r");
    DelayLock lock(inhibit);
    lock.Take();
    char line[1024];
    while (in && fgets(line, sizeof line, in)) {
        if (!strstr(line, "PrepareForSleep")) continue;
        if (strstr(line, "(true")) {
            for (HWND w : LiveWindows()) {
                DWORD_PTR result = 0;
                SendMessageTimeout(w, WM_POWERBROADCAST, PBT_APMSUSPEND, 0, SMTO_NORMAL, kSuspendAnswerMs, &result);
            }
            lock.Drop();
        } else if (strstr(line, "(false")) {
            lock.Take();
            PowerBroadcast(PBT_APMRESUMESUSPEND, 0);
        }
    }
    if (in) fclose(in);
    lock.Drop();
    shell::detail::Log("the sleep watch ended; sleep and wake are no longer reported");
}

}  // namespace

void shell::detail::StartSleepWatch() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::string gdbus = FindOnPath("gdbus");
        std::string inhibit = FindOnPath("systemd-inhibit");
        if (!HasSessionManager() || gdbus.empty() || inhibit.empty()) {
            Log("no login manager: sleep and wake are not reported to the windows");
            return;
        }
        std::thread(WatchSleep, gdbus, inhibit).detach();
    });
}

void PowerRegisterWindow(HWND wnd) {
    if (!wnd) return;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (std::find(g_windows.begin(), g_windows.end(), wnd) == g_windows.end()) g_windows.push_back(wnd);
    }
    shell::detail::StartSleepWatch();
}

void PowerUnregisterWindow(HWND wnd) {
    std::lock_guard<std::mutex> g(g_lock);
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), wnd), g_windows.end());
}

BOOL PowerBroadcast(WPARAM event, LPARAM data) {
    std::vector<HWND> windows = LiveWindows();   // no lock held while the windows answer
    if (event == PBT_APMQUERYSUSPEND) {
        BOOL allow = TRUE;
        for (HWND w : windows)
            if (SendMessage(w, WM_POWERBROADCAST, event, data) == BROADCAST_QUERY_DENY) allow = FALSE;
        return allow;
    }
    for (HWND w : windows) PostMessage(w, WM_POWERBROADCAST, event, data);
    return TRUE;
}
