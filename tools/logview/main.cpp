// logview: the log viewer. Opens a window titled "DebugView" that the program
// finds and sends its records to, and prints each record as one line:
//   level module file:line [n1 n2 n3] message
#include <win/win.h>

#include <csignal>
#include <pthread.h>
#include <thread>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char* LevelName(ULONG_PTR level) {
    static const char* names[] = {"TRACE", "FUNC", "INFO", "WARN", "ERROR"};
    return level < 5 ? names[level] : "?";
}

// Splits the record into its NUL-terminated fields; a short record gives empty fields.
std::vector<std::string> Fields(const char* data, size_t len) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < len && out.size() < 7; ++i) {
        if (data[i] == '\0') {
            out.emplace_back(data + start, i - start);
            start = i + 1;
        }
    }
    out.resize(7);
    return out;
}

LRESULT CALLBACK ViewProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds || !cds->lpData) return FALSE;
        auto f = Fields(static_cast<const char*>(cds->lpData), cds->cbData);
        std::printf("%-5s m%s %s:%s [%s %s %s] %s\n", LevelName(cds->dwData), f[0].c_str(), f[5].c_str(),
                    f[1].c_str(), f[2].c_str(), f[3].c_str(), f[4].c_str(), f[6].c_str());
        std::fflush(stdout);
        return TRUE;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace

int main() {
    // Ctrl+C ends the loop cleanly, so the window is taken down and unpublished.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    DWORD mainThread = GetCurrentThreadId();
    std::thread([stop, mainThread] {
        int sig = 0;
        sigwait(&stop, &sig);
        PostThreadMessage(mainThread, WM_QUIT, 0, 0);
    }).detach();
    WINDOWOBJECTDESC desc{};
    desc.className = _T("dbgviewclass");
    desc.title = _T("DebugView");
    desc.proc = ViewProc;
    HWND hWnd = CreateWindowObject(&desc);
    if (!hWnd) {
        std::fprintf(stderr, "logview: cannot open the viewer window\n");
        return 1;
    }
    std::fprintf(stderr, "logview: waiting for records (Ctrl+C ends)\n");
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    DestroyWindow(hWnd);
    return 0;
}
