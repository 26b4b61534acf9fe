// A window that records every program message (WM_USER and above) it gets, as the main window
// or page a window under test posts to.
#pragma once

#include <ui/ui.h>

#include <vector>

namespace nkdm_test {

class MessageRecorder : public CWnd {
public:
    // A popup without a parent, a child window with one.
    BOOL Make(CWnd* parent, int x, int y, int w, int h)
    {
        LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
        const DWORD style = parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
        return CreateEx(0, cls, _T("recorder"), style, x, y, w, h,
                        parent != nullptr ? parent->GetSafeHwnd() : nullptr, nullptr);
    }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg >= WM_USER) {
            MSG m{};
            m.hwnd = m_hWnd;
            m.message = msg;
            m.wParam = wp;
            m.lParam = lp;
            got.push_back(m);
        }
        return CWnd::WindowProc(msg, wp, lp);
    }

    std::vector<MSG> Of(UINT message) const
    {
        std::vector<MSG> out;
        for (const MSG& m : got)
            if (m.message == message)
                out.push_back(m);
        return out;
    }

    int Count(UINT message) const { return static_cast<int>(Of(message).size()); }

    std::vector<WPARAM> Params(UINT message) const
    {
        std::vector<WPARAM> out;
        for (const MSG& m : Of(message))
            out.push_back(m.wParam);
        return out;
    }

    void Clear() { got.clear(); }

    std::vector<MSG> got;
};

}  // namespace nkdm_test
