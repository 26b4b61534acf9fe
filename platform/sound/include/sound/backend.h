// Audio output behind the media control layer: one pass through one file at a time per device.
// The real output plays through a player program of the desktop when the machine has an audio
// output, the silent one keeps the file's duration without a sound, and the recording one lets
// tests see and end every pass.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace snd {

enum class Kind { Wave, Midi };

// What a sound file holds, read from its header.
struct FileInfo {
    Kind kind = Kind::Wave;
    unsigned sampleRate = 0;     // wave files
    unsigned channels = 0;
    unsigned bitsPerSample = 0;
    unsigned durationMs = 0;     // best estimate; 0 when unknown
};

// Reads the header of a WAV ("RIFF"/"WAVE" with "fmt " and "data") or standard MIDI ("MThd")
// file. FALSE when the file cannot be read or is not of the kind.
bool ReadFileInfo(const std::string& path, Kind kind, FileInfo* info);

// Called once when a pass ends: ok = played to its end, !ok = it failed on the way.
using DoneFn = std::function<void(bool ok)>;

class Backend {
public:
    virtual ~Backend() = default;
    // Starts one pass. FALSE when it cannot start; otherwise done runs exactly once, on any
    // thread, unless Stop(id) was called first: after Stop returns, done never runs.
    virtual bool Start(unsigned id, const std::string& path, const FileInfo& info, DoneFn done) = 0;
    virtual void Stop(unsigned id) = 0;
    virtual const char* Name() const = 0;
};

// The backend used by new passes. Without a call, the first use picks the real output when the
// machine has one (NKDM_SOUND=silent forces the silent one) and the silent one otherwise.
void SetBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> GetBackend();

std::shared_ptr<Backend> MakeSilentBackend();
// The desktop's player programs; null when none is installed or there is no audio output.
std::shared_ptr<Backend> MakeDesktopBackend();
// Player programs given by full path and leading arguments (the file is appended); an empty
// MIDI command makes MIDI silent. A player that fails keeps the file's time silently.
std::shared_ptr<Backend> MakeProgramBackend(std::vector<std::string> wave, std::vector<std::string> midi);

// Where the layer reports what a user might miss (a MIDI file that cannot be heard).
// Default: standard error.
void SetLogHook(void (*hook)(const char* text));
void Log(const char* text);

// Keeps every pass for tests; a pass ends only when the test says so.
class RecordingBackend : public Backend {
public:
    struct Pass {
        unsigned id;
        std::string path;
        Kind kind;
        bool stopped = false;
        bool ended = false;
    };

    bool Start(unsigned id, const std::string& path, const FileInfo& info, DoneFn done) override;
    void Stop(unsigned id) override;
    const char* Name() const override { return "recording"; }

    // Ends the newest running pass as its player would: ok or failed. FALSE when none runs.
    bool Finish(bool ok = true);
    // Makes the next Start calls fail.
    void FailStarts(bool fail);

    std::vector<Pass> Passes() const;
    size_t RunningCount() const;

private:
    mutable std::mutex m_lock;
    std::vector<Pass> m_passes;
    std::vector<std::pair<unsigned, DoneFn>> m_running;
    bool m_failStarts = false;
};

}  // namespace snd
