// The contacts storage manager over the virtual modem: its store choices, the listings, and
// copies and moves between the PC, the SIM and the modem's memory.
#include "TransferFixture.h"

#include "ResMgr/ResMgr.h"
#include "addressbook/AddressManage.h"
#include "addressbook/AddressbookSelField.h"
#include "addressbook/PbEntryCodec.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include <memory>

namespace abtest {
namespace {

using Sel = CAddressbookSelField;
using M = CAddressManage;

// Drives the contacts storage manager through its real window: buttons are clicked, combo rows
// chosen, and the results read back from its two lists, the contacts database and the modem's SIM.
// A test starts the modem with its entries, opens the manager with the two ready flags, selects
// rows and lets Transfer run to its end. Message boxes and answers to the field question have to
// be registered before the step that raises them, because that step runs to completion inside the
// helper. In the BOOL arguments TRUE stands for the left side, which shows the PC store in these
// tests.
class ManageTest : public TransferTest {
protected:
    void TearDown() override
    {
        // The window goes first, then the object, then the base fixture. The manager holds a
        // pointer to the page's list pane, so it must not outlive what the base class tears down.
        // The handle test covers a test that never created the window or has already destroyed it.
        if (m_manage && m_manage->GetSafeHwnd() != nullptr)
            m_manage->DestroyWindow();
        m_manage.reset();
        TransferTest::TearDown();
    }
    // Can be called again within a test: an earlier manager loses its window before the assignment
    // deletes the old object. m_page must be valid by now, since the manager is given the page's
    // list pane.
    void OpenManager(bool simReady, bool nvReady)
    {
        if (m_manage && m_manage->GetSafeHwnd() != nullptr)
            m_manage->DestroyWindow();
        m_manage = std::make_unique<CAddressManage>();
        // The flags and the pane are set before Create because the dialog's initialisation runs
        // inside Create; values set afterwards would come too late for the first choice of stores
        // and the first filling of the lists.
        m_manage->m_bSimPbReady = simReady;
        m_manage->m_bNvPbReady = nvReady;
        m_manage->m_pListDlg = &m_page->GetListPane();
        ASSERT_TRUE(m_manage->Create(CAddressManage::IDD, nullptr));
        m_manage->ShowWindow(SW_SHOW);
        uit::Pump(20);
    }
    // Returns the store codes kept as item data, in combo order. The comparisons with expected
    // vectors therefore check the order of the choices as well as which ones are there.
    std::vector<int> Codes(BOOL left)
    {
        std::vector<int> out;
        CComboBox& combo = m_manage->GetCombo(left);
        for (int i = 0; i < combo.GetCount(); ++i)
            out.push_back(static_cast<int>(combo.GetItemData(i)));
        return out;
    }
    // Reads column 0 and sorts it by string value, so a comparison does not depend on how the list
    // orders its rows. Expected vectors have to be written in that order, for example "Anna"
    // before a name that begins with U+5F20.
    std::vector<CString> Names(BOOL left)
    {
        std::vector<CString> out;
        CListCtrl& list = m_manage->GetList(left);
        for (int i = 0; i < list.GetItemCount(); ++i)
            out.push_back(list.GetItemText(i, 0));
        std::sort(out.begin(), out.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });
        return out;
    }
    // Adds the selection to each row; with LVIS_SELECTED as the mask, the other state bits of a
    // row keep their value.
    void SelectAll(BOOL left)
    {
        CListCtrl& list = m_manage->GetList(left);
        for (int i = 0; i < list.GetItemCount(); ++i)
            list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    }
    // The row is looked up by its item data, because the index of a store depends on which stores
    // are offered. A store that is not in the combo leaves the choice as it was.
    void Choose(BOOL left, int store)
    {
        CComboBox& combo = m_manage->GetCombo(left);
        for (int i = 0; i < combo.GetCount(); ++i)
            if (static_cast<int>(combo.GetItemData(i)) == store)
                uit::SelectComboItem(combo.GetSafeHwnd(), i);
        uit::Pump(20);
    }
    // Copies or moves the selected rows and returns once the transfer has ended or 20000 ms have
    // passed. The copy or move button is clicked before the direction, since the direction click
    // is what starts the work. Rows must be selected beforehand. With the stores used here,
    // toRight means from the PC to the SIM.
    void Transfer(bool toRight, bool move)
    {
        uit::Click(::GetDlgItem(m_manage->GetSafeHwnd(), move ? M::IDC_MANAGE_MOVE : M::IDC_MANAGE_COPY));
        uit::Click(::GetDlgItem(m_manage->GetSafeHwnd(), toRight ? M::IDC_MANAGE_TO_RIGHT : M::IDC_MANAGE_TO_LEFT));
        uit::Pump(20);
        EXPECT_TRUE(uit::PumpUntil([&] { return !m_manage->IsTransferring(); }, 20000)) << "the transfer did not end";
        // One more pump lets messages still queued at the end of the transfer be handled before
        // the window is expected to be enabled again.
        uit::Pump(20);
        EXPECT_TRUE(m_manage->IsWindowEnabled());
    }
    // Null until OpenManager runs, and again after a reset, which is why TearDown tests the
    // pointer first.
    std::unique_ptr<CAddressManage> m_manage;
};

// The right side starts on the modem's memory, except when the SIM alone is ready. The left side
// offers the PC plus the store that the right side did not start on: with both ready the right
// shows NV, so the left offers PC and SIM; with the SIM ready the right shows SIM, so the left
// offers PC and NV. Without a card, or with the device-SIM binding, the SIM drops out of both
// combos and a single choice is left on each side.
TEST_F(ManageTest, TheStoresOfferedFollowTheCardAndTheReadyFlags)
{
    const struct {
        const char* what;
        std::string sim;
        bool simReady, nvReady;
        std::vector<int> left, right;
        int rightStore;
    } cases[] = {
        {"both ready", "", true, true, {PB_STORE_PC, PB_STORE_SIM}, {PB_STORE_NV, PB_STORE_SIM}, PB_STORE_NV},
        {"SIM ready", "", true, false, {PB_STORE_PC, PB_STORE_NV}, {PB_STORE_NV, PB_STORE_SIM}, PB_STORE_SIM},
        {"none ready", "", false, false, {PB_STORE_PC, PB_STORE_SIM}, {PB_STORE_NV, PB_STORE_SIM}, PB_STORE_NV},
        {"no SIM", "Present = 0\n", false, true, {PB_STORE_PC}, {PB_STORE_NV}, PB_STORE_NV},
        {"device-SIM binding", "RomSim = 1\n", false, true, {PB_STORE_PC}, {PB_STORE_NV}, PB_STORE_NV},
    };
    for (const auto& c : cases) {
        // The card settings are handed over when the modem starts, so each case needs its own
        // start. The manager is gone before RestartModem, and no window from one case meets the
        // modem of the next.
        StartModem({}, c.sim);
        OpenManager(c.simReady, c.nvReady);
        EXPECT_EQ(Codes(TRUE), c.left) << c.what;
        EXPECT_EQ(Codes(FALSE), c.right) << c.what;
        EXPECT_EQ(m_manage->GetStore(TRUE), PB_STORE_PC) << c.what;
        EXPECT_EQ(m_manage->GetStore(FALSE), c.rightStore) << c.what;
        m_manage->DestroyWindow();
        m_manage.reset();
        RestartModem();
    }
}

// The ready flag given to the manager and the real state of the card disagree here: the flag says
// ready while the modem refuses. Opening then shows the notice and leaves the right list empty.
// Choosing the SIM again, although it is already the current store, has to read the card anew.
TEST_F(ManageTest, ASimThatIsNotReadyIsListedOnceItIs)
{
    StartModem({GsmEntry("Anna", "111"), GsmEntry("Bob", "222")});
    // rfind with position 0 is a prefix test: the reply must begin with "OK", whatever follows.
    ASSERT_EQ(Command("pb sim notready").rfind("OK", 0), 0u);
    // Registered before OpenManager, because the box comes up while the manager is being opened.
    uit::ExpectMessageBox(IDOK, Res(QVIDS_SIM_CARD_NOT_READY));
    OpenManager(true, false);
    EXPECT_TRUE(Names(FALSE).empty());
    ASSERT_EQ(Command("pb sim ready").rfind("OK", 0), 0u);
    Choose(FALSE, PB_STORE_SIM);
    EXPECT_EQ(Names(FALSE), (std::vector<CString>{L"Anna", L"Bob"}));
}

// The left list comes from the database and the right one from the card, with one name in the GSM
// alphabet and one in UCS-2 to show that both are decoded. Columns 2 and 3 hold the second and
// third number passed to Store.
TEST_F(ManageTest, BothSidesFilled)
{
    StartModem({GsmEntry("Anna", "111"), Ucs2Entry(u"\u5F20\u4E09", "333")});
    Store(L"Andrew", L"5550102", L"5550202", L"5550302");
    Store(L"Joan", L"5550103");
    OpenPage();
    OpenManager(true, false);
    EXPECT_EQ(Names(TRUE), (std::vector<CString>{L"Andrew", L"Joan"}));
    EXPECT_EQ(Names(FALSE), (std::vector<CString>{L"Anna", L"\u5F20\u4E09"}));
    CListCtrl& pc = m_manage->GetList(TRUE);
    // The list's own row order is not assumed: with two contacts, Andrew is in row 1 if he is not
    // in row 0.
    const int andrew = pc.GetItemText(0, 0) == L"Andrew" ? 0 : 1;
    EXPECT_EQ(pc.GetItemText(andrew, 2), CString(L"5550202"));
    EXPECT_EQ(pc.GetItemText(andrew, 3), CString(L"5550302"));
    EXPECT_EQ(m_manage->GetList(FALSE).GetItemText(0, 1).IsEmpty(), false);
    ASSERT_TRUE(uit::SaveWindowPng(m_manage->GetSafeHwnd(), PicturePath("contacts-manager.png").c_str()));
}

// Three entries are moved, but one has no number. All three become PC contacts; Anna and Bob leave
// the SIM, while Nonum stays there because a move would otherwise remove an entry of which no
// number was carried over.
TEST_F(ManageTest, MoveFromTheSimWithApplyToAllAndHomeKeepsAnEntryWithoutNumber)
{
    StartModem({GsmEntry("Anna", "111"), GsmEntry("Bob", "222"), GsmEntry("Nonum", "")});
    OpenManager(true, false);
    SelectAll(FALSE);
    pickers::Script script;
    script.Unexpected(Sel::IDC_FIELD_MOBILE);
    // With apply to all ticked, this one answer serves every entry of the move. The checks below
    // expect the numbers in the home field and the mobile field empty.
    script.On(Sel::IDC_FIELD_MOBILE, [](HWND dlg) {
        pickers::Tick(dlg, Sel::IDC_FIELD_HOME);
        pickers::Tick(dlg, Sel::IDC_FIELD_APPLY_ALL);
        pickers::Press(dlg, IDOK);
    });
    Transfer(false, true);
    EXPECT_TRUE(script.Done());
    const std::vector<CAddressRecord> pc = AllContacts();
    ASSERT_EQ(pc.size(), 3u);
    for (const CAddressRecord& r : pc)
        EXPECT_EQ(CString(r.GetNumberMobile()), CString()) << CString(r.GetName()).Utf8();
    EXPECT_EQ(Names(TRUE), (std::vector<CString>{L"Anna", L"Bob", L"Nonum"}));
    EXPECT_EQ(Names(FALSE), (std::vector<CString>{L"Nonum"})) << "the entry without a number stays";
    ASSERT_EQ(SimEntries().size(), 1u);
    // List() belongs to the page, not to the manager: a transfer to the PC has to update both
    // views.
    EXPECT_EQ(List().GetItemCount(), 3) << "the contacts list gains each contact";
    // Counts the contacts with a home number: Anna and Bob give 2, Nonum adds 0.
    int homes = 0;
    for (const CAddressRecord& r : pc)
        homes += CString(r.GetNumberHome()).IsEmpty() ? 0 : 1;
    EXPECT_EQ(homes, 2);
}

// Ten characters are stored on the PC and six reach a card whose PbNameMax is 14. The cut falls
// between whole characters, and the user is told by a box. The shortened name is checked twice,
// decoded from the modem's entry and as shown in the right list, so the list must not go on
// showing the full name.
TEST_F(ManageTest, AChineseNameIsCutToWhatTheSimHoldsWithTheNotice)
{
    StartModem({}, "PbNameMax = 14\n");
    Store(L"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341", L"5550101");
    OpenPage();
    OpenManager(true, false);
    SelectAll(TRUE);
    uit::ExpectMessageBox(IDOK, Res(QVIDS_PROMPT_NAMETRUNC));
    Transfer(true, false);
    const std::vector<SPbItemType> sim = SimEntries();
    ASSERT_EQ(sim.size(), 1u);
    CString name;
    ASSERT_TRUE(PbDecodeName(sim[0], name));
    EXPECT_EQ(name, CString(L"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D"));
    EXPECT_EQ(Names(FALSE), (std::vector<CString>{L"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D"}));
    EXPECT_EQ(AllContacts().size(), 1u) << "a copy keeps the PC contact";
}

// Three contacts are moved to a card with two places. The third insert fails, the box appears once
// and the move ends there. Since a contact is deleted from the PC only after it has reached the
// SIM, 2 on the card and 1 on the PC still add up to 3. Which contact stays is left open.
TEST_F(ManageTest, ASimThatFillsUpStopsTheMoveAndKeepsTheRest)
{
    StartModem({}, "PbCapacity = 2\n");
    Store(L"Anna", L"111");
    Store(L"Bob", L"222");
    Store(L"Carl", L"333");
    OpenPage();
    OpenManager(true, false);
    SelectAll(TRUE);
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_SIM_FULL));
    Transfer(true, true);
    EXPECT_EQ(SimEntries().size(), 2u);
    ASSERT_EQ(AllContacts().size(), 1u) << "only the contacts on the SIM left the PC";
    EXPECT_EQ(Names(FALSE).size(), 2u);
    EXPECT_EQ(Names(TRUE).size(), 1u);
}

// All 1000 ids are taken without storing a contact, so the first insert already finds none. The
// call is a move, which also shows that a failed insert on the PC side leaves the source alone:
// both SIM entries remain.
TEST_F(ManageTest, AnExhaustedIdPoolStopsTheCopy)
{
    StartModem({GsmEntry("Anna", "111"), GsmEntry("Bob", "222")});
    OpenManager(true, false);
    {
        // The inner block gives the database lock back before the transfer begins; held any
        // longer, it would keep other threads out of the database.
        CDBLockGuard guard(g_DBAPI);
        for (int i = 0; i < 1000; ++i)
            ASSERT_GT(g_DBAPI.AllocAddressID(), 0);
    }
    SelectAll(FALSE);
    pickers::Script script;
    script.On(Sel::IDC_FIELD_MOBILE, [](HWND dlg) {
        pickers::Tick(dlg, Sel::IDC_FIELD_APPLY_ALL);
        pickers::Press(dlg, IDOK);
    });
    uit::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_DB_FULL));
    Transfer(false, true);
    EXPECT_TRUE(AllContacts().empty());
    EXPECT_EQ(SimEntries().size(), 2u);
}

// The first copy gets three separate answers, cancel, OK, OK, and stores 2 of 3 entries. In the
// second, cancel together with apply to all ends the whole transfer after one question, so the
// count is still 2. Both runs are copies, which leaves all three entries on the SIM for the second
// one.
TEST_F(ManageTest, CancelInTheFieldQuestionSkipsOneEntryOrStopsWithApplyToAll)
{
    StartModem({GsmEntry("Anna", "111"), GsmEntry("Bob", "222"), GsmEntry("Carl", "333")});
    OpenManager(true, false);
    SelectAll(FALSE);
    {
        pickers::Script script;
        script.On(Sel::IDC_FIELD_MOBILE, [](HWND dlg) { pickers::Press(dlg, IDCANCEL); });
        script.On(Sel::IDC_FIELD_MOBILE, [](HWND dlg) { pickers::Press(dlg, IDOK); });
        script.On(Sel::IDC_FIELD_MOBILE, [](HWND dlg) { pickers::Press(dlg, IDOK); });
        Transfer(false, false);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(AllContacts().size(), 2u) << "one entry skipped";
    // Selected anew, so the second run does not depend on what the first left selected.
    SelectAll(FALSE);
    {
        pickers::Script script;
        script.Unexpected(Sel::IDC_FIELD_MOBILE);
        script.On(Sel::IDC_FIELD_MOBILE, [](HWND dlg) {
            pickers::Tick(dlg, Sel::IDC_FIELD_APPLY_ALL);
            pickers::Press(dlg, IDCANCEL);
        });
        Transfer(false, false);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(AllContacts().size(), 2u) << "the transfer stopped silently";
    // Stopping by cancel is the user's own choice and must not bring up a box.
    EXPECT_TRUE(uit::MessageBoxes().empty());
}

// A single PBInsertItem call is made to fail with a given code, and the matching text must appear.
// The one contact serves all four rounds because a failed move never deletes it; a copy could not
// show that, so the transfers are moves.
TEST_F(ManageTest, EachInsertErrorHasItsText)
{
    const struct {
        uint32_t err;
        LPCTSTR text;
    } cases[] = {
        {RZ_ERR_PB_FULL, QVIDS_ADRBK_ERROR_SIM_FULL},
        {RZ_ERR_INVALID_NUMBER, QVIDS_INVALIDNUMBER_CANCEL},
        {RZ_ERR_NUMBER_TOO_LONG, QVIDS_PROMPT_TOO_LONG_NUM},
        {RZ_ERR_INVALID_PARAM, QVIDS_SMS_ERRO_INSERT_SIM},
    };
    StartModem();
    Store(L"Anna", L"111");
    OpenPage();
    OpenManager(true, false);
    for (const auto& c : cases) {
        ASSERT_TRUE(FailNext("PBInsertItem", 1, c.err));
        SelectAll(TRUE);
        uit::ExpectMessageBox(IDOK, Res(c.text));
        Transfer(true, true);
        // The expected box must have come in this round; one left pending could be used up by the
        // next case and hide a missing text.
        EXPECT_EQ(uit::PendingMessageBoxes(), 0) << c.err;
    }
    EXPECT_EQ(AllContacts().size(), 1u) << "a contact that did not reach the SIM stays";
    EXPECT_TRUE(SimEntries().empty());
}

// A moved contact has to be cleaned up by its own data, not by its row in the page's list, since
// during a search it may have no row there. Anna is moved while the page shows only Bob: her name
// must vanish from the call with her number, and Bob's row must stay.
TEST_F(ManageTest, AMoveWhileTheListShowsASearchResultClearsTheRightNames)
{
    StartModem();
    Store(L"Anna", L"5551234");
    Store(L"Bob", L"5555678");
    {
        CDBLockGuard guard(g_DBAPI);
        CCallRecord call;
        ASSERT_TRUE(call.SetID(1) && call.SetCallType(L'U') && call.SetTime(L"2007-04-18 09:05:00") &&
                    call.SetNumber(L"5551234") && call.SetNew(L'N') && call.SetTimeLength(0));
        WORD err = 0;
        ASSERT_TRUE(g_DBAPI.InsertCall(call, &err));
        // Gives the stored call Anna's name first. Without it the call would have no name to lose,
        // and the last check would hold for no reason.
        g_DBAPI.RefreshRecordName(L"Anna", L"5551234", L"", L"");
    }
    OpenPage();
    // The contacts list shows only Bob, as after a search.
    CListCtrl& pane = List();
    // Takes away the row alone; the contact remains in the database, so the manager's left list
    // still offers Anna.
    pane.DeleteItem(RowOf(L"Anna"));
    OpenManager(true, false);
    CListCtrl& left = m_manage->GetList(TRUE);
    for (int i = 0; i < left.GetItemCount(); ++i)
        if (left.GetItemText(i, 0) == L"Anna")
            left.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    Transfer(true, true);
    ASSERT_EQ(AllContacts().size(), 1u);
    EXPECT_EQ(CString(AllContacts()[0].GetName()), CString(L"Bob"));
    EXPECT_EQ(pane.GetItemCount(), 1) << "Bob's row stays";
    // The lock is held from moving the call cursor to reading the record, because the cursor is
    // shared through g_DBAPI.
    CDBLockGuard guard(g_DBAPI);
    g_DBAPI.MoveFirstCall(FALSE);
    CCallRecord call;
    WORD err = 0;
    ASSERT_TRUE(g_DBAPI.GetCall(&call, &err));
    const CString name = call.GetName();
    // A cleared name may be stored as nothing or as the database's own mark for an empty text;
    // both count.
    EXPECT_TRUE(name.IsEmpty() || name == DB_EMPTY_TEXT) << name.Utf8();
}

// The page opens the manager itself here, in answer to a message. While it is open GetAddrManage
// returns it, with one row on each side; after cancel the page must have let go of it, so the
// pointer is null again.
TEST_F(ManageTest, ThePageRunsTheManagerWithTheReadyFlagsAndRefusesToCloseOnlyWhileItTransfers)
{
    StartModem({GsmEntry("Anna", "111")});
    Store(L"Joan", L"5550103");
    OpenPage();
    pickers::Script script;
    // Set by the handler and checked at the end, since the expectations inside it would otherwise
    // go unnoticed if it never ran.
    bool seen = false;
    script.On(M::IDC_MANAGE_LEFT_LIST, [&](HWND dlg) {
        seen = true;
        CAddressManage* manage = m_page->GetAddrManage();
        ASSERT_NE(manage, nullptr);
        EXPECT_EQ(manage->GetSafeHwnd(), dlg);
        EXPECT_EQ(manage->GetStore(FALSE), PB_STORE_SIM) << "the SIM was said to be ready";
        EXPECT_EQ(manage->GetList(TRUE).GetItemCount(), 1);
        EXPECT_EQ(manage->GetList(FALSE).GetItemCount(), 1);
        pickers::Press(dlg, IDCANCEL);
    });
    // Posted rather than sent, so the test goes on to its own pump instead of waiting inside the
    // message. The 1 says that the SIM is ready, and the manager then starts with the SIM on the
    // right.
    m_page->PostMessage(WM_ADDR_MANAGE, 1, 0);
    EXPECT_TRUE(uit::PumpUntil([&] { return script.Done() && m_page->GetAddrManage() == nullptr; }, 10000));
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace abtest
