// List controls: sorting by column with the header arrow, rows that share item
// data, the keys handed to the parent, the fixed column and the painted header.
#include "ControlsTestSupport.h"

#include "ResMgr/ResMgr.h"
#include "controls/BitmapEx.h"
#include "controls/ListCtrlDrawHead.h"
#include "framework/Messages.h"

namespace {

using ui::testing::PumpUntil;
using ui::testing::WindowPixel;

struct CompareCase {
    int type;
    const wchar_t* a;
    int imageA;
    const wchar_t* b;
    int imageB;
    int sign;
};

// Reduces a compare result to -1, 0 or 1, since only its sign matters for the order and not its
// size.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(ListCompare, EachCompareTypeOrdersItsCells)
{
    // A full date and time is 19 characters long and is compared by year first, so 12/31/2006
    // comes before 01/01/2007, while as text "1" sorts after "0". The short pair is compared as
    // text: "1/1/2007" and "12/31/2006" differ at the second character, and "/" sorts before "2",
    // which gives -1.
    const CompareCase cases[] = {
        {0, L"Anna", 0, L"Bert", 0, -1},
        {2, L"b", 0, L"a", 0, 1},
        {7, L"same", 0, L"same", 0, 0},                                        // unknown type: text
        {1, L"12/31/2006 23:59:59", 0, L"01/01/2007 00:00:00", 0, -1},        // across a year
        {1, L"02/01/2007 10:00:00", 0, L"01/31/2007 10:00:00", 0, 1},
        {0, L"12/31/2006 23:59:59", 0, L"01/01/2007 00:00:00", 0, 1},         // as text the other way
        {1, L"1/1/2007", 0, L"12/31/2006", 0, -1},                             // not 19 long: as it stands
        {4, L"", 3, L"", 1, 1},
        {4, L"x", 0, L"a", 2, -1},                                             // images, not texts
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sign(CListCtrlEx::CompareCells(c.type, c.a, c.imageA, c.b, c.imageB)), c.sign)
            << "type " << c.type << " " << CString(c.a).Utf8() << " / " << CString(c.b).Utf8();
}

TEST(ListMenuPoint, TheMenuKeyOpensAtTheCentre)
{
    const CRect window(100, 50, 300, 250);
    // A context menu asked for by the keyboard carries (-1, -1) instead of a mouse position. The
    // centre is (100 + 300) / 2 = 200 and (50 + 250) / 2 = 150; any real point is passed through,
    // as the next line shows.
    EXPECT_EQ(CListCtrlDrawHead::MenuPoint(CPoint(-1, -1), window), CPoint(200, 150));
    EXPECT_EQ(CListCtrlDrawHead::MenuPoint(CPoint(120, 60), window), CPoint(120, 60));
}

// One row of the test list. The image belongs to column 3, which has no text, and data is the item
// data, which may repeat between rows.
struct Row {
    const wchar_t* name;
    const wchar_t* number;
    const wchar_t* date;
    int image;
    DWORD_PTR data;
};

class ListTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                                  CRect(10, 10, 470, 300), &m_host, 1300));
        const wchar_t* heads[] = {L"Name", L"Number", L"Date", L"Kind"};
        const int widths[] = {120, 110, 150, 70};
        for (int i = 0; i < 4; ++i)
            m_list.InsertColumn(i, heads[i], LVCFMT_LEFT, widths[i]);
        // Columns 0 and 1 get no type and are compared as text.
        m_list.AddColumnSortType(2, CListCtrlEx::kSortDate);
        m_list.AddColumnSortType(3, CListCtrlEx::kSortImage);
        ASSERT_TRUE(CResMgr::Instance()->GetBitmap(QVIDB_LISTBMP_SORT, m_arrows));
        m_images.Create(11, 11, ILC_COLOR24 | ILC_MASK, 2, 0);
        // Image 0 is the ascending arrow and image 1 the descending one; the tests rely on these
        // numbers when they read the header.
        m_images.Add(&m_arrows, RGB(0, 0, 0));
        ASSERT_NE(m_list.GetHeaderCtrl(), nullptr);
        m_list.GetHeaderCtrl()->SetImageList(&m_images);
        ASSERT_NE(m_list.GetColorHeader().GetSafeHwnd(), nullptr) << "the header is the program's";
    }
    void TearDown() override
    {
        // The list goes before its parent and while m_images still exists. Members are destroyed
        // in reverse order, so m_images would otherwise be gone before m_list.
        m_list.DestroyWindow();
        ControlsTest::TearDown();
    }
    void Fill(const std::vector<Row>& rows)
    {
        m_list.DeleteAllItems();
        for (const Row& r : rows) {
            // Inserting at the current count appends the row. The returned index is used for the
            // other cells, so they land in the row that was really made.
            const int i = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, m_list.GetItemCount(), r.name, 0, 0, 0,
                                            static_cast<LPARAM>(r.data));
            m_list.SetItemText(i, 1, r.number);
            m_list.SetItemText(i, 2, r.date);
            // InsertItem sets an image only for the first column, so the image of column 3 needs a
            // SetItem call of its own.
            LVITEM item{};
            item.mask = LVIF_IMAGE;
            item.iItem = i;
            item.iSubItem = 3;
            item.iImage = r.image;
            m_list.SetItem(&item);
        }
    }
    // Reads the cells from top to bottom, so one comparison checks the whole order after a sort.
    std::vector<CString> Column(int column)
    {
        std::vector<CString> out;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            out.push_back(m_list.GetItemText(i, column));
        return out;
    }
    // Format and image of a header item.
    std::pair<int, int> Head(int column)
    {
        HDITEM item{};
        item.mask = HDI_FORMAT | HDI_IMAGE;
        m_list.GetHeaderCtrl()->GetItem(column, &item);
        return {item.fmt, item.iImage};
    }
    void ClickHeader(int column)
    {
        CRect r;
        m_list.GetHeaderCtrl()->GetItemRect(column, &r);
        // The centre keeps clear of the dividers, where a press would start resizing instead of a
        // click. The rectangle is in the header's own coordinates, so the click goes to the header
        // and not to the list.
        ui::testing::ClickAt(m_list.GetHeaderCtrl()->GetSafeHwnd(), r.CenterPoint());
        ui::testing::Pump();
    }
    static std::vector<CString> Names(std::initializer_list<const wchar_t*> names)
    {
        std::vector<CString> out;
        for (const wchar_t* n : names)
            out.emplace_back(n);
        return out;
    }

    CListCtrlDrawHead m_list;
    CBitmapEx m_arrows;
    CImageList m_images;
};

// Neither the starting order nor the text order of the dates is sorted by date: by date the rows
// are Bert, Anna, Carl, by the text of the dates Carl, Bert, Anna. A date column sorted as text
// would therefore be noticed.
const std::vector<Row> kRows = {
    {L"Carl", L"300", L"01/01/2007 00:00:00", 2, 11},
    {L"Anna", L"100", L"12/31/2006 23:59:59", 0, 12},
    {L"Bert", L"200", L"06/15/2006 08:30:00", 1, 13},
};

constexpr int kArrowFormat = HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT;

TEST_F(ListTest, ClicksToggleTheDirectionAndMoveTheArrow)
{
    Fill(kRows);
    m_list.SortColumn(1, FALSE);   // first sort of the list: its direction counts
    EXPECT_EQ(Column(1), Names({L"300", L"200", L"100"}));
    EXPECT_EQ(Head(1), std::make_pair(kArrowFormat, 1));

    // A click on the column that is already sorted turns the direction round: descending becomes
    // ascending, and the arrow goes from image 1 to 0.
    ClickHeader(1);
    EXPECT_EQ(Column(1), Names({L"100", L"200", L"300"}));
    EXPECT_EQ(Head(1), std::make_pair(kArrowFormat, 0));

    ClickHeader(2);   // another column starts ascending, by date
    EXPECT_EQ(Column(0), Names({L"Bert", L"Anna", L"Carl"}));
    EXPECT_EQ(Head(2), std::make_pair(kArrowFormat, 0));
    EXPECT_EQ(Head(1).first, HDF_STRING) << "the old column loses its arrow";

    ClickHeader(2);
    EXPECT_EQ(Column(0), Names({L"Carl", L"Anna", L"Bert"}));
    EXPECT_EQ(Head(2), std::make_pair(kArrowFormat, 1));

    // The direction is given here, so nothing is toggled. Images 0, 1, 2 belong to Anna, Bert and
    // Carl.
    m_list.SortColumnAs(3, TRUE);   // by image index
    EXPECT_EQ(Column(0), Names({L"Anna", L"Bert", L"Carl"}));
}

TEST_F(ListTest, ReSortKeepsTheDirectionOfTheLastSortAndNeverSortsAnUnsortedList)
{
    Fill(kRows);
    // No column has been sorted yet, so the rows must stay as they were inserted.
    m_list.ReSort();
    EXPECT_EQ(Column(0), Names({L"Carl", L"Anna", L"Bert"}));
    m_list.SortColumn(0, FALSE);
    m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, 3, L"Dora", 0, 0, 0, 14);
    // Must place the new row by the last column and direction. Unlike a click on the header it
    // does not turn the direction round, so Dora comes first.
    m_list.ReSort();
    EXPECT_EQ(Column(0), Names({L"Dora", L"Carl", L"Bert", L"Anna"}));
    EXPECT_EQ(Head(0), std::make_pair(kArrowFormat, 1));
}

TEST_F(ListTest, RowsSharingItemDataSortRightAndKeepTheirData)
{
    // Dora and Carl share 7 and the other three share 0. A sort that looked its rows up by item
    // data would find the wrong texts, so the sort must tell rows apart in another way and still
    // give each row its own data back.
    Fill({{L"Dora", L"4", L"", 0, 7}, {L"Anna", L"1", L"", 0, 0}, {L"Carl", L"3", L"", 0, 7},
          {L"Bert", L"2", L"", 0, 0}, {L"Emil", L"5", L"", 0, 0}});
    m_list.SortColumn(0, TRUE);
    EXPECT_EQ(Column(0), Names({L"Anna", L"Bert", L"Carl", L"Dora", L"Emil"}));
    const DWORD_PTR data[] = {0, 0, 7, 7, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_list.GetItemData(i), data[i]) << "row " << i;

    // Finding by item data gives the first row with it, and the next from there on.
    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = 7;
    const int first = m_list.FindItem(&find);
    ASSERT_EQ(first, 2);
    // The search starts after the given row: from row 2 it finds 3, and not row 2 again.
    EXPECT_EQ(m_list.FindItem(&find, first), 3);
    find.lParam = 99;
    EXPECT_EQ(m_list.FindItem(&find), -1);
}

TEST_F(ListTest, EqualKeysKeepTheirOrder)
{
    // The three rows named x are equal, so they must keep the order 1, 2, 4 behind the row named
    // a. This needs a stable sort.
    Fill({{L"x", L"1", L"", 0, 1}, {L"x", L"2", L"", 0, 2}, {L"a", L"3", L"", 0, 3}, {L"x", L"4", L"", 0, 4}});
    m_list.SortColumn(0, TRUE);
    EXPECT_EQ(Column(1), Names({L"3", L"1", L"2", L"4"}));
}

TEST_F(ListTest, KeysGoToTheParent)
{
    // The list needs rows here, because an empty one passes the focus on and would not get the
    // keys.
    Fill(kRows);
    m_list.SetFocus();
    ui::testing::PressKey(VK_DELETE);
    ui::testing::PressKey(VK_RETURN);
    ui::testing::Pump(20);
    EXPECT_EQ(m_host.Count(WM_LIST_DELETE_KEY), 1);
    EXPECT_EQ(m_host.Count(WM_LIST_ENTER_KEY), 1);

    ui::testing::PressKey('A', true);
    ui::testing::Pump();
    EXPECT_EQ(m_list.GetSelectedCount(), 3U);
}

TEST_F(ListTest, SingleSelectionListIgnoresControlA)
{
    Fill(kRows);
    m_list.ModifyStyle(0, LVS_SINGLESEL);
    // Nothing gets selected, not even one row, although a single selection would be allowed.
    m_list.SelectAll();
    EXPECT_EQ(m_list.GetSelectedCount(), 0U);
}

TEST_F(ListTest, EmptyListPassesTheFocusOnAndAFullOneFocusesRowZero)
{
    m_list.SetFocus();
    ui::testing::Pump(20);
    // With no row to put the focus on, the list asks its parent to move to the next control.
    EXPECT_EQ(m_host.Count(WM_NEXTDLGCTL), 1);

    Fill(kRows);
    // The focus must leave the list first, since setting it on the window that already has it
    // would send no focus message.
    m_host.SetFocus();
    m_list.SetFocus();
    ui::testing::Pump(20);
    // Still the one message from the empty list, so the filled list kept the focus.
    EXPECT_EQ(m_host.Count(WM_NEXTDLGCTL), 1);
    // Both bits are asked for and only the focus bit may come back: row 0 is focused but not
    // selected.
    EXPECT_EQ(m_list.GetItemState(0, LVIS_FOCUSED | LVIS_SELECTED), static_cast<UINT>(LVIS_FOCUSED));
}

TEST_F(ListTest, FixedColumnCannotBeResized)
{
    m_list.SetFixedColumn(1);
    // A column can be resized by dragging its divider or by double-clicking it, so both notices
    // have to be refused.
    for (UINT code : {static_cast<UINT>(HDN_BEGINTRACKW), static_cast<UINT>(HDN_DIVIDERDBLCLICKW)}) {
        for (int item : {0, 1}) {
            NMHEADER nh{};
            nh.hdr.hwndFrom = m_list.GetHeaderCtrl()->GetSafeHwnd();
            nh.hdr.idFrom = 0;
            nh.hdr.code = code;
            nh.iItem = item;
            // The header sends its notices to its parent, the list, so the test sends them there.
            // An answer of 1 forbids the resize; column 0 is not the fixed one and must get 0.
            const LRESULT r = m_list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nh));
            EXPECT_EQ(r, item == 1 ? 1 : 0) << "code " << code << " item " << item;
        }
    }
    EXPECT_EQ(m_list.GetColorHeader().GetFixedColumn(), 1);
}

// MF_END closes a level: on the first entry it ends the top level, and on the last one it ends the
// items of the pop-up.
const MENUTEMPLATEITEM kListMenu[] = {
    {MF_POPUP | MF_END, 0, L"List"},
    {MF_STRING, 5001, L"Open"},
    {MF_STRING | MF_END, 5002, L"Delete"},
};
// Registers the menu under its id before the tests run; the count has to match the number of
// entries above.
const UiMenuRegistrar kListMenuRegistrar(9901, kListMenu, 3);

TEST_F(ListTest, MenuKeyOpensThePopUpAfterTheParentHadItsSay)
{
    Fill(kRows);
    m_list.SetPopupMenu(9901, 0);
    // The choice is set up beforehand, because the pop-up is opened while the message below is
    // being handled.
    ui::testing::ChooseNextPopupCommand(5002);
    m_list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_list.GetSafeHwnd()), MAKELPARAM(-1, -1));
    ui::testing::Pump(20);
    const auto asked = m_host.Got(WM_LIST_CONTEXTMENU, WM_LIST_CONTEXTMENU);
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].wParam, reinterpret_cast<WPARAM>(static_cast<CListCtrlDrawHead*>(&m_list)));
    EXPECT_EQ(ui::testing::LastPopupCommands(), (std::vector<UINT>{5001, 5002}));
    bool commanded = false;
    for (const MSG& m : m_host.commands)
        commanded = commanded || LOWORD(m.wParam) == 5002;
    EXPECT_TRUE(commanded) << "the parent owns the menu and gets its command";
}

TEST_F(ListTest, NoMenuIdNoMenu)
{
    Fill(kRows);
    m_list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_list.GetSafeHwnd()), MAKELPARAM(-1, -1));
    ui::testing::Pump();
    // Without a menu id the parent is not even asked.
    EXPECT_EQ(m_host.Count(WM_LIST_CONTEXTMENU), 0);
}

TEST_F(ListTest, HeaderIsPaintedGreyWithTheArrowRightOfTheText)
{
    Fill(kRows);
    m_list.SortColumn(0, TRUE);
    ui::testing::Pump();
    HWND header = m_list.GetHeaderCtrl()->GetSafeHwnd();
    CRect item;
    m_list.GetHeaderCtrl()->GetItemRect(1, &item);
    // Waits for the first paint. The point lies near the right edge but inside the frame, away
    // from the text at the left, so it shows the plain face colour.
    EXPECT_TRUE(PumpUntil([&] { return WindowPixel(header, item.right - 8, item.top + 3) == CColorHeaderCtrl::kFace; }));
    EXPECT_EQ(WindowPixel(header, item.left, item.top), CColorHeaderCtrl::kLight) << "raised frame";
    // The right and bottom edges are exclusive, so the last pixel of the item is one less in each
    // direction.
    EXPECT_EQ(WindowPixel(header, item.right - 1, item.bottom - 1), CColorHeaderCtrl::kDark);
    // Column 0 carries the ascending arrow: something that is not the face right of "Name".
    CRect first;
    m_list.GetHeaderCtrl()->GetItemRect(0, &first);
    // Counts the pixels between 40 and 80 from the left that are not the face colour. Two rows at
    // the top and bottom are left out, so the light and dark lines of the frame are not taken for
    // the arrow.
    int arrowPixels = 0;
    for (int x = first.left + 40; x < first.left + 80; ++x)
        for (int y = first.top + 2; y < first.bottom - 2; ++y)
            arrowPixels += WindowPixel(header, x, y) != CColorHeaderCtrl::kFace ? 1 : 0;
    EXPECT_GT(arrowPixels, 5);
}

}  // namespace
