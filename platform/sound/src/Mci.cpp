// Media control devices over the sound backends.
#include "sound/mci.h"

#include <atomic>
#include <cstdio>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <win/cstring.h>
#include <win/message.h>

#include "sound/backend.h"

namespace {

// Carries out MCI commands for wave and MIDI files, and PlaySound, on top of a sound backend.
// mciSendCommand dispatches to handlers that work on a map of open devices guarded by g_lock. A
// play that makes sound is a numbered backend pass; its callback leads to PassDone, which ignores
// a number the device no longer holds. Handlers change state and collect notices and stops under
// the lock, then call the backend and post messages after releasing it. PlaySound tracks one pass
// of its own under a separate lock but draws numbers from the same counter.
struct Device {
    snd::Kind kind;
    std::string path;
    snd::FileInfo info;
    unsigned pass = 0;       // running backend pass, 0 = none
    HWND notify = nullptr;   // callback of the running pass when it asked for notice
    bool atEnd = false;      // the last pass reached the end; a play without seek ends at once
};

struct Notice {
    HWND wnd;
    WPARAM flags;
    MCIDEVICEID id;
};

// Guards g_devices, the Device entries in it and g_nextId. It is not recursive, so nothing that
// may call back into PassDone runs while it is held.
std::mutex g_lock;
std::map<MCIDEVICEID, Device> g_devices;
MCIDEVICEID g_nextId = 1;
// Shared by Play and PlaySound so that their passes get different numbers in the backend; atomic
// because PlaySound draws from it without g_lock.
std::atomic<unsigned> g_nextPass{1};

// Posts instead of sending, so the thread that ended a pass does not wait for the window to handle
// the message.
void Deliver(const std::vector<Notice>& notices) {
    for (auto& n : notices)
        if (n.wnd) PostMessage(n.wnd, MM_MCINOTIFY, n.flags, static_cast<LPARAM>(n.id));
}

// Folds case so that "WaveAudio" matches the lower-case names Open compares with.
std::wstring Lower(LPCTSTR s) {
    std::wstring out = s ? s : L"";
    for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

// Ends the running pass of a device (g_lock held); the pass is stopped by the caller after the
// lock is released, so that a backend finishing at the same moment cannot deadlock with us.
void EndPass(MCIDEVICEID id, Device& d, WPARAM why, std::vector<Notice>& notices, std::vector<unsigned>& stops) {
    if (d.pass == 0) return;
    stops.push_back(d.pass);
    if (d.notify) notices.push_back({d.notify, why, id});
    d.pass = 0;
    d.notify = nullptr;
}

void StopPasses(const std::vector<unsigned>& stops) {
    if (stops.empty()) return;
    auto backend = snd::GetBackend();
    for (unsigned p : stops) backend->Stop(p);
}

// Called by the backend when a pass ends.
void PassDone(MCIDEVICEID id, unsigned pass, bool ok) {
    std::vector<Notice> notices;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_devices.find(id);
        // If pass 7 was superseded by pass 8, a late callback for 7 finds 8 here and leaves the
        // new pass and its notice alone.
        if (it == g_devices.end() || it->second.pass != pass) return;   // stopped or replaced
        Device& d = it->second;
        d.pass = 0;
        // After a failure the device does not count as being at the end, so the next play starts a
        // new pass.
        d.atEnd = ok;
        if (d.notify) notices.push_back({d.notify, static_cast<WPARAM>(ok ? MCI_NOTIFY_SUCCESSFUL : MCI_NOTIFY_FAILURE), id});
        d.notify = nullptr;
    }
    Deliver(notices);
}

MCIERROR Open(DWORD_PTR flags, MCI_OPEN_PARMS* p) {
    if (!p) return MCIERR_MISSING_PARAMETER;
    if (!(flags & MCI_OPEN_TYPE) || !(flags & MCI_OPEN_ELEMENT) || !p->lpstrElementName) return MCIERR_MISSING_PARAMETER;
    std::wstring type = Lower(p->lpstrDeviceType);
    snd::Kind kind;
    if (type == L"waveaudio") kind = snd::Kind::Wave;
    else if (type == L"sequencer") kind = snd::Kind::Midi;
    else return MCIERR_INVALID_DEVICE_NAME;
    Device d{kind, nkdm::WideToUtf8(p->lpstrElementName), {}};
    // The file is read before g_lock is taken, so a slow disk does not hold up commands to other
    // devices.
    if (!snd::ReadFileInfo(d.path, kind, &d.info)) {
        // This open only picks the error code: a file that opens but could not be parsed is
        // invalid, otherwise it is reported as not found.
        FILE* f = fopen(d.path.c_str(), "rb");
        if (!f) return MCIERR_FILE_NOT_FOUND;
        fclose(f);
        return MCIERR_INVALID_FILE;
    }
    std::lock_guard<std::mutex> g(g_lock);
    MCIDEVICEID id = g_nextId++;
    g_devices[id] = std::move(d);
    p->wDeviceID = id;
    return 0;
}

MCIERROR Play(MCIDEVICEID id, DWORD_PTR flags, MCI_PLAY_PARMS* p) {
    if (flags & MCI_WAIT) return MCIERR_UNSUPPORTED_FUNCTION;   // only notified plays
    if ((flags & (MCI_FROM | MCI_TO)) && !p) return MCIERR_MISSING_PARAMETER;
    // Playing can begin only at position 0; any other start is refused before the running pass is
    // touched.
    if ((flags & MCI_FROM) && p->dwFrom != 0) return MCIERR_UNSUPPORTED_FUNCTION;
    if ((flags & MCI_TO) && p->dwTo != 0) return MCIERR_UNSUPPORTED_FUNCTION;
    HWND notify = (flags & MCI_NOTIFY) && p ? reinterpret_cast<HWND>(p->dwCallback) : nullptr;
    std::vector<Notice> notices;
    std::vector<unsigned> stops;
    unsigned pass = 0;
    std::string path;
    snd::FileInfo info;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_devices.find(id);
        if (it == g_devices.end()) return MCIERR_INVALID_DEVICE_ID;
        Device& d = it->second;
        // A new play replaces the running one, whose window is told SUPERSEDED.
        EndPass(id, d, MCI_NOTIFY_SUPERSEDED, notices, stops);
        // MCI_FROM, already known to be 0, rewinds the device. Without it a device at its end
        // stays there.
        if ((flags & MCI_FROM)) d.atEnd = false;
        if (d.atEnd) {
            // Already at the end of the file: nothing to play.
            if (notify) notices.push_back({notify, MCI_NOTIFY_SUCCESSFUL, id});
        } else {
            // The number is stored before Start is called, because the callback may come before
            // Start returns and PassDone would drop a pass it cannot find.
            pass = g_nextPass++;
            d.pass = pass;
            d.notify = notify;
            // Copied out because another thread may close the device once the lock is released.
            path = d.path;
            info = d.info;
        }
    }
    // The old pass is stopped before the new one starts.
    StopPasses(stops);
    Deliver(notices);
    if (pass == 0) return 0;
    bool started = snd::GetBackend()->Start(pass, path, info, [id, pass](bool ok) { PassDone(id, pass, ok); });
    if (!started) {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_devices.find(id);
        // Another thread may have closed the device or begun a newer pass meanwhile; only our own
        // pass is cleared. The caller gets the error code and no notice.
        if (it != g_devices.end() && it->second.pass == pass) {
            it->second.pass = 0;
            it->second.notify = nullptr;
        }
        return MCIERR_DEVICE_NOT_READY;
    }
    return 0;
}

MCIERROR Status(MCIDEVICEID id, DWORD_PTR flags, MCI_STATUS_PARMS* p) {
    if (!p || !(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_devices.find(id);
    if (it == g_devices.end()) return MCIERR_INVALID_DEVICE_ID;
    const Device& d = it->second;
    switch (p->dwItem) {
    case MCI_DEVICE_STATUS_4003:
        p->dwReturn = d.kind == snd::Kind::Wave ? d.info.sampleRate : 0;   // sequencer: port 0
        return 0;
    case MCI_STATUS_LENGTH:
        p->dwReturn = d.info.durationMs;
        return 0;
    case MCI_STATUS_MODE:
        // The mode is derived from the pass number, so it turns to stop as soon as PassDone or
        // EndPass clears it.
        p->dwReturn = d.pass ? MCI_MODE_PLAY : MCI_MODE_STOP;
        return 0;
    case MCI_STATUS_READY:
        p->dwReturn = TRUE;
        return 0;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

// Seek, stop and close end a running pass with ABORTED.
MCIERROR EndCommand(MCIDEVICEID id, UINT msg, DWORD_PTR flags, DWORD_PTR parms) {
    std::vector<Notice> notices;
    std::vector<unsigned> stops;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_devices.find(id);
        if (it == g_devices.end()) return MCIERR_INVALID_DEVICE_ID;
        Device& d = it->second;
        if (msg == MCI_SEEK) {
            // Without a start or end flag, only a seek to position 0 is accepted. This is checked
            // before EndPass, so a refused seek leaves the sound playing.
            if (!(flags & (MCI_SEEK_TO_START | MCI_SEEK_TO_END))) {
                auto* p = reinterpret_cast<MCI_SEEK_PARMS*>(parms);
                if (!p || !(flags & MCI_TO) || p->dwTo != 0) return MCIERR_UNSUPPORTED_FUNCTION;
            }
        }
        EndPass(id, d, MCI_NOTIFY_ABORTED, notices, stops);
        // After a seek to the end, a play without MCI_FROM finishes at once; other seeks rewind.
        // Stop leaves the flag as it was.
        if (msg == MCI_SEEK) d.atEnd = (flags & MCI_SEEK_TO_END) != 0;
        // Erasing comes last because d refers into the map entry.
        if (msg == MCI_CLOSE) g_devices.erase(it);
    }
    StopPasses(stops);
    Deliver(notices);
    return 0;
}

}  // namespace

MCIERROR mciSendCommand(MCIDEVICEID id, UINT msg, DWORD_PTR flags, DWORD_PTR parms) {
    MCIERROR rc;
    switch (msg) {
    case MCI_OPEN:
        rc = Open(flags, reinterpret_cast<MCI_OPEN_PARMS*>(parms));
        // The caller has no id before an open, so the notice below must carry the new one.
        if (rc == 0) id = reinterpret_cast<MCI_OPEN_PARMS*>(parms)->wDeviceID;
        break;
    case MCI_PLAY:
        // A play's notice comes at its end, not now.
        return Play(id, flags, reinterpret_cast<MCI_PLAY_PARMS*>(parms));
    case MCI_STATUS:
        rc = Status(id, flags, reinterpret_cast<MCI_STATUS_PARMS*>(parms));
        break;
    case MCI_SEEK:
    case MCI_STOP:
    case MCI_CLOSE:
        rc = EndCommand(id, msg, flags, parms);
        break;
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
    // Other commands asked to notify do so when they are done, which is now.
    if (rc == 0 && (flags & MCI_NOTIFY) && parms) {
        // MCI parameter blocks begin with dwCallback, so the generic layout fits whichever command
        // was sent.
        HWND wnd = reinterpret_cast<HWND>(reinterpret_cast<MCI_GENERIC_PARMS*>(parms)->dwCallback);
        if (wnd) PostMessage(wnd, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id));
    }
    return rc;
}

namespace {
std::mutex g_soundLock;
unsigned g_soundPass = 0;   // the running pass of PlaySound, 0 = none
}  // namespace

BOOL PlaySound(LPCTSTR sound, HMODULE, DWORD flags) {
    unsigned previous = 0;
    {
        std::lock_guard<std::mutex> g(g_soundLock);
        previous = g_soundPass;
        g_soundPass = 0;
    }
    // Stopped outside g_soundLock, since the completion callback takes the same lock. This happens
    // even when the new request is then refused, and a null sound does nothing more.
    if (previous != 0) snd::GetBackend()->Stop(previous);
    if (!sound) return TRUE;
    if ((flags & SND_FILENAME) == 0 || (flags & SND_ASYNC) == 0) return FALSE;
    const std::string path = nkdm::WideToUtf8(sound);
    snd::FileInfo info;
    if (!snd::ReadFileInfo(path, snd::Kind::Wave, &info)) return FALSE;
    const unsigned pass = g_nextPass++;
    {
        std::lock_guard<std::mutex> g(g_soundLock);
        // Recorded before Start, so that a sound ending at once can still clear it.
        g_soundPass = pass;
    }
    const bool started = snd::GetBackend()->Start(pass, path, info, [pass](bool) {
        std::lock_guard<std::mutex> g(g_soundLock);
        // A late callback of an earlier sound must not clear the number of the one that replaced
        // it.
        if (g_soundPass == pass) g_soundPass = 0;
    });
    if (!started) {
        std::lock_guard<std::mutex> g(g_soundLock);
        if (g_soundPass == pass) g_soundPass = 0;
        return FALSE;
    }
    return TRUE;
}
