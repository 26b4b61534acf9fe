/*
 * Runs the contacts page against a virtual modem in place of a device. The library is loaded once
 * per suite and g_modem binds to that same module, so the program's calls and the test's controls
 * reach one instance. StartModem writes the settings and SIM state, loads the API and opens the
 * page; RunTransfer then posts a command and pumps until it ends. TearDown looks for leaks while
 * the modem still runs.
 */
#include "TransferFixture.h"

#include "addressbook/ExteriorFile.h"
#include "netapi/ApiFacade.h"
#include "netapi/ApiLoader.h"

#include "VirtualModem.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace abtest {
namespace {

CApiLoader* g_loader = nullptr;
nkdm_test::VirtualModem g_modem;
bool g_loaded = false;

void NoPause(DWORD) {}

// Two lower-case digits a byte, in memory order: 0x0A becomes "0a".
std::string Hex(const void* data, size_t n)
{
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", static_cast<const unsigned char*>(data)[i]);
        s += b;
    }
    return s;
}

}  // namespace

void TransferTest::SetUpTestSuite()
{
    AddressbookTest::SetUpTestSuite();
    g_loader = new CApiLoader;
    g_loaded = g_loader->LoadDll() != FALSE && g_modem.Bind(g_loader->GetModule());
}

void TransferTest::TearDownTestSuite()
{
    if (g_loader != nullptr)
        g_loader->FreeDll();
    delete g_loader;
    g_loader = nullptr;
    AddressbookTest::TearDownTestSuite();
}

void TransferTest::SetUp()
{
    AddressbookTest::SetUp();
    ASSERT_TRUE(g_loaded) << "the device library must load from the program folder";
    CApiFacade::SetSleepFunction(&NoPause);
    CExteriorFile::SetContactPause(0);
}

void TransferTest::TearDown()
{
    EXPECT_FALSE(TransferRunning()) << "a transfer was still running";
    // Asked before Shutdown, while the modem can still count its lists.
    EXPECT_EQ(OpenLists(), 0u) << "every entry list handed out must be given back";
    AddressbookTest::TearDown();
    g_modem.Shutdown();
    CApiFacade::SetSleepFunction(nullptr);
}

void TransferTest::StartModem(const std::vector<SPbItemType>& sim, const std::string& simSettings)
{
    // [SIM] comes last so that the caller's settings lines fall into that section.
    ASSERT_TRUE(g_modem.UseFiles(s_dir, "[Device]\nControlSocket = 0\nPortPty = 0\nTimeScale = 0\n[Network]\n"
                                        "SignalPeriodMs = 0\n[SIM]\nPinEnabled = 0\n" + simSettings + "\n"));
    {
        // The inner block closes the file, so that it is complete when LoadApi follows.
        std::ofstream state(s_dir / "HostAPI.state");
        state << "[SIM]\n";
        uint32_t index = 1;
        for (const SPbItemType& p : sim)
            state << "Pb." << index++ << "=" << Hex(&p, sizeof p) << "\n";
    }
    ASSERT_TRUE(g_loader->LoadApi());
    // With TimeScale 0 the clock stands still and has to be moved by hand.
    ASSERT_TRUE(g_modem.Advance(2000, 5000));
    OpenPage();
}

void TransferTest::RestartModem()
{
    ClosePage();
    g_modem.Shutdown();
}

std::string TransferTest::Command(const std::string& line)
{
    return g_modem.Reply(line);
}

uint32_t TransferTest::OpenLists()
{
    uint32_t n = 0;
    if (g_modem.VMGetOpenLists != nullptr)
        g_modem.VMGetOpenLists(&n);
    return n;
}

bool TransferTest::FailNext(const char* exportName, uint32_t count, uint32_t err)
{
    return g_modem.VMFailNext != nullptr && g_modem.VMFailNext(exportName, count, err);
}

std::vector<SPbItemType> TransferTest::SimEntries()
{
    std::vector<SPbItemType> out;
    SPbItemListType list{};
    uint32_t err = 0;
    if (ApiPBGetItemList == nullptr || !ApiPBGetItemList(&list, &err))
        return out;
    for (uint32_t i = 0; i < list.dwCount; ++i) {
        SPbItemType item{};
        if (ApiPBReadItem(list.pdwIndex[i], &item, &err))
            out.push_back(item);
    }
    // Without this the helper's own list would fail the check in TearDown.
    ApiPBReleaseItemList(&list, &err);
    return out;
}

void TransferTest::RunTransfer(UINT msg)
{
    m_page->PostMessage(msg, 0, 0);
    // Lets the posted command start the transfer; otherwise the wait below could find none running
    // and end at once.
    uit::Pump(30);
    EXPECT_TRUE(uit::PumpUntil([&] { return !TransferRunning(); }, 20000)) << "the transfer did not end";
    uit::Pump(30);
}

SPbItemType GsmEntry(const std::string& name, const char* number)
{
    SPbItemType p{};
    std::memcpy(p.abyName, name.data(), std::min(name.size(), sizeof p.abyName));
    // Keeps the full length even when the copy was cut: 66 characters give 66 with 64 bytes
    // stored.
    p.dwNameLen = static_cast<uint32_t>(name.size());
    p.byCoding = 0;
    std::strncpy(p.szNumber, number, sizeof p.szNumber - 1);
    return p;
}

SPbItemType Ucs2Entry(const std::u16string& name, const char* number)
{
    SPbItemType p{};
    // Stores whole units only, high byte first: U+5F20 becomes 5F 20.
    for (size_t i = 0; i < name.size() && 2 * i + 1 < sizeof p.abyName; ++i) {
        p.abyName[2 * i] = static_cast<uint8_t>(name[i] >> 8);
        p.abyName[2 * i + 1] = static_cast<uint8_t>(name[i] & 0xFF);
    }
    p.dwNameLen = static_cast<uint32_t>(2 * name.size());
    p.byCoding = 1;
    std::strncpy(p.szNumber, number, sizeof p.szNumber - 1);
    return p;
}

}  // namespace abtest
