// The calling convention of every page's device call: the pointer is tested,
// the error word cleared before the call and set only by a failure.
#include <gtest/gtest.h>

#include "common/DeviceCall.h"

namespace {

uint32_t g_calls = 0;

BOOL8 FakeDelete(uint32_t index, uint32_t* err)
{
    ++g_calls;
    if (index == 7)
        return 1;
    *err = 10504;
    return 0;
}

TEST(DeviceCall, TestsThePointerAndClearsTheErrorWord)
{
    struct Case {
        BOOL8 (*fn)(uint32_t, uint32_t*);
        uint32_t index;
        BOOL result;
        uint32_t err, calls;
    };
    const Case cases[] = {
        {&FakeDelete, 7, TRUE, 0, 1},       // success: a stale code does not survive
        {&FakeDelete, 8, FALSE, 10504, 1},  // failure: the library's code
        {nullptr, 7, FALSE, 0, 0},          // missing export: a failed call, nothing called
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        g_calls = 0;
        uint32_t err = 99;
        EXPECT_EQ(devicecall::Call(c.fn, LOG_MOD_SMS, "SMSDeleteMsg", __FILE__, __LINE__, err, c.index), c.result);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(g_calls, c.calls);
    }
}

}  // namespace
