/*
 * Drives CModuleWndMgr with real windows and a fake toolbar, and checks page switching, message
 * routing, moving and the answers for ids without a window. The test windows append the messages
 * of interest to the shared g_arrivals list, so a test pumps and clears the list before the step
 * it measures. A sent message is in the list as soon as the call returns, a posted one only after
 * Pump has run the queue; several tests use that difference to tell the two apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ui/app.h>
#include <ui/wnd.h>

#include "framework/Messages.h"
#include "framework/ModuleWndMgr.h"

namespace {

// Every message a test window gets, in arrival order over all windows.
struct Arrival {
    HWND wnd;
    UINT msg;
};
std::vector<Arrival> g_arrivals;

class TestWnd : public CWnd {
public:
    // Without a parent the window is a popup, with one a child. Neither style has a border, so the
    // client size equals the size given to the window.
    BOOL Make(CWnd* parent = nullptr) {
        DWORD style = parent ? WS_CHILD : WS_POPUP;
        return CreateEx(0, _T("NkdmTestPage"), _T("page"), style, 0, 0, 200, 100,
                        parent ? parent->GetSafeHwnd() : nullptr, nullptr);
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        // The filter keeps painting, sizing and other system messages out of the list, which lets
        // tests compare it with an exact sequence. The entry is made before the base class handles
        // the message, so nested sends are listed after the message that caused them.
        if (msg == WM_MODULE_ACTIVATE || msg == WM_CANCELMODE || msg >= WM_USER) g_arrivals.push_back({m_hWnd, msg});
        // The answer depends on wParam, so it proves that the parameter went in and the result
        // came back: wParam 1 gives 43, 2 gives 44.
        if (msg == WM_USER + 1) return 42 + static_cast<LRESULT>(wp);
        return CWnd::WindowProc(msg, wp, lp);
    }
};

struct FakeToolbar {
    std::vector<std::string> calls;
    void SelectCall() { calls.push_back("call"); }
    void SelectSms() { calls.push_back("sms"); }
    void SelectAddressbook() { calls.push_back("addressbook"); }
    void SelectCallInfo() { calls.push_back("callinfo"); }
};

// Handling a message can post further ones, so the queue is pumped several times and then drained
// until nothing is reported.
void Pump() {
    for (int i = 0; i < 3; ++i) AfxPumpWaitingMessages();
    while (DrainThreadQueue(0, nullptr, nullptr, nullptr, nullptr) > 0) {
    }
}

std::vector<UINT> MessagesOf(HWND wnd) {
    std::vector<UINT> out;
    for (auto& a : g_arrivals)
        if (a.wnd == wnd) out.push_back(a.msg);
    return out;
}

// The handle GetModuleHwnd must give for an id with no page. It is -1 and not null, so a null
// check alone does not detect it.
const HWND kNone = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// Pages for calls, contacts and the call log; no message page in this build.
class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        AfxUiInit();
        // A window class can be registered under one name only once per process, while SetUp runs
        // for each test.
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpszClassName = _T("NkdmTestPage");
            wc.lpfnWndProc = ::DefWindowProc;
            RegisterClass(&wc);
            registered = true;
        }
        for (TestWnd* p : {&m_call, &m_contacts, &m_log}) ASSERT_TRUE(p->Make());
        m_mgr.AddModule(MODULE_CALL, &m_call);
        m_mgr.AddModule(MODULE_ADDRESSBOOK, &m_contacts);
        m_mgr.AddModule(MODULE_CALLRECORD, &m_log);
        m_mgr.SetToolbar(&m_toolbar);
        // Creating the windows may already have recorded messages; each test starts with an empty
        // list.
        g_arrivals.clear();
    }
    void TearDown() override {
        // Messages still queued are delivered while the windows exist, so that they do not turn up
        // in the next test.
        Pump();
        g_arrivals.clear();
    }

    TestWnd m_call, m_contacts, m_log;
    FakeToolbar m_toolbar;
    // Declared last and therefore destroyed first, before the pages and the toolbar whose
    // addresses it was given.
    CModuleWndMgr m_mgr;
};

TEST_F(Pages, LookupsOfRegisteredAndMissingIds) {
    EXPECT_EQ(m_mgr.GetModuleWnd(MODULE_ADDRESSBOOK), &m_contacts);
    EXPECT_EQ(m_mgr.GetModuleHwnd(MODULE_CALLRECORD), m_log.GetSafeHwnd());
    EXPECT_EQ(m_mgr.FindModule(MODULE_SMS), nullptr);
    EXPECT_EQ(m_mgr.GetModuleHwnd(MODULE_SMS), kNone);
    EXPECT_EQ(m_mgr.GetModuleHwnd(7), kNone);
    EXPECT_EQ(m_mgr.GetCurModule(), static_cast<UINT>(MODULE_NONE));
    EXPECT_FALSE(m_mgr.HasCurModule());
    EXPECT_EQ(m_mgr.GetCurModuleWnd(), nullptr);
}

TEST_F(Pages, FirstPageShownAndActivated) {
    m_mgr.SwitchToFirstModule();
    EXPECT_EQ(m_mgr.GetCurModule(), static_cast<UINT>(MODULE_CALL));
    EXPECT_TRUE(m_call.IsWindowVisible());
    EXPECT_FALSE(m_contacts.IsWindowVisible());
    EXPECT_EQ(m_toolbar.calls, (std::vector<std::string>{"call"}));
    Pump();
    std::vector<UINT> got = MessagesOf(m_call.GetSafeHwnd());
    ASSERT_FALSE(got.empty());
    // Only the last message is checked, because showing the first page may bring others before the
    // activation.
    EXPECT_EQ(got.back(), static_cast<UINT>(WM_MODULE_ACTIVATE));
}

TEST_F(Pages, SwitchHidesOldPageAndFollowsToolbar) {
    m_mgr.SwitchToFirstModule();
    Pump();
    g_arrivals.clear();
    EXPECT_TRUE(m_mgr.SwitchModule(MODULE_CALLRECORD));
    EXPECT_FALSE(m_call.IsWindowVisible());
    EXPECT_TRUE(m_log.IsWindowVisible());
    EXPECT_EQ(m_mgr.GetCurModuleWnd(), &m_log);
    EXPECT_EQ(m_toolbar.calls.back(), "callinfo");
    Pump();
    // The page being left gets just the cancel and the new page just the activation. Both lists
    // are exact, so an additional recorded message to either page fails the test.
    EXPECT_EQ(MessagesOf(m_call.GetSafeHwnd()), (std::vector<UINT>{WM_CANCELMODE}));
    EXPECT_EQ(MessagesOf(m_log.GetSafeHwnd()), (std::vector<UINT>{WM_MODULE_ACTIVATE}));

    // A module without a page: nothing changes.
    EXPECT_FALSE(m_mgr.SwitchModule(MODULE_SMS));
    EXPECT_EQ(m_mgr.GetCurModule(), static_cast<UINT>(MODULE_CALLRECORD));
    EXPECT_TRUE(m_log.IsWindowVisible());
}

TEST_F(Pages, SwitchToCurrentPageActivatesAgain) {
    EXPECT_TRUE(m_mgr.SwitchModule(MODULE_ADDRESSBOOK));
    Pump();
    g_arrivals.clear();
    EXPECT_TRUE(m_mgr.SwitchModule(MODULE_ADDRESSBOOK));
    EXPECT_TRUE(m_contacts.IsWindowVisible());
    Pump();
    // The current page is the old and the new one at once: it is cancelled first and activated
    // afterwards, and it must end up visible.
    EXPECT_EQ(MessagesOf(m_contacts.GetSafeHwnd()), (std::vector<UINT>{WM_CANCELMODE, WM_MODULE_ACTIVATE}));
}

TEST_F(Pages, SendAndPostRouting) {
    EXPECT_EQ(m_mgr.SendToModule(MODULE_SMS, WM_USER + 1, 0, 0), MODULE_NO_WINDOW);
    EXPECT_EQ(m_mgr.SendToModule(MODULE_CALLRECORD, WM_USER + 1, 1, 0), 43);
    EXPECT_FALSE(m_mgr.PostToModule(MODULE_SMS, WM_USER + 2, 0, 0));
    // No current page: sends answer "no window", posts report failure.
    EXPECT_EQ(m_mgr.SendToCurModule(WM_USER + 1, 0, 0), MODULE_NO_WINDOW);
    EXPECT_FALSE(m_mgr.PostToCurModule(WM_USER + 2, 0, 0));
    EXPECT_FALSE(m_mgr.ShowCurModule(SW_SHOW));
    EXPECT_EQ(g_arrivals.size(), 1u);   // only the one real send

    m_mgr.SwitchModule(MODULE_CALL);
    Pump();
    g_arrivals.clear();
    EXPECT_EQ(m_mgr.SendToCurModule(WM_USER + 1, 2, 0), 44);
    // This message stays in the queue, so it is missing from the list compared two lines below and
    // shows up only after Pump.
    EXPECT_TRUE(m_mgr.PostToCurModule(WM_USER + 2, 0, 0));
    EXPECT_TRUE(m_mgr.ShowCurModule(SW_SHOW));   // activation is sent, not posted
    EXPECT_EQ(MessagesOf(m_call.GetSafeHwnd()), (std::vector<UINT>{WM_USER + 1, WM_MODULE_ACTIVATE}));
    Pump();
    EXPECT_EQ(MessagesOf(m_call.GetSafeHwnd()).back(), static_cast<UINT>(WM_USER + 2));

    g_arrivals.clear();
    m_mgr.SendToAllModules(WM_USER + 3, 0, 0);
    // One message per registered page, in the order in which SetUp added them; the missing message
    // page is skipped without an entry.
    ASSERT_EQ(g_arrivals.size(), 3u);
    EXPECT_EQ(g_arrivals[0].wnd, m_call.GetSafeHwnd());
    EXPECT_EQ(g_arrivals[1].wnd, m_contacts.GetSafeHwnd());
    EXPECT_EQ(g_arrivals[2].wnd, m_log.GetSafeHwnd());
}

TEST_F(Pages, DestroyedPageCountsAsMissingWindow) {
    // The page object stays registered but its window is gone, so the manager has to look at the
    // window and not only at the pointer.
    m_log.DestroyWindow();
    EXPECT_EQ(m_mgr.SendToModule(MODULE_CALLRECORD, WM_USER + 1, 0, 0), MODULE_NO_WINDOW);
    EXPECT_FALSE(m_mgr.PostToModule(MODULE_CALLRECORD, WM_USER + 1, 0, 0));
}

TEST_F(Pages, CancelModeReachesEveryWindowDepthFirst) {
    // The tree is m_call with children a and b, and a1 below a. Locals are destroyed in reverse
    // order, so a1 goes before its parent a.
    TestWnd a, a1, b;
    ASSERT_TRUE(a.Make(&m_call));
    ASSERT_TRUE(a1.Make(&a));
    ASSERT_TRUE(b.Make(&m_call));
    m_mgr.SwitchModule(MODULE_CALL);
    Pump();
    g_arrivals.clear();
    m_mgr.CancelModeCurModule();
    Pump();
    std::vector<HWND> order;
    for (auto& x : g_arrivals)
        if (x.msg == WM_CANCELMODE) order.push_back(x.wnd);
    // Depth first puts a1 before b; going level by level would give a, b, a1.
    EXPECT_EQ(order, (std::vector<HWND>{m_call.GetSafeHwnd(), a.GetSafeHwnd(), a1.GetSafeHwnd(), b.GetSafeHwnd()}));
}

TEST_F(Pages, MoveTakesWidthAndHeightFromRect) {
    // The rectangle holds edges, not sizes: 110 - 10 gives width 100 and 70 - 20 gives height 50.
    // Passing right and bottom on as sizes would give 110 by 70.
    RECT r{10, 20, 110, 70};
    EXPECT_TRUE(m_mgr.MoveModule(MODULE_ADDRESSBOOK, r, TRUE));
    RECT client{};
    m_contacts.GetClientRect(&client);
    EXPECT_EQ(client.right - client.left, 100);
    EXPECT_EQ(client.bottom - client.top, 50);
    EXPECT_FALSE(m_mgr.MoveModule(MODULE_SMS, r, TRUE));
}

TEST(PagesEmpty, SwitchToFirstWithNothingRegisteredDoesNothing) {
    AfxUiInit();
    CModuleWndMgr mgr;
    mgr.SwitchToFirstModule();
    EXPECT_FALSE(mgr.HasCurModule());
}

}  // namespace
