// The sliding notifier on a clock of the test's own: where it starts, how it
// slides, stays and slides out, what it tells its owner and its notify window.
#include "ControlsTestSupport.h"

#include "ResMgr/ResMgr.h"
#include "controls/NotifierWnd.h"
#include "framework/Messages.h"

#include <map>

namespace {

// One work area with what must follow from it: the edge, and the top left corner of the pop-up
// before and after it slides in.
struct EdgeCase {
    CRect work;
    int edge;
    CPoint start;
    CPoint shown;
};

TEST(NotifierEdges, TheTaskbarEdgeDecidesWhereThePopUpSlidesFrom)
{
    const CSize screen(1024, 768);
    const CSize size(200, 100);
    // With the bar at the bottom, x is 1024 - 200 = 824, and y runs from 728, just below the work
    // area, to 728 - 100 = 628. At the top it runs from 40 - 100 = -60 to 40, and at the left x
    // runs from 60 - 200 = -140 to 60. A work area as large as the screen counts as the bottom
    // edge.
    const EdgeCase cases[] = {
        {CRect(0, 0, 1024, 728), CNotifierWnd::kEdgeBottom, CPoint(824, 728), CPoint(824, 628)},
        {CRect(0, 0, 1024, 768), CNotifierWnd::kEdgeBottom, CPoint(824, 768), CPoint(824, 668)},   // no taskbar
        {CRect(0, 40, 1024, 768), CNotifierWnd::kEdgeTop, CPoint(824, -60), CPoint(824, 40)},
        {CRect(0, 0, 984, 768), CNotifierWnd::kEdgeRight, CPoint(984, 668), CPoint(784, 668)},
        {CRect(60, 0, 1024, 768), CNotifierWnd::kEdgeLeft, CPoint(-140, 668), CPoint(60, 668)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CNotifierWnd::FindEdge(c.work, screen), c.edge);
        CPoint start;
        CPoint shown;
        CNotifierWnd::EdgePositions(c.edge, c.work, size, &start, &shown);
        EXPECT_EQ(start, c.start) << "edge " << c.edge;
        EXPECT_EQ(shown, c.shown) << "edge " << c.edge;
    }
}

TEST(NotifierSteps, DelayPerMoveNeverDividesByZero)
{
    // The time is divided by the number of moves: 100 pixels at 2 a move are 50 moves, so 500 / 50
    // = 10. For 136 pixels it is 500 / 68, cut to 7. A distance of 0 or 1 counts as one move, and
    // the delay is never less than 1.
    EXPECT_EQ(CNotifierWnd::StepDelay(500, 100, 2), 10U);
    EXPECT_EQ(CNotifierWnd::StepDelay(500, 136, 2), 7U);
    EXPECT_EQ(CNotifierWnd::StepDelay(500, 0, 2), 500U);
    EXPECT_EQ(CNotifierWnd::StepDelay(500, 1, 2), 500U);
    EXPECT_EQ(CNotifierWnd::StepDelay(0, 100, 2), 1U);
}

TEST(NotifierRegion, KeyColourPixelsAreCutOutAndEveryColumnCounts)
{
    // 10 x 6: a width that is not a multiple of 4.
    HDC screen = ::GetDC(nullptr);
    // If the bits are read at 24 bits a pixel, a row of 10 takes 30 bytes and is padded to 32, so
    // code that ignores the padding drifts further with each row.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 10, 6);
    ::ReleaseDC(nullptr, screen);
    HDC mem = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    RECT all{0, 0, 10, 6};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(mem, &all, white);
    ::DeleteObject(white);
    // Two neighbours at the start of a row, the very last pixel and a single one in the middle: a
    // run at the left edge, a cut at the right edge and a hole inside a row.
    const POINT keyed[] = {{0, 0}, {1, 0}, {9, 5}, {4, 3}};
    for (const POINT& p : keyed)
        ::SetPixel(mem, p.x, p.y, RGB(255, 0, 255));
    ::SelectObject(mem, old);
    ::DeleteDC(mem);

    // The bitmap has been taken out of its device context by now, because it can be selected into
    // only one at a time and its bits should not be read while it is selected.
    HRGN region = CNotifierWnd::MakeRegion(bitmap, 255, 0, 255);
    ASSERT_NE(region, nullptr);
    for (const POINT& p : keyed)
        EXPECT_FALSE(::PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_TRUE(::PtInRegion(region, 2, 0));
    EXPECT_TRUE(::PtInRegion(region, 9, 0)) << "the rightmost column stays";
    EXPECT_TRUE(::PtInRegion(region, 8, 5));
    // Column 10 is just outside the bitmap, so the region must not reach beyond the width.
    EXPECT_FALSE(::PtInRegion(region, 10, 0));
    ::DeleteObject(region);
    ::DeleteObject(bitmap);
}

// A notifier whose timers run on the test's clock.
class ClockedNotifier : public CNotifierWnd {
public:
    // The interval is kept beside the due time because a timer that fires is scheduled again by
    // the same amount.
    struct Timer {
        ULONGLONG due;
        UINT elapse;
    };
    // Starting an id that already runs replaces its due time instead of adding a second timer, the
    // way window timers behave.
    void StartTimer(UINT id, UINT elapse) override { timers[id] = Timer{now + elapse, elapse}; }
    void StopTimer(UINT id) override { timers.erase(id); }
    // Fixed areas replace the real desktop, so the expected positions do not depend on the
    // machine.
    CRect QueryWorkArea() override { return work; }
    CSize QuerySize() override { return screen; }
    // Fires the next due timer; FALSE when none runs.
    bool Advance()
    {
        if (timers.empty())
            return false;
        // Looks for the earliest due time. The comparison is strict and the map is ordered by id,
        // so of two timers due together the one with the lower id fires first.
        auto next = timers.begin();
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->second.due < next->second.due)
                next = it;
        // The id is copied and the next due time is set before Tick runs, because Tick may stop
        // this timer, which erases the entry and makes the iterator invalid. A timer started at 0
        // with an interval of 10 moves the clock to 10 and is then due at 20.
        const UINT id = next->first;
        now = next->second.due;
        next->second.due += next->second.elapse;   // timers repeat until stopped
        Tick(id);
        return true;
    }
    // The keys are the notifier's timer ids. The tests also look up the stay timer here, under the
    // value of kStateShown.
    std::map<UINT, Timer> timers;
    ULONGLONG now = 0;
    CRect work{0, 0, 1024, 728};
    CSize screen{1024, 768};
};

// The time is the clock when the message was collected. RunUntil collects after each tick, so it
// equals the time of the tick that sent the message.
struct Event {
    ULONGLONG at;
    UINT message;
    WPARAM wp;
};

class NotifierTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The host is both the owner and, in the next line, the notify window, so both kinds of
        // report reach one place.
        ASSERT_TRUE(m_popup.Create(m_host.GetSafeHwnd()));
        m_popup.m_hNotifyWnd = m_host.GetSafeHwnd();
    }
    void TearDown() override
    {
        m_popup.DestroyWindow();
        ControlsTest::TearDown();
    }
    void Skin(LPCTSTR id) { ASSERT_TRUE(m_popup.SetSkin(id, -1, -1, -1)); }
    // Messages that reached the host so far, stamped with the clock.
    void Collect()
    {
        MSG m;
        // Taking the messages off the queue means they are not dispatched, so the host's own
        // counters do not see them. The range starts at WM_USER and leaves paint, input and timer
        // messages alone.
        while (::PeekMessage(&m, m_host.GetSafeHwnd(), WM_USER, 0xFFFF, PM_REMOVE))
            m_events.push_back(Event{m_popup.now, m.message, m.wParam});
    }
    // Runs the clock until the predicate holds or no timer is left.
    void RunUntil(const std::function<bool()>& done, ULONGLONG limit = 60000)
    {
        // Collecting before the first tick stamps the messages that Show has already sent with the
        // time before any move.
        Collect();
        // The limit is compared before each tick, so the last one may carry the clock past it.
        // With a predicate that stays false, the loop ends when no timer is left or at the limit,
        // in virtual time and without waiting.
        while (!done() && m_popup.now < limit && m_popup.Advance()) {
            positions.push_back(m_popup.GetPosition());
            Collect();
        }
    }
    std::vector<WPARAM> Shown() const
    {
        std::vector<WPARAM> out;
        for (const Event& e : m_events)
            if (e.message == WM_NOTIFIER_SHOWN)
                out.push_back(e.wp);
        return out;
    }
    // Gives the first match. The pointer goes into m_events and is valid only until that vector
    // grows or is cleared.
    const Event* Find(UINT message) const
    {
        for (const Event& e : m_events)
            if (e.message == message)
                return &e;
        return nullptr;
    }

    ClockedNotifier m_popup;
    std::vector<Event> m_events;
    std::vector<CPoint> positions;
};

TEST_F(NotifierTest, RisesStaysAndSinksWithTheTaskbarAtTheBottom)
{
    Skin(QVIDB_NOTIFY_BG);
    const CSize size = m_popup.GetSize();
    ASSERT_GT(size.cy, 0);
    // The three numbers are the times for sliding in, staying and sliding out, in milliseconds.
    m_popup.Show(L"New message", 500, 6000, 500);
    EXPECT_EQ(m_popup.GetState(), CNotifierWnd::kStateAppearing);
    EXPECT_EQ(m_popup.GetStartPosition(), CPoint(1024 - size.cx, 728));
    EXPECT_EQ(m_popup.GetAppearStep(), CNotifierWnd::StepDelay(500, size.cy, 2));
    EXPECT_TRUE(m_popup.IsWindowVisible());

    RunUntil([&] { return m_popup.GetState() == CNotifierWnd::kStateHidden; });
    EXPECT_EQ(m_popup.GetState(), CNotifierWnd::kStateHidden);
    EXPECT_FALSE(m_popup.IsShown());
    // The first 1 and 0 enclose the slide-in. The remaining 1, 1 and 0 come from the end of the
    // stay and the slide-out, since a pop-up that stays sends just the first two.
    EXPECT_EQ(Shown(), (std::vector<WPARAM>{1, 0, 1, 1, 0}));

    // Up 2 pixels a move, never beyond the shown position, then back down to the start.
    const int shownY = 728 - size.cy;
    // Screen coordinates grow downwards, so the smallest y is the highest point the pop-up
    // reached.
    int lowest = 10000;
    for (size_t i = 1; i < positions.size(); ++i) {
        EXPECT_LE(std::abs(positions[i].y - positions[i - 1].y), 2);
        EXPECT_EQ(positions[i].x, 1024 - size.cx);
        lowest = std::min(lowest, static_cast<int>(positions[i].y));
    }
    EXPECT_EQ(lowest, shownY) << "arrives exactly, whatever the height";

    // The stay time starts when the slide-in ends and lasts the full 6 s.
    const Event* arrived = nullptr;
    // Find looks only at the message and would return the report with 1, so the first one with 0,
    // the end of the slide-in, is searched for here.
    for (const Event& e : m_events)
        if (e.message == WM_NOTIFIER_SHOWN && e.wp == 0) {
            arrived = &e;
            break;
        }
    const Event* closed = Find(WM_NOTIFIER_CLOSED);
    ASSERT_NE(arrived, nullptr);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->at - arrived->at, 6000U);
    // One move a step until the whole height is out, then the tick that ends the slide.
    const ULONGLONG moves = static_cast<ULONGLONG>((size.cy + 1) / 2);
    EXPECT_EQ(arrived->at, (moves + 1) * m_popup.GetAppearStep());
    EXPECT_TRUE(m_popup.timers.empty());
}

TEST_F(NotifierTest, StayShownNeverSlidesOutByItself)
{
    Skin(QVIDB_CALL_BITMAP_NOTIFY_SKIN);
    m_popup.SetStayShown(TRUE);
    m_popup.Show(L"Call", 500, 6000, 500);
    // Runs for up to 60 virtual seconds, ten times the stay that was asked for, so a stay timer
    // would have fired by then.
    RunUntil([] { return false; });
    EXPECT_EQ(m_popup.GetState(), CNotifierWnd::kStateShown);
    EXPECT_TRUE(m_popup.IsShown());
    EXPECT_EQ(Find(WM_NOTIFIER_CLOSED), nullptr);
    EXPECT_EQ(Shown(), (std::vector<WPARAM>{1, 0}));
}

TEST_F(NotifierTest, ShowAgainRestartsTheStayAndBringsASinkingPopUpBack)
{
    Skin(QVIDB_NOTIFY_BG);
    m_popup.Show(L"one", 500, 6000, 500);
    RunUntil([&] { return m_popup.GetState() == CNotifierWnd::kStateShown; });
    const CPoint shown = m_popup.GetPosition();
    // The clock is moved by hand and no timer fires, so half of the stay is gone when the second
    // text comes. A due time of a full 6000 from now proves that the stay was restarted and not
    // merely continued.
    m_popup.now += 3000;
    m_popup.Show(L"two", 500, 6000, 500);
    // Asserted first, because the subscript in the next line would insert an empty entry if the
    // timer were missing.
    ASSERT_EQ(m_popup.timers.count(CNotifierWnd::kStateShown), 1U);
    EXPECT_EQ(m_popup.timers[CNotifierWnd::kStateShown].due, m_popup.now + 6000);
    EXPECT_EQ(m_popup.GetPosition(), shown);
    EXPECT_EQ(m_popup.GetText(), CString(L"two"));

    // Sinking: a few moves down, then shown again at once.
    RunUntil([&] { return m_popup.GetState() == CNotifierWnd::kStateDisappearing && m_popup.GetPosition().y > shown.y + 6; });
    // The pop-up returns to its full position at once and goes straight to the stay, without
    // sliding in again.
    m_popup.Show(L"three", 500, 6000, 500);
    EXPECT_EQ(m_popup.GetState(), CNotifierWnd::kStateShown);
    EXPECT_EQ(m_popup.GetPosition(), shown);

    // Hiding now also stops that stay time: nothing slides and nothing closes later.
    Collect();
    // What was sent so far is dropped, so the checks below see just what Hide sends: the pair 1
    // and 0, and no closing report.
    m_events.clear();
    m_popup.Hide(FALSE);
    EXPECT_TRUE(m_popup.timers.empty());
    RunUntil([] { return false; });
    EXPECT_EQ(Find(WM_NOTIFIER_CLOSED), nullptr);
    EXPECT_EQ(Shown(), (std::vector<WPARAM>{1, 0}));
    EXPECT_FALSE(m_popup.IsWindowVisible());
}

TEST_F(NotifierTest, HidingRightAfterTheStayLeavesNoSlideRunning)
{
    Skin(QVIDB_NOTIFY_BG);
    m_popup.Show(L"one", 500, 6000, 500);
    // Stops right after the tick that ended the stay, when the slide-out takes over. Hide must
    // leave neither the old timer nor the new one running.
    RunUntil([&] { return Find(WM_NOTIFIER_CLOSED) != nullptr; });
    m_popup.Hide(FALSE);
    EXPECT_TRUE(m_popup.timers.empty());
    EXPECT_EQ(m_popup.GetState(), CNotifierWnd::kStateHidden);
}

struct SideCase {
    CRect work;
    bool horizontal;
};

TEST_F(NotifierTest, SlidesAlongTheAxisOfItsEdge)
{
    Skin(QVIDB_NOTIFY_BG);
    const SideCase cases[] = {
        {CRect(0, 0, 984, 768), true}, {CRect(60, 0, 1024, 768), true}, {CRect(0, 40, 1024, 768), false}};
    for (const auto& c : cases) {
        // A pop-up that is still shown would take the new text without sliding, so each case
        // starts from the hidden state.
        m_popup.Hide(FALSE);
        // The work area is changed before Show, which derives the edge and both positions from it.
        m_popup.work = c.work;
        positions.clear();
        m_popup.Show(L"side", 500, 100, 500);
        RunUntil([&] { return m_popup.GetState() == CNotifierWnd::kStateShown; });
        CPoint start;
        CPoint shown;
        CNotifierWnd::EdgePositions(m_popup.GetEdge(), c.work, m_popup.GetSize(), &start, &shown);
        EXPECT_EQ(m_popup.GetPosition(), shown);
        // Only the coordinate along the edge is checked: y stays fixed when sliding from the left
        // or right, x when sliding from the top.
        for (const CPoint& p : positions) {
            if (c.horizontal)
                EXPECT_EQ(p.y, c.work.bottom - m_popup.GetSize().cy) << "at the bottom of the work area";
            else
                EXPECT_EQ(p.x, c.work.right - m_popup.GetSize().cx) << "at the right";
        }
    }
}

TEST_F(NotifierTest, WithoutItsSkinThePopUpStillShowsAndSlidesRight)
{
    // A missing picture is reported but is not fatal. The pop-up keeps working at its fallback
    // size.
    EXPECT_FALSE(m_popup.SetSkin(L"QVIDB_NO_SUCH_PICTURE", -1, -1, -1));
    m_popup.Show(L"plain", 500, 1000, 500);
    EXPECT_EQ(m_popup.GetSize(), CSize(CNotifierWnd::kFallbackWidth, CNotifierWnd::kFallbackHeight));
    EXPECT_GE(m_popup.GetAppearStep(), 1U);
    RunUntil([&] { return m_popup.GetState() == CNotifierWnd::kStateHidden; });
    EXPECT_EQ(Shown(), (std::vector<WPARAM>{1, 0, 1, 1, 0}));
    // The pop-up may not rise above its resting position, which is the bottom of the work area
    // less the fallback height.
    for (const CPoint& p : positions)
        EXPECT_GE(p.y, 728 - CNotifierWnd::kFallbackHeight);
}

TEST_F(NotifierTest, ButtonsKeysAndClicksReportToTheOwner)
{
    Skin(QVIDB_CALL_BITMAP_NOTIFY_SKIN);
    // Both corners of the rectangle are the same, so it gives only the position. The width and
    // height come from the skin.
    m_popup.CreateAcceptBtn(L"Answer", CRect(12, 105, 12, 105), QVIDB_CALL_BITMAP_ANSWER, QVIDS_BUTTON_ANSWER);
    m_popup.CreateDismissBtn(L"Refuse", CRect(116, 105, 116, 105), QVIDB_CALL_BITMAP_REFUSE, QVIDS_BUTTON_REJECT);
    CRect accept;
    m_popup.GetAcceptBtn().GetWindowRect(&accept);
    // Window rectangles are in screen coordinates, and the position passed above is relative to
    // the pop-up.
    m_popup.ScreenToClient(&accept);
    EXPECT_EQ(accept.TopLeft(), CPoint(12, 105));
    EXPECT_GT(accept.Width(), 0) << "sized from its skin";
    CString caption;
    m_popup.GetAcceptBtn().GetWindowText(caption);
    CString answer;
    CResMgr::Instance()->GetString(answer, QVIDS_BUTTON_ANSWER);
    // The string resource wins over the literal caption passed at creation.
    EXPECT_EQ(caption, answer);

    // The test does not advance the clock, so the pop-up is still at the start of its slide when
    // the clicks come. It has to answer in that state too.
    m_popup.Show(L"Call", 10, 6000, 10);
    ui::testing::Click(m_popup.GetAcceptBtn().GetSafeHwnd());
    ui::testing::Click(m_popup.GetDismissBtn().GetSafeHwnd());
    ui::testing::ClickAt(m_popup.GetSafeHwnd(), CPoint(100, 20));
    ui::testing::Pump(20);
    // The messages are pumped here and not collected, so they reach the host and its counters.
    EXPECT_EQ(m_host.Count(WM_NOTIFIER_OK), 1);
    EXPECT_EQ(m_host.Count(WM_NOTIFIER_CANCEL), 1);
    EXPECT_GE(m_host.Count(WM_NOTIFIER_CLICK), 1);

    MSG enter{};
    enter.hwnd = m_popup.GetSafeHwnd();
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    // The key is reported to the owner, which raises the count to 2, but it is not swallowed:
    // FALSE lets normal processing continue.
    EXPECT_FALSE(m_popup.PreTranslateMessage(&enter)) << "the key goes on";
    ui::testing::Pump(20);
    EXPECT_EQ(m_host.Count(WM_NOTIFIER_OK), 2);
}

}  // namespace
