// The phonebooks as the control commands shape them: capacities, name and
// number limits, filled and emptied books, scripted failures and readiness.
#include "HostLib.h"

using namespace hosttest;

namespace {

// The name is stored without a terminator and dwNameLen carries its length. The copies check no
// bounds, so both strings must fit their arrays.
SPbItemType Entry(const char* name, const char* number) {
    SPbItemType p{};
    p.dwNameLen = static_cast<uint32_t>(std::strlen(name));
    std::memcpy(p.abyName, name, p.dwNameLen);
    std::strcpy(p.szNumber, number);
    return p;
}

// Each test starts after the start sequence has run, so both books are ready and no start event
// reaches a recorder registered later.
class HostApiPhonebook : public ::testing::Test {
protected:
    void SetUp() override {
        lib.Load();
        lib.Advance(2000);
    }
    // Returns 0 for success and the library's error code otherwise. index is written only on
    // success and may be null.
    uint32_t Insert(unsigned char store, const char* name, const char* number, uint32_t* index = nullptr) {
        uint32_t err = 0, i = 0;
        SPbItemType p = Entry(name, number);
        if (!lib.x.PBInsertItem(store, &i, &p, &err)) return err;
        if (index) *index = i;
        return 0;
    }
    HostLib lib;
};

TEST_F(HostApiPhonebook, DefaultsAreTheCardsOwn) {
    uint32_t err = 0, total = 0, used = 0, nameMax = 0;
    ASSERT_TRUE(lib.x.PBGetAbility(&total, &used, &nameMax, &err));
    EXPECT_EQ(total, 250u);
    EXPECT_EQ(nameMax, 14u);
}

// SIM entries count from 1 and modem entries from 10001, so a call that takes only an index still
// finds the right book.
TEST_F(HostApiPhonebook, FillListAndEmptyKeepIndexesApartAcrossBooks) {
    EXPECT_EQ(lib.Command("pb sim capacity 3"), "OK");
    EXPECT_EQ(lib.Command("pb sim fill 5"), "OK 3");  // stops at the capacity
    EXPECT_EQ(lib.Command("pb nv fill 2 Office"), "OK 2");
    EXPECT_EQ(Insert(RZ_STORE_SIM, "Ann", "5550100"), uint32_t(RZ_ERR_PB_FULL));
    // The reply gives used/capacity and then index:name:number for each entry.
    EXPECT_EQ(lib.Command("pb sim list"), "OK 3/3 1:Sim 1:5550001 2:Sim 2:5550002 3:Sim 3:5550003");
    EXPECT_EQ(lib.Command("pb nv list"), "OK 2/500 10001:Office 1:5550001 10002:Office 2:5550002");

    uint32_t err = 0, total = 0, used = 0, nameMax = 0;
    ASSERT_TRUE(lib.x.PBGetMemAbility(RZ_STORE_NV, &total, &used, &nameMax, &err));
    EXPECT_EQ(used, 2u);
    SPbItemType back{};
    ASSERT_TRUE(lib.x.PBReadItem(10002, &back, &err));
    EXPECT_STREQ(back.szNumber, "5550002");
    // The SIM's book ends at index 3, and 4 must not run on into the modem's entries.
    EXPECT_FALSE(lib.x.PBReadItem(4, &back, &err));

    EXPECT_EQ(lib.Command("pb sim empty"), "OK");
    EXPECT_EQ(lib.Command("pb sim list"), "OK 0/3");
    // Refused as full before the book was emptied. This one entry is also what makes capacity 0
    // fail below.
    EXPECT_EQ(Insert(RZ_STORE_SIM, "Ann", "5550100"), 0u);
    EXPECT_EQ(lib.Command("pb sim capacity 0"), "ERR the book holds more entries");
}

TEST_F(HostApiPhonebook, InsertErrorsFollowTheLimitsSetAtRunTime) {
    EXPECT_EQ(lib.Command("pb sim namemax 4"), "OK");
    EXPECT_EQ(lib.Command("pb sim numbermax 5"), "OK");
    struct Case {
        const char* name;
        const char* number;
        uint32_t err;
    };
    // The limits are inclusive: four letters and five digits pass, one more of either fails. The
    // signs + * # are valid in a number, a letter is not, and an empty number is refused. An err
    // of 0 means that the insert must work.
    const Case cases[] = {
        {"Anna", "12345", 0},
        {"Annie", "12345", RZ_ERR_PB_NAME_TOO_LONG},
        {"Ann", "123456", RZ_ERR_NUMBER_TOO_LONG},
        {"Ann", "12a", RZ_ERR_INVALID_NUMBER},
        {"Ann", "", RZ_ERR_INVALID_NUMBER},
        {"Ann", "+*#1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.number);
        EXPECT_EQ(Insert(RZ_STORE_SIM, c.name, c.number), c.err);
    }
    // The two good rows above are stored by now, so capacity 2 is allowed and leaves no room for
    // another entry.
    EXPECT_EQ(lib.Command("pb sim capacity 2"), "OK");
    EXPECT_EQ(Insert(RZ_STORE_SIM, "Bo", "1"), uint32_t(RZ_ERR_PB_FULL));
    EXPECT_EQ(lib.Command("pb sim add 12a Bo"), "ERR 10202");
    EXPECT_EQ(lib.Command("device remove"), "OK");
    // With the device gone, the modem's book fails as well, not just the SIM's.
    EXPECT_EQ(Insert(RZ_STORE_NV, "Bo", "1"), uint32_t(RZ_ERR_NO_CARD));
}

// The count of two is used up by the failed read and the first delete. The failed delete must
// leave the entry in place, as the second one succeeds on it.
TEST_F(HostApiPhonebook, ScriptedFailuresHitOneBookThenPass) {
    uint32_t index = 0;
    ASSERT_EQ(Insert(RZ_STORE_NV, "Ann", "5550100", &index), 0u);
    EXPECT_EQ(lib.Command("pb nv fail 2 10000"), "OK");
    EXPECT_EQ(Insert(RZ_STORE_SIM, "Ann", "5550100"), 0u);  // the other book is not touched
    uint32_t err = 0;
    SPbItemType back{};
    EXPECT_FALSE(lib.x.PBReadItem(index, &back, &err));
    EXPECT_EQ(err, 10000u);
    EXPECT_FALSE(lib.x.PBDeleteItem(index, &err));
    EXPECT_TRUE(lib.x.PBDeleteItem(index, &err));
    EXPECT_FALSE(lib.x.PBReadItem(index, &back, &err));  // gone
}

TEST_F(HostApiPhonebook, ABookHeldBackReportsNotReadyAndAnnouncesItsReturn) {
    Recorder pb;
    lib.x.PBRegisterObserver(&pb, 1);
    EXPECT_EQ(lib.Command("pb sim notready"), "OK");
    // Preset to 1 so that the 0 below has to come from the call.
    unsigned char ready = 1;
    uint32_t err = 0;
    ASSERT_TRUE(lib.x.PBGetPBMStatusEx(RZ_STORE_SIM, &ready, &err));
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(Insert(RZ_STORE_SIM, "Ann", "5550100"), uint32_t(RZ_ERR_PB_NOT_READY));
    EXPECT_EQ(lib.Command("pb sim ready"), "OK");
    lib.Advance(10);
    auto events = pb.Take();
    // A single event: holding the book back announces nothing, only its return does, and the
    // payload names the book.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, uint32_t(RZ_PBM_EVENT_READY_EX));
    EXPECT_EQ(events[0].As<uint32_t>(), uint32_t(RZ_STORE_SIM));
    EXPECT_EQ(Insert(RZ_STORE_SIM, "Ann", "5550100"), 0u);
    lib.x.PBUnRegisterObserver(&pb, 1);
}

TEST_F(HostApiPhonebook, ActivationNumbersAreSetByCommand) {
    EXPECT_EQ(lib.Command("pb otasp *22899 *228"), "OK 2");
    SOtaspNumType list[RZ_OTASP_MAX]{};
    uint32_t count = 0, err = 0;
    ASSERT_TRUE(lib.x.PBGetOTASPNum(list, RZ_OTASP_MAX, &count, &err));
    ASSERT_EQ(count, 2u);
    // The string is built from byLength, so the test does not depend on a terminator in achNumber.
    EXPECT_EQ(std::string(list[0].achNumber, list[0].byLength), "*22899");
    // The command replaces the whole list, so giving no numbers clears it.
    EXPECT_EQ(lib.Command("pb otasp"), "OK 0");
    ASSERT_TRUE(lib.x.PBGetOTASPNum(list, RZ_OTASP_MAX, &count, &err));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(lib.Command("pb otasp 12x"), "ERR bad number 12x");
}

}  // namespace
