// Posted messages, Qt input and timers reach windows in one order.
#include <thread>

#include "UiTestSupport.h"

using namespace ui::testing;

class MessageOrderTest : public UiTest {};

TEST_F(MessageOrderTest, PostsInputAndTimersArriveInOneOrder) {
    RecordingWnd w;
    ASSERT_TRUE(w.Make(nullptr, CRect(20, 20, 140, 100), WS_POPUP | WS_VISIBLE));
    Pump();
    // Creating and showing the window may leave entries behind; the comparison below needs an
    // empty log.
    w.log.clear();
    // The timer is armed first but falls due only after its minimum interval, so its entry is
    // wanted last, behind the posts and the click.
    w.SetTimer(7, USER_TIMER_MINIMUM);
    w.PostMessage(WM_USER + 1, 1);
    PostClick(w, POINT{5, 5});
    w.PostMessage(WM_USER + 1, 2);
    ASSERT_TRUE(PumpUntil([&] { return w.log.size() >= 5; }));
    std::vector<std::string> want{"post 1", "down", "up", "post 2", "timer 7"};
    EXPECT_EQ(w.log, want);
    w.DestroyWindow();
}

TEST_F(MessageOrderTest, PostFromAWorkerIsServedByTheQtLoop) {
    RecordingWnd w;
    ASSERT_TRUE(w.Make(nullptr, CRect(20, 20, 140, 100), WS_POPUP));
    // The handle is taken on the main thread, so the worker needs nothing from the window object.
    HWND h = w;
    std::thread t([h] { PostMessage(h, WM_USER + 1, 3, 0); });
    t.join();
    ASSERT_TRUE(PumpUntil([&] { return !w.log.empty(); }));
    EXPECT_EQ(w.log.front(), "post 3");
    w.DestroyWindow();
}

namespace {
class FilteringWnd : public RecordingWnd {
public:
    // TRUE means the message is used up and is not dispatched. Only the post with wParam 9 is
    // stopped, so 4 still reaches the log.
    BOOL PreTranslateMessage(MSG* m) override { return m->message == WM_USER + 1 && m->wParam == 9; }
};
}  // namespace

TEST_F(MessageOrderTest, PreTranslateMessageSeesQueuedMessagesFirst) {
    FilteringWnd w;
    ASSERT_TRUE(w.Make(nullptr, CRect(20, 20, 140, 100), WS_POPUP));
    w.PostMessage(WM_USER + 1, 9);
    w.PostMessage(WM_USER + 1, 4);
    ASSERT_TRUE(PumpUntil([&] { return !w.log.empty(); }));
    // A further round gives a wrongly delivered second entry the chance to show up before the log
    // is compared.
    Pump();
    EXPECT_EQ(w.log, std::vector<std::string>{"post 4"});
    w.DestroyWindow();
}

TEST_F(MessageOrderTest, ApplicationLoopRunsUntilQuitWithItsCode) {
    struct App : CWinApp {
        App() : CWinApp(L"nKDM test") {}
    } app;
    RecordingWnd w;
    ASSERT_TRUE(w.Make(nullptr, CRect(20, 20, 140, 100), WS_POPUP));
    w.PostMessage(WM_USER + 1, 8);
    // The quit is requested before the loop starts, yet the message posted earlier must still be
    // delivered. Run then returns the 5 given here.
    PostQuitMessage(5);
    EXPECT_EQ(app.Run(), 5);
    EXPECT_EQ(w.log, std::vector<std::string>{"post 8"});
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(AfxGetAppName(), L"nKDM test");
    w.DestroyWindow();
}
