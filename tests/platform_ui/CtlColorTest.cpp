// Colour requests reflected to the control, and mouse hover and leave tracking.
#include "UiTestSupport.h"

using namespace ui::testing;

namespace {
class RedParent : public CWnd {
public:
    // Red stands for the parent's own background, and TRUE tells Windows that nothing is left to
    // erase.
    afx_msg BOOL OnEraseBkgnd(CDC* dc) {
        CRect r;
        GetClientRect(&r);
        dc->FillSolidRect(&r, RGB(255, 0, 0));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RedParent, CWnd)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// A label that asks for no background and blue text, through the reflected request.
class Label : public CStatic {
public:
    int asked = 0;
    // The count proves that the request reached the control by reflection. The null brush paints
    // nothing, so the parent's red stays behind the text.
    afx_msg HBRUSH CtlColor(CDC* dc, UINT kind) {
        ++asked;
        EXPECT_EQ(kind, (UINT)CTLCOLOR_STATIC);
        dc->SetTextColor(RGB(0, 0, 255));
        dc->SetBkMode(TRANSPARENT);
        return (HBRUSH)GetStockObject(NULL_BRUSH);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Label, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// A multi-line edit without a background of its own, as the call page's number field.
class ClearEdit : public CEdit {
public:
    afx_msg HBRUSH CtlColor(CDC* dc, UINT) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        return (HBRUSH)GetStockObject(NULL_BRUSH);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ClearEdit, CEdit)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class Tracker : public CWnd {
public:
    std::vector<UINT> seen;
    afx_msg void OnMouseMove(UINT, CPoint) {
        // A tracking request is used up by the hover or leave it reports, so it is made anew on a
        // move. The hover time of 1 ms keeps the test short.
        TRACKMOUSEEVENT t{sizeof t, TME_HOVER | TME_LEAVE, m_hWnd, 1};
        TrackMouseEvent(&t);
    }
    afx_msg void OnMouseHover(UINT, CPoint) { seen.push_back(WM_MOUSEHOVER); }
    afx_msg void OnMouseLeave() { seen.push_back(WM_MOUSELEAVE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Tracker, CWnd)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEHOVER()
    ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()
}  // namespace

class CtlColorTest : public UiTest {};

TEST_F(CtlColorTest, TransparentLabelShowsItsParentThrough) {
    RedParent p;
    ASSERT_TRUE(p.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP | WS_VISIBLE, CRect(60, 60, 260, 120), nullptr, 0));
    Label l;
    ASSERT_TRUE(l.Create(L"Signal", WS_CHILD | WS_VISIBLE, CRect(10, 10, 190, 40), &p));
    Pump();
    EXPECT_GT(l.asked, 0);
    WindowShot shot = Snapshot(p);
    // In the parent's coordinates, set a little inside the label, which starts at (10, 10).
    CRect label(12, 12, 120, 38);
    EXPECT_GT(shot.Count(label, [](COLORREF c) { return c == RGB(255, 0, 0); }), 0);
    // Smoothed letter edges mix blue with the red behind them, so mostly blue pixels count and not
    // just pure blue.
    EXPECT_GT(shot.Count(label, [](COLORREF c) { return GetBValue(c) > 150 && GetRValue(c) < 120; }), 0);
    EXPECT_EQ(shot.Count(label, [](COLORREF c) { return c == GetSysColor(COLOR_BTNFACE); }), 0);
    // A shorter text leaves no trace of the longer one.
    l.SetWindowText(L"S");
    Pump();
    // The strip begins at x 40, to the right of the single S. Any pixel there that is not red
    // would be left over from the longer text.
    EXPECT_EQ(Snapshot(p).Count(CRect(40, 12, 120, 38), [](COLORREF c) { return c != RGB(255, 0, 0); }), 0);
    p.DestroyWindow();
}

TEST_F(CtlColorTest, HoverThenLeave) {
    Tracker a;
    ASSERT_TRUE(a.CreateEx(0, AfxRegisterWndClass(0), L"a", WS_POPUP | WS_VISIBLE, CRect(300, 60, 360, 120), nullptr, 0));
    // The second window is moved to x 400, clear of the first, which ends at 360, so that going to
    // it really leaves a.
    HWND other = MakeWindow(60, 60);
    ::MoveWindow(other, 400, 60, 60, 60, TRUE);
    Pump();
    MouseMove(a, POINT{10, 10});
    // Hover comes from a timer and not from the move itself, so the test pumps until it arrives.
    ASSERT_TRUE(PumpUntil([&] { return !a.seen.empty(); }));
    EXPECT_EQ(a.seen.front(), (UINT)WM_MOUSEHOVER);
    MouseMove(a, POINT{12, 12});
    MouseMove(other, POINT{5, 5});
    ASSERT_TRUE(PumpUntil([&] { return a.seen.size() >= 2 && a.seen.back() == WM_MOUSELEAVE; }));
    a.DestroyWindow();
}

TEST_F(CtlColorTest, TransparentMultiLineEditGrowsOverItsParent) {
    RedParent p;
    ASSERT_TRUE(p.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP | WS_VISIBLE, CRect(60, 160, 260, 260), nullptr, 0));
    ClearEdit e;
    ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(10, 10, 190, 40), &p, 77));
    e.SetWindowText(L"0123");
    Pump();
    // Takes a new picture of the parent at each call, so a count shows the state after the latest
    // Pump.
    auto count = [&](COLORREF want, CRect r) { return Snapshot(p).Count(r, [want](COLORREF c) { return c == want; }); };
    EXPECT_GT(count(RGB(255, 0, 0), CRect(12, 12, 188, 38)), 0);       // the parent shows through
    EXPECT_GT(count(RGB(255, 255, 255), CRect(12, 12, 100, 38)), 0);   // white text
    // The height grows from 30 to 80 to make room for a second line.
    e.MoveWindow(10, 10, 180, 80);
    // ES_WANTRETURN lets the return start a new line in the edit.
    Type(e, L"\r5");
    Pump();
    EXPECT_EQ(e.GetLineCount(), 2);
    // This area, y 50 to 88, lay below the old edit and is inside the grown one, so red here shows
    // that the new part is transparent too.
    EXPECT_GT(count(RGB(255, 0, 0), CRect(12, 50, 188, 88)), 0);
    p.DestroyWindow();
}
