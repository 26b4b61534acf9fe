// Sound backends: the desktop's player programs, silence that keeps time, and the test recorder.
#include "sound/backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <win/module.h>

extern char** environ;

namespace snd {

using nkdm::FindOnPath;

// ---------------------------------------------------------------- file headers

namespace {

// Little-endian whatever the host. The top byte is widened first because shifting it by 24 as an
// int could overflow. Bytes 44 AC 00 00 give 44100.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Walks the chunks until "data" and takes the duration from its stated size, without reading the
// samples. "fmt " must come before "data". On failure info may be partly filled.
bool ReadWave(std::ifstream& in, FileInfo* info) {
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12)) return false;
    if (memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0) return false;
    bool haveFmt = false;
    unsigned byteRate = 0;
    // The limit ends the walk on a file made of endless small chunks.
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char ch[8];
        if (!in.read(reinterpret_cast<char*>(ch), 8)) return false;
        uint32_t size = Le32(ch + 4);
        if (memcmp(ch, "fmt ", 4) == 0) {
            if (size < 16) return false;
            unsigned char fmt[16];
            if (!in.read(reinterpret_cast<char*>(fmt), 16)) return false;
            info->channels = Le16(fmt + 2);
            info->sampleRate = Le32(fmt + 4);
            byteRate = Le32(fmt + 8);
            info->bitsPerSample = Le16(fmt + 14);
            haveFmt = info->channels != 0 && info->sampleRate != 0;
            // Skips what is left of the chunk after the 16 bytes read, plus the pad byte that
            // follows an odd size: size 18 skips 2, size 17 skips 1 + 1.
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (memcmp(ch, "data", 4) == 0) {
            if (!haveFmt) return false;
            // 64 bits, because the product passes 32 bits from about 4.3 MB on. With 352800 bytes
            // at 176400 a second the result is 2000 ms. A zero byte rate leaves the duration
            // unknown.
            if (byteRate != 0) info->durationMs = unsigned(uint64_t(size) * 1000 / byteRate);
            return true;
        } else {
            in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
        }
        if (!in) return false;
    }
    return false;
}

}  // namespace

bool ReadFileInfo(const std::string& path, Kind kind, FileInfo* info) {
    struct stat st {};
    // Only regular files are opened; opening a named pipe could block the caller.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    *info = FileInfo{};
    info->kind = kind;
    if (kind == Kind::Wave) return ReadWave(in, info);
    char magic[4];
    if (!in.read(magic, 4) || memcmp(magic, "MThd", 4) != 0) return false;
    return true;   // a MIDI file's length needs its tempo map; left unknown
}

// ---------------------------------------------------------------- logging

namespace {
std::atomic<void (*)(const char*)> g_logHook{nullptr};
}

void SetLogHook(void (*hook)(const char* text)) { g_logHook = hook; }

void Log(const char* text) {
    if (auto hook = g_logHook.load()) hook(text);
    else fprintf(stderr, "sound: %s\n", text);
}

// ---------------------------------------------------------------- one running pass

namespace {

// Length of a pass that plays nothing: the file's own length, or a nominal one when unknown,
// so that a looping tone repeats at a sane pace.
std::chrono::milliseconds SilentLength(const FileInfo& info) {
    // An unknown length becomes 3000 ms for MIDI and 100 ms for a wave. Known lengths are raised
    // to at least 100 ms, so a 40 ms click also takes 100.
    unsigned ms = info.durationMs;
    if (ms == 0) ms = info.kind == Kind::Midi ? 3000 : 100;
    return std::chrono::milliseconds(std::max(ms, 100u));
}

// State shared by a pass's waiting thread and whoever stops it. The first of Finish and Stop to
// take the lock sets over and so decides whether done runs.
struct PassState {
    std::mutex lock;
    std::condition_variable wake;
    bool over = false;     // stopped or its notice delivered
    DoneFn done;
    // The player process while it may be signalled; 0 when there is none or it has been reaped.
    pid_t pid = 0;

    // Delivers the end notice once, unless stopped first.
    void Finish(bool ok) {
        // The lock stays held while done runs, so a Stop from another thread returns only after
        // the callback has finished. For the same reason done must not stop or restart its own id:
        // that would lock this mutex a second time.
        std::lock_guard<std::mutex> g(lock);
        if (over) return;
        over = true;
        if (done) done(ok);
    }
    // Waits until stopped or the time is up; TRUE when the time ran out.
    bool WaitFor(std::chrono::milliseconds d) {
        std::unique_lock<std::mutex> g(lock);
        // wait_for returns the predicate's value, so false means the time ran out with the pass
        // still going. A pass stopped before the wait began returns at once.
        return !wake.wait_for(g, d, [this] { return over; });
    }
    // Works at any stage: a waiting thread is woken, a player is asked to terminate, and a later
    // Finish finds over set and stays silent.
    void Stop() {
        std::lock_guard<std::mutex> g(lock);
        over = true;
        if (pid > 0) kill(pid, SIGTERM);
        wake.notify_all();
    }
};

// The passes in progress by id. Stop takes its entry out at once, while a pass that ends by itself
// is removed by its own thread through Forget.
class PassTable {
public:
    std::shared_ptr<PassState> Add(unsigned id, DoneFn done) {
        auto p = std::make_shared<PassState>();
        p->done = std::move(done);
        std::lock_guard<std::mutex> g(m_lock);
        // Starting an id that is still listed ends the older pass without its notice.
        if (auto old = m_passes.find(id); old != m_passes.end()) old->second->Stop();
        m_passes[id] = p;
        return p;
    }
    void Stop(unsigned id) {
        std::shared_ptr<PassState> p;
        {
            std::lock_guard<std::mutex> g(m_lock);
            auto it = m_passes.find(id);
            if (it == m_passes.end()) return;
            p = it->second;
            m_passes.erase(it);
        }
        // Outside the table lock, because this may wait for a callback in progress, and that
        // callback may itself start a pass under another id.
        p->Stop();
    }
    void Forget(unsigned id, const std::shared_ptr<PassState>& p) {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_passes.find(id);
        // The id may have been given to a newer pass meanwhile; comparing the pointer keeps the
        // old thread from removing it.
        if (it != m_passes.end() && it->second == p) m_passes.erase(it);
    }
    void StopAll() {
        std::map<unsigned, std::shared_ptr<PassState>> all;
        {
            std::lock_guard<std::mutex> g(m_lock);
            // The swap empties the table under the lock, and the passes are then stopped without
            // it.
            all.swap(m_passes);
        }
        for (auto& [id, p] : all) p->Stop();
    }

private:
    std::mutex m_lock;
    std::map<unsigned, std::shared_ptr<PassState>> m_passes;
};

// ---------------------------------------------------------------- silence

// The pass threads share the table, so a backend replaced while they run stays safe.
class SilentBackend : public Backend {
public:
    // The threads are not joined. They wake, deliver nothing and let go of the table, which lives
    // until the last of them is done.
    ~SilentBackend() override { m_table->StopAll(); }
    bool Start(unsigned id, const std::string&, const FileInfo& info, DoneFn done) override {
        auto p = m_table->Add(id, std::move(done));
        auto length = SilentLength(info);
        std::thread([table = m_table, id, p, length] {
            if (p->WaitFor(length)) p->Finish(true);
            table->Forget(id, p);
        }).detach();
        return true;
    }
    void Stop(unsigned id) override { m_table->Stop(id); }
    const char* Name() const override { return "silent"; }

private:
    std::shared_ptr<PassTable> m_table = std::make_shared<PassTable>();
};

// ---------------------------------------------------------------- the desktop's players

bool HasAudioOutput() {
    if (const char* rt = getenv("XDG_RUNTIME_DIR")) {
        std::string dir = rt;
        if (access((dir + "/pulse/native").c_str(), F_OK) == 0) return true;
        if (access((dir + "/pipewire-0").c_str(), F_OK) == 0) return true;
    }
    std::ifstream cards("/proc/asound/cards");
    std::string line;
    // Without a card, the first line of the kernel's list says "no soundcards".
    if (cards && std::getline(cards, line)) return line.find("no soundcards") == std::string::npos && !line.empty();
    return false;
}

// The first readable font in this order wins. An empty result keeps fluidsynth from being used.
std::string FindSoundFont() {
    static const char* fonts[] = {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                  "/usr/share/soundfonts/default.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    for (const char* f : fonts)
        if (access(f, R_OK) == 0) return f;
    return {};
}

// Runs one player process per pass, with a thread that waits for it. If there is no player or it
// fails, that thread waits out the rest of the file's time, so a pass that is not stopped still
// ends with its notice.
class DesktopBackend : public Backend {
public:
    DesktopBackend(std::vector<std::string> wave, std::vector<std::string> midi)
        : m_wave(std::move(wave)), m_midi(std::move(midi)) {}
    ~DesktopBackend() override { m_table->StopAll(); }

    bool Start(unsigned id, const std::string& path, const FileInfo& info, DoneFn done) override {
        // A copy, since the file's path is appended for this pass only.
        std::vector<std::string> args = info.kind == Kind::Wave ? m_wave : m_midi;
        if (info.kind == Kind::Midi && args.empty()) {
            static std::once_flag once;
            std::call_once(once, [] { Log("no MIDI synthesiser installed; MIDI files play silently"); });
        }
        auto p = m_table->Add(id, std::move(done));
        pid_t pid = 0;
        // With no command pid stays 0, and the thread below goes straight to the silent wait.
        if (!args.empty()) {
            args.push_back(path);
            pid = Spawn(args);
        }
        {
            // The pass is already in the table, so another thread may be reading pid in Stop.
            std::lock_guard<std::mutex> g(p->lock);
            p->pid = pid;
        }
        auto length = SilentLength(info);
        std::thread([table = m_table, id, p, pid, length] {
            auto began = std::chrono::steady_clock::now();
            bool played = false;
            if (pid > 0) {
                int status = 0;
                // A signal can interrupt the wait. Only this thread reaps the child, and a second
                // wait would find nothing.
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                // Death by a signal counts as not played, just like an exit code other than 0.
                played = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                std::lock_guard<std::mutex> g(p->lock);
                // Once reaped, the number may be given to another process, so Stop must no longer
                // signal it.
                p->pid = 0;
            }
            if (!played) {
                // The player could not reach the output: keep the file's time silently, so the
                // caller still sees its pass end.
                if (pid > 0) {
                    static std::once_flag once;
                    std::call_once(once, [] { Log("the audio player failed; sounds continue silently"); });
                }
                // Only the remainder is waited for: a player that fails after 200 ms of a 3000 ms
                // length leaves 2800. If the length is already used up, the pass ends at once.
                auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
                if (spent < length && !p->WaitFor(length - spent)) {
                    // WaitFor was cut short by Stop, so no notice is due.
                    table->Forget(id, p);
                    return;
                }
            }
            // Silent passes report success too; this backend never passes false to done.
            p->Finish(true);
            table->Forget(id, p);
        }).detach();
        return true;
    }
    void Stop(unsigned id) override { m_table->Stop(id); }
    const char* Name() const override { return "desktop"; }

private:
    // Returns 0 when the program cannot be started. args[0] must be a path, as posix_spawn does
    // not search PATH.
    static pid_t Spawn(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which must stay unchanged until posix_spawn
        // returns.
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // posix_spawn returns its error number instead of setting errno, so rc alone tells the
        // outcome.
        int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        return rc == 0 ? pid : 0;
    }

    std::vector<std::string> m_wave;
    std::vector<std::string> m_midi;
    std::shared_ptr<PassTable> m_table = std::make_shared<PassTable>();
};

// Guards g_backend, including its choice on first use, so that callers arriving together get the
// same one.
std::mutex g_backendLock;
std::shared_ptr<Backend> g_backend;

}  // namespace

std::shared_ptr<Backend> MakeSilentBackend() { return std::make_shared<SilentBackend>(); }

std::shared_ptr<Backend> MakeProgramBackend(std::vector<std::string> wave, std::vector<std::string> midi) {
    return std::make_shared<DesktopBackend>(std::move(wave), std::move(midi));
}

std::shared_ptr<Backend> MakeDesktopBackend() {
    if (!HasAudioOutput()) return nullptr;
    std::vector<std::string> wave, midi;
    if (auto p = FindOnPath("pw-play"); !p.empty()) wave = {p};
    else if (auto p = FindOnPath("paplay"); !p.empty()) wave = {p};
    else if (auto p = FindOnPath("aplay"); !p.empty()) wave = {p, "-q"};
    // A wave player is required, while a missing MIDI player only makes MIDI files silent.
    if (wave.empty()) return nullptr;
    if (auto p = FindOnPath("timidity"); !p.empty()) midi = {p, "-idqq"};
    else if (auto p = FindOnPath("fluidsynth"); !p.empty()) {
        // Without a font midi stays empty, which Start treats as no synthesiser.
        if (auto font = FindSoundFont(); !font.empty()) midi = {p, "-ni", "-q", font};
    }
    return std::make_shared<DesktopBackend>(std::move(wave), std::move(midi));
}

void SetBackend(std::shared_ptr<Backend> backend) {
    std::lock_guard<std::mutex> g(g_backendLock);
    // Null makes the next GetBackend choose again. If this drops the last reference to a silent or
    // desktop backend, its passes end without their notices.
    g_backend = std::move(backend);
}

std::shared_ptr<Backend> GetBackend() {
    std::lock_guard<std::mutex> g(g_backendLock);
    if (!g_backend) {
        const char* force = getenv("NKDM_SOUND");
        bool silent = force && strcmp(force, "silent") == 0;
        if (!silent) g_backend = MakeDesktopBackend();
        if (!g_backend) {
            g_backend = MakeSilentBackend();
            Log("no audio output; sounds (WAV and MIDI) play silently");
        }
    }
    // The caller shares ownership, so the backend outlives a SetBackend made while it is in use.
    return g_backend;
}

// ---------------------------------------------------------------- recorder

bool RecordingBackend::Start(unsigned id, const std::string& path, const FileInfo& info, DoneFn done) {
    std::lock_guard<std::mutex> g(m_lock);
    // A refused start leaves no trace in Passes, and its callback is dropped uncalled.
    if (m_failStarts) return false;
    m_passes.push_back(Pass{id, path, info.kind});
    m_running.emplace_back(id, std::move(done));
    return true;
}

void RecordingBackend::Stop(unsigned id) {
    std::lock_guard<std::mutex> g(m_lock);
    for (auto it = m_running.begin(); it != m_running.end();) {
        // Erasing the entry destroys its callback, so a later Finish cannot reach it.
        if (it->first == id) it = m_running.erase(it);
        else ++it;
    }
    // Passes that have already ended keep their record and are not marked as stopped.
    for (auto& p : m_passes)
        if (p.id == id && !p.ended) p.stopped = true;
}

bool RecordingBackend::Finish(bool ok) {
    DoneFn done;
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_running.empty()) return false;
        unsigned id = m_running.back().first;
        done = std::move(m_running.back().second);
        m_running.pop_back();
        // Searched from the newest, since an id can occur in several recorded passes.
        for (auto it = m_passes.rbegin(); it != m_passes.rend(); ++it)
            if (it->id == id && !it->ended && !it->stopped) {
                it->ended = true;
                break;
            }
    }
    // Called without the lock, so the callback may start or stop passes on this recorder, as a
    // looping sound does.
    if (done) done(ok);
    return true;
}

void RecordingBackend::FailStarts(bool fail) {
    std::lock_guard<std::mutex> g(m_lock);
    m_failStarts = fail;
}

std::vector<RecordingBackend::Pass> RecordingBackend::Passes() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_passes;
}

// Counts callbacks still waiting for Finish or Stop, not the passes recorded.
size_t RecordingBackend::RunningCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_running.size();
}

}  // namespace snd
