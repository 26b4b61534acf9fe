// Start-up of the program against a minimal Qt 6 dialog: the time from exec
// until the main window answers a message (the program: a WM_NULL sent to its
// main window, found by the property it sets when it is built; the dialog: a
// byte written back from its event loop), and the resident memory then.
//
// The program runs offscreen on the virtual modem from a copy of the program
// folder, with its own runtime, data and configuration folders; the first
// start (which creates the database and the card state) is not counted.
// Repetitions of both run interleaved in random order; the summary gives the
// medians and their ratios. Arguments are Google Benchmark's; by default 10
// repetitions.
#include "../BenchArgs.h"

#include <benchmark/benchmark.h>
#include <win/win.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr auto kLimit = std::chrono::seconds(60);

struct Scratch {
    std::string root, app;
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "startbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        app = root + "/app";
        fs::copy(PROGRAM_DIR, app, fs::copy_options::recursive);
        for (const char* f : {"HostAPI.state", "nKDM.mdb"}) fs::remove(app + "/" + f);
        for (const char* d : {"/run", "/run/nkdm", "/config", "/data"}) fs::create_directory(root + d);
        fs::permissions(root + "/run", fs::perms::owner_all);
        fs::permissions(root + "/run/nkdm", fs::perms::owner_all);
        // This process finds the program's window through the same runtime folder.
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("NKDM_RUNTIME_DIR", (root + "/run/nkdm").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("NKDM_SOUND", "silent", 1);
    }
    ~Scratch() { fs::remove_all(root); }
};

Scratch& TheScratch() {
    static Scratch s;
    return s;
}

long ResidentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

struct Start {
    double ms = 0;
    long rssKiB = 0;
};

// The program, started from its folder copy, until its main window answers.
Start StartProgram() {
    Scratch& s = TheScratch();
    std::string exe = s.app + "/nKDM";
    char* argv[] = {exe.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&fa);
    Start r;
    for (;;) {
        if (HWND w = FindWindowByProp(L"nKDM")) {
            DWORD_PTR res = 0;
            if (SendMessageTimeout(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &res)) break;
        }
        if (Clock::now() - t0 > kLimit || waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "the program did not answer\n");
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    r.rssKiB = ResidentKiB(pid);
    Stop(pid);
    return r;
}

// The minimal dialog, until it writes back the byte it was sent at once.
Start StartDialog() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    std::string exe = MINIMAL_DIALOG;
    char* argv[] = {exe.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&fa, fd);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    char c = 'x';
    if (write(in[1], &c, 1) != 1) std::abort();
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kLimit).count())) != 1 || read(out[0], &c, 1) != 1) {
        std::fprintf(stderr, "the dialog did not answer\n");
        std::abort();
    }
    Start r;
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    r.rssKiB = ResidentKiB(pid);
    close(in[1]);
    close(out[0]);
    Stop(pid);
    return r;
}

template <Start (*Run)()>
void BM_Start(benchmark::State& state) {
    for (auto _ : state) {
        Start r = Run();
        state.SetIterationTime(r.ms / 1000.0);
        state.counters["rss_KiB"] = static_cast<double>(r.rssKiB);
    }
}

BENCHMARK(BM_Start<StartProgram>)->Name("Program")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Start<StartDialog>)->Name("MinimalDialog")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                ms[r.run_name.function_name] = r.GetAdjustedRealTime();
                auto it = r.counters.find("rss_KiB");
                if (it != r.counters.end()) rss[r.run_name.function_name] = it->second.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms, rss;
};

}  // namespace

int main(int argc, char** argv) {
    BenchArgs args(argc, argv, 10);
    benchmark::Initialize(args.Argc(), args.Argv());
    // The first start creates the database and the card state: not counted.
    StartProgram();
    MedianReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    if (rep.ms.count("Program") && rep.ms.count("MinimalDialog") && rep.ms["MinimalDialog"] > 0) {
        std::printf("\nstart-up, exec to the main window answering (medians): program %.0f ms, minimal Qt 6 dialog"
                    " %.0f ms, ratio %.2f\n",
                    rep.ms["Program"], rep.ms["MinimalDialog"], rep.ms["Program"] / rep.ms["MinimalDialog"]);
        std::printf("resident memory after start-up (medians): program %.1f MiB, minimal Qt 6 dialog %.1f MiB,"
                    " ratio %.2f\n",
                    rep.rss["Program"] / 1024, rep.rss["MinimalDialog"] / 1024,
                    rep.rss["MinimalDialog"] > 0 ? rep.rss["Program"] / rep.rss["MinimalDialog"] : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
