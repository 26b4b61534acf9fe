/*
 * Plays one sound at a time through an MCI device whose id is kept in m_wDeviceID, with 0 for
 * none. Start returns while the sound plays, and MM_MCINOTIFY later reaches the owner window. The
 * id stays set after the sound has ended, so the owner has to test the notice with IsEndNotice and
 * then call Stop.
 */
#include "set/SoundPreview.h"

#include "util/WaveMidi.h"

BOOL CSoundPreview::Start(HWND owner, const CString& path)
{
    Stop();
    LPCTSTR type = CWaveMidi::DeviceTypeOf(path);
    if (type == nullptr)
        return FALSE;
    MCI_OPEN_PARMS open{};
    open.lpstrDeviceType = type;
    open.lpstrElementName = path;
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)) != 0)
        return FALSE;
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(owner);
    if (mciSendCommand(open.wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)) != 0) {
        // The id is not in m_wDeviceID yet, so Stop could not close this device later.
        mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0);
        return FALSE;
    }
    m_wDeviceID = open.wDeviceID;
    return TRUE;
}

void CSoundPreview::Stop()
{
    if (m_wDeviceID == 0)
        return;
    const MCIDEVICEID id = m_wDeviceID;
    // Cleared before the close, so that a notice caused by closing no longer matches in
    // IsEndNotice.
    m_wDeviceID = 0;
    mciSendCommand(id, MCI_CLOSE, 0, 0);
}

BOOL CSoundPreview::IsEndNotice(WPARAM flags, LPARAM deviceId) const
{
    if (m_wDeviceID == 0 || static_cast<MCIDEVICEID>(deviceId) != m_wDeviceID)
        return FALSE;
    // Aborted and superseded playback also send notices; those give FALSE.
    return flags == MCI_NOTIFY_SUCCESSFUL || flags == MCI_NOTIFY_FAILURE;
}
