// The virtual modem's message side as the control commands drive it: every
// kind of entry, lists and their release, scripted failures, a flooding
// network, send results and the settings record.
#include "HostLib.h"

#include <algorithm>

using namespace hosttest;

namespace {

// Feeds messages into a library's two stores by text command and reads them back through the SMS
// exports, comparing fields, event ids and store counts. A command's reply carries the indexes of
// the new entries; Indexes parses them and Read fetches the record. EventIds settles first and
// then empties the recorder, so each check covers just the events since the last one. The stores
// are kept small, 3 entries on the SIM and 4 in NV, so that a few messages fill them.
class HostApiMessages : public ::testing::Test {
protected:
    void SetUp() override {
        lib.Load();
        lib.Advance(2000);
        lib.x.SMSRegisterObserver(&sms, 1);
    }
    void TearDown() override { lib.x.SMSUnRegisterObserver(&sms, 1); }

    // A failed read is reported but does not stop the test; the caller then gets the record as the
    // call left it, zeroed beforehand.
    SSmsMsgType Read(uint32_t index) {
        SSmsMsgType m{};
        uint32_t err = 0;
        EXPECT_TRUE(lib.x.SMSReadMsgEx(index, &m, &err)) << err;
        return m;
    }
    // "OK 3,4" -> {3, 4}
    static std::vector<uint32_t> Indexes(const std::string& reply) {
        // A reply that does not begin with "OK " gives an empty list, which callers notice by size
        // or through at(0). For "3,4" the first round finds the comma at 1, stores 3 and moves to
        // 2; the second finds no comma, stores 4 and sets the position to the end.
        std::vector<uint32_t> out;
        if (reply.rfind("OK ", 0) != 0) return out;
        std::string rest = reply.substr(3);
        for (size_t at = 0; at < rest.size();) {
            size_t comma = rest.find(',', at);
            out.push_back(static_cast<uint32_t>(std::stoul(rest.substr(at, comma - at))));
            at = comma == std::string::npos ? rest.size() : comma + 1;
        }
        return out;
    }
    std::vector<uint32_t> EventIds() {
        lib.Settle();
        std::vector<uint32_t> ids;
        for (auto& e : sms.Take()) ids.push_back(e.id);
        return ids;
    }
    // Counts the message lists handed out and not yet released, which lets a test notice a leak.
    uint32_t OpenLists() {
        uint32_t n = 0;
        lib.x.VMGetOpenLists(&n);
        return n;
    }

    HostLib lib{"[SIM]\nSmsCapacity = 3\n[Modem]\nSmsCapacity = 4\n"};
    Recorder sms;
};

TEST_F(HostApiMessages, EveryKindOfEntryArrivesWithItsFields) {
    struct Case {
        const char* command;
        uint8_t type, status, coding, direction, total, index;
        std::vector<uint8_t> data;
    };
    // The coding number follows the word in the command: gsm 0, ucs2 1, 8bit 2, ansi 3. With no
    // such word, "Hi" is stored as 3, but an accented letter switches the entry to 1 with two
    // bytes per character, high byte first. In the gsm row five characters become six bytes,
    // because '{' needs the escape byte 27 before 0x28.
    const Case cases[] = {
        {"sms in nv 5550100 Hi", 0, 2, 3, 0, 0, 0, {'H', 'i'}},
        {"sms in nv gsm 5550100 a@$_{", 0, 2, 0, 0, 0, 0, {'a', 0x00, 0x02, 0x11, 27, 0x28}},
        {"sms in nv ucs2 5550100 Hi", 0, 2, 1, 0, 0, 0, {0, 'H', 0, 'i'}},
        {"sms in nv 8bit 5550100 \xC3\xA9", 0, 2, 2, 0, 0, 0, {0xE9}},
        {"sms in nv ansi 5550100 \xC3\xA9", 0, 2, 3, 0, 0, 0, {0xC3, 0xA9}},
        {"sms in nv 5550100 \xC3\xA9", 0, 2, 1, 0, 0, 0, {0x00, 0xE9}},
        {"sms in nv report 5550100 Delivered", 1, 2, 3, 0, 0, 0, {'D', 'e', 'l', 'i', 'v', 'e', 'r', 'e', 'd'}},
        {"sms in nv report read 5550100 x", 1, 0, 3, 0, 0, 0, {'x'}},
        {"sms in nv read 5550100 x", 0, 1, 3, 0, 0, 0, {'x'}},
        {"sms in nv readreport 5550100 x", 0, 2, 3, 2, 0, 0, {'x'}},
        {"sms in nv unknown 5550100 x", 0, 2, 3, 255, 0, 0, {'x'}},
        {"sms in nv vm 3 5550100 ignored", 6, 2, 3, 0, 3, 0, {}},
        {"sms in nv vmtext 2 5550100 Call me", 7, 2, 3, 0, 2, 0, {'C', 'a', 'l', 'l', ' ', 'm', 'e'}},
        {"sms in nv type 5 5550100 x", 5, 2, 3, 0, 0, 0, {'x'}},
        {"sms in nv part 0/3 5550100 x", 0, 2, 3, 0, 3, 0, {'x'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        auto idx = Indexes(lib.Command(c.command));
        ASSERT_EQ(idx.size(), 1u);
        SSmsMsgType m = Read(idx[0]);
        EXPECT_EQ(V(m.byMsgType), c.type);
        EXPECT_EQ(V(m.byStatus), c.status);
        EXPECT_EQ(V(m.byCoding), c.coding);
        EXPECT_EQ(V(m.byDirection), c.direction);
        EXPECT_EQ(V(m.byTotalParts), c.total);
        EXPECT_EQ(V(m.byPartIndex), c.index);
        // The length field sets the end of the data, since the text may contain zero bytes and has
        // no reliable terminator.
        EXPECT_EQ(std::vector<uint8_t>(m.abyData, m.abyData + m.dwDataLen), c.data);
        EXPECT_STREQ(m.szNumber, "5550100");
        uint32_t err = 0;
        // There are fifteen rows and NV holds four entries, so each one is deleted before the next
        // arrives.
        ASSERT_TRUE(lib.x.SMSDeleteMsg(idx[0], &err));
    }
}

TEST_F(HostApiMessages, PartsTimeStampsAndClassesAreKept) {
    // The text is divided evenly over the parts: six characters in three parts give "ab", "cd" and
    // "ef", each with its own index.
    auto idx = Indexes(lib.Command("sms in sim parts 3 time 2007-04-18 09:05:00 priority 2 privacy 1 5550100 abcdef"));
    ASSERT_EQ(idx.size(), 3u);
    const char* texts[] = {"ab", "cd", "ef"};
    for (uint8_t p = 0; p < 3; ++p) {
        SSmsMsgType m = Read(idx[p]);
        EXPECT_EQ(V(m.byTotalParts), 3);
        // Part numbers start at 1 here, while the loop counts from 0.
        EXPECT_EQ(V(m.byPartIndex), p + 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m.abyData), m.dwDataLen), texts[p]);
        EXPECT_EQ(V(m.stTime.wYear), 2007);
        EXPECT_EQ(V(m.stTime.bySecond), 0);
        EXPECT_EQ(V(m.byPriority), 2);
        EXPECT_EQ(V(m.byPrivacy), 1);
    }
    // Each part is announced separately. Entries for the SIM use this event; those for NV use the
    // EX variant checked further down.
    EXPECT_EQ(EventIds(), std::vector<uint32_t>(3, RZ_WMS_EVENT_MSG_ARRIVED));

    // With "time none" the whole time stamp must be zero, so it is compared as raw bytes.
    SSmsMsgType none = Read(Indexes(lib.Command("sms in nv time none 5550100 x"))[0]);
    SSmsTimeType zero{};
    EXPECT_EQ(std::memcmp(&none.stTime, &zero, sizeof zero), 0);
    // An impossible date is stored as given, with month 13 and hour 99, and not corrected or
    // refused. This lets a client be tried with bad time stamps.
    SSmsMsgType odd = Read(Indexes(lib.Command("sms in nv time 12345-13-40 99:61:77 5550100 x"))[0]);
    EXPECT_EQ(V(odd.stTime.wYear), 12345);
    EXPECT_EQ(V(odd.stTime.byMonth), 13);
    EXPECT_EQ(V(odd.stTime.byHour), 99);
    EXPECT_EQ(EventIds(), std::vector<uint32_t>(2, RZ_WMS_EVENT_MSG_ARRIVED_EX));

    // Three parts do not fit into the SIM's one free slot: none is stored.
    EXPECT_EQ(lib.Command("sms in sim parts 3 5550100 abc"), "ERR 10508");
    // The refusal brings the full event alone, with no arrival for a part.
    EXPECT_EQ(EventIds(), std::vector<uint32_t>{RZ_WMS_EVENT_MEM_FULL});
    // held=0 shows that the refused parts were not queued for later, unlike those of a flood.
    EXPECT_EQ(lib.Command("sms store sim"), "OK used=3 capacity=3 ready=1 held=0");
}

TEST_F(HostApiMessages, IndexesAreUniqueAcrossStoresAndListsAreCounted) {
    std::vector<uint32_t> all;
    for (const char* c : {"sms in sim 1 a", "sms in sim 2 b", "sms in nv 3 c", "sms in nv 4 d"})
        all.push_back(Indexes(lib.Command(c)).at(0));
    // Sorting works on a copy, because the original order of arrival is needed for the comparison
    // with the SIM list below. Sorted duplicates would be neighbours, and std::unique would then
    // return an earlier end.
    std::vector<uint32_t> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());

    uint32_t err = 0;
    SSmsListType sim{}, nv{}, any{};
    ASSERT_TRUE(lib.x.SMSGetSimMsgList(&sim, &err));
    ASSERT_TRUE(lib.x.SMSGetNvMsgList(&nv, &err));
    ASSERT_TRUE(lib.x.SMSGetMsgList(RZ_STORE_NV, &any, &err));
    EXPECT_EQ(V(sim.dwCount), 2u);
    EXPECT_EQ(V(nv.dwCount), 2u);
    EXPECT_EQ(std::vector<uint32_t>(sim.pdwIndex, sim.pdwIndex + 2), std::vector<uint32_t>(all.begin(), all.begin() + 2));
    // NV was listed twice through two different exports, and each result counts as a list of its
    // own: one for the SIM plus two for NV.
    EXPECT_EQ(OpenLists(), 3u);
    EXPECT_EQ(lib.Command("lists"), "OK 3 open");
    ASSERT_TRUE(lib.x.SMSReleaseMsgList(&sim, &err));
    ASSERT_TRUE(lib.x.SMSReleaseMsgList(&nv, &err));
    EXPECT_FALSE(lib.x.SMSReleaseMsgList(&nv, &err)) << "a list goes back once";
    EXPECT_EQ(err, uint32_t(RZ_ERR_INVALID_PARAM));
    EXPECT_EQ(OpenLists(), 1u) << "a leak shows as an open list";
    ASSERT_TRUE(lib.x.SMSReleaseMsgList(&any, &err));
    EXPECT_EQ(OpenLists(), 0u);
}

TEST_F(HostApiMessages, ScriptedFailuresHitTheCallsTheyName) {
    uint32_t index = Indexes(lib.Command("sms in nv 5550100 x")).at(0);
    struct Case {
        const char* command;
        std::vector<bool> outcomes;  // of the next reads
    };
    // A plain count fails that many of the next reads; "call 3" fails just the third one, counted
    // from the command and not from loading, as earlier rows have already made reads. A count of 0
    // leaves the next read successful.
    const Case cases[] = {
        {"fail SMSReadMsgEx 2 10000", {false, false, true}},
        {"fail SMSReadMsgEx call 3 10000", {true, true, false, true}},
        {"fail SMSReadMsgEx call 1 4242", {false, true}},
        {"fail SMSReadMsgEx 0", {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(lib.Command(c.command), "OK");
        for (size_t i = 0; i < c.outcomes.size(); ++i) {
            SSmsMsgType m{};
            uint32_t err = 0;
            EXPECT_EQ(lib.x.SMSReadMsgEx(index, &m, &err) != 0, c.outcomes[i]) << "read " << i + 1;
            // The expected code is taken from the command's text, so a row with another code than
            // 10000 or 4242 needs a change here.
            const uint32_t expected = std::string(c.command).find("4242") != std::string::npos ? 4242u : 10000u;
            EXPECT_EQ(err, c.outcomes[i] ? 0u : expected) << "a success leaves the error word alone";
        }
    }
    // A store that is not ready refuses until it announces itself again.
    EventIds();
    ASSERT_EQ(lib.Command("sms store nv notready"), "OK");
    SSmsMsgType m{};
    uint32_t err = 0;
    // Starts at 1 so that the 0 checked below must have been written by the export.
    unsigned char ready = 1;
    EXPECT_FALSE(lib.x.SMSReadMsgEx(index, &m, &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_SMS_NOT_READY));
    ASSERT_TRUE(lib.x.SMSGetWMSStatusEx(RZ_STORE_NV, &ready, &err));
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(lib.Command("sms in nv 5550100 y"), "ERR 10505");
    ASSERT_EQ(lib.Command("sms store nv ready"), "OK");
    lib.Settle();
    auto events = sms.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, RZ_WMS_EVENT_READY_EX);
    EXPECT_EQ(events[0].As<uint32_t>(), uint32_t(RZ_STORE_NV));
    // The entry stored before the store went away is still readable under the same index.
    EXPECT_TRUE(lib.x.SMSReadMsgEx(index, &m, &err));
}

TEST_F(HostApiMessages, AFloodWaitsForRoomWhileTheStoreIsFull) {
    // Lowers the fixture's capacity of 4, so that five messages split into two stored and three
    // held.
    ASSERT_EQ(lib.Command("sms store nv capacity 2"), "OK");
    EXPECT_EQ(lib.Command("sms flood 5 nv"), "OK 2 delivered, 3 held");
    EXPECT_EQ(EventIds(), (std::vector<uint32_t>{RZ_WMS_EVENT_MSG_ARRIVED_EX, RZ_WMS_EVENT_MSG_ARRIVED_EX,
                                                 RZ_WMS_EVENT_MEM_FULL}));
    uint32_t err = 0;
    SSmsListType list{};
    ASSERT_TRUE(lib.x.SMSGetNvMsgList(&list, &err));
    // The index is copied out before the list is released, since the array belongs to the list.
    const uint32_t first = list.pdwIndex[0];
    ASSERT_TRUE(lib.x.SMSReleaseMsgList(&list, &err));
    ASSERT_TRUE(lib.x.SMSDeleteMsg(first, &err));
    // A held message comes in as the clock moves on: one of the three takes the freed slot, which
    // leaves held=2.
    lib.Advance(500);
    // One slot freed, one message in, and the store is full again.
    EXPECT_EQ(EventIds(), (std::vector<uint32_t>{RZ_WMS_EVENT_MSG_ARRIVED_EX, RZ_WMS_EVENT_MEM_FULL}));
    EXPECT_EQ(lib.Command("sms store nv"), "OK used=2 capacity=2 ready=1 held=2");
    ASSERT_EQ(lib.Command("sms store nv capacity 10"), "OK");
    // Raising the capacity lets the last two in without any clock step. With 4 of 10 slots used,
    // no full event follows.
    EXPECT_EQ(EventIds(), (std::vector<uint32_t>{RZ_WMS_EVENT_MSG_ARRIVED_EX, RZ_WMS_EVENT_MSG_ARRIVED_EX}));
    EXPECT_EQ(lib.Command("sms store nv"), "OK used=4 capacity=10 ready=1 held=0");
}

TEST_F(HostApiMessages, SendResultsComeAsScripted) {
    SSmsSendType part{};
    std::strcpy(part.szNumber, "5550100");
    part.byCoding = 3;
    part.dwDataLen = 1;
    part.abyData[0] = 'x';
    ASSERT_EQ(lib.Command("sms result never"), "OK");
    // A bad script line is refused whole and queues nothing. The next line says the same with the
    // raw value: 65553 is 0x10000 + 17.
    ASSERT_EQ(lib.Command("sms result late 60000 cause 17"), "ERR bad code");
    ASSERT_EQ(lib.Command("sms result late 60000 65553"), "OK");
    ASSERT_EQ(lib.Command("sms result cause 38"), "OK");
    uint32_t err = 0;
    // Scripts are used in order, one for each send: the first gets no result, the second a late
    // one, the third cause 38. The fourth finds no script and succeeds, which shows as a value
    // below 0x10000.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(lib.x.SMSSendMsg(&part, &err));
    lib.Advance(2000);
    auto events = sms.Take();
    ASSERT_EQ(events.size(), 2u) << "the first send never hears back, the second is late";
    EXPECT_EQ(events[0].As<uint32_t>(), 0x10000u | 38);
    EXPECT_LT(events[1].As<uint32_t>(), 0x10000u);
    // This carries the clock past the 60000 ms delay of the second send, while the first still
    // stays silent.
    lib.Advance(60000);
    events = sms.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].As<uint32_t>(), 0x10000u | 17);
}

TEST_F(HostApiMessages, TheSettingsRecordKeepsItsCentreNumber) {
    ASSERT_EQ(lib.Command("sms config set sc +123"), "OK");
    ASSERT_EQ(lib.Command("sms config set class 7"), "OK");
    uint32_t err = 0;
    SSmsConfigType c{};
    ASSERT_TRUE(lib.x.SMSGetWMSConfigurationEx(&c, &err));
    EXPECT_STREQ(c.szSCNum, "+123");
    EXPECT_EQ(V(c.dwClass), 7u);
    c.dwClass = 2;
    // Writing the record back with an empty centre number must not erase the stored one: class
    // changes from 7 to 2 but sc stays +123. The count of writes is 1, so the two config commands
    // above are not included in it.
    c.szSCNum[0] = '\0';
    ASSERT_TRUE(lib.x.SMSSetWMSConfigurationEx(&c, &err));
    EXPECT_EQ(lib.Command("sms config"), "OK report=0 class=2 privacy=0 validity=86400 sc=+123 writes=1 lastsc=");
}

}  // namespace
