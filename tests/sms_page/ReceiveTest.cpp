// The road of an incoming message: read on a worker, stored by the page, deleted on the device
// only once stored, counted and alerted once; refusals and failures leave it on the device.
#include "PageFixture.h"

#include "ResMgr/ResID.h"
#include "framework/Messages.h"

namespace smspage {
namespace {

using ui::testing::MessageBoxes;
using ui::testing::Pump;

TEST_F(PageTest, AnArrivalIsStoredDeletedCountedAndAlertedOnce)
{
    Open();
    const DWORD index = Incoming("+4912345 Hello there");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Inbox(), 1);
    EXPECT_FALSE(OnDevice(index)) << "deleted on the device once stored";
    EXPECT_EQ(m_page->GetNewSms().GetContent(), CString(L"Hello there"));
    EXPECT_GE(m_main.Count(WM_SMS_UNREAD_CHANGED), 1);
    const auto on = m_main.Of(WM_INDICATOR_ON);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].lParam, 0) << "the new-message indicator";
    ASSERT_EQ(Sounds(), 1u);
    EXPECT_NE(m_sound->Passes()[0].path.find("SMSvoice.wav"), std::string::npos);
    EXPECT_TRUE(PopupShown());
    EXPECT_TRUE(ui::testing::SaveWindowPng(m_page->GetNotifyThread().m_wndNotifier.GetSafeHwnd(),
                                           PngPath("popup.png").c_str()));
    EXPECT_TRUE(ui::testing::SaveWindowPng(m_main.GetSafeHwnd(), PngPath("page.png").c_str()));
}

TEST_F(PageTest, TwoArrivalsInQuickSuccessionHoldBackAStoreReadyNotice)
{
    Open();
    // Each reader's first attempt finds the device busy and waits at the gate.
    ReadGate().Close();
    ASSERT_EQ(Command("fail SMSReadMsgEx 2 10000").rfind("OK", 0), 0u);
    const DWORD first = Incoming("+4911111 first");
    const DWORD second = Incoming("+4922222 second");
    ASSERT_TRUE(ui::testing::PumpUntil([this] { return m_page->GetReaderCount() == 2; }));
    const int before = m_page->GetStoreReadyCount();
    m_page->SendMessage(WM_SMS_STORE_READY, 0, 0);
    EXPECT_TRUE(m_page->IsSimReadyPending()) << "held back while readers run";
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

TEST_F(PageTest, FiveBusyReadsGiveOneBoxAndLaterArrivalsPass)
{
    Open();
    ASSERT_EQ(Command("fail SMSReadMsgEx 5 10000").rfind("OK", 0), 0u);
    ui::testing::ExpectMessageBox(IDOK, Res(QVIDS_ERRO_READ_SMS_BUSY));
    const DWORD index = Incoming("+4912345 busy");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(MessageBoxes().size(), 1u);
    EXPECT_TRUE(OnDevice(index)) << "a message that could not be read stays on the device";
    EXPECT_EQ(Inbox(), 0);
    EXPECT_EQ(Sounds(), 0u);
    EXPECT_EQ(m_main.Count(WM_INDICATOR_ON), 0);

    const DWORD later = Incoming("+4912345 later");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Inbox(), 1);
    EXPECT_FALSE(OnDevice(later));
}

TEST_F(PageTest, ARefusedStoreLeavesTheMessageOnTheDeviceAndTellsOnce)
{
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
    const VoiceMailCase cases[] = {
        {"vm 3 +49100", 3, 0},           // a count only
        {"vmtext 2 +49100", 2, 0},       // a count with empty text
        {"vmtext 4 +49100 Call me", 4, 1},   // stored as an ordinary message
    };
    int stored = 0;
    for (const VoiceMailCase& c : cases) {
        SCOPED_TRACE(c.args);
        m_main.Clear();
        const size_t sounds = Sounds();
        const DWORD index = Incoming(c.args);
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(ui::testing::PumpUntil([this] { return m_main.Count(WM_VOICEMAIL_COUNT) == 1; }));
        EXPECT_EQ(m_main.Of(WM_VOICEMAIL_COUNT)[0].wParam, static_cast<WPARAM>(c.count));
        stored += c.stored;
        EXPECT_EQ(Inbox(), stored);
        EXPECT_FALSE(OnDevice(index));
        EXPECT_EQ(Sounds(), sounds + static_cast<size_t>(c.stored));
    }
}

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
    m_page->PostMessage(WM_SMS_MEM_FULL, 0, 0);
    m_page->PostMessage(WM_SMS_MEM_FULL, 2, 0);
    m_page->PostMessage(WM_SMS_MEM_FULL, 7, 0);
    Pump(200);
    EXPECT_EQ(MessageBoxes().size(), 2u);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
}

}  // namespace
}  // namespace smspage
