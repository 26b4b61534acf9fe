// The folder commands on the page: buttons and context menu clicked as a person does, the
// delete and restore batches, locking, and the export files.
#include "PageFixture.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include <fstream>
#include <iterator>

namespace smspage {
namespace {

using ui::testing::Pump;

// Drives the folder lists with mouse and keyboard. A box letter picks the list: 'R' inbox, 'S'
// outbox, 'B' drafts, 'U' trash, 'N' reports. After Open the inbox is showing; for another folder
// ShowFolder must come first, since the helpers click on the list's window.
class FolderCommandTest : public PageTest {
protected:
    CSMSList& Lists() { return m_page->GetList(); }
    CListCtrlDrawHead& Folder(TCHAR box) { return *Lists().GetCurBoxPtr(box); }
    void ShowFolder(int buttonId)
    {
        ui::testing::Click(m_page->GetDlgItem(buttonId)->GetSafeHwnd());
        Pump(20);
    }
    POINT RowPoint(CListCtrlDrawHead& list, int row)
    {
        CRect rc;
        list.GetItemRect(row, &rc, LVIR_BOUNDS);
        // A point 150 pixels in from the row's left edge and halfway down it, in the list's own
        // coordinates as GetItemRect returns them.
        return POINT{rc.left + 150, rc.CenterPoint().y};
    }
    // Just below the last row, inside the list.
    POINT BelowTheRows(CListCtrlDrawHead& list)
    {
        // An empty list has no row to measure, so a fixed point serves. Otherwise the point is 4
        // pixels under the last row, which works as long as the rows do not fill the list's
        // height.
        const int count = list.GetItemCount();
        if (count == 0)
            return POINT{150, 60};
        CRect rc;
        list.GetItemRect(count - 1, &rc, LVIR_BOUNDS);
        return POINT{150, rc.bottom + 4};
    }
    void ClickRow(TCHAR box, int row)
    {
        ui::testing::ClickAt(Folder(box).GetSafeHwnd(), RowPoint(Folder(box), row));
        Pump(10);
    }
    // The click gives the list the focus, without which Ctrl+A would go elsewhere. The list needs
    // at least one row.
    void SelectAll(TCHAR box)
    {
        ClickRow(box, 0);
        ui::testing::PressKey('A', true);
        Pump(10);
    }
    void ClickButton(int id)
    {
        ui::testing::Click(Lists().GetDlgItem(id)->GetSafeHwnd());
        Pump(10);
    }
    // Right click on a row (or below the rows) and the command chosen from the menu.
    void Menu(TCHAR box, UINT command, int row = 0)
    {
        // The choice is set before the right click, because the popup menu is run and answered
        // inside that click. A negative row opens the menu below the rows.
        ui::testing::ChooseNextPopupCommand(command);
        POINT at = row >= 0 ? RowPoint(Folder(box), row) : BelowTheRows(Folder(box));
        ui::testing::ClickAt(Folder(box).GetSafeHwnd(), at, true);
        Pump(10);
    }
    bool BatchDone()
    {
        // A batch works in steps through the message loop, so it gets on only while messages are
        // pumped. The result is false if it is still running after 8 seconds.
        return ui::testing::PumpUntil([this] { return !Lists().IsBatchRunning(); }, 8000);
    }
    // Finds a message by its id, which the lists keep as item data, so the answer does not depend
    // on the sort order. It gives -1 when the message has no row.
    static int FindRowOf(CListCtrlDrawHead& list, long id)
    {
        LVFINDINFO info{};
        info.flags = LVFI_PARAM;
        info.lParam = id;
        return list.FindItem(&info);
    }
    // Tries the ids 1 to 200 and skips those that are not stored. It does not look at the box, so
    // the result is the inbox's count just as long as the test stores messages nowhere else and
    // keeps its ids within that range.
    static int LockedInbox()
    {
        CDBLockGuard guard(g_DBAPI);
        int locked = 0;
        CSMSRecord record;
        for (long id = 1; id <= 200; ++id) {
            // Both key fields are set again in each round because the read fills the same record.
            record.SetSMSID(id);
            record.SetSMSNum(0);
            if (g_DBAPI.GetSMSByID(&record) && record.GetLock() == L'Y')
                ++locked;
        }
        return locked;
    }
    static std::string FileBytes(const std::string& path)
    {
        // Binary mode keeps the byte-order mark and the "\r\n" line ends as they are on disk.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(FolderCommandTest, EachFolderShowsItsOwnButtonRow)
{
    Open();
    struct Case {
        int view;
        // The order matters: it runs from the rightmost button to the left, and the position check
        // below is worked out from it.
        std::vector<int> shown;
    };
    const Case cases[] = {
        {CSMSDlg::IDC_BTN_INBOX,
         {CSMSList::IDC_BTN_DELETE, CSMSList::IDC_BTN_GET_NUMBER, CSMSList::IDC_BTN_CALL, CSMSList::IDC_BTN_FORWARD,
          CSMSList::IDC_BTN_REPLY}},
        {CSMSDlg::IDC_BTN_OUTBOX,
         {CSMSList::IDC_BTN_DELETE, CSMSList::IDC_BTN_GET_NUMBER, CSMSList::IDC_BTN_CALL, CSMSList::IDC_BTN_FORWARD,
          CSMSList::IDC_BTN_SEND}},
        {CSMSDlg::IDC_BTN_DRAFT, {CSMSList::IDC_BTN_DELETE, CSMSList::IDC_BTN_EDIT}},
        {CSMSDlg::IDC_BTN_TRASH, {CSMSList::IDC_BTN_DELETE, CSMSList::IDC_BTN_RESTORE}},
        {CSMSDlg::IDC_BTN_NOTE, {CSMSList::IDC_BTN_DELETE}},
    };
    const int all[] = {CSMSList::IDC_BTN_EDIT,   CSMSList::IDC_BTN_SEND,       CSMSList::IDC_BTN_FORWARD,
                       CSMSList::IDC_BTN_REPLY,  CSMSList::IDC_BTN_CALL,       CSMSList::IDC_BTN_GET_NUMBER,
                       CSMSList::IDC_BTN_RESTORE, CSMSList::IDC_BTN_DELETE};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        ShowFolder(c.view);
        for (int id : all) {
            const auto at = std::find(c.shown.begin(), c.shown.end(), id);
            CWnd* button = Lists().GetDlgItem(id);
            // Checks both directions: a listed button must be visible and an unlisted one hidden.
            EXPECT_EQ(button->IsWindowVisible() != FALSE, at != c.shown.end()) << id;
            if (at != c.shown.end()) {
                CRect rc;
                button->GetWindowRect(&rc);
                Lists().ScreenToClient(&rc);
                // Buttons sit 96 pixels apart, counted from the right. In the inbox Delete (index
                // 0) is at 386, Get number at 290, and Reply (index 4) at 386 - 384 = 2.
                EXPECT_EQ(rc.left, 386 - 96 * static_cast<int>(at - c.shown.begin())) << id;
            }
        }
    }
    ShowFolder(CSMSDlg::IDC_BTN_INBOX);
    ASSERT_TRUE(ui::testing::SaveWindowPng(m_page->GetSafeHwnd(), PngPath("inbox-buttons.png").c_str()));
}

TEST_F(FolderCommandTest, DeletingThreeWithOneLockedMovesTwoAndSaysWhy)
{
    AddMessage('R', "+4911", "", "one");
    const long locked = AddMessage('R', "+4922", "", "two", 'Y');
    AddMessage('R', "+4933", "", "three");
    Open();
    SelectAll('R');
    ASSERT_EQ(Folder('R').GetSelectedCount(), 3u);
    // One box is announced for the whole batch. It explains why the locked message stayed behind.
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_SMS_PROMPT_DELLOCK));
    ClickButton(CSMSList::IDC_BTN_DELETE);
    ASSERT_TRUE(BatchDone());
    EXPECT_FALSE(m_page->IsBusy());
    EXPECT_EQ(Stored('U'), 2);
    ASSERT_EQ(Folder('R').GetItemCount(), 1);
    // The row left over must be the locked message itself, which its id in the item data proves.
    EXPECT_EQ(static_cast<long>(Folder('R').GetItemData(0)), locked);
    EXPECT_EQ(Folder('U').GetItemCount(), 2);
    // The unread indicator is switched off once for the batch, not once for each deleted message.
    EXPECT_EQ(m_main.Count(WM_IND_UNREAD_SMS_OFF), 1);
}

TEST_F(FolderCommandTest, TheTrashAsksBeforeDeletingAndCancelChangesNothing)
{
    AddMessage('R', "+4911", "", "one");
    Open();
    // Deleting from the inbox asks nothing, so no box is announced for this first step. It puts
    // the message into the trash for the real check.
    SelectAll('R');
    ClickButton(CSMSList::IDC_BTN_DELETE);
    ASSERT_TRUE(BatchDone());
    ShowFolder(CSMSDlg::IDC_BTN_TRASH);
    SelectAll('U');
    // Drops the indicator message sent by the first delete, so that the count of 0 below speaks of
    // the cancelled one alone.
    m_main.Clear();
    ui::testing::ExpectMessageBox(IDCANCEL, Res(QVIDS_ADRBK_ERROR_CHECK));
    ClickButton(CSMSList::IDC_BTN_DELETE);
    EXPECT_FALSE(Lists().IsBatchRunning());
    EXPECT_EQ(Stored('U'), 1);
    EXPECT_EQ(m_main.Count(WM_IND_UNREAD_SMS_OFF), 0) << "the indicators stay until the user confirmed";

    // Restore brings it back to the inbox.
    ClickButton(CSMSList::IDC_BTN_RESTORE);
    ASSERT_TRUE(BatchDone());
    EXPECT_EQ(Stored('U'), 0);
    // The message returns to 'R', the box it was deleted from. The cancelled delete left it
    // selected, so Restore needed no new click.
    EXPECT_EQ(Stored('R'), 1);
    EXPECT_EQ(Lists().m_listInbox.GetItemCount(), 1);
}

TEST_F(FolderCommandTest, AMessageArrivingDuringADeleteBatchIsNotTouched)
{
    // A full inbox: the new message evicts the oldest, which the batch was going to delete.
    FillInbox(CSMSList::kFolderLimit, 'Y', 'N');
    Open();
    CListCtrlDrawHead& inbox = Folder('R');
    const int rows = inbox.GetItemCount();
    ASSERT_EQ(rows, CSMSList::kFolderLimit);
    // Selects the last three rows: the click gives the focus, End goes to the last row, and two
    // Shift+Up add the two rows above it.
    ClickRow('R', 0);
    ui::testing::PressKey(VK_END);
    ui::testing::PressKey(VK_UP, false, true);
    ui::testing::PressKey(VK_UP, false, true);
    Pump(10);
    ASSERT_EQ(inbox.GetSelectedCount(), 3u);
    // The newest message is on top, so the last row is the oldest one. It is both selected for the
    // batch and next to be evicted.
    const long oldest = static_cast<long>(inbox.GetItemData(rows - 1));

    // Built on the heap because its pointer goes to the page in a posted message, and the test
    // does not use it after that.
    auto* arrival = new CSMSRecord;
    arrival->SetSMSNum(0);
    arrival->SetBox(L'R');
    arrival->SetTime(L"2024-05-01 10:00:00");
    arrival->SetContent(L"arrived meanwhile");
    arrival->SetNumber(L"+4977777");
    arrival->SetRead(L'N');
    arrival->SetDel(L'N');
    arrival->SetLock(L'N');
    arrival->SetCodeType(L'U');
    // Stored (and the oldest evicted) behind the batch's first step.
    ui::testing::Click(Lists().GetDlgItem(CSMSList::IDC_BTN_DELETE)->GetSafeHwnd());
    // No pump follows the click, so the batch has started but its later steps are still waiting.
    // The save posted next therefore lands in the middle of the batch.
    ASSERT_TRUE(Lists().IsBatchRunning());
    m_page->PostMessage(WM_SMS_SAVE, reinterpret_cast<WPARAM>(arrival), 0);
    ASSERT_TRUE(BatchDone());
    EXPECT_EQ(Stored('U'), 3) << "the chosen three, one of them moved there by the eviction";
    // Three messages left the inbox and one came in: the limit - 3 + 1.
    EXPECT_EQ(Stored('R'), CSMSList::kFolderLimit - 2);
    EXPECT_EQ(FindRowOf(inbox, oldest), -1);
    // Column 5 holds the text. Finding the arrival in row 0 shows that it was stored and not swept
    // up by the batch.
    EXPECT_EQ(inbox.GetItemText(0, 5), CString(L"arrived meanwhile"));
}

TEST_F(FolderCommandTest, SendTakesAtMostTwentyRows)
{
    // 21 rows are one more than allowed. The whole request is refused with a box, and the first
    // twenty are not sent in its place.
    FillBox('S', 21, 'Y', 'N');
    Open();
    ShowFolder(CSMSDlg::IDC_BTN_OUTBOX);
    SelectAll('S');
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_MUCH_NUMBERS));
    ClickButton(CSMSList::IDC_BTN_SEND);
    EXPECT_EQ(m_main.Count(WM_SENDSMS), 0);

    ClickRow('S', 0);
    // The clicked row, this step and the 18 in the loop make 1 + 1 + 18 = 20 selected rows,
    // exactly the limit.
    ui::testing::PressKey(VK_DOWN, false, true);
    for (int i = 0; i < 18; ++i)
        ui::testing::PressKey(VK_DOWN, false, true);
    Pump(10);
    ASSERT_EQ(Folder('S').GetSelectedCount(), 20u);
    ClickButton(CSMSList::IDC_BTN_SEND);
    ASSERT_EQ(m_main.Count(WM_SENDSMS), 1);
    const CString numbers = RequestText(m_main.Of(WM_SENDSMS)[0]);
    int separators = 0;
    for (int i = 0; i < numbers.GetLength(); ++i)
        separators += numbers[i] == L';' ? 1 : 0;
    // All numbers go out in one request joined by semicolons, so 20 numbers have 19 separators and
    // none at the end.
    EXPECT_EQ(separators, 19) << numbers.Utf8();
    EXPECT_NE(numbers.Right(1), CString(L";"));
}

TEST_F(FolderCommandTest, ReplyCallAndGetNumberCheckTheNumber)
{
    AddMessage('R', "\x01", "", "no number");   // how the database keeps an empty number
    AddMessage('R', "+49 1A", "", "letter");
    Open();
    // Newest first: both rows have the same time, so find them by content.
    CListCtrlDrawHead& inbox = Folder('R');
    const int letter = inbox.GetItemText(0, 5) == L"letter" ? 0 : 1;
    // With two rows the other index is 1 minus the first: if the letter row is 0, the empty one is
    // 1.
    const int empty = 1 - letter;

    ClickRow('R', letter);
    // The letter in "+49 1A" makes the number unusable for an answer, so Reply is refused.
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_NONSUPPORT_OPERATION_FOR_THIS_SMS));
    ClickButton(CSMSList::IDC_BTN_REPLY);
    EXPECT_EQ(m_main.Count(WM_SENDSMS), 0);

    ClickRow('R', empty);
    ClickButton(CSMSList::IDC_BTN_REPLY);
    ASSERT_EQ(m_main.Count(WM_SENDSMS), 1) << "an empty number opens an empty composer";
    EXPECT_TRUE(RequestText(m_main.Of(WM_SENDSMS)[0]).IsEmpty());
    // Call cannot do without a number, so the row that Reply accepted is refused here with a
    // different box.
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_NONUM));
    ClickButton(CSMSList::IDC_BTN_CALL);
    EXPECT_EQ(m_main.Count(WM_ORIGINATECALL), 0);

    SelectAll('R');
    // Get number takes a single message, so two selected rows are refused before their numbers
    // matter.
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_MUCH_RECORD));
    ClickButton(CSMSList::IDC_BTN_GET_NUMBER);
    EXPECT_EQ(m_main.Count(WM_FETCHNUMBER), 0);
}

TEST_F(FolderCommandTest, ForwardKeepsTheWholeTextAndEditOpensTheDraft)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    AddMessage('R', "+4911", "", text);
    AddMessage('B', "+4922;+4933", "", "my draft");
    Open();
    ClickRow('R', 0);
    ClickButton(CSMSList::IDC_BTN_FORWARD);
    Pump(20);
    EXPECT_EQ(m_page->GetCurPane(), L'E');
    EXPECT_EQ(m_page->GetEditor().GetContent().GetLength(), 300);

    // The forwarded text is still unsaved in the editor, so leaving it brings up the save
    // question. Answering No keeps it out of the drafts, and row 0 there is still "my draft".
    ui::testing::ExpectMessageBox(IDNO, Res(QVIDS_SMS_ASK_SAVE));
    ShowFolder(CSMSDlg::IDC_BTN_DRAFT);
    ui::testing::DoubleClick(Folder('B').GetSafeHwnd(), RowPoint(Folder('B'), 0));
    Pump(20);
    EXPECT_EQ(m_page->GetCurPane(), L'E');
    // The editor remembers that its text came from the drafts.
    EXPECT_EQ(m_page->GetEditor().GetSourceBox(), 'B');
    EXPECT_EQ(m_page->GetEditor().GetContent(), CString(L"my draft"));

    // A double-click in the inbox shows the message in the detail pane.
    ShowFolder(CSMSDlg::IDC_BTN_INBOX);
    // The draft was opened but not changed, so the page left the editor without asking and no box
    // is announced for it.
    ui::testing::DoubleClick(Folder('R').GetSafeHwnd(), RowPoint(Folder('R'), 0));
    Pump(20);
    EXPECT_EQ(m_page->GetCurPane(), L'C');
}

TEST_F(FolderCommandTest, EnterOpensTheSelectedRowLikeADoubleClickAndTheTrashOpensNothing)
{
    AddMessage('R', "+4911", "", "in the inbox");
    AddMessage('B', "+4922", "", "a draft");
    const long trashed = AddMessage('S', "+4933", "", "thrown away");
    // The trash is a flag and not a box: the row keeps box 'S' and, with del set to 'Y', is listed
    // in folder 'U'.
    Sql("UPDATE DB_SMS SET del = 'Y' WHERE SMSID = " + std::to_string(trashed));
    ReopenDB();
    Open();
    // The order counts: the draft case comes before the trash case, so the editor still holds "a
    // draft" when the last check looks whether the trash row replaced it.
    const struct {
        int view;
        TCHAR box;
        TCHAR pane;   // where the page is afterwards
    } cases[] = {{CSMSDlg::IDC_BTN_INBOX, 'R', L'C'}, {CSMSDlg::IDC_BTN_DRAFT, 'B', L'E'},
                 {CSMSDlg::IDC_BTN_TRASH, 'U', L'U'}};
    for (const auto& c : cases) {
        ShowFolder(c.view);
        ASSERT_EQ(Folder(c.box).GetItemCount(), 1) << static_cast<char>(c.box);
        ClickRow(c.box, 0);
        ui::testing::PressKey(VK_RETURN);
        Pump(20);
        EXPECT_EQ(m_page->GetCurPane(), c.pane) << static_cast<char>(c.box);
    }
    ui::testing::DoubleClick(Folder('U').GetSafeHwnd(), RowPoint(Folder('U'), 0));
    Pump(20);
    EXPECT_EQ(m_page->GetCurPane(), L'U');
    EXPECT_EQ(m_page->GetEditor().GetContent(), CString(L"a draft")) << "the trash row went nowhere";
}

TEST_F(FolderCommandTest, LockingStopsAtOneHundredAFolder)
{
    // One message more than can be locked, all unlocked at the start, so that locking the lot must
    // stop with one left over.
    FillInbox(CSMSList::kMaxLocked + 1, 'Y', 'N');
    Open();
    SelectAll('R');
    ui::testing::ExpectMessageBox(IDOK, L"100");
    Menu('R', CSMSList::ID_MENU_LOCK);
    EXPECT_EQ(LockedInbox(), CSMSList::kMaxLocked);
    // The list keeps its own count of locked messages, which must agree with what the database
    // holds.
    EXPECT_EQ(Lists().m_nInboxLockCount, CSMSList::kMaxLocked);

    // A right click on a selected row keeps the selection, so Unlock still applies to all 101
    // rows.
    Menu('R', CSMSList::ID_MENU_UNLOCK);
    EXPECT_EQ(LockedInbox(), 0);
    EXPECT_EQ(Lists().m_nInboxLockCount, 0);
}

TEST_F(FolderCommandTest, TheMenuGreysWhatTheSelectionCannotDo)
{
    AddMessage('R', "+4911", "", "one");
    AddMessage('R', "+4922", "", "two");
    Open();
    std::vector<std::string> refused;
    // Choosing a greyed item is reported as a failure. This handler collects the reports instead,
    // so a non-empty list means the item was greyed. It refers to the local vector and must be
    // replaced before the test ends.
    ui::testing::SetFailureHandler([&refused](const std::string& text) { refused.push_back(text); });
    struct Case {
        int selected;
        UINT command;
        bool greyed;
    };
    const Case cases[] = {
        {0, CSMSList::ID_MENU_EXPORT, true},  {0, CSMSList::ID_MENU_DELETE, true},
        {1, CSMSList::ID_MENU_REPLY, false},  {2, CSMSList::ID_MENU_REPLY, true},
        {2, CSMSList::ID_MENU_FORWARD, true}, {2, CSMSList::ID_MENU_CALL, true},
        {2, CSMSList::ID_MENU_GETNUMBER, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " selected, command " + std::to_string(c.command));
        refused.clear();
        if (c.selected == 0) {
            // Clears the selection by code. The menu is then opened below the rows, because a
            // right click on a row would select it again.
            for (int row = 0; row < Folder('R').GetItemCount(); ++row)
                Folder('R').SetItemState(row, 0, LVIS_SELECTED);
        } else if (c.selected == 1) {
            ClickRow('R', 0);
        } else {
            SelectAll('R');
        }
        ASSERT_EQ(static_cast<int>(Folder('R').GetSelectedCount()), c.selected);
        Menu('R', c.command, c.selected == 0 ? -1 : 0);
        EXPECT_EQ(!refused.empty(), c.greyed) << (refused.empty() ? std::string() : refused[0]);
    }
    ui::testing::SetFailureHandler([](const std::string& text) { ADD_FAILURE() << "unexpected box: " << text; });
    // Of the seven cases just Reply with one row selected is allowed, so exactly one request may
    // have been sent.
    ASSERT_EQ(m_main.Count(WM_SENDSMS), 1) << "the one allowed Reply";
    ASSERT_TRUE(ui::testing::SaveWindowPng(m_page->GetSafeHwnd(), PngPath("inbox-selected.png").c_str()));
}

TEST_F(FolderCommandTest, ExportWritesTextAndCsvFilesWithEveryCharacter)
{
    // The first text has two characters outside Latin script, in UTF-8, and quotation marks; the
    // second begins with an equals sign. Each needs its own treatment in the files.
    AddMessage('R', "+4911", "Li", "\xe4\xbd\xa0\xe5\xa5\xbd \"quoted\"");
    AddMessage('R', "+4922", "", "=1+2");
    Open();
    SelectAll('R');
    const std::string txt = PngPath("export.txt");
    const std::string csv = PngPath("export.csv");
    for (const std::string& path : {txt, csv}) {
        // A file left by an earlier run must not pass for a new export.
        std::remove(path.c_str());
        ui::testing::ChooseNextFile(CString::FromUtf8(path));
        ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_OPERATION_FINISHED));
        Menu('R', CSMSList::ID_MENU_EXPORT);
    }
    const std::string t = FileBytes(txt);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.substr(0, 2), std::string("\xff\xfe", 2)) << "UTF-16 with its byte-order mark";
    // Skips the two bytes of the mark and joins each pair with the low byte first: 2B 00 becomes
    // 0x002B, a plus sign. The casts to unsigned char keep bytes above 7F from turning negative.
    std::u16string units;
    for (size_t i = 2; i + 1 < t.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(t[i]) |
                                              (static_cast<unsigned char>(t[i + 1]) << 8)));
    const std::string text = CString(std::wstring(units.begin(), units.end()).c_str()).Utf8();
    EXPECT_NE(text.find("\xe4\xbd\xa0\xe5\xa5\xbd"), std::string::npos) << text;
    EXPECT_NE(text.find("+4911\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_EQ(text.find(Res(QVIDS_SMS_DETAIL_NAMEFROM).Utf8() + "\t"), 0u) << "no icon column: " << text;

    const std::string c = FileBytes(csv);
    // In the CSV each field stands in quotation marks and a mark inside the text is doubled. The
    // characters are UTF-8 here, not UTF-16 as in the text file.
    EXPECT_NE(c.find("\"\xe4\xbd\xa0\xe5\xa5\xbd \"\"quoted\"\"\","), std::string::npos) << c;
    // The apostrophe put in front makes a spreadsheet show =1+2 as text and not work it out.
    EXPECT_NE(c.find("\"'=1+2\","), std::string::npos) << "a formula is neutralised: " << c;
    EXPECT_NE(c.find("\r\n"), std::string::npos);
    EXPECT_EQ(c.find("\"" + Res(QVIDS_SMS_DETAIL_NAMEFROM).Utf8() + "\","), 0u) << "no icon column: " << c;
}

}  // namespace
}  // namespace smspage

namespace smspage {
namespace {

TEST_F(FolderCommandTest, EveryContextMenuItemHasItsText)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(CSMSList::IDR_SMS_MENU));
    // The item texts come from the resources and are filled in after loading, so an item without
    // an entry there would show up with an empty label.
    CResMgr::Instance()->SetMenuTexts(&menu, CSMSList::IDR_SMS_MENU);
    ASSERT_EQ(menu.GetMenuItemCount(), 5u);
    for (int sub = 0; sub < 5; ++sub) {
        CMenu* popup = menu.GetSubMenu(sub);
        ASSERT_NE(popup, nullptr);
        for (UINT pos = 0; pos < popup->GetMenuItemCount(); ++pos) {
            if (popup->GetMenuItemID(static_cast<int>(pos)) == 0)
                continue;   // separator
            CString label;
            popup->GetMenuString(pos, label, MF_BYPOSITION);
            EXPECT_FALSE(label.IsEmpty()) << sub << "/" << pos;
        }
    }
}

}  // namespace
}  // namespace smspage
