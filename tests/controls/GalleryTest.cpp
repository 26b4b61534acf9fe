// Pictures of every control as the program shows them, in build/tests/png, to look at.
#include "ControlsTestSupport.h"

#include "ResMgr/ResMgr.h"
#include "call/NotifyThread.h"
#include "controls/BitmapEx.h"
#include "controls/BmpBtnEx.h"
#include "controls/BmpEx.h"
#include "controls/BtnPosMgr.h"
#include "controls/EditEx.h"
#include "controls/ListCtrlDrawHead.h"
#include "controls/RadioButtonEx.h"
#include "controls/StaticEx.h"
#include "common/IniData.h"
#include "framework/Messages.h"

namespace {

using ui::testing::Pump;
using ui::testing::PumpUntil;

class GalleryTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The base fixture makes the host 480 by 320, too small for the list, which reaches x =
        // 550, and for the edits, which reach 540. The base SetUp has to run first, since it
        // creates the window.
        m_host.MoveWindow(20, 20, 560, 420);
        Pump();
    }
    void Save(HWND h, const char* name)
    {
        // Gives outstanding paints time to finish before the picture is taken. A failed save is
        // only an EXPECT, so the remaining pictures are still made.
        Pump(50);
        EXPECT_TRUE(ui::testing::SaveWindowPng(h, PngPath(name).c_str())) << name;
    }
};

TEST_F(GalleryTest, ButtonsLabelsAndEdits)
{
    // Toolbar-like radio buttons: connect (five frames) normal, checked, disabled; a page button checked.
    CRadioButtonEx conn[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(conn[i].Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &m_host, 2001 + i));
        // The three buttons stand 95 apart at 10, 105 and 200, and the page button at 295
        // continues the row.
        const CPoint at(10 + 95 * i, 10);
        conn[i].SetSkin(QVIDB_TOOLBAR_CONN, &at, TRUE);
    }
    conn[1].m_bChecked = 1;
    conn[2].EnableWindow(FALSE);
    CRadioButtonEx page;
    ASSERT_TRUE(page.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &m_host, 2010));
    const CPoint pageAt(295, 10);
    // The last argument says that this strip has no fifth, disabled frame, unlike the connect
    // strip above.
    page.SetSkin(QVIDB_TOOLBAR_SMS, &pageAt, FALSE);
    page.m_bChecked = 1;

    // A row of push buttons laid out right to left, the second hidden.
    CBmpBtnEx row[3];
    CBtnPosMgr manager;
    LPCTSTR skins[3] = {QVIDB_ADDR_LIST_NEW, QVIDB_ADDR_LIST_MODIFY, QVIDB_ADDR_LIST_DEL};
    LPCTSTR texts[3] = {QVIDS_BUTTON_VIEW, QVIDS_BUTTON_CLOSE, QVIDS_BUTTON_REJECT};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(row[i].Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &m_host, 2020 + i));
        // No position is given, because Layout places the row afterwards.
        row[i].SetSkin(skins[i], nullptr, texts[i]);
        manager.AddBtn(&row[i]);
    }
    const CPoint anchor(460, 100);
    manager.SetAnchor(&anchor);
    // The step is the width of the first button plus a gap of 6, and it is used for the whole row.
    // The skin must be set before this, since the frame width comes from it.
    manager.SetSpace(row[0].GetFrameWidth() + 6);
    // Has to come before Layout, which reads the flag: the hidden button uses up no step, so
    // row[0] stands at 460 and row[2] one step to its left, without a gap.
    row[1].SetVisible(FALSE);
    manager.Layout();
    // Asks all three to show; the hidden one ignores it because its flag is off.
    for (auto& b : row)
        b.ShowIfVisible(SW_SHOW);

    // A captioned push button.
    CBmpButton answer;
    ASSERT_TRUE(answer.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), &m_host, 2030));
    const CPoint answerAt(10, 100);
    answer.SetSkin(QVIDB_CALL_BITMAP_ANSWER, &answerAt, QVIDS_BUTTON_ANSWER);

    // Labels.
    CStaticEx plain;
    CStaticEx bold;
    CStaticEx link;
    ASSERT_TRUE(plain.Create(L"Signal: good", WS_CHILD | WS_VISIBLE, CRect(10, 150, 260, 170), &m_host, 2040));
    ASSERT_TRUE(bold.Create(L"Connected 00:12:31", WS_CHILD | WS_VISIBLE, CRect(10, 175, 260, 200), &m_host, 2041));
    ASSERT_TRUE(link.Create(L"www.example.com", WS_CHILD | WS_VISIBLE, CRect(10, 205, 260, 225), &m_host, 2042));
    plain.SetTextColor(RGB(31, 99, 170));
    bold.SetFontSize(16);
    bold.SetBold(TRUE);
    bold.SetTransparent(TRUE);
    link.SetUnderline(TRUE);
    link.SetTextColor(RGB(0, 0, 238));
    link.SetNotify(TRUE);
    link.SetLinkCursor(::LoadCursor(nullptr, IDC_HAND));

    // Edits: a number field and a read-only one.
    CEditEx number;
    CEditEx readOnly;
    ASSERT_TRUE(number.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(280, 150, 540, 174), &m_host, 2050));
    ASSERT_TRUE(readOnly.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, CRect(280, 185, 540, 209), &m_host, 2051));
    number.SetValidChars(TRUE, L"+*#");
    number.SetLimitText(20);
    // Typed as keys so that the character filter takes part. The final x is not among the extra
    // characters, so the picture tells whether it was kept out. The text is 15 characters long,
    // and the limit of 20 does not cut it.
    ui::testing::Type(number.GetSafeHwnd(), L"+8613800138000x");
    readOnly.SetWindowText(L"read-only: 10086");

    // A logo picture.
    BmpCfgInfo logo;
    logo.strFileName = L"logo.bmp";
    logo.bTransparent = TRUE;
    logo.x = 420;
    logo.y = 300;
    logo.nAnchor = CBmpEx::kAnchorCenter;
    CBmpEx* picture = CBmpEx::CreateFromCfg(logo, &m_host);
    // Only an EXPECT, so that the other controls are still saved when the logo is missing;
    // deleting a null pointer below does nothing.
    EXPECT_NE(picture, nullptr);

    Save(m_host.GetSafeHwnd(), "buttons_labels_edits");
    // The picture has to live until the window is saved, and it goes before TearDown destroys its
    // parent.
    delete picture;
}

TEST_F(GalleryTest, ListWithPaintedHeader)
{
    CListCtrlDrawHead list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                            CRect(10, 10, 550, 300), &m_host, 1300));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    const wchar_t* heads[] = {L"Name", L"Number", L"Time"};
    const int widths[] = {150, 150, 200};
    for (int i = 0; i < 3; ++i)
        list.InsertColumn(i, heads[i], LVCFMT_LEFT, widths[i]);
    // Without the date type the column would sort as text, and 12/31/2006 would count as later
    // than 03/02/2007.
    list.AddColumnSortType(2, CListCtrlEx::kSortDate);
    list.SetFixedColumn(0);
    CBitmapEx arrows;
    ASSERT_TRUE(CResMgr::Instance()->GetBitmap(QVIDB_LISTBMP_SORT, arrows));
    CImageList images;
    images.Create(11, 11, ILC_COLOR24 | ILC_MASK, 2, 0);
    // The bitmap is cut into two 11 by 11 arrows, image 0 for ascending and 1 for descending;
    // black becomes the transparent colour.
    images.Add(&arrows, RGB(0, 0, 0));
    list.GetHeaderCtrl()->SetImageList(&images);
    const wchar_t* rows[][3] = {
        {L"Anna", L"13800138000", L"12/31/2006 23:59:59"},
        {L"Bert", L"10086", L"01/01/2007 00:00:00"},
        {L"Carl", L"+8613912345678", L"06/15/2006 08:30:00"},
        {L"Dora", L"112", L"03/02/2007 17:45:10"},
    };
    for (int i = 0; i < 4; ++i) {
        list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, rows[i][0], 0, 0, 0, 0);
        list.SetItemText(i, 1, rows[i][1]);
        list.SetItemText(i, 2, rows[i][2]);
    }
    // FALSE sorts descending, so the rows become Dora, Bert, Anna, Carl.
    list.SortColumn(2, FALSE);
    // Selects by position after the sort, so the marked row is Bert; done before the sort it would
    // mark whatever row was second then.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    Save(m_host.GetSafeHwnd(), "list_sorted_by_time_descending");
    // The image list is declared after the list and so is destroyed before it. Destroying the
    // window here makes sure that the header never draws with a deleted image list.
    list.DestroyWindow();
}

TEST_F(GalleryTest, NotifierInBothModesAndWithoutSkin)
{
    struct Mode {
        int mode;
        const wchar_t* title;
        const wchar_t* line;
        const char* file;
    };
    const Mode modes[] = {
        {CNotifyThread::kModeCall, L"Incoming call", L"Bartholomew Fitzgerald-Montgomery", "notifier_call"},
        {CNotifyThread::kModeMessage, L"New message", L"From 13800138000: see you at eight", "notifier_message"},
    };
    for (const Mode& m : modes) {
        // Each mode gets a thread of its own, which is stopped before the object leaves the scope.
        CNotifyThread thread;
        ASSERT_TRUE(thread.Start(m_host.GetSafeHwnd(), m.mode));
        thread.SetNotifyWnd(m_host.GetSafeHwnd());
        thread.PostThreadMessage(WM_CALL_NOTIFY_ALWAY, TRUE, 0);
        // Allocated on the heap because PostThreadMessage returns before the message is read. The
        // pointer travels in wParam, and the test does not touch or delete the object after
        // posting it.
        auto* info = new SNotifyShowInfo;
        info->strTitle = m.title;
        info->strLine1 = m.line;
        info->dwAppear = 20;
        // A long stay between two very short phases leaves time to take the picture while the
        // window is fully shown.
        info->dwStay = 6000;
        info->dwDisappear = 20;
        ASSERT_TRUE(thread.PostThreadMessage(WM_CALL_NOTIFY_SHOW, reinterpret_cast<WPARAM>(info), 0));
        m_host.got.clear();
        // One notice is not enough: the picture waits until two have reached the host.
        ASSERT_TRUE(PumpUntil([&] { return m_host.Params(WM_NOTIFIER_SHOWN).size() >= 2; }, 8000));
        Save(thread.m_wndNotifier.GetSafeHwnd(), m.file);
        thread.Stop();
    }

    // This notifier runs in the test's own thread and is given no skin. It is shown by a direct
    // call, and its state is polled instead of waiting for a notice to the host.
    CNotifierWnd plain;
    ASSERT_TRUE(plain.Create(m_host.GetSafeHwnd()));
    plain.SetTextFont(L"Microsoft Sans Serif", 90, 1, 1);
    plain.SetTextColor(RGB(0, 0, 0), RGB(0, 0, 0));
    plain.SetStayShown(TRUE);
    plain.Show(L"New message\r\nshown without its skin", 10, 6000, 10);
    ASSERT_TRUE(PumpUntil([&] { return plain.GetState() == CNotifierWnd::kStateShown; }, 8000));
    Save(plain.GetSafeHwnd(), "notifier_without_skin");
    plain.DestroyWindow();
}

}  // namespace
