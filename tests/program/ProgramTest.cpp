// The built program started as real processes, each on a copy of the program folder, with a
// runtime folder of this test binary's own (shared with the test process, which plays the log
// viewer and looks for the program's window there).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <win/win.h>

#include "LogCapture.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Every wait on a program is bounded by this.
constexpr auto kPatience = std::chrono::seconds(60);
// The window layer's SC_MINIMIZE (this test links only the platform's lower half).
constexpr WPARAM kScMinimize = 0xF020;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The runtime folder of this binary: set before anything of the platform runs, so that the
// test process's own window server lives there too.
class RuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/nkdm-prog-rt-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        chmod(tmpl, 0700);
        setenv("NKDM_RUNTIME_DIR", tmpl, 1);
        setenv("XDG_RUNTIME_DIR", tmpl, 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    static const fs::path& Dir() { return m_dir; }

private:
    static inline fs::path m_dir;
};
::testing::Environment* const g_runtime = ::testing::AddGlobalTestEnvironment(new RuntimeFolder);

// A copy of the built program folder, without the state a run leaves there, and with a card
// that does not ask for its PIN.
class ProgramFolder {
public:
    ProgramFolder() {
        char tmpl[] = "/tmp/nkdm-prog-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
        m_root = tmpl;
        m_bin = m_root / "bin";
        fs::create_directories(m_root / "home");
        fs::create_directory(m_bin);
        for (const auto& entry : fs::directory_iterator(NKDM_PROGRAM_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "HostAPI.state" || name == "nKDM.mdb" || name.rfind("nKDM.ldb", 0) == 0) continue;
            fs::copy(entry.path(), m_bin / name, fs::copy_options::recursive);
        }
        const std::string ini = ReadText(m_bin / "HostAPI.ini");
        std::ofstream(m_bin / "HostAPI.ini", std::ios::trunc)
            << std::regex_replace(ini, std::regex("(^|\n)PinEnabled *= *1"), "$1PinEnabled = 0");
    }
    ~ProgramFolder() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const fs::path& Bin() const { return m_bin; }
    const fs::path& Root() const { return m_root; }

private:
    fs::path m_root, m_bin;
};

// One start of the program; its standard output and error go to a file.
class Program {
public:
    Program(const ProgramFolder& folder, const std::string& tag) : m_out(folder.Root() / (tag + ".out")) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string var = *e;
            // The test binary's own program-folder and modem settings are not the copy's.
            if (var.rfind("NKDM_BIN_DIR=", 0) == 0 || var.rfind("NKDM_HOSTAPI_INI=", 0) == 0) continue;
            env.push_back(var);
        }
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("NKDM_SOUND=silent");
        env.push_back("HOME=" + (folder.Root() / "home").string());
        env.push_back("XDG_CONFIG_HOME=" + (folder.Root() / "home/.config").string());
        env.push_back("XDG_DATA_HOME=" + (folder.Root() / "home/.local/share").string());
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        const std::string exe = (folder.Bin() / "nKDM").string();
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        posix_spawn_file_actions_addchdir_np(&fa, folder.Root().c_str());
        if (posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv, envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Program() {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return m_pid > 0; }
    bool Running() {
        if (m_ended) return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_ended = true;
            m_status = status;
        }
        return !m_ended;
    }
    int Status() const { return m_status; }
    bool Ended() const { return m_ended; }
    std::string Output() const { return ReadText(m_out); }
    void Terminate() {
        if (!Running()) return;
        kill(m_pid, SIGTERM);
        for (auto end = std::chrono::steady_clock::now() + kPatience; Running() && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

private:
    fs::path m_out;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

// Serves the test thread's windows (the log viewer) until cond holds or the bound runs out.
template <class F> bool ServeUntil(F cond) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool Logged(const LogCapture& log, const std::string& text) { return !log.WithText(text).empty(); }

TEST(ProgramProcess, ASecondStartHandsOverToTheRunningProgramAndEnds) {
    ProgramFolder folder;
    LogCapture log;
    Program first(folder, "first");
    ASSERT_TRUE(first.Started());
    // The running program's main window carries a property of the executable's name.
    ASSERT_TRUE(ServeUntil([&] { return !first.Running() || FindRemoteWindowByProp(_T("nKDM")) != nullptr; }))
        << first.Output();
    ASSERT_TRUE(first.Running()) << first.Output();
    const HWND window = FindRemoteWindowByProp(_T("nKDM"));
    ASSERT_TRUE(ServeUntil([&] { return Logged(log, "InitDB() OK"); }));

    // Once with the window on screen, once with it hidden in the tray.
    for (const char* tag : {"second", "third"}) {
        SCOPED_TRACE(tag);
        log.Clear();
        Program next(folder, tag);
        ASSERT_TRUE(next.Started());
        ASSERT_TRUE(ServeUntil([&] { return !next.Running(); })) << "the next start did not end";
        ASSERT_TRUE(WIFEXITED(next.Status())) << next.Output();
        EXPECT_EQ(WEXITSTATUS(next.Status()), 0);
        // It started, found the running one and went no further: no database, no window of its own.
        ServeUntil([&] { return Logged(log, "Exit nKDM ..."); });
        EXPECT_TRUE(Logged(log, "Start nKDM ...")) << "the next start's log did not arrive";
        EXPECT_FALSE(Logged(log, "InitDB() OK")) << "the next start opened the database";

        // The first goes on with the same window.
        EXPECT_TRUE(first.Running()) << first.Output();
        EXPECT_EQ(FindRemoteWindowByProp(_T("nKDM")), window);
        // Minimised, the main window leaves the screen for the tray.
        ASSERT_TRUE(PostMessage(window, WM_SYSCOMMAND, kScMinimize, 0));
    }
    first.Terminate();
}

struct BrokenFile {
    const char* name;
    const char* file;
    const char* says;
};

class ProgramBrokenFile : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(ProgramBrokenFile, StartEndsWithALogRecordAndALineOnStandardErrorNamingTheFile) {
    ProgramFolder folder;
    LogCapture log;
    const BrokenFile& c = GetParam();
    std::ofstream(folder.Bin() / c.file, std::ios::app) << "\n[Changed]\nBy=hand\n";
    Program program(folder, "broken");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(ServeUntil([&] { return !program.Running(); })) << "the program did not end";
    ServeUntil([&] { return Logged(log, "Exit nKDM ..."); });
    const std::string line = std::string("nKDM: cannot start: \"") + c.file + "\" " + c.says;
    EXPECT_NE(program.Output().find(line), std::string::npos) << program.Output();
    bool logged = false;
    for (const LoggedRecord& r : log.Records())
        logged = logged || (r.level == LOG_ERROR && r.text.find(std::string("\"") + c.file + "\" " + c.says) != std::string::npos);
    EXPECT_TRUE(logged) << "no log record names the file";
    EXPECT_FALSE(fs::exists(folder.Bin() / "nKDM.mdb")) << "the program went on";
}

INSTANTIATE_TEST_SUITE_P(Files, ProgramBrokenFile,
                         ::testing::Values(BrokenFile{"texts", "sysrest.dat", "does not match its check value"},
                                           BrokenFile{"pictures", "sysresd.dat", "does not match its check value"},
                                           BrokenFile{"settings", "SysConfig.dat", "does not match its check value"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramProcess, AMissingPictureIsNamedWithTheEntryThatNamesIt) {
    ProgramFolder folder;
    LogCapture log;
    fs::remove(folder.Bin() / "tb_back.bmp");
    Program program(folder, "picture");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(ServeUntil([&] { return !program.Running(); })) << "the program did not end";
    const std::string says = "tb_back.bmp\", named by \"sysresd.dat\" for QVIDB_TOOLBAR_BACK, is missing";
    EXPECT_NE(program.Output().find(says), std::string::npos) << program.Output();
    EXPECT_FALSE(fs::exists(folder.Bin() / "nKDM.mdb")) << "the program went on";
}

}  // namespace
