// The SMS storage manager against the virtual modem: its stores and folders, the sides
// filled from the database and the device stores, the caches, and the transfers between
// the PC, the SIM and the modem memory with what fails on the way.
#include "../sms_page/PageFixture.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMgr.h"
#include "common/NetCardStatus.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "framework/Messages.h"
#include "sms/SmsHandOver.h"
#include "netapi/ApiLoader.h"
#include "sms/SMSList.h"
#include "sms/SmsManage.h"

#include <algorithm>
#include <string>
#include <vector>

namespace smspage {
namespace {

using ui::testing::ExpectMessageBox;
using ui::testing::MessageBoxes;
using ui::testing::Pump;
using ui::testing::PumpUntil;

// Returns a null handle and leaves the routine it gets unrun, so a job started through it has no
// worker thread and must report that itself.
HANDLE StartNothing(LPTHREAD_START_ROUTINE, LPVOID)
{
    return nullptr;
}

// The order in a test is fixed: Open for the page, then the messages, then OpenManager, which
// reads what is stored by then and needs the page's list. Taking down goes the other way round.
class SmsManageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The card status is one instance for the whole process, so each test sets it before the
        // manager exists and TearDown puts CARD_NONE back for the next one.
        CNetCardStatus::Instance().SetCardState(CNetCardStatus::CARD_AVAILABLE);
    }
    void TearDown() override
    {
        // A starter put in by one test would also serve the jobs of later tests. Null is set
        // whether or not this test replaced it.
        SetSmsJobThreadStarter(nullptr);
        // The pointer is null when a test closed the manager itself or stopped before opening it.
        // The manager goes before the page, because it was given a pointer to the page's list, and
        // its window goes before the object that handles the window's messages.
        if (m_manage) {
            if (m_manage->GetSafeHwnd() != nullptr)
                m_manage->DestroyWindow();
            m_manage.reset();
        }
        CNetCardStatus::Instance().SetCardState(CNetCardStatus::CARD_NONE);
        PageTest::TearDown();
    }

    // Opens the manager over the main window, as the page would, and waits until both sides
    // are filled.
    void OpenManager()
    {
        m_manage = std::make_unique<CSmsManage>(&m_main);
        // The list is handed over before Create, so that it is there for whatever the dialog does
        // while it is being created.
        m_manage->SetSmsList(&m_page->GetList());
        ASSERT_TRUE(m_manage->Create(CSmsManage::IDD, &m_main));
        m_manage->ShowWindow(SW_SHOW);
        ASSERT_TRUE(Idle());
    }
    // No reading and no transfer under way.
    bool Idle(int timeoutMs = 10000)
    {
        // Work that begins with a posted message does not show yet. Without this first pumping the
        // condition below could be true before the reading or transfer has begun, and the test
        // would look at the old rows.
        Pump(80);
        return PumpUntil([this] { return !m_manage->HasProgress() && m_manage->IsWindowEnabled(); }, timeoutMs);
    }
    HWND Item(int id) { return m_manage->GetDlgItem(id)->GetSafeHwnd(); }
    // Chooses a drop-down entry by its text, as the user does.
    void Choose(int comboId, LPCTSTR textId)
    {
        CComboBox* combo = static_cast<CComboBox*>(m_manage->GetDlgItem(comboId));
        // Searches from the first entry and compares the whole text, so an entry that merely
        // begins with it is not taken. A missing entry gives -1, for instance a store that the
        // other side is showing.
        const int i = combo->FindStringExact(-1, Res(textId));
        ASSERT_GE(i, 0) << Res(textId).Utf8();
        // SetCurSel alone sends no CBN_SELCHANGE, so the dialog would not learn of the choice; the
        // helper is used in its place.
        ui::testing::SelectComboItem(combo->GetSafeHwnd(), i);
        ASSERT_TRUE(Idle());
    }
    std::vector<std::string> ComboTexts(int comboId)
    {
        CComboBox* combo = static_cast<CComboBox*>(m_manage->GetDlgItem(comboId));
        std::vector<std::string> out;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString s;
            combo->GetLBText(i, s);
            out.push_back(s.Utf8());
        }
        return out;
    }
    static std::vector<std::string> Numbers(CListCtrl& list)
    {
        // Takes the number column and sorts it, so callers compare contents and not row order. A
        // test that is about the order has to read the rows itself.
        std::vector<std::string> out;
        for (int row = 0; row < list.GetItemCount(); ++row)
            out.push_back(list.GetItemText(row, 2).Utf8());
        std::sort(out.begin(), out.end());
        return out;
    }
    static void SelectAll(CListCtrl& list)
    {
        // State and mask are both LVIS_SELECTED, so the focus and other states of a row stay as
        // they are. Rows added later are not selected, which is why the folder must be filled
        // first.
        for (int row = 0; row < list.GetItemCount(); ++row)
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    // Runs a transfer by the buttons: the mode's radio button, then ">>" or "<<".
    void Transfer(bool move, bool toRight)
    {
        // The direction means the two lists, not the stores: Transfer(true, true) moves from the
        // left to the right whatever each side shows. Message boxes must be announced before the
        // call, as it comes back only after the dialog is idle again.
        ui::testing::Click(Item(move ? CSmsManage::IDC_MANAGE_MOVE : CSmsManage::IDC_MANAGE_COPY));
        ui::testing::Click(Item(toRight ? CSmsManage::IDC_MANAGE_TO_RIGHT : CSmsManage::IDC_MANAGE_TO_LEFT));
        ASSERT_TRUE(Idle());
    }
    // Messages of one device store: number and text as it is there.
    static std::vector<std::pair<std::string, SSmsMsgType>> Device(BYTE store)
    {
        // A listing that fails gives an empty result, and a record that cannot be read is left
        // out, so the size counts the records that were read.
        std::vector<std::pair<std::string, SSmsMsgType>> out;
        SSmsListType list{};
        uint32_t err = 0;
        if (!ApiSMSGetMsgList(store, &list, &err))
            return out;
        for (uint32_t i = 0; i < list.dwCount; ++i) {
            SSmsMsgType m{};
            if (ApiSMSReadMsgEx(list.pdwIndex[i], &m, &err))
                out.emplace_back(m.szNumber, m);
        }
        // Given back only after the loop, which still reads the indexes from the list.
        ApiSMSReleaseMsgList(&list, &err);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return out;
    }
    static std::vector<std::string> DeviceNumbers(BYTE store)
    {
        std::vector<std::string> out;
        for (const auto& m : Device(store))
            out.push_back(m.first);
        return out;
    }
    // Messages put on a store without the page hearing of them.
    void PutOn(const std::string& store, const std::vector<std::string>& lines)
    {
        // While the page's callback is off, the page does not hear of the arrivals and leaves them
        // on the device. It is registered again before the manager opens, so later messages take
        // the usual way.
        m_page->UnRegisterCallBack();
        for (const std::string& l : lines)
            Incoming(store + " " + l);
        m_page->RegisterCallBack();
    }
    void Receive(const std::vector<std::string>& lines)
    {
        for (const std::string& l : lines)
            Incoming(l);
        ASSERT_TRUE(Settle());
    }
    static int Trash()
    {
        // The guard is held until the function returns, so the count is taken under the database
        // lock.
        CDBLockGuard guard(g_DBAPI);
        return static_cast<int>(g_DBAPI.GetTrashCount());
    }
    void SetLock(const std::string& number)
    {
        // Changes each row with this number, so a test gives every message its own. It is called
        // before OpenManager, because the manager would not hear of a change made by plain SQL.
        Sql("UPDATE DB_SMS SET lock = 'Y' WHERE number = '" + number + "'");
    }

    // Null before OpenManager and after a test has closed the manager. The helpers that use it do
    // not check, so they belong between the two.
    std::unique_ptr<CSmsManage> m_manage;
};

TEST_F(SmsManageTest, OpeningShowsThePcInboxLeftAndTheModemInboxRight)
{
    Open();
    Receive({"+4101 on the pc", "+4102 also on the pc"});
    PutOn("nv", {"+4103 in the modem"});
    OpenManager();
    // In GetStore and GetList the first argument picks the side: TRUE is the left one, FALSE the
    // right one.
    EXPECT_EQ(m_manage->GetStore(TRUE), CSmsManage::SMS_STORE_PC);
    EXPECT_EQ(m_manage->GetStore(FALSE), CSmsManage::SMS_STORE_NV);
    EXPECT_EQ(Numbers(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX)), (std::vector<std::string>{"+4101", "+4102"}));
    EXPECT_EQ(Numbers(m_manage->GetList(FALSE, CSmsManage::BOX_INBOX)), std::vector<std::string>{"+4103"});
    EXPECT_TRUE(::IsWindowVisible(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX).GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(m_manage->GetList(TRUE, CSmsManage::BOX_OUTBOX).GetSafeHwnd()));
    // Voice mail only where the modem memory is shown.
    EXPECT_EQ(ComboTexts(CSmsManage::IDC_MANAGE_LEFT_BOX).size(), 4u);
    EXPECT_EQ(ComboTexts(CSmsManage::IDC_MANAGE_RIGHT_BOX).size(), 5u);
    // There are three stores, but a side does not offer the one shown opposite: with the modem
    // memory on the right, the left has the PC and the SIM.
    EXPECT_EQ(ComboTexts(CSmsManage::IDC_MANAGE_LEFT_STORE).size(), 2u) << "the PC and the SIM";
    EXPECT_TRUE(ui::testing::SaveWindowPng(m_manage->GetSafeHwnd(), PngPath("sms-manager.png").c_str()));
}

TEST_F(SmsManageTest, WithoutASimTheSimIsNotOffered)
{
    Open();
    // rfind from position 0 asks whether the answer begins with "OK"; more text may follow it. The
    // other device commands are checked in the same way.
    ASSERT_EQ(Command("sim remove").rfind("OK", 0), 0u);
    // Moves the modem's clock on after the removal, before the manager opens and decides which
    // stores to offer.
    Advance(500);
    OpenManager();
    EXPECT_EQ(ComboTexts(CSmsManage::IDC_MANAGE_LEFT_STORE),
              std::vector<std::string>{Res(QVIDS_SMS_MANAGER_TYPE_PC).Utf8()});
    EXPECT_EQ(ComboTexts(CSmsManage::IDC_MANAGE_RIGHT_STORE),
              std::vector<std::string>{Res(QVIDS_SMS_MANAGER_TYPE_NV).Utf8()});
    EXPECT_TRUE(m_manage->IsWindowEnabled());
}

TEST_F(SmsManageTest, ThePcSideComesBackFromItsCacheWithoutReadingTheDatabase)
{
    Open();
    Receive({"+4111 first"});
    OpenManager();
    Choose(CSmsManage::IDC_MANAGE_LEFT_STORE, QVIDS_SMS_MANAGER_TYPE_SIM);
    // Written past the facade: only a reading of the database would find it.
    Sql("INSERT INTO DB_SMS (SMSID, num, content, number, codeType, time, box, read, del, name, priority, privacy, "
        "msgtype, lock) VALUES (4900, 0, 'behind', '+4119', 'U', '2020-01-01 00:00:00', 'R', 'Y', 'N', char(1), 0, 0, "
        "0, 'N')");
    Choose(CSmsManage::IDC_MANAGE_LEFT_STORE, QVIDS_SMS_MANAGER_TYPE_PC);
    // A new reading would show two rows, +4111 and +4119. The single row proves that the side was
    // filled from the cache.
    EXPECT_EQ(Numbers(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX)), std::vector<std::string>{"+4111"});
}

TEST_F(SmsManageTest, AVoiceMailNoticeWithCountThreeIsOneRowAndTellsTheMainWindow)
{
    Open();
    // The 3 is the count carried inside one notice, not a number of messages. The plain message
    // beside it shows that the two kinds are sorted into different folders.
    PutOn("nv", {"vm 3 +4121 voice", "+4122 plain"});
    OpenManager();
    CListCtrlEx& voice = m_manage->GetList(FALSE, CSmsManage::BOX_VOICE);
    ASSERT_EQ(voice.GetItemCount(), 1);
    EXPECT_EQ(voice.GetItemText(0, 4), CString(L"3 ") + Res(QVIDS_CONTENT_VOICE_MAIL));
    EXPECT_EQ(Numbers(m_manage->GetList(FALSE, CSmsManage::BOX_INBOX)), std::vector<std::string>{"+4122"});
    // The main window gets one message for the one notice, and its wParam carries the notice's
    // count of 3, not the row count of 1.
    const auto counts = m_main.Of(WM_VOICEMAIL_COUNT);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].wParam, 3u);
}

TEST_F(SmsManageTest, UnreadReportsStayAboveTheReadOnesAfterStoreChanges)
{
    Open();
    Receive({"report +4251 r1", "report +4252 r2", "report +4253 u1", "report +4254 u2"});
    Sql("UPDATE DB_SMS SET read = 'Y' WHERE number IN ('+4251', '+4252')");
    // The read marks were written by plain SQL, so the database is opened anew before the manager
    // reads it.
    ReopenDB();
    OpenManager();
    Choose(CSmsManage::IDC_MANAGE_LEFT_BOX, QVIDS_SMS_REPORT_BOX);
    // Pass 0 checks the rows as first filled from the database, pass 1 the same folder after it
    // has come back from the cache.
    for (int pass = 0; pass < 2; ++pass) {
        CListCtrlEx& reports = m_manage->GetList(TRUE, CSmsManage::BOX_REPORT);
        ASSERT_EQ(reports.GetItemCount(), 4);
        std::vector<std::string> top;
        std::vector<std::string> bottom;
        // Rows 0 and 1 go to the top half, rows 2 and 3 to the bottom. Each half is sorted
        // afterwards, since only the border between unread and read is fixed, not the order within
        // a half.
        for (int row = 0; row < 4; ++row)
            (row < 2 ? top : bottom).push_back(reports.GetItemText(row, 2).Utf8());
        std::sort(top.begin(), top.end());
        std::sort(bottom.begin(), bottom.end());
        EXPECT_EQ(top, (std::vector<std::string>{"+4253", "+4254"})) << "pass " << pass;
        EXPECT_EQ(bottom, (std::vector<std::string>{"+4251", "+4252"})) << "pass " << pass;
        // Another store and back: the rows come again from the cache in the same order.
        Choose(CSmsManage::IDC_MANAGE_LEFT_STORE, QVIDS_SMS_MANAGER_TYPE_SIM);
        Choose(CSmsManage::IDC_MANAGE_LEFT_STORE, QVIDS_SMS_MANAGER_TYPE_PC);
    }
}

TEST_F(SmsManageTest, AMessageReadOnThePageTurnsReadInTheManagerAndKeepsItsTexts)
{
    Open();
    Receive({"+4241 unread one"});
    OpenManager();
    CListCtrlEx& inbox = m_manage->GetList(TRUE, CSmsManage::BOX_INBOX);
    ASSERT_EQ(inbox.GetItemCount(), 1);
    // Reads the image of column 1 in row 0, the row coming from the zeroed item. A failed read
    // gives -1, which differs from both images and so cannot pass for a state.
    auto nameImage = [&inbox] {
        LVITEM item{};
        item.mask = LVIF_IMAGE;
        item.iSubItem = 1;
        return inbox.GetItem(&item) ? item.iImage : -1;
    };
    ASSERT_EQ(nameImage(), CSMSList::IMG_UNREAD);
    ASSERT_TRUE(m_page->GetList().MarkRowRead(DB_BOX_INBOX, 0));
    // The change is made on the page's list and reaches the manager by way of messages, so it has
    // to be waited for. The texts are compared afterwards because an update of the row could also
    // have emptied them.
    ASSERT_TRUE(PumpUntil([&] { return nameImage() == CSMSList::IMG_READ; }, 5000));
    EXPECT_EQ(inbox.GetItemText(0, 2), CString(L"+4241"));
    EXPECT_EQ(inbox.GetItemText(0, 4), CString(L"unread one"));
}

TEST_F(SmsManageTest, DraftsOnBothSidesDisableTheTransferButtons)
{
    Open();
    OpenManager();
    for (int id : {CSmsManage::IDC_MANAGE_TO_RIGHT, CSmsManage::IDC_MANAGE_TO_LEFT, CSmsManage::IDC_MANAGE_COPY,
                   CSmsManage::IDC_MANAGE_MOVE})
        EXPECT_TRUE(::IsWindowEnabled(Item(id)));
    Choose(CSmsManage::IDC_MANAGE_LEFT_BOX, QVIDS_BUF_BOX);
    EXPECT_FALSE(::IsWindowEnabled(Item(CSmsManage::IDC_MANAGE_TO_RIGHT))) << "different folders";
    Choose(CSmsManage::IDC_MANAGE_RIGHT_BOX, QVIDS_BUF_BOX);
    // Both sides show the same folder now, so a difference of folders can no longer be the cause:
    // the buttons are off because the folder is the drafts.
    for (int id : {CSmsManage::IDC_MANAGE_TO_RIGHT, CSmsManage::IDC_MANAGE_TO_LEFT, CSmsManage::IDC_MANAGE_COPY,
                   CSmsManage::IDC_MANAGE_MOVE})
        EXPECT_FALSE(::IsWindowEnabled(Item(id)));
}

TEST_F(SmsManageTest, AMoveOfFourPcMessagesToTheSimLeavesTheLockedOne)
{
    Open();
    Receive({"+4131 a", "+4132 b", "+4133 c", "+4134 locked"});
    SetLock("+4134");
    OpenManager();
    Choose(CSmsManage::IDC_MANAGE_RIGHT_STORE, QVIDS_SMS_MANAGER_TYPE_SIM);
    SelectAll(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX));
    // Queued before the transfer, because the box comes up while Transfer is still waiting for the
    // dialog. One box is expected for the one locked message among the four.
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_PROMPT_MOVELOCK));
    Transfer(true, true);
    // An expected box that did not come up would still be pending, so zero proves that it was
    // shown.
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(DeviceNumbers(RZ_STORE_SIM), (std::vector<std::string>{"+4131", "+4132", "+4133"}));
    EXPECT_EQ(Inbox(), 1);
    EXPECT_EQ(Trash(), 0) << "deleted for good, not moved to the trash";
    EXPECT_EQ(Numbers(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX)), std::vector<std::string>{"+4134"});
    EXPECT_EQ(Numbers(m_manage->GetList(FALSE, CSmsManage::BOX_INBOX)),
              (std::vector<std::string>{"+4131", "+4132", "+4133"}));
    // The cache of the target store grows with the transfer: three messages written, three
    // records, matching the three rows on the right.
    EXPECT_EQ(m_manage->GetCacheSize(CSmsManage::SMS_STORE_SIM), 3u);
}

TEST_F(SmsManageTest, ACopiedLockedMessageIsUnlockedInTheModemMemory)
{
    Open();
    Receive({"+4141 keep me"});
    SetLock("+4141");
    OpenManager();
    SelectAll(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX));
    Transfer(false, true);
    const auto nv = Device(RZ_STORE_NV);
    ASSERT_EQ(nv.size(), 1u);
    ASSERT_EQ(m_manage->GetList(FALSE, CSmsManage::BOX_INBOX).GetItemCount(), 1);
    // A row's item data is the key of its record in the cache of the store shown, so it has to be
    // looked up together with that store.
    const long key = static_cast<long>(m_manage->GetList(FALSE, CSmsManage::BOX_INBOX).GetItemData(0));
    const CSMSRecord* cached = m_manage->FindCached(CSmsManage::SMS_STORE_NV, key);
    ASSERT_NE(cached, nullptr);
    // The PC message was locked with 'Y' before the copy; the record made for the modem memory
    // does not take that over.
    EXPECT_EQ(cached->GetLock(), L'N');
    EXPECT_EQ(Inbox(), 1) << "a copy leaves the PC message";
}

TEST_F(SmsManageTest, ACopyToAFullPcInboxStopsAtTheFirstMessage)
{
    Open();
    FillInbox(1000, 'Y', 'N');
    PutOn("nv", {"+4151 one", "+4152 two"});
    OpenManager();
    SelectAll(m_manage->GetList(FALSE, CSmsManage::BOX_INBOX));
    // Two messages are selected but one box is expected: the transfer ends at the first refusal
    // and does not ask again for the second.
    ExpectMessageBox(IDOK, Res(QVIDS_ERRO_PC_SMS_FULL));
    Transfer(false, false);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(Inbox(), 1000);
    EXPECT_EQ(DeviceNumbers(RZ_STORE_NV).size(), 2u);
}

TEST_F(SmsManageTest, ACopyToAFullSimKeepsTheMessagesWrittenBefore)
{
    Open();
    Receive({"+4161 one", "+4162 two", "+4163 three"});
    // With room for two of the three messages, the first two are written and the third brings the
    // box. What was written stays, so device and list both end at 2.
    ASSERT_EQ(Command("sms store sim capacity 2").rfind("OK", 0), 0u);
    OpenManager();
    Choose(CSmsManage::IDC_MANAGE_RIGHT_STORE, QVIDS_SMS_MANAGER_TYPE_SIM);
    SelectAll(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX));
    ExpectMessageBox(IDOK, Res(QVIDS_PROMPT_SIM_SMS_FULL));
    Transfer(false, true);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(DeviceNumbers(RZ_STORE_SIM).size(), 2u);
    EXPECT_EQ(m_manage->GetList(FALSE, CSmsManage::BOX_INBOX).GetItemCount(), 2);
}

TEST_F(SmsManageTest, AMessageWithoutANumberIsNotWrittenToTheSim)
{
    Open();
    Receive({"+4171 numbered"});
    // The number becomes the single character with code 1, not an empty string. The manager has to
    // take this for a missing number as well.
    Sql("UPDATE DB_SMS SET number = char(1) WHERE number = '+4171'");
    ReopenDB();
    OpenManager();
    Choose(CSmsManage::IDC_MANAGE_RIGHT_STORE, QVIDS_SMS_MANAGER_TYPE_SIM);
    SelectAll(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX));
    ExpectMessageBox(IDOK, Res(QVIDS_ERRO_NO_NUMBER));
    Transfer(true, true);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_TRUE(DeviceNumbers(RZ_STORE_SIM).empty());
    EXPECT_EQ(Inbox(), 1) << "a Move that could not write keeps the source";
}

TEST_F(SmsManageTest, AMoveOfTwoSimMessagesToThePcGivesThemPcIds)
{
    Open();
    PutOn("sim", {"+4181 first", "+4182 second"});
    OpenManager();
    // The left side must change to the SIM first. As long as it shows the PC, the right side does
    // not offer the PC and the next choice would fail.
    Choose(CSmsManage::IDC_MANAGE_LEFT_STORE, QVIDS_SMS_MANAGER_TYPE_SIM);
    Choose(CSmsManage::IDC_MANAGE_RIGHT_STORE, QVIDS_SMS_MANAGER_TYPE_PC);
    ASSERT_EQ(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX).GetItemCount(), 2);
    SelectAll(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX));
    Transfer(true, true);
    EXPECT_TRUE(DeviceNumbers(RZ_STORE_SIM).empty());
    EXPECT_EQ(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX).GetItemCount(), 0);
    CListCtrlEx& pc = m_manage->GetList(FALSE, CSmsManage::BOX_INBOX);
    EXPECT_EQ(Numbers(pc), (std::vector<std::string>{"+4181", "+4182"})) << "rows through the data set";
    EXPECT_EQ(Inbox(), 2);
    for (int row = 0; row < pc.GetItemCount(); ++row) {
        // The keys of the new rows must be ids from the PC's range of 1 to 5000 that lead to a
        // record in the PC cache. Otherwise later work on such a row would miss its message.
        const long id = static_cast<long>(pc.GetItemData(row));
        EXPECT_GE(id, 1);
        EXPECT_LE(id, 5000);
        EXPECT_NE(m_manage->FindCached(CSmsManage::SMS_STORE_PC, id), nullptr);
    }
    EXPECT_EQ(m_page->GetList().m_listInbox.GetItemCount(), 2);
}

TEST_F(SmsManageTest, AFullUcs2PartIsWrittenBackWithoutItsHead)
{
    Open();
    // One received part of a long message: 115 characters fill a device record's 230 bytes.
    std::string text;
    // Two bytes here in UTF-8 and also two in UCS-2, 00 E9, so 115 of them make exactly 230 bytes.
    for (int i = 0; i < 115; ++i)
        text += "\xC3\xA9";   // é
    Receive({"ucs2 part 1/2 +4191 " + text});
    ASSERT_EQ(Inbox(), 1);
    OpenManager();
    ASSERT_EQ(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX).GetItemCount(), 1);
    // The PC shows the part with a head of 6 characters. Written back with it, the text would have
    // 121 characters or 242 bytes and no longer fit into the 230 of a record.
    EXPECT_EQ(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX).GetItemText(0, 4).Left(6), CString(L"(1/2) "));
    SelectAll(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX));
    Transfer(false, true);
    const auto nv = Device(RZ_STORE_NV);
    ASSERT_EQ(nv.size(), 1u);
    const SSmsMsgType& m = nv[0].second;
    EXPECT_EQ(m.byCoding, 1);
    EXPECT_EQ(m.dwDataLen, 230u);
    // The high byte comes first, so the first character is 00 E9. Had the head been written, the
    // second byte would be 28, the opening bracket.
    EXPECT_EQ(m.abyData[0], 0x00);
    EXPECT_EQ(m.abyData[1], 0xE9) << "the text itself, not the head";
}

TEST_F(SmsManageTest, AMoveWhosePcDeleteIsRefusedSaysTheMessageIsInBothStores)
{
    Open();
    Receive({"+4231 stays", "+4232 not reached"});
    // The trigger makes each DELETE on the table fail while writing to the modem still works, so
    // the move breaks between its two steps.
    Sql("CREATE TRIGGER keep BEFORE DELETE ON DB_SMS BEGIN SELECT RAISE(ABORT, 'kept'); END");
    OpenManager();
    SelectAll(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX));
    // The folder lists say why, the manager what it means.
    ExpectMessageBox(IDOK, Res(QVIDS_ERRO_DB));
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_MOVE_NOT_DELETED));
    Transfer(true, true);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(DeviceNumbers(RZ_STORE_NV).size(), 1u) << "the transfer stops at the first failure";
    // Both messages are still on the PC, and the first is on the modem too, which is what the
    // second box tells the user.
    EXPECT_EQ(Inbox(), 2);
}

TEST_F(SmsManageTest, AMessageTooLongForADeviceRecordIsRefusedNotCut)
{
    Open();
    Receive({"+4241 short"});
    // A PC message longer than one device record holds.
    Sql("UPDATE DB_SMS SET content = printf('%.300c', 'x'), codeType = 'U' WHERE number = '+4241'");
    ReopenDB();
    OpenManager();
    SelectAll(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX));
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_TOO_LONG_FOR_STORE));
    Transfer(true, true);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_TRUE(DeviceNumbers(RZ_STORE_NV).empty());
    EXPECT_EQ(Inbox(), 1) << "a Move keeps the source";
}

TEST_F(SmsManageTest, AnEvictionWhileThePcIsNotShownReachesThePcCache)
{
    Open();
    FillInbox(1000, 'Y', 'N');
    OpenManager();
    // Takes the PC off the screen, so from here on its messages live in the manager only as cached
    // records.
    Choose(CSmsManage::IDC_MANAGE_LEFT_STORE, QVIDS_SMS_MANAGER_TYPE_SIM);
    const long oldest = 1;
    ASSERT_NE(m_manage->FindCached(CSmsManage::SMS_STORE_PC, oldest), nullptr);
    // A new message moves the oldest to the trash; its id may come back for another.
    Receive({"+4199 newest"});
    Pump(50);
    EXPECT_EQ(m_manage->FindCached(CSmsManage::SMS_STORE_PC, oldest), nullptr);
    Choose(CSmsManage::IDC_MANAGE_LEFT_STORE, QVIDS_SMS_MANAGER_TYPE_PC);
    CListCtrlEx& pc = m_manage->GetList(TRUE, CSmsManage::BOX_INBOX);
    // One message left and one came, 1000 - 1 + 1, so the count alone would not show the exchange.
    // The search for +4199 does; it relies on Numbers giving a sorted list.
    EXPECT_EQ(pc.GetItemCount(), 1000);
    const std::vector<std::string> numbers = Numbers(pc);
    EXPECT_TRUE(std::binary_search(numbers.begin(), numbers.end(), "+4199"));
}

TEST_F(SmsManageTest, ATransferThatCannotStartGivesTheDialogBack)
{
    Open();
    Receive({"+4201 a"});
    OpenManager();
    SelectAll(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX));
    // Put in only after the manager has been filled, so that the transfer is what meets the
    // failing start.
    SetSmsJobThreadStarter(&StartNothing);
    ExpectMessageBox(IDOK, Res(QVIDS_SMS_JOB_NOT_STARTED));
    Transfer(true, true);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    // A transfer that never ran has no end to clean up after it, so the failed start itself must
    // enable the window again and take the progress away.
    EXPECT_TRUE(m_manage->IsWindowEnabled());
    EXPECT_FALSE(m_manage->HasProgress());
    EXPECT_EQ(Inbox(), 1);
}

TEST_F(SmsManageTest, AReadFailureClearsTheSideAndTheStoreIsReadAgainLater)
{
    Open();
    PutOn("sim", {"+4211 a", "+4212 b", "+4213 c", "+4214 d", "+4215 e"});
    OpenManager();
    // The third read fails, so two of the five records have already been read. The test is about
    // those two: they must not stay as rows or cached records.
    ASSERT_EQ(Command("fail SMSReadMsgEx call 3 10504").rfind("OK", 0), 0u);
    ExpectMessageBox(IDOK, Res(QVIDS_READ_SIM_ERROR));
    Choose(CSmsManage::IDC_MANAGE_LEFT_STORE, QVIDS_SMS_MANAGER_TYPE_SIM);
    EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0);
    EXPECT_EQ(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX).GetItemCount(), 0) << "no row without its record";
    EXPECT_EQ(m_manage->GetCacheSize(CSmsManage::SMS_STORE_SIM), 0u);
    // Choosing the PC and then the SIM again makes the manager fill the side anew. As the failed
    // store left nothing in the cache, it is read from the device, this time with all five.
    Choose(CSmsManage::IDC_MANAGE_LEFT_STORE, QVIDS_SMS_MANAGER_TYPE_PC);
    Choose(CSmsManage::IDC_MANAGE_LEFT_STORE, QVIDS_SMS_MANAGER_TYPE_SIM);
    EXPECT_EQ(m_manage->GetList(TRUE, CSmsManage::BOX_INBOX).GetItemCount(), 5);
    EXPECT_EQ(DeviceNumbers(RZ_STORE_SIM).size(), 5u);
}

TEST_F(SmsManageTest, TheManagerStopsWatchingTheDataSetWhenItCloses)
{
    Open();
    OpenManager();
    // Kept beforehand, because the window object no longer has its handle once it is destroyed.
    const HWND closed = m_manage->GetSafeHwnd();
    m_manage->DestroyWindow();
    m_manage.reset();
    // The data set tells its watchers of this message. A manager still registered there would be
    // called after its object is gone.
    Receive({"+4221 after"});
    Pump(50);
    EXPECT_FALSE(::IsWindow(closed));
    EXPECT_EQ(Inbox(), 1);
}

}  // namespace
}  // namespace smspage
