// Voice calls: the events of a call's life in their order.
#include "HostLib.h"

using namespace hosttest;

namespace {

// Drives a library through its C exports and checks which call events reach an observer, in which
// order and with what payload. The fixture loads the library, runs its clock on two seconds and
// then registers one recorder. Tests start calls with Dial, with the VM exports that play the far
// end, or with text commands. Advance or Settle must come before the recorder is read, because
// events are awaited there. Take empties the recorder, so each later look sees just what came
// since.
class HostApiCalls : public ::testing::Test {
protected:
    void SetUp() override {
        lib.Load();
        lib.Advance(2000);
        // Registering after the two seconds have run keeps start-up events out of the recorder, so
        // tests can compare exact event lists.
        lib.x.CMRegisterObserver(&cm, 1);
    }
    // The recorder is declared after the library and is therefore destroyed first. Unregistering
    // here takes its pointer back while both still exist.
    void TearDown() override { lib.x.CMUnRegisterObserver(&cm, 1); }
    // The expectation is not fatal, so after a refused dial the caller goes on with whatever
    // handle was written, 0 if none was.
    uint32_t Dial(const char* number) {
        uint32_t h = 0, err = 0;
        EXPECT_TRUE(lib.x.CMDialOut(number, &h, &err)) << err;
        return h;
    }
    // These lines are appended to the base settings in HostLib, where RemoteAnswer is manual. A
    // dialled call is therefore answered when a test calls VMRemoteAnswer. The ring timeout is
    // what the 31000 ms step in the unanswered-calls test has to exceed.
    HostLib lib{"[Call]\nBusyNumbers = 10086\nRingTimeoutMs = 30000\n"};
    Recorder cm;
};

TEST_F(HostApiCalls, DialOutAnsweredThenHungUpByTheFarEnd) {
    uint32_t h = Dial("5550100");
    lib.Advance(1000);
    ASSERT_TRUE(lib.x.VMRemoteAnswer(h));
    // Duration counts from the answer: the 1000 ms of dialling before it are left out, so 5000 ms
    // here must read as 5 seconds, both in the call info and in the end event.
    lib.Advance(5000);
    SCallInfoType info{};
    uint32_t err = 0;
    ASSERT_TRUE(lib.x.CMGetCallInfoEx(h, &info, &err));
    EXPECT_EQ(V(info.Status), uint32_t(RZ_CALL_STATUS_TALKING));
    EXPECT_EQ(V(info.Duration), 5u);
    EXPECT_EQ(V(info.Direction), 1);
    EXPECT_STREQ(info.Num, "5550100");
    ASSERT_TRUE(lib.x.VMRemoteHangUp(h));
    lib.Settle();
    auto events = cm.Take();
    // Comparing the whole list of ids checks order and completeness at once; an extra or missing
    // event fails as well as a swapped one.
    std::vector<uint32_t> ids;
    for (auto& e : events) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{RZ_CALL_EVENT_ORIG, RZ_CALL_EVENT_CALL_CONF, RZ_CALL_EVENT_CONNECT,
                                          RZ_CALL_EVENT_END_EX}));
    auto orig = events[0].As<SCallEventOrigType>();
    EXPECT_EQ(V(orig.hCall), h);
    EXPECT_EQ(V(orig.CallType), uint32_t(RZ_CALL_TYPE_NORMAL));
    EXPECT_EQ(events[1].As<uint32_t>(), h);
    // As copies at most the bytes that are there and leaves the rest zero, so a short record would
    // pass unnoticed as zero fields. The size is therefore checked before decoding.
    ASSERT_EQ(events[3].data.size(), sizeof(SCallEventEndType));
    auto end = events[3].As<SCallEventEndType>();
    EXPECT_EQ(V(end.hCall), h);
    EXPECT_EQ(V(end.dwDuration), 5u);
    EXPECT_EQ(V(end.byEndStatus), RZ_CALL_END_REMOTE);
    EXPECT_EQ(V(end.byCcCausePresent), 1);
    EXPECT_EQ(V(end.byCcCause), 16);
    // The handle dies with the call, so ending it again is refused with its own error code.
    EXPECT_FALSE(lib.x.CMEndCall(h, &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_NO_CALL));
}

TEST_F(HostApiCalls, IncomingAnsweredAndEndedHere) {
    uint32_t h = 0, err = 0;
    ASSERT_TRUE(lib.x.VMIncomingCall("5550199", 0, &h));
    lib.Settle();
    ASSERT_TRUE(lib.x.CMAnswer(h, &err));
    lib.Advance(3000);
    char digits[16] = {0};
    // The log ends up as "5#" from four attempts: '5' is recorded, the first of the two '#' calls
    // adds one '#', the second succeeds without adding another, and 'x' is refused and leaves no
    // trace.
    EXPECT_TRUE(lib.x.CMDtmfDial('5', h, &err));
    EXPECT_TRUE(lib.x.CMDtmfDialEx(0, 0, '#', h, &err));
    EXPECT_TRUE(lib.x.CMDtmfDialEx(0, 1, '#', h, &err));
    EXPECT_FALSE(lib.x.CMDtmfDial('x', h, &err));
    lib.x.VMGetDtmfLog(digits, sizeof digits);
    EXPECT_STREQ(digits, "5#");
    ASSERT_TRUE(lib.x.CMEndCall(h, &err));
    lib.Settle();
    auto events = cm.Take();
    // Tones bring no event to the call observer: the three events are the incoming call, the
    // connect and the end.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id, RZ_CALL_EVENT_INCOM);
    auto in = events[0].As<SCallEventIncomType>();
    EXPECT_EQ(V(in.hCall), h);
    EXPECT_STREQ(in.szCallNumber, "5550199");
    EXPECT_EQ(events[1].id, RZ_CALL_EVENT_CONNECT);
    auto end = events[2].As<SCallEventEndType>();
    EXPECT_EQ(V(end.byEndStatus), RZ_CALL_END_LOCAL);
    EXPECT_EQ(V(end.dwDuration), 3u);
    EXPECT_FALSE(lib.x.CMDtmfDial('1', h, &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_NO_CALL));
}

// Each row gives a label and the three end fields expected for it. The label also selects how the
// call is set up, so changing its text means changing the comparisons in the loop too.
TEST_F(HostApiCalls, UnansweredCallsEndAsTheDeviceSaysWhy) {
    struct Case {
        const char* what;
        uint8_t status, statusEx, cause;
    };
    const Case cases[] = {
        {"caller gives up", RZ_CALL_END_MISSED, RZ_CALL_END_EX_NORMAL, 0},
        {"rejected here", RZ_CALL_END_REJECTED, RZ_CALL_END_EX_NORMAL, 0},
        {"busy far end", RZ_CALL_END_REMOTE, RZ_CALL_END_EX_CAUSE, 17},
        {"no answer", RZ_CALL_END_REMOTE, RZ_CALL_END_EX_CAUSE, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t h = 0, err = 0;
        std::string what = c.what;
        if (what == "caller gives up" || what == "rejected here") {
            ASSERT_TRUE(lib.x.VMIncomingCall("5550199", 1, &h));
            lib.Settle();
            // Ending a call that was not yet answered is what rejects it. Without this step the
            // row would run into the ring timeout like the first one.
            if (what == "rejected here") {
                ASSERT_TRUE(lib.x.CMEndCall(h, &err));
            }
        } else {
            // 10086 is the number listed under BusyNumbers in the fixture's settings; 5550123 is
            // not listed, so it rings until the timeout.
            h = Dial(what == "busy far end" ? "10086" : "5550123");
        }
        // One step of 31000 ms passes the 30000 ms ring timeout, so the calls nobody answers are
        // over by now. The rejected one has ended already and is not affected.
        lib.Advance(31000);
        auto events = cm.Take();
        ASSERT_FALSE(events.empty());
        // The rows differ in the events before the end, so just the last one is examined. Take in
        // each round keeps a previous row's end event from being mistaken for this one.
        EXPECT_EQ(events.back().id, RZ_CALL_EVENT_END_EX);
        auto end = events.back().As<SCallEventEndType>();
        EXPECT_EQ(V(end.hCall), h);
        EXPECT_EQ(V(end.byEndStatus), c.status);
        EXPECT_EQ(V(end.byEndStatusEx), c.statusEx);
        EXPECT_EQ(V(end.byCcCause), c.cause);
        if (what == "caller gives up") {
            // The presentation value 1 handed to VMIncomingCall must come out unchanged in the
            // incoming event.
            EXPECT_EQ(events[0].As<SCallEventIncomType>().byPresentation, 1);
        }
    }
}

TEST_F(HostApiCalls, DialOutRefusesBadNumbersAndASecondCall) {
    struct Case {
        const char* number;
        uint32_t err;
    };
    // The rows cover an empty number, one with a hyphen, and one of 33 digits, which gets the
    // length error although each character is a digit.
    const Case cases[] = {{"", RZ_ERR_INVALID_NUMBER},
                          {"555-0100", RZ_ERR_INVALID_NUMBER},
                          {"123456789012345678901234567890123", RZ_ERR_NUMBER_TOO_LONG}};
    for (const Case& c : cases) {
        uint32_t h = 0, err = 0;
        EXPECT_FALSE(lib.x.CMDialOut(c.number, &h, &err));
        EXPECT_EQ(err, c.err) << c.number;
    }
    // This dial must succeed, which also shows that the three refused attempts left no call
    // behind.
    Dial("5550100");
    uint32_t h = 0, err = 0;
    // The number is well formed, so the call already being dialled is what causes the refusal.
    EXPECT_FALSE(lib.x.CMDialOut("5550101", &h, &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_CALL_BUSY));
}

TEST_F(HostApiCalls, AWaitingCallerIsTakenWithAFlash) {
    uint32_t h = Dial("5550100"), h2 = 0, err = 0;
    lib.Advance(1000);
    lib.x.VMRemoteAnswer(h);
    ASSERT_TRUE(lib.x.VMIncomingCall("5550177", 0, &h2));
    lib.Settle();
    // A caller who arrives during a talking call is reported with the caller-id event, not the
    // plain incoming one. Take also clears the set-up events, which the count of two after the
    // flash depends on.
    EXPECT_EQ(cm.Take().back().id, RZ_CALL_EVENT_INCOM_CALLER_ID);
    // The flash is sent on the first call's handle, yet the notice that follows carries the
    // waiting party's handle, h2, and that party is then talking.
    ASSERT_TRUE(lib.x.CMSendFlashKey(h, "", &err));
    lib.Settle();
    auto events = cm.Take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, RZ_CALL_EVENT_NOTIFY);
    EXPECT_EQ(events[0].As<uint32_t>(), h2);
    SCallInfoType info{};
    ASSERT_TRUE(lib.x.CMGetCallInfoEx(h2, &info, &err));
    EXPECT_EQ(V(info.Status), uint32_t(RZ_CALL_STATUS_TALKING));
    EXPECT_EQ(V(info.Direction), 0);
    EXPECT_FALSE(lib.x.CMSendFlashKey(h, "12ab", &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_INVALID_NUMBER));
    // Ending the call ends the party that joined it too.
    ASSERT_TRUE(lib.x.CMEndCall(h, &err));
    // A bare OK means that no call is listed, so h2 has gone together with h.
    EXPECT_EQ(lib.Command("call list"), "OK");
}

TEST_F(HostApiCalls, EmergencyNumbersAndVolume) {
    uint32_t count = 0, err = 0;
    SEmergencyNumType list[RZ_EMERGENCY_MAX];
    ASSERT_TRUE(lib.x.CMGetEmergencyCallList(&count, list, &err));
    EXPECT_EQ(count, 5u);
    EXPECT_STREQ(list[0].szNumber, "112");
    unsigned char volume = 0, max = 0;
    ASSERT_TRUE(lib.x.SRVGetDeviceVolume(RZ_VOLUME_EARPIECE, &volume, &max, &err));
    EXPECT_EQ(max, 5);
    EXPECT_TRUE(lib.x.SRVSetDeviceVolume(RZ_VOLUME_MIC, 0, &max, &err));
    ASSERT_TRUE(lib.x.SRVGetDeviceVolume(RZ_VOLUME_MIC, &volume, &max, &err));
    EXPECT_EQ(volume, 0);
    // The maximum read above is 5, so 6 is the first value out of range, while 0 was accepted for
    // the microphone.
    EXPECT_FALSE(lib.x.SRVSetDeviceVolume(RZ_VOLUME_EARPIECE, 6, &max, &err));
}

// This test builds its own library because the lock has to be in the settings before loading. An
// ordinary number is refused, "*228" goes through, and once that call has been answered and ended
// the lock status reads normal and the last service event reports the change.
TEST(HostApiCallsLocked, MinLockAllowsOnlyActivationUntilItHasRun) {
    HostLib lib("[Call]\nMinLock = 4\n");
    lib.Load();
    lib.Advance(2000);
    Recorder srv;
    lib.x.SRVRegisterObserver(&srv, 1);
    uint32_t h = 0, err = 0, status = 0;
    EXPECT_FALSE(lib.x.CMDialOut("5550100", &h, &err));
    EXPECT_EQ(err, uint32_t(RZ_ERR_CALL_NOT_ALLOWED));
    ASSERT_TRUE(lib.x.CMDialOut("*228", &h, &err));
    lib.Advance(1000);
    lib.x.VMRemoteAnswer(h);
    lib.x.CMEndCall(h, &err);
    lib.Settle();
    ASSERT_TRUE(lib.x.SRVGetMINLockStatus(&status, &err));
    EXPECT_EQ(status, uint32_t(RZ_MINLOCK_NORMAL));
    EXPECT_EQ(srv.Take().back().id, RZ_SRV_EVENT_MIN_LOCK);
    lib.x.SRVUnRegisterObserver(&srv, 1);
}

TEST_F(HostApiCalls, ASecondCallerDuringASetUpComesAsAnIncomingCallOfItsOwn) {
    uint32_t h = 0, err = 0;
    ASSERT_TRUE(lib.x.CMDialOut("5550100", &h, &err));
    // A waiting caller needs a call to wait on, and one that is still being dialled does not
    // count.
    EXPECT_EQ(lib.Command("call waiting 5550177"), "ERR no call to wait on");
    const std::string reply = lib.Command("call second 5550177");
    // The prefix must be checked first: the rest of an ERR reply is no number, and std::stoul
    // would throw on it.
    ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
    const uint32_t h2 = static_cast<uint32_t>(std::stoul(reply.substr(3)));
    lib.Settle();
    auto events = cm.Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().id, RZ_CALL_EVENT_INCOM);
    EXPECT_EQ(V(events.back().As<SCallEventIncomType>().hCall), h2);
    // Ending the second leaves the first going.
    ASSERT_TRUE(lib.x.CMEndCall(h2, &err));
    lib.Settle();
    EXPECT_EQ(V(cm.Take().back().As<SCallEventEndType>().hCall), h2);
    // Entries in the list read handle:state:number, so the first call must still be dialing under
    // its old handle.
    EXPECT_EQ(lib.Command("call list"), "OK " + std::to_string(h) + ":dialing:5550100");
    EXPECT_EQ(lib.Command("call second 5550177 x").rfind("OK", 0), 0u);
}

TEST_F(HostApiCalls, StepZeroSendsTheSetUpEventsInsideTheDialOut) {
    ASSERT_EQ(lib.Command("call step 0"), "OK 0");
    uint32_t h = 0, err = 0;
    ASSERT_TRUE(lib.x.CMDialOut("5550100", &h, &err));
    // Settle waits for delivery without moving the clock, so both events must have been raised by
    // the dial itself.
    lib.Settle();   // no time passes
    EXPECT_EQ(cm.Ids(), (std::vector<uint32_t>{RZ_CALL_EVENT_ORIG, RZ_CALL_EVENT_CALL_CONF}));
}

TEST_F(HostApiCalls, ACallUpOnTheDeviceIsAnnouncedByANotice) {
    const std::string reply = lib.Command("call up 5550123 42");
    ASSERT_EQ(reply.rfind("OK ", 0), 0u) << reply;
    const uint32_t h = static_cast<uint32_t>(std::stoul(reply.substr(3)));
    lib.Settle();
    auto events = cm.Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, RZ_CALL_EVENT_NOTIFY);
    EXPECT_EQ(events[0].As<uint32_t>(), h);
    SCallInfoType info{};
    uint32_t err = 0;
    ASSERT_TRUE(lib.x.CMGetCallInfoEx(h, &info, &err));
    EXPECT_EQ(V(info.Status), uint32_t(RZ_CALL_STATUS_TALKING));
    // The 42 seconds come from the command, since the clock has not moved since the call appeared.
    EXPECT_EQ(V(info.Duration), 42u);
    EXPECT_STREQ(info.Num, "5550123");
    // The notice carries the number given in the command, here 77, as its payload.
    EXPECT_EQ(lib.Command("call notify 77"), "OK");
    lib.Settle();
    EXPECT_EQ(cm.Take().back().As<uint32_t>(), 77u);
}

TEST_F(HostApiCalls, TheNumberListsCanBeSetAndEmptied) {
    EXPECT_EQ(lib.Command("call emergency"), "OK 112 911 110 119 120");
    EXPECT_EQ(lib.Command("call emergency none"), "OK");
    // Starting at 99 makes the 0 below meaningful: the export must have written it.
    uint32_t count = 99, err = 0;
    SEmergencyNumType list[RZ_EMERGENCY_MAX];
    ASSERT_TRUE(lib.x.CMGetEmergencyCallList(&count, list, &err));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(lib.Command("call emergency 999 08"), "OK 999 08");
    ASSERT_TRUE(lib.x.CMGetEmergencyCallList(&count, list, &err));
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(list[1].szNumber, "08");
    EXPECT_EQ(lib.Command("call emergency 12a").rfind("ERR", 0), 0u);
    EXPECT_EQ(lib.Command("call otasp *22899 *228"), "OK *22899 *228");
    SOtaspNumType otasp[RZ_OTASP_MAX];
    ASSERT_TRUE(lib.x.PBGetOTASPNum(otasp, RZ_OTASP_MAX, &count, &err));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(lib.Command("call otasp none"), "OK");
    ASSERT_TRUE(lib.x.PBGetOTASPNum(otasp, RZ_OTASP_MAX, &count, &err));
    EXPECT_EQ(count, 0u);
}

TEST_F(HostApiCalls, ScriptedFailuresReachEveryCallExport) {
    uint32_t h = 0, err = 0;
    ASSERT_TRUE(lib.x.VMIncomingCall("5550199", 0, &h));
    lib.Settle();
    ASSERT_EQ(lib.Command("fail CMAnswer 1 10000"), "OK");
    // One scripted failure is used up by one call. The same answer succeeds right after it, so the
    // failed attempt left the call ringing.
    EXPECT_FALSE(lib.x.CMAnswer(h, &err));
    EXPECT_EQ(err, 10000u);
    ASSERT_TRUE(lib.x.CMAnswer(h, &err));
    ASSERT_EQ(lib.Command("fail CMEndCall 1 10000"), "OK");
    EXPECT_FALSE(lib.x.CMEndCall(h, &err));
    // The failed end did not touch the call, which is still listed as talking.
    EXPECT_EQ(lib.Command("call list"), "OK " + std::to_string(h) + ":talking:5550199");
    ASSERT_TRUE(lib.x.CMEndCall(h, &err));
}

TEST_F(HostApiCalls, CardLossEndsACallWithoutAnEndEvent) {
    uint32_t h = 0, err = 0;
    ASSERT_TRUE(lib.x.VMIncomingCall("5550199", 0, &h));
    lib.Settle();
    ASSERT_TRUE(lib.x.CMAnswer(h, &err));
    lib.Settle();
    // This drops the incoming and connect events, so the empty result below speaks for the card
    // removal alone.
    cm.Take();
    ASSERT_EQ(lib.Command("device remove"), "OK");
    lib.Settle();
    EXPECT_TRUE(cm.Take().empty());
    // No end event came, but the handle is dead all the same, so a client has to learn of the loss
    // by other means than the call observer.
    EXPECT_FALSE(lib.x.CMEndCall(h, &err));
}

}  // namespace
