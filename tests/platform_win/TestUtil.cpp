/*
 * Gives the tests throwaway folders, whole-file reads and writes, and a child process whose output
 * is read line by line. A static object names the runtime folder in the environment before main
 * runs, and Peer hands that environment on, so both processes share it. Peer spawns in its
 * constructor, and its destructor kills and reaps a child that has not been waited for.
 */
#include "TestUtil.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <win/cstring.h>

extern char** environ;

namespace {
// Cross-process tests use their own runtime folder, never the user's.
struct RuntimeDirForTests {
    std::string dir;
    RuntimeDirForTests() {
        dir = "/tmp/nkdm-wintest-" + std::to_string(getpid());
        setenv("NKDM_RUNTIME_DIR", dir.c_str(), 1);
    }
    ~RuntimeDirForTests() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
} g_runtimeDir;
}  // namespace

TempDir::TempDir() {
    char tmpl[] = "/tmp/nkdm-wintest-XXXXXX";
    // mkdtemp overwrites the X characters in place, so the template must be a writable array.
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner rights are added back first, as a test may have taken them from the folder and removal
    // would then fail. The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::wstring TempDir::wfile(const std::string& name) const { return CString::FromUtf8(file(name)).str(); }

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

Peer::Peer(std::initializer_list<std::string> args) {
    int fds[2];
    // O_CLOEXEC closes both pipe ends in the child. The copy made on descriptor 1 does not inherit
    // the flag, so standard output stays connected.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    std::vector<std::string> store{NKDM_PEER};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into store, which must not change size after this.
    for (auto& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&m_pid, NKDM_PEER, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // While the parent held a write end, ReadLine would never see the end of the output.
    close(fds[1]);
    m_out = fds[0];
    if (rc != 0) throw std::runtime_error("posix_spawn");
}

Peer::~Peer() {
    Kill();
    if (m_out >= 0) close(m_out);
}

std::string Peer::ReadLine(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered text is served first, since one read can bring several lines.
        size_t nl = m_buf.find('\n');
        if (nl != std::string::npos) {
            std::string line = m_buf.substr(0, nl);
            m_buf.erase(0, nl + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        struct pollfd p{m_out, POLLIN, 0};
        // Timeout and interruption both go back to the top, where the remaining time decides.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char b[512];
        ssize_t n = read(m_out, b, sizeof b);
        if (n <= 0) return "";
        m_buf.append(b, static_cast<size_t>(n));
    }
}

int Peer::Wait(int timeoutMs) {
    // A reaped child cannot be waited for again, so its status is kept.
    if (m_done) return m_status;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int st = 0;
        pid_t r = waitpid(m_pid, &st, WNOHANG);
        if (r == m_pid) {
            m_done = true;
            // Death by signal is reported as 128 plus its number: SIGKILL, 9, gives 137.
            m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return m_status;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Peer::Kill() {
    // Without the pid check, kill with -1 would signal every process the user may signal.
    if (m_done || m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    Wait(5000);
}
