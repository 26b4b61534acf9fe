// The card's contents survive an unload and a new load of the library.
#include <sys/stat.h>

#include <sstream>

#include "HostLib.h"

using namespace hosttest;

namespace {

// A file that cannot be opened gives an empty string, not an error, so a search that expects no
// match would pass on a missing file too.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(HostApiPersistence, TheCardComesBackAfterAReload) {
    HostLib lib;
    lib.Load();
    lib.Advance(2000);
    uint32_t err = 0, smsIndex = 0, pbIndex = 0;
    // On a little-endian host 0x4F00 lies in memory as the bytes 00 4F, which read as U+004F in
    // big-endian order.
    char16_t text[] = {0x4F00, 0x6000, 0};  // big-endian UCS-2
    ASSERT_TRUE(lib.x.SMSSaveMsgToSimW("5550100", text, &smsIndex, &err));
    ASSERT_TRUE(lib.x.PBInsertItemA("Ann", "5550101", &pbIndex, &err));
    ASSERT_TRUE(lib.x.SRVEnablePin(0, "1234", &err));
    ASSERT_TRUE(lib.x.SRVChangePin(0, "1234", "97531", &err));
    unsigned char status = 0;
    // Made after the PIN change so that the used try is part of the state to be restored: two of
    // three must be left after the reload.
    EXPECT_FALSE(lib.x.SRVVerifyPin(0, "0000", &status, &err));  // one try used
    SSmsMsgType before{};
    ASSERT_TRUE(lib.x.SMSReadMsgEx(smsIndex, &before, &err));

    lib.Close(false);
    // RTLD_NOLOAD gives a handle only if the library is still in memory. Such a handle adds a
    // reference, which the dlclose below gives back.
    void* still = dlopen(HOSTAPI_SO, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr) << "the library stayed in memory: the reload proves nothing";
    if (still) dlclose(still);
    std::string state = ReadFile(lib.Dir() + "/HostAPI.state");
    EXPECT_EQ(state.find("97531"), std::string::npos) << "the PIN is stored in the clear";
    struct stat st {};
    // Also proves that the file exists, without which the search for the PIN above would say
    // nothing.
    ASSERT_EQ(stat((lib.Dir() + "/HostAPI.state").c_str(), &st), 0);
    // The mask covers the group and other bits: mode 0600 gives 0, while 0644 would give 044.
    EXPECT_EQ(st.st_mode & 077, 0u);

    lib.Open("");
    lib.Load();
    unsigned char pin = 0, flag = 0, puk = 0, left = 0;
    ASSERT_TRUE(lib.x.SRVGetPinStatusEx(0, &pin, &flag, &puk, &left, &err));
    EXPECT_EQ(pin, RZ_PIN_STATUS_ENABLED);
    EXPECT_EQ(flag, 0);  // a new power-up asks for the PIN again
    EXPECT_EQ(left, 2);
    // The changed PIN must be accepted before the stores are read, because a locked card keeps
    // them closed.
    ASSERT_TRUE(lib.x.SRVVerifyPin(0, "97531", &status, &err));
    lib.Advance(2000);
    SSmsMsgType after{};
    ASSERT_TRUE(lib.x.SMSReadMsgEx(smsIndex, &after, &err)) << err;
    // Compares whole structs, reserved bytes included, so a field missing from the state file
    // shows up.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof after), 0);
    SPbItemType item{};
    ASSERT_TRUE(lib.x.PBReadItem(pbIndex, &item, &err));
    EXPECT_STREQ(item.szNumber, "5550101");
    EXPECT_EQ(V(item.dwNameLen), 3u);
}

TEST(HostApiPersistence, AMissingStateFileStartsFromTheFactoryValues) {
    HostLib lib("[SIM]\nPinEnabled = 1\nPin = 2468\n");
    lib.Load();
    uint32_t err = 0;
    unsigned char status = 0;
    EXPECT_TRUE(lib.x.SRVVerifyPin(0, "2468", &status, &err));
    // Read while the library is still loaded, so the state must have been written before any
    // close.
    std::string state = ReadFile(lib.Dir() + "/HostAPI.state");
    EXPECT_NE(state.find("PinHash="), std::string::npos);
}

}  // namespace
