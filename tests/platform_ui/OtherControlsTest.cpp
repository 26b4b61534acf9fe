// Tab, progress and slider controls.
#include "UiTestSupport.h"

using namespace ui::testing;

namespace {
class Host : public CWnd {
public:
    std::vector<std::string> log;
    bool refuseTab = false;
    // A nonzero result refuses the change of tab; refuseTab turns into 0 or 1 here.
    afx_msg void OnTabChanging(NMHDR*, LRESULT* r) { log.push_back("changing"); *r = refuseTab; }
    afx_msg void OnTabChange(NMHDR*, LRESULT*) { log.push_back("change"); }
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar*) { log.push_back("scroll " + std::to_string(code) + " " + std::to_string(pos)); }
    DECLARE_MESSAGE_MAP()
};
// The tab notifications are matched by control ID, so the tab must be created as 600. The slider
// reports through WM_HSCROLL, which carries no such filter.
BEGIN_MESSAGE_MAP(Host, CWnd)
    ON_NOTIFY(TCN_SELCHANGING, 600, OnTabChanging)
    ON_NOTIFY(TCN_SELCHANGE, 600, OnTabChange)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()
}  // namespace

class OtherControlsTest : public UiTest {
protected:
    void SetUp() override {
        // The base goes first, so that its failure handler is in place before a window is created.
        // TearDown runs the other way round and destroys the host while the handler still stands.
        UiTest::SetUp();
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"h", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
    }
    void TearDown() override {
        host.DestroyWindow();
        UiTest::TearDown();
    }
    Host host;
};

TEST_F(OtherControlsTest, TabSelectionCanBeRefused) {
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 600));
    tab.InsertItem(0, L"Run");
    tab.InsertItem(1, L"Prompts");
    tab.InsertItem(2, L"Standby");
    EXPECT_EQ(tab.GetCurSel(), 0);
    CRect r;
    // The rectangle is in the tab control's own coordinates, which is what ClickAt is given.
    ASSERT_TRUE(tab.GetItemRect(2, &r));
    ClickAt(tab, r.CenterPoint());
    EXPECT_EQ(tab.GetCurSel(), 2);
    EXPECT_EQ(host.log, (std::vector<std::string>{"changing", "change"}));
    host.refuseTab = true;
    tab.GetItemRect(1, &r);
    ClickAt(tab, r.CenterPoint());
    EXPECT_EQ(tab.GetCurSel(), 2);
    EXPECT_EQ(tab.SetCurSel(0), 2);   // the program's own choice notifies nobody
    // The log holds "changing" and "change" from the first click and a lone "changing" from the
    // refused one. SetCurSel added nothing.
    EXPECT_EQ(host.log.size(), 3u);
    CRect page(0, 0, 300, 200);
    tab.AdjustRect(FALSE, &page);
    // AdjustRect with FALSE turns the control's rectangle into the page area. A rectangle's bottom
    // edge is exclusive, so the page may begin exactly at r.bottom.
    EXPECT_GT(page.top, r.bottom - 1);
    EXPECT_LT(page.Height(), 200);
}

TEST_F(OtherControlsTest, ProgressRangeAndPosition) {
    CProgressCtrl p;
    ASSERT_TRUE(p.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 16), &host, 601));
    p.SetRange(0, 100);
    // SetPos and OffsetPos both return the position before the change: 0, then 33, which leaves
    // the bar at 66.
    EXPECT_EQ(p.SetPos(33), 0);
    EXPECT_EQ(p.OffsetPos(33), 33);
    EXPECT_EQ(p.GetPos(), 66);
    // A position beyond the range is cut to its upper end, so 500 becomes 100.
    p.SetPos(500);
    EXPECT_EQ(p.GetPos(), 100);
    int lo, hi;
    p.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    Pump();
    // The bar fills two thirds less a little at 66.
    p.SetPos(66);
    Pump();
    CRect pr;
    p.GetWindowRect(&pr);
    host.ScreenToClient(&pr);
    // At 66 of 100 about 132 of the 200 pixels are filled, so 60 lies well inside the fill and 180
    // well outside it.
    EXPECT_EQ(WindowPixel(host, pr.left + 60, pr.top + 8), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_NE(WindowPixel(host, pr.left + 180, pr.top + 8), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(OtherControlsTest, SliderDragNotifiesItsParent) {
    CSliderCtrl s;
    ASSERT_TRUE(s.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(0, 100, 110, 130), &host, 602));
    s.SetRange(0, 10);
    s.SetPos(0);
    EXPECT_EQ(s.GetPos(), 0);
    MouseDown(s, POINT{3, 15});       // on the thumb
    // The thumb moves 50 pixels and must land on 5, so one step is about 10 pixels of travel.
    MouseMove(s, POINT{53, 15});
    MouseUp(s, POINT{53, 15});
    EXPECT_EQ(s.GetPos(), 5);
    ASSERT_GE(host.log.size(), 3u);
    EXPECT_EQ(host.log.front(), "scroll 5 5");        // TB_THUMBTRACK at 5
    EXPECT_EQ(host.log.back(), "scroll 8 5");         // TB_ENDTRACK
    // The slider needs the focus for the arrow key to reach it; one press moves it by one step,
    // from 5 to 6.
    s.SetFocus();
    PressKey(VK_RIGHT);
    EXPECT_EQ(s.GetPos(), 6);
}
