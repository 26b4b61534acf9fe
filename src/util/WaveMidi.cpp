/*
 * Plays one sound file at a time through MCI and learns of its end by a message to a hidden
 * window. Play and PlayLoop store the file name and the loop flag, then PlayFile makes the window,
 * opens the device and starts it. The end notice reaches WindowProc, which finds the object
 * through the window and calls OnMciNotify to repeat or close. m_bPlaying is TRUE only while a
 * started playback has not been ended, and it guards both Stop and late notices.
 */
#include "util/WaveMidi.h"

CWaveMidi::CWaveMidi() : m_hWnd(nullptr), m_wDeviceID(0), m_bPlaying(FALSE), m_bLoop(FALSE) {
    ZeroMemory(&m_openParms, sizeof m_openParms);
    ZeroMemory(&m_playParms, sizeof m_playParms);
    ZeroMemory(&m_statusParms, sizeof m_statusParms);
}

CWaveMidi::~CWaveMidi() {
    if (m_bPlaying) CloseDevice();
    m_bPlaying = FALSE;
    // The window's procedure points back at this object: take it down with it.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowObject(m_hWnd, nullptr);
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

BOOL CWaveMidi::Play(LPCTSTR path) {
    m_strFileName = path;
    m_bLoop = FALSE;
    return PlayFile(path);
}

BOOL CWaveMidi::PlayLoop(LPCTSTR path) {
    m_strFileName = path;
    m_bLoop = TRUE;
    return PlayFile(path);
}

void CWaveMidi::Stop() {
    if (!m_bPlaying) return;
    CloseDevice();
    m_bPlaying = FALSE;
    CloseWindow();
}

LPCTSTR CWaveMidi::DeviceTypeOf(const CString& path) {
    CString name = path;
    name.MakeLower();
    // Only the ending is compared, in lower case, so SONG.MID is a sequencer file.
    if (name.Right(3) == _T("mid") || name.Right(4) == _T("midi")) return _T("sequencer");
    if (name.Right(3) == _T("wav")) return _T("waveaudio");
    return nullptr;
}

BOOL CWaveMidi::PlayFile(LPCTSTR path) {
    LPCTSTR type = DeviceTypeOf(CString(path));
    if (!type) return FALSE;
    if (m_bPlaying) return FALSE;
    // A player stopped a moment ago still waits for its posted close: it goes now, so a new
    // call's ring right after the last one ended is not refused.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowObject(m_hWnd, nullptr);
        ::DestroyWindow(m_hWnd);
    }
    // The detached window can no longer clear this through WindowProc, so it is done here.
    m_hWnd = nullptr;
    if (!CreatePlayerWindow()) return FALSE;

    ZeroMemory(&m_openParms, sizeof m_openParms);
    m_openParms.lpstrDeviceType = type;
    // Taken from the member, so Play and PlayLoop must set it before they call PlayFile.
    m_openParms.lpstrElementName = m_strFileName;
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&m_openParms)) != 0) {
        CloseWindow();
        return FALSE;
    }
    m_wDeviceID = m_openParms.wDeviceID;

    ZeroMemory(&m_statusParms, sizeof m_statusParms);
    // The status value is not read; a device that cannot answer the question counts as failed.
    m_statusParms.dwItem = MCI_DEVICE_STATUS_4003;
    if (mciSendCommand(m_wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&m_statusParms)) != 0) {
        CloseDevice();
        CloseWindow();
        return FALSE;
    }

    ZeroMemory(&m_playParms, sizeof m_playParms);
    // Names the window that gets MM_MCINOTIFY when MCI_NOTIFY is given.
    m_playParms.dwCallback = reinterpret_cast<DWORD_PTR>(m_hWnd);
    if (mciSendCommand(m_wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&m_playParms)) != 0) {
        CloseDevice();
        CloseWindow();
        return FALSE;
    }
    m_bPlaying = TRUE;
    return TRUE;
}

LRESULT CWaveMidi::OnMciNotify(WPARAM flags, LPARAM deviceId) {
    if (!m_bPlaying || static_cast<MCIDEVICEID>(deviceId) != m_wDeviceID) return 0;   // an old playback
    if (flags == MCI_NOTIFY_SUCCESSFUL && m_bLoop) {
        // The device stands at the end of the file, so it must go back to the start before it
        // plays again.
        mciSendCommand(m_wDeviceID, MCI_SEEK, MCI_SEEK_TO_START, 0);
        m_playParms.dwCallback = reinterpret_cast<DWORD_PTR>(m_hWnd);
        if (mciSendCommand(m_wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&m_playParms)) == 0) return 0;
        // The repetition did not start: end as after the last one.
    } else if (flags != MCI_NOTIFY_SUCCESSFUL && flags != MCI_NOTIFY_FAILURE && flags != MCI_NOTIFY_ABORTED) {
        return 0;   // superseded: a newer play of this device runs
    }
    // Cleared before closing, so that a further notice is dropped by the first test above.
    m_bPlaying = FALSE;
    CloseDevice();
    CloseWindow();
    return 0;
}

BOOL CWaveMidi::CreatePlayerWindow() {
    WINDOWOBJECTDESC desc{};
    desc.className = _T("WaveMidiPlayer");
    desc.title = nullptr;
    desc.style = WS_POPUP;   // never shown
    desc.proc = &CWaveMidi::WindowProc;
    desc.object = this;
    m_hWnd = ::CreateWindowObject(&desc);
    return m_hWnd != nullptr;
}

void CWaveMidi::CloseDevice() {
    if (m_wDeviceID) mciSendCommand(m_wDeviceID, MCI_CLOSE, 0, 0);
    m_wDeviceID = 0;
}

void CWaveMidi::CloseWindow() {
    // Posted, not destroyed at once, because OnMciNotify runs inside this window's own procedure.
    // m_hWnd stays set until WM_NCDESTROY arrives.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK CWaveMidi::WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<CWaveMidi*>(::GetWindowObject(wnd));
    if (self) {
        if (msg == MM_MCINOTIFY) return self->OnMciNotify(wParam, lParam);
        // The comparison keeps the end of an older window from clearing the handle of a newer one.
        if (msg == WM_NCDESTROY && self->m_hWnd == wnd) self->m_hWnd = nullptr;
    }
    return ::DefWindowProc(wnd, msg, wParam, lParam);
}
