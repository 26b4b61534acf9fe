// Every program message (WM_USER and above) an existing window is sent or posted, recorded in
// front of its own procedure; messages named by Swallow are recorded only.
//
//     nkdm_test::ProcRecorder panel(w->GetStatusDlg().GetSafeHwnd());
//     ... EXPECT_TRUE(panel.Heard(WM_NETLOGON));
#pragma once

#include <ui/ui.h>

#include <algorithm>
#include <vector>

namespace nkdm_test {

class ProcRecorder {
public:
    struct Received {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit ProcRecorder(HWND hWnd) : m_hWnd(hWnd)
    {
        s_self = this;
        m_previous = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProcRecorder::Proc)));
    }
    ~ProcRecorder()
    {
        if (::IsWindow(m_hWnd))
            ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
        s_self = nullptr;
    }
    ProcRecorder(const ProcRecorder&) = delete;
    ProcRecorder& operator=(const ProcRecorder&) = delete;

    const Received* Find(UINT msg) const
    {
        const auto it = std::find_if(received.begin(), received.end(), [msg](const Received& r) { return r.msg == msg; });
        return it != received.end() ? &*it : nullptr;
    }
    bool Heard(UINT msg) const { return Find(msg) != nullptr; }
    // The window does not get this message (it is only recorded).
    void Swallow(UINT msg) { m_swallowed.push_back(msg); }

    std::vector<Received> received;

private:
    // One recorder at a time: the procedure finds it here.
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        ProcRecorder* self = s_self;
        if (msg >= WM_USER)
            self->received.push_back({msg, wParam, lParam});
        if (std::find(self->m_swallowed.begin(), self->m_swallowed.end(), msg) != self->m_swallowed.end())
            return 0;
        return ::CallWindowProc(self->m_previous, h, msg, wParam, lParam);
    }

    static inline ProcRecorder* s_self = nullptr;
    HWND m_hWnd;
    WNDPROC m_previous = nullptr;
    std::vector<UINT> m_swallowed;
};

}  // namespace nkdm_test
