// Store numbers cross between the interfaces only through their conversions.
#include <gtest/gtest.h>

#include "sms/SmsStoreCodes.h"

namespace {

TEST(SmsStoreCodes, EachInterfaceKeepsItsOwnNumbers)
{
    struct Case {
        DWORD device, fullEvent;
        SmsManageSide side;
    };
    // Sim is 0 in both numberings, so only Nv, 1 for the device and 2 in the full event, shows a
    // mix-up of the two.
    const Case cases[] = {{0, 0, SmsManageSide::Sim}, {1, 2, SmsManageSide::Nv}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        SmsDeviceStore s{}, fromFull{}, fromSide{};
        ASSERT_TRUE(smsstore::FromDevice(c.device, s));
        EXPECT_EQ(smsstore::ToDevice(s), c.device);
        ASSERT_TRUE(smsstore::FromFullEvent(c.fullEvent, fromFull));
        EXPECT_EQ(fromFull, s);
        EXPECT_EQ(static_cast<DWORD>(smsstore::ToFullEvent(s)), c.fullEvent);
        EXPECT_EQ(smsstore::ToManageSide(s), c.side);
        ASSERT_TRUE(smsstore::FromManageSide(c.side, fromSide));
        EXPECT_EQ(fromSide, s);
    }
    // Starts as a valid store and passes through three refusals: 2 is a full event number but no
    // device store, 1 is the reverse, and Pc has no device store. A refused conversion must leave
    // its output alone.
    SmsDeviceStore untouched = SmsDeviceStore::Nv;
    EXPECT_FALSE(smsstore::FromDevice(2, untouched));
    EXPECT_FALSE(smsstore::FromFullEvent(1, untouched)) << "1 is no store of the full event";
    EXPECT_FALSE(smsstore::FromManageSide(SmsManageSide::Pc, untouched));
    EXPECT_EQ(untouched, SmsDeviceStore::Nv);
}

}  // namespace
