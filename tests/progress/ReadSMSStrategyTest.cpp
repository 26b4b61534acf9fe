// Reading the unread messages of a device store into the PC, against the
// virtual modem of the device library.
#include "ProgressTestSupport.h"

#include "ResMgr/ResID.h"
#include "controls/ProgressThread.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "sms/ReadSMSStrategy.h"
#include "sms/SmsApi.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "VirtualModem.h"

namespace {

// One virtual modem serves all the tests here, so messages and prepared failures can carry over
// from one test to the next unless they are used up or cleared.
nkdm_test::VirtualModem s_modem;

class ReadSMSTest : public ::testing::Test {
protected:
    // Runs once for each suite built on this fixture, the parameterised ones included. Each time
    // the folder and the loader are made anew, matching what TearDownTestSuite removes.
    static void SetUpTestSuite() {
        s_dir = (std::filesystem::temp_directory_path() / ("nkdm-readsms-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(s_dir);
        s_loader = new CApiLoader;
        ASSERT_TRUE(s_loader->LoadDll());
        HMODULE lib = LoadLibrary(_T("HostAPI.dll"));
        ASSERT_NE(lib, nullptr);
        ASSERT_TRUE(s_modem.Bind(lib));
        // The modem is bound to the library and given its folder and settings before LoadApi; keep
        // this order. The PIN is switched off there, so that no PIN entry is needed before the
        // store can be used.
        ASSERT_TRUE(s_modem.UseFiles(s_dir, "[Device]\nControlSocket=0\nTimeScale=1\n[SIM]\nPinEnabled=0\n"));
        ASSERT_TRUE(s_loader->LoadApi());
        // The store becomes ready some time after loading. The sleeps alone allow 400 * 25 ms = 10
        // s before the suite gives up.
        for (int i = 0; i < 400 && !StoreReady(); ++i) {
            s_modem.WaitIdle(50);
            Sleep(25);
        }
        ASSERT_TRUE(StoreReady());
    }
    static void TearDownTestSuite() {
        s_modem.Shutdown();
        delete s_loader;
        s_loader = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(s_dir, ec);
    }
    static bool StoreReady() {
        unsigned char ready = 0;
        uint32_t err = 0;
        // A successful call is not enough: the store may answer and still report that it is not
        // ready.
        return ApiSMSGetWMSStatusEx(RZ_STORE_SIM, &ready, &err) && ready;
    }

    void SetUp() override {
        // The store outlives the single test, so leftovers of the previous one would be read as
        // additional messages.
        ClearStore();
        ASSERT_TRUE(m_owner.Make());
        ASSERT_TRUE(m_progress.Make());
        ui::testing::ClearMessageBoxes();
    }
    void TearDown() override {
        // The thread is ended first, since a job still alive may hold a device list. Starting
        // `open` at 99 makes the check fail if the query writes nothing.
        m_thread.Stop();
        ui::testing::Pump();
        uint32_t open = 99;
        s_modem.VMGetOpenLists(&open);
        EXPECT_EQ(open, 0u) << "every device list is given back";
    }

    static std::vector<uint32_t> Indexes() {
        SSmsListType list{};
        uint32_t err = 0;
        std::vector<uint32_t> out;
        if (!ApiSMSGetMsgList(RZ_STORE_SIM, &list, &err)) return out;
        // The indexes are copied out before the list is released. If the list cannot be had, the
        // result is empty, the same as for an empty store.
        out.assign(list.pdwIndex, list.pdwIndex + list.dwCount);
        ApiSMSReleaseMsgList(&list, &err);
        return out;
    }
    static void ClearStore() {
        uint32_t err = 0;
        // Indexes() is evaluated once, so the loop walks a copy and deleting does not disturb it.
        for (uint32_t i : Indexes()) ApiSMSDeleteMsg(i, &err);
    }
    static uint32_t Incoming(const char* number) {
        uint32_t index = 0;
        EXPECT_TRUE(s_modem.VMIncomingSms(RZ_STORE_SIM, number, "hello there", &index));
        return index;
    }
    // Numbers of the messages still on the device, in list order.
    static std::vector<std::string> DeviceNumbers() {
        std::vector<std::string> out;
        for (uint32_t i : Indexes()) {
            SSmsMsgType m{};
            uint32_t err = 0;
            // A message that cannot be read is left out, so the result can be shorter than the
            // index list.
            if (ApiSMSReadMsgEx(i, &m, &err)) out.emplace_back(m.szNumber);
        }
        return out;
    }
    std::vector<std::string> StoredNumbers() const {
        std::vector<std::string> out;
        for (const SSmsMsgType& m : m_owner.stored) out.emplace_back(m.szNumber);
        return out;
    }
    // Loads, runs to the summary and gives (read, failed).
    std::pair<long, long> RunJob(CReadSMSStrategy* job) {
        // The indexes are loaded on the test thread before the worker starts. From Start on the
        // job belongs to the thread.
        EXPECT_TRUE(job->LoadMsgIndexes());
        EXPECT_TRUE(m_thread.Start(&m_owner, &m_progress, job));
        // Pumping is what answers the hand-overs: the worker sends each message to m_owner, whose
        // window lives on this thread, and needs the reply before it goes on.
        EXPECT_TRUE(PumpUntil([&] { return !m_owner.Got(WM_SMS_THREAD_EXIT).empty(); }));
        m_thread.Stop();
        ui::testing::Pump();
        auto exits = m_owner.Got(WM_SMS_THREAD_EXIT);
        EXPECT_EQ(exits.size(), 1u);
        // Gives a pair no test expects instead of reading from an empty vector.
        if (exits.empty()) return {-1, -1};
        return {static_cast<long>(exits[0].wParam), static_cast<long>(exits[0].lParam)};
    }

    static std::string s_dir;
    static CApiLoader* s_loader;
    OwnerWnd m_owner;
    OwnerWnd m_progress;
    CProgressThread m_thread;
};
std::string ReadSMSTest::s_dir;
CApiLoader* ReadSMSTest::s_loader = nullptr;

TEST_F(ReadSMSTest, StoreWithoutUnreadMessagesGivesNothingToDo) {
    // This job is never given to the thread, so it can live on the stack. Jobs passed to Start are
    // deleted by it and have to come from new.
    CReadSMSStrategy empty(&m_owner, RZ_STORE_SIM);
    EXPECT_FALSE(empty.LoadMsgIndexes());

    const uint32_t index = Incoming("+100");
    uint32_t err = 0;
    // A message already read is no work for the job, and it must stay on the device untouched.
    ASSERT_TRUE(ApiSMSMarkReaded(index, &err));
    CReadSMSStrategy readOnly(&m_owner, RZ_STORE_SIM);
    EXPECT_FALSE(readOnly.LoadMsgIndexes());
    EXPECT_TRUE(readOnly.GetUnreadIndexes().empty());
    EXPECT_EQ(DeviceNumbers(), std::vector<std::string>{"+100"});
}

TEST_F(ReadSMSTest, ThreeUnreadMessagesComeIntoThePcStoreAndLeaveTheDevice) {
    Incoming("+101");
    Incoming("+102");
    Incoming("+103");
    auto* job = new CReadSMSStrategy(&m_owner, RZ_STORE_SIM);
    EXPECT_EQ(RunJob(job), std::make_pair(3L, 0L));
    EXPECT_EQ(m_progress.Params(WM_PROGRESS_POS), (std::vector<WPARAM>{33, 66, 100}));
    EXPECT_EQ(StoredNumbers(), (std::vector<std::string>{"+101", "+102", "+103"}));
    EXPECT_EQ(m_owner.Got(WM_SMS_SIM_RECORD).size(), 3u);
    // A message leaves the device only after the owner has accepted it, so an empty device
    // together with three stored numbers means that each was moved.
    EXPECT_TRUE(DeviceNumbers().empty());
    EXPECT_TRUE(m_owner.Got(WM_PROGRESS_ERROR).empty());
}

TEST_F(ReadSMSTest, ReadFailureAtTheSecondEndsTheRunAndKeepsTheRestOnTheDevice) {
    Incoming("+201");
    Incoming("+202");
    Incoming("+203");
    // The next read, the second, fails.
    m_owner.store = [](const SSmsMsgType&) {
        s_modem.VMFailNext("SMSReadMsgEx", 1, RZ_ERR_SMS_NOT_FOUND);
        return TRUE;
    };
    // A failed read ends the run, unlike a refused message. +201 counts as read and +202 as
    // failed; +203 is never tried and counts as neither.
    EXPECT_EQ(RunJob(new CReadSMSStrategy(&m_owner, RZ_STORE_SIM)), std::make_pair(1L, 1L));
    EXPECT_EQ(StoredNumbers(), std::vector<std::string>{"+201"});
    EXPECT_EQ(DeviceNumbers(), (std::vector<std::string>{"+202", "+203"}));
    EXPECT_EQ(m_progress.Params(WM_PROGRESS_POS), std::vector<WPARAM>{33});
    // The worker shows no box: the text id goes to the owner, before the summary.
    auto errors = m_owner.Got(WM_PROGRESS_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<LPCTSTR>(errors[0].lParam), QVIDS_READ_SMS_ERRO);
    EXPECT_STREQ(reinterpret_cast<LPCTSTR>(errors[0].wParam), QVIDS_CAPTION_ERROR);
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
    ASSERT_GE(m_owner.got.size(), 2u);
    // The summary has to be the last message, so that the owner has the error before it learns
    // that the run is over.
    EXPECT_EQ(m_owner.got.back().message, static_cast<UINT>(WM_SMS_THREAD_EXIT));
}

// The owner's answers and the outcome they lead to. `accept` needs an entry for each of the three
// messages, as it is indexed by the number of the call without a bound check.
struct RefuseCase {
    const char* name;
    std::vector<bool> accept;    // the owner's answer per message
    long read, failed;
    std::vector<std::string> stored, kept;
};

class ReadSMSRefuseTest : public ReadSMSTest, public ::testing::WithParamInterface<RefuseCase> {};

// A refusal counts as failed but does not stop the run. With the answers yes, no, yes, +301 and
// +303 are stored and leave the device, +302 stays, and the summary is 2 read and 1 failed.
TEST_P(ReadSMSRefuseTest, AMessageTheOwnerDidNotStoreStaysOnTheDevice) {
    const RefuseCase& c = GetParam();
    Incoming("+301");
    Incoming("+302");
    Incoming("+303");
    size_t call = 0;
    m_owner.store = [&](const SSmsMsgType&) { return c.accept[call++] ? TRUE : FALSE; };
    EXPECT_EQ(RunJob(new CReadSMSStrategy(&m_owner, RZ_STORE_SIM)), std::make_pair(c.read, c.failed));
    EXPECT_EQ(StoredNumbers(), c.stored);
    EXPECT_EQ(DeviceNumbers(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, ReadSMSRefuseTest,
    ::testing::Values(RefuseCase{"RefusesAll", {false, false, false}, 0, 3, {}, {"+301", "+302", "+303"}},
                      RefuseCase{"RefusesSecond", {true, false, true}, 2, 1, {"+301", "+303"}, {"+302"}}),
    [](const ::testing::TestParamInfo<RefuseCase>& i) { return std::string(i.param.name); });

TEST_F(ReadSMSTest, OwnerWindowGoneKeepsEveryMessageOnTheDevice) {
    Incoming("+401");
    Incoming("+402");
    auto* job = new CReadSMSStrategy(&m_owner, RZ_STORE_SIM);
    ASSERT_TRUE(job->LoadMsgIndexes());
    // The window goes away after the job was set up with it, so the run begins with an owner that
    // can no longer answer.
    m_owner.DestroyWindow();
    ASSERT_TRUE(m_thread.Start(nullptr, &m_progress, job));
    m_thread.Stop();   // waits for the end; the run cannot hand anything over
    EXPECT_EQ(DeviceNumbers(), (std::vector<std::string>{"+401", "+402"}));
}

TEST_F(ReadSMSTest, StopRequestDuringAStepEndsTheRunAfterItWithTheSummary) {
    Incoming("+501");
    Incoming("+502");
    Incoming("+503");
    // Asked to stop while the first message is being handed over.
    m_owner.store = [&](const SSmsMsgType&) {
        // This runs on the test thread while the worker waits for the reply, so the request is in
        // the worker's queue before the step can finish.
        PostThreadMessage(m_thread.m_nThreadID, WM_PROGRESS_THREAD_STOP, 0, 0);
        return TRUE;
    };
    // The first message is completed and counted. The two left over are not failures, so the
    // second number stays 0.
    EXPECT_EQ(RunJob(new CReadSMSStrategy(&m_owner, RZ_STORE_SIM)), std::make_pair(1L, 0L));
    EXPECT_EQ(StoredNumbers(), std::vector<std::string>{"+501"});
    EXPECT_EQ(DeviceNumbers(), (std::vector<std::string>{"+502", "+503"}));
}

TEST_F(ReadSMSTest, StopFromTheOwnerThreadWhileAHandOverWaitsLosesNothing) {
    Incoming("+601");
    Incoming("+602");
    Incoming("+603");
    auto* job = new CReadSMSStrategy(&m_owner, RZ_STORE_SIM);
    ASSERT_TRUE(job->LoadMsgIndexes());
    ASSERT_TRUE(m_thread.Start(&m_owner, &m_progress, job));
    // No pumping before: the hand-over is served from inside the wait.
    m_thread.Stop();
    EXPECT_FALSE(m_thread.IsRunning());
    ui::testing::Pump();
    // How many messages get across before the stop depends on timing, so only the sum is fixed: 1
    // stored and 2 kept is as good as 3 and 0. No message may be lost or exist twice.
    EXPECT_EQ(StoredNumbers().size() + DeviceNumbers().size(), 3u);
    auto exits = m_owner.Got(WM_SMS_THREAD_EXIT);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].wParam, m_owner.stored.size());
    EXPECT_EQ(exits[0].lParam, 0);
}

// ---- voice-mail indications, with a device read that gives prepared entries ----

SSmsMsgType g_fakeEntry{};
// Takes the place of the device read. It ignores the index and returns the same prepared entry for
// any message, leaving the error value as it was.
BOOL8 FakeRead(uint32_t, SSmsMsgType* msg, uint32_t*) {
    *msg = g_fakeEntry;
    return 1;
}

// `kind` goes into byMsgType and `text` into the message data; `handedOver` says whether the owner
// is to get the entry as a message.
struct VoiceMailCase {
    const char* name;
    BYTE kind;
    const char* text;
    bool handedOver;
};

class VoiceMailTest : public ReadSMSTest, public ::testing::WithParamInterface<VoiceMailCase> {};

TEST_P(VoiceMailTest, IndicationsUpdateTheCountAndLeaveTheDevice) {
    const VoiceMailCase& c = GetParam();
    // A real message is still needed, so that the device list holds one unread index. Its content
    // is then replaced by the prepared entry.
    Incoming("+701");
    // The entry is global and shared by the cases, so it is cleared to keep text of an earlier
    // case out of this one.
    std::memset(&g_fakeEntry, 0, sizeof g_fakeEntry);
    g_fakeEntry.byMsgType = c.kind;
    std::strcpy(g_fakeEntry.szNumber, "+701");
    std::strcpy(reinterpret_cast<char*>(g_fakeEntry.abyData), c.text);
    // The count is written as a raw byte at the offset the job reads it from; the same 4 must
    // arrive in WM_VOICEMAIL_COUNT.
    reinterpret_cast<BYTE*>(&g_fakeEntry)[CReadSMSStrategy::kVoiceMailCountOffset] = 4;
    // A window of its own receives the count, which keeps it apart from the messages handed to
    // m_owner.
    OwnerWnd main;
    ASSERT_TRUE(main.Make());
    auto* job = new CReadSMSStrategy(&m_owner, RZ_STORE_SIM);
    job->SetVoiceMailWnd(main.GetSafeHwnd());
    PFN_SMSReadMsgEx real = ApiSMSReadMsgEx;
    ApiSMSReadMsgEx = &FakeRead;
    auto summary = RunJob(job);
    // Restored only after RunJob has stopped the worker, which reads through this pointer, and
    // before DeviceNumbers below, which uses it too. Nothing in between may leave the test early,
    // or later tests would read the prepared entry.
    ApiSMSReadMsgEx = real;
    EXPECT_EQ(summary, std::make_pair(1L, 0L));
    EXPECT_EQ(main.Params(WM_VOICEMAIL_COUNT), std::vector<WPARAM>{4});
    EXPECT_EQ(m_owner.stored.size(), c.handedOver ? 1u : 0u);
    if (c.handedOver) {
        // An indication of kind 7 with text reaches the owner as kind 0, not with its original
        // kind.
        EXPECT_EQ(m_owner.stored[0].byMsgType, 0);
    }
    EXPECT_TRUE(DeviceNumbers().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, VoiceMailTest,
                         ::testing::Values(VoiceMailCase{"Kind6NotStored", 6, "x", false},
                                           VoiceMailCase{"Kind7EmptyNotStored", 7, "", false},
                                           VoiceMailCase{"Kind7WithTextStoredAsMessage", 7, "call 123", true}),
                         [](const ::testing::TestParamInfo<VoiceMailCase>& i) { return std::string(i.param.name); });

TEST_F(ReadSMSTest, ListFailureShowsTheStoreErrorAndFindsNothing) {
    s_modem.VMFailNext("SMSGetMsgList", 1, RZ_ERR_SMS_NOT_READY);
    // The answer has to be waiting before LoadMsgIndexes, which shows the box itself on this
    // thread. No pending answer afterwards means that the box really came up.
    ui::testing::ExpectMessageBox(IDOK);
    CReadSMSStrategy job(&m_owner, RZ_STORE_SIM);
    EXPECT_FALSE(job.LoadMsgIndexes());
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    ASSERT_EQ(ui::testing::MessageBoxes().size(), 1u);
    EXPECT_TRUE(ui::testing::MessageBoxes()[0].type & MB_ICONERROR);
}

TEST_F(ReadSMSTest, DiscardedJobGivesTheDeviceListBack) {
    Incoming("+801");
    {
        CReadSMSStrategy job(&m_owner, RZ_STORE_SIM);
        ASSERT_TRUE(job.LoadMsgIndexes());
        uint32_t open = 0;
        s_modem.VMGetOpenLists(&open);
        // The loaded job keeps the device list open. Leaving the block destroys the job without a
        // run, and its destructor has to release the list.
        EXPECT_EQ(open, 1u);
    }
    uint32_t open = 99;
    s_modem.VMGetOpenLists(&open);
    EXPECT_EQ(open, 0u);
}

}  // namespace
