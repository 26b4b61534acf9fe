// Run-time commands: through VMCommand and through hostctl's socket.
#include <sys/stat.h>

#include <cstdio>

#include "HostLib.h"

using namespace hosttest;

namespace {

// Checks that text commands produce the events and errors a client of the library would see, both
// when passed in directly and when sent by a separate hostctl process. One recorder can be
// registered with five observer groups at once, so a table of commands can be checked against a
// single event stream. Other tests cover failure injection and the data link's traffic counters.
// The clock stands still between calls to Advance, which makes the event counts exact.
class AllGroups {
public:
    explicit AllGroups(Exports& x) : m_x(x) {
        x.DEVRegisterObserver(&rec, 1);
        x.SRVRegisterObserver(&rec, 1);
        x.SMSRegisterObserver(&rec, 1);
        x.CMRegisterObserver(&rec, 1);
        x.DSRegisterObserver(&rec, 1);
    }
    // Must run while the library is still loaded, because HostLib clears its export pointers on
    // closing. Declare an object of this type after its HostLib so that it is destroyed first.
    ~AllGroups() {
        m_x.DEVUnRegisterObserver(&rec, 1);
        m_x.SRVUnRegisterObserver(&rec, 1);
        m_x.SMSUnRegisterObserver(&rec, 1);
        m_x.CMUnRegisterObserver(&rec, 1);
        m_x.DSUnRegisterObserver(&rec, 1);
    }
    Recorder rec;

private:
    Exports& m_x;
};

TEST(HostApiControl, EachCommandBringsItsEvent) {
    struct Case {
        const char* command;
        uint32_t event;
        int firstByte;  // -1: not checked
    };
    // All rows run in order on one library, and some rely on the one before: the hangup ends the
    // call just brought in, and back, down, insert and on undo the state set above them. For the
    // display row, "You have mail" has 13 characters, the first byte expected; the raw event's
    // byte 1 is the leading 01 of its hex data.
    const Case cases[] = {
        {"signal 30", RZ_SRV_EVENT_RSSI, -1},
        {"signal lost", RZ_SRV_EVENT_SRV_STATE, RZ_SRV_STATUS_NONE},
        {"signal back", RZ_SRV_EVENT_SRV_STATE, RZ_SYS_SRV_STATUS_SRV},
        {"roam on", RZ_SRV_EVENT_ROAM_STATE, 1},
        {"minlock 3", RZ_SRV_EVENT_MIN_LOCK, 3},
        {"sms in nv 5550100 Hello there", RZ_WMS_EVENT_MSG_ARRIVED_EX, -1},
        {"sms in sim 5550100 Hi", RZ_WMS_EVENT_MSG_ARRIVED, -1},
        {"call in 5550100", RZ_CALL_EVENT_INCOM, -1},
        {"call hangup", RZ_CALL_EVENT_END_EX, -1},
        {"call display 3 You have mail", RZ_CALL_EVENT_DISPLAY_INFO_ID, 13},
        {"data up", RZ_DS_EVENT_DS_STATE, RZ_DS_STATE_CONNECTED},
        {"data down", RZ_DS_EVENT_DS_STATE, RZ_DS_STATE_IDLE},
        {"sim remove", RZ_SRV_EVENT_SIM_STATE, RZ_SIM_STATUS_NONE},
        {"sim insert", RZ_SRV_EVENT_SIM_STATE, RZ_SIM_STATUS_SIM},
        {"radio off", RZ_DEV_EVENT_MS_UNAVAILABLE, -1},
        {"radio on", RZ_DEV_EVENT_MS_AVAILABLE, -1},
        {"device remove", RZ_DEV_EVENT_DEVICE_REJECT, -1},
        {"device insert", RZ_DEV_EVENT_DEVICE_INSERT, -1},
        {"event 50060 01000000", RZ_SRV_EVENT_STATUS_OTHER, 1},
    };
    HostLib lib;
    lib.Load();
    lib.Advance(2000);
    AllGroups all(lib.x);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string reply = lib.Command(c.command);
        EXPECT_EQ(reply.substr(0, 2), "OK") << reply;
        lib.Advance(2000);
        auto events = all.rec.Take();
        // A command may bring other events as well, so the wanted id is searched for instead of
        // expected at a fixed place.
        auto it = std::find_if(events.begin(), events.end(), [&](const Event& e) { return e.id == c.event; });
        ASSERT_NE(it, events.end());
        if (c.firstByte >= 0) {
            EXPECT_EQ(it->data.at(0), c.firstByte);
        }
    }
    uint32_t present = 0, err = 0;
    EXPECT_TRUE(lib.x.DEVGetDevStatus(&present, &err));
    // The table took the device away and put it back, so it must count as present at the end.
    EXPECT_EQ(present, uint32_t(RZ_DEV_STATUS_PRESENT));
}

TEST(HostApiControl, BadCommandsAreRefused) {
    HostLib lib;
    EXPECT_EQ(lib.Command("status").substr(0, 3), "ERR");  // not loaded yet
    lib.Load();
    // Just the prefix is compared, which leaves the wording of the error free to change.
    for (const char* c : {"", "frobnicate", "signal 101", "call answer 99", "fail SRVGetSrvStatus x", "event 1"})
        EXPECT_EQ(lib.Command(c).substr(0, 3), "ERR") << c;
}

TEST(HostApiControl, InjectedFailuresHitTheNamedExportOnly) {
    HostLib lib;
    lib.Load();
    lib.Advance(2000);
    // The budget of two failures is spent by the two rounds of the loop. SRVGetSystemMode is
    // called between them and succeeds, so it neither fails nor uses up the budget.
    ASSERT_TRUE(lib.x.VMFailNext("SRVGetSrvStatus", 2, RZ_ERR_NO_SIM));
    uint32_t status = 0, err = 0, count = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(lib.x.SRVGetSrvStatus(&status, &err));
        EXPECT_EQ(err, uint32_t(RZ_ERR_NO_SIM));
        EXPECT_TRUE(lib.x.SRVGetSystemMode(&status, &err));
    }
    EXPECT_TRUE(lib.x.SRVGetSrvStatus(&status, &err));
    EXPECT_EQ(status, uint32_t(RZ_SYS_SRV_STATUS_SRV));
    lib.x.VMGetCallCount("SRVGetSrvStatus", &count);
    // Failed calls count too: two scripted failures and one success make 3.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(lib.Command("fail RZAPILoad 1 10005"), "OK");
}

TEST(HostApiControl, TrafficRunsWhileTheDataLinkIsUp) {
    HostLib lib;
    lib.Load();
    lib.Advance(2000);
    Recorder ds;
    lib.x.DSRegisterObserver(&ds, 1);
    ASSERT_TRUE(lib.x.VMSetDataLink(1));
    lib.Advance(3000);
    auto events = ds.Take();
    // Three seconds give four events: one state change when the link comes up, then one traffic
    // record for each second, the last showing 3 connected seconds.
    ASSERT_EQ(events.size(), 4u);
    auto last = events.back().As<SDsCurTrafficType>();
    EXPECT_EQ(events.back().data.size(), sizeof(SDsCurTrafficType));
    EXPECT_EQ(V(last.dwConnectedSeconds), 3u);
    EXPECT_GT(V(last.qwBytesDown), 0u);
    ASSERT_TRUE(lib.x.VMSetDataLink(0));
    lib.Advance(3000);
    EXPECT_EQ(ds.Take().size(), 1u);  // the state change, no more traffic
    SDsDataCounterType c{};
    uint32_t err = 0;
    ASSERT_TRUE(lib.x.DSGetDataCounter(&c, &err));
    // After the link goes down, the counters keep the figures of the last connection, equal to the
    // final traffic record. The 3000 ms spent disconnected add nothing.
    EXPECT_EQ(V(c.dwLastSeconds), 3u);
    EXPECT_EQ(V(c.qwLastReceived), V(last.qwBytesDown));
    EXPECT_EQ(V(c.qwTotalSent), V(last.qwBytesUp));
    ASSERT_TRUE(lib.x.DSClearDataCounter(&err));
    ASSERT_TRUE(lib.x.DSGetDataCounter(&c, &err));
    EXPECT_EQ(V(c.qwTotalReceived), 0u);
    lib.x.DSUnRegisterObserver(&ds, 1);
}

// Runs the tool through the shell, so the arguments are split and interpreted there. Error output
// is merged into the returned text. The status is the one from pclose, 0 for a clean exit, or -1
// if the process could not be started.
std::string RunHostctl(const std::string& args, int* status) {
    std::string cmd = std::string(HOSTCTL_EXE) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    *status = p ? pclose(p) : -1;
    return out;
}

TEST(HostApiControl, HostctlDrivesTheLibraryOverItsSocket) {
    // The base settings switch the socket off, and this appended section switches it on.
    HostLib lib("[Device]\nControlSocket = 1\n");
    lib.Load();
    lib.Advance(2000);
    char path[256] = {0};
    ASSERT_TRUE(lib.x.VMGetControlSocket(path, sizeof path));
    std::string dir(path);
    dir = dir.substr(0, dir.rfind('/'));
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must grant access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    Recorder sms;
    lib.x.SMSRegisterObserver(&sms, 1);
    int status = 0;
    // The test thread blocks here until hostctl exits, so the library has to serve the socket from
    // another thread.
    std::string out = RunHostctl(std::string("-s ") + path + " sms in 5550100 Hello from hostctl", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.substr(0, 3), "OK ");
    // With -p the tool is given a process id instead of a path. It is this test's own id, as the
    // library is loaded in this process.
    out = RunHostctl("-p " + std::to_string(getpid()) + " signal 20", &status);
    EXPECT_EQ(status, 0) << out;
    out = RunHostctl("-p " + std::to_string(getpid()) + " call answer 77", &status);
    // A refused command must show in the exit status as well as in the text, so scripts can rely
    // on either.
    EXPECT_NE(status, 0);
    EXPECT_EQ(out.substr(0, 3), "ERR");
    lib.Settle();
    auto events = sms.Take();
    ASSERT_EQ(events.size(), 1u);
    uint32_t err = 0;
    SSmsMsgType m{};
    ASSERT_TRUE(lib.x.SMSReadMsgEx(events[0].As<SSmsArrivedType>().dwIndex, &m, &err));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.abyData), m.dwDataLen), "Hello from hostctl");
    lib.x.SMSUnRegisterObserver(&sms, 1);
}

}  // namespace
