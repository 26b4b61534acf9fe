// Bitmap buttons: which frame each look shows, by the pixels on screen; the
// notices they post; radio groups; rows laid out by CBtnPosMgr.
#include "ControlsTestSupport.h"

#include "ResMgr/ResMgr.h"
#include "controls/BmpBtnEx.h"
#include "controls/BmpButton.h"
#include "controls/BtnPosMgr.h"
#include "controls/RadioButtonEx.h"
#include "framework/Messages.h"

#include <memory>

namespace {

using ui::testing::PumpUntil;
using ui::testing::WindowPixel;

// The colours all differ, so one pixel read from the screen tells which frame was drawn. MakeStrip
// reads one entry for each frame, so a strip made from this array can have at most five.
const COLORREF kStrip[5] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0), RGB(90, 90, 90)};

struct BmpFrameCase {
    UINT state;
    BOOL hover;
    int frame;
};

// FrameFor needs no window, so the choice of frame is tested apart from the drawing. Pressed gives
// 2 with or without hover; disabled is not looked at, so disabled with hover still gives 1.
TEST(BmpButtonFrames, PressedBeatsHoverAndDisabledLooksEnabled)
{
    const BmpFrameCase cases[] = {
        {0, FALSE, 0}, {0, TRUE, 1}, {ODS_SELECTED, FALSE, 2}, {ODS_SELECTED, TRUE, 2},
        {ODS_DISABLED, FALSE, 0}, {ODS_DISABLED, TRUE, 1}, {ODS_FOCUS, FALSE, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBmpButton::FrameFor(c.state, c.hover), c.frame) << "state " << c.state << " hover " << c.hover;
}

struct RadioFrameCase {
    UINT state;
    BOOL checked, pushed, hover, five;
    int frame;
};

// The rows fix the order of the tests inside FrameFor: disabled first, then checked, then pressed
// or pushed, then hover, then normal. Swapping two of them breaks a row, for example checked,
// pressed and hovered together must give 3. With four frames a disabled button stops at 0 and does
// not fall through to its checked look.
TEST(RadioButtonFrames, FirstMatchWins)
{
    const RadioFrameCase cases[] = {
        {0, FALSE, FALSE, FALSE, TRUE, 0},
        {0, FALSE, FALSE, TRUE, TRUE, 1},
        {ODS_SELECTED, FALSE, FALSE, TRUE, TRUE, 2},
        {0, FALSE, TRUE, FALSE, TRUE, 2},
        {0, TRUE, FALSE, FALSE, TRUE, 3},
        {ODS_SELECTED, TRUE, TRUE, TRUE, TRUE, 3},      // checked and pressed shows checked
        {ODS_DISABLED, FALSE, FALSE, FALSE, TRUE, 4},
        {ODS_DISABLED, TRUE, FALSE, FALSE, TRUE, 4},    // checked and disabled, five frames
        {ODS_DISABLED, TRUE, TRUE, TRUE, FALSE, 0},     // four frames have no disabled look
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRadioButtonEx::FrameFor(c.state, c.checked, c.pushed, c.hover, c.five), c.frame)
            << "state " << c.state << " checked " << c.checked << " pushed " << c.pushed << " hover " << c.hover
            << " five " << c.five;
}

class ButtonTest : public ControlsTest {
protected:
    void TearDown() override
    {
        // The buttons are locals of the test bodies and are gone by now, so no live control still
        // uses a strip when it is deleted.
        for (HBITMAP b : m_bitmaps)
            ::DeleteObject(b);
        ControlsTest::TearDown();
    }
    // The fixture keeps the handle and deletes it in TearDown; a test must not delete it too.
    HBITMAP Strip(int frames)
    {
        HBITMAP b = MakeStrip(frames, 20, 16, kStrip);
        m_bitmaps.push_back(b);
        return b;
    }
    void MakeRadio(CRadioButtonEx& button, UINT id, POINT at, int frames)
    {
        // The 5 by 5 rectangle is only a starting size. The tests move the mouse to (5, 5), just
        // outside such a window, so they rely on the button taking the 20 by 16 size of its frame.
        ASSERT_TRUE(button.Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(at.x, at.y, at.x + 5, at.y + 5), &m_host, id));
        // The five-frame flag follows from the strip: with 4 frames it is FALSE and a disabled
        // button falls back to frame 0.
        button.SetSkinBitmap(Strip(frames), &at, frames == 5);
        ui::testing::Pump();
    }
    static bool Shows(HWND h, COLORREF c)
    {
        // Painting comes with the message loop, so the pixel is polled while messages are pumped
        // instead of being read once. The frames are filled with one colour, so any point inside
        // the face would do as well as (4, 4).
        return PumpUntil([&] { return WindowPixel(h, 4, 4) == c; }, 2000);
    }
    std::vector<HBITMAP> m_bitmaps;
};

TEST_F(ButtonTest, RadioButtonShowsEachLookOfItsStrip)
{
    CRadioButtonEx button;
    MakeRadio(button, 2001, CPoint(30, 30), 5);
    EXPECT_EQ(button.GetFrameWidth(), 20);
    EXPECT_EQ(button.GetFrameHeight(), 16);
    HWND h = button.GetSafeHwnd();
    EXPECT_TRUE(Shows(h, kStrip[0])) << "normal";
    ui::testing::MouseMove(h, CPoint(5, 5));
    EXPECT_TRUE(Shows(h, kStrip[1])) << "hover";
    ui::testing::MouseDown(h, CPoint(5, 5));
    EXPECT_TRUE(Shows(h, kStrip[2])) << "pressed";
    ui::testing::MouseUp(h, CPoint(5, 5));
    // The field is written directly, so the repaint has to be asked for. The mouse is still over
    // the button, which makes this also a check that checked (3) wins over hover (1).
    button.m_bChecked = 1;
    button.Invalidate();
    EXPECT_TRUE(Shows(h, kStrip[3])) << "checked";
    // No Invalidate follows here: the change of the enabled state has to repaint the button by
    // itself.
    button.EnableWindow(FALSE);
    EXPECT_TRUE(Shows(h, kStrip[4])) << "disabled";
    button.EnableWindow(TRUE);
    EXPECT_TRUE(Shows(h, kStrip[3])) << "checked again once enabled";
}

TEST_F(ButtonTest, FourFrameRadioButtonLooksNormalWhenDisabled)
{
    CRadioButtonEx button;
    MakeRadio(button, 2001, CPoint(30, 30), 4);
    // Checked is set on purpose: the expected frame is 0, not 3, as in the last row of the radio
    // frame table.
    button.m_bChecked = 1;
    button.EnableWindow(FALSE);
    EXPECT_TRUE(Shows(button.GetSafeHwnd(), kStrip[0]));
}

TEST_F(ButtonTest, BitmapSetDirectlyReplacesTheSkinForGood)
{
    CRadioButtonEx button;
    ASSERT_TRUE(button.Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(30, 30, 40, 40), &m_host, 2001));
    const CPoint at(30, 30);
    button.SetSkin(QVIDB_TOOLBAR_CONN, &at, TRUE);
    // The resource skin must really be in place first, otherwise the empty id after SetSkinBitmap
    // would prove nothing.
    ASSERT_EQ(button.GetSkinId(), CString(QVIDB_TOOLBAR_CONN));
    button.SetSkinBitmap(Strip(5), &at, TRUE);
    EXPECT_TRUE(button.GetSkinId().IsEmpty());
    // Several paints later the strip still shows, not the resource skin.
    for (int i = 0; i < 3; ++i) {
        button.Invalidate();
        EXPECT_TRUE(Shows(button.GetSafeHwnd(), kStrip[0])) << "paint " << i;
    }
}

TEST_F(ButtonTest, UnknownSkinIdLeavesTheButtonAsItWas)
{
    CRadioButtonEx radio;
    MakeRadio(radio, 2001, CPoint(30, 30), 5);
    // The radio button has a strip but no skin id. The failed call must neither store the unknown
    // id nor drop the strip.
    radio.SetSkin(_T("QVIDB_NO_SUCH_PICTURE"), nullptr, TRUE);
    EXPECT_TRUE(radio.GetSkinId().IsEmpty());
    EXPECT_TRUE(Shows(radio.GetSafeHwnd(), kStrip[0]));

    CBmpButton push;
    ASSERT_TRUE(push.Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(100, 30, 110, 40), &m_host, 2002));
    const CPoint at(100, 30);
    push.SetSkin(QVIDB_CALL_BITMAP_ANSWER, &at, QVIDS_BUTTON_ANSWER);
    HBITMAP before = push.GetSkinHandle();
    // Without this check two null handles would compare equal below and the test would pass with
    // no skin loaded at all.
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(push.ChangeSkin(_T("QVIDB_NO_SUCH_PICTURE"), nullptr));
    EXPECT_EQ(push.GetSkinHandle(), before);
}

TEST_F(ButtonTest, PushButtonShowsNormalHoverAndPressedFramesOfItsShippedSkin)
{
    CBmpButton button;
    ASSERT_TRUE(button.Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(40, 40, 50, 50), &m_host, 2003));
    const CPoint at(40, 40);
    button.SetSkin(QVIDB_CALL_BITMAP_ANSWER, &at, nullptr);
    HBITMAP skin = button.GetSkinHandle();
    ASSERT_NE(skin, nullptr);
    BITMAP bm{};
    ::GetObject(skin, sizeof(bm), &bm);
    // The strip holds three frames side by side, so the button is a third of the bitmap wide and
    // as high as the whole of it.
    ASSERT_EQ(button.GetFrameWidth(), bm.bmWidth / 3);
    CRect rc;
    button.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), bm.bmWidth / 3);
    EXPECT_EQ(rc.Height(), bm.bmHeight);

    // A point of the face away from the caption, in each frame of the strip.
    const int x = 6;
    const int y = bm.bmHeight / 2;
    // The same point of the face lies one frame width further right in each frame: with frames 60
    // wide, x = 6 is read at 6, 66 and 126. Reading the colours from the skin keeps the test valid
    // when the picture changes.
    const COLORREF normal = BitmapPixel(skin, x, y);
    const COLORREF hover = BitmapPixel(skin, button.GetFrameWidth() + x, y);
    const COLORREF pressed = BitmapPixel(skin, 2 * button.GetFrameWidth() + x, y);
    // If neighbouring frames had the same colour here, the waits below would succeed without the
    // look having changed.
    ASSERT_NE(normal, hover);
    ASSERT_NE(hover, pressed);
    HWND h = button.GetSafeHwnd();
    auto shows = [&](COLORREF c) { return PumpUntil([&] { return WindowPixel(h, x, y) == c; }, 2000); };
    EXPECT_TRUE(shows(normal)) << "normal";
    ui::testing::MouseMove(h, CPoint(x, y));
    EXPECT_TRUE(shows(hover)) << "hover";
    ui::testing::MouseDown(h, CPoint(x, y));
    EXPECT_TRUE(shows(pressed)) << "pressed";
    ui::testing::MouseUp(h, CPoint(x, y));
    // The mouse has not left the button, so releasing it leads back to hover and not to normal.
    EXPECT_TRUE(shows(hover)) << "released under the mouse";
    button.EnableWindow(FALSE);
    ui::testing::Pump(20);
    // Only the pressed colour is ruled out, because FrameFor gives 1 for a disabled button under
    // the mouse and 0 otherwise, and both count as looking enabled.
    EXPECT_NE(WindowPixel(h, x, y), pressed) << "no disabled frame: looks enabled";
}

// The caption is white while the button works and greyed while it is disabled (the skins
// have no disabled frame, so the caption is what shows it).
TEST_F(ButtonTest, DisabledPushButtonGreysItsCaption)
{
    CBmpButton button;
    ASSERT_TRUE(button.Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(40, 40, 50, 50), &m_host, 2004));
    const CPoint at(40, 40);
    button.SetSkin(QVIDB_CONN_CONN, &at, QVIDS_BUTTON_CONN);
    // The mouse is put on the host, away from the button, so that a hover look does not mix into
    // the count.
    ui::testing::MouseMove(m_host.GetSafeHwnd(), CPoint(400, 300));
    HWND h = button.GetSafeHwnd();
    CRect rc;
    button.GetClientRect(&rc);
    // Counts pure white over the whole client area. This works only while the skin itself has no
    // pure white pixel, or the count could never fall to 0.
    auto white = [&] {
        return ui::testing::Snapshot(h).Count(rc, [](COLORREF c) { return c == RGB(255, 255, 255); });
    };
    // Has to hold before the button is disabled, otherwise "no white left" would be true from the
    // start.
    ASSERT_TRUE(PumpUntil([&] { return white() > 0; }, 2000)) << "a white caption";
    button.EnableWindow(FALSE);
    EXPECT_TRUE(PumpUntil([&] { return white() == 0; }, 2000)) << "no white left";
    button.EnableWindow(TRUE);
    EXPECT_TRUE(PumpUntil([&] { return white() > 0; }, 2000));
}

TEST_F(ButtonTest, PushButtonPostsDownUpAndDoubleClickToItsParent)
{
    CBmpButton button;
    ASSERT_TRUE(button.Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(40, 40, 50, 50), &m_host, 2003));
    button.SetSkin(QVIDB_CALL_BITMAP_ANSWER, nullptr, nullptr);
    HWND h = button.GetSafeHwnd();

    // Notices off: a double-click still posts WM_BTN_DBLCLK with 0.
    ui::testing::DoubleClick(h, CPoint(4, 4));
    ui::testing::Pump(20);
    EXPECT_EQ(m_host.Count(WM_BTN_DOWN), 0);
    ASSERT_EQ(m_host.Params(WM_BTN_DBLCLK), std::vector<WPARAM>{0});

    // Drops what the double-click posted, so the lists below hold only this press and release.
    m_host.got.clear();
    // The second argument comes back as the wParam of the notices, which lets a parent tell its
    // buttons apart.
    button.SetNotify(TRUE, 49);
    ui::testing::MouseDown(h, CPoint(4, 4));
    // The up notice is due even when the mouse is let go outside the button, so a parent that saw
    // the press also sees its end.
    ui::testing::MouseUp(h, CPoint(-30, -30));   // released outside
    ui::testing::Pump(20);
    EXPECT_EQ(m_host.Params(WM_BTN_DOWN), std::vector<WPARAM>{49});
    EXPECT_EQ(m_host.Params(WM_BTN_UP), std::vector<WPARAM>{49});
}

// The owner's side of a radio group: the clicked button is the checked one.
class GroupOwner : public CWnd {
public:
    CRadioButtonEx buttons[3];
    int clicks = 0;
protected:
    // ON_CONTROL_RANGE hands over the id of the clicked control. Id 2002 checks buttons[1] and
    // clears the other two; all three are repainted because any of them may have just lost its
    // check.
    afx_msg void OnPick(UINT id)
    {
        ++clicks;
        for (int i = 0; i < 3; ++i) {
            buttons[i].m_bChecked = static_cast<UINT>(2001 + i) == id ? 1 : 0;
            buttons[i].Invalidate(FALSE);
        }
    }
    DECLARE_MESSAGE_MAP()
};
// The range has to match the ids given at Create and the 2001 + i in OnPick; a click from an id
// outside it never reaches OnPick.
BEGIN_MESSAGE_MAP(GroupOwner, CWnd)
    ON_CONTROL_RANGE(BN_CLICKED, 2001, 2003, OnPick)
END_MESSAGE_MAP()

TEST_F(ButtonTest, RadioGroupShowsOnlyTheClickedButtonChecked)
{
    GroupOwner owner;
    ASSERT_TRUE(owner.Create(nullptr, _T(""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), &m_host, 3000));
    for (int i = 0; i < 3; ++i) {
        // The parent is the owner and not m_host, since BN_CLICKED goes to the parent of the
        // button.
        ASSERT_TRUE(owner.buttons[i].Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &owner, 2001 + i));
        const CPoint at(10 + 30 * i, 10);
        owner.buttons[i].SetSkinBitmap(Strip(5), &at, TRUE);
    }
    for (int pick = 0; pick < 3; ++pick) {
        ui::testing::Click(owner.buttons[pick].GetSafeHwnd());
        ui::testing::MouseMove(m_host.GetSafeHwnd(), CPoint(400, 300));   // away, so no hover look
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Shows(owner.buttons[i].GetSafeHwnd(), i == pick ? kStrip[3] : kStrip[0]))
                << "picked " << pick << ", button " << i;
    }
    // One notice for each of the three clicks; a button that reported a click twice would give 6.
    EXPECT_EQ(owner.clicks, 3);
}

TEST_F(ButtonTest, LosingTheCaptureTellsTheGrandparentWhenAsked)
{
    CWnd panel;
    // The panel stands between the buttons and m_host, which makes the recording window their
    // grandparent.
    ASSERT_TRUE(panel.Create(nullptr, _T(""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), &m_host, 3000));
    CRadioButtonEx quiet;
    CRadioButtonEx telling;
    ASSERT_TRUE(quiet.Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &panel, 2001));
    ASSERT_TRUE(telling.Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &panel, 2002));
    const CPoint a(10, 10);
    const CPoint b(50, 10);
    quiet.SetSkinBitmap(Strip(5), &a, TRUE);
    telling.SetSkinBitmap(Strip(5), &b, TRUE);
    telling.SetCaptureNotify(TRUE);

    // The quiet button is clicked first, while no notice can have come from the other one, so the
    // count of 0 speaks for it alone.
    ui::testing::Click(quiet.GetSafeHwnd());
    ui::testing::Pump(20);
    EXPECT_EQ(m_host.Count(WM_RESTORE_FOCUS), 0);
    ui::testing::Click(telling.GetSafeHwnd());
    ui::testing::Pump(20);
    EXPECT_GE(m_host.Count(WM_RESTORE_FOCUS), 1);
}

TEST(BtnPosMgr, RowGrowsLeftAndHiddenButtonsShareThePlaceOfTheNext)
{
    CBmpBtnEx buttons[4];
    CBtnPosMgr manager;
    // The buttons have no windows here: Layout is checked through the positions they store. The
    // array is declared before the manager, so it outlives the object that was given its
    // addresses.
    for (auto& b : buttons)
        manager.AddBtn(&b);
    const CPoint anchor(500, 4);
    manager.SetAnchor(&anchor);
    manager.SetSpace(60);
    buttons[2].SetVisible(FALSE);
    manager.Layout();
    // Each visible button moves the next place 60 to the left: 500, 440, 380. Button 2 is hidden
    // and gets 380 but uses up no step, so button 3 gets 380 as well and the row shows no gap.
    const int expected[4] = {500, 440, 380, 380};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i].GetPos().x, expected[i]) << "button " << i;
        EXPECT_EQ(buttons[i].GetPos().y, 4);
    }
}

TEST_F(ButtonTest, VisibleFlagShowsNothingUntilAskedTo)
{
    CBmpBtnEx button;
    ASSERT_TRUE(button.Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(40, 40, 50, 50), &m_host, 2004));
    // FALSE hides the window at once, while TRUE only sets the flag and leaves the showing to
    // ShowIfVisible.
    button.SetVisible(FALSE);
    EXPECT_FALSE(button.IsWindowVisible());
    button.SetVisible(TRUE);
    EXPECT_FALSE(button.IsWindowVisible());
    button.ShowIfVisible(SW_SHOW);
    EXPECT_TRUE(button.IsWindowVisible());
    button.SetVisible(FALSE);
    // With the flag off the SW_SHOW is ignored, and the return value tells that the window stayed
    // hidden.
    EXPECT_FALSE(button.ShowIfVisible(SW_SHOW));
    EXPECT_FALSE(button.IsWindowVisible());
}

}  // namespace
