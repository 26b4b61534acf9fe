// The modem's serial port: a pseudo-terminal that answers AT commands and
// carries the data link.
//
// The port exists while the device is there: it opens with the device and
// vanishes with it (removal, or the device being disabled). Its slave side
// is announced as a link "COM<n>.<pid>" in the user's control directory,
// which the platform's serial layer maps the port number to.
//
// In command mode it answers AT, ATZ, ATE0/1, AT+IPR=<rate>, ATI, ATD<number>,
// ATH and ATO; a dial ends in CONNECT (the data link goes up), BUSY,
// NO ANSWER, NO CARRIER or ERROR. Online, "+++" returns to command mode with
// the link kept; ATH ends it. The link ending by itself (the far end, signal
// loss, "data down") sends NO CARRIER.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AtCommand.h"
#include "Clock.h"
#include "ModemBackend.h"

namespace hostapi {

struct ModemPortConfig {
    uint32_t number = 3;
    uint64_t dialDelayMs = 300;           // ATD to the result
    std::vector<std::string> busyNumbers;  // answer BUSY
    std::vector<std::string> noAnswerNumbers;
};

class ModemPort {
public:
    using ModemFn = std::function<std::shared_ptr<IModemBackend>()>;

    ModemPort(Clock& clock, ModemFn modem, ModemPortConfig config);
    ~ModemPort();
    ModemPort(const ModemPort&) = delete;
    ModemPort& operator=(const ModemPort&) = delete;

    // Opens the pseudo-terminal and publishes it; false when that fails.
    bool Open();
    // Closes it: a program holding the port sees it hang up.
    void Close();
    bool IsOpen();
    // The slave's device path and the published link ("" while closed).
    std::string Path();
    std::string LinkPath();

    // "port ..." control commands: next <connect|busy|noanswer|nocarrier|error|silent> [n],
    // delay <ms>, drop (the far end ends the call), status.
    std::string Command(const std::vector<std::string>& words);

private:
    enum class Mode { Command, Dialing, Online, OnlineCommand };
    void Run();
    void OnBytes(const char* data, size_t n);
    void OnLine(const std::string& line);
    void DialResult(uint64_t dial);
    void Reply(const std::string& text);
    void Write(const std::string& bytes);
    void CheckLink();
    void EndOnline(const char* result);
    void Wake();

    Clock& m_clock;
    ModemFn m_modem;
    ModemPortConfig m_config;

    std::recursive_mutex m_mutex;
    int m_master = -1;
    int m_slave = -1;     // held so the master never reads EIO between users
    int m_wake[2] = {-1, -1};
    bool m_stop = false;
    std::thread m_thread;
    std::string m_path, m_link;

    Mode m_mode = Mode::Command;
    bool m_echo = false;
    uint32_t m_rate = 115200;
    AtLineEditor m_editor;
    AtEscape m_escape;        // "+" seen online
    uint64_t m_dial = 0;      // generation of the pending dial
    uint64_t m_dialTask = 0;
    std::string m_dialNumber;
    std::vector<std::string> m_scripted;  // results for the next dials, in order
};

}  // namespace hostapi
