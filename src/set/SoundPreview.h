// One sound file played once through the media control interface, with the end of playback
// noticed to a window (MM_MCINOTIFY). Used by the alert pages to let the user hear a tone.
#pragma once

#include <win/win.h>
#include <sound/mci.h>

class CSoundPreview {
public:
    CSoundPreview() = default;
    CSoundPreview(const CSoundPreview&) = delete;
    CSoundPreview& operator=(const CSoundPreview&) = delete;
    ~CSoundPreview() { Stop(); }

    // Opens the file and starts it; the notice goes to owner. FALSE when the file cannot be
    // opened or played (nothing stays open then).
    BOOL Start(HWND owner, const CString& path);
    // Closes the device; nothing happens when none is open.
    void Stop();
    BOOL IsPlaying() const { return m_wDeviceID != 0; }
    // TRUE when a notice (wParam, lParam of MM_MCINOTIFY) says this preview came to its end:
    // played through or failed. Notices of a closed preview or of our own stop do not count.
    BOOL IsEndNotice(WPARAM flags, LPARAM deviceId) const;

private:
    MCIDEVICEID m_wDeviceID = 0;
};
