// PIN and PUK: counters down to a blocked card, and the ways back.
#include "HostLib.h"

using namespace hosttest;

namespace {

// attempts follows the code that the card asks for: it counts PIN tries from 3 and, once the PIN
// is blocked, shows the PUK tries, starting at 10.
struct PinState {
    unsigned char status, flag, pukLeft, attempts;
};

// Fails the test but still returns if the call fails; ASSERT cannot be used in a function that
// returns a value.
PinState Query(HostLib& lib) {
    PinState s{};
    uint32_t err = 0;
    EXPECT_TRUE(lib.x.SRVGetPinStatusEx(0, &s.status, &s.flag, &s.pukLeft, &s.attempts, &err)) << err;
    return s;
}

// The card starts with its PIN enabled, so after SetUp it is still locked and its stores stay
// closed until a test verifies the PIN.
class HostApiPin : public ::testing::Test {
protected:
    void SetUp() override {
        lib.Load();
        lib.Advance(2000);
    }
    HostLib lib{"[SIM]\nPinEnabled = 1\nPin = 1234\nPuk = 12345678\n"};
};

TEST_F(HostApiPin, LockedCardKeepsItsStoresClosedUntilThePin) {
    PinState s = Query(lib);
    EXPECT_EQ(V(s.status), RZ_PIN_STATUS_ENABLED);
    EXPECT_EQ(V(s.flag), 0);
    EXPECT_EQ(V(s.attempts), 3);
    // Preset to 1 so that a call that writes nothing would be noticed.
    uint32_t ready = 1, err = 0, index = 0;
    EXPECT_TRUE(lib.x.SMSGetWMSStatus(&ready));
    EXPECT_EQ(ready, 0u);
    SPbItemType item{};
    std::strcpy(item.szNumber, "5550100");
    EXPECT_FALSE(lib.x.PBInsertItem(RZ_STORE_SIM, &index, &item, &err));
    // A locked card is reported to the phonebook caller as no SIM, not as a PIN error.
    EXPECT_EQ(err, uint32_t(RZ_ERR_NO_SIM));

    Recorder pb;
    // Registered just before the PIN is verified, so only the events that the unlock causes are
    // recorded.
    lib.x.PBRegisterObserver(&pb, 1);
    unsigned char status = 0;
    ASSERT_TRUE(lib.x.SRVVerifyPin(0, "1234", &status, &err));
    lib.Advance(1000);
    s = Query(lib);
    EXPECT_EQ(V(s.status), RZ_PIN_STATUS_ENABLED);
    EXPECT_EQ(V(s.flag), 1);
    // One READY_EX follows here, against two in a start without a PIN.
    EXPECT_EQ(pb.Ids(), (std::vector<uint32_t>{RZ_PBM_EVENT_READY, RZ_PBM_EVENT_READY_EX}));
    EXPECT_TRUE(lib.x.SMSGetWMSStatus(&ready));
    EXPECT_EQ(ready, 1u);
    lib.x.PBUnRegisterObserver(&pb, 1);
}

TEST_F(HostApiPin, WrongCodesRunTheCountersDownToABlockedCard) {
    struct Step {
        const char* puk;  // nullptr: a PIN try
        uint32_t err;
        unsigned char status, attempts;
    };
    // The try that uses up the last attempt already reports the block, not a wrong PIN. The fourth
    // row shows that a further PIN try leaves the PUK counter at 10.
    const Step steps[] = {
        {nullptr, RZ_ERR_WRONG_PIN, RZ_PIN_STATUS_ENABLED, 2},
        {nullptr, RZ_ERR_WRONG_PIN, RZ_PIN_STATUS_ENABLED, 1},
        {nullptr, RZ_ERR_PIN_BLOCKED, RZ_PIN_STATUS_PUK, 10},
        {nullptr, RZ_ERR_PIN_BLOCKED, RZ_PIN_STATUS_PUK, 10},  // no PIN tries left
    };
    for (const Step& st : steps) {
        uint32_t err = 0;
        unsigned char status = 0;
        EXPECT_FALSE(lib.x.SRVVerifyPin(0, "0000", &status, &err));
        EXPECT_EQ(err, st.err);
        PinState s = Query(lib);
        EXPECT_EQ(V(s.status), st.status);
        EXPECT_EQ(V(s.attempts), st.attempts);
    }
    // Ten wrong PUKs take the counter from 10 to 0. The tenth still reports a wrong PUK; the
    // blocked status shows only in the query after it.
    for (int left = 9; left >= 0; --left) {
        uint32_t err = 0;
        unsigned char status = 0;
        EXPECT_FALSE(lib.x.SRVUnblockPin(0, "00000000", "4321", &status, &err));
        EXPECT_EQ(err, uint32_t(RZ_ERR_WRONG_PUK));
        EXPECT_EQ(Query(lib).pukLeft, left);
    }
    EXPECT_EQ(Query(lib).status, RZ_PIN_STATUS_BLOCKED);
    uint32_t err = 0;
    unsigned char status = 0;
    // Even the right PUK is refused once its counter has reached 0.
    EXPECT_FALSE(lib.x.SRVUnblockPin(0, "12345678", "4321", &status, &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_PIN_BLOCKED));
}

TEST_F(HostApiPin, ThePukSetsANewPinAndRefillsTheCounters) {
    uint32_t err = 0;
    unsigned char status = 0;
    // Three wrong tries block the PIN, which is the state the PUK is needed for.
    for (int i = 0; i < 3; ++i) lib.x.SRVVerifyPin(0, "9999", &status, &err);
    EXPECT_FALSE(lib.x.SRVUnblockPin(0, "12345678", "12", &status, &err));  // new PIN too short
    EXPECT_EQ(err, uint32_t(RZ_ERR_INVALID_PARAM));
    ASSERT_TRUE(lib.x.SRVUnblockPin(0, "12345678", "4321", &status, &err));
    PinState s = Query(lib);
    EXPECT_EQ(V(s.status), RZ_PIN_STATUS_ENABLED);
    // The unblock also counts as entering the PIN: no separate verify is needed.
    EXPECT_EQ(V(s.flag), 1);
    EXPECT_EQ(V(s.attempts), 3);
    EXPECT_EQ(V(s.pukLeft), 10);
    EXPECT_TRUE(lib.x.SRVChangePin(0, "4321", "5678", &err));
    // The PIN is 5678 by now, so the old one fails, and a failed change costs a try just like a
    // failed verify: 3 becomes 2.
    EXPECT_FALSE(lib.x.SRVChangePin(0, "4321", "1111", &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_WRONG_PIN));
    EXPECT_EQ(Query(lib).attempts, 2);
}

TEST_F(HostApiPin, EnableAndDisableFollowThePinSwitch) {
    uint32_t err = 0;
    // The PIN is right, so the refusal comes from the state alone.
    EXPECT_FALSE(lib.x.SRVEnablePin(0, "1234", &err));  // already on
    EXPECT_EQ(err, uint32_t(RZ_ERR_PIN_STATE));
    ASSERT_TRUE(lib.x.SRVDisablePin(0, "1234", &err));
    EXPECT_EQ(Query(lib).status, RZ_PIN_STATUS_DISABLED);
    EXPECT_FALSE(lib.x.SRVEnablePin(0, "0000", &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_WRONG_PIN));
    ASSERT_TRUE(lib.x.SRVEnablePin(0, "1234", &err));
    EXPECT_EQ(Query(lib).status, RZ_PIN_STATUS_ENABLED);
}

// Uses its own library instead of the fixture, whose card is present. The PIN query fails without
// a card, but the SIM status query succeeds and reports that there is none.
TEST(HostApiPinNoSim, PinQueryWithoutACardReportsNoSim) {
    HostLib lib("[SIM]\nPresent = 0\n");
    lib.Load();
    unsigned char a, b, c, d;
    uint32_t err = 0, status = 9;
    EXPECT_FALSE(lib.x.SRVGetPinStatusEx(0, &a, &b, &c, &d, &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_NO_SIM));
    EXPECT_TRUE(lib.x.SRVGetSimStatus(&status, &err));
    EXPECT_EQ(status, uint32_t(RZ_SIM_STATUS_NONE));
}

}  // namespace
