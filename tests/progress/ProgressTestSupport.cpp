/*
 * Installs the offscreen window layer and the resource manager before the first test, and supplies
 * the window that stands in for the program's owner and progress windows. Each program message is
 * noted before it is answered, so tests can check order and parameters after the run.
 */
#include "ProgressTestSupport.h"

#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"

namespace {

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ui::testing::Install();
        CResMgr::Instance();
    }
};
::testing::Environment* const g_uiEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace

BOOL OwnerWnd::Make() {
    LPCTSTR cls = AfxRegisterWndClass(0, nullptr, nullptr);
    return CreateEx(0, cls, _T("owner"), WS_POPUP, 0, 0, 40, 40, nullptr, nullptr);
}

LRESULT OwnerWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg >= WM_USER) {
        MSG m{};
        m.hwnd = m_hWnd;
        m.message = msg;
        m.wParam = wp;
        m.lParam = lp;
        // For WM_SMS_SIM_RECORD the noted wParam points to a block freed below, so such notes may
        // be counted but not followed.
        got.push_back(m);
    }
    if (msg == WM_SMS_SIM_RECORD) {
        auto* entry = reinterpret_cast<SSmsMsgType*>(wp);
        BOOL ok = store(*entry);
        // Copied before the delete; `stored` therefore holds accepted entries only.
        if (ok) stored.push_back(*entry);
        delete entry;
        return ok;
    }
    return CWnd::WindowProc(msg, wp, lp);
}

std::vector<MSG> OwnerWnd::Got(UINT message) const {
    std::vector<MSG> out;
    for (const MSG& m : got)
        if (m.message == message) out.push_back(m);
    return out;
}

std::vector<WPARAM> OwnerWnd::Params(UINT message) const {
    std::vector<WPARAM> out;
    for (const MSG& m : got)
        if (m.message == message) out.push_back(m.wParam);
    return out;
}

bool PumpUntil(const std::function<bool()>& cond) { return ui::testing::PumpUntil(cond, 20000); }
