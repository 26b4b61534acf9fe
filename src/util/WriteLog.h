// Logging: every record goes to an outside viewer window titled "DebugView"
// (tools/logview), and nothing happens while there is none.
#pragma once

#include <win/win.h>

// Modules
enum : WORD {
    LOG_MOD_GENERAL = 0,
    LOG_MOD_DATABASE = 1,
    LOG_MOD_CONTACTS = 2,
    LOG_MOD_CALL = 3,
    LOG_MOD_SMS = 4,
    LOG_MOD_DIAL = 6,
};
// Levels
enum : WORD {
    LOG_TRACE = 0,
    LOG_FUNC = 1,
    LOG_INFO = 2,
    LOG_WARN = 3,
    LOG_ERROR = 4,
};

// One record carries at most this many bytes, NULs included.
constexpr size_t DEBUG_LOG_RECORD_MAX = 2048;
// A viewer that takes longer than this is skipped, and left alone for a while.
constexpr UINT DEBUG_VIEW_SEND_TIMEOUT_MS = 200;
constexpr DWORD DEBUG_VIEW_BACKOFF_MS = 3000;

void WriteLog(WORD module, WORD level, const CString* message, const char* file, int line,
              long first = 0, long second = 0, long third = 0);
inline void WriteLog(WORD module, WORD level, const CString& message, const char* file, int line,
                     long first = 0, long second = 0, long third = 0) {
    WriteLog(module, level, &message, file, line, first, second, third);
}

// Builds the record: seven NUL-terminated 8-bit fields back to back, cut so
// that the whole fits in DEBUG_LOG_RECORD_MAX bytes. Returns its length.
size_t BuildDebugLogRecord(char* buf, size_t cap, WORD module, const CString* message,
                           const char* file, int line, long first, long second, long third);

// The viewer window now in use, 0 when none.
HWND GetDebugViewWnd();

// Looks for the viewer; tells the device library when its presence changed
// (or always when force is TRUE and the library is bound). User-interface thread.
void ProbeDebugView(BOOL force);
void NotifyDebugViewState();

// How the probe reaches the device library's DebugViewOpen; set by the loader
// once the library is bound, cleared before it is unloaded.
typedef void (*DebugViewNotifyFn)(BOOL open);
void SetDebugViewNotify(DebugViewNotifyFn fn);
