// The execution state as a sleep and idle inhibitor of the desktop session.
#include "shell/power.h"

#include "PowerInternal.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace shell {

namespace {

std::atomic<void (*)(const char*)> g_logHook{nullptr};

}  // namespace

namespace detail {

void Log(const char* text) {
    if (auto hook = g_logHook.load()) hook(text);
    else fprintf(stderr, "power: %s\n", text);
}

bool HasSessionManager() { return access("/run/systemd/system", F_OK) == 0; }

pid_t Spawn(const std::vector<std::string>& args, int stdinFd, int stdoutFd) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdinFd, 0);
    else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
    else posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : 0;
}

}  // namespace detail

namespace {

using detail::Log;

// Holds the login manager's "sleep:idle" block lock for as long as a child "cat" reads from our
// pipe: closing the pipe (also when the program dies) ends the child and so the lock.
class SessionInhibitor : public Inhibitor {
public:
    explicit SessionInhibitor(std::string tool) : m_tool(std::move(tool)) {}
    ~SessionInhibitor() override { Release(); }

    bool Acquire(const std::string& why) override {
        if (m_pid > 0) return true;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        pid_t pid = detail::Spawn({m_tool, "--what=sleep:idle", "--who=nKDM", "--why=" + why, "--mode=block", "cat"},
                                  fds[0], -1);
        close(fds[0]);
        if (pid <= 0) {
            close(fds[1]);
            return false;
        }
        m_pid = pid;
        m_pipe = fds[1];
        // The tool exits at once when the session refuses; say so, the state stays kept.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
                Log("the session manager refused the sleep inhibitor; the state is kept only");
        }).detach();
        return true;
    }

    void Release() override {
        if (m_pid <= 0) return;
        close(m_pipe);
        kill(m_pid, SIGTERM);
        m_pid = 0;
        m_pipe = -1;
    }

    const char* Name() const override { return "session"; }

private:
    std::string m_tool;
    pid_t m_pid = 0;
    int m_pipe = -1;
};

std::mutex g_lock;
bool g_chosen = false;
std::shared_ptr<Inhibitor> g_inhibitor;
EXECUTION_STATE g_state = ES_CONTINUOUS;
bool g_awake = false;    // the PC is asked to stay awake
bool g_holding = false;  // the inhibitor was taken

bool WantsAwake(EXECUTION_STATE s) {
    return (s & (ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED | ES_AWAYMODE_REQUIRED)) != 0;
}

// With g_lock held.
void Apply() {
    if (!g_chosen) {
        g_chosen = true;
        g_inhibitor = MakeSessionInhibitor();
    }
    if (g_awake && !g_holding) {
        if (g_inhibitor && g_inhibitor->Acquire("a call or a message transfer is running")) {
            g_holding = true;
        } else {
            Log("the PC is asked to stay awake; no session manager holds it");
        }
    } else if (!g_awake && g_holding) {
        if (g_inhibitor) g_inhibitor->Release();
        g_holding = false;
    }
}

}  // namespace

std::unique_ptr<Inhibitor> MakeSessionInhibitor() {
    if (!detail::HasSessionManager()) return nullptr;
    std::string tool = detail::FindOnPath("systemd-inhibit");
    if (tool.empty()) return nullptr;
    return std::make_unique<SessionInhibitor>(tool);
}

void SetInhibitor(std::shared_ptr<Inhibitor> inhibitor) {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_holding && g_inhibitor) g_inhibitor->Release();
    g_holding = false;
    g_chosen = true;
    g_inhibitor = std::move(inhibitor);
    Apply();
}

bool IsStayAwakeRequested() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_awake;
}

void SetLogHook(void (*hook)(const char* text)) { g_logHook = hook; }

}  // namespace shell

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
    constexpr EXECUTION_STATE known = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED | ES_AWAYMODE_REQUIRED;
    if (flags & ~known) return 0;
    std::lock_guard<std::mutex> g(shell::g_lock);
    EXECUTION_STATE previous = shell::g_state;
    // Without ES_CONTINUOUS the request only resets the idle timer once; the session's idle
    // time needs no help for that.
    if (flags & ES_CONTINUOUS) {
        shell::g_state = flags;
        shell::g_awake = shell::WantsAwake(flags);
        shell::Apply();
    }
    return previous;
}
