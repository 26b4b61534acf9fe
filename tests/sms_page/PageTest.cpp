// The page's frame: folder buttons clicked as a person clicks them, the counter of the shown
// folder, the close chain, and the requests the main window and the panes pass through it.
#include "PageFixture.h"

#include "ResMgr/ResID.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"

namespace smspage {
namespace {

using ui::testing::Pump;

// No rows are written before the page opens, so the counter reads 0 of 1000. Title and pane share
// the edges 86 and 564, and the pane begins at 24, where the title ends; a new title height moves
// both rectangles.
TEST_F(PageTest, StartsOnTheInboxWithItsCounter)
{
    Open();
    EXPECT_EQ(m_page->GetCurView(), CSMSDlg::VIEW_INBOX);
    EXPECT_TRUE(m_page->IsViewMarked(CSMSDlg::VIEW_INBOX));
    EXPECT_EQ(m_page->GetCurPane(), L'R');
    EXPECT_EQ(m_page->GetCountText(), CString(L"0 / 1000"));
    EXPECT_EQ(m_page->GetTitleRect(), CRect(86, 0, 564, 24));
    EXPECT_EQ(m_page->GetPaneRect(), CRect(86, 24, 564, 409));
    EXPECT_TRUE(m_page->GetList().m_listInbox.IsWindowVisible());
}

TEST_F(PageTest, FolderButtonsShowTheirListAndCounter)
{
    FillInbox(3, 'Y', 'N');
    Open();
    EXPECT_EQ(m_page->GetCountText(), CString(L"3 / 1000"));
    struct Case {
        int id;
        int view;
        TCHAR pane;
    };
    // The inbox stands last on purpose. The page opens on it, so clicking it first would prove
    // nothing, and the counter check after the loop needs the inbox to be the folder shown.
    const Case cases[] = {
        {CSMSDlg::IDC_BTN_OUTBOX, CSMSDlg::VIEW_OUTBOX, L'S'}, {CSMSDlg::IDC_BTN_DRAFT, CSMSDlg::VIEW_DRAFT, L'B'},
        {CSMSDlg::IDC_BTN_TRASH, CSMSDlg::VIEW_TRASH, L'U'},   {CSMSDlg::IDC_BTN_NOTE, CSMSDlg::VIEW_NOTE, L'N'},
        {CSMSDlg::IDC_BTN_INBOX, CSMSDlg::VIEW_INBOX, L'R'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ui::testing::Click(m_page->GetDlgItem(c.id)->GetSafeHwnd());
        Pump(20);
        EXPECT_EQ(m_page->GetCurView(), c.view);
        // Checks each view and not just the new one, so a mark left behind on the previous folder
        // fails as well.
        for (int v = 0; v < CSMSDlg::VIEW_COUNT; ++v)
            EXPECT_EQ(m_page->IsViewMarked(v), v == c.view ? TRUE : FALSE) << v;
        EXPECT_EQ(m_page->GetCurPane(), c.pane);
        EXPECT_EQ(m_page->GetList().m_chBox, c.pane);
        CListCtrlDrawHead* shown = m_page->GetList().GetCurBoxPtr(c.pane);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->IsWindowVisible());
        for (TCHAR other : {L'R', L'S', L'B', L'U', L'N'}) {
            if (other != c.pane) {
                EXPECT_FALSE(m_page->GetList().GetCurBoxPtr(other)->IsWindowVisible()) << static_cast<char>(other);
            }
        }
    }
    // The last click went back to the inbox, so its three rows must be counted again after the
    // visits to the other folders.
    EXPECT_EQ(m_page->GetCountText(), CString(L"3 / 1000"));
    ASSERT_TRUE(ui::testing::SaveWindowPng(m_page->GetSafeHwnd(), PngPath("inbox.png").c_str()));
}

// The composer takes the place of the lists, and the counter text then comes from the editor. Both
// hide messages are sent, not posted, so the pane can be checked as soon as each call returns.
TEST_F(PageTest, TheComposerButtonHidesTheListsAndDrawsNoFolderCounter)
{
    Open();
    ui::testing::Click(m_page->GetDlgItem(CSMSDlg::IDC_BTN_EDIT)->GetSafeHwnd());
    Pump(20);
    EXPECT_EQ(m_page->GetCurPane(), L'E');
    EXPECT_FALSE(m_page->GetList().IsWindowVisible());
    EXPECT_TRUE(m_page->GetEditor().IsWindowVisible());
    EXPECT_EQ(m_page->GetCountText(), m_page->GetEditor().GetEditTitle()) << "the composer's counter";
    // Leaving the detail pane with a drafts letter changes nothing; 'R' goes to the inbox.
    m_page->SendMessage(WM_SMS_DETAIL_HIDE, L'B', 0);
    EXPECT_EQ(m_page->GetCurPane(), L'E');
    m_page->SendMessage(WM_SMS_DETAIL_HIDE, L'R', 0);
    EXPECT_EQ(m_page->GetCurPane(), L'R');
    EXPECT_TRUE(m_page->GetList().IsWindowVisible());
}

// SetBusy changes the page's windows and also the mark in the shared CNetCardStatus instance. That
// instance is not owned by the page, so the test has to switch the mark off again.
TEST_F(PageTest, BusyDisablesTheButtonsAndTheListsAndSaysSo)
{
    Open();
    m_page->SetBusy(TRUE);
    EXPECT_TRUE(CNetCardStatus::Instance().IsSMSRecBusy());
    EXPECT_FALSE(m_page->GetDlgItem(CSMSDlg::IDC_BTN_OUTBOX)->IsWindowEnabled());
    EXPECT_FALSE(m_page->GetList().IsWindowEnabled());
    m_page->SetBusy(FALSE);
    EXPECT_FALSE(CNetCardStatus::Instance().IsSMSRecBusy());
    EXPECT_TRUE(m_page->GetDlgItem(CSMSDlg::IDC_BTN_OUTBOX)->IsWindowEnabled());
    EXPECT_TRUE(m_page->GetList().IsWindowEnabled());
}

TEST_F(PageTest, TheCloseChainRefusesInItsOrder)
{
    Open();
    struct Case {
        CSMSDlg::BusyReason reason;
        BOOL busy;
        TCHAR state;
        LPCTSTR text;   // NULL: may close
    };
    // Each row drops the cause that answered the row before it. The first has a transfer, the busy
    // mark and an export all at once and must name the transfer; the second still has the last two
    // and must name the operation. Only then do the list states 'E' and 'I' get their own boxes,
    // and 'F' lets the page close.
    const Case cases[] = {
        {CSMSDlg::BUSY_MANAGER_TRANSFER, TRUE, L'E', QVIDS_ADRBK_ERROR_TRANING},
        {CSMSDlg::BUSY_NONE, TRUE, L'E', QVIDS_SMS_OPERATING},
        {CSMSDlg::BUSY_NONE, FALSE, L'E', QVIDS_NOTIFY_SMS_EXPORTING},
        {CSMSDlg::BUSY_NONE, FALSE, L'I', QVIDS_NOTIFY_SMS_INPORTING},
        {CSMSDlg::BUSY_NONE, FALSE, L'F', nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? Res(c.text).Utf8() : std::string("none"));
        m_page->SetPaneBusy(c.reason);
        m_page->SetBusy(c.busy);
        m_page->GetList().m_chState = c.state;
        // Forgets the boxes of the row before, so the size check below counts this row alone.
        ui::testing::ClearMessageBoxes();
        // The expected answer has to be registered before EnableClose, because the box comes up
        // inside that call.
        if (c.text != nullptr)
            ui::testing::ExpectMessageBox(IDOK, Res(c.text));
        EXPECT_EQ(m_page->EnableClose(), c.text == nullptr ? TRUE : FALSE);
        EXPECT_EQ(ui::testing::MessageBoxes().size(), c.text != nullptr ? 1u : 0u);
    }
    m_page->SetBusy(FALSE);
}

TEST_F(PageTest, RequestsForTheListsArePassedOnAndTheirBlocksTaken)
{
    Open();
    // The record is made on the heap and its pointer travels in wParam. The test never deletes it:
    // once posted it belongs to the receiver, so it must not be touched here afterwards.
    auto* record = new CSMSRecord;
    record->SetSMSNum(0);
    record->SetBox(L'R');
    record->SetTime(L"2024-05-01 10:00:00");
    record->SetContent(L"passed on");
    record->SetNumber(L"+4955555");
    record->SetRead(L'N');
    record->SetDel(L'N');
    record->SetLock(L'N');
    record->SetCodeType(L'U');
    m_page->PostMessage(WM_SMS_SAVE, reinterpret_cast<WPARAM>(record), 0);
    // PostMessage returns before the record is handled, so the test pumps messages until the row
    // is in the database.
    EXPECT_TRUE(ui::testing::PumpUntil([] { return Inbox() == 1; }));
    // A detail request without its pane frees the record (the sanitizer build checks it).
    m_page->SendMessage(WM_SMS_SHOW_DETAIL, reinterpret_cast<WPARAM>(new CSMSRecord), 0);
    Pump(20);
}

}  // namespace
}  // namespace smspage
