// Media control: the command interface the program plays its sounds through.
//
// Devices "waveaudio" (WAV files) and "sequencer" (standard MIDI files), opened on one file each.
// A play with MCI_NOTIFY posts MM_MCINOTIFY (wParam: MCI_NOTIFY_..., lParam: the device id) to the
// window given as callback when it ends: SUCCESSFUL at the end of the file, FAILURE when the
// output failed, ABORTED when a seek, stop or close ended it, SUPERSEDED when a newer play took
// its place. The output is chosen by sound/backend.h.
#pragma once

#include <win/types.h>

typedef DWORD MCIERROR;
typedef UINT MCIDEVICEID;

// The notification message (below WM_USER, outside the window layer's own block).
#define MM_MCINOTIFY 0x03B9

#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008

// ---- commands ----
#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_SEEK 0x0807
#define MCI_STOP 0x0808
#define MCI_STATUS 0x0814

// ---- flags ----
#define MCI_NOTIFY 0x00000001L
#define MCI_WAIT 0x00000002L
#define MCI_FROM 0x00000004L
#define MCI_TO 0x00000008L
#define MCI_OPEN_ELEMENT 0x00000200L
#define MCI_OPEN_ALIAS 0x00000400L
#define MCI_OPEN_TYPE 0x00002000L
#define MCI_STATUS_ITEM 0x00000100L
#define MCI_SEEK_TO_START 0x00000100L
#define MCI_SEEK_TO_END 0x00000200L

// ---- status items ----
#define MCI_STATUS_LENGTH 0x00000001L
#define MCI_STATUS_POSITION 0x00000002L
#define MCI_STATUS_MODE 0x00000004L
#define MCI_STATUS_READY 0x00000007L
// Device-specific item: the sequencer's output port, the wave device's samples per second.
#define MCI_DEVICE_STATUS_4003 0x00004003L
#define MCI_MODE_STOP 525
#define MCI_MODE_PLAY 526

// ---- errors (0 is success) ----
#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)

// ---- parameter blocks ----
struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback;
};
struct MCI_OPEN_PARMS {
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;      // out
    LPCTSTR lpstrDeviceType;    // "waveaudio" or "sequencer"
    LPCTSTR lpstrElementName;   // the file
    LPCTSTR lpstrAlias;         // accepted, not used
};
struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback;       // HWND that gets MM_MCINOTIFY
    DWORD dwFrom;               // with MCI_FROM / MCI_TO: milliseconds; only 0 is accepted
    DWORD dwTo;
};
struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback;
    DWORD_PTR dwReturn;         // out
    DWORD dwItem;
    DWORD dwTrack;
};
struct MCI_SEEK_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTo;
};

// One command a call; parms points at the command's block (may be 0 for MCI_CLOSE/MCI_STOP).
MCIERROR mciSendCommand(MCIDEVICEID id, UINT msg, DWORD_PTR flags, DWORD_PTR parms);

// ---- a sound file played by name ----
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_FILENAME 0x00020000L

// One WAV file at a time, asynchronously (SND_FILENAME | SND_ASYNC): a new sound ends the one
// still playing, a NULL sound ends it. FALSE when the file is no WAV file, the output refuses
// it, or the flags ask for something else.
BOOL PlaySound(LPCTSTR sound, HMODULE module, DWORD flags);
