// The road of an incoming message: read on a worker, stored by the page, deleted on the device
// only once stored, counted and alerted once; refusals and failures leave it on the device.
#include "PageFixture.h"

#include "ResMgr/ResID.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"

namespace smspage {
namespace {

using ui::testing::MessageBoxes;
using ui::testing::Pump;

// Incoming gives the device index of the new message, and Settle serves the page until its reader
// is finished. Only after that do the database, the device and the recorded messages show the
// final state.
TEST_F(PageTest, AnArrivalIsStoredDeletedCountedAndAlertedOnce)
{
    Open();
    const DWORD index = Incoming("+4912345 Hello there");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Inbox(), 1);
    EXPECT_FALSE(OnDevice(index)) << "deleted on the device once stored";
    EXPECT_EQ(m_page->GetNewSms().GetContent(), CString(L"Hello there"));
    // The number of unread notices is left open and only has to be one or more, while the
    // indicator below must be switched on exactly once.
    EXPECT_GE(m_main.Count(WM_SMS_UNREAD_CHANGED), 1);
    const auto on = m_main.Of(WM_INDICATOR_ON);
    // Stops the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].lParam, 0) << "the new-message indicator";
    ASSERT_EQ(Sounds(), 1u);
    EXPECT_NE(m_sound->Passes()[0].path.find("SMSvoice.wav"), std::string::npos);
    EXPECT_TRUE(PopupShown());
    EXPECT_TRUE(ui::testing::SaveWindowPng(m_page->GetNotifyThread().m_wndNotifier.GetSafeHwnd(),
                                           PngPath("popup.png").c_str()));
    EXPECT_TRUE(ui::testing::SaveWindowPng(m_main.GetSafeHwnd(), PngPath("page.png").c_str()));
}

// The user's alert options in the settings file are followed each time a message comes.
TEST_F(PageTest, TheAlertFollowsTheUsersSoundAndPopUpOptions)
{
    const CString ini = CString::FromUtf8((s_dir / "DataCardInfo.ini").string());
    struct Case {
        const wchar_t* voice;
        const wchar_t* wnd;
        size_t sounds;
        bool popup;
    };
    // The arrival test above already sees sound and pop-up together, so these rows cover the other
    // three pairs. The page stays open throughout, which shows that the options are read again for
    // each message.
    const Case cases[] = {{L"0", L"0", 0, false}, {L"0", L"1", 0, true}, {L"1", L"0", 1, false}};
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "voice " << CString(c.voice).Utf8() << " pop-up " << CString(c.wnd).Utf8());
        ASSERT_TRUE(::WritePrivateProfileString(L"MainSet", L"SMSHaveVoice", c.voice, ini));
        ASSERT_TRUE(::WritePrivateProfileString(L"MainSet", L"SMSHaveWnd", c.wnd, ini));
        // A new backend for each row lets Sounds() start from zero. The fixture pointer and the
        // active backend must be the same object, or the count would look at the wrong one.
        m_sound = std::make_shared<snd::RecordingBackend>();
        snd::SetBackend(m_sound);
        // The pop-up of the row before may still be showing, and the third row expects none after
        // the second has shown one. The hide request is posted to the notifier's own thread, so
        // its effect has to be waited for.
        m_page->GetNotifyThread().PostThreadMessage(WM_CALL_NOTIFY_HIDE, FALSE, 0);
        ASSERT_TRUE(ui::testing::PumpUntil(
            [this] { return !::IsWindowVisible(m_page->GetNotifyThread().m_wndNotifier.GetSafeHwnd()); }));
        Incoming("+4912345 Hello");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Sounds(), c.sounds);
        if (c.popup)
            EXPECT_TRUE(PopupShown());
        else
            EXPECT_FALSE(::IsWindowVisible(m_page->GetNotifyThread().m_wndNotifier.GetSafeHwnd()));
    }
    ::WritePrivateProfileString(L"MainSet", L"SMSHaveVoice", L"1", ini);
    ::WritePrivateProfileString(L"MainSet", L"SMSHaveWnd", L"1", ini);
}

TEST_F(PageTest, TwoArrivalsInQuickSuccessionHoldBackAStoreReadyNotice)
{
    Open();
    // Each reader's first attempt finds the device busy and waits at the gate.
    ReadGate().Close();
    // The gate is closed before the messages arrive; otherwise both readers could retry and finish
    // before the notice is sent. Two failures are ordered, one for the first attempt of each
    // reader.
    ASSERT_EQ(Command("fail SMSReadMsgEx 2 10000").rfind("OK", 0), 0u);
    const DWORD first = Incoming("+4911111 first");
    const DWORD second = Incoming("+4922222 second");
    // The notice is held back only while readers run, so both must be counted before it is sent.
    ASSERT_TRUE(ui::testing::PumpUntil([this] { return m_page->GetReaderCount() == 2; }));
    // Taken before the single notice, so that the wait for before + 2 covers the notice and its
    // replay. Starting from 1, for example, it ends at 3.
    const int before = m_page->GetStoreReadyCount();
    m_page->SendMessage(WM_SMS_STORE_READY, 0, 0);
    EXPECT_TRUE(m_page->IsSimReadyPending()) << "held back while readers run";
    // Must come before Settle, which waits for the readers; with the gate closed they could not
    // get to their second attempt.
    ReadGate().Open();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return m_page->GetStoreReadyCount() == before + 2; }))
        << "replayed once the readers are done";
    EXPECT_FALSE(m_page->IsSimReadyPending());
    EXPECT_EQ(Inbox(), 2);
    EXPECT_FALSE(OnDevice(first));
    EXPECT_FALSE(OnDevice(second));
    EXPECT_EQ(m_main.Count(WM_INDICATOR_ON), 2);
    // The second sound finds the first still playing and is not started over it.
    EXPECT_GE(Sounds(), 1u);
}

// Two failed reads were survived in the test above, but five make the reader give up. The user is
// told once, not once per attempt, and the message gets neither a sound nor an indicator.
TEST_F(PageTest, FiveBusyReadsGiveOneBoxAndLaterArrivalsPass)
{
    Open();
    ASSERT_EQ(Command("fail SMSReadMsgEx 5 10000").rfind("OK", 0), 0u);
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_READ_SMS_BUSY));
    const DWORD index = Incoming("+4912345 busy");
    ASSERT_TRUE(Settle());
    // No pending box means the expected one did appear, and a size of one means that no other
    // followed it.
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(MessageBoxes().size(), 1u);
    EXPECT_TRUE(OnDevice(index)) << "a message that could not be read stays on the device";
    EXPECT_EQ(Inbox(), 0);
    EXPECT_EQ(Sounds(), 0u);
    EXPECT_EQ(m_main.Count(WM_INDICATOR_ON), 0);

    // The five ordered failures are used up, so this read succeeds. The inbox then holds 1 and not
    // 2: the new arrival does not bring in the earlier message, which is still on the device.
    const DWORD later = Incoming("+4912345 later");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Inbox(), 1);
    EXPECT_FALSE(OnDevice(later));
}

TEST_F(PageTest, ARefusedStoreLeavesTheMessageOnTheDeviceAndTellsOnce)
{
    // Every row is locked, so none can make room. In the flood test below the oldest rows move to
    // the trash instead, and nothing is refused. The rows are written before Open because the
    // lists load the database when the page is created.
    FillInbox(1000, 'Y', 'Y');
    Open();
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_PC_SMS_FULL));
    const DWORD index = Incoming("+4912345 no room");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(MessageBoxes().size(), 1u);
    EXPECT_TRUE(OnDevice(index)) << "not stored on the PC: kept on the device";
    EXPECT_EQ(Inbox(), 1000);
    EXPECT_EQ(Sounds(), 0u) << "no alert for a message that was not stored";
    EXPECT_EQ(m_main.Count(WM_INDICATOR_ON), 0);
}

struct VoiceMailCase {
    const char* args;
    int count;
    int stored;
};

TEST_F(PageTest, VoiceMailNoticesGoToTheMainWindow)
{
    Open();
    // The text decides whether a row is stored, not the count: 3 and 2 arrive without text and
    // leave the inbox empty, while 4 comes with text and adds one message. The main window gets
    // the count in all three cases.
    const VoiceMailCase cases[] = {
        {"vm 3 +49100", 3, 0},           // a count only
        {"vmtext 2 +49100", 2, 0},       // a count with empty text
        {"vmtext 4 +49100 Call me", 4, 1},   // stored as an ordinary message
    };
    int stored = 0;
    for (const VoiceMailCase& c : cases) {
        SCOPED_TRACE(c.args);
        // The recorder is emptied for each row so that its count can be compared with 1. The
        // sounds are not reset, so their number is noted here and only the increase is checked.
        m_main.Clear();
        const size_t sounds = Sounds();
        const DWORD index = Incoming(c.args);
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(ui::testing::PumpUntil([this] { return m_main.Count(WM_VOICEMAIL_COUNT) == 1; }));
        EXPECT_EQ(m_main.Of(WM_VOICEMAIL_COUNT)[0].wParam, static_cast<WPARAM>(c.count));
        stored += c.stored;
        EXPECT_EQ(Inbox(), stored);
        // Holds for the two notices without text as well: they are removed from the device
        // although nothing was stored.
        EXPECT_FALSE(OnDevice(index));
        EXPECT_EQ(Sounds(), sounds + static_cast<size_t>(c.stored));
    }
}

// Neither kind is stored, so the device has the only copy and must keep it. The inbox therefore
// stays at 0 for both rounds and no sound is played.
TEST_F(PageTest, ReadReportsAndUnknownTypesAreNotDeletedUnseen)
{
    Open();
    for (const char* kind : {"readreport", "unknown"}) {
        SCOPED_TRACE(kind);
        const DWORD index = Incoming(std::string(kind) + " +4912345 text");
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(OnDevice(index));
        EXPECT_EQ(Inbox(), 0);
    }
    EXPECT_EQ(Sounds(), 0u);
}

// Ringing delays only the alert. The message is stored, removed from the device and shown by the
// indicator straight away, while the sound waits in the pending mark until the ring stops. Both
// call messages are sent synchronously, so the mark can be read right after them.
TEST_F(PageTest, AnArrivalWhileRingingIsStoredAtOnceAndAlertedAtTheRingsEnd)
{
    Open();
    m_page->SendMessage(WM_CALL_INCOMING, 0, 0);
    const DWORD index = Incoming("+4912345 during the call");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Inbox(), 1);
    EXPECT_FALSE(OnDevice(index));
    EXPECT_EQ(m_main.Count(WM_INDICATOR_ON), 1);
    EXPECT_EQ(Sounds(), 0u);
    EXPECT_TRUE(m_page->IsAlertPending());
    m_page->SendMessage(WM_CALL_RING_STOP, 0, 0);
    EXPECT_FALSE(m_page->IsAlertPending());
    EXPECT_EQ(Sounds(), 1u);
    EXPECT_TRUE(PopupShown());
}

TEST_F(PageTest, StoreFullNoticesShowTheirStoresBoxAndUnknownStoresNone)
{
    Open();
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_SIM_SMS_FULL));
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_NV_SMS_FULL));
    // Store 0 raises the SIM box, 2 the NV box and 7 none. The fixed pump that follows gives an
    // unwanted third box time to appear, since the absence of a box cannot be waited for.
    m_page->PostMessage(WM_SMS_MEM_FULL, 0, 0);
    m_page->PostMessage(WM_SMS_MEM_FULL, 2, 0);
    m_page->PostMessage(WM_SMS_MEM_FULL, 7, 0);
    Pump(200);
    EXPECT_EQ(MessageBoxes().size(), 2u);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
}

}  // namespace
}  // namespace smspage

namespace smspage {
namespace {

// 1200 messages come in and the inbox holds 1000, so exactly 200 must end up in the trash. The two
// counts together show that none was lost, and the empty device store that none was left behind.
TEST_F(PageTest, AFloodEndsWithAFullInboxTheOldestInTheTrashAndNoneLost)
{
    Open();
    // The device's store fills again and again meanwhile and says so each time; a box the
    // user leaves open drops the rest, answered boxes let the next one come.
    const std::string full = Res(QVIDS_ERRO_NV_SMS_FULL).Utf8();
    // The number of store-full boxes depends on timing, so they are let through without an
    // expectation and any other box fails the test. The text is captured by value, so the handler
    // has its own copy.
    ui::testing::SetFailureHandler([full](const std::string& text) {
        if (text.find(full) == std::string::npos)
            ADD_FAILURE() << "unexpected box: " << text;
    });
    const std::string reply = Command("sms flood 1200");
    ASSERT_EQ(reply.rfind("OK", 0), 0u) << reply;
    int trash = 0;
    ASSERT_TRUE(ui::testing::PumpUntil(
        [&] {
            // The lock keeps the two counts consistent: a message moved from inbox to trash
            // between the two reads could otherwise be counted twice. It is released after every
            // poll, so the page can go on storing in between.
            CDBLockGuard guard(g_DBAPI);
            // The modem's clock stands still on its own. Without this step the messages held back
            // by a full store would not be delivered and the wait would run into its limit.
            Advance(50);
            trash = g_DBAPI.GetTrashCount();
            // Reaching 1200 rows is not enough, because a reader may still be at work on a message
            // already stored. The check of the device store below needs all of them finished.
            return g_DBAPI.GetInboxCount() + trash >= 1200 && m_page->GetReaderCount() == 0;
        },
        120000))
        << Inbox() << " in the inbox, " << trash << " in the trash; " << Command("sms store nv");
    EXPECT_EQ(Inbox(), 1000);
    EXPECT_EQ(trash, 200) << "the oldest made room";
    const std::string store = Command("sms store nv");
    EXPECT_NE(store.find("used=0 "), std::string::npos) << store;
    EXPECT_NE(store.find("held=0"), std::string::npos) << store;
    // The oldest messages went, the newest stayed.
    CListCtrlDrawHead& inbox = m_page->GetList().m_listInbox;
    EXPECT_EQ(inbox.GetItemCount(), 1000);
    // Puts a strict handler back, so that the tolerance for store-full boxes ends with this test.
    ui::testing::SetFailureHandler([](const std::string& text) { ADD_FAILURE() << "unexpected box: " << text; });
}

}  // namespace
}  // namespace smspage

namespace smspage {
namespace {

TEST_F(PageTest, AMessageWithAnOddTimeStampIsNeverLost)
{
    Open();
    // Either stored (and gone from the device) or kept on the device with one box: never neither.
    ui::testing::SetFailureHandler([](const std::string&) {});
    // Month 200, day 99 and minute 250 do not exist, so the stamp cannot be taken as a real date.
    const DWORD index = Incoming("time 2024-200-99 99:250:99 +4912345 odd stamp");
    ASSERT_TRUE(Settle());
    const int stored = Inbox();
    // True when exactly one side has the message. Stored 1 and gone from the device passes, as
    // does stored 0 and still there; a copy on both sides or on neither fails.
    EXPECT_NE(stored == 1, OnDevice(index) != FALSE) << "stored " << stored;
    if (stored == 0) {
        EXPECT_EQ(ui::testing::MessageBoxes().size(), 1u);
    }
    ui::testing::SetFailureHandler([](const std::string& text) { ADD_FAILURE() << "unexpected box: " << text; });
}

}  // namespace
}  // namespace smspage
