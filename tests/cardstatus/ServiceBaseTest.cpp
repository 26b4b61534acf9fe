/*
 * Checks how a service built on QVServiceBase queues library events and registers its observers. A
 * test reports events through OnRZNotify, the service takes them in OnQVMsg, the table picks OnSeq
 * or OnFlush, and OnSeq appends to seen. Flush must come after the last report and before seen is
 * read, since it waits until the queue has reached its marker. The fixture puts counting fakes in
 * place of the register and unregister calls before a service is created.
 */
#include "ApiSwap.h"

#include "cardstatus/QVServiceBase.h"
#include "netapi/ApiLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr DWORD EV_SEQ = 60001;
constexpr DWORD EV_FLUSH = 60002;

// A service whose table records (thread tag, sequence number) events.
class RecordingService : public QVServiceBase
{
public:
    RecordingService() { SetTickPeriod(0); }
    // Uninit runs here, while the table and seen still exist; left to the base destructor, an
    // event could reach an object whose derived part is gone. Some tests have called it already,
    // so a second call has to be harmless.
    ~RecordingService() override { LazyUninit(); }

    int OnQVMsg(QVMsg* pMsg) override { return DispatchEvent(this, s_table, pMsg); }

    void Flush()
    {
        std::promise<void> done;
        // Set before the marker is posted, because OnFlush may run before this thread goes on.
        m_done = &done;
        auto f = done.get_future();
        PostQVMsg(EV_FLUSH, nullptr, 0);
        f.wait();
    }

    std::vector<std::pair<DWORD, DWORD>> seen;
    std::atomic<int> inHandler{0};
    std::atomic<bool> overlapped{false};

private:
    int OnSeq(const BYTE* pData, DWORD dwLen)
    {
        // The counter passes 1 only if a second handler starts before the first has left; the
        // yield below gives such an overlap more chance to show.
        if (++inHandler != 1)
            overlapped = true;
        DWORD v[2];
        std::memcpy(v, pData, sizeof(v));
        seen.emplace_back(v[0], v[1]);
        std::this_thread::yield();
        --inHandler;
        return 0;
    }
    int OnFlush(const BYTE*, DWORD)
    {
        m_done->set_value();
        return 0;
    }

    std::promise<void>* m_done = nullptr;
    static const QVServiceEvent<RecordingService> s_table[];
};

const QVServiceEvent<RecordingService> RecordingService::s_table[] = {
    {EV_SEQ, &RecordingService::OnSeq},
    {EV_FLUSH, &RecordingService::OnFlush},
    {0, nullptr},
};

std::atomic<int> g_registered{0};
std::atomic<int> g_unregistered{0};
// Adds 1 for the expected observer kind and 0 for another, so a wrong kind shows up as a low
// count.
BOOL8 FakeRegister(void*, uint32_t kind) { g_registered += kind == RZ_OBSERVER_INTERFACE; return 1; }
BOOL8 FakeUnRegister(void*, uint32_t kind) { g_unregistered += kind == RZ_OBSERVER_INTERFACE; return 1; }

class ServiceBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_registered = 0;
        g_unregistered = 0;
        m_swap.Set(ApiDEVRegisterObserver, &FakeRegister);
        m_swap.Set(ApiSRVRegisterObserver, &FakeRegister);
        m_swap.Set(ApiPBRegisterObserver, &FakeRegister);
        m_swap.Set(ApiSMSRegisterObserver, &FakeRegister);
        m_swap.Set(ApiDSRegisterObserver, &FakeRegister);
        m_swap.Set(ApiDEVUnRegisterObserver, &FakeUnRegister);
        m_swap.Set(ApiSRVUnRegisterObserver, &FakeUnRegister);
        m_swap.Set(ApiPBUnRegisterObserver, &FakeUnRegister);
        m_swap.Set(ApiSMSUnRegisterObserver, &FakeUnRegister);
        m_swap.Set(ApiDSUnRegisterObserver, &FakeUnRegister);
    }
    ApiSwap m_swap;
};

}  // namespace

// Events reported on two library threads at once are handled one at a time,
// each thread's events in the order it reported them.
TEST_F(ServiceBase, EventsFromTwoLibraryThreadsKeepTheirOrder)
{
    RecordingService svc;
    svc.LazyInit();
    EXPECT_EQ(g_registered, 5);
    constexpr DWORD kPerThread = 2000;
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    auto report = [&](DWORD tag) {
        start.wait();
        for (DWORD i = 0; i < kPerThread; ++i) {
            // The pair lasts for one pass of the loop, so the order check below would also catch a
            // service that kept just the pointer.
            const DWORD v[2] = {tag, i};
            svc.OnRZNotify(0, EV_SEQ, reinterpret_cast<const unsigned char*>(v), sizeof(v));
        }
    };
    std::thread a(report, 1), b(report, 2);
    go.set_value();
    a.join();
    b.join();
    svc.Flush();

    ASSERT_EQ(svc.seen.size(), 2 * kPerThread);
    EXPECT_FALSE(svc.overlapped);
    // Indexed by tag 1 or 2, with slot 0 unused. If tag 1 brought 0, 1, 3, the third check would
    // fail with 3 against 2; how the two threads interleave does not matter.
    DWORD next[3] = {0, 0, 0};
    for (const auto& [tag, seq] : svc.seen) {
        ASSERT_EQ(seq, next[tag]) << "thread " << tag;
        ++next[tag];
    }
}

TEST_F(ServiceBase, UnknownIdIsConsumedAndLaterEventsStillHandled)
{
    RecordingService svc;
    svc.LazyInit();
    const DWORD v[2] = {1, 0};
    svc.OnRZNotify(0, 59999, nullptr, 0);
    svc.OnRZNotify(0, EV_SEQ, reinterpret_cast<const unsigned char*>(v), sizeof(v));
    svc.Flush();
    ASSERT_EQ(svc.seen.size(), 1u);
}

TEST_F(ServiceBase, UninitWithoutInitReturnsAndStillUnregisters)
{
    RecordingService svc;
    svc.LazyUninit();
    EXPECT_EQ(g_registered, 0);
    EXPECT_EQ(g_unregistered, 5);
}

TEST_F(ServiceBase, OptionalDeviceUnregisterIsSkippedWhenAbsent)
{
    // Replaces the fake from SetUp with a null entry; the other four unregister calls must still
    // be made.
    m_swap.Set(ApiDEVUnRegisterObserver, static_cast<PFN_DEVUnRegisterObserver>(nullptr));
    RecordingService svc;
    svc.LazyInit();
    svc.LazyUninit();
    EXPECT_EQ(g_unregistered, 4);
}

TEST_F(ServiceBase, AfterUninitTimersOnlyRecordAndPostsFail)
{
    RecordingService svc;
    svc.LazyInit();
    svc.LazyUninit();
    svc.SetTimer(4013, 1);
    EXPECT_FALSE(svc.PostQVMsg(EV_SEQ, nullptr, 0));
}
