// A viewer for the logging tests. "ok": prints each record's level and fields
// separated by '|' and exits after the first; "hung": opens the window and
// never looks at its queue.
#include <win/win.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
        std::string line = std::to_string(cds->dwData) + "|" + std::to_string(cds->cbData);
        const char* p = static_cast<const char*>(cds->lpData);
        for (size_t i = 0; i < cds->cbData;) {
            size_t n = strnlen(p + i, cds->cbData - i);
            line += "|" + std::string(p + i, n);
            i += n + 1;
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        PostQuitMessage(0);
        return TRUE;
    }
    return DefWindowProc(h, msg, w, l);
}

int main(int argc, char** argv) {
    bool hung = argc > 1 && std::strcmp(argv[1], "hung") == 0;
    WINDOWOBJECTDESC d{};
    d.title = _T("DebugView");
    d.proc = Proc;
    HWND h = CreateWindowObject(&d);
    if (!h) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    if (hung) {
        sleep(30);
        return 0;
    }
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    DestroyWindow(h);
    return 0;
}
