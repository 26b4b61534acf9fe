/*
 * Checks the ringtone player, the media control calls, PlaySound and the sound outputs below them.
 * In most tests a recording backend takes the place of the audio output: it notes each pass and
 * lets it run until the test calls Finish or something stops it. The player learns of the end
 * through its window's messages, so a test calls Finish, then Pump, and only then looks at the
 * player's state. The backend is set globally, so each test that installs one removes it again.
 * The last tests run real player programs or a silent output and wait for them with a time limit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>

#include <sound/backend.h>
#include <sound/mci.h>

#include "TempDir.h"
#include "util/WaveMidi.h"

namespace {

// A mono 8-bit wave of the given samples at 8000 Hz.
std::string Wave(unsigned samples) {
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // The RIFF size leaves out its own first 8 bytes: the 44 bytes of header less 8 give 36, so
    // 800 samples give 836. The fill byte 0x80 is the middle of unsigned 8-bit sound, which is
    // silence.
    std::string s = "RIFF" + le32(36 + samples) + "WAVE";
    s += "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8);
    s += "data" + le32(samples) + std::string(samples, char(0x80));
    return s;
}

// The lengths are given because the data holds zero bytes; without them each string would end at
// the first one.
const std::string kMidi = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + std::string("MTrk\0\0\0\4\0\xff\x2f\0", 12);

void Pump() {
    // Repeats until nothing is drained, since handling one message may queue another.
    while (DrainThreadQueue(0, nullptr, nullptr, nullptr, nullptr) > 0) {
    }
}

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        m_rec = std::make_shared<snd::RecordingBackend>();
        snd::SetBackend(m_rec);
        m_dir.Write("ring.wav", Wave(800));
        m_dir.Write("tone.MIDI", kMidi);
        m_dir.Write("notes.mid", kMidi);
        m_dir.Write("bad.wav", "not a wave file at all");
    }
    void TearDown() override { snd::SetBackend(nullptr); }
    CString File(const char* name) const { return m_dir.WFile(name); }
    // Both must hold: right after Stop the player no longer plays but can still have its window
    // until the queue is pumped.
    bool Idle(const CWaveMidi& p) const { return !p.IsPlaying() && p.GetSafeHwnd() == nullptr; }

    TempDir m_dir;
    std::shared_ptr<snd::RecordingBackend> m_rec;
};

struct EndingCase {
    const char* name;
    const wchar_t* type;   // nullptr: refused
};

// gtest prints the parameter with this when a case fails.
std::ostream& operator<<(std::ostream& os, const EndingCase& c) { return os << "'" << c.name << "'"; }

class Endings : public ::testing::TestWithParam<EndingCase> {};

// The match ignores case. Endings other than wave and MIDI, a missing ending and an empty name
// give a null pointer.
TEST_P(Endings, DeviceTypeByFileEnding) {
    LPCTSTR type = CWaveMidi::DeviceTypeOf(CString(GetParam().name));
    if (!GetParam().type) {
        EXPECT_EQ(type, nullptr);
    } else {
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type, GetParam().type);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Endings,
                         ::testing::Values(EndingCase{"a.mid", L"sequencer"}, EndingCase{"A.MIDI", L"sequencer"},
                                           EndingCase{"ring.WAV", L"waveaudio"}, EndingCase{"x.mp3", nullptr},
                                           EndingCase{"noending", nullptr}, EndingCase{"", nullptr}));

TEST_F(Player, OtherEndingRefusedWithoutWindow) {
    // The file exists, so the refusal can only come from its ending.
    m_dir.Write("song.mp3", "ID3");
    CWaveMidi p;
    EXPECT_FALSE(p.Play(File("song.mp3")));
    EXPECT_EQ(p.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(m_rec->Passes().empty());
}

TEST_F(Player, PlaysOnceThenGoesIdle) {
    CWaveMidi p;
    ASSERT_TRUE(p.Play(File("ring.wav")));
    EXPECT_TRUE(p.IsPlaying());
    ASSERT_EQ(m_rec->Passes().size(), 1u);
    EXPECT_EQ(m_rec->Passes()[0].kind, snd::Kind::Wave);
    ASSERT_TRUE(m_rec->Finish(true));
    Pump();
    EXPECT_TRUE(Idle(p));
    // Still one pass after the end notice: a plain Play must not start over.
    EXPECT_EQ(m_rec->Passes().size(), 1u);
    EXPECT_TRUE(p.Play(File("ring.wav")));   // the next alert sounds
}

TEST_F(Player, MidiGoesToTheSequencer) {
    CWaveMidi p;
    ASSERT_TRUE(p.Play(File("tone.MIDI")));
    ASSERT_EQ(m_rec->Passes().size(), 1u);
    EXPECT_EQ(m_rec->Passes()[0].kind, snd::Kind::Midi);
}

// The refused call must leave the running pass alone: nothing new reaches the backend and the
// first pass is not stopped.
TEST_F(Player, SecondPlayRefusedWhileFirstContinues) {
    CWaveMidi p;
    ASSERT_TRUE(p.Play(File("ring.wav")));
    EXPECT_FALSE(p.Play(File("notes.mid")));
    EXPECT_TRUE(p.IsPlaying());
    ASSERT_EQ(m_rec->Passes().size(), 1u);
    EXPECT_FALSE(m_rec->Passes()[0].stopped);
    EXPECT_EQ(m_rec->RunningCount(), 1u);
}

// The first pass and three repeats make four. Each repeat starts only when the end notice of the
// pass before it is handled, hence the Pump in the loop.
TEST_F(Player, LoopRepeatsUntilStop) {
    CWaveMidi p;
    ASSERT_TRUE(p.PlayLoop(File("ring.wav")));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_rec->Finish(true));
        Pump();
        EXPECT_TRUE(p.IsPlaying());
    }
    EXPECT_EQ(m_rec->Passes().size(), 4u);
    p.Stop();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_TRUE(m_rec->Passes().back().stopped);
    EXPECT_EQ(m_rec->RunningCount(), 0u);
    Pump();
    EXPECT_TRUE(Idle(p));
}

// Stop leaves the old window and its close message in the queue. The next play destroys that
// window at once and starts anew, and the late close must not end the new sound.
TEST_F(Player, PlayRightAfterStopStartsAtOnce) {
    CWaveMidi p;
    ASSERT_TRUE(p.PlayLoop(File("ring.wav")));
    const HWND stopped = p.GetSafeHwnd();
    p.Stop();
    ASSERT_TRUE(p.PlayLoop(File("ring.wav")));
    EXPECT_FALSE(::IsWindow(stopped));
    Pump();   // the first player's close finds nothing to close
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_EQ(m_rec->RunningCount(), 1u);
    ASSERT_TRUE(m_rec->Finish(true));
    Pump();
    EXPECT_TRUE(p.IsPlaying());   // still looping
    p.Stop();
    Pump();
    EXPECT_TRUE(Idle(p));
}

// Both names have an accepted ending, so the failure comes at opening the file. No pass may reach
// the backend, and the player must not stay busy.
TEST_F(Player, MissingOrBrokenFileFailsAtOpenAndLeavesIdle) {
    for (const char* name : {"missing.wav", "bad.wav"}) {
        CWaveMidi p;
        EXPECT_FALSE(p.Play(File(name))) << name;
        Pump();
        EXPECT_TRUE(Idle(p)) << name;
    }
    EXPECT_TRUE(m_rec->Passes().empty());
}

// A pass that ends in failure is not repeated, even in a loop, and the player can be used again
// right away.
TEST_F(Player, FailedPlaybackLeavesIdle) {
    for (bool loop : {false, true}) {
        CWaveMidi p;
        ASSERT_TRUE(loop ? p.PlayLoop(File("ring.wav")) : p.Play(File("ring.wav")));
        ASSERT_TRUE(m_rec->Finish(false));
        Pump();
        EXPECT_TRUE(Idle(p)) << "loop " << loop;
        EXPECT_TRUE(p.Play(File("ring.wav")));
        p.Stop();
        Pump();
    }
}

TEST_F(Player, OutputThatCannotStartFailsThePlay) {
    m_rec->FailStarts(true);
    CWaveMidi p;
    EXPECT_FALSE(p.Play(File("ring.wav")));
    Pump();
    EXPECT_TRUE(Idle(p));
}

TEST_F(Player, DestroyedWhilePlayingStopsTheOutput) {
    {
        CWaveMidi p;
        ASSERT_TRUE(p.PlayLoop(File("ring.wav")));
    }
    EXPECT_EQ(m_rec->RunningCount(), 0u);
    Pump();
}

// The media control layer on its own.
TEST_F(Player, DeviceReportsFileAndEndsWithNotice) {
    snd::FileInfo info;
    ASSERT_TRUE(snd::ReadFileInfo(m_dir.File("ring.wav"), snd::Kind::Wave, &info));
    EXPECT_EQ(info.sampleRate, 8000u);
    // 800 samples at 8000 a second last 100 ms.
    EXPECT_EQ(info.durationMs, 100u);
    EXPECT_FALSE(snd::ReadFileInfo(m_dir.File("notes.mid"), snd::Kind::Wave, &info));
    EXPECT_TRUE(snd::ReadFileInfo(m_dir.File("notes.mid"), snd::Kind::Midi, &info));

    // The open block holds only a pointer to the characters, so the string must live as long as
    // the block is used.
    CString path = File("ring.wav");
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = _T("waveaudio");
    open.lpstrElementName = path;
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)), 0u);
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_DEVICE_STATUS_4003;
    ASSERT_EQ(mciSendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)), 0u);
    EXPECT_EQ(status.dwReturn, 8000u);
    EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0), 0u);
    // The first close ends the id, so a second one with the same id is an error.
    EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));

    CString missing = File("missing.wav");
    open.lpstrElementName = missing;
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)),
              static_cast<MCIERROR>(MCIERR_FILE_NOT_FOUND));
    // The good path is put back so that the error can come only from the device type.
    open.lpstrElementName = path;
    open.lpstrDeviceType = _T("cdaudio");
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)),
              static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_NAME));
}

// Without an audio output the sound is silent but still ends with its notice.
TEST(SilentOutput, PassEndsWithSuccessNotice) {
    TempDir dir;
    dir.Write("short.wav", Wave(800));
    snd::SetBackend(snd::MakeSilentBackend());
    CWaveMidi p;
    ASSERT_TRUE(p.Play(dir.WFile("short.wav")));
    // At most 200 waits of 50 ms, about 10 s, for a sound of 100 ms. The wait returns early when a
    // message comes.
    for (int i = 0; i < 200 && p.IsPlaying(); ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    EXPECT_FALSE(p.IsPlaying());
    Pump();
    EXPECT_EQ(p.GetSafeHwnd(), nullptr);
    snd::SetBackend(nullptr);
}

}  // namespace

namespace {

// A backend pass as the player sees it: the test waits (bounded) for its end.
struct PassResult {
    std::mutex lock;
    std::condition_variable cv;
    int calls = 0;
    bool ok = false;
    bool Wait() {
        std::unique_lock<std::mutex> g(lock);
        // The condition is tested before waiting, so an end that came before the call is not
        // missed. False means that 10 s went by without one.
        return cv.wait_for(g, std::chrono::seconds(10), [this] { return calls > 0; });
    }
    snd::DoneFn Fn() {
        return [this](bool r) {
            std::lock_guard<std::mutex> g(lock);
            ++calls;
            ok = r;
            cv.notify_all();
        };
    }
};

TEST(PlayerPrograms, PassEndsWhetherThePlayerWorksOrNot) {
    TempDir dir;
    dir.Write("short.wav", Wave(400));
    snd::FileInfo info;
    ASSERT_TRUE(snd::ReadFileInfo(dir.File("short.wav"), snd::Kind::Wave, &info));
    for (const char* player : {"/bin/true", "/bin/false", "/nonexistent/player"}) {
        auto backend = snd::MakeProgramBackend({player}, {});
        PassResult r;
        ASSERT_TRUE(backend->Start(1, dir.File("short.wav"), info, r.Fn())) << player;
        ASSERT_TRUE(r.Wait()) << player;
        EXPECT_TRUE(r.ok) << player;   // a failing output is kept silent, not reported as a broken file
        EXPECT_EQ(r.calls, 1) << player;
    }
}

TEST(PlayerPrograms, StoppedPassGivesNoNotice) {
    TempDir dir;
    dir.Write("short.wav", Wave(400));
    snd::FileInfo info;
    ASSERT_TRUE(snd::ReadFileInfo(dir.File("short.wav"), snd::Kind::Wave, &info));
    // The long sleep makes sure that the pass cannot end by itself before Stop. With exec the
    // sleep takes the shell's place, so there is a single process to end, and the last "sh" is
    // only the script's $0.
    auto backend = snd::MakeProgramBackend({"/bin/sh", "-c", "exec sleep 30", "sh"}, {});
    PassResult r;
    ASSERT_TRUE(backend->Start(7, dir.File("short.wav"), info, r.Fn()));
    backend->Stop(7);
    // The backend is destroyed before the count is read, so a notice given while it shuts down
    // would be caught as well.
    backend.reset();
    std::lock_guard<std::mutex> g(r.lock);
    EXPECT_EQ(r.calls, 0);
}

TEST_F(Player, PlaySoundEndsTheToneBeforeAndRefusesWhatIsNoWave) {
    ASSERT_TRUE(PlaySound(File("ring.wav"), nullptr, SND_FILENAME | SND_ASYNC));
    ASSERT_TRUE(PlaySound(File("ring.wav"), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT));
    auto passes = m_rec->Passes();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_TRUE(passes[0].stopped) << "a new tone cuts the one still playing";
    EXPECT_FALSE(passes[1].stopped);
    EXPECT_FALSE(PlaySound(File("bad.wav"), nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_FALSE(PlaySound(File("notes.mid"), nullptr, SND_FILENAME | SND_ASYNC));
    // Read again from the backend, because passes is a copy taken before the two refused calls.
    EXPECT_TRUE(m_rec->Passes()[1].stopped) << "the refused sound still ended the one before";
    ASSERT_TRUE(PlaySound(File("ring.wav"), nullptr, SND_FILENAME | SND_ASYNC));
    // A null name starts nothing and ends the tone that is playing.
    EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
    EXPECT_EQ(m_rec->RunningCount(), 0u);
    EXPECT_FALSE(PlaySound(File("ring.wav"), nullptr, SND_FILENAME)) << "only asynchronous playback";
}

}  // namespace
