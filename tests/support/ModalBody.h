// Work done inside a modal loop: a one-shot thread timer fires in the loop that the dialog
// runs, so the body sees the dialog open and acts on it as a user would.
//
//     const INT_PTR result = nkdm_test::RunModal(dlg, [](HWND h) { ... ends the dialog ... });
#pragma once

#include <ui/testing.h>
#include <ui/ui.h>

#include <functional>
#include <utility>

namespace nkdm_test {

namespace modal_detail {

inline std::function<void()>& PendingBody()
{
    static std::function<void()> body;
    return body;
}

inline void CALLBACK BodyTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    std::function<void()> body = std::move(PendingBody());
    PendingBody() = nullptr;
    if (body)
        body();
}

}  // namespace modal_detail

// Body runs once the next modal loop is open, after settleMs of its messages (the dialog's
// first paint and its own start-up timers come first).
inline void WhenModal(std::function<void()> body, int settleMs = 80)
{
    modal_detail::PendingBody() = [settleMs, body = std::move(body)]() {
        ui::testing::Pump(settleMs);
        body();
    };
    ::SetTimer(nullptr, 0, 10, modal_detail::BodyTimer);
}

// Runs the modal dialog; body runs once it is open and must end it.
inline INT_PTR RunModal(CDialog& dlg, std::function<void(HWND)> body, int settleMs = 80)
{
    WhenModal([&dlg, body = std::move(body)]() { body(dlg.GetSafeHwnd()); }, settleMs);
    return dlg.DoModal();
}

}  // namespace nkdm_test
