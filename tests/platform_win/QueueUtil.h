// A thread started through the layer running a lambda.
#pragma once

#include <functional>

#include <win/win.h>

class LayerThread {
public:
    explicit LayerThread(std::function<void()> fn, DWORD flags = 0) : m_fn(std::move(fn)) {
        m_handle = CreateThread(nullptr, 0, &LayerThread::Entry, &m_fn, flags, &m_tid);
    }
    ~LayerThread() {
        Join();
        CloseHandle(m_handle);
    }
    LayerThread(const LayerThread&) = delete;
    LayerThread& operator=(const LayerThread&) = delete;
    // WAIT_OBJECT_0 when it ended within the limit (a hang fails instead of blocking the run).
    DWORD Join(DWORD ms = 60000) { return WaitForSingleObject(m_handle, ms); }
    DWORD tid() const { return m_tid; }
    HANDLE handle() const { return m_handle; }

private:
    static DWORD WINAPI Entry(LPVOID p) {
        (*static_cast<std::function<void()>*>(p))();
        return 0;
    }
    std::function<void()> m_fn;
    HANDLE m_handle = nullptr;
    DWORD m_tid = 0;
};

// A window on the calling thread whose procedure is a std::function.
struct FnWindow {
    std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> fn;
    HWND hwnd = nullptr;
    explicit FnWindow(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> f, HWND parent = nullptr,
                      const wchar_t* title = nullptr, HWND owner = nullptr)
        : fn(std::move(f)) {
        WINDOWOBJECTDESC d{};
        d.title = title;
        d.parent = parent;
        d.owner = owner;
        d.proc = &FnWindow::Proc;
        d.object = this;
        hwnd = CreateWindowObject(&d);
    }
    ~FnWindow() {
        if (IsWindow(hwnd) && GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) DestroyWindow(hwnd);
    }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto* self = static_cast<FnWindow*>(GetWindowObject(h));
        return self && self->fn ? self->fn(h, m, w, l) : DefWindowProc(h, m, w, l);
    }
};
