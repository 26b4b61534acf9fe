// The folder lists' SIM message jobs against the virtual modem: the import of every SIM
// message, the unread check when a store becomes ready, and the export of selected messages,
// with what fails on the way. Messages leave the SIM only once the PC has them.
#include "../sms_page/PageFixture.h"

#include "ResMgr/ResID.h"
#include "addressbook/AddrProgressDlg.h"
#include "controls/AbsProgressStrategy.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace smspage {
namespace {

using ui::testing::ExpectMessageBox;
using ui::testing::MessageBoxes;
using ui::testing::Pump;
using ui::testing::PumpUntil;

// Holds the export thread at its start until the test opens it.
struct StartGate {
    // Guards open, which the test thread changes while the export thread waits on it.
    std::mutex mx;
    std::condition_variable cv;
    // Open by default, so a held start passes straight through unless a test has closed the gate.
    bool open = true;
    // StartHeld sets fn and param before it creates the thread that reads them, so they need no
    // lock.
    LPTHREAD_START_ROUTINE fn = nullptr;
    LPVOID param = nullptr;
};
// At namespace scope because the thread starter is a plain function pointer and can carry no
// state. It has room for one held thread, since a second start would overwrite fn and param.
StartGate g_start;

// Waits for the gate and then runs the real routine, handing on its exit code. The wait checks
// open itself, so a gate opened before the thread got here is not missed. After 20 seconds the
// routine runs anyway, so a forgotten gate cannot hang the test run.
DWORD WINAPI GatedStart(LPVOID)
{
    {
        // The inner block releases the mutex before the routine runs; otherwise the test could not
        // lock the gate during the export.
        std::unique_lock<std::mutex> lock(g_start.mx);
        g_start.cv.wait_for(lock, std::chrono::seconds(20), [] { return g_start.open; });
    }
    return g_start.fn(g_start.param);
}

// Replaces the list's thread starter: it remembers the routine and starts GatedStart in its place,
// so the list gets a real thread handle while the export has not begun.
HANDLE StartHeld(LPTHREAD_START_ROUTINE fn, LPVOID param)
{
    g_start.fn = fn;
    g_start.param = param;
    return ::CreateThread(nullptr, 0, &GatedStart, nullptr, 0, nullptr);
}

// Stands for a thread that cannot be created, which CreateThread also reports with a null handle.
HANDLE StartNothing(LPTHREAD_START_ROUTINE, LPVOID)
{
    return nullptr;
}

// A progress job that keeps the progress thread busy until released.
class BusyJob : public CAbsProgressStrategy {
public:
    // Keeps a reference to the caller's flag, so the flag must outlive the job.
    explicit BusyJob(std::atomic<bool>& release) : m_release(release) {}
    BOOL First() override { return TRUE; }
    void End() override {}
    // Not done until the flag is set, and Next and Progress advance nothing, so the job's length
    // is entirely in the test's hands.
    BOOL IsDone() override { return m_release.load() ? TRUE : FALSE; }
    void Next() override {}
    int Progress() override { return 0; }
    int Execute() override
    {
        // A short sleep keeps the waiting job from using a whole processor core.
        Sleep(2);
        return 0;
    }

private:
    std::atomic<bool>& m_release;
};

// One message as read back from the SIM, kept as raw bytes so that tests can check the coding as
// well as the words.
struct SimMessage {
    DWORD index;
    std::string number;
    std::string text;   // the 8-bit text, or the UCS-2 bytes as they came
    BYTE coding;
};

class SimJobsTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The check for unread messages asks nothing without an available card, so the tests start
        // with one.
        CNetCardStatus::Instance().SetCardState(CNetCardStatus::CARD_AVAILABLE);
    }
    void TearDown() override
    {
        CNetCardStatus::Instance().SetCardState(CNetCardStatus::CARD_NONE);
        // The starter is static, so one left in place would carry over into the next test.
        CSMSList::SetThreadStarter(nullptr);
        {
            // A test that stopped early may have left the gate shut. GatedStart would then wait up
            // to 20 seconds, longer than the 5 seconds allowed below for the job to end.
            std::lock_guard<std::mutex> lock(g_start.mx);
            g_start.open = true;
        }
        g_start.cv.notify_all();
        // The page is missing if a test stopped before opening it. Otherwise a running job must
        // finish before the base class takes down what it uses.
        if (m_page) {
            EXPECT_TRUE(PumpUntil([this] { return List().m_chState == L'F'; }, 5000)) << "the job ends";
        }
        PageTest::TearDown();
    }

    CSMSList& List() { return m_page->GetList(); }

    // Messages the page does not hear of: they wait on the SIM for a job.
    std::vector<DWORD> PutOnSim(const std::vector<std::string>& lines)
    {
        // With the callback off, the page gets no notice of these arrivals and does not fetch them
        // itself. The returned indexes follow the order of the lines.
        m_page->UnRegisterCallBack();
        std::vector<DWORD> out;
        for (const std::string& l : lines)
            out.push_back(Incoming("sim " + l));
        // Registered again so that messages arriving later in the test are noticed as usual.
        m_page->RegisterCallBack();
        return out;
    }

    // Reads the card through the same API the jobs use. If the list cannot be had the result is
    // empty, and a message that cannot be read is left out.
    static std::vector<SimMessage> Sim()
    {
        std::vector<SimMessage> out;
        SSmsListType list{};
        uint32_t err = 0;
        if (!ApiSMSGetSimMsgList(&list, &err))
            return out;
        for (uint32_t i = 0; i < list.dwCount; ++i) {
            SSmsMsgType m{};
            // The text is copied by its length and not up to a zero byte, since UCS-2 text holds
            // zero bytes: a G is 00 47.
            if (ApiSMSReadMsgEx(list.pdwIndex[i], &m, &err))
                out.push_back({list.pdwIndex[i], m.szNumber,
                               std::string(reinterpret_cast<const char*>(m.abyData), m.dwDataLen), m.byCoding});
        }
        // The list belongs to the API and has to be released, here after the last use of its
        // indexes.
        ApiSMSReleaseMsgList(&list, &err);
        return out;
    }
    static std::vector<std::string> SimNumbers()
    {
        std::vector<std::string> out;
        for (const SimMessage& m : Sim())
            out.push_back(m.number);
        return out;
    }
    static std::vector<std::string> InboxNumbers(CSMSList& list)
    {
        std::vector<std::string> out;
        for (int row = 0; row < list.m_listInbox.GetItemCount(); ++row)
            out.push_back(list.m_listInbox.GetItemText(row, 2).Utf8());
        // Sorted, so the tests can compare numbers without depending on the order of the inbox
        // rows.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The last box shown, its text.
    static std::string LastBox()
    {
        const auto boxes = MessageBoxes();
        return boxes.empty() ? std::string() : boxes.back().text.Utf8();
    }
    // A job's end is posted to the window, so waiting has to pump messages; a plain sleep would
    // wait in vain. Returns false if the list is not free in time.
    bool Finished(int timeoutMs = 10000)
    {
        return PumpUntil([this] { return List().m_chState == L'F'; }, timeoutMs);
    }
    // Selects inbox rows by their numbers (the user's clicks with Ctrl held are not needed:
    // the selection is all the export reads).
    void SelectInbox(const std::vector<std::string>& numbers)
    {
        CListCtrlDrawHead& inbox = List().m_listInbox;
        for (int row = 0; row < inbox.GetItemCount(); ++row) {
            const std::string n = inbox.GetItemText(row, 2).Utf8();
            const bool want = std::find(numbers.begin(), numbers.end(), n) != numbers.end();
            // Rows not asked for are deselected, so an earlier selection cannot leak into the
            // export. The mask limits the change to the selected state.
            inbox.SetItemState(row, want ? LVIS_SELECTED : 0, LVIS_SELECTED);
        }
    }
    // Stores inbox messages the way the receive road does.
    void Receive(const std::vector<std::string>& lines)
    {
        for (const std::string& l : lines)
            Incoming(l);
        // A failed ASSERT leaves this helper only, not the test that called it; it also requires
        // the helper to return void.
        ASSERT_TRUE(Settle());
    }
};

TEST_F(SimJobsTest, AnEmptySimGivesThePromptAndNoWindow)
{
    Open();
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_NONE_IN_SIM));
    // Sent to the page, while other tests send the same message to the list itself; both ways lead
    // to the import.
    m_page->SendMessage(WM_SMS_IMPORT_SIM, 0, 0);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(List().m_chState, L'F');
    EXPECT_EQ(List().m_dlgProgress.GetSafeHwnd(), nullptr);
    EXPECT_EQ(m_page->GetSimTransferProgress(), nullptr);
    EXPECT_EQ(Command("lists"), "OK 0 open") << "the SIM's list is given back";
}

TEST_F(SimJobsTest, FiveMessagesWithTheThirdUnreadableStoreTwoAndLeaveThree)
{
    Open();
    PutOnSim({"+4901 one", "+4902 two", "+4903 three", "+4904 four", "+4905 five"});
    // Makes the third read fail, which is the read of +4903, since the import takes the messages
    // in card order.
    ASSERT_EQ(Command("fail SMSReadMsgEx call 3 10504").rfind("OK", 0), 0u);
    // The boxes are expected in this order: the reason for the failure first, then the summary.
    ExpectMessageBox(IDOK, Res(QVIDS_READ_SMS_ERRO));
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_INPORT_SUCCESS_NUM));
    List().SendMessage(WM_SMS_IMPORT_SIM, 0, 0);
    // The state is set before SendMessage returns, so it can be checked without pumping.
    EXPECT_EQ(List().m_chState, L'I');
    ASSERT_NE(m_page->GetSimTransferProgress(), nullptr) << "a suspend is refused while it runs";
    // Taken before Finished pumps the job to its end, because the progress window is gone
    // afterwards.
    EXPECT_TRUE(ui::testing::SaveWindowPng(List().m_dlgProgress.GetSafeHwnd(), PngPath("sim-import.png").c_str()));
    ASSERT_TRUE(Finished());

    EXPECT_EQ(InboxNumbers(List()), (std::vector<std::string>{"+4901", "+4902"}));
    EXPECT_EQ(Inbox(), 2);
    // The failed message and the two after it stay on the card: a read error ends the import.
    EXPECT_EQ(SimNumbers(), (std::vector<std::string>{"+4903", "+4904", "+4905"}));
    const std::string summary = LastBox();
    // The line break is part of the search, so a count of 2 does not match 20. The three counts
    // add up to the five messages: 2 + 1 + 2.
    EXPECT_NE(summary.find(Res(QVIDS_SMS_INPORT_SUCCESS_NUM).Utf8() + "2\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(Res(QVIDS_SMS_INPORT_FAILE_NUM).Utf8() + "1\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(Res(QVIDS_SMS_NOT_TRIED_NUM).Utf8() + "2\n"), std::string::npos) << summary;
    // The reason came before the summary.
    const auto boxes = MessageBoxes();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[boxes.size() - 2].text, Res(QVIDS_READ_SMS_ERRO));
    EXPECT_EQ(m_page->GetSimTransferProgress(), nullptr);
    EXPECT_EQ(List().m_dlgProgress.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(List().m_ImportList.empty());
    EXPECT_GE(m_main.Count(WM_SMS_UNREAD_CHANGED), 1);
}

TEST_F(SimJobsTest, ARefusedStoreLeavesTheMessageOnTheSimAndCountsItFailed)
{
    Open();
    PutOnSim({"+4911 kept", "+4912 stored"});
    // The database takes nothing from the first number.
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON DB_SMS WHEN NEW.number = '+4911' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Unlike a read error, a refused insert does not end the import: the second message is still
    // tried and stored.
    ExpectMessageBox(IDOK, Res(QVIDS_ERRO_DB));
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_INPORT_SUCCESS_NUM));
    List().SendMessage(WM_SMS_IMPORT_SIM, 0, 0);
    ASSERT_TRUE(Finished());
    // A message is removed from the card only after its insert succeeded, so the refused one is
    // still there.
    EXPECT_EQ(SimNumbers(), std::vector<std::string>{"+4911"});
    EXPECT_EQ(InboxNumbers(List()), std::vector<std::string>{"+4912"});
    const std::string summary = LastBox();
    EXPECT_NE(summary.find(Res(QVIDS_SMS_INPORT_SUCCESS_NUM).Utf8() + "1\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(Res(QVIDS_SMS_INPORT_FAILE_NUM).Utf8() + "1\n"), std::string::npos) << summary;
}

TEST_F(SimJobsTest, AnImportWhileAnExportRunsIsIgnored)
{
    Open();
    Receive({"+4921 first", "+4922 second"});
    // Gives an import something to fetch; with an empty card, its absence would prove nothing.
    PutOnSim({"+4929 waiting"});
    SelectInbox({"+4921"});
    {
        std::lock_guard<std::mutex> lock(g_start.mx);
        // Shut before the export starts, so the thread stops at the gate and the list stays in
        // state E for as long as the checks need.
        g_start.open = false;
    }
    CSMSList::SetThreadStarter(&StartHeld);
    List().SendMessage(WM_SMS_EXPORT_SIM, 0, 0);
    ASSERT_EQ(List().m_chState, L'E');
    ASSERT_NE(List().m_pTransferDlg, nullptr);
    EXPECT_TRUE(ui::testing::SaveWindowPng(List().m_pTransferDlg->GetSafeHwnd(), PngPath("sim-export.png").c_str()));
    EXPECT_NE(m_page->GetSimTransferProgress(), nullptr);

    // Counted beforehand, so a box shown by the ignored import would be noticed.
    const size_t boxes = MessageBoxes().size();
    m_page->SendMessage(WM_SMS_IMPORT_SIM, 0, 0);
    Pump(50);
    EXPECT_EQ(MessageBoxes().size(), boxes) << "no box, no job";
    EXPECT_EQ(List().m_chState, L'E');
    EXPECT_EQ(List().m_dlgProgress.GetSafeHwnd(), nullptr);

    // Announced before the gate opens, since the export can finish as soon as the thread is let
    // go.
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_EXPORT_SUCCESS_NUM));
    {
        std::lock_guard<std::mutex> lock(g_start.mx);
        g_start.open = true;
    }
    g_start.cv.notify_all();
    ASSERT_TRUE(Finished());
    // The import took nothing, so +4929 is still in its place and the exported message follows it.
    EXPECT_EQ(SimNumbers(), (std::vector<std::string>{"+4929", "+4921"}));
    EXPECT_EQ(Inbox(), 2) << "the PC copies stay";
}

TEST_F(SimJobsTest, AnExportWritesEachSelectedMessageInItsCoding)
{
    Open();
    // The ucs2 prefix makes the second message arrive in that coding; the third must stay off the
    // card because it is not selected.
    Receive({"+4931 plain text", "ucs2 +4932 Grüße €", "+4933 not chosen"});
    SelectInbox({"+4931", "+4932"});
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_EXPORT_SUCCESS_NUM));
    List().SendMessage(WM_SMS_EXPORT_SIM, 0, 0);
    ASSERT_TRUE(Finished());
    const std::vector<SimMessage> sim = Sim();
    ASSERT_EQ(sim.size(), 2u);
    // Looked up by number, so the order in which the export wrote the messages does not matter.
    std::map<std::string, SimMessage> byNumber;
    for (const SimMessage& m : sim)
        byNumber[m.number] = m;
    ASSERT_EQ(byNumber.count("+4931"), 1u);
    EXPECT_EQ(byNumber["+4931"].text, "plain text");
    ASSERT_EQ(byNumber.count("+4932"), 1u);
    // Big-endian UCS-2 on the card.
    const std::u16string wide = u"Grüße €";
    std::string be;
    // Each unit is written with its high byte first: ü (U+00FC) becomes 00 FC, € (U+20AC) becomes
    // 20 AC.
    for (char16_t c : wide) {
        be.push_back(static_cast<char>(c >> 8));
        be.push_back(static_cast<char>(c & 0xFF));
    }
    EXPECT_EQ(byNumber["+4932"].coding, 1);
    EXPECT_EQ(byNumber["+4932"].text, be);
    const std::string summary = LastBox();
    EXPECT_NE(summary.find(Res(QVIDS_SMS_EXPORT_SUCCESS_NUM).Utf8() + "2\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(Res(QVIDS_SMS_EXPORT_FAILE_NUM).Utf8() + "0\n"), std::string::npos) << summary;
    EXPECT_EQ(Inbox(), 3);
    EXPECT_EQ(List().m_pTransferDlg, nullptr);
}

TEST_F(SimJobsTest, AnExportIntoAFullSimCountsTheFailedAndTheUntriedRows)
{
    Open();
    Receive({"+4941 a", "+4942 b", "+4943 c"});
    // With room for one message, the first row is written, the second fails and ends the export,
    // and the third is not tried: 1, 1 and 1 in the summary.
    ASSERT_EQ(Command("sms store sim capacity 1").rfind("OK", 0), 0u);
    SelectInbox({"+4941", "+4942", "+4943"});
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_ERRO_INSERT_SIM));
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_EXPORT_SUCCESS_NUM));
    List().SendMessage(WM_SMS_EXPORT_SIM, 0, 0);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Sim().size(), 1u);
    const std::string summary = LastBox();
    EXPECT_NE(summary.find(Res(QVIDS_SMS_EXPORT_SUCCESS_NUM).Utf8() + "1\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(Res(QVIDS_SMS_EXPORT_FAILE_NUM).Utf8() + "1\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(Res(QVIDS_SMS_NOT_TRIED_NUM).Utf8() + "1\n"), std::string::npos) << summary;
    // The text for an empty SIM belongs to the import and must not turn up in an export's summary.
    EXPECT_EQ(summary.find(Res(QVIDS_SMS_NONE_IN_SIM).Utf8()), std::string::npos) << summary;
}

// One way an export can be turned down: the folder shown, whether a row is selected, and the text
// the user should see.
struct RefusedExport {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    TCHAR box;
    bool select;
    LPCTSTR text;
};

class SimExportRefusedTest : public SimJobsTest, public ::testing::WithParamInterface<RefusedExport> {};

TEST_P(SimExportRefusedTest, AnExportThatCannotGoShowsWhyAndStartsNoThread)
{
    const RefusedExport& c = GetParam();
    Open();
    Receive({"+4951 a"});
    if (c.select)
        SelectInbox({"+4951"});
    // Set directly, so the list takes this folder for the one shown without a real folder switch.
    List().m_chBox = c.box;
    // Used in all three cases. The first two must be turned down before a thread is asked for,
    // which their own texts confirm; the third gets this far and fails here.
    CSMSList::SetThreadStarter(&StartNothing);
    ExpectMessageBox(IDOK, Res(c.text));
    List().SendMessage(WM_SMS_EXPORT_SIM, 0, 0);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(List().m_chState, L'F');
    EXPECT_EQ(List().m_pTransferDlg, nullptr);
    // The refusal must clear everything the job had set up, since leftover progress would block a
    // suspend.
    EXPECT_EQ(m_page->GetSimTransferProgress(), nullptr);
    EXPECT_TRUE(m_page->EnableClose()) << "the page can still close";
    EXPECT_TRUE(Sim().empty());
}

// Each case breaks one condition and keeps the others: drafts are shown but a row is selected, the
// inbox is shown but nothing is selected, and in the last case both are right and the thread
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimExportRefusedTest,
    ::testing::Values(RefusedExport{"DraftsShown", L'B', true, QVIDS_NOTIFY_ERRO_BOX},
                      RefusedExport{"NothingSelected", L'R', false, QVIDS_SMS_SELECT},
                      RefusedExport{"ThreadCannotStart", L'R', true, QVIDS_SMS_JOB_NOT_STARTED}),
    [](const ::testing::TestParamInfo<RefusedExport>& i) { return std::string(i.param.name); });

TEST_F(SimJobsTest, AnImportWhoseThreadCannotStartFreesTheListAndTellsTheUser)
{
    Open();
    PutOnSim({"+4961 a"});
    // Atomic because the test thread sets it while the progress thread polls it.
    std::atomic<bool> release{false};
    // Occupies the progress thread, so the import cannot start its own job on it.
    ASSERT_TRUE(List().m_ProgressThread.Start(nullptr, nullptr, new BusyJob(release)));
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_JOB_NOT_STARTED));
    List().SendMessage(WM_SMS_IMPORT_SIM, 0, 0);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(List().m_chState, L'F');
    EXPECT_EQ(List().m_dlgProgress.GetSafeHwnd(), nullptr);
    // The import had already gathered its indexes, so they must be dropped again with the job.
    EXPECT_TRUE(List().m_ImportList.empty());
    EXPECT_TRUE(m_page->EnableClose());
    // Set before Stop so that the job can report itself done. Stop comes before the end of the
    // test because the job refers to this local flag.
    release = true;
    List().m_ProgressThread.Stop();
    EXPECT_EQ(SimNumbers(), std::vector<std::string>{"+4961"});
}

TEST_F(SimJobsTest, TheUnreadCheckAsksAndImportsOnlyTheUnreadMessages)
{
    Open();
    // The read prefix puts the second message on the card as already read, so the check must leave
    // it there.
    PutOnSim({"+4971 new", "read +4972 seen", "+4973 new too"});
    // The first box is the question, answered with OK; the second is the summary of the import
    // that follows.
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_HAVE_UNREAD));
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_INPORT_SUCCESS_NUM));
    m_page->SendMessage(WM_SMS_STORE_READY, 0, 0);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(InboxNumbers(List()), (std::vector<std::string>{"+4971", "+4973"}));
    EXPECT_EQ(SimNumbers(), std::vector<std::string>{"+4972"});
    // The check must not leave the module marked busy once its import has ended.
    EXPECT_FALSE(CNetCardStatus::Instance().IsSMSModuleBusy());
}

TEST_F(SimJobsTest, ADeclinedUnreadCheckReadsNothing)
{
    Open();
    PutOnSim({"+4981 new"});
    ExpectMessageBox(IDCANCEL, Res(QVIDS_SMS_HAVE_UNREAD));
    m_page->SendMessage(WM_SMS_STORE_READY, 0, 0);
    // A refusal starts no job, so the list is free as soon as SendMessage returns and nothing
    // needs pumping.
    EXPECT_EQ(List().m_chState, L'F');
    EXPECT_EQ(SimNumbers(), std::vector<std::string>{"+4981"});
    EXPECT_EQ(Inbox(), 0);
}

TEST_F(SimJobsTest, AStoreReadyNoticeWithoutACardAsksNothing)
{
    Open();
    PutOnSim({"+4985 new"});
    // Overrides the available card from SetUp. The waiting message would otherwise bring up the
    // question.
    CNetCardStatus::Instance().SetCardState(CNetCardStatus::CARD_RADIO_OFF);
    m_page->SendMessage(WM_SMS_STORE_READY, 0, 0);
    EXPECT_EQ(List().m_chState, L'F');
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(SimNumbers(), std::vector<std::string>{"+4985"});
}

TEST_F(SimJobsTest, AnArrivalUnderAnIndexTheCheckHasFreedIsStillRead)
{
    Open();
    const std::vector<DWORD> indexes = PutOnSim({"+4991 first", "+4992 second"});
    ASSERT_EQ(indexes.size(), 2u);
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_HAVE_UNREAD));
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_INPORT_SUCCESS_NUM));
    m_page->SendMessage(WM_SMS_STORE_READY, 0, 0);
    ASSERT_EQ(List().m_chState, L'I');
    // While an index is in the import list, the message under it belongs to the running job.
    EXPECT_TRUE(List().IsInImportList(indexes[0]));
    EXPECT_TRUE(List().IsInImportList(indexes[1]));
    // Only sent messages are served until the first is gone from the card: the job's end
    // (posted) cannot come before the arrival below.
    for (int i = 0; i < 5000 && OnDevice(indexes[0]); ++i) {
        DispatchSentMessages();
        Sleep(1);
    }
    ASSERT_FALSE(OnDevice(indexes[0]));
    // The index must leave the list together with its message. If it stayed, the new arrival under
    // the same index would pass for one the job already handles and would not be read.
    EXPECT_FALSE(List().IsInImportList(indexes[0]));
    // The callback is registered at this point, so the page is told of this message, unlike those
    // from PutOnSim.
    const DWORD reused = Incoming("sim +4999 arrived meanwhile");
    ASSERT_EQ(reused, indexes[0]) << "the card files it under the freed index";
    ASSERT_TRUE(Finished());
    // The end of the import does not cover the late arrival, which is read on its own, so both
    // have to be waited for.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(InboxNumbers(List()), (std::vector<std::string>{"+4991", "+4992", "+4999"}));
    EXPECT_TRUE(Sim().empty());
}

}  // namespace
}  // namespace smspage
