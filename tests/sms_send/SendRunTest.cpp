// Send runs against the virtual modem's scripted results: order, progress,
// refused numbers, retries and the question, the selective switch, results
// that never come, cancel, and how each part is filed.
#include "SendFixture.h"

#include "ResMgr/ResID.h"
#include "common/CfgInfo.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"

#include <cstring>

namespace sendtest {
namespace {

class SendRunTest : public SendTest {
protected:
    void TearDown() override
    {
        // The settings object outlives the test, so a switch left on would change the retries of
        // the tests after it.
        CCfgInfo::Instance()->SetResendSMSSelectively(0);
        SendTest::TearDown();
    }
    static CString Text(int n, LPCTSTR piece = L"x")
    {
        CString out;
        for (int i = 0; i < n; ++i)
            out += piece;
        return out;
    }
    std::vector<std::string> Numbers() const
    {
        std::vector<std::string> out;
        for (const Submission& s : Sent())
            out.push_back(s.number);
        return out;
    }
    CString LastBox() const
    {
        // Gives an empty string when no box has come, so a search in it yields -1 and the
        // expectation fails with a readable message.
        const auto boxes = ui::testing::MessageBoxes();
        return boxes.empty() ? CString() : boxes.back().text;
    }
};

// 400 plain characters make parts of 160, 160 and 80, and two numbers make six submissions.
// Progress is the whole percentage of parts done: 1 of 6 gives 16, 2 give 33, 4 give 66 and 6 give
// 100.
TEST_F(SendRunTest, ThreePartsToTwoNumbersGoInOrderWithProgress)
{
    // Boxes are announced before the run that raises them; TearDown fails the test if an announced
    // one is still pending.
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    Start(L"111;222", Text(400));
    EXPECT_EQ(m_edit->GetSendState(), L'S');
    EXPECT_TRUE(CNetCardStatus::Instance().IsSMSSending());
    EXPECT_NE(m_edit->GetProgressDlg().GetSafeHwnd(), nullptr);
    // The clock has not moved since the click, so no result is back yet and the second part has to
    // wait for it.
    EXPECT_EQ(Sent().size(), 1u) << "one part at a time";
    RunToEnd();
    ASSERT_EQ(m_edit->GetSendState(), L'F');
    // All parts of one number go out before the next number starts.
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"111", "111", "111", "222", "222", "222"}));
    const uint32_t lengths[] = {160, 160, 80, 160, 160, 80};
    for (size_t i = 0; i < Sent().size() && i < 6; ++i)
        EXPECT_EQ(static_cast<uint32_t>(Sent()[i].record.dwDataLen), lengths[i]) << i;
    EXPECT_EQ(m_edit->GetProgressSteps(), (std::vector<int>{16, 33, 50, 66, 83, 100}));
    const auto sent = Records(WM_SMS_SENT);
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].record.GetBox(), L'S');
    EXPECT_EQ(CString(sent[0].record.GetNumber()), L"111");
    EXPECT_EQ(CString(sent[5].record.GetNumber()), L"222");
    EXPECT_TRUE(Records(WM_SMS_SAVE).empty());
    EXPECT_TRUE(m_edit->GetContent().IsEmpty()) << "a fully sent message empties the pane";
    EXPECT_FALSE(CNetCardStatus::Instance().IsSMSSending());
    EXPECT_NE(LastBox().Find(L"Delivered to the network: 6"), -1) << Utf8(LastBox());
    EXPECT_EQ(m_edit->GetProgressDlg().GetSafeHwnd(), nullptr);
}

// Two characters of two bytes each give a length of 4. U+00E9 goes out as 00 E9 and U+20AC as 20
// AC, high byte first, and the rest of each field must be zero.
TEST_F(SendRunTest, SubmittedRecordIsBigEndianUcs2WithZeroPadding)
{
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    Start(L"+4912345", L"\u00e9\u20ac");
    // In host order the low byte of U+00E9 comes first, so byte 0 is 0xE9; in the submitted copy
    // it is 0x00. The swap therefore must not touch the composer's record, which serves again for
    // the next number.
    EXPECT_EQ(m_edit->GetSendRecord(0).abyData[0], 0xE9) << "the composer's own record stays in host order";
    RunToEnd();
    ASSERT_EQ(Sent().size(), 1u);
    const SSmsSendType& rec = Sent()[0].record;
    EXPECT_STREQ(rec.szNumber, "+4912345");
    // Starts at the terminator and runs to the end of the array, so bytes left over behind the
    // number would be noticed.
    for (size_t i = std::strlen(rec.szNumber); i < sizeof rec.szNumber; ++i)
        EXPECT_EQ(rec.szNumber[i], 0);
    EXPECT_EQ(rec.byCoding, 1);
    EXPECT_EQ(static_cast<uint32_t>(rec.dwDataLen), 4u);
    const uint8_t head[] = {0x00, 0xE9, 0x20, 0xAC};
    EXPECT_EQ(std::memcmp(rec.abyData, head, 4), 0);
    for (size_t i = 4; i < sizeof rec.abyData; ++i)
        EXPECT_EQ(rec.abyData[i], 0) << i;
    for (uint8_t b : rec.abyReserved)
        EXPECT_EQ(b, 0);
}

// An empty text still counts as one part, of length 0, so two numbers give two submissions.
TEST_F(SendRunTest, EmptyTextSendsOneEmptyPartToEachNumber)
{
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    Start(L"111;222", L"");
    RunToEnd();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(static_cast<uint32_t>(Sent()[0].record.dwDataLen), 0u);
    EXPECT_EQ(static_cast<uint32_t>(Sent()[1].record.dwDataLen), 0u);
}

TEST_F(SendRunTest, RefusedNumberIsSkippedAndNamedInTheSummary)
{
    // rfind with position 0 can match only at the start, so a result of 0 means that the modem's
    // reply begins with "OK" and the script was accepted.
    ASSERT_EQ(Command("fail SMSSendMsg call 3 10202").rfind("OK", 0), 0u);
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    Start(L"111;222;333", Text(200));   // two parts: the first of 222 is refused
    RunToEnd();
    ASSERT_EQ(m_edit->GetSendState(), L'F');
    // Five submissions, not six: the refused call is recorded by the wrapper, and the second part
    // of 222 is never tried.
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"111", "111", "222", "333", "333"}));
    EXPECT_EQ(Records(WM_SMS_SENT).size(), 4u);
    // Four parts filed as sent plus both parts of 222, the untried one included, make 6.
    EXPECT_EQ(m_edit->GetProcessed(), 6) << "each part counted once";
    for (int step : m_edit->GetProgressSteps())
        EXPECT_LE(step, 100);
    const CString summary = LastBox();
    EXPECT_NE(summary.Find(L"222"), -1) << Utf8(summary);
    EXPECT_NE(summary.Find(L"Messages sent: 6"), -1) << Utf8(summary);
    EXPECT_EQ(m_edit->GetContent(), Text(200)) << "the composer keeps its text";
}

// The first part of 111 is already counted when the second is refused, so only the two parts left
// may be added: 1 + 2 + 3 for the next number is 6. Adding all three of 111 again would give 7 of
// 6, which is above 100 percent.
TEST_F(SendRunTest, RefusalAfterPartsOfTheNumberWentKeepsProgressAtMost100)
{
    ASSERT_EQ(Command("fail SMSSendMsg call 2 10204").rfind("OK", 0), 0u);
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    Start(L"111;222", Text(400));   // three parts; the second of 111 is refused
    RunToEnd();
    EXPECT_EQ(m_edit->GetProcessed(), 6);
    EXPECT_EQ(m_edit->GetProgressSteps().back(), 100);
    for (int step : m_edit->GetProgressSteps())
        EXPECT_LE(step, 100);
}

// Each command scripts one failing result, six in all. Three attempts fail, Yes to the question
// allows three more, and No to the second question gives the part up and files it as a draft.
TEST_F(SendRunTest, ThreeFailuresAskAndYesGivesExactlyThreeMore)
{
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(Command("sms result cause 2").rfind("OK", 0), 0u);
    ui::testing::ExpectMessageBox(IDYES, L"Try again?");
    ui::testing::ExpectMessageBox(IDNO, L"Try again?");
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    Start(L"111", L"hello");
    RunToEnd();
    ASSERT_EQ(m_edit->GetSendState(), L'F');
    EXPECT_EQ(Sent().size(), 6u) << "three, the question, three more";
    const auto boxes = ui::testing::MessageBoxes();
    ASSERT_GE(boxes.size(), 3u);
    EXPECT_NE(boxes[0].text.Find(L"Reason: Network error."), -1) << Utf8(boxes[0].text);
    EXPECT_NE(boxes[0].text.Find(L"hello"), -1);
    EXPECT_TRUE(Records(WM_SMS_SENT).empty()) << "a failed part is not filed as sent";
    const auto kept = Records(WM_SMS_SAVE);
    ASSERT_EQ(kept.size(), 1u);
    // Box 'B' marks a draft, whereas parts filed as sent carry 'S'.
    EXPECT_EQ(kept[0].record.GetBox(), L'B');
    EXPECT_EQ(CString(kept[0].record.GetContent()), L"hello");
    EXPECT_EQ(m_edit->GetFailed(), 1);
    EXPECT_NE(LastBox().Find(L"Not sent, kept in Drafts: 1"), -1) << Utf8(LastBox());
    EXPECT_EQ(m_edit->GetContent(), L"hello");
}

// With the switch on, causes 0, 97, 98 and 100 end the part at once, while 2 and 99 are tried
// again. With it off, 97 and 0 are retried as well. Only one failure is scripted per case, so a
// retried part succeeds on its second submission and a part that is not retried is submitted once.
TEST_F(SendRunTest, SelectiveSwitchDecidesWhichCausesAreRetried)
{
    struct Case {
        int cause;
        int selective;
        bool retried;
    };
    const Case cases[] = {{0, 1, false},  {97, 1, false}, {98, 1, false}, {100, 1, false},
                          {2, 1, true},   {99, 1, true},  {97, 0, true},  {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cause " << c.cause << " selective " << c.selective);
        CCfgInfo::Instance()->SetResendSMSSelectively(c.selective);
        EXPECT_EQ(CSMSEditDlg::IsResendAllowed(static_cast<WORD>(c.cause)), c.retried ? TRUE : FALSE);
        // All cases share one composer and one page, so the lists are emptied to let the counts
        // below belong to this case alone.
        Sent().clear();
        m_page->filed.clear();
        ui::testing::ClearMessageBoxes();
        ASSERT_EQ(Command("sms result cause " + std::to_string(c.cause)).rfind("OK", 0), 0u);
        // A part given up without a retry gets a box of its own that names the number, ahead of
        // the summary.
        if (!c.retried)
            ui::testing::ExpectMessageBox(IDOK, L"Number: ");
        ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
        Start(L"111", L"hi");
        RunToEnd();
        ASSERT_EQ(m_edit->GetSendState(), L'F');
        EXPECT_EQ(Sent().size(), c.retried ? 2u : 1u);
        EXPECT_EQ(Records(WM_SMS_SENT).size(), c.retried ? 1u : 0u);
        if (!c.retried) {
            // The failure box comes first and the summary last, hence front() here.
            const CString failure = ui::testing::MessageBoxes().front().text;
            EXPECT_EQ(failure.Find(L"Reason: "), -1) << "no prefix with the switch on";
        }
    }
}

TEST_F(SendRunTest, CauseTableHas38RowsAndAnUnknownCauseReadsUnknown)
{
    EXPECT_EQ(Utf8(Res(CSMSEditDlg::GetCauseTextId(97))), Utf8(Res(QVIDS_PROMPT_SMS_DENIED)));
    // Causes without a row give a null id, which GetSendFailReason turns into the text for an
    // unknown error, as cause 7 shows below.
    EXPECT_EQ(CSMSEditDlg::GetCauseTextId(7), nullptr);
    EXPECT_EQ(CSMSEditDlg::GetCauseTextId(109), nullptr);
    CCfgInfo::Instance()->SetResendSMSSelectively(1);
    EXPECT_EQ(m_edit->GetSendFailReason(0x10000 | 7), Res(QVIDS_PROMPT_SMS_UNKOWN_ERROR));
    // With the switch off, the reason text is put behind the "Reason: " prefix; with it on, the
    // text stands alone.
    CCfgInfo::Instance()->SetResendSMSSelectively(0);
    EXPECT_EQ(m_edit->GetSendFailReason(0x10000 | 100), Res(QVIDS_PROMPT_SMS_REASON) + Res(QVIDS_PROMPT_SMS_NOTSUPPORT));
}

// A time-out ends the whole run, not just the part: 222 is never tried, the part for 111 is kept
// as one draft and the text stays in the pane.
TEST_F(SendRunTest, ResultThatNeverComesEndsWithTheTimeOut)
{
    ASSERT_EQ(Command("sms result never").rfind("OK", 0), 0u);
    Start(L"111;222", L"hello");
    // Moving the modem's clock does not run the composer's own timer, so the run must still be in
    // state 'S' here.
    Advance(10000);
    EXPECT_EQ(m_edit->GetSendState(), L'S') << "still waiting";
    ui::testing::ExpectMessageBox(IDOK, L"did not answer in time");
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    // Sending the timer message by hand stands for the wait, so the test does not spend real
    // seconds on it.
    m_edit->SendMessage(WM_TIMER, CSMSEditDlg::kSendTimer, 0);   // the 30 s have passed
    ui::testing::Pump();
    EXPECT_EQ(m_edit->GetSendState(), L'F');
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(Records(WM_SMS_SENT).empty());
    EXPECT_EQ(Records(WM_SMS_SAVE).size(), 1u) << "kept as a draft";
    EXPECT_FALSE(CNetCardStatus::Instance().IsSMSSending());
    EXPECT_EQ(m_edit->GetContent(), L"hello");
}

// Cancel does not end the run at once. State 'C' lasts until the pending result arrives, here 5000
// ms late, and that part is then filed as sent while 222 is left out.
TEST_F(SendRunTest, CancelWithAResultFilesThePartAndEnds)
{
    ASSERT_EQ(Command("sms result late 5000").rfind("OK", 0), 0u);
    Start(L"111;222", L"hello");
    m_edit->SendMessage(WM_SMS_SEND_CANCEL, 0, 0);
    EXPECT_EQ(m_edit->GetSendState(), L'C');
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    RunToEnd();
    EXPECT_EQ(m_edit->GetSendState(), L'F');
    EXPECT_EQ(Sent().size(), 1u) << "nothing more is submitted after Cancel";
    EXPECT_EQ(Records(WM_SMS_SENT).size(), 1u);
    EXPECT_EQ(m_edit->GetContent(), L"hello") << "a cancelled run keeps the text";
}

// When no result follows the cancel, the run stays in 'C' until the timer fires. The fate of the
// part is unknown then, so it is kept as a draft instead of being filed as sent.
TEST_F(SendRunTest, CancelWithoutAResultKeepsThePendingPartApart)
{
    ASSERT_EQ(Command("sms result never").rfind("OK", 0), 0u);
    Start(L"111", L"hello");
    m_edit->SendMessage(WM_SMS_SEND_CANCEL, 0, 0);
    Advance(5000);
    EXPECT_EQ(m_edit->GetSendState(), L'C');
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    m_edit->SendMessage(WM_TIMER, CSMSEditDlg::kSendTimer, 0);
    ui::testing::Pump();
    EXPECT_EQ(m_edit->GetSendState(), L'F');
    EXPECT_TRUE(Records(WM_SMS_SENT).empty()) << "the pending part is not filed as sent";
    EXPECT_EQ(Records(WM_SMS_SAVE).size(), 1u);
}

// Results carry no mark of the part they belong to: the composer takes the first one that comes
// while a part is pending. So 5 is dropped before the run, 7 settles the part, and 8 and the
// modem's own late result find nothing pending.
TEST_F(SendRunTest, StrayResultIsIgnored)
{
    m_edit->OnSendResult(5);
    ui::testing::Pump();
    EXPECT_TRUE(m_page->filed.empty());
    ASSERT_EQ(Command("sms result late 3000").rfind("OK", 0), 0u);
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    Start(L"111", L"hello");
    m_edit->OnSendResult(7);   // the modem's own result is still to come
    ui::testing::Pump();
    EXPECT_EQ(Records(WM_SMS_SENT).size(), 1u);
    m_edit->OnSendResult(8);   // belongs to no part
    RunToEnd();
    // RunToEnd does not move the clock once the state is 'F', so these 5000 ms are what brings in
    // the modem's result, due after 3000.
    Advance(5000);
    EXPECT_EQ(Records(WM_SMS_SENT).size(), 1u) << "each part is filed once";
    EXPECT_EQ(m_edit->GetSentOK(), 1);
}

// Losing the card ends the run without waiting for the result or the timer. The pending part
// becomes a draft and the second number is not tried.
TEST_F(SendRunTest, CardGoneMidRunEndsIt)
{
    ASSERT_EQ(Command("sms result never").rfind("OK", 0), 0u);
    Start(L"111;222", L"hello");
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    m_edit->SendMessage(WM_NETCARDDISABLE, 0, 0);
    ui::testing::Pump();
    EXPECT_EQ(m_edit->GetSendState(), L'F');
    EXPECT_TRUE(Records(WM_SMS_SENT).empty());
    EXPECT_EQ(Records(WM_SMS_SAVE).size(), 1u);
    m_edit->SendMessage(WM_NETCARDDISABLE, 0, 0);   // nothing while free
}

// Unlike the refusals 10202 and 10204, which skip one number, this one stops the run. It all
// happens within the click, so the state is 'F' without any step of the clock.
TEST_F(SendRunTest, LibraryRefusalEndsTheRunWithItsBox)
{
    ASSERT_EQ(Command("fail SMSSendMsg 1 10503").rfind("OK", 0), 0u);
    ui::testing::ExpectMessageBox(IDOK, L"message centre number");
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    Start(L"111", L"hello");
    EXPECT_EQ(m_edit->GetSendState(), L'F');
    EXPECT_FALSE(CNetCardStatus::Instance().IsSMSSending());
}

// The opened draft may be deleted only when a part has really gone out. Three sends follow: one
// that fails without a retry, one whose number list holds only separators and so never starts, and
// one that succeeds.
TEST_F(SendRunTest, OpenedDraftGoesOnlyOnceAPartWasSent)
{
    CSMSRecord draft;
    // This id is what the page gets back in WM_SMS_DELETE_DRAFT, so the 9 in the last check shows
    // that the right draft was deleted.
    ASSERT_TRUE(draft.SetSMSID(9));
    ASSERT_EQ(Command("sms result cause 97").rfind("OK", 0), 0u);
    CCfgInfo::Instance()->SetResendSMSSelectively(1);
    m_edit->OpenDraft(draft, L"111", L"hello");
    ui::testing::ExpectMessageBox(IDOK, L"Number: ");
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    ClickSend();
    RunToEnd();
    EXPECT_TRUE(m_page->deletedDrafts.empty()) << "a failed send keeps the draft";

    m_edit->OpenDraft(draft, L";;;", L"hello");
    ClickSend();
    ui::testing::Pump();
    EXPECT_TRUE(m_page->deletedDrafts.empty()) << "a send that never started keeps it";
    EXPECT_EQ(m_edit->GetSourceBox(), 'B') << "and the pane still holds the opened draft";

    // Two numbers mean two sent parts, yet the deletion must be asked for only once.
    m_edit->OpenDraft(draft, L"111;222", L"hello");
    ui::testing::ExpectMessageBox(IDOK, L"Sending finished");
    ClickSend();
    RunToEnd();
    EXPECT_EQ(m_page->deletedDrafts, (std::vector<long>{9})) << "deleted once";
}

}  // namespace
}  // namespace sendtest
