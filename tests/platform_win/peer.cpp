// A second process for the cross-process tests of platform_win.
//   peer window <title> <prop>   top-level window; prints "ready", then one line per
//                                WM_COPYDATA ("data <dwData> <text>", NULs as '|') and "restore";
//                                WM_CLOSE ends it
//   peer hung <title>            a window whose thread never takes messages
//   peer sem-exists <name>       exit 1 when the named semaphore exists, else 0
//   peer sem-hold <name>         creates it, prints "held" and waits to be killed
//   peer ini-write <file> <section> <prefix> <count>   writes count keys
#include <win/win.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_COPYDATA: {
        auto* c = reinterpret_cast<const COPYDATASTRUCT*>(l);
        std::string text(static_cast<const char*>(c->lpData), c->cbData);
        for (auto& ch : text)
            if (ch == '\0') ch = '|';
        printf("data %lu %s\n", static_cast<unsigned long>(c->dwData), text.c_str());
        fflush(stdout);
        return 1000 + static_cast<LRESULT>(c->cbData);
    }
    case WM_NKDM_RESTORE_FRONT:
        printf("restore\n");
        fflush(stdout);
        return 0;
    case WM_USER + 7:
        return static_cast<LRESULT>(w + static_cast<WPARAM>(l));
    case WM_DESTROY:
        PostQuitMessage(3);
        return 0;
    default:
        return DefWindowProc(h, msg, w, l);
    }
}

HWND MakeWindow(const char* title, const char* prop) {
    CString t(title);
    WINDOWOBJECTDESC d{};
    d.title = t;
    d.proc = Proc;
    HWND h = CreateWindowObject(&d);
    if (prop) SetProp(h, CString(prop), reinterpret_cast<HANDLE>(1));
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string mode = argv[1];
    if (mode == "window") {
        MakeWindow(argv[2], argc > 3 ? argv[3] : nullptr);
        printf("ready\n");
        fflush(stdout);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
        return static_cast<int>(m.wParam);
    }
    if (mode == "hung") {
        MakeWindow(argv[2], nullptr);
        printf("ready\n");
        fflush(stdout);
        for (;;) pause();
    }
    if (mode == "sem-exists") {
        HANDLE h = CreateSemaphore(nullptr, 1, 1, CString(argv[2]));
        int r = GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
        CloseHandle(h);
        return r;
    }
    if (mode == "sem-hold") {
        HANDLE h = CreateSemaphore(nullptr, 1, 1, CString(argv[2]));
        printf(h ? "held\n" : "failed\n");
        fflush(stdout);
        for (;;) pause();
    }
    if (mode == "ini-write" && argc >= 6) {
        CString file(argv[2]), section(argv[3]), prefix(argv[4]);
        int n = atoi(argv[5]);
        for (int i = 0; i < n; ++i) {
            CString key, value;
            key.Format(L"%s%d", prefix, i);
            value.Format(L"v%d", i);
            if (!WritePrivateProfileString(section, key, value, file)) return 1;
        }
        return 0;
    }
    return 2;
}
