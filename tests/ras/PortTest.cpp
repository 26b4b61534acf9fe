// The virtual modem's port through the serial layer: AT answers, dialling,
// the data link, and the port vanishing with the device.
#include <serial/serial.h>

#include "ModemFixture.h"

namespace {

using modemtest::VirtualModem;
using modemtest::WaitFor;

// Compares only the start of the line, so "CONNECT 115200" counts as final although the speed
// follows the word. An information line such as "+IPR: 230400" does not.
bool IsFinal(const std::string& line) {
    for (const char* f : {"OK", "ERROR", "CONNECT", "BUSY", "NO CARRIER", "NO ANSWER"})
        if (line.rfind(f, 0) == 0) return true;
    return false;
}

// The first line of the modem's next answer, once it is complete (ends in a
// final result).
std::string Listen(CSerialPort& port, int limitMs = 3000) {
    // Text is gathered over several reads, since one read may end in the middle of a line. The
    // first line that isn't empty is kept until a final result arrives: "+IPR: 230400" followed by
    // "OK" returns the former, while a lone "OK" is both first and final. Whatever was read beyond
    // the final line is dropped.
    std::string got, first;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        size_t nl;
        // Either character ends a line, so a CR LF pair produces an empty line, which is skipped.
        while ((nl = got.find_first_of("\r\n")) != std::string::npos) {
            std::string l = got.substr(0, nl);
            got.erase(0, nl + 1);
            if (l.empty()) continue;
            if (first.empty()) first = l;
            if (IsFinal(l)) return first;
        }
        char buf[128];
        DWORD n = 0;
        // A failed read means that the port is gone, while a quiet port gives n = 0 and the loop
        // continues. The short wait lets the deadline be checked often.
        if (!port.Read(buf, sizeof buf, &n, 20)) return "<gone>";
        got.append(buf, n);
    }
    return "<timeout>";
}

std::string Talk(CSerialPort& port, const std::string& line, int limitMs = 3000) {
    // The carriage return is what submits a command; an empty line sends just that one byte.
    std::string bytes = line + "\r";
    DWORD written = 0;
    if (!port.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written)) return "<write failed>";
    return Listen(port, limitMs);
}

TEST(ModemPort, PublishedUnderItsNumber) {
    VirtualModem modem;
    ASSERT_EQ(modem.Port(), 3u);
    CString path = GetCommPortPath(3);
    EXPECT_FALSE(path.IsEmpty());
    // The serial layer and the library find the path separately, and both must arrive at the same
    // one.
    EXPECT_EQ(path.Utf8(), modem.PortPath());
    EXPECT_TRUE(GetCommPortPath(9).IsEmpty());
}

TEST(ModemPort, AnswersCommands) {
    VirtualModem modem;
    CSerialPort port;
    ASSERT_TRUE(port.Open(3));
    struct Case {
        const char* line;
        const char* reply;
    } cases[] = {
        {"AT", "OK"}, {"ATZ", "OK"}, {"AT+IPR=230400", "OK"}, {"AT+IPR?", "+IPR: 230400"},
        {"AT+IPR=1234", "ERROR"}, {"ATX9Y", "ERROR"}, {"ATD123;", "ERROR"}, {"ATH", "OK"},
    };
    // The cases share one open port and their order matters: the speed query expects the value set
    // just before it. The last "OK" shows that the port still answers after three errors.
    for (const Case& c : cases) EXPECT_EQ(Talk(port, c.line), c.reply) << c.line;
}

TEST(ModemPort, NotSharedWhileOpen) {
    VirtualModem modem;
    CSerialPort first, second;
    ASSERT_TRUE(first.Open(3));
    EXPECT_FALSE(second.Open(3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    first.Close();
    EXPECT_TRUE(second.Open(3));
}

TEST(ModemPort, DialResults) {
    VirtualModem modem("[Port]\nBusyNumbers = 555\n");
    CSerialPort port;
    ASSERT_TRUE(port.Open(3));
    EXPECT_EQ(Talk(port, "ATD555"), "BUSY");
    // The outcome is set for the next dial, so it is given again before each one.
    modem.Command("port next nocarrier");
    EXPECT_EQ(Talk(port, "ATD*99#"), "NO CARRIER");
    modem.Command("port next noanswer");
    EXPECT_EQ(Talk(port, "ATD*99#"), "NO ANSWER");
    modem.Command("port next error");
    EXPECT_EQ(Talk(port, "ATD*99#"), "ERROR");
    EXPECT_EQ(modem.DsState(), static_cast<uint32_t>(RZ_DS_STATE_IDLE));
}

TEST(ModemPort, ConnectCarriesTheDataLinkUntilHangUp) {
    VirtualModem modem;
    CSerialPort port;
    ASSERT_TRUE(port.Open(3));
    EXPECT_EQ(Talk(port, "ATD*99#"), "CONNECT 115200");
    EXPECT_EQ(modem.DsState(), static_cast<uint32_t>(RZ_DS_STATE_CONNECTED));
    DWORD w = 0;
    // Written directly because Talk would add a carriage return to the escape sequence. The empty
    // Talk below sends that return and collects the answer. The data link stays up in command mode
    // until ATH ends it.
    ASSERT_TRUE(port.Write("+++", 3, &w));
    EXPECT_EQ(Talk(port, ""), "OK");  // the escape's answer
    EXPECT_EQ(modem.DsState(), static_cast<uint32_t>(RZ_DS_STATE_CONNECTED));
    EXPECT_EQ(Talk(port, "ATH"), "OK");
    EXPECT_EQ(modem.DsState(), static_cast<uint32_t>(RZ_DS_STATE_IDLE));
}

// The link ending on the network's side reaches a port that is only listening.
TEST(ModemPort, LinkEndingAtTheDeviceSaysNoCarrier) {
    VirtualModem modem;
    for (const char* end : {"data down", "signal lost", "port drop"}) {
        CSerialPort port;
        ASSERT_TRUE(port.Open(3));
        ASSERT_EQ(Talk(port, "ATD*99#"), "CONNECT 115200");
        modem.Command(end);
        EXPECT_EQ(Listen(port), "NO CARRIER") << end;
        EXPECT_EQ(modem.DsState(), static_cast<uint32_t>(RZ_DS_STATE_IDLE)) << end;
        port.Close();
        modem.Command("signal back");
        // The next round dials again, and without service that dial would answer "NO CARRIER"
        // instead of connecting.
        ASSERT_TRUE(modem.WaitForService());
    }
}

TEST(ModemPort, WithoutServiceNoCarrier) {
    // Service never comes with this setting, so the constructor must not wait for it, or it would
    // record a failure after five seconds.
    VirtualModem modem("[Network]\nService = 0\n", 20, false);
    CSerialPort port;
    ASSERT_TRUE(port.Open(3));
    EXPECT_EQ(Talk(port, "ATD*99#"), "NO CARRIER");
}

TEST(ModemPort, VanishesWhileDisabledAndComesBack) {
    VirtualModem modem;
    CSerialPort port;
    ASSERT_TRUE(port.Open(3));
    std::string before = modem.PortPath();
    ASSERT_TRUE(modem.SetEnabled(false));
    char buf[8];
    DWORD n = 0;
    // Polled because the port may take a moment to vanish. A read that merely finds no data
    // succeeds, so a failure shows the loss of the device.
    EXPECT_TRUE(WaitFor([&] { return !port.Read(buf, sizeof buf, &n, 10); }));
    port.Close();
    EXPECT_TRUE(GetCommPortPath(3).IsEmpty());
    EXPECT_FALSE(port.Open(3));
    EXPECT_EQ(modem.Port(), 0u);  // the device library has no modem now
    ASSERT_TRUE(modem.SetEnabled(true));
    ASSERT_TRUE(port.Open(3));
    EXPECT_EQ(Talk(port, "AT"), "OK");
    EXPECT_EQ(modem.Port(), 3u);
    (void)before;
}

}  // namespace
