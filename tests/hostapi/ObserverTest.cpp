// Observer registration and delivery.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "HostLib.h"

using namespace hosttest;

namespace {

// A plain function observer gets only an id and a data pointer, nothing that says who registered
// it, so each group needs a recorder with static storage. These outlive a single test.
Recorder g_functions[6];
// G is fixed at compile time, so each instance has its own address to register and its own
// recorder. Null data is recorded with length 0. Other data must hold at least four readable
// bytes, as the events sent to these functions here do.
template <int G>
void FunctionObserver(uint32_t id, void* data) {
    // Kind 2 carries no length: keep the first four bytes.
    g_functions[G].OnRZNotify(0, id, static_cast<const unsigned char*>(data), data ? 4 : 0);
}
RZNotifyFunc kFunctions[6] = {FunctionObserver<0>, FunctionObserver<1>, FunctionObserver<2>,
                              FunctionObserver<3>, FunctionObserver<4>, FunctionObserver<5>};

// The DEV pointer types stand for all six groups. That compiles only while every group's register
// and unregister calls share the DEV signatures.
struct GroupCalls {
    PFN_DEVRegisterObserver reg;
    PFN_DEVUnRegisterObserver unreg;
};

// The position in the list is also the group number given to VMInjectEvent: DEV 0, SRV 1, PB 2,
// SMS 3, CM 4, DS 5. Keep it in step with the ids array in the test. The pointers are copied, so a
// list made before a reload of the library must not be used after it.
std::vector<GroupCalls> Groups(const Exports& x) {
    return {{x.DEVRegisterObserver, x.DEVUnRegisterObserver}, {x.SRVRegisterObserver, x.SRVUnRegisterObserver},
            {x.PBRegisterObserver, x.PBUnRegisterObserver},   {x.SMSRegisterObserver, x.SMSUnRegisterObserver},
            {x.CMRegisterObserver, x.CMUnRegisterObserver},   {x.DSRegisterObserver, x.DSUnRegisterObserver}};
}

// Twelve observers are registered, an object and a function for each group, and one event goes to
// each group. Exactly one event per recorder rules out both a lost delivery and one that crosses
// groups.
TEST(HostApiObservers, EachGroupAndKindGetsOnlyItsGroupsEvents) {
    HostLib lib;
    Recorder objects[6];
    auto groups = Groups(lib.x);
    for (int g = 0; g < 6; ++g) {
        // The result is dropped on purpose: the static recorder may still hold events from an
        // earlier run in the same process.
        g_functions[g].Take();
        ASSERT_TRUE(groups[g].reg(&objects[g], RZ_OBSERVER_INTERFACE));
        ASSERT_TRUE(groups[g].reg(reinterpret_cast<void*>(kFunctions[g]), RZ_OBSERVER_FUNCTION));
    }
    const uint32_t ids[6] = {RZ_DEV_EVENT_MS_AVAILABLE, RZ_SRV_EVENT_RSSI, RZ_PBM_EVENT_READY_EX,
                             RZ_WMS_EVENT_MSG_ARRIVED,  RZ_CALL_EVENT_CONNECT, RZ_DS_EVENT_DS_STATE};
    for (uint32_t g = 0; g < 6; ++g) {
        // The payload names the group as well: group 3 sends 103, so a mixed-up delivery shows in
        // the value even if the id were right.
        uint32_t value = 100 + g;
        ASSERT_TRUE(lib.x.VMInjectEvent(g, ids[g], reinterpret_cast<unsigned char*>(&value), 4));
    }
    // Callbacks run on a delivery thread, so the recorders are read only after this.
    lib.Settle();
    for (int g = 0; g < 6; ++g) {
        SCOPED_TRACE(g);
        for (Recorder* r : {&objects[g], &g_functions[g]}) {
            auto events = r->Take();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].id, ids[g]);
            EXPECT_EQ(events[0].As<uint32_t>(), 100u + g);
        }
        EXPECT_TRUE(groups[g].unreg(&objects[g], RZ_OBSERVER_INTERFACE));
        EXPECT_TRUE(groups[g].unreg(reinterpret_cast<void*>(kFunctions[g]), RZ_OBSERVER_FUNCTION));
        // The first removal took the registration away, so a second one for the same pair must
        // report failure.
        EXPECT_FALSE(groups[g].unreg(&objects[g], RZ_OBSERVER_INTERFACE));
    }
}

TEST(HostApiObservers, RegisteredBeforeLoadSeeTheStartInOrder) {
    HostLib lib;
    Recorder dev, srv, pb, sms;
    lib.x.DEVRegisterObserver(&dev, 1);
    lib.x.SRVRegisterObserver(&srv, 1);
    lib.x.PBRegisterObserver(&pb, 1);
    lib.x.SMSRegisterObserver(&sms, 1);
    // The observers are registered before this call so that the first events of the start are
    // recorded too.
    lib.Load();
    lib.Advance(2000);
    EXPECT_EQ(dev.Ids(), (std::vector<uint32_t>{RZ_DEV_EVENT_DEVICE_INSERT, RZ_DEV_EVENT_MS_AVAILABLE}));
    auto pbEvents = pb.Take();
    // The modem's book announces itself first, then comes the general ready event, then the SIM's
    // book. The size is asserted because the indexing below needs three entries.
    ASSERT_EQ(pbEvents.size(), 3u);
    EXPECT_EQ(V(pbEvents[0].id), RZ_PBM_EVENT_READY_EX);
    EXPECT_EQ(pbEvents[0].As<uint32_t>(), uint32_t(RZ_STORE_NV));
    EXPECT_EQ(V(pbEvents[1].id), RZ_PBM_EVENT_READY);
    EXPECT_EQ(pbEvents[2].As<uint32_t>(), uint32_t(RZ_STORE_SIM));
    EXPECT_EQ(sms.Ids(), (std::vector<uint32_t>{RZ_WMS_EVENT_READY_EX, RZ_WMS_EVENT_READY, RZ_WMS_EVENT_READY_EX}));
    auto srvEvents = srv.Take();
    ASSERT_FALSE(srvEvents.empty());
    EXPECT_EQ(V(srvEvents[0].id), RZ_SRV_EVENT_SIM_STATE);
    EXPECT_EQ(srvEvents[0].data.at(0), RZ_SIM_STATUS_SIM);
    // Each state event overwrites the flag, so only the last one counts: the start may pass
    // through states without service but must end in service.
    bool inService = false;
    for (auto& e : srvEvents)
        if (e.id == RZ_SRV_EVENT_SRV_STATE) {
            EXPECT_EQ(e.data.size(), 1u);
            inService = e.data[0] == RZ_SYS_SRV_STATUS_SRV;
        }
    EXPECT_TRUE(inService);
    // The recorders are declared after lib and so destroyed before it. They must be unregistered
    // while they still exist.
    for (void* o : {static_cast<void*>(&dev)}) lib.x.DEVUnRegisterObserver(o, 1);
    lib.x.SRVUnRegisterObserver(&srv, 1);
    lib.x.PBUnRegisterObserver(&pb, 1);
    lib.x.SMSUnRegisterObserver(&sms, 1);
}

// Holds the delivery thread inside its callback until released.
class SlowObserver : public IRZNotify {
public:
    void OnRZNotify(uint32_t, uint32_t, const unsigned char*, uint32_t) override {
        calls++;
        // Only the first call blocks. Later calls just count, because a promise gives out its
        // future once and takes a value once; a second pass through this branch would throw.
        if (calls == 1) {
            entered.set_value();
            release.get_future().wait();
            // Read while the callback is still running: true here means that the unregister call
            // came back too early. finished is set last, so it marks the end of the callback's
            // work.
            unregisterReturnedEarly = unregisterReturned.load();
            finished = true;
        }
    }
    // The counter and the flags are shared between the delivery thread, the unregistering thread
    // and the test thread, hence the atomics.
    std::atomic<int> calls{0};
    std::promise<void> entered, release;
    std::atomic<bool> unregisterReturned{false}, unregisterReturnedEarly{false}, finished{false};
};

// The steps are chained by promises: the callback enters, a second thread starts to unregister,
// the test sees that thread held up, and only then is the callback released.
TEST(HostApiObservers, NoCallbackRunsAfterUnregisterReturns) {
    HostLib lib;
    SlowObserver slow;
    ASSERT_TRUE(lib.x.CMRegisterObserver(&slow, 1));
    uint32_t h = 1;
    lib.x.VMInjectEvent(RZ_GROUP_CM, RZ_CALL_EVENT_NOTIFY, reinterpret_cast<unsigned char*>(&h), 4);
    // The callback must be inside before the unregister starts, or there would be nothing to wait
    // for. The time limit turns a missing delivery into a failure instead of a hang.
    ASSERT_EQ(slow.entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::promise<void> calling, returned;
    std::thread unregister([&] {
        calling.set_value();
        EXPECT_TRUE(lib.x.CMUnRegisterObserver(&slow, 1));
        slow.unregisterReturned = true;
        returned.set_value();
        // Once the unregister call has returned, the callback must have run to its end.
        EXPECT_TRUE(slow.finished);
    });
    // EXPECT, not ASSERT: leaving the test here would destroy a thread that is not joined, which
    // ends the process.
    EXPECT_EQ(calling.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // While the callback runs, the unregister call must not come back.
    auto back = returned.get_future();
    EXPECT_EQ(back.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    slow.release.set_value();
    unregister.join();
    EXPECT_FALSE(slow.unregisterReturnedEarly);
    // Five more events after the removal must leave the count at 1.
    for (int i = 0; i < 5; ++i)
        lib.x.VMInjectEvent(RZ_GROUP_CM, RZ_CALL_EVENT_NOTIFY, reinterpret_cast<unsigned char*>(&h), 4);
    lib.Settle();
    EXPECT_EQ(slow.calls.load(), 1);
}

// Unregisters itself from inside its callback. An unregister call that waits for a running
// callback would wait for itself here, so this case must return at once and still report success.
class SelfRemover : public IRZNotify {
public:
    void OnRZNotify(uint32_t, uint32_t, const unsigned char*, uint32_t) override {
        ++calls;
        removed = unreg(this, RZ_OBSERVER_INTERFACE);
    }
    // Called without a null check, so it must be set before the first event arrives.
    PFN_DSUnRegisterObserver unreg = nullptr;
    int calls = 0;
    bool removed = false;
};

TEST(HostApiObservers, UnregisterFromItsOwnCallbackEndsDelivery) {
    HostLib lib;
    SelfRemover self;
    self.unreg = lib.x.DSUnRegisterObserver;
    Recorder other;
    lib.x.DSRegisterObserver(&self, 1);
    lib.x.DSRegisterObserver(&other, 1);
    uint32_t state = RZ_DS_STATE_CONNECTED;
    // The first event removes self, yet other must get all three: a removal in the middle of a
    // delivery may not skip the remaining observers.
    for (int i = 0; i < 3; ++i)
        lib.x.VMInjectEvent(RZ_GROUP_DS, RZ_DS_EVENT_DS_STATE, reinterpret_cast<unsigned char*>(&state), 4);
    lib.Settle();
    EXPECT_EQ(self.calls, 1);
    EXPECT_TRUE(self.removed);
    EXPECT_EQ(other.Take().size(), 3u);
    lib.x.DSUnRegisterObserver(&other, 1);
}

TEST(HostApiObservers, RejectsUnknownKindsAndNullObservers) {
    HostLib lib;
    Recorder r;
    EXPECT_FALSE(lib.x.SMSRegisterObserver(&r, 3));
    EXPECT_FALSE(lib.x.SMSRegisterObserver(nullptr, 1));
    EXPECT_TRUE(lib.x.SMSRegisterObserver(&r, 1));
    EXPECT_TRUE(lib.x.SMSRegisterObserver(&r, 1));  // twice: still one delivery
    // Null data with length 0 is a valid event and must arrive with an empty payload.
    lib.x.VMInjectEvent(RZ_GROUP_SMS, RZ_WMS_EVENT_READY, nullptr, 0);
    lib.Settle();
    auto events = r.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].data.empty());
    EXPECT_TRUE(lib.x.SMSUnRegisterObserver(&r, 1));
}

}  // namespace
