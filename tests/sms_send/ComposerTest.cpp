// The composer pane: number splitting, the checks before a run, drafts and
// their store results, numbers from another page, and its look.
#include "SendFixture.h"

#include "ResMgr/ResID.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"

#include <cstring>

namespace sendtest {
namespace {

class ComposerTest : public SendTest {
protected:
    // Puts the list into the pane first and splits what the pane then holds. The result is the
    // count, and the numbers themselves are read afterwards with GetNumber.
    int Split(LPCTSTR numbers)
    {
        m_edit->SetNumbers(numbers);
        return m_edit->SplitNumbers();
    }
    // The text goes over as a heap CString in wParam and is not freed here, so it belongs to the
    // receiver. SendMessage returns only when the pane has dealt with it, including any question
    // it asked.
    void PostSendSms(LPCTSTR numbers)
    {
        m_edit->SendMessage(WM_SENDSMS, reinterpret_cast<WPARAM>(new CString(numbers)), 0);
    }
};

TEST_F(ComposerTest, NumberListSplitting)
{
    // Empty pieces are skipped, so the double and the trailing separator add nothing and two
    // numbers remain.
    EXPECT_EQ(Split(L"123;;456;"), 2);
    EXPECT_EQ(Utf8(m_edit->GetNumber(0)), "123");
    EXPECT_EQ(Utf8(m_edit->GetNumber(1)), "456");
    EXPECT_EQ(Split(L";;;"), 0) << "only separators: no number and no box";
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());

    // An empty field also gives 0, but with a box, unlike the separators above. The return value
    // alone does not tell the two apart.
    ui::testing::ExpectMessageBox(IDOK, L"Please enter a number.");
    EXPECT_EQ(Split(L""), 0);
    ui::testing::ExpectMessageBox(IDOK, L"at most 20 characters");
    // The middle number has 21 characters. One bad number refuses the whole list: the result is 0,
    // not the 2 good ones.
    EXPECT_EQ(Split(L"1;123456789012345678901;2"), 0);
    EXPECT_EQ(Split(L"12345678901234567890"), 1) << "20 characters pass";

    CString many;
    for (int i = 0; i < 21; ++i)
        many += L"5;";
    ui::testing::ExpectMessageBox(IDOK, L"( 21 )");
    EXPECT_EQ(Split(many), 0);
    ui::testing::ExpectMessageBox(IDOK, L"at most 20 characters");
    // This list breaks both rules, with 22 numbers of which the last is too long. The box about
    // the length is the one that comes up, so the length is checked over the whole list before the
    // count is judged.
    EXPECT_EQ(Split(many + L"123456789012345678901"), 0) << "a long number is refused even after 21 numbers";
}

TEST_F(ComposerTest, ChecksBeforeARunComeInOrder)
{
    struct Case {
        DWORD card, sim;
        BOOL simReady, nvReady;
        DWORD service;
        LPCTSTR expect;
    };
    // The first row lacks everything and must name the card. The second has a usable SIM whose own
    // store is not ready, and a ready NV store does not help. The third has a device-bound SIM,
    // where the NV store is the one that counts. In the last the SIM store is ready, so the
    // missing NV store does not matter and only the service is left to complain about.
    const Case cases[] = {
        {CNetCardStatus::CARD_NONE, CNetCardStatus::SIM_NONE, FALSE, FALSE, 0, L"data card"},
        {CNetCardStatus::CARD_AVAILABLE, CNetCardStatus::SIM_USABLE, FALSE, TRUE, 2, L"store is not ready"},
        {CNetCardStatus::CARD_AVAILABLE, CNetCardStatus::SIM_DEVICE_BOUND, TRUE, FALSE, 2, L"store is not ready"},
        {CNetCardStatus::CARD_AVAILABLE, CNetCardStatus::SIM_USABLE, TRUE, FALSE, 0, nullptr},
    };
    // Kept in named variables because the choice below takes plain pointers into them, which would
    // dangle if they pointed into temporaries.
    const CString noNetCard = Res(QVIDS_ERRO_NO_NET_CARD);
    const CString noService = Res(QVIDS_ERRO_NO_LONGON);
    CNetCardStatus& store = CNetCardStatus::Instance();
    for (const Case& c : cases) {
        // All five states are set for every row, since the status object is shared and would
        // otherwise carry values over from the row before.
        store.SetCardState(c.card);
        store.SetSimState(c.sim);
        store.SetSimSMSReady(c.simReady);
        store.SetNVSMSReady(c.nvReady);
        store.SetSrvStatus(c.service);
        // A null text stands for the missing service and a card state other than 2 for the missing
        // card; the remaining rows use their own text.
        ui::testing::ExpectMessageBox(IDOK, c.expect == nullptr ? static_cast<LPCTSTR>(noService)
                                            : c.card != 2        ? static_cast<LPCTSTR>(noNetCard)
                                                                 : c.expect);
        Start(L"111", L"hello");
        EXPECT_EQ(m_edit->GetSendState(), L'F');
        EXPECT_FALSE(store.IsSMSSending()) << "the mark goes when the run never started";
    }
    EXPECT_TRUE(Sent().empty());
}

// The old draft is the only stored copy until the new one is confirmed. The test therefore looks
// at the deleted drafts three times: after filing, after a failed store and after a successful
// one.
TEST_F(ComposerTest, SavingAnOpenedDraftDeletesItOnlyAfterTheStoreIsConfirmed)
{
    CSMSRecord draft;
    ASSERT_TRUE(draft.SetSMSID(9));
    // The draft is opened with one text and changed to another of the same length, so the pane has
    // unsaved text that came from draft 9.
    m_edit->OpenDraft(draft, L"111;222", CString(200, L'x'));
    m_edit->SetContent(CString(200, L'y'));
    ASSERT_TRUE(m_edit->SaveDraft());
    ui::testing::Pump();
    const auto parts = Records(WM_SMS_SAVE);
    // An empty pane offers 160 characters, so 200 do not fit into one record and two are filed.
    // The first carries the total of 2 in lParam, and the second has the part number 1.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].lParam, 2);
    EXPECT_EQ(parts[0].record.GetBox(), L'B');
    EXPECT_EQ(parts[1].record.GetSMSNum(), 1);
    // Both recipients stay together in one number field; a draft is not split into one record per
    // recipient.
    EXPECT_EQ(CString(parts[0].record.GetNumber()), L"111;222");
    EXPECT_TRUE(m_page->deletedDrafts.empty()) << "the old draft stays until the new one is stored";
    EXPECT_FALSE(m_edit->IsSaved());

    ui::testing::ExpectMessageBox(IDOK);
    // A wParam of 0 reports a failed store and 1 a successful one. After a failure the text and
    // its source box 'B' must survive, so that the user can save again.
    m_edit->SendMessage(WM_SMS_STORE_RESULT, 0, 0);
    ui::testing::Pump();
    EXPECT_TRUE(m_page->deletedDrafts.empty()) << "a failed store keeps the old draft";
    EXPECT_FALSE(m_edit->IsSaved()) << "and the close question";
    EXPECT_EQ(m_edit->GetContent(), CString(200, L'y'));
    EXPECT_EQ(m_edit->GetSourceBox(), 'B');

    m_page->filed.clear();
    ASSERT_TRUE(m_edit->SaveDraft());
    // The result is sent before any pumping, so the pane must already be waiting when SaveDraft
    // returns.
    m_edit->SendMessage(WM_SMS_STORE_RESULT, 1, 0);
    ui::testing::Pump();
    // Compares the whole list, so draft 9 must be deleted once and nothing else with it.
    EXPECT_EQ(m_page->deletedDrafts, (std::vector<long>{9}));
    EXPECT_TRUE(m_edit->IsSaved());
    EXPECT_TRUE(m_edit->GetContent().IsEmpty());
    EXPECT_EQ(m_edit->GetSourceBox(), 'N');
}

// Nothing was saved here, so no result is due. If the pane took them anyway, the 1 would empty the
// text and the 0 would raise a box, as the draft test above shows.
TEST_F(ComposerTest, StoreResultCountsOnlyWhileWaiting)
{
    m_edit->SetNumbers(L"111");
    m_edit->SetContent(L"hello");
    m_edit->SendMessage(WM_SMS_STORE_RESULT, 1, 0);
    m_edit->SendMessage(WM_SMS_STORE_RESULT, 0, 0);
    EXPECT_EQ(m_edit->GetContent(), L"hello");
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
}

TEST_F(ComposerTest, EmptyTextIsNotSaved)
{
    ui::testing::ExpectMessageBox(IDOK, L"empty message");
    EXPECT_FALSE(m_edit->SaveDraft());
    ui::testing::Pump();
    EXPECT_TRUE(m_page->filed.empty());
    // The pane must not be left waiting after a refused save, or a later result would be taken for
    // this one.
    EXPECT_FALSE(m_edit->IsAwaitingStore());
}

TEST_F(ComposerTest, NumbersFromAnotherPageAskBeforeReplacingUnsavedText)
{
    m_edit->SetContent(L"draft in progress");
    // Cancel refuses the new numbers as a whole; No, tried next, drops the text and puts the new
    // numbers in place of the old ones.
    ui::testing::ExpectMessageBox(IDCANCEL, L"Save it in Drafts?");
    PostSendSms(L"555");
    EXPECT_EQ(m_edit->GetContent(), L"draft in progress") << "Cancel keeps the text";

    ui::testing::ExpectMessageBox(IDNO, L"Save it in Drafts?");
    PostSendSms(L"555;666");
    EXPECT_TRUE(m_edit->GetContent().IsEmpty());
    CString numbers;
    m_edit->GetDlgItem(CSMSEditDlg::IDC_EDIT_NUMBERS)->GetWindowText(numbers);
    EXPECT_EQ(numbers, L"555;666");

    m_edit->SendMessage(WM_SENDSMS, 0, 0);   // nothing
    PostSendSms(L"777");                     // an empty text is replaced without asking
    m_edit->GetDlgItem(CSMSEditDlg::IDC_EDIT_NUMBERS)->GetWindowText(numbers);
    EXPECT_EQ(numbers, L"777");
}

// Clearing also cuts the tie to the opened draft: the source box goes from 'B' to 'N'. The counter
// is back at the full 160 characters.
TEST_F(ComposerTest, ClearEmptiesThePane)
{
    CSMSRecord draft;
    ASSERT_TRUE(draft.SetSMSID(3));
    m_edit->OpenDraft(draft, L"111", L"hello");
    m_edit->SendMessage(WM_COMMAND, MAKEWPARAM(CSMSEditDlg::IDC_BTN_CLEAR, BN_CLICKED), 0);
    EXPECT_TRUE(m_edit->GetContent().IsEmpty());
    EXPECT_EQ(m_edit->GetSourceBox(), 'N');
    EXPECT_EQ(Utf8(m_edit->GetEditTitle()), "160 characters left");
}

TEST_F(ComposerTest, PicturesOfThePane)
{
    m_edit->SetNumbers(L"+4912345;+4967890");
    m_edit->SetContent(L"Meeting moved to 10:30 tomorrow. Please bring the printed plans.");
    ui::testing::Pump(50);
    EXPECT_TRUE(ui::testing::SaveWindowPng(m_edit->GetSafeHwnd(), PngPath("composer.png").c_str()));
    EXPECT_EQ(ui::testing::WindowPixel(m_edit->GetSafeHwnd(), 0, 30), RGB(0x86, 0x86, 0x83)) << "the text frame";

    // With no result coming from the modem the run stays open, so the progress window is still
    // there when its picture is taken.
    ASSERT_EQ(Command("sms result never").rfind("OK", 0), 0u);
    ClickSend();
    ui::testing::Pump(50);
    EXPECT_TRUE(ui::testing::SaveWindowPng(m_edit->GetSafeHwnd(), PngPath("composer-sending.png").c_str()));
    ASSERT_NE(m_edit->GetProgressDlg().GetSafeHwnd(), nullptr);
    EXPECT_TRUE(ui::testing::SaveWindowPng(m_edit->GetProgressDlg().GetSafeHwnd(),
                                           PngPath("composer-progress.png").c_str()));
    PostSendSms(L"999");
    CString numbers;
    m_edit->GetDlgItem(CSMSEditDlg::IDC_EDIT_NUMBERS)->GetWindowText(numbers);
    EXPECT_EQ(numbers, L"+4912345;+4967890") << "a run keeps its numbers";
    // Registered first because the disabled card ends the run, and the closing box appears while
    // that message is being handled. No other event in this test would end it.
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    m_edit->SendMessage(WM_NETCARDDISABLE, 0, 0);
    ui::testing::Pump(50);   // the page takes the part kept at the end
}

}  // namespace
}  // namespace sendtest

namespace sendtest {
namespace {

// A composer whose picker answers from a script.
class ScriptedPicker : public CSMSEditDlg {
public:
    BOOL RunContactPicker(CString& strChosen) override
    {
        ++runs;
        // The text is handed over even when ok is FALSE. The cancelled row can therefore show that
        // the pane goes by the return value and ignores the text.
        strChosen = chosen;
        return ok;
    }
    CString chosen;
    BOOL ok = TRUE;
    int runs = 0;
};

class PickerEntryTest : public SendTest {};

TEST_F(PickerEntryTest, ChosenNumbersAreAppendedWithTheSeparator)
{
    ScriptedPicker edit;
    ASSERT_TRUE(edit.Create(CSMSEditDlg::IDD, m_page.get()));
    struct Case {
        LPCTSTR before;
        BOOL ok;
        LPCTSTR chosen;
        LPCTSTR after;
    };
    // A separator is added only when the field has text that does not already end with one: "123"
    // and "456;789" become "123;456;789", while "123;" and "456" give "123;456". An empty field
    // gets no leading separator, and an empty choice adds no trailing one.
    const Case cases[] = {
        {L"123", TRUE, L"456;789", L"123;456;789"},
        {L"123;", TRUE, L"456", L"123;456"},
        {L"", TRUE, L"456", L"456"},
        {L"123", FALSE, L"456", L"123"},   // cancelled
        {L"123", TRUE, L"", L"123"},       // nothing chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(CString(c.before)) + " / " + Utf8(CString(c.chosen)));
        edit.SetNumbers(c.before);
        edit.chosen = c.chosen;
        edit.ok = c.ok;
        edit.SendMessage(WM_COMMAND, MAKEWPARAM(CSMSEditDlg::IDC_BTN_CONTACTS, BN_CLICKED), 0);
        CString numbers;
        edit.GetDlgItem(CSMSEditDlg::IDC_EDIT_NUMBERS)->GetWindowText(numbers);
        EXPECT_EQ(Utf8(numbers), Utf8(CString(c.after)));
    }
    // One run per row, so the cancelled and the empty choice really went through the picker and
    // did not pass because the button did nothing.
    EXPECT_EQ(edit.runs, 5);
    // This composer is a local object with a window of its own under the page, so the window is
    // closed while the object still exists.
    edit.DestroyWindow();
}

}  // namespace
}  // namespace sendtest
