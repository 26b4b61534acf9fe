// Message and phonebook stores: capacities, full errors, shared indexes.
#include "HostLib.h"

using namespace hosttest;

namespace {

// Fills many fields with nonzero values, among them one byte in the reserved area, so that a byte
// comparison after reading back notices a field that was dropped.
SSmsMsgType Message(const char* number, const char* text) {
    SSmsMsgType m{};
    m.byStatus = 3;
    m.byDirection = 1;
    std::strcpy(m.szNumber, number);
    m.byCoding = 3;
    m.dwDataLen = static_cast<uint32_t>(std::strlen(text));
    std::memcpy(m.abyData, text, m.dwDataLen);
    m.byPriority = 2;
    m.abyReserved[45] = 0x5A;
    return m;
}

SPbItemType Entry(const char* name, const char* number) {
    SPbItemType p{};
    p.dwNameLen = static_cast<uint32_t>(std::strlen(name));
    std::memcpy(p.abyName, name, p.dwNameLen);
    p.byCoding = 3;
    std::strcpy(p.szNumber, number);
    return p;
}

// The capacities are tiny so that a test can fill a store with two or three calls, and they differ
// between SIM and modem messages so that a mix-up of the two shows.
class HostApiStores : public ::testing::Test {
protected:
    void SetUp() override {
        lib.Load();
        lib.Advance(2000);
    }
    HostLib lib{"[SIM]\nSmsCapacity = 2\nPbCapacity = 2\n[Modem]\nSmsCapacity = 3\n"};
};

TEST_F(HostApiStores, SavesFillEachStoreUpToItsCapacity) {
    uint32_t err = 0, total = 0, used = 0;
    std::vector<uint32_t> indexes;
    for (unsigned char store : {RZ_STORE_SIM, RZ_STORE_NV}) {
        // Must match the fixture's settings: two messages on the SIM, three in the modem.
        uint32_t capacity = store == RZ_STORE_SIM ? 2 : 3;
        for (uint32_t i = 0; i < capacity; ++i) {
            uint32_t index = 0;
            SSmsMsgType m = Message("5550100", "hello");
            ASSERT_TRUE(lib.x.SMSSaveMsgEx(store, &m, &index, &err)) << err;
            indexes.push_back(index);
        }
        uint32_t index = 0;
        SSmsMsgType m = Message("5550100", "one too many");
        EXPECT_FALSE(lib.x.SMSSaveMsgEx(store, &m, &index, &err));
        EXPECT_EQ(err, uint32_t(RZ_ERR_SMS_STORE_FULL));
        // The refused save must not be counted: used stays equal to the capacity.
        ASSERT_TRUE(lib.x.SMSGetMemInfo(store, 0, &total, &used, &err));
        EXPECT_EQ(total, capacity);
        EXPECT_EQ(used, capacity);
    }
    // std::unique drops only neighbouring duplicates, so the list is sorted first. It returns the
    // end only if all five indexes differ.
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(std::unique(indexes.begin(), indexes.end()), indexes.end()) << "indexes shared across stores";
    // Read and delete take no store: the index alone finds the message.
    SSmsMsgType back{};
    SSmsMsgType expected = Message("5550100", "hello");
    ASSERT_TRUE(lib.x.SMSReadMsgEx(indexes.back(), &back, &err));
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
    // Front is the smallest index and back the largest, so the deleted message is not the one just
    // read.
    ASSERT_TRUE(lib.x.SMSDeleteMsg(indexes.front(), &err));
    EXPECT_FALSE(lib.x.SMSReadMsgEx(indexes.front(), &back, &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_SMS_NOT_FOUND));
}

// The SIM store holds two messages, so the third arrival is refused and reported as memory full
// with payload 0 for the SIM. The modem store announces its arrival with the extended event, which
// carries a struct.
TEST_F(HostApiStores, AnArrivalInAFullStoreReportsTheStore) {
    Recorder sms;
    lib.x.SMSRegisterObserver(&sms, 1);
    uint32_t index = 0;
    ASSERT_TRUE(lib.x.VMIncomingSms(RZ_STORE_SIM, "5550101", "first", &index));
    ASSERT_TRUE(lib.x.VMIncomingSms(RZ_STORE_SIM, "5550101", "second", &index));
    EXPECT_FALSE(lib.x.VMIncomingSms(RZ_STORE_SIM, "5550101", "third", &index));
    // Six UTF-8 bytes make two characters, kept as two 16-bit units: hence the data length of 4
    // below.
    ASSERT_TRUE(lib.x.VMIncomingSms(RZ_STORE_NV, "5550102", "\xe4\xbd\xa0\xe5\xa5\xbd", &index));
    lib.Settle();
    auto events = sms.Take();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].id, RZ_WMS_EVENT_MSG_ARRIVED);
    EXPECT_EQ(events[2].id, RZ_WMS_EVENT_MEM_FULL);
    EXPECT_EQ(events[2].As<uint32_t>(), 0u);
    EXPECT_EQ(events[3].id, RZ_WMS_EVENT_MSG_ARRIVED_EX);
    // Checked before the payload is read as a struct of this size.
    ASSERT_EQ(events[3].data.size(), sizeof(SSmsArrivedType));
    auto arrived = events[3].As<SSmsArrivedType>();
    EXPECT_EQ(V(arrived.dwIndex), index);
    uint32_t err = 0;
    unsigned char tag = 0;
    ASSERT_TRUE(lib.x.SMSGetTag(index, &tag, &err));
    EXPECT_EQ(tag, 2);  // unread
    SSmsMsgType m{};
    ASSERT_TRUE(lib.x.SMSReadMsgEx(index, &m, &err));
    EXPECT_EQ(V(m.byCoding), 1);
    ASSERT_EQ(V(m.dwDataLen), 4u);
    EXPECT_EQ(m.abyData[0], 0x4F);  // big-endian U+4F60
    EXPECT_EQ(m.abyData[1], 0x60);
    // The modem already holds one of its three messages, so two of these fit and the last one
    // raises the full event.
    for (int i = 0; i < 3; ++i) lib.x.VMIncomingSms(RZ_STORE_NV, "5550102", "x", &index);
    lib.Settle();
    EXPECT_EQ(sms.Take().back().As<uint32_t>(), 2u);  // modem memory full
    lib.x.SMSUnRegisterObserver(&sms, 1);
}

TEST_F(HostApiStores, PhonebookRefusesWhatTheCardCannotHold) {
    struct Case {
        const char* name;
        const char* number;
        uint32_t err;
    };
    // Each row breaks one rule: no number, a space in it, 21 digits, and a name of 17 characters
    // against a limit of 14.
    const Case cases[] = {
        {"Ann", "", RZ_ERR_INVALID_NUMBER},
        {"Ann", "555 0100", RZ_ERR_INVALID_NUMBER},
        {"Ann", "123456789012345678901", RZ_ERR_NUMBER_TOO_LONG},
        {"A name of fifteen", "5550100", RZ_ERR_PB_NAME_TOO_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        uint32_t err = 0, index = 0;
        SPbItemType p = Entry(c.name, c.number);
        EXPECT_FALSE(lib.x.PBInsertItem(RZ_STORE_SIM, &index, &p, &err));
        EXPECT_EQ(err, c.err);
    }
    uint32_t err = 0, index = 0;
    // The refused entries must have taken no room: two inserts still fit into a book of two. The
    // name has exactly 14 characters, the longest allowed.
    for (const char* n : {"5550100", "+8613800000000"}) {
        SPbItemType p = Entry("Fourteen chars", n);
        ASSERT_TRUE(lib.x.PBInsertItem(RZ_STORE_SIM, &index, &p, &err)) << err;
    }
    SPbItemType p = Entry("Bob", "5550102");
    EXPECT_FALSE(lib.x.PBInsertItem(RZ_STORE_SIM, &index, &p, &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_PB_FULL));
    uint32_t capacity = 0, used = 0, nameMax = 0;
    ASSERT_TRUE(lib.x.PBGetAbility(&capacity, &used, &nameMax, &err));
    EXPECT_EQ(capacity, 2u);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(nameMax, 14u);
    ASSERT_TRUE(lib.x.PBInsertItem(RZ_STORE_NV, &index, &p, &err));  // the modem's book has room
    // Modem entries are numbered from above 10000, which keeps them apart from the SIM's.
    EXPECT_GT(index, 10000u);
}

// A list handed out stays counted as open until it is released. That holds for the empty phonebook
// list too, which is why two are open here.
TEST_F(HostApiStores, ListsBelongToTheLibraryUntilReleased) {
    uint32_t err = 0, index = 0, open = 9;
    SSmsMsgType m = Message("5550100", "hi");
    lib.x.SMSSaveMsgEx(RZ_STORE_NV, &m, &index, &err);
    SSmsListType list{};
    ASSERT_TRUE(lib.x.SMSGetMsgList(RZ_STORE_NV, &list, &err));
    ASSERT_EQ(V(list.dwCount), 1u);
    EXPECT_EQ(list.pdwIndex[0], index);
    SPbItemListType pbList{};
    ASSERT_TRUE(lib.x.PBGetItemList(&pbList, &err));
    EXPECT_EQ(V(pbList.dwCount), 0u);
    lib.x.VMGetOpenLists(&open);
    EXPECT_EQ(open, 2u);
    // Copied before the release so that it keeps the list's pointer as it was. Releasing through
    // it must fail, as the library no longer knows the list.
    SSmsListType copy = list;
    EXPECT_TRUE(lib.x.SMSReleaseMsgList(&list, &err));
    EXPECT_FALSE(lib.x.SMSReleaseMsgList(&copy, &err));  // released twice
    EXPECT_TRUE(lib.x.PBReleaseItemList(&pbList, &err));
    lib.x.VMGetOpenLists(&open);
    EXPECT_EQ(open, 0u);
}

TEST_F(HostApiStores, AFailingStoreFailsTheNextCallsThenRecovers) {
    uint32_t err = 0, index = 0;
    SSmsMsgType m = Message("5550100", "hi");
    ASSERT_TRUE(lib.x.SMSSaveMsgEx(RZ_STORE_SIM, &m, &index, &err));
    // The two failures are used up by the two reads in the loop, and the third read finds the
    // message intact.
    EXPECT_EQ(lib.Command("store sim fail 2 10000"), "OK");
    SSmsMsgType back{};
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(lib.x.SMSReadMsgEx(index, &back, &err));
        EXPECT_EQ(err, uint32_t(RZ_ERR_DEVICE_BUSY));
    }
    EXPECT_TRUE(lib.x.SMSReadMsgEx(index, &back, &err));
    ASSERT_TRUE(lib.x.VMSetBusy(1));
    EXPECT_FALSE(lib.x.SMSGetNvMsgList(nullptr, &err));  // argument check comes first
    EXPECT_EQ(err, uint32_t(RZ_ERR_INVALID_PARAM));
    SPbItemType p{};
    // The phonebook is empty, yet the error is busy: that check comes before the lookup.
    EXPECT_FALSE(lib.x.PBReadItem(1, &p, &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_DEVICE_BUSY));
}

TEST_F(HostApiStores, SettingsKeepTheServiceCentreWhenWrittenEmpty) {
    uint32_t err = 0;
    SSmsConfigType c{};
    ASSERT_TRUE(lib.x.SMSGetWMSConfigurationEx(&c, &err));
    EXPECT_STREQ(c.szSCNum, "+10000000000");
    // szSCNum stays empty here, which must leave the stored service centre number as it is.
    SSmsConfigType set{};
    set.byStatusReport = 1;
    set.byFlag = 1;
    set.dwClass = 3;
    set.dwPrivacy = 2;
    set.dwValidity = 43200;
    ASSERT_TRUE(lib.x.SMSSetWMSConfigurationEx(&set, &err));
    ASSERT_TRUE(lib.x.SMSGetWMSConfigurationEx(&c, &err));
    // Read as raw bytes to pin the layout callers see: the class value 3 comes back at offset 2
    // and the privacy value 2 at offset 6.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&c)[2], 3);  // priority byte
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&c)[6], 2);  // privacy byte
    EXPECT_STREQ(c.szSCNum, "+10000000000");
}

}  // namespace

namespace {

// Zeroes the whole struct first, then copies without a bounds check, so number and text must fit
// their arrays.
SSmsSendType Part(const char* number, const char* text) {
    SSmsSendType s{};
    std::strcpy(s.szNumber, number);
    s.byCoding = 3;
    s.dwDataLen = static_cast<uint32_t>(std::strlen(text));
    std::memcpy(s.abyData, text, s.dwDataLen);
    return s;
}

// A successful return only means that the part was accepted. The outcome comes later as an event,
// in the order of sending.
TEST_F(HostApiStores, SendingAcceptsAPartAndReportsItsResultLater) {
    Recorder sms;
    lib.x.SMSRegisterObserver(&sms, 1);
    uint32_t err = 0;
    SSmsSendType part = Part("5550100", "hello");
    ASSERT_TRUE(lib.x.SMSSendMsg(&part, &err));
    // 65553 is 0x10011, that is 0x10000 with 17 in the low bits. Results below 0x10000 mean
    // success.
    EXPECT_EQ(lib.Command("sms result 65553"), "OK");  // the next one fails with cause 17
    ASSERT_TRUE(lib.x.SMSSendMsg(&part, &err));
    lib.Settle();
    EXPECT_TRUE(sms.Take().empty());  // the network has not answered yet
    // Settling alone brings no result; the simulated time has to move on.
    lib.Advance(2000);
    auto events = sms.Take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, RZ_WMS_EVENT_SEND_RESULT);
    EXPECT_LT(events[0].As<uint32_t>(), 0x10000u);
    EXPECT_EQ(events[1].As<uint32_t>(), 0x10000u | 17);

    struct Case {
        const char* number;
        const char* command;  // run first, or nullptr
        uint32_t err;
    };
    // The order matters, because the effects of the commands add up. The scripted failure is used
    // up by its own row, but the lost signal lasts, and the last row shows that a radio switched
    // off is reported ahead of it.
    const Case cases[] = {
        {"", nullptr, RZ_ERR_INVALID_NUMBER},
        {"55501OO", nullptr, RZ_ERR_INVALID_NUMBER},
        {"123456789012345678901", nullptr, RZ_ERR_NUMBER_TOO_LONG},
        {"5550100", "fail SMSSendMsg 1 10003", RZ_ERR_SMS_SEND_TIMEOUT},
        {"5550100", "signal lost", RZ_ERR_SMS_SEND_FAILED},
        {"5550100", "radio off", RZ_ERR_NO_CARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        if (c.command) {
            EXPECT_EQ(lib.Command(c.command), "OK");
        }
        SSmsSendType bad = Part(c.number, "x");
        EXPECT_FALSE(lib.x.SMSSendMsg(&bad, &err));
        EXPECT_EQ(err, c.err);
    }
    lib.x.SMSUnRegisterObserver(&sms, 1);
}

}  // namespace
