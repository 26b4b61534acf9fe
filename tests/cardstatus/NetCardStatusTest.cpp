/*
 * Checks the card status store: the PIN query, card availability, SMS settings, ready flags and
 * busy marks. Library calls are replaced through ApiSwap by fakes that answer from the globals
 * g_pin and g_cfgResult, so a test sets the global first and calls the store afterwards. The busy
 * refresh test goes the other way: the store notifies a window whose procedure reads the store
 * back through g_store. Each test makes its own store, so no card state passes from one to the
 * next.
 */
#include "ApiSwap.h"

#include "ResMgr/ResID.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A store of its own per test, not the program's one.
struct FreshStore : CNetCardStatus {};

struct PinScript {
    BOOL8 result;
    unsigned char status, flag, third, attempts;
    uint32_t err;
} g_pin;

// On failure only err is written and the four PIN outputs stay untouched, so a store that reads
// them after a failed call gets nothing from the script.
BOOL8 FakePinStatusEx(uint32_t, unsigned char* status, unsigned char* flag, unsigned char* third,
                      unsigned char* attempts, uint32_t* err)
{
    if (g_pin.result != 1) {
        *err = g_pin.err;
        return g_pin.result;
    }
    *status = g_pin.status;
    *flag = g_pin.flag;
    *third = g_pin.third;
    *attempts = g_pin.attempts;
    return 1;
}

BOOL8 g_cfgResult = 0;
BOOL8 FakeWmsConfig(SSmsConfigType* cfg, uint32_t* err)
{
    if (g_cfgResult != 1) {
        std::memset(cfg, 0xAB, sizeof(*cfg));   // junk a failing call may leave
        *err = 10005;
        return 0;
    }
    // The upper bytes 01 and 03 are decoys: the getters must give the low bytes, 0x02 for the
    // class and 0x04 for the privacy.
    cfg->dwClass = 0x0102;
    cfg->dwPrivacy = 0x0304;
    return 1;
}

}  // namespace

TEST(NetCardStatus, PinQueryTable)
{
    struct Case {
        const char* name;
        PinScript script;
        BOOL expectResult;
        DWORD expectPin, expectAttempts, expectSim;
    };
    // Before each query: PIN state 0, attempts 0, SIM state 2.
    const Case cases[] = {
        {"disabled", {1, 1, 0, 10, 3, 0}, TRUE, 1, 3, 2},
        {"enabled, verified", {1, 2, 1, 10, 3, 0}, TRUE, 2, 3, 2},
        {"enabled, needs PIN", {1, 2, 0, 10, 2, 0}, TRUE, 3, 2, 2},
        {"PUK, flag set", {1, 3, 1, 9, 3, 0}, TRUE, 4, 3, 2},
        {"PUK needed", {1, 3, 0, 9, 9, 0}, TRUE, 5, 9, 2},
        {"blocked", {1, 4, 0, 0, 0, 0}, TRUE, 0, 0, 2},
        {"device-SIM binding", {1, 240, 0, 0, 1, 0}, TRUE, 6, 1, 2},
        {"status 0: SIM usable, no PIN state", {1, 0, 1, 0, 3, 0}, FALSE, 0, 0, 1},
        {"unknown status 7", {1, 7, 1, 0, 3, 0}, FALSE, 0, 0, 2},
        {"no usable SIM", {0, 0, 0, 0, 0, 10301}, FALSE, 0, 0, 0},
        {"other error", {0, 0, 0, 0, 0, 10000}, FALSE, 0, 0, 2},
    };
    ApiSwap swap;
    swap.Set(ApiSRVGetPinStatusEx, &FakePinStatusEx);
    for (const Case& c : cases) {
        // A new store for each row puts PIN state and attempts back to 0; a reused one would carry
        // the previous row's answer into rows that expect no change.
        FreshStore store;
        store.SetSimState(CNetCardStatus::SIM_DEVICE_BOUND);
        // The script fields run result, status, flag, third, attempts, err. The row {1, 2, 0, 10,
        // 2, 0} is a successful call with status 2, flag 0 and 2 attempts left, which the store
        // turns into PIN state 3.
        g_pin = c.script;
        EXPECT_EQ(store.QueryPinStatus(), c.expectResult) << c.name;
        EXPECT_EQ(store.GetPinState(), c.expectPin) << c.name;
        EXPECT_EQ(store.GetPinRemainTimes(), c.expectAttempts) << c.name;
        EXPECT_EQ(store.GetSimState(), c.expectSim) << c.name;
    }
}

TEST(NetCardStatus, CardAvailabilityByCardState)
{
    FreshStore store;
    EXPECT_EQ(store.GetCardState(), CNetCardStatus::CARD_NONE);
    EXPECT_TRUE(store.IsCardUnavailable());
    // States 0 and 2 count as available, 1 and 3 do not, so the answer cannot come from a simple
    // threshold.
    const struct { DWORD state; BOOL available; } cases[] = {{0, TRUE}, {1, FALSE}, {2, TRUE}, {3, FALSE}};
    for (const auto& c : cases) {
        store.SetCardState(c.state);
        EXPECT_EQ(store.IsCardAvailable(), c.available) << c.state;
    }
    EXPECT_FALSE(store.IsInService());
    store.SetSrvStatus(2);
    EXPECT_TRUE(store.IsInService());
}

TEST(NetCardStatus, SmsSettingsReadPriorityAndPrivacyBytes)
{
    ApiSwap swap;
    swap.Set(ApiSMSGetWMSConfigurationEx, &FakeWmsConfig);
    FreshStore store;
    // The good read comes first so that the failed one has values to replace: keeping them would
    // give 2 and 4, and using the junk would give 0xAB.
    g_cfgResult = 1;
    store.LoadWMSConfig();
    EXPECT_EQ(store.GetSMSPriority(), 0x02);
    EXPECT_EQ(store.GetSMSPrivacy(), 0x04);
    g_cfgResult = 0;   // a failed read leaves an all-zero record
    store.LoadWMSConfig();
    EXPECT_EQ(store.GetSMSPriority(), 0);
    EXPECT_EQ(store.GetSMSPrivacy(), 0);
}

TEST(NetCardStatus, PendingReadyMask)
{
    FreshStore store;
    EXPECT_FALSE(store.TestPendingReady(CNetCardStatus::PENDING_SIM_SMS | CNetCardStatus::PENDING_NV_SMS));
    store.SetPendingReady(CNetCardStatus::PENDING_NV_SMS);
    EXPECT_FALSE(store.TestPendingReady(CNetCardStatus::PENDING_SIM_SMS));
    EXPECT_TRUE(store.TestPendingReady(CNetCardStatus::PENDING_NV_SMS));
    store.ClearPendingReady(CNetCardStatus::PENDING_NV_SMS);
    EXPECT_FALSE(store.TestPendingReady(CNetCardStatus::PENDING_NV_SMS));
}

namespace {
int g_menuRefreshes = 0;
BOOL g_busyDuringRefresh = FALSE;
CNetCardStatus* g_store = nullptr;
LRESULT CALLBACK MainProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_MENU_REFRESH) {
        ++g_menuRefreshes;
        g_busyDuringRefresh = g_store->IsSMSModuleBusy();
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}
}  // namespace

TEST(NetCardStatus, SmsModuleBusyMarkRefreshesTheMainWindowMenus)
{
    FreshStore store;
    // MainProc uses g_store without a null check, so it is set before the window can receive a
    // refresh.
    g_store = &store;
    g_menuRefreshes = 0;
    WINDOWOBJECTDESC desc{};
    desc.proc = MainProc;
    HWND hMain = CreateWindowObject(&desc);
    store.SetMainWnd(hMain);
    store.SetSMSModuleBusy();
    // The count is read with no message loop in between, so the refresh must arrive before
    // SetSMSModuleBusy returns.
    EXPECT_EQ(g_menuRefreshes, 1);
    EXPECT_TRUE(g_busyDuringRefresh);   // the mark is set before the window is told
    store.SetSMSModuleIdle();
    EXPECT_EQ(g_menuRefreshes, 2);
    EXPECT_FALSE(g_busyDuringRefresh);
    store.SetSMSRecBusy();              // no refresh for the receiving mark
    EXPECT_TRUE(store.IsSMSRecBusy());
    EXPECT_EQ(g_menuRefreshes, 2);
    DestroyWindow(hMain);
    g_store = nullptr;
}

// A message command is refused while messages are read in or sent, reading named first.
TEST(NetCardStatus, MessageBusyPromptNamesReadingBeforeSending)
{
    struct Case {
        bool reading, sending;
        LPCTSTR prompt;
    };
    const Case cases[] = {
        {false, false, nullptr},
        {true, false, QVIDS_SMS_OPERATING},
        {false, true, QVIDS_SMS_SENDING},
        {true, true, QVIDS_SMS_OPERATING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reading " << c.reading << ", sending " << c.sending);
        FreshStore store;
        if (c.reading)
            store.SetSMSRecBusy();
        store.SetSMSSending(c.sending ? TRUE : FALSE);
        // These are pointers, so the check is that the same prompt constant comes back, not a text
        // that reads alike.
        EXPECT_EQ(store.GetSMSBusyPrompt(), c.prompt);
    }
}
