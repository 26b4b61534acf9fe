// Search mode: the filter rules, the panel's texts and layout, and the paced scan while other
// work goes on.
#include "AddressbookFixture.h"

#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include <algorithm>
#include <set>
#include <thread>

namespace abtest {
namespace {

// Builds a record in memory for the filter tests; nothing is stored, so they need neither a
// database nor a page.
CAddressRecord Contact(LPCTSTR name, LPCTSTR email = L"", LPCTSTR mobile = L"")
{
    CAddressRecord r;
    r.SetName(name);
    r.SetEmail(email);
    r.SetNumberMobile(mobile);
    return r;
}

TEST(MatchFilterTest, NameIsAPrefixOtherFieldsMatchAnywhere)
{
    struct Case {
        int field;
        LPCTSTR value;
        BOOL whole, matchCase;
        LPCTSTR name, email;
        bool match;
    };
    const Case cases[] = {
        {0, L"an", FALSE, FALSE, L"Anna", L"", true},
        {0, L"an", FALSE, FALSE, L"Andrew", L"", true},
        {0, L"an", FALSE, FALSE, L"Joan", L"", false},
        {4, L"an", FALSE, FALSE, L"Joan", L"joan@example.org", true},
        {0, L"ANN", FALSE, FALSE, L"anna", L"", true},
        {0, L"ANN", FALSE, TRUE, L"anna", L"", false},
        {0, L"Anna", TRUE, TRUE, L"Anna", L"", true},
        {0, L"Ann", TRUE, FALSE, L"Anna", L"", false},
        {4, L"", FALSE, FALSE, L"Anna", L"a@b", true},
        {4, L"", TRUE, FALSE, L"Anna", L"a@b", false},
        {4, L"", TRUE, FALSE, L"Anna", L"", true},
        {9, L"", TRUE, FALSE, L"Anna", L"", true},     // an unknown field is an empty text
        {9, L"a", FALSE, FALSE, L"Anna", L"", false},
    };
    for (const Case& c : cases) {
        SAddrSearchFilter f;
        f.nField = c.field;
        f.strValue = c.value;
        f.bWholeWord = c.whole;
        f.bMatchCase = c.matchCase;
        EXPECT_EQ(CAddressListDlg::MatchFilter(f, Contact(c.name, c.email)), c.match)
            << c.field << " '" << CString(c.value).Utf8() << "' " << CString(c.name).Utf8();
    }
}

// The layout is computed on plain rectangles without a window. The panel's width minus 232 gives
// dx, which is added to the right edges and moves Stop; Search Now stays put. Here 332 - 232 =
// 100, so the right edge 324 becomes 424 and keeps its 8 pixels to the panel's edge.
TEST(SearchPanelLayout, AWiderPanelWidensTheFieldsAndKeepsTheButtonsApart)
{
    CSearchController::Layout l;
    l.panel = CRect(100, 0, 432, 230);   // 100 pixels wider than the template's 232
    l.condition = CRect(108, 4, 324, 78);
    l.field = CRect(164, 22, 316, 42);
    l.value = CRect(164, 48, 316, 70);
    l.matching = CRect(108, 82, 324, 144);
    l.searchNow = CRect(108, 152, 212, 178);
    l.stop = CRect(220, 152, 324, 178);
    CSearchController::FitLayout(l);
    EXPECT_EQ(l.condition, CRect(108, 4, 424, 78));
    EXPECT_EQ(l.field.right, 416);
    EXPECT_EQ(l.value.right, 416);
    EXPECT_EQ(l.matching.right, 424);
    EXPECT_EQ(l.stop, CRect(320, 152, 424, 178));   // moved by 100, width kept
    EXPECT_EQ(l.searchNow, CRect(108, 152, 212, 178));

    // Narrower: the buttons share what is left at the middle.
    CSearchController::Layout n = l;
    n.panel = CRect(100, 0, 300, 230);
    n.condition = CRect(108, 4, 324, 78);
    n.searchNow = CRect(108, 152, 212, 178);
    n.stop = CRect(220, 152, 324, 178);
    // The width is now 200, so dx is 200 - 232 = -32 and Stop's right edge goes from 324 to 292.
    // Moved at full width, Stop would begin at 188 and cover Search Now, which ends at 212. Both
    // are therefore cut at the middle, 108 + 184 / 2 = 200.
    CSearchController::FitLayout(n);   // dx = -32
    EXPECT_EQ(n.stop.right, 292);
    const int middle = 108 + (292 - 108) / 2;
    EXPECT_EQ(n.stop.left, middle);
    EXPECT_EQ(n.searchNow.right, middle);
    EXPECT_LE(n.searchNow.right, n.stop.left);
}

// Adds the steps of a search to the page fixture: OpenPage, EnterSearchMode, SearchFor, then
// WaitScanEnd before any final result is read. The panel exists only in search mode, so Panel() is
// null before and after it, and PanelItem and ResultText must not be called then.
class SearchTest : public AddressbookTest {
protected:
    CAddressListDlg& Pane() { return m_page->GetListPane(); }
    CSearchController* Panel() { return Pane().GetSearchPanel(); }
    HWND PanelItem(int id) { return Panel()->GetDlgItem(id)->GetSafeHwnd(); }
    CString ResultText()
    {
        CString s;
        Panel()->GetDlgItem(CSearchController::IDC_SEARCH_RESULT)->GetWindowText(s);
        return s;
    }
    // The Find button switches the mode on and off; calling this while already in search mode
    // would leave it.
    void EnterSearchMode()
    {
        uit::Click(ListButton(CAddressListDlg::IDC_LIST_FIND));
        uit::Pump();
        ASSERT_TRUE(Pane().IsSearchMode());
        ASSERT_NE(Panel(), nullptr);
    }
    // Starts the scan and returns at once. The scan goes on while messages are pumped, which lets
    // a test step in halfway.
    void SearchFor(LPCTSTR value)
    {
        Panel()->GetDlgItem(CSearchController::IDC_SEARCH_VALUE)->SetWindowText(value);
        uit::Click(PanelItem(CSearchController::IDC_SEARCH_NOW));
    }
    // The end as the user sees it: Search Now usable again.
    bool WaitScanEnd()
    {
        // Both conditions are needed, as the button is enabled again only when the scan has really
        // ended. Gives up and returns false after 10000 ms. It uses the panel, so it cannot wait
        // for a scan that was ended by closing it.
        return uit::PumpUntil(
            [&] { return !Pane().IsScanning() && ::IsWindowEnabled(PanelItem(CSearchController::IDC_SEARCH_NOW)); },
            10000);
    }
    // Contacts C00, C01, ...
    static void StoreNumbered(int n)
    {
        // Two digits make prefixes predictable for up to 100 contacts: of 30, "C0" finds the ten
        // from C00 to C09.
        for (int i = 0; i < n; ++i) {
            CString name;
            name.Format(L"C%02d", i);
            Store(name, L"1");
        }
    }
    // Each row keeps its contact's id as item data, so repeats can be found even where names are
    // alike.
    std::vector<int> ListedIds()
    {
        std::vector<int> ids;
        for (int i = 0; i < List().GetItemCount(); ++i)
            ids.push_back(static_cast<int>(List().GetItemData(i)));
        return ids;
    }
};

TEST_F(SearchTest, ThePanelCoversTheStatusPanelAndReportsWhatWasFound)
{
    Store(L"Anna", L"1");
    Store(L"Andrew", L"2");
    Store(L"Joan", L"3");
    OpenPage();
    EnterSearchMode();
    CRect panel;
    Panel()->GetWindowRect(&panel);
    EXPECT_EQ(panel, m_host->statusRect);

    SearchFor(L"an");
    // Read before any pumping, while the scan has just begun; later the text would already be the
    // result.
    EXPECT_EQ(ResultText(), Res(QVIDS_SEARCH_WORKING));
    ASSERT_TRUE(WaitScanEnd());
    CString found;
    // "an" begins Anna and Andrew but not Joan, so 2 are reported, and the page's counter follows
    // the filtered list.
    found.Format(Res(QVIDS_SEARCH_FOUND), 2);
    EXPECT_EQ(ResultText(), Res(QVIDS_SEARCH_COMPLETE) + L"\n" + found);
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(m_page->GetCounterText(), CString(L"2/1000"));
    ASSERT_TRUE(uit::SaveWindowPng(Panel()->GetSafeHwnd(), PicturePath("search-panel.png").c_str()));

    SearchFor(L"zz");
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(ResultText(), Res(QVIDS_SEARCH_COMPLETE) + L"\n" + Res(QVIDS_SEARCH_NONE));

    // Back: every contact again, the panel gone.
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_FIND));
    uit::Pump();
    EXPECT_FALSE(Pane().IsSearchMode());
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(List().GetItemCount(), 3);
}

// The scan runs in steps, and other code may move the database's shared cursor between them. It
// must therefore find its own place again each time: continuing from a moved cursor would skip
// contacts or list them twice.
TEST_F(SearchTest, ASaveDuringTheScanNeitherSkipsNorRepeatsAContact)
{
    std::set<int> stored;
    for (LPCTSTR n : {L"Anna", L"Bert", L"Carl", L"Dora", L"Emil", L"Fred", L"Gert", L"Hans"})
        stored.insert(Store(n, L"1"));
    OpenPage();
    EnterSearchMode();
    // An empty value matches every contact, so none of the eight can be missing because of the
    // filter.
    SearchFor(L"");
    // Three of eight found puts the interruption in the middle of the scan; the next check makes
    // sure that it is still running.
    ASSERT_TRUE(uit::PumpUntil([&] { return Pane().GetFoundCount() >= 3; }, 10000));
    ASSERT_TRUE(Pane().IsScanning());
    // New stays usable in search mode: a contact saved through the form moves the shared cursor.
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_NEW));
    uit::Pump();
    m_page->GetDetailForm().Field(CAddressDetailDlg::IDC_DETAIL_NAME).SetWindowText(L"Aaron");
    ASSERT_TRUE(m_page->GetDetailForm().SaveRecord());
    // And a delete straight in the database.
    {
        CDBLockGuard guard(g_DBAPI);
        // Sets the shared cursor back to the first contact; a scan that trusted it would start
        // over.
        g_DBAPI.MoveFirstAddress();
    }
    ASSERT_TRUE(WaitScanEnd());
    std::vector<int> ids = ListedIds();
    std::set<int> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size()) << "a contact listed twice";
    // Looks only for the eight stored before the scan. Aaron came during it and may be listed or
    // not, but the check above still forbids listing him twice.
    for (int id : stored)
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << "contact " << id;
}

// Stop is a request: Search Now stays disabled until the scan has ended, so two scans can never
// overlap. The number in the result text is that of the contacts found up to then, fewer than 30.
TEST_F(SearchTest, StopEndsTheScanOnceAndANewSearchWaitsForTheEnd)
{
    StoreNumbered(30);
    OpenPage();
    EnterSearchMode();
    SearchFor(L"");
    ASSERT_TRUE(uit::PumpUntil([&] { return Pane().GetFoundCount() >= 3; }, 10000));
    uit::Click(PanelItem(CSearchController::IDC_SEARCH_STOP));
    EXPECT_FALSE(::IsWindowEnabled(PanelItem(CSearchController::IDC_SEARCH_NOW)))
        << "no new search before the stopped one has ended";
    ASSERT_TRUE(WaitScanEnd());
    const int found = Pane().GetFoundCount();
    EXPECT_LT(found, 30);
    CString text;
    text.Format(Res(QVIDS_SEARCH_FOUND), found);
    EXPECT_EQ(ResultText(), Res(QVIDS_SEARCH_STOPPED) + L"\n" + text);
    EXPECT_TRUE(::IsWindowEnabled(PanelItem(CSearchController::IDC_SEARCH_NOW)));
    // The lock is free again: another thread gets it at once.
    bool got = false;
    // The attempt needs a second thread, because a critical section always lets in the thread that
    // already owns it; tried from here, a lock left held would go unnoticed.
    std::thread other([&] {
        got = TryEnterCriticalSection(g_DBAPI.m_csLock) != FALSE;
        if (got)
            LeaveCriticalSection(g_DBAPI.m_csLock);
    });
    other.join();
    EXPECT_TRUE(got);

    // A search after a stopped one begins from scratch and finds all ten matches.
    SearchFor(L"C0");
    ASSERT_TRUE(WaitScanEnd());
    EXPECT_EQ(List().GetItemCount(), 10);
}

// Closing the panel must end the scan, leave search mode and list all 30 contacts again, not just
// those starting with "C1". The test pumps for a fixed time, as the panel that WaitScanEnd looks
// at is gone by then.
TEST_F(SearchTest, ClosingThePanelDuringAScanLeavesSearchMode)
{
    StoreNumbered(30);
    OpenPage();
    EnterSearchMode();
    SearchFor(L"C1");
    ASSERT_TRUE(uit::PumpUntil([&] { return Pane().GetFoundCount() >= 1; }, 10000));
    ASSERT_TRUE(Pane().IsScanning());
    Panel()->SendMessage(WM_COMMAND, IDCANCEL, 0);   // Esc or the close box
    uit::Pump(50);
    EXPECT_FALSE(Pane().IsScanning());
    EXPECT_FALSE(Pane().IsSearchMode());
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(List().GetItemCount(), 30);
    EXPECT_TRUE(::IsWindowEnabled(ListButton(CAddressListDlg::IDC_LIST_FIND)));
}

// Leaving search mode fills the list again while serving messages; meanwhile the database is
// free for other threads, and a handler that reads the contacts does not disturb the filling.
TEST_F(SearchTest, RefillingAfterASearchLeavesTheDatabaseFree)
{
    StoreNumbered(12);
    OpenPage();
    EnterSearchMode();
    SearchFor(L"C1");
    ASSERT_TRUE(WaitScanEnd());
    ASSERT_EQ(List().GetItemCount(), 2);   // C10, C11
    int served = 0;
    bool otherGotTheLock = false;
    // Runs inside the refill's own message pump. The second thread is joined before this thread
    // takes the lock for itself; in the other order its attempt would fail because of the guard
    // here.
    m_host->onPumpTimers = [&] {
        ++served;
        std::thread other([&] {
            otherGotTheLock = TryEnterCriticalSection(g_DBAPI.m_csLock) != FALSE;
            if (otherGotTheLock)
                LeaveCriticalSection(g_DBAPI.m_csLock);
        });
        other.join();
        CDBLockGuard guard(g_DBAPI);
        g_DBAPI.MoveFirstAddress();   // as any reader of the whole table does
    };
    // The order of these two lines matters: the message that starts the refill is queued first, so
    // the timer message behind it is handled while the list is being filled.
    Panel()->SendMessage(WM_COMMAND, IDCANCEL, 0);   // the list hears of it by a posted message
    m_host->PostMessage(WM_PUMP_TIMERS, 0, 0);       // served by the refill's pump
    uit::Pump(50);
    // The handler refers to local variables of this test and must not be called after they are
    // gone.
    m_host->onPumpTimers = nullptr;
    ASSERT_FALSE(Pane().IsSearchMode());
    // Exactly one call shows that the handler did run; otherwise the lock check would say nothing
    // about the refill.
    ASSERT_EQ(served, 1);
    EXPECT_TRUE(otherGotTheLock);
    std::set<CString> names;
    for (int i = 0; i < List().GetItemCount(); ++i)
        names.insert(List().GetItemText(i, 0));
    // Twelve rows with twelve different names mean that the moved cursor made the filling neither
    // skip nor repeat a contact.
    EXPECT_EQ(List().GetItemCount(), 12);
    EXPECT_EQ(names.size(), 12u);
}

// Ctrl+B outside search mode must do nothing, so it is tried first. The focus is put back on the
// list before the last key, so that closing works from there and not just from the panel.
TEST_F(SearchTest, CtrlFOpensAndCtrlBCloses)
{
    Store(L"Anna", L"1");
    OpenPage();
    List().SetFocus();
    uit::PressKey('B', true);
    uit::Pump();
    EXPECT_FALSE(Pane().IsSearchMode());
    uit::PressKey('F', true);
    uit::Pump();
    ASSERT_TRUE(Pane().IsSearchMode());
    List().SetFocus();
    uit::PressKey('B', true);
    uit::Pump();
    EXPECT_FALSE(Pane().IsSearchMode());
}

// The message with 1 hides the panel and with 2 shows it again, but only if the page itself is
// visible. Otherwise the panel would appear over whichever page has taken its place.
TEST_F(SearchTest, ThePanelHidesWithTheFullViewAndComesBackOnlyOverThePage)
{
    Store(L"Anna", L"1");
    OpenPage();
    EnterSearchMode();
    m_page->SendMessage(WM_ADDR_POPUP_SHOW, 1, 0);
    EXPECT_FALSE(Panel()->IsWindowVisible());
    m_page->SendMessage(WM_ADDR_POPUP_SHOW, 2, 0);
    EXPECT_TRUE(Panel()->IsWindowVisible());
    m_page->SendMessage(WM_ADDR_POPUP_SHOW, 1, 0);
    m_page->ShowWindow(SW_HIDE);   // another page is shown
    m_page->SendMessage(WM_ADDR_POPUP_SHOW, 2, 0);
    EXPECT_FALSE(Panel()->IsWindowVisible());
}

}  // namespace
}  // namespace abtest
