/*
 * Checks the log record's byte layout in memory and then its way to a viewer window in another
 * process. BuildDebugLogRecord writes NUL-terminated fields, which Split takes apart for
 * comparison. For the live tests Viewer starts the helper program, waits for its "ready" line and
 * reads what it prints through a pipe. ProbeDebugView must run after that line, since it is what
 * finds the window, and again after the viewer ends to notice the loss. The viewer processes
 * inherit the private runtime folder through the environment.
 */
#include "util/WriteLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// A runtime folder of our own, so a log viewer the developer runs meanwhile is
// not found, and ours is not found by anybody else.
struct PrivateRuntime {
    std::string dir;
    // Runs before main, as the object is a global, so the variable is set before the first test
    // starts.
    PrivateRuntime() {
        char tmpl[] = "/tmp/nkdm-logtest-XXXXXX";
        if (mkdtemp(tmpl)) {
            dir = tmpl;
            setenv("NKDM_RUNTIME_DIR", tmpl, 1);
        }
    }
    ~PrivateRuntime() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
} g_privateRuntime;

// A field counts once its NUL is reached: "2\073\0" gives two fields, and bytes after the last NUL
// are dropped.
std::vector<std::string> Split(const char* buf, size_t len) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < len; ++i)
        if (buf[i] == '\0') {
            out.emplace_back(buf + start, i - start);
            start = i + 1;
        }
    return out;
}

// A viewer process whose standard output we read.
struct Viewer {
    pid_t pid = -1;
    FILE* out = nullptr;
    explicit Viewer(const char* mode) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        char* argv[] = {const_cast<char*>(LOG_TEST_VIEWER), const_cast<char*>(mode), nullptr};
        if (posix_spawn(&pid, LOG_TEST_VIEWER, &fa, nullptr, argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        // With our copy of the write end closed, ReadLine sees the end of the output when the
        // viewer dies instead of waiting forever.
        close(fds[1]);
        out = fdopen(fds[0], "r");
        if (pid < 0 || ReadLine() != "ready") ADD_FAILURE() << "viewer did not start";
    }
    std::string ReadLine() {
        char line[4096] = {};
        if (!out || !fgets(line, sizeof line, out)) return {};
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // Clears pid and out, so the destructor may call it again after a test did. waitpid collects
    // the killed process.
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (out) fclose(out);
        out = nullptr;
    }
    ~Viewer() { Stop(); }
};
}  // namespace

TEST(DebugLogRecord, FieldsInOrder) {
    char buf[DEBUG_LOG_RECORD_MAX];
    CString msg(L"PBReadItem");
    size_t n = BuildDebugLogRecord(buf, sizeof buf, 2, &msg, "addr.cpp", 73, 10103, 0, 0);
    auto f = Split(buf, n);
    EXPECT_EQ(f, (std::vector<std::string>{"2", "73", "10103", "0", "0", "addr.cpp", "PBReadItem"}));
    EXPECT_EQ(buf[n - 1], '\0');
}

TEST(DebugLogRecord, LongTextsAreCutToFit) {
    char buf[DEBUG_LOG_RECORD_MAX];
    CString msg(std::wstring(5000, L'x'));
    std::string longPath(3000, 'p');
    for (const char* path : {"a.cpp", longPath.c_str()}) {
        size_t n = BuildDebugLogRecord(buf, sizeof buf, 0, &msg, path, 1, -1, 2, 3);
        EXPECT_LE(n, DEBUG_LOG_RECORD_MAX);
        EXPECT_EQ(buf[n - 1], '\0');
        auto f = Split(buf, n);
        ASSERT_EQ(f.size(), 7u);
        EXPECT_EQ(f[2], "-1");
    }
}

TEST(DebugLogRecord, MessageInLocaleCharset) {
    char buf[DEBUG_LOG_RECORD_MAX];
    CString msg(L"短信 ok");
    size_t n = BuildDebugLogRecord(buf, sizeof buf, 4, &msg, "f", 1, 0, 0, 0);
    EXPECT_EQ(Split(buf, n)[6], "\xE7\x9F\xAD\xE4\xBF\xA1 ok");   // UTF-8 in the C locale
}

namespace {
std::vector<int> g_notified;
void RecordNotify(BOOL open) { g_notified.push_back(open); }
}  // namespace

TEST(WriteLogViewer, RecordReachesViewerInAnotherProcess) {
    g_notified.clear();
    SetDebugViewNotify(RecordNotify);
    {
        Viewer viewer("ok");
        ProbeDebugView(FALSE);
        ASSERT_NE(GetDebugViewWnd(), nullptr);
        ProbeDebugView(FALSE);   // no change: the library is told once
        CString msg(L"PBReadItem");
        WriteLog(2, 4, &msg, "addr.cpp", 73, 10103);
        // Level 4, then the byte count with the NULs: 2 + 3 + 6 + 2 + 2 + 9 + 11 = 35 for the
        // seven fields that follow.
        EXPECT_EQ(viewer.ReadLine(), "4|35|2|73|10103|0|0|addr.cpp|PBReadItem");
        viewer.Stop();
    }
    // The viewer has gone: the library is told 0.
    for (int i = 0; i < 50 && GetDebugViewWnd(); ++i) {
        ProbeDebugView(FALSE);
        if (GetDebugViewWnd()) Sleep(20);
    }
    EXPECT_EQ(GetDebugViewWnd(), nullptr);
    EXPECT_EQ(g_notified, (std::vector<int>{1, 0}));
    SetDebugViewNotify(nullptr);
}

TEST(WriteLogViewer, HungViewerDoesNotStallTheCaller) {
    Viewer viewer("hung");
    ProbeDebugView(FALSE);
    ASSERT_NE(GetDebugViewWnd(), nullptr);
    CString msg(L"into the void");
    auto t0 = std::chrono::steady_clock::now();
    // A wait of 100 ms in each of the 20 calls would already use up the 2000 ms allowed below.
    for (int i = 0; i < 20; ++i) WriteLog(0, 2, &msg, __FILE__, __LINE__);
    // One bounded wait, then the viewer is skipped.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
}
