// The contact list: Dial, Send, Delete and the context menu.
#include "AddressbookFixture.h"

#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

namespace abtest {
namespace {

// Plays the number chooser: remembers what it was shown and answers as told.
class FakeChooser : public IContactChooser {
public:
    // Sets the chosen number even when the answer is FALSE, so a cancelled test also proves that
    // the pane goes by the return value and not by the text.
    BOOL ChooseCallNumber(CWnd*, const CString numbers[3], CString& chosen) override
    {
        ++callAsks;
        chosen = numbers[pick];
        return answer;
    }
    // Claims "apply to all" on each call, so a further question can come only from the pane's own
    // rule about missing numbers.
    BOOL ChooseSmsNumbers(CWnd*, const CAddressRecord&, UINT& ticks, BOOL& applyAll) override
    {
        ++smsAsks;
        ticks = smsTicks;
        applyAll = TRUE;
        return answer;
    }
    // Index into the three numbers offered, in the order mobile, home, office; 1 picks the home
    // number.
    int pick = 1;
    BOOL answer = TRUE;
    UINT smsTicks = kTickMobile;
    int callAsks = 0, smsAsks = 0;
};

// Dial on the only contact, with the fake chooser in place.
void DialOnly(CAddressbookDlg& page, FakeChooser& chooser, HWND dial)
{
    // The pane keeps the pointer, as later clicks still reach the same chooser and see its changed
    // answer. The chooser must therefore outlive the clicks that use it.
    page.GetListPane().SetChooser(&chooser);
    // Adds row 0 to the selection without clearing other rows, which is enough because the callers
    // store a single contact.
    page.GetListPane().GetList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    uit::Click(dial);
    uit::Pump();
}

TEST_F(AddressbookTest, DialWithOneNumberCallsItAtOnce)
{
    // The only number sits in the last of the three places, so the test also shows that empty ones
    // before it are passed over.
    Store(L"Office only", L"", L"", L"5550300");
    OpenPage();
    FakeChooser chooser;
    DialOnly(*m_page, chooser, ListButton(CAddressListDlg::IDC_LIST_DIAL));
    ASSERT_EQ(m_host->calls.size(), 1u);
    EXPECT_EQ(m_host->calls[0].first, CString(L"5550300"));
    EXPECT_EQ(m_host->calls[0].second, CString(L"Office only"));
    EXPECT_EQ(chooser.callAsks, 0);
}

TEST_F(AddressbookTest, DialWithThreeNumbersAsksWhichOne)
{
    Store(L"Three", L"5550100", L"5550200", L"5550300");
    OpenPage();
    FakeChooser chooser;
    DialOnly(*m_page, chooser, ListButton(CAddressListDlg::IDC_LIST_DIAL));
    EXPECT_EQ(chooser.callAsks, 1);
    ASSERT_EQ(m_host->calls.size(), 1u);
    EXPECT_EQ(m_host->calls[0].first, CString(L"5550200"));
    // The selection from the first dial is still in place, so a second click is enough to ask
    // again.
    chooser.answer = FALSE;   // cancelled: no call
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_DIAL));
    uit::Pump();
    EXPECT_EQ(m_host->calls.size(), 1u);
}

TEST_F(AddressbookTest, DialRefusesNoSelectionSeveralAndNoNumber)
{
    Store(L"Anna", L"5550101");
    Store(L"Nobody");
    OpenPage();
    // Goes through the three refusals in turn: no row, two rows, then one row without a number.
    // Each box is announced before its click, and no call may reach the host in the end.
    Select({});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_LIST_NO_ITEM_SELECTED));
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_DIAL));
    Select({0, 1});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_MULSEL));
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_DIAL));
    Select({RowOf(L"Nobody")});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_NONUM));
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_DIAL));
    uit::Pump();
    EXPECT_TRUE(m_host->calls.empty());
}

TEST_F(AddressbookTest, SendTakesTwentyNumbersAndRefusesTwentyOne)
{
    for (int i = 0; i < 21; ++i) {
        CString name, number;
        name.Format(L"C%02d", i);
        // Gives seven digits each, from 5550100 to 5550120, which the length check below relies
        // on.
        number.Format(L"55501%02d", i);
        Store(name, number);
    }
    OpenPage();
    ASSERT_EQ(List().GetItemCount(), 21);
    for (int i = 0; i < 20; ++i)
        List().SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_SEND));
    uit::Pump();
    ASSERT_EQ(m_host->messages.size(), 1u);
    // Twenty numbers of seven digits with 19 semicolons between them make 159 characters. The
    // first 15 are two numbers and one separator.
    EXPECT_EQ(m_host->messages[0].GetLength(), 20 * 7 + 19);
    EXPECT_EQ(m_host->messages[0].Left(15), CString(L"5550100;5550101"));

    // The first twenty rows are still selected, so this one raises the selection to 21. The
    // message count must then stay at one.
    List().SetItemState(20, LVIS_SELECTED, LVIS_SELECTED);
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_MUCH_NUMBERS));
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_SEND));
    uit::Pump();
    EXPECT_EQ(m_host->messages.size(), 1u);
}

TEST_F(AddressbookTest, SendAsksOnceWithApplyToAllAndAgainWhereATickedNumberIsMissing)
{
    Store(L"A", L"5550101", L"5550201");
    Store(L"B", L"5550102", L"5550202");
    Store(L"C", L"5550103");
    OpenPage();
    FakeChooser chooser;
    // With both ticks, A and B give two numbers each, mobile before home. C has only a mobile
    // number, so the second answer adds just that one and the result holds five numbers.
    chooser.smsTicks = IContactChooser::kTickMobile | IContactChooser::kTickHome;
    m_page->GetListPane().SetChooser(&chooser);
    Select({0, 1, 2});
    ASSERT_TRUE(m_page->GetListPane().CollectSMSNumbers());
    EXPECT_EQ(chooser.smsAsks, 2) << "B takes A's choice; C has no home number";
    EXPECT_EQ(m_page->GetListPane().GetSmsNumbers(), CString(L"5550101;5550201;5550102;5550202;5550103"));
    // A cancelled question makes the whole collection fail, even though the same rows are still
    // selected.
    chooser.answer = FALSE;
    EXPECT_FALSE(m_page->GetListPane().CollectSMSNumbers());
}

TEST_F(AddressbookTest, DeleteRemovesEverySelectedContact)
{
    Store(L"Anna", L"1");
    Store(L"Bert", L"2");
    Store(L"Carl", L"3");
    Store(L"Dora", L"4");
    OpenPage();
    // The rows aren't adjacent, so removing them by position while the list shrinks would hit the
    // wrong contact. Carl at row 2 must be the one left.
    Select({0, 1, 3});
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_CHECK));
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_DELETE));
    uit::Pump();
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, 0), CString(L"Carl"));
    EXPECT_EQ(ContactCount(), 1);
    // The host is asked to pump once for each deleted contact.
    EXPECT_EQ(m_host->pumpTimers, 3);
    EXPECT_EQ(m_page->GetCounterText(), CString(L"1/1000"));
    Select({0});
    // Answering the same question with Cancel must leave the last contact stored.
    uit::ExpectMessageBox(IDCANCEL, Res(QVIDS_ADRBK_ERROR_CHECK));
    uit::Click(ListButton(CAddressListDlg::IDC_LIST_DELETE));
    EXPECT_EQ(ContactCount(), 1);
}

TEST_F(AddressbookTest, TheContextMenuFollowsTheSelection)
{
    Store(L"Anna", L"1");
    Store(L"Bert", L"2");
    OpenPage();
    struct Case {
        std::initializer_list<int> rows;
        std::vector<UINT> grey;
    };
    // Each case lists the commands that must be grey for its selection. New and Find stay
    // available throughout; Edit and Call need exactly one row, while Delete and Send also work on
    // two.
    const Case cases[] = {
        {{}, {CAddressListDlg::ID_MENU_EDIT, CAddressListDlg::ID_MENU_DELETE, CAddressListDlg::ID_MENU_CALL,
              CAddressListDlg::ID_MENU_SEND}},
        {{0}, {}},
        {{0, 1}, {CAddressListDlg::ID_MENU_EDIT, CAddressListDlg::ID_MENU_CALL}},
    };
    for (const Case& c : cases) {
        Select(c.rows);
        CMenu menu;
        // The menu is loaded anew for each case, so grey states set for one selection can't carry
        // over to the next.
        ASSERT_TRUE(menu.LoadMenu(CAddressListDlg::IDR_LIST_MENU));
        CMenu* popup = menu.GetSubMenu(0);
        // Sending the message straight to the pane, with the popup in lParam, sets the item states
        // without showing a menu. The call returns after the handler is done, so the states can be
        // read at once.
        m_page->GetListPane().SendMessage(WM_LIST_CONTEXTMENU, 0, reinterpret_cast<LPARAM>(popup));
        for (UINT id : {CAddressListDlg::ID_MENU_NEW, CAddressListDlg::ID_MENU_EDIT, CAddressListDlg::ID_MENU_DELETE,
                        CAddressListDlg::ID_MENU_CALL, CAddressListDlg::ID_MENU_SEND, CAddressListDlg::ID_MENU_FIND}) {
            const bool grey = std::find(c.grey.begin(), c.grey.end(), id) != c.grey.end();
            EXPECT_EQ((popup->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0, grey) << id;
        }
        CString text;
        popup->GetMenuString(CAddressListDlg::ID_MENU_FIND, text, MF_BYCOMMAND);
        EXPECT_EQ(text, Res(QVIDS_MENU_ADD_FIND));
        // Destroying the menu also frees its submenus, so the popup pointer must not be used after
        // this.
        menu.DestroyMenu();
    }
}

// The list's header gives the menu its texts from the shipped resource file.
TEST_F(AddressbookTest, TheContextMenuHasAShippedTextForEveryCommand)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(CAddressListDlg::IDR_LIST_MENU));
    CResMgr::Instance()->SetMenuTexts(&menu, CAddressListDlg::IDR_LIST_MENU);
    CString text;
    // The popup's title has no command id, so it is read by position, unlike the commands below.
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_FALSE(text.IsEmpty());
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    for (UINT id : {CAddressListDlg::ID_MENU_NEW, CAddressListDlg::ID_MENU_EDIT, CAddressListDlg::ID_MENU_DELETE,
                    CAddressListDlg::ID_MENU_CALL, CAddressListDlg::ID_MENU_SEND, CAddressListDlg::ID_MENU_FIND}) {
        popup->GetMenuString(id, text, MF_BYCOMMAND);
        EXPECT_FALSE(text.IsEmpty()) << id;
    }
    menu.DestroyMenu();
}

// A contact that cannot be read ends the loading with one database error; the rows read
// before it stay.
TEST_F(AddressbookTest, AnUnreadableContactEndsTheListsLoadingWithTheDatabaseError)
{
    Store(L"Ann", L"111");
    const int ben = Store(L"Ben", L"222");
    {
        CDBLockGuard guard(g_DBAPI);
        CString sql;
        // Puts text where a phone number belongs, for Ben's rows alone, so that reading Ann still
        // succeeds.
        sql.Format(L"UPDATE DB_Number SET PhoneNumber = 'not a number' WHERE PID = %d", ben);
        g_DBAPI.ExecuteSQL(sql);
    }
    g_DBAPI.CloseDB();
    WORD err = 0;
    // The database is closed and opened again before the page loads, so the list is built from the
    // altered rows as on a new start.
    ASSERT_TRUE(g_DBAPI.InitDB(&err));
    // Loading takes place inside OpenPage, so the box has to be announced before it.
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_DB));
    OpenPage();
    const auto boxes = uit::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, Res(QVIDS_CAPTION_ERROR));
    // Contacts are read in id order and Ann was stored first, so her row is already in the list
    // when Ben's fails.
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetItemText(0, 0), CString(L"Ann"));
}

}  // namespace
}  // namespace abtest
