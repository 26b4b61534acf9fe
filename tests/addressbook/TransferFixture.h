// The contacts page over the virtual modem: the device library loaded from the test's program
// folder with a stopped clock, a SIM phonebook the test shapes, pauses of the device retries
// and of the file transfers taken out, and a wait for the end of a transfer.
#pragma once

#include "AddressbookFixture.h"

#include "../pickers/PickersFixture.h"

#include "HostAPI.h"

#include <string>
#include <vector>

namespace abtest {

class TransferTest : public AddressbookTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the modem with these raw SIM entries (indices from 1) and settings lines for its
    // [SIM] section, then opens the page.
    void StartModem(const std::vector<SPbItemType>& sim = {}, const std::string& simSettings = "");
    // Stops the modem and opens nothing; StartModem may follow.
    void RestartModem();
    static std::string Command(const std::string& line);
    static uint32_t OpenLists();
    // The next count calls of the export fail with err.
    static bool FailNext(const char* exportName, uint32_t count, uint32_t err);
    // The SIM entries as the device keeps them, in index order.
    static std::vector<SPbItemType> SimEntries();
    // Posts the command to the page and serves everything until the transfer has ended.
    void RunTransfer(UINT msg);
    bool TransferRunning() const { return m_page && m_page->GetTransferProgress() != nullptr; }
};

// Raw SIM entries: one byte a character (coding 0) or UCS-2 big-endian (coding 1).
SPbItemType GsmEntry(const std::string& name, const char* number);
SPbItemType Ucs2Entry(const std::u16string& name, const char* number);

}  // namespace abtest
