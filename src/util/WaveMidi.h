// Plays one WAV or MIDI file, once or over and over, through the media control interface. The
// end of playback arrives as a notice to the player's own hidden window, made for each playback
// and closed when it ends.
#pragma once

#include <win/win.h>
#include <sound/mci.h>

class CWaveMidi {
public:
    CWaveMidi();
    CWaveMidi(const CWaveMidi&) = delete;
    CWaveMidi& operator=(const CWaveMidi&) = delete;
    virtual ~CWaveMidi();

    BOOL Play(LPCTSTR path);
    BOOL PlayLoop(LPCTSTR path);
    void Stop();
    BOOL IsPlaying() const { return m_bPlaying; }

    // The window of the running or closing playback; NULL when idle.
    HWND GetSafeHwnd() const { return m_hWnd; }

    // End of a playback (MM_MCINOTIFY): loops again, or closes the device and the window. A
    // playback that failed or was cut off ends too, so the next sound is not refused.
    LRESULT OnMciNotify(WPARAM flags, LPARAM deviceId);

    // The device type for a file name: "sequencer", "waveaudio", or NULL for other files.
    static LPCTSTR DeviceTypeOf(const CString& path);

private:
    BOOL PlayFile(LPCTSTR path);
    BOOL CreatePlayerWindow();
    void CloseDevice();
    void CloseWindow();
    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd;
    MCIDEVICEID m_wDeviceID;
    MCI_OPEN_PARMS m_openParms;
    MCI_PLAY_PARMS m_playParms;
    MCI_STATUS_PARMS m_statusParms;
    CString m_strFileName;
    BOOL m_bPlaying;
    BOOL m_bLoop;
};
