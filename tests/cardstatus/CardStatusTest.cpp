// The card status service on the virtual modem: the device library is loaded
// from the program folder, the modem's clock is stopped and moved by the test,
// and the service's seconds are ticks the test posts, so every step is exact.
#include "cardstatus/CardStatus.h"
#include "common/NetCardStatus.h"
#include "framework/Messages.h"
#include "framework/QVMsg.h"
#include "netapi/ApiLoader.h"

#include <HostAPI.h>
#include <gtest/gtest.h>

#include "ProgramFolder.h"
#include "VirtualModem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- the library and its control exports ----

nkdm_test::VirtualModem g_vm;
CApiLoader* g_loader = nullptr;
HMODULE g_module = nullptr;
nkdm_test::ProgramFolder* g_dir = nullptr;   // the modem's files

// ---- a window that records the packets it is posted ----

struct Packet {
    DWORD id;
    std::vector<BYTE> data;
    DWORD U32() const
    {
        DWORD v = 0;
        std::memcpy(&v, data.data(), std::min<size_t>(data.size(), 4));
        return v;
    }
};
std::vector<Packet> g_packets;

LRESULT CALLBACK RecordProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_QVMSG) {
        auto* p = reinterpret_cast<QVMsg*>(lParam);
        g_packets.push_back({p->dwMsgId, std::vector<BYTE>(p->GetData(), p->GetData() + p->dwLen)});
        QVMsg::Free(p);   // the receiver owns the packet
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

std::vector<DWORD> Ids(const std::vector<Packet>& packets)
{
    std::vector<DWORD> ids;
    for (const Packet& p : packets)
        ids.push_back(p.id);
    return ids;
}

// ---- the service, with a way to wait until its queue is empty ----

constexpr UINT WM_TEST_FLUSH = WM_USER + 3100;

class ProbeCardStatus : public CCardStatus
{
public:
    ProbeCardStatus() : m_flush(this)
    {
        SetTickPeriod(0);   // the test posts the ticks itself
        m_handlerMgr.AddHandler(&m_flush);
    }
    ~ProbeCardStatus() override
    {
        LazyUninit();
        m_handlerMgr.RemoveHandler(&m_flush);
        CloseHandle(m_idle);
    }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            PostThreadMessage(m_msgThread.GetThreadId(), WM_TIMER, CMsgThread::ID_TIMER_TICK, 0);
    }
    void Flush()
    {
        ResetEvent(m_idle);
        PostThreadMessage(m_msgThread.GetThreadId(), WM_TEST_FLUSH, 0, 0);
        ASSERT_EQ(WaitForSingleObject(m_idle, 10000), WAIT_OBJECT_0);
    }

private:
    // Re-queues itself until nothing else waits, so packets that handlers
    // post to their own thread are handled too.
    struct FlushHandler : IWinMsgHandler {
        explicit FlushHandler(ProbeCardStatus* s) : IWinMsgHandler(WM_TEST_FLUSH), svc(s) {}
        int HandleMsg(MSG*) override
        {
            if (HasPendingMessages())
                PostThreadMessage(GetCurrentThreadId(), WM_TEST_FLUSH, 0, 0);
            else
                SetEvent(svc->m_idle);
            return 0;
        }
        ProbeCardStatus* svc;
    };
    FlushHandler m_flush;
    HANDLE m_idle = CreateEvent(nullptr, TRUE, FALSE, nullptr);
};

const char* kSettings = R"([Device]
Present=0
TimeScale=0
ControlSocket=0
[SIM]
PinEnabled=%PIN%
Pin=1234
[Network]
Service=2
SystemMode=5
SignalLevel=80
SignalPeriodMs=0
)";

class CardStatusOnModem : public ::testing::Test {
public:
    // Loads the library once for the suite. Called from SetUp, so that a
    // failure fails each test instead of passing as skipped.
    static bool LoadLibraryOnce()
    {
        static bool tried = false;
        static bool loaded = false;
        if (tried)
            return loaded;
        tried = true;
        const fs::path bin = nkdm_test::BuildBin();
        SetProgramDir(CString(bin.wstring().c_str()));
        g_loader = new CApiLoader;
        if (!g_loader->LoadDll())
            return false;
        g_module = LoadLibraryA((bin / "HostAPI.so").string().c_str());
        if (g_module == nullptr)
            return false;
        if (!g_vm.Bind(g_module))
            return false;
        g_dir = new nkdm_test::ProgramFolder("cardstatus");
        loaded = true;
        return true;
    }
    static void TearDownTestSuite()
    {
        if (g_module != nullptr)
            FreeLibrary(g_module);
        if (g_loader != nullptr)
            g_loader->FreeDll();
        delete g_loader;
        g_loader = nullptr;
        delete g_dir;
        g_dir = nullptr;
    }

protected:
    void SetUp() override { ASSERT_TRUE(LoadLibraryOnce()) << "the device library did not load"; }

    void StartModem(bool pinEnabled)
    {
        std::string text = kSettings;
        text.replace(text.find("%PIN%"), 5, pinEnabled ? "1" : "0");
        ASSERT_TRUE(g_vm.UseFiles(g_dir->Path(), text));

        // A store as the program starts with it.
        CNetCardStatus& store = CNetCardStatus::Instance();
        store.SetCardState(CNetCardStatus::CARD_NONE);
        store.SetSrvStatus(0);
        store.SetSysMode(0);
        store.SetRssi(SRssiType{});

        WINDOWOBJECTDESC desc{};
        desc.proc = RecordProc;
        m_wnd = CreateWindowObject(&desc);
        g_packets.clear();
        m_svc = std::make_unique<ProbeCardStatus>();
        m_svc->AddNotifyWnd(m_wnd);
        m_svc->LazyInit();
        uint32_t err = 0;
        ASSERT_TRUE(ApiRZAPILoad(&err)) << err;
    }
    void TearDown() override
    {
        m_svc.reset();   // stops the thread and unregisters
        g_vm.Shutdown();
        if (m_wnd != nullptr)
            DestroyWindow(m_wnd);
        m_wnd = nullptr;
        MSG msg{};
        while (PeekMessage(&msg, nullptr, WM_QVMSG, WM_QVMSG, PM_REMOVE))
            QVMsg::Free(reinterpret_cast<QVMsg*>(msg.lParam));
    }

    // Everything the modem reported has been handled and posted to the window.
    std::vector<Packet> Settle()
    {
        EXPECT_TRUE(g_vm.WaitIdle());
        m_svc->Flush();
        MSG msg{};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        std::vector<Packet> got;
        got.swap(g_packets);
        return got;
    }
    std::vector<Packet> Advance(uint32_t ms)
    {
        EXPECT_TRUE(g_vm.VMAdvanceTime(ms));
        return Settle();
    }
    std::vector<Packet> Ticks(int n)
    {
        m_svc->Ticks(n);
        return Settle();
    }
    void Command(const char* cmd)
    {
        std::string reply;
        EXPECT_TRUE(g_vm.Command(cmd, &reply)) << cmd << ": " << reply;
    }
    // The start-up dialog's part: it keeps the card state in the store.
    void InsertAndRegister()
    {
        ASSERT_TRUE(g_vm.VMSetDevicePresent(1));
        ASSERT_EQ(Ids(Settle()), (std::vector<DWORD>{RZ_DEV_EVENT_DEVICE_INSERT}));
        CNetCardStatus::Instance().SetCardState(CNetCardStatus::CARD_INSERTED);
        ASSERT_EQ(Ids(Advance(200)), (std::vector<DWORD>{RZ_DEV_EVENT_MS_AVAILABLE, RZ_SRV_EVENT_SIM_STATE}));
        CNetCardStatus::Instance().SetCardState(CNetCardStatus::CARD_AVAILABLE);
        Advance(1000);
    }

    std::unique_ptr<ProbeCardStatus> m_svc;
    HWND m_wnd = nullptr;
};

const std::vector<DWORD> kRegistration = {
    // the mode change re-reads status and signal and posts all three
    RZ_SRV_EVENT_SYS_MODE, RZ_SRV_EVENT_SRV_STATE, RZ_SRV_EVENT_RSSI,
    // the report of service, with the signal re-read
    RZ_SRV_EVENT_SRV_STATE, RZ_SRV_EVENT_RSSI,
    RZ_SRV_EVENT_PLMN_ID, RZ_SRV_EVENT_ROAM_STATE, RZ_SRV_EVENT_SRV_DOMAIN, RZ_SRV_EVENT_RSSI,
};

}  // namespace

TEST_F(CardStatusOnModem, FollowsInsertRegistrationSignalRoamingAndRemoval)
{
    StartModem(false);
    ASSERT_TRUE(g_vm.VMSetDevicePresent(1));
    EXPECT_EQ(Ids(Settle()), (std::vector<DWORD>{RZ_DEV_EVENT_DEVICE_INSERT}));
    CNetCardStatus& store = CNetCardStatus::Instance();
    store.SetCardState(CNetCardStatus::CARD_INSERTED);

    EXPECT_EQ(Ids(Advance(200)), (std::vector<DWORD>{RZ_DEV_EVENT_MS_AVAILABLE, RZ_SRV_EVENT_SIM_STATE}));
    store.SetCardState(CNetCardStatus::CARD_AVAILABLE);

    // SIM ready: both stores of both kinds, passed on unchanged.
    const auto ready = Advance(200);
    EXPECT_EQ(Ids(ready), (std::vector<DWORD>{RZ_PBM_EVENT_READY_EX, RZ_WMS_EVENT_READY_EX, RZ_PBM_EVENT_READY,
                                              RZ_PBM_EVENT_READY_EX, RZ_WMS_EVENT_READY, RZ_WMS_EVENT_READY_EX}));
    if (ready.size() == 6) {
        EXPECT_EQ(ready[0].U32(), static_cast<DWORD>(RZ_STORE_NV));
        EXPECT_EQ(ready[3].U32(), static_cast<DWORD>(RZ_STORE_SIM));
    }

    const auto reg = Advance(200);
    ASSERT_EQ(Ids(reg), kRegistration);
    EXPECT_EQ(reg[0].data.size(), 4u);
    EXPECT_EQ(reg[0].U32(), static_cast<DWORD>(RZ_SYSMODE_WCDMA));
    // The device reports service in one byte; the windows get four.
    EXPECT_EQ(reg[3].data.size(), 4u);
    EXPECT_EQ(reg[3].U32(), static_cast<DWORD>(RZ_SYS_SRV_STATUS_SRV));
    ASSERT_EQ(reg[4].data.size(), sizeof(SRssiType));
    EXPECT_EQ(reg[4].data[2], 80);
    EXPECT_EQ(store.GetSysMode(), static_cast<DWORD>(RZ_SYSMODE_WCDMA));
    EXPECT_TRUE(store.IsInService());

    // Signal changes reach the store and the windows.
    ASSERT_TRUE(g_vm.VMSetSignal(35));
    const auto sig = Settle();
    ASSERT_EQ(Ids(sig), (std::vector<DWORD>{RZ_SRV_EVENT_RSSI}));
    EXPECT_EQ(sig[0].data[2], 35);
    SRssiType rssi{};
    store.GetRssi(&rssi);
    EXPECT_EQ(rssi.byLevel, 35);

    Command("roam on");
    const auto roam = Settle();
    ASSERT_EQ(Ids(roam), (std::vector<DWORD>{RZ_SRV_EVENT_ROAM_STATE}));
    EXPECT_EQ(roam[0].U32(), 1u);

    ASSERT_TRUE(g_vm.VMSetDevicePresent(0));
    EXPECT_EQ(Ids(Settle()), (std::vector<DWORD>{RZ_DEV_EVENT_DEVICE_REJECT}));
}

TEST_F(CardStatusOnModem, PinRequiredThenVerified)
{
    StartModem(true);
    ASSERT_TRUE(g_vm.VMSetDevicePresent(1));
    Settle();
    CNetCardStatus& store = CNetCardStatus::Instance();
    store.SetCardState(CNetCardStatus::CARD_INSERTED);
    Advance(200);
    store.SetCardState(CNetCardStatus::CARD_AVAILABLE);
    // Only the modem's own stores; the limited service is not passed on.
    EXPECT_EQ(Ids(Advance(1000)), (std::vector<DWORD>{RZ_PBM_EVENT_READY_EX, RZ_WMS_EVENT_READY_EX}));

    ASSERT_TRUE(store.QueryPinStatus());
    EXPECT_EQ(store.GetPinState(), 3u);   // PIN must be entered
    EXPECT_GT(store.GetPinRemainTimes(), 0u);

    unsigned char status = 0;
    uint32_t err = 0;
    ASSERT_TRUE(ApiSRVVerifyPin(0, "1234", &status, &err)) << err;
    EXPECT_EQ(Ids(Advance(200)), (std::vector<DWORD>{RZ_PBM_EVENT_READY, RZ_PBM_EVENT_READY_EX, RZ_WMS_EVENT_READY,
                                                     RZ_WMS_EVENT_READY_EX}));
    EXPECT_EQ(Ids(Advance(200)), kRegistration);
    ASSERT_TRUE(store.QueryPinStatus());
    EXPECT_EQ(store.GetPinState(), 2u);   // verified

    // The report of service ended the two-minute wait of the limited service.
    EXPECT_TRUE(Ticks(300).empty());
}

// A loss of service is only passed on when it lasted 120 s.
TEST_F(CardStatusOnModem, ServiceLossTimer)
{
    struct Step { const char* command; int ticks; std::vector<DWORD> expect; };
    struct Case { const char* name; std::vector<Step> steps; DWORD finalStatus; };
    const Case cases[] = {
        {"lost for good",
         {{"service 0", 0, {}},
          {nullptr, 119, {}},
          // re-read: out of service, posted with the store's last signal
          {nullptr, 1, {RZ_SRV_EVENT_SRV_STATE, RZ_SRV_EVENT_RSSI}},
          {nullptr, 240, {}}},
         0},
        {"back within 30 s",
         {{"service 1", 30, {}},
          {"service 2", 0, {RZ_SRV_EVENT_SRV_STATE, RZ_SRV_EVENT_RSSI}},
          {nullptr, 240, {}}},
         2},
        {"each report restarts the wait",
         {{"service 1", 100, {}},
          {"service 0", 119, {}},
          {nullptr, 1, {RZ_SRV_EVENT_SRV_STATE, RZ_SRV_EVENT_RSSI}}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartModem(false);
        InsertAndRegister();
        for (const Step& s : c.steps) {
            if (s.command != nullptr) {
                Command(s.command);
                EXPECT_TRUE(g_vm.WaitIdle());   // the report is queued before the ticks
            }
            m_svc->Ticks(s.ticks);
            const auto got = Settle();
            EXPECT_EQ(Ids(got), s.expect) << (s.command ? s.command : "ticks") << " + " << s.ticks;
            if (got.size() == 2) {
                EXPECT_EQ(got[0].data.size(), 4u);
                EXPECT_EQ(got[0].U32(), c.finalStatus);
                EXPECT_EQ(got[1].data[2], 80);   // the last known signal
            }
        }
        EXPECT_EQ(CNetCardStatus::Instance().GetSrvStatus(), c.finalStatus);
        TearDown();
    }
}

// A failed device query is retried 30 s later by the full re-read.
TEST_F(CardStatusOnModem, FailedSignalReadIsRetriedAfter30s)
{
    StartModem(false);
    InsertAndRegister();
    ASSERT_TRUE(g_vm.VMFailNext("SRVGetCurRSSI", 1, RZ_ERR_DEVICE_BUSY));
    m_svc->PostSyncSysStatus();
    const auto first = Settle();
    ASSERT_EQ(Ids(first), (std::vector<DWORD>{RZ_SRV_EVENT_SYS_MODE, RZ_SRV_EVENT_SRV_STATE, RZ_SRV_EVENT_RSSI}));
    EXPECT_EQ(first[2].data[2], 80);   // the record kept from before
    EXPECT_TRUE(Ticks(29).empty());
    EXPECT_EQ(Ids(Ticks(1)), (std::vector<DWORD>{RZ_SRV_EVENT_SYS_MODE, RZ_SRV_EVENT_SRV_STATE, RZ_SRV_EVENT_RSSI}));
    EXPECT_TRUE(Ticks(60).empty());
}

// Events the service drops or ignores; a forwarded event after each shows
// the service went on.
TEST_F(CardStatusOnModem, DroppedAndIgnoredEvents)
{
    struct Case { const char* name; uint32_t group; DWORD id; std::vector<BYTE> data; DWORD cardState; };
    const Case cases[] = {
        {"status other", RZ_GROUP_SRV, RZ_SRV_EVENT_STATUS_OTHER, {0, 0, 0, 0}, 2},
        {"short signal", RZ_GROUP_SRV, RZ_SRV_EVENT_RSSI, {80}, 2},
        {"empty service state", RZ_GROUP_SRV, RZ_SRV_EVENT_SRV_STATE, {}, 2},
        {"short mode", RZ_GROUP_SRV, RZ_SRV_EVENT_SYS_MODE, {5, 0}, 2},
        {"mode while radio unavailable", RZ_GROUP_SRV, RZ_SRV_EVENT_SYS_MODE, {3, 0, 0, 0}, 3},
        {"request while no device", RZ_GROUP_SRV, CCardStatus::QVMSG_SYNC_SYS_STATUS, {}, 1},
    };
    StartModem(false);
    CNetCardStatus& store = CNetCardStatus::Instance();
    const uint32_t roam = 1;
    for (const Case& c : cases) {
        store.SetCardState(c.cardState);
        store.SetSysMode(7);
        if (c.id == CCardStatus::QVMSG_SYNC_SYS_STATUS)
            m_svc->PostSyncSysStatus();
        else
            ASSERT_TRUE(g_vm.VMInjectEvent(c.group, c.id, c.data.data(), static_cast<uint32_t>(c.data.size())));
        ASSERT_TRUE(g_vm.VMInjectEvent(RZ_GROUP_SRV, RZ_SRV_EVENT_ROAM_STATE,
                                     reinterpret_cast<const unsigned char*>(&roam), sizeof(roam)));
        EXPECT_EQ(Ids(Settle()), (std::vector<DWORD>{RZ_SRV_EVENT_ROAM_STATE})) << c.name;
        EXPECT_EQ(store.GetSysMode(), 7u) << c.name;
    }
}

TEST_F(CardStatusOnModem, WindowSubscribedTwiceHearsTwice)
{
    StartModem(false);
    m_svc->AddNotifyWnd(m_wnd);
    const uint32_t domain = RZ_SRV_DOMAIN_PS;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&domain);
    ASSERT_TRUE(g_vm.VMInjectEvent(RZ_GROUP_SRV, RZ_SRV_EVENT_SRV_DOMAIN, bytes, sizeof(domain)));
    EXPECT_EQ(Settle().size(), 2u);
    m_svc->RemoveNotifyWnd(m_wnd);
    ASSERT_TRUE(g_vm.VMInjectEvent(RZ_GROUP_SRV, RZ_SRV_EVENT_SRV_DOMAIN, bytes, sizeof(domain)));
    const auto once = Settle();
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].U32(), domain);
    m_svc->RemoveNotifyWnd(m_wnd);
    ASSERT_TRUE(g_vm.VMInjectEvent(RZ_GROUP_SRV, RZ_SRV_EVENT_SRV_DOMAIN, bytes, sizeof(domain)));
    EXPECT_TRUE(Settle().empty());
}
