/*
 * Checks the power-management wrapper against a replaceable function pointer, so no device library
 * is needed. Each test points ApiDEVPowerManagement at null or at a fake, calls the wrapper, then
 * compares its result with the captured log records. The pointer and the fake's state are globals,
 * which the fixture resets before each test and whose pointer it restores afterwards.
 */
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "common/DeviceApi.h"
#include "netapi/ApiLoader.h"

namespace {

std::vector<uint32_t> g_modes;
uint32_t g_failWith = 0;

// Stands in for the library call: notes the mode, and a nonzero g_failWith makes it fail with that
// code in *err.
BOOL8 FakePowerManagement(uint32_t mode, uint32_t* err) {
    g_modes.push_back(mode);
    if (g_failWith) {
        *err = g_failWith;
        return 0;
    }
    return 1;
}

class DevicePower : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = ApiDEVPowerManagement;
        g_modes.clear();
        g_failWith = 0;
    }
    void TearDown() override { ApiDEVPowerManagement = m_saved; }
    PFN_DEVPowerManagement m_saved = nullptr;
    LogCapture m_log;
};

TEST_F(DevicePower, MissingCallOnlyLogs) {
    ApiDEVPowerManagement = nullptr;
    EXPECT_FALSE(CDeviceApi::PowerManagement(CDeviceApi::POWER_SLEEP));
    ASSERT_EQ(m_log.Records().size(), 1u);
    EXPECT_EQ(m_log.Records()[0].text, "ApiDEVPowerManagement is NULL");
    EXPECT_EQ(m_log.Records()[0].level, 4);
}

TEST_F(DevicePower, ModePassedAndResultLogged) {
    ApiDEVPowerManagement = &FakePowerManagement;
    EXPECT_TRUE(CDeviceApi::PowerManagement(CDeviceApi::POWER_RESUME));
    g_failWith = RZ_ERR_NO_CARD;
    EXPECT_FALSE(CDeviceApi::PowerManagement(CDeviceApi::POWER_SLEEP));
    // The failed call is listed too: resume went through as 1, sleep as 0.
    EXPECT_EQ(g_modes, (std::vector<uint32_t>{1, 0}));
    ASSERT_EQ(m_log.Records().size(), 2u);
    EXPECT_EQ(m_log.Records()[0].text, "ApiDEVPowerManagement() ok");
    EXPECT_EQ(m_log.Records()[0].level, 1);
    EXPECT_EQ(m_log.Records()[0].n1, 1);
    EXPECT_EQ(m_log.Records()[1].text, "ApiDEVPowerManagement() failed");
    EXPECT_EQ(m_log.Records()[1].level, 4);
    EXPECT_EQ(m_log.Records()[1].n1, 0);
    EXPECT_EQ(m_log.Records()[1].n2, RZ_ERR_NO_CARD);
}

}  // namespace
