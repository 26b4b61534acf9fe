// Buttons: owner-draw notifications on every state change, capture, checks.
#include "UiTestSupport.h"

using namespace ui::testing;

namespace {
// Copies of the two fields the tests check, because the structure passed to DrawItem need not
// outlive the call.
struct Draw {
    UINT action, state;
};
class RecButton : public CButton {
public:
    std::vector<Draw> draws;
    void DrawItem(LPDRAWITEMSTRUCT d) override {
        draws.push_back(Draw{d->itemAction, d->itemState});
        CDC* dc = CDC::FromHandle(d->hDC);
        dc->FillSolidRect(&d->rcItem, (d->itemState & ODS_SELECTED) ? RGB(200, 0, 0) : RGB(0, 0, 200));
    }
};
class Parent : public CWnd {
public:
    int clicks = 0;
    // Counts the clicked notifications of the child with id 300, the id given to btn.
    afx_msg void OnBtn() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Parent, CWnd)
    ON_BN_CLICKED(300, OnBtn)
END_MESSAGE_MAP()
}  // namespace

class ButtonTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP | WS_VISIBLE, CRect(30, 30, 230, 130), nullptr, 0));
        ASSERT_TRUE(btn.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 90, 40), &parent, 300));
        // Lets the first paints happen, then forgets them, so that a test finds just the draws it
        // caused.
        Pump();
        btn.draws.clear();
    }
    void TearDown() override {
        // The child button's window goes with its parent's, before the base class cleans up.
        parent.DestroyWindow();
        UiTest::TearDown();
    }
    Parent parent;
    RecButton btn;
};

TEST_F(ButtonTest, OwnerDrawGetsEveryStateChangeAtOnce) {
    MouseDown(btn, POINT{5, 5});
    // No pumping: the notifications come while the press is handled.
    ASSERT_FALSE(btn.draws.empty());
    // The press causes both a selection and a focus draw. Flags are used so that the test does not
    // depend on which comes first.
    bool sawSelected = false, sawFocus = false;
    for (auto& d : btn.draws) {
        if (d.action == ODA_SELECT && (d.state & ODS_SELECTED)) sawSelected = true;
        if (d.action == ODA_FOCUS && (d.state & ODS_FOCUS)) sawFocus = true;
    }
    EXPECT_TRUE(sawSelected);
    EXPECT_TRUE(sawFocus);
    EXPECT_TRUE(btn.GetState() & BST_PUSHED);
    btn.draws.clear();
    MouseUp(btn, POINT{5, 5});
    ASSERT_FALSE(btn.draws.empty());
    // The last draw counts: after the release it must be a selection change that shows the button
    // up again.
    EXPECT_EQ(btn.draws.back().action, (UINT)ODA_SELECT);
    EXPECT_FALSE(btn.draws.back().state & ODS_SELECTED);
    EXPECT_EQ(parent.clicks, 1);
    btn.draws.clear();
    btn.EnableWindow(FALSE);
    // Disabling redraws at once as well, with no Pump in between.
    ASSERT_FALSE(btn.draws.empty());
    EXPECT_TRUE(btn.draws.back().state & ODS_DISABLED);
}

TEST_F(ButtonTest, ReleaseOutsideIsNoClick) {
    MouseDown(btn, POINT{5, 5});
    EXPECT_EQ(GetCapture(), btn.m_hWnd);
    // The point is in the button's own coordinates. The button is 80 by 30, so (150, 70) lies
    // beyond both edges.
    MouseMove(btn, POINT{150, 70});   // outside the button, the capture keeps it
    EXPECT_FALSE(btn.GetState() & BST_PUSHED);
    MouseUp(btn, POINT{150, 70});
    EXPECT_EQ(parent.clicks, 0);
    // The release gives up the capture even when it makes no click.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, AutoRadioButtonsFormAGroup) {
    CButton a, b, c;
    // WS_GROUP on a opens a group that b joins. The same style on c begins the next one, so clicks
    // on c cannot clear b.
    ASSERT_TRUE(a.Create(L"a", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(100, 0, 190, 20), &parent, 301));
    ASSERT_TRUE(b.Create(L"b", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(100, 20, 190, 40), &parent, 302));
    ASSERT_TRUE(c.Create(L"c", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_GROUP, CRect(100, 40, 190, 60), &parent, 303));
    a.SetCheck(BST_CHECKED);
    Click(b);
    EXPECT_EQ(a.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(b.GetCheck(), BST_CHECKED);
    Click(c);
    EXPECT_EQ(c.GetCheck(), BST_CHECKED);
    EXPECT_EQ(b.GetCheck(), BST_CHECKED);   // another group
    // The message toggles the box like a mouse click, from checked back to unchecked.
    c.SendMessage(BM_CLICK);
    EXPECT_EQ(c.GetCheck(), BST_UNCHECKED);
}
