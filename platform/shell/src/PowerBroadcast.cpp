// Power broadcasts to the windows that asked for them.
#include "shell/power.h"

#include <algorithm>

#include <win/message.h>
#include <win/window.h>

namespace {

std::mutex g_lock;
std::vector<HWND> g_windows;

std::vector<HWND> LiveWindows() {
    std::lock_guard<std::mutex> g(g_lock);
    g_windows.erase(std::remove_if(g_windows.begin(), g_windows.end(), [](HWND w) { return !IsWindow(w); }),
                    g_windows.end());
    return g_windows;
}

}  // namespace

void PowerRegisterWindow(HWND wnd) {
    if (!wnd) return;
    std::lock_guard<std::mutex> g(g_lock);
    if (std::find(g_windows.begin(), g_windows.end(), wnd) == g_windows.end()) g_windows.push_back(wnd);
}

void PowerUnregisterWindow(HWND wnd) {
    std::lock_guard<std::mutex> g(g_lock);
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), wnd), g_windows.end());
}

BOOL PowerBroadcast(WPARAM event, LPARAM data) {
    std::vector<HWND> windows = LiveWindows();   // no lock held while the windows answer
    if (event == PBT_APMQUERYSUSPEND) {
        BOOL allow = TRUE;
        for (HWND w : windows)
            if (SendMessage(w, WM_POWERBROADCAST, event, data) == BROADCAST_QUERY_DENY) allow = FALSE;
        return allow;
    }
    for (HWND w : windows) PostMessage(w, WM_POWERBROADCAST, event, data);
    return TRUE;
}
