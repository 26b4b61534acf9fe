// A window that belongs to a thread of its own: its logic runs on that thread,
// its widget on the user-interface thread.
#include <atomic>

#include "UiTestSupport.h"

using namespace ui::testing;

namespace {
// These globals are atomic because the window's thread writes them while the test's thread polls
// them; no lock joins the two.
std::atomic<HWND> g_notifier{nullptr};
std::atomic<int> g_ticks{0};
std::atomic<DWORD> g_handlerThread{0};
std::atomic<DWORD> g_clickThread{0};
std::atomic<int> g_preTranslated{0};
// Signalled by the thread's ExitInstance, so it has to exist before the thread is started.
HANDLE g_done = nullptr;

class NotifierWnd : public CWnd {
public:
    afx_msg void OnTimer(UINT_PTR) { ++g_ticks; }
    afx_msg LRESULT OnAsk(WPARAM wp, LPARAM) { g_handlerThread = GetCurrentThreadId(); return (LRESULT)wp * 2; }
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(0, 160, 0));
    }
    // Ends the message loop of the thread that owns the window, so destroying the window also
    // leads to ExitInstance.
    afx_msg void OnDestroy() { PostQuitMessage(0); }
    afx_msg void OnLButtonDown(UINT, CPoint) { g_clickThread = GetCurrentThreadId(); }
    // Counts the press but returns FALSE, so the same message still goes on to OnLButtonDown.
    BOOL PreTranslateMessage(MSG* m) override {
        if (m->message == WM_LBUTTONDOWN) ++g_preTranslated;
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(NotifierWnd, CWnd)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_USER + 5, OnAsk)
END_MESSAGE_MAP()

std::atomic<int> g_threadMsg{0};

// CWinThread brings the message loop and CCmdTarget the message map; the window is a member, so it
// lives as long as the thread object.
class NotifyThread : public CWinThread, public CCmdTarget {
    DECLARE_DYNCREATE(NotifyThread)
public:
    NotifierWnd wnd;
    // Messages posted to a thread carry no window, so the thread's own map is tried first and the
    // base class sees only what the map did not take.
    BOOL PreTranslateMessage(MSG* m) override { return AfxDispatchThreadMessage(this, m) || CWinThread::PreTranslateMessage(m); }
    afx_msg void OnShowText(WPARAM wp, LPARAM) { g_threadMsg = (int)wp; }
    BOOL InitInstance() override {
        if (!wnd.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), L"notifier", WS_POPUP | WS_VISIBLE,
                          CRect(300, 300, 360, 340), nullptr, 0))
            return FALSE;
        wnd.SetTimer(4006, USER_TIMER_MINIMUM);
        m_pMainWnd = &wnd;
        // Published last: the test waits for this handle, and by then the timer is set and
        // m_pMainWnd is assigned.
        g_notifier = wnd.m_hWnd;
        return TRUE;
    }
    int ExitInstance() override {
        int r = CWinThread::ExitInstance();
        SetEvent(g_done);
        return r;
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(NotifyThread, CWinThread)
BEGIN_MESSAGE_MAP(NotifyThread, CCmdTarget)
    ON_THREAD_MESSAGE(WM_USER + 751, OnShowText)
END_MESSAGE_MAP()
}  // namespace

class UiThreadTest : public UiTest {};

TEST_F(UiThreadTest, WindowOfAnotherThreadIsDrivenForIt) {
    // Manual reset and not yet signalled, so the signal stays up even if the thread ends before
    // the test begins to wait.
    g_done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    CWinThread* t = AfxBeginThread(RUNTIME_CLASS(NotifyThread));
    ASSERT_NE(t, nullptr);
    DWORD tid = t->m_nThreadID;
    ASSERT_TRUE(PumpUntil([] { return g_notifier.load() != nullptr; }));
    HWND h = g_notifier;
    EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), tid);
    EXPECT_NE(tid, GetCurrentThreadId());
    ASSERT_TRUE(PumpUntil([] { return g_ticks.load() > 0; }));   // its timers run on its thread
    // 21 * 2 = 42 has to come back across threads. The handler stores its thread id before it
    // returns, so the next check needs no pumping.
    EXPECT_EQ(SendMessage(h, WM_USER + 5, 21, 0), 42);
    EXPECT_EQ(g_handlerThread.load(), tid);
    EXPECT_TRUE(PostThreadMessage(tid, WM_USER + 751, 9, 0));   // the thread's own messages reach its map
    ASSERT_TRUE(PumpUntil([] { return g_threadMsg.load() == 9; }));
    // Its painting reaches the screen through the user-interface thread.
    ASSERT_TRUE(PumpUntil([h] { return WindowPixel(h, 5, 5) == RGB(0, 160, 0); }));
    // Input reaches it on its own thread, through its PreTranslateMessage.
    Click(h);
    ASSERT_TRUE(PumpUntil([] { return g_clickThread.load() != 0; }));
    EXPECT_EQ(g_clickThread.load(), tid);
    EXPECT_EQ(g_preTranslated.load(), 1);
    // Sent, not posted, so the window is already gone on the next line. The thread then winds down
    // by itself, and g_done tells when.
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(WaitForSingleObject(g_done, 5000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(g_done);
}
