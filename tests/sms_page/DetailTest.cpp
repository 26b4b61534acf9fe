// The detail pane on the page: one message in full with its buttons, worked by clicks.
#include "PageFixture.h"

#include "ResMgr/ResID.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"


namespace smspage {
namespace {

using ui::testing::Pump;

// Fixture for the detail pane. The tests store their rows with Add, then call Open, then Show,
// because Add reopens the database and Show needs the created page.
class DetailTest : public PageTest {
protected:
    long Add(char box, const char* number, const char* name, const std::string& content)
    {
        return AddMessage(box, number, name, content);
    }
    // The page shows the message as a double-click in its folder does.
    void Show(long id, int view)
    {
        ui::testing::Click(m_page->GetDlgItem(view)->GetSafeHwnd());
        Pump(20);
        // Allocated on the heap because the posted message carries the bare pointer and is handled
        // after PostMessage has returned. Nothing here touches or deletes the record after the
        // post.
        auto* record = new CSMSRecord;
        record->SetSMSID(id);
        record->SetSMSNum(0);
        {
            // The guard ends with this block, before the message is posted and pumped, so the
            // database lock is not held while the page handles it.
            CDBLockGuard guard(g_DBAPI);
            ASSERT_TRUE(g_DBAPI.GetSMSByID(record));
        }
        m_page->PostMessage(WM_SMS_SHOW_DETAIL, reinterpret_cast<WPARAM>(record), 0);
        Pump(20);
        // A failed ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_EQ(m_page->GetCurPane(), L'C');
    }
    HWND Button(int id) { return m_page->GetDetail().GetDlgItem(id)->GetSafeHwnd(); }
    // The pump after the click lets messages posted by the button's handler run before the test
    // checks their effect.
    void ClickButton(int id)
    {
        ui::testing::Click(Button(id));
        Pump(20);
    }
};

TEST_F(DetailTest, AnInboxMessageShowsInFullWithItsButtons)
{
    const long id = Add('R', "+4912345", "Anna", "See you at the station at eight.");
    Open();
    Show(id, CSMSDlg::IDC_BTN_INBOX);
    CSMSDetailDlg& detail = m_page->GetDetail();
    EXPECT_TRUE(detail.IsWindowVisible());
    EXPECT_FALSE(m_page->GetList().IsWindowVisible());
    // While the detail pane is up no folder counts as current, so no view is marked and the
    // counter is blank.
    EXPECT_EQ(m_page->GetCurView(), CSMSDlg::VIEW_NONE);
    for (int v = 0; v < CSMSDlg::VIEW_COUNT; ++v)
        EXPECT_FALSE(m_page->IsViewMarked(v)) << v;
    EXPECT_TRUE(m_page->GetCountText().IsEmpty()) << "no counter without a folder";
    // The line is the prefix, a colon, the name and the number in brackets. Without a name the
    // part before the bracket stays empty, as in ":(NetInfo)".
    EXPECT_EQ(detail.GetNameLine(), Res(QVIDS_SMS_DETAIL_NAMEFROM) + L":Anna(+4912345)");
    EXPECT_EQ(detail.GetTimeLine().Find(Res(QVIDS_DETAIL_TIME)), 0);
    for (int id2 : {CSMSDetailDlg::IDC_BTN_REPLY, CSMSDetailDlg::IDC_BTN_FORWARD, CSMSDetailDlg::IDC_BTN_CALL,
                    CSMSDetailDlg::IDC_BTN_GET_NUMBER, CSMSDetailDlg::IDC_BTN_DELETE})
        EXPECT_TRUE(::IsWindowVisible(Button(id2))) << id2;
    // Send belongs to messages from the outbox, where it takes the place of Reply.
    EXPECT_FALSE(::IsWindowVisible(Button(CSMSDetailDlg::IDC_BTN_SEND)));
    ASSERT_TRUE(ui::testing::SaveWindowPng(m_page->GetSafeHwnd(), PngPath("detail-inbox.png").c_str()));

    ClickButton(CSMSDetailDlg::IDC_BTN_REPLY);
    ClickButton(CSMSDetailDlg::IDC_BTN_CALL);
    ClickButton(CSMSDetailDlg::IDC_BTN_GET_NUMBER);
    // m_main just records the requests, so all three clicks can be made first and checked
    // afterwards. The ASSERT on the count guards the index 0 that follows.
    ASSERT_EQ(m_main.Count(WM_SENDSMS), 1);
    EXPECT_EQ(RequestText(m_main.Of(WM_SENDSMS)[0]), CString(L"+4912345"));
    ASSERT_EQ(m_main.Count(WM_ORIGINATECALL), 1);
    // Call is the request with a second string: the name travels in lParam. FreeMainRequests
    // deletes both strings in TearDown.
    EXPECT_EQ(*reinterpret_cast<CString*>(m_main.Of(WM_ORIGINATECALL)[0].lParam), CString(L"Anna"));
    ASSERT_EQ(m_main.Count(WM_FETCHNUMBER), 1);
    EXPECT_EQ(RequestText(m_main.Of(WM_FETCHNUMBER)[0]), CString(L"+4912345"));

    // Esc goes back to the message's folder.
    ::SetFocus(detail.GetDlgItem(CSMSDetailDlg::IDC_DETAIL_CONTENT)->GetSafeHwnd());
    // The focus was put on the message text first, so this shows that Esc works from inside the
    // pane's content and not just from its buttons.
    ui::testing::PressKey(VK_ESCAPE);
    Pump(20);
    EXPECT_EQ(m_page->GetCurPane(), L'R');
    EXPECT_TRUE(m_page->IsViewMarked(CSMSDlg::VIEW_INBOX));
    EXPECT_FALSE(detail.IsWindowVisible());
}

TEST_F(DetailTest, AnAlphanumericSenderCanBeForwardedAndDeletedButNotAnswered)
{
    // 300 letters are more than one 160-character SMS holds, so a forward that took just the first
    // part would show in the length check.
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    const long id = Add('R', "NetInfo", "", text);
    Open();
    Show(id, CSMSDlg::IDC_BTN_INBOX);
    EXPECT_EQ(m_page->GetDetail().GetNameLine(), Res(QVIDS_SMS_DETAIL_NAMEFROM) + L":(NetInfo)");
    for (int button : {CSMSDetailDlg::IDC_BTN_REPLY, CSMSDetailDlg::IDC_BTN_CALL, CSMSDetailDlg::IDC_BTN_GET_NUMBER}) {
        // The box is announced before the click because it is answered while the click is being
        // handled. One announcement is needed for each button.
        ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_NONSUPPORT_OPERATION_FOR_THIS_SMS));
        ClickButton(button);
    }
    EXPECT_EQ(m_main.Count(WM_SENDSMS) + m_main.Count(WM_ORIGINATECALL) + m_main.Count(WM_FETCHNUMBER), 0);

    ClickButton(CSMSDetailDlg::IDC_BTN_FORWARD);
    EXPECT_EQ(m_page->GetCurPane(), L'E');
    EXPECT_EQ(m_page->GetEditor().GetContent().GetLength(), 300) << "the whole text is forwarded";

    // Forward moved the page to the editor, so the message must be shown again before Delete can
    // be clicked.
    Show(id, CSMSDlg::IDC_BTN_INBOX);
    ClickButton(CSMSDetailDlg::IDC_BTN_DELETE);
    // Deleting an inbox message moves it to the trash, so the trash count rises to 1. The move may
    // end after the click returns, hence the pumping.
    EXPECT_TRUE(ui::testing::PumpUntil([] { return Stored('U') == 1; }));
    EXPECT_EQ(m_page->GetCurPane(), L'R');
    EXPECT_EQ(m_page->GetList().m_listInbox.GetItemCount(), 0);
}

TEST_F(DetailTest, AReportIsDeletedOnlyAfterTheQuestionAndCallHasNoNameWithoutOne)
{
    const long report = Add('N', "+4955", "", "Delivered");
    const long sent = Add('S', "+4966", "", "Sent text");
    Open();
    Show(report, CSMSDlg::IDC_BTN_NOTE);
    for (int button : {CSMSDetailDlg::IDC_BTN_REPLY, CSMSDetailDlg::IDC_BTN_SEND, CSMSDetailDlg::IDC_BTN_FORWARD,
                       CSMSDetailDlg::IDC_BTN_CALL, CSMSDetailDlg::IDC_BTN_GET_NUMBER})
        EXPECT_FALSE(::IsWindowVisible(Button(button))) << button;
    ui::testing::ExpectMessageBox(IDCANCEL, Res(QVIDS_ADRBK_ERROR_CHECK));
    ClickButton(CSMSDetailDlg::IDC_BTN_DELETE);
    EXPECT_EQ(m_page->GetCurPane(), L'C') << "Cancel keeps the pane";
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ADRBK_ERROR_CHECK));
    ClickButton(CSMSDetailDlg::IDC_BTN_DELETE);
    EXPECT_EQ(m_page->GetCurPane(), L'N');
    // Unlike an inbox message, the report does not stay in its folder's count or ask silently: it
    // is gone from 'N' once the question is answered with OK.
    EXPECT_TRUE(ui::testing::PumpUntil([] { return Stored('N') == 0; }));

    Show(sent, CSMSDlg::IDC_BTN_OUTBOX);
    EXPECT_EQ(m_page->GetDetail().GetNameLine(), Res(QVIDS_SMS_DETAIL_NAMETO) + L":(+4966)");
    EXPECT_TRUE(::IsWindowVisible(Button(CSMSDetailDlg::IDC_BTN_SEND)));
    EXPECT_FALSE(::IsWindowVisible(Button(CSMSDetailDlg::IDC_BTN_REPLY)));
    ClickButton(CSMSDetailDlg::IDC_BTN_CALL);
    ASSERT_EQ(m_main.Count(WM_ORIGINATECALL), 1);
    // A missing name is stored as char(1), and this checks that the page passes a null pointer and
    // not that placeholder.
    EXPECT_EQ(m_main.Of(WM_ORIGINATECALL)[0].lParam, 0) << "no name is passed without one";
    ClickButton(CSMSDetailDlg::IDC_BTN_SEND);
    ASSERT_EQ(m_main.Count(WM_SENDSMS), 1);
    EXPECT_EQ(RequestText(m_main.Of(WM_SENDSMS)[0]), CString(L"+4966"));
    ASSERT_TRUE(ui::testing::SaveWindowPng(m_page->GetSafeHwnd(), PngPath("detail-outbox.png").c_str()));
}

TEST_F(DetailTest, ALongLineEndsInAnEllipsisWhileTheNumberStaysWhole)
{
    const long id = Add('R', "+49123456789012345678", "A very long name of somebody who writes a lot of messages",
                        "text");
    Open();
    Show(id, CSMSDlg::IDC_BTN_INBOX);
    const CString line = m_page->GetDetail().GetNameLine();
    // The shortening affects the displayed line alone. The Reply below must still carry all 21
    // characters of the number, so the page cannot take it from this text.
    EXPECT_EQ(line.Right(3), CString(L"...")) << line.Utf8();
    ClickButton(CSMSDetailDlg::IDC_BTN_REPLY);
    ASSERT_EQ(m_main.Count(WM_SENDSMS), 1);
    EXPECT_EQ(RequestText(m_main.Of(WM_SENDSMS)[0]), CString(L"+49123456789012345678"));
}

}  // namespace
}  // namespace smspage
