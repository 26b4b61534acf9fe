// The composer on the page: written to and sent as a person does it, with the device's results
// relayed by the page and each sent part filed in the outbox; the entries from other windows;
// the close question asked by the composer's state.
#include "PageFixture.h"

#include "ResMgr/ResID.h"
#include "common/NetCardStatus.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

#include "CardReady.h"

namespace smspage {
namespace {

using ui::testing::Pump;

class ComposerPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The card is made ready before a test opens the page, so that sending is possible from
        // the first click.
        nkdm_test::CardReadyToSend();
        CNetCardStatus::Instance().SetMainWnd(m_main.GetSafeHwnd());
    }
    void TearDown() override
    {
        // The status is shared by the whole process and must not keep the handle of a main window
        // that is about to go. The sending flag is cleared too, for a test that ends in the middle
        // of a run.
        CNetCardStatus::Instance().SetMainWnd(nullptr);
        CNetCardStatus::Instance().SetSMSSending(FALSE);
        PageTest::TearDown();
    }
    CSMSEditDlg& Editor() { return m_page->GetEditor(); }
    HWND EditorItem(int id) { return Editor().GetDlgItem(id)->GetSafeHwnd(); }
    void ClickPage(int id)
    {
        ui::testing::Click(m_page->GetDlgItem(id)->GetSafeHwnd());
        Pump(20);
    }
    void Write(LPCTSTR numbers, LPCTSTR text)
    {
        ClickPage(CSMSDlg::IDC_BTN_EDIT);
        ui::testing::Type(EditorItem(CSMSEditDlg::IDC_EDIT_NUMBERS), numbers);
        ui::testing::Type(EditorItem(CSMSEditDlg::IDC_EDIT_CONTENT), text);
        Pump(20);
    }
    void ClickSend()
    {
        ui::testing::Click(EditorItem(CSMSEditDlg::IDC_BTN_SEND));
        Pump(20);
    }
    // Moves the modem's clock on until the run ends.
    bool RunToEnd()
    {
        // At most 100 steps of 1000 each, so a run that hangs ends the loop as well. That is why
        // the state is asked again at the end and not taken from the loop having finished.
        for (int i = 0; i < 100 && Editor().GetSendState() != L'F'; ++i) {
            if (!Advance(1000))
                return false;
            Pump(10);
        }
        Pump(20);
        return Editor().GetSendState() == L'F';
    }
    static int Count(char box) { return Stored(box); }
    CString Numbers()
    {
        CString text;
        Editor().GetDlgItem(CSMSEditDlg::IDC_EDIT_NUMBERS)->GetWindowText(text);
        return text;
    }
    static CSMSRecord* Draft(long id, LPCTSTR number, LPCTSTR content)
    {
        // Made with new because the page takes the record over with the message; the sender must
        // not delete it or use it afterwards.
        auto* record = new CSMSRecord;
        record->SetSMSID(id);
        record->SetNumber(number);
        record->SetContent(content);
        return record;
    }
};

TEST_F(ComposerPageTest, AMessageWrittenOnThePageIsSentAndFiledInTheOutbox)
{
    Open();
    Write(L"+4911;+4922", L"Hello from the page");
    EXPECT_EQ(m_page->GetCurPane(), L'E');
    // The text has 19 characters, and 160 - 19 leaves the 141 shown.
    EXPECT_NE(m_page->GetCountText().Find(L"141"), -1) << m_page->GetCountText().Utf8();
    ASSERT_TRUE(ui::testing::SaveWindowPng(m_page->GetSafeHwnd(), PngPath("composer.png").c_str()));

    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    ClickSend();
    // Still sending right after the click, because the modem's clock stands still until RunToEnd
    // moves it. Other tests use this to act in the middle of a run.
    EXPECT_EQ(Editor().GetSendState(), L'S');
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Count('S'), 2) << "one outbox message for each number";
    // The stored messages are counted first; the rows of the outbox list follow by messages, so
    // they are waited for.
    EXPECT_TRUE(ui::testing::PumpUntil([this] { return m_page->GetList().m_listOutbox.GetItemCount() == 2; }));
    EXPECT_TRUE(Editor().GetContent().IsEmpty()) << "a fully sent message empties the pane";
    EXPECT_FALSE(CNetCardStatus::Instance().IsSMSSending());

    ClickPage(CSMSDlg::IDC_BTN_OUTBOX);
    EXPECT_EQ(m_page->GetCountText(), CString(L"2 / 1000"));
    EXPECT_FALSE(Editor().IsWindowVisible()) << "a folder hides the composer";
    ASSERT_TRUE(ui::testing::SaveWindowPng(m_page->GetSafeHwnd(), PngPath("outbox-after-send.png").c_str()));
}

TEST_F(ComposerPageTest, WhileSendingTheProgramStaysAndNewTextsAreRefused)
{
    Open();
    Write(L"+4933", L"still going");
    ClickSend();
    ASSERT_EQ(Editor().GetSendState(), L'S');

    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_NOTIFY_SMS_SENDING));
    EXPECT_FALSE(m_page->EnableClose());
    // Numbers and forwarded texts are refused; their blocks are freed (the sanitizer build checks).
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_SMS_SENDING));
    m_page->SendMessage(WM_SENDSMS, reinterpret_cast<WPARAM>(new CString(L"+4944")), 0);
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_SMS_SENDING));
    m_page->SendMessage(WM_SMS_FORWARD, reinterpret_cast<WPARAM>(new CString(L"other")), 0);
    // No box is announced for the draft, unlike the two before it. That it was turned away shows
    // in the content below, which is still the text being sent.
    m_page->SendMessage(WM_SMS_EDIT_DRAFT, 0, reinterpret_cast<LPARAM>(Draft(7, L"1", L"draft")));
    EXPECT_EQ(Editor().GetContent(), CString(L"still going"));

    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Count('S'), 1);
    EXPECT_TRUE(m_page->EnableClose());
}

TEST_F(ComposerPageTest, NumbersFromAnotherPageOpenTheComposer)
{
    Open();
    EXPECT_EQ(m_page->GetCurPane(), L'R');
    // SendMessage comes back only after the page has handled it, so the results can be checked
    // without pumping.
    m_page->SendMessage(WM_SENDSMS, reinterpret_cast<WPARAM>(new CString(L"+4955;+4966")), 0);
    EXPECT_EQ(m_page->GetCurPane(), L'E');
    EXPECT_TRUE(m_page->IsViewMarked(CSMSDlg::VIEW_EDIT));
    EXPECT_EQ(Numbers(), CString(L"+4955;+4966"));
    EXPECT_EQ(::GetFocus(), EditorItem(CSMSEditDlg::IDC_EDIT_NUMBERS));
}

TEST_F(ComposerPageTest, AForwardedTextIsKeptWholeAndAsksBeforeReplacingUnsavedText)
{
    Open();
    CString longText;
    // The running alphabet makes the text differ from place to place, so a cut or shifted text
    // would not equal it in the later comparisons.
    for (int i = 0; i < 300; ++i)
        longText += static_cast<wchar_t>(L'a' + i % 26);
    m_page->SendMessage(WM_SMS_FORWARD, reinterpret_cast<WPARAM>(new CString(longText)), 0);
    EXPECT_EQ(m_page->GetCurPane(), L'E');
    EXPECT_EQ(Editor().GetContent().GetLength(), 300);
    EXPECT_TRUE(Numbers().IsEmpty());
    // 'N' is the source of a text that came from no stored draft; one opened from the drafts has
    // 'B'.
    EXPECT_EQ(Editor().GetSourceBox(), 'N');

    // The forwarded text is the user's now: another one asks first, and Cancel keeps it.
    ui::testing::ExpectMessageBox(IDCANCEL, Res(QVIDS_SMS_ASK_SAVE));
    m_page->SendMessage(WM_SMS_FORWARD, reinterpret_cast<WPARAM>(new CString(L"second")), 0);
    EXPECT_EQ(Editor().GetContent(), longText);
    m_page->SendMessage(WM_SMS_FORWARD, 0, 0);   // nothing to forward
    EXPECT_EQ(Editor().GetContent(), longText);
}

TEST_F(ComposerPageTest, ADraftOpensInTheComposerAndIsReplacedOnlyOnceSaved)
{
    Open();
    // A stored draft, as the drafts list's Edit hands it over.
    Write(L"+4977", L"first words");
    ui::testing::Click(EditorItem(CSMSEditDlg::IDC_BTN_SAVE));
    ASSERT_TRUE(ui::testing::PumpUntil([] { return Count('B') == 1; }));
    EXPECT_TRUE(ui::testing::PumpUntil([this] { return Editor().GetContent().IsEmpty(); }));
    ASSERT_EQ(m_page->GetList().m_listDraft.GetItemCount(), 1);
    // The id is kept to tell the replaced draft from the new one at the end, where the count is 1
    // in both cases.
    const long id = static_cast<long>(m_page->GetList().m_listDraft.GetItemData(0));

    ClickPage(CSMSDlg::IDC_BTN_DRAFT);
    m_page->PostMessage(WM_SMS_EDIT_DRAFT, 0, reinterpret_cast<LPARAM>(Draft(id, L"+4977", L"first words")));
    Pump(20);
    EXPECT_EQ(m_page->GetCurPane(), L'E');
    EXPECT_EQ(Editor().GetSourceBox(), 'B');
    EXPECT_EQ(Editor().GetContent(), CString(L"first words"));
    EXPECT_TRUE(Editor().IsSaved()) << "as opened, the text is what the drafts hold";

    ui::testing::Type(EditorItem(CSMSEditDlg::IDC_EDIT_CONTENT), L" and more");
    ui::testing::Click(EditorItem(CSMSEditDlg::IDC_BTN_SAVE));
    EXPECT_TRUE(ui::testing::PumpUntil([this] { return Editor().IsSaved() && Editor().GetContent().IsEmpty(); }));
    Pump(20);
    EXPECT_EQ(Count('B'), 1) << "the new draft replaced the opened one";
    ASSERT_EQ(m_page->GetList().m_listDraft.GetItemCount(), 1);
    // Saving stored a new message under another id and then removed the opened one. A changed row
    // with the same id would fail here.
    EXPECT_NE(static_cast<long>(m_page->GetList().m_listDraft.GetItemData(0)), id);
}

TEST_F(ComposerPageTest, TheCloseQuestionComesFromTheComposer)
{
    Open();
    EXPECT_TRUE(m_page->EnableClose()) << "an empty composer asks nothing";
    Write(L"+4988", L"unsaved words");
    // The composer is hidden behind a folder now, so the question has to come from its text and
    // not from the pane shown.
    ClickPage(CSMSDlg::IDC_BTN_INBOX);

    // Cancel: the program stays and the composer is shown.
    ui::testing::ExpectMessageBox(IDCANCEL, Res(QVIDS_SMS_ASK_SAVE));
    EXPECT_FALSE(m_page->EnableClose());
    EXPECT_EQ(m_page->GetCurPane(), L'E');

    // Yes while the database refuses: no closing, the text stays, the question comes again.
    Sql("CREATE TRIGGER refuse_insert BEFORE INSERT ON DB_SMS BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ui::testing::ExpectMessageBox(IDYES, Res(QVIDS_SMS_ASK_SAVE));
    // Given without a text, so only the button is fixed. The order counts: the question is
    // answered first, then the error that the failed saving brings.
    ui::testing::ExpectMessageBox(IDOK);   // the database error
    EXPECT_FALSE(m_page->EnableClose());
    EXPECT_EQ(Editor().GetContent(), CString(L"unsaved words"));
    EXPECT_EQ(Count('B'), 0);
    // Dropped before the next attempt, which has to be able to store the draft.
    Sql("DROP TRIGGER refuse_insert");

    // Yes: stored before the answer, then nothing more to ask.
    ui::testing::ExpectMessageBox(IDYES, Res(QVIDS_SMS_ASK_SAVE));
    EXPECT_TRUE(m_page->EnableClose());
    EXPECT_EQ(Count('B'), 1);
    // No box is announced: the text was saved by the call before, so a second question would be
    // one too many.
    EXPECT_TRUE(m_page->EnableClose());

    // No: the program may close with the text as it is.
    Write(L"", L"x");
    ui::testing::ExpectMessageBox(IDNO, Res(QVIDS_SMS_ASK_SAVE));
    EXPECT_TRUE(m_page->EnableClose());
}

// A timer procedure gets no pointer of the caller's, so the window comes to it through this
// global. Null means that a tick does nothing.
HWND g_switchTarget = nullptr;

// Plays the main window's page switch again and again while the picker may be open.
void CALLBACK SwitchTick(HWND, UINT, UINT_PTR, DWORD)
{
    // KillTimer does not take back a WM_TIMER already in the queue, so a tick may still come after
    // the test has cleared the target. Posting lets the tick return at once instead of waiting for
    // the page.
    if (g_switchTarget != nullptr)
        ::PostMessage(g_switchTarget, WM_BEFORESWITCH, 0, 0);
}

TEST_F(ComposerPageTest, SwitchingPagesClosesTheContactPicker)
{
    Open();
    ClickPage(CSMSDlg::IDC_BTN_EDIT);
    ui::testing::Type(EditorItem(CSMSEditDlg::IDC_EDIT_NUMBERS), L"123");
    g_switchTarget = m_page->GetSafeHwnd();
    // The timer belongs to no window, so the picker's own message loop runs its procedure while
    // the click below is still waiting. It repeats every 50 ms because the first ticks may come
    // before the picker is open.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &SwitchTick);
    ui::testing::Click(EditorItem(CSMSEditDlg::IDC_BTN_CONTACTS));
    ::KillTimer(nullptr, timer);
    g_switchTarget = nullptr;
    Pump(20);
    EXPECT_EQ(Numbers(), CString(L"123")) << "the picker ended as cancelled";
    EXPECT_EQ(::GetFocus(), EditorItem(CSMSEditDlg::IDC_EDIT_NUMBERS));
}

}  // namespace
}  // namespace smspage
