/*
 * Packs log records into bytes and sends them to the viewer window with WM_COPYDATA.
 * ProbeDebugView finds the window and stores its handle, which WriteLog reads for each record;
 * until a probe has found one, records are dropped. A failed send starts a pause in which WriteLog
 * returns early. Changes in the viewer's presence are passed on through g_notify.
 */
#include "util/WriteLog.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
std::atomic<HWND> g_hDebugView{nullptr};
std::atomic<DWORD> g_backoffUntil{0};
std::atomic<bool> g_backoff{false};
std::atomic<DebugViewNotifyFn> g_notify{nullptr};
// A change of the viewer not yet reported; it waits here while no g_notify is set.
BOOL g_bPending = FALSE;   // UI thread only

// Appends text and its NUL, cutting the text so that `reserve` bytes stay free.
void PutField(char* buf, size_t cap, size_t& pos, const char* text, size_t reserve) {
    size_t room = cap - pos;
    size_t n = std::strlen(text);
    // With cap 16 and 6 bytes reserved, the first field may hold 9 characters and its NUL, which
    // leaves exactly the 6 for the other fields.
    size_t max = room > reserve + 1 ? room - reserve - 1 : 0;
    if (n > max) n = max;
    std::memcpy(buf + pos, text, n);
    pos += n;
    buf[pos++] = '\0';
}
}  // namespace

size_t BuildDebugLogRecord(char* buf, size_t cap, WORD module, const CString* message,
                           const char* file, int line, long first, long second, long third) {
    if (!buf || cap < 16) return 0;
    char num[32];
    size_t pos = 0;
    // Five numbers, the path and the message: each needs at least its NUL.
    std::snprintf(num, sizeof num, "%d", (int)module);
    PutField(buf, cap, pos, num, 6);
    std::snprintf(num, sizeof num, "%ld", (long)line);
    PutField(buf, cap, pos, num, 5);
    std::snprintf(num, sizeof num, "%ld", first);
    PutField(buf, cap, pos, num, 4);
    std::snprintf(num, sizeof num, "%ld", second);
    PutField(buf, cap, pos, num, 3);
    std::snprintf(num, sizeof num, "%ld", third);
    PutField(buf, cap, pos, num, 2);
    PutField(buf, cap, pos, file ? file : "", 1);
    std::string text;
    if (message) {
        int need = WideCharToMultiByte(CP_ACP, 0, message->GetString(), -1, nullptr, 0, nullptr, nullptr);
        if (need > 0) {
            // The size counts the NUL, which the second resize takes off again.
            text.resize((size_t)need);
            WideCharToMultiByte(CP_ACP, 0, message->GetString(), -1, text.data(), need, nullptr, nullptr);
            text.resize(std::strlen(text.c_str()));
        }
    }
    PutField(buf, cap, pos, text.c_str(), 0);
    return pos;
}

void WriteLog(WORD module, WORD level, const CString* message, const char* file, int line,
              long first, long second, long third) {
    HWND view = g_hDebugView.load(std::memory_order_relaxed);
    if (!view) return;
    if (g_backoff.load(std::memory_order_relaxed)) {
        // The signed difference holds across the wrap of the tick count: at 0xFFFFFFF0 with a
        // deadline of 5 it is -21, so the pause still runs.
        if ((LONG)(GetTickCount() - g_backoffUntil.load()) < 0) return;
        g_backoff.store(false);
    }
    char record[DEBUG_LOG_RECORD_MAX];
    size_t len = BuildDebugLogRecord(record, sizeof record, module, message, file, line, first, second, third);
    COPYDATASTRUCT cds{};
    // The level travels beside the record, not as one of its fields.
    cds.dwData = level;
    cds.cbData = (DWORD)len;
    cds.lpData = record;
    DWORD_PTR result = 0;
    // The call waits for the viewer to handle the message, so the record can live on the stack.
    if (!SendMessageTimeout(view, WM_COPYDATA, 0, (LPARAM)&cds, SMTO_ABORTIFHUNG,
                            DEBUG_VIEW_SEND_TIMEOUT_MS, &result)) {
        // A hung or vanished viewer must not slow every later record.
        g_backoffUntil.store(GetTickCount() + DEBUG_VIEW_BACKOFF_MS);
        g_backoff.store(true);
    }
}

HWND GetDebugViewWnd() { return g_hDebugView.load(); }

void SetDebugViewNotify(DebugViewNotifyFn fn) { g_notify.store(fn); }

void NotifyDebugViewState() {
    DebugViewNotifyFn fn = g_notify.load();
    if (fn) fn(g_hDebugView.load() ? TRUE : FALSE);
}

void ProbeDebugView(BOOL force) {
    HWND found = FindWindow(nullptr, _T("DebugView"));
    if (found != g_hDebugView.load()) {
        g_hDebugView.store(found);
        // A new viewer does not inherit the pause of the old one.
        g_backoff.store(false);
        g_bPending = TRUE;
    }
    bool bound = g_notify.load() != nullptr;
    if ((g_bPending || force) && bound) {
        NotifyDebugViewState();
        // Cleared only after the notice went out, so a change seen before binding is reported by a
        // later probe.
        g_bPending = FALSE;
    }
}
