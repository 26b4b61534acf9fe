// Report lists: sort by callback, find by item data, selection, header notifications.
#include "UiTestSupport.h"

using namespace ui::testing;

namespace {
// The list's parent records what reaches it and can refuse a divider drag. A test sets refuseTrack
// before moving the mouse.
class ListParent : public CWnd {
public:
    std::vector<int> columnClicks;
    bool refuseTrack = false;
    int trackAsked = 0;
    afx_msg void OnColumnClick(NMHDR* h, LRESULT* r) {
        // NMHDR is the first member of NMLISTVIEW, so the header pointer of a column click can be
        // cast to the full structure.
        columnClicks.push_back(reinterpret_cast<NMLISTVIEW*>(h)->iSubItem);
        *r = 0;
    }
    // The start of a drag is answered here, before the message map. Other notifications go on to
    // the base class, which brings column clicks to OnColumnClick.
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* r) override {
        NMHDR* h = reinterpret_cast<NMHDR*>(lp);
        if (h->code == HDN_BEGINTRACKW) {
            ++trackAsked;
            *r = refuseTrack;
            // TRUE marks the notification as handled, so *r is the answer: nonzero refuses the
            // drag.
            return TRUE;
        }
        return CWnd::OnNotify(wp, lp, r);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ListParent, CWnd)
    ON_NOTIFY(LVN_COLUMNCLICK, 400, OnColumnClick)
END_MESSAGE_MAP()

int CALLBACK byDataDescending(LPARAM a, LPARAM b, LPARAM) { return (int)(b - a); }
// Integer division makes keys equal within a ten: 21 and 23 both give 2, 12 and 11 both give 1.
int CALLBACK byKey(LPARAM a, LPARAM b, LPARAM) { return (int)(a / 10 - b / 10); }
}  // namespace

class ListTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP | WS_VISIBLE, CRect(40, 40, 340, 240), nullptr, 0));
        // The child id 400 must match the ON_NOTIFY entry, or column clicks would not be recorded.
        // The 300 by 200 size is also the basis for the mouse positions in the tests.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 300, 200), &parent, 400));
        list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, L"Number", LVCFMT_RIGHT, 80);
    }
    void TearDown() override {
        // Destroying the parent window also destroys the list, its child.
        parent.DestroyWindow();
        UiTest::TearDown();
    }
    // Rows are numbered from 0, so this expects an empty list. The second column gets "#" and the
    // name, which shows later whether sub-items moved with their row.
    void Fill(std::initializer_list<std::pair<const wchar_t*, LPARAM>> rows) {
        int i = 0;
        for (auto& [name, data] : rows) {
            int k = list.InsertItem(i++, name);
            list.SetItemText(k, 1, (std::wstring(L"#") + name).c_str());
            list.SetItemData(k, (DWORD_PTR)data);
        }
    }
    // The item data identifies a row wherever it goes, so reading it from top to bottom gives the
    // current order.
    std::vector<LPARAM> Order() {
        std::vector<LPARAM> v;
        for (int i = 0; i < list.GetItemCount(); ++i) v.push_back((LPARAM)list.GetItemData(i));
        return v;
    }
    ListParent parent;
    CListCtrl list;
};

TEST_F(ListTest, SortByCallbackAndFindByItemData) {
    Fill({{L"b", 2}, {L"d", 4}, {L"a", 1}, {L"c", 3}});
    ASSERT_TRUE(list.SortItems(byDataDescending, 0));
    EXPECT_EQ(Order(), (std::vector<LPARAM>{4, 3, 2, 1}));
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"d"));
    EXPECT_EQ(list.GetItemText(0, 1), CString(L"#d"));   // sub-items move with their row
    LVFINDINFO fi{};
    fi.flags = LVFI_PARAM;
    fi.lParam = 2;
    // After the descending sort the data are 4, 3, 2, 1, so the value 2 is in row 2.
    EXPECT_EQ(list.FindItem(&fi), 2);
    EXPECT_EQ(list.FindItem(&fi, 2), -1);   // the search starts after the given row
    fi.lParam = 99;
    EXPECT_EQ(list.FindItem(&fi), -1);
}

TEST_F(ListTest, SortKeepsTheOrderOfEqualKeys) {
    // By tens the keys are 2, 1, 2, 1. A stable sort puts 12 before 11 and 21 before 23, as they
    // were inserted.
    Fill({{L"x", 21}, {L"y", 12}, {L"z", 23}, {L"w", 11}});
    list.SortItems(byKey, 0);
    EXPECT_EQ(Order(), (std::vector<LPARAM>{12, 11, 21, 23}));
}

TEST_F(ListTest, SingleSelectionAndFocus) {
    Fill({{L"a", 1}, {L"b", 2}, {L"c", 3}});
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The list allows one selected row, so row 0 loses its selection. The mask leaves out the
    // focus bit, so the focus stays on row 0.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 0);
    // A click selects the row under the mouse.
    CRect r;
    list.GetItemRect(1, &r, LVIR_BOUNDS);
    ClickAt(list, r.CenterPoint());
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 1);
    list.DeleteItem(0);
    EXPECT_EQ(list.GetItemCount(), 2);
    // The selected row was at index 1 and moves up to 0 when the row above it is deleted.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
}

TEST_F(ListTest, HeaderClickAndRefusedDividerDrag) {
    CHeaderCtrl* hd = list.GetHeaderCtrl();
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(hd->GetDlgCtrlID(), 0);
    EXPECT_EQ(hd->GetItemCount(), 2);
    CRect r1;
    hd->GetItemRect(1, &r1);
    ClickAt(*hd, r1.CenterPoint());
    EXPECT_EQ(parent.columnClicks, std::vector<int>{1});
    // Drag the first divider: refused by the parent, the width stays.
    HDHITTESTINFO ht{};
    // The first column is 100 pixels wide, so its divider is at x = 100. The hit belongs to item
    // 0, the column whose width a drag there changes.
    ht.pt = POINT{100, 5};
    EXPECT_EQ(hd->HitTest(&ht), 0);
    EXPECT_TRUE(ht.flags & HHT_ONDIVIDER);
    parent.refuseTrack = true;
    MouseDown(*hd, POINT{100, 5});
    MouseMove(*hd, POINT{140, 5});
    MouseUp(*hd, POINT{140, 5});
    // The question comes once for a whole drag, not for each mouse move.
    EXPECT_EQ(parent.trackAsked, 1);
    EXPECT_EQ(list.GetColumnWidth(0), 100);
    parent.refuseTrack = false;
    MouseDown(*hd, POINT{100, 5});
    MouseMove(*hd, POINT{140, 5});
    MouseUp(*hd, POINT{140, 5});
    // The same drag, now allowed, moves the divider by 40 pixels: 100 + 40 = 140.
    EXPECT_EQ(list.GetColumnWidth(0), 140);
}

TEST_F(ListTest, ASelectedRowKeepsItsSubItemImages) {
    // A 16 x 16 image of one colour; black is the mask colour.
    HDC screen = ::GetDC(nullptr);
    HBITMAP red = ::CreateCompatibleBitmap(screen, 16, 16);
    HDC mem = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(mem, red);
    HBRUSH brush = ::CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 16, 16};
    ::FillRect(mem, &all, brush);
    ::DeleteObject(brush);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    CBitmap image;
    // The CBitmap now owns the handle and deletes it. The bitmap was taken out of its DC before,
    // so it is free to go into the image list.
    image.Attach(red);
    CImageList images;
    images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 0);
    ASSERT_EQ(images.Add(&image, RGB(0, 0, 0)), 0);
    list.SetImageList(&images, LVSIL_SMALL);
    // Without the sub-item flag only the first column shows images. Full-row selection brings the
    // highlight under the second column, where the image is tested.
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    Fill({{L"a", 1}, {L"b", 2}});
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 0;
    item.iSubItem = 1;
    item.iImage = 0;
    ASSERT_TRUE(list.SetItem(&item));
    list.SetFocus();
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Pump();
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell));
    // The image sits at the start of the sub-item, over the row's highlight.
    const CPoint inImage(cell.left + 8, cell.CenterPoint().y);
    // Eight pixels in is the middle of the 16-pixel image. The highlight colour here would mean
    // that it was drawn over the image.
    EXPECT_EQ(WindowPixel(list, inImage.x, inImage.y), RGB(255, 0, 0));
    // The image list is local and ends before the list control does, so it is detached first.
    list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(ListTest, ColumnsWiderThanTheListScrollSideways) {
    Fill({{L"a", 1}, {L"b", 2}});
    const int pageBefore = list.GetCountPerPage();
    CRect row;
    // The row's position is taken before scrolling, because only its height on the screen is
    // needed for the hit test later.
    list.GetItemRect(0, &row, LVIR_BOUNDS);
    list.InsertColumn(2, L"Office", LVCFMT_LEFT, 200);   // 380 pixels of columns in 300
    Pump();
    EXPECT_LT(list.GetCountPerPage(), pageBefore);        // the bar takes a row's room
    CRect office;
    ASSERT_TRUE(list.GetSubItemRect(0, 2, LVIR_BOUNDS, office));
    EXPECT_EQ(office.left, 180);
    // A click on the bar's track pages right as far as the last column's end.
    ClickAt(list, POINT{260, 195});
    Pump();
    // The columns are 380 wide in a view of 300, so the largest scroll is 80: the third column
    // moves from 180 to 100 and ends at the right edge.
    ASSERT_TRUE(list.GetSubItemRect(0, 2, LVIR_BOUNDS, office));
    EXPECT_EQ(office.left, 100);
    EXPECT_EQ(office.right, 300);
    LVHITTESTINFO ht{};
    ht.pt = POINT{150, row.CenterPoint().y};
    EXPECT_EQ(list.SubItemHitTest(&ht), 0);
    EXPECT_EQ(ht.iSubItem, 2);
    // The header moves with the rows: its third item is over the third column.
    CHeaderCtrl* hd = list.GetHeaderCtrl();
    ASSERT_NE(hd, nullptr);
    CRect item;
    hd->GetItemRect(2, &item);
    // The item rectangle is in the header's own coordinates. Mapping it to the list makes it
    // comparable with the scrolled cells.
    hd->MapWindowPoints(&list, &item);
    EXPECT_EQ(item.left, 100);
    ClickAt(list, POINT{150, 5});
    EXPECT_EQ(parent.columnClicks, std::vector<int>{2});
    // Left goes back.
    list.SetFocus();
    // Five presses are enough to return to the start, and further ones must not scroll beyond it.
    for (int i = 0; i < 5; ++i) PressKey(VK_LEFT);
    Pump();
    ASSERT_TRUE(list.GetSubItemRect(0, 2, LVIR_BOUNDS, office));
    EXPECT_EQ(office.left, 180);
}
