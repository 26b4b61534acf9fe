/*
 * Checks how the facade's phonebook and SMS calls retry when the modem reports a passing error,
 * and which error codes count as passing. The suite loads the library once, points it at a
 * temporary configuration and waits until both stores answer. Each parameterized case then arms a
 * number of failures, makes one facade call and compares the result, the calls counted in the
 * modem, the recorded pauses and the log entries. The cases share one running modem and its
 * stores, so call counts are compared as differences. The error-code test at the end needs none of
 * this setup.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

#include "LogCapture.h"
#include "TempDir.h"
#include "netapi/ApiFacade.h"
#include "netapi/ApiLoader.h"

namespace {

// Pauses requested by the facade, in order. Recording them instead of sleeping keeps the cases
// quick and lets a test check both their number and their length.
std::vector<DWORD> g_pauses;
void RecordPause(DWORD ms) { g_pauses.push_back(ms); }

// The program's loader binds the library; the test reaches the virtual modem's control calls.
class Facade : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        s_dir->Write("HostAPI.ini", "[Device]\nControlSocket=0\nTimeScale=1\n[SIM]\nPinEnabled=0\n");
        s_loader = new CApiLoader;
        ASSERT_TRUE(s_loader->LoadDll());
        // The library is already in the process by now, so this yields the same module, and the
        // control calls below act on the modem that the facade talks to.
        HMODULE lib = LoadLibrary(_T("HostAPI.dll"));
        ASSERT_NE(lib, nullptr);
        s_setFiles = reinterpret_cast<PFN_VMSetFiles>(GetProcAddress(lib, "VMSetFiles"));
        s_failNext = reinterpret_cast<PFN_VMFailNext>(GetProcAddress(lib, "VMFailNext"));
        s_callCount = reinterpret_cast<PFN_VMGetCallCount>(GetProcAddress(lib, "VMGetCallCount"));
        s_incomingSms = reinterpret_cast<PFN_VMIncomingSms>(GetProcAddress(lib, "VMIncomingSms"));
        s_waitIdle = reinterpret_cast<PFN_VMWaitIdle>(GetProcAddress(lib, "VMWaitIdle"));
        s_shutdown = reinterpret_cast<PFN_VMShutdown>(GetProcAddress(lib, "VMShutdown"));
        ASSERT_TRUE(s_setFiles && s_failNext && s_callCount && s_incomingSms && s_waitIdle && s_shutdown);
        // The paths go in before LoadApi, so that the modem starts with this suite's configuration
        // and keeps its state in the temporary folder.
        ASSERT_TRUE(s_setFiles(s_dir->File("HostAPI.ini").c_str(), s_dir->File("HostAPI.state").c_str()));
        ASSERT_TRUE(s_loader->LoadApi());
        // The stores come up a moment after the start.
        for (int i = 0; i < 200 && !StoresReady(); ++i) {
            s_waitIdle(50);
            Sleep(25);
        }
        ASSERT_TRUE(StoresReady());
    }
    static void TearDownTestSuite() {
        // The pointer is still null if setup stopped before resolving the exports. Shutdown runs
        // while the loader exists, and the folder holding the state file is removed last.
        if (s_shutdown) s_shutdown();
        delete s_loader;
        delete s_dir;
    }
    void SetUp() override {
        g_pauses.clear();
        CApiFacade::SetSleepFunction(&RecordPause);
    }
    void TearDown() override { CApiFacade::SetSleepFunction(nullptr); }

    // Ready means that both status calls succeed and both report a nonzero status. A failed call
    // counts as not ready, so the setup loop simply asks again.
    static bool StoresReady() {
        unsigned char pb = 0, sms = 0;
        uint32_t err = 0;
        return ApiPBGetPBMStatusEx(RZ_STORE_SIM, &pb, &err) && pb && ApiSMSGetWMSStatusEx(RZ_STORE_NV, &sms, &err) && sms;
    }
    static uint32_t Calls(const char* name) {
        uint32_t n = 0;
        s_callCount(name, &n);
        return n;
    }
    // Stores an entry through the API directly, bypassing the facade and its retries, and returns
    // the new index. The name must fit abyName; its length travels in dwNameLen. The number is
    // copied one byte short of the buffer, so the zeroed item keeps it terminated.
    static uint32_t InsertEntry(const char* name, const char* number) {
        SPbItemType item{};
        std::memcpy(item.abyName, name, std::strlen(name));
        item.dwNameLen = static_cast<uint32_t>(std::strlen(name));
        std::strncpy(item.szNumber, number, sizeof item.szNumber - 1);
        uint32_t index = 0, err = 0;
        EXPECT_TRUE(ApiPBInsertItem(RZ_STORE_SIM, &index, &item, &err)) << err;
        return index;
    }
    static uint32_t Used() {
        uint32_t capacity = 0, used = 0, nameMax = 0, err = 0;
        ApiPBGetAbility(&capacity, &used, &nameMax, &err);
        return used;
    }

    static TempDir* s_dir;
    static CApiLoader* s_loader;
    static PFN_VMSetFiles s_setFiles;
    static PFN_VMFailNext s_failNext;
    static PFN_VMGetCallCount s_callCount;
    static PFN_VMIncomingSms s_incomingSms;
    static PFN_VMWaitIdle s_waitIdle;
    static PFN_VMShutdown s_shutdown;
    LogCapture m_log;
};

TempDir* Facade::s_dir = nullptr;
CApiLoader* Facade::s_loader = nullptr;
PFN_VMSetFiles Facade::s_setFiles = nullptr;
PFN_VMFailNext Facade::s_failNext = nullptr;
PFN_VMGetCallCount Facade::s_callCount = nullptr;
PFN_VMIncomingSms Facade::s_incomingSms = nullptr;
PFN_VMWaitIdle Facade::s_waitIdle = nullptr;
PFN_VMShutdown Facade::s_shutdown = nullptr;

struct RetryCase {
    const char* call;        // export name
    uint32_t failures;       // the modem fails this many calls first
    uint32_t code;           // with this code
    bool result;
    uint32_t attempts;       // calls that reached the modem
    size_t pauses;
};

std::ostream& operator<<(std::ostream& os, const RetryCase& c) {
    return os << c.call << " fails " << c.failures << "x" << c.code;
}

class FacadeRetries : public Facade, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(FacadeRetries, RetriesOnlyWhatCanPass) {
    const RetryCase& c = GetParam();
    std::string name = c.call;
    uint32_t index = InsertEntry("Retry", "5550100");
    uint32_t smsIndex = 0;
    ASSERT_TRUE(s_incomingSms(RZ_STORE_NV, "5550199", "hello", &smsIndex));
    // Read after the preparation above, because InsertEntry makes an insert of its own and earlier
    // cases have already raised the counters.
    uint32_t before = Calls(c.call);
    // Armed last: in the PBInsertItem cases the preparing insert would otherwise use up a failure
    // meant for the facade call.
    ASSERT_TRUE(s_failNext(c.call, c.failures, c.code));

    uint32_t err = 0;
    BOOL ok = FALSE;
    const char* logText = "";
    if (name == "PBReadItem") {
        SPbItemType item{};
        ok = CApiFacade::Instance()->PBReadItem(index, &item, &err);
        logText = "PBReadItem";
    } else if (name == "PBDeleteItem") {
        ok = CApiFacade::Instance()->PBDeleteItem(index, &err);
        logText = "PBDeleteItem";
    } else if (name == "PBInsertItem") {
        SPbItemType item{};
        std::memcpy(item.abyName, "New", 3);
        item.dwNameLen = 3;
        std::strcpy(item.szNumber, "5550111");
        uint32_t newIndex = 0;
        uint32_t usedBefore = Used();
        ok = CApiFacade::Instance()->PBInsertItem(RZ_STORE_SIM, &newIndex, &item, &err);
        EXPECT_EQ(Used(), usedBefore + (ok ? 1 : 0));   // never stored twice
        logText = "ApiPBInsertItem";
    } else {
        SSmsMsgType msg{};
        ok = CApiFacade::Instance()->SMSReadMsgEx(smsIndex, &msg, &err);
        logText = "ApiSMSReadMsgEx";
    }

    EXPECT_EQ(ok != FALSE, c.result);
    EXPECT_EQ(Calls(c.call) - before, c.attempts);
    // Every pause must be 500 ms: two expected pauses compare against {500, 500}, none against an
    // empty list.
    EXPECT_EQ(g_pauses, std::vector<DWORD>(c.pauses, 500));
    // One log entry is expected per failed attempt: two failures within three attempts give 2,
    // three within three give 3.
    uint32_t failed = std::min(c.failures, c.attempts);
    auto logs = m_log.WithText(logText);
    ASSERT_EQ(logs.size(), failed);
    for (size_t i = 0; i < logs.size(); ++i) {
        EXPECT_EQ(logs[i].module, 2);
        EXPECT_EQ(logs[i].level, 4);
        EXPECT_EQ(logs[i].n1, static_cast<long>(c.code));
        if (name == "SMSReadMsgEx") {
            // The SMS read logs a countdown from its limit of five attempts: five failures log 5,
            // 4, 3, 2, 1.
            EXPECT_EQ(logs[i].n2, static_cast<long>(5 - i));
        }
    }
    if (!c.result) {
        EXPECT_EQ(err, c.code);
    }
}

// The limits differ by call: PBReadItem gives up after three attempts and pauses after the last
// one too (3 attempts, 3 pauses), while SMSReadMsgEx gives up after five without a final pause (5
// attempts, 4 pauses).
INSTANTIATE_TEST_SUITE_P(
    Cases, FacadeRetries,
    ::testing::Values(RetryCase{"PBReadItem", 1, RZ_ERR_DEVICE_BUSY, true, 2, 1},
                      RetryCase{"PBReadItem", 3, RZ_ERR_DEVICE_BUSY, false, 3, 3},
                      RetryCase{"PBReadItem", 2, RZ_ERR_PB_NOT_READY, true, 3, 2},
                      RetryCase{"PBDeleteItem", 2, RZ_ERR_DEVICE_BUSY, true, 3, 2},
                      RetryCase{"PBInsertItem", 1, RZ_ERR_DEVICE_BUSY, true, 2, 1},
                      RetryCase{"PBInsertItem", 1, RZ_ERR_PB_FULL, false, 1, 0},          // final: no retry
                      RetryCase{"PBInsertItem", 1, RZ_ERR_INVALID_NUMBER, false, 1, 0},
                      RetryCase{"SMSReadMsgEx", 5, RZ_ERR_DEVICE_BUSY, false, 5, 4},
                      RetryCase{"SMSReadMsgEx", 4, RZ_ERR_SMS_NOT_READY, true, 5, 4},
                      RetryCase{"SMSReadMsgEx", 1, RZ_ERR_INVALID_PARAM, false, 1, 0}));

TEST(FacadeTransient, OnlyBusyAndNotReady) {
    for (uint32_t code : {RZ_ERR_DEVICE_BUSY, RZ_ERR_PB_NOT_READY, RZ_ERR_SMS_NOT_READY})
        EXPECT_TRUE(CApiFacade::IsTransientError(code)) << code;
    // Zero, meaning no error, must not count as transient either. The casts give the braced list a
    // single element type, which the loop needs to deduce it.
    for (uint32_t code : {0u, uint32_t(RZ_ERR_PB_FULL), uint32_t(RZ_ERR_INVALID_NUMBER), uint32_t(RZ_ERR_SMS_SEND_TIMEOUT),
                          uint32_t(RZ_ERR_SMS_STORE_FULL), uint32_t(RZ_ERR_PB_NOT_FOUND), uint32_t(RZ_ERR_NO_CARD)})
        EXPECT_FALSE(CApiFacade::IsTransientError(code)) << code;
}

}  // namespace
