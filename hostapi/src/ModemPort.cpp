/*
 * Emulates a modem's serial port on the master side of a pseudo-terminal. One thread polls that
 * side and feeds the bytes it reads to OnBytes, whose meaning for them depends on m_mode: command
 * text, an aborted dial or online data. A finished command line goes to OnLine. A dial is only
 * started there; the clock later calls DialResult, which picks the outcome and may bring the data
 * link up. Port thread, clock callback and control commands share the mode and dial state under
 * m_mutex, and the private helpers expect it to be held already.
 */
#include "ModemPort.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "AtCommand.h"
#include "ControlPath.h"
#include "Settings.h"

namespace hostapi {

namespace {

// In milliseconds: while a link is up, Run calls CheckLink about 20 times a second even when no
// bytes arrive.
constexpr int kPollOnlineMs = 50;  // how soon a link that ended by itself is noticed

}  // namespace

ModemPort::ModemPort(Clock& clock, ModemFn modem, ModemPortConfig config)
    : m_clock(clock), m_modem(std::move(modem)), m_config(std::move(config)) {}

ModemPort::~ModemPort() { Close(); }

// Everything that can fail is first built in locals and the members are set afterwards, so a
// failed Open leaves the port closed. Opening an open port changes nothing and returns true.
bool ModemPort::Open() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_master >= 0) return true;
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        return false;
    }
    int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Both pipe ends are non-blocking: Wake must not stall while holding the mutex, and the
    // draining loop in Run ends when the pipe is empty.
    if (slave < 0 || pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (slave >= 0) close(slave);
        close(master);
        return false;
    }
    // Raw mode stops the terminal layer from echoing replies back to the master as if they were
    // typed commands, and from translating line ends or holding input until a line is complete.
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    // Replies are written with the mutex held, so a full buffer must make the write fail rather
    // than block.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_slave = slave;
    m_path = name;
    // The mode, echo and partial input start afresh with each opening; the rate and the scripted
    // dial results carry over.
    m_mode = Mode::Command;
    m_echo = false;
    m_editor.Clear();
    m_escape.Clear();
    m_stop = false;

    std::string dir = ControlDir(true);
    if (!dir.empty()) {
        // Port 3 in process 1234 gives "COM3.1234". A leftover link of that name is removed first,
        // since symlink fails on an existing one. Without a link the port still opens, and
        // LinkPath stays empty.
        m_link = dir + "/COM" + std::to_string(m_config.number) + "." + std::to_string(static_cast<long>(getpid()));
        unlink(m_link.c_str());
        if (symlink(m_path.c_str(), m_link.c_str()) != 0) m_link.clear();
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

// Works in two locked phases with the join between them. Run needs the mutex to see m_stop, so
// joining with it held would deadlock. The descriptors are closed only after the join, as the
// thread may still be polling them. It must not be called from the port's own thread, which cannot
// join itself.
void ModemPort::Close() {
    std::thread thread;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_master < 0) return;
        m_stop = true;
        Wake();
        thread = std::move(m_thread);
    }
    if (thread.joinable()) thread.join();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_dialTask) m_clock.Cancel(m_dialTask);
    m_dialTask = 0;
    // A dial callback that is already waiting for the mutex now finds a newer generation and
    // returns without effect.
    ++m_dial;
    if (m_mode == Mode::Online || m_mode == Mode::OnlineCommand) {
        if (auto modem = m_modem()) modem->SetDataLink(false);
    }
    m_mode = Mode::Command;
    if (!m_link.empty()) unlink(m_link.c_str());
    m_link.clear();
    close(m_slave);
    close(m_master);
    close(m_wake[0]);
    close(m_wake[1]);
    m_slave = m_master = m_wake[0] = m_wake[1] = -1;
    m_path.clear();
}

bool ModemPort::IsOpen() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_master >= 0;
}

std::string ModemPort::Path() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_path;
}

std::string ModemPort::LinkPath() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_link;
}

// The byte's value has no meaning. A failed write on a full pipe does no harm, because the pipe is
// readable then anyway.
void ModemPort::Wake() {
    if (m_wake[1] >= 0) {
        char c = 1;
        ssize_t r = write(m_wake[1], &c, 1);
        (void)r;
    }
}

// Takes a snapshot of the descriptors and time-out under the lock, then waits without it so that
// other threads can get in. A change of mode made elsewhere therefore affects the time-out only on
// the next round, which is why DialResult calls Wake.
void ModemPort::Run() {
    for (;;) {
        int master, wake, timeout;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            if (m_stop) return;
            master = m_master;
            wake = m_wake[0];
            timeout = (m_mode == Mode::Online || m_mode == Mode::OnlineCommand) ? kPollOnlineMs : -1;
        }
        pollfd fds[2] = {{master, POLLIN, 0}, {wake, POLLIN, 0}};
        int n = poll(fds, 2, timeout);
        // An interrupted wait leaves both revents at zero, so the round falls through to the link
        // check and starts again.
        if (n < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            while (read(wake, buf, sizeof buf) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            char buf[512];
            ssize_t got = read(master, buf, sizeof buf);
            if (got > 0) {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                OnBytes(buf, static_cast<size_t>(got));
            }
        }
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        CheckLink();
    }
}

void ModemPort::Write(const std::string& bytes) {
    if (m_master < 0) return;
    // Nobody reading: the bytes are lost, as on a line without a listener.
    ssize_t r = write(m_master, bytes.data(), bytes.size());
    (void)r;
}

// Frames a result the way modems do: "OK" goes out as CR LF, OK, CR LF.
void ModemPort::Reply(const std::string& text) { Write("\r\n" + text + "\r\n"); }

void ModemPort::OnBytes(const char* data, size_t n) {
    if (m_mode == Mode::Online) {
        // Data for the network; only the escape sequence matters here.
        for (size_t i = 0; i < n; ++i) {
            if (m_escape.Feed(data[i])) {
                m_mode = Mode::OnlineCommand;
                m_editor.Clear();
                Reply("OK");
            }
        }
        return;
    }
    if (m_mode == Mode::Dialing) {
        // A line feed left over from the end of the ATD line must not abort the dial which that
        // line has just started.
        if (std::all_of(data, data + n, [](char c) { return c == '\n'; })) return;
        // Any other character aborts a dial in progress.
        if (m_dialTask) m_clock.Cancel(m_dialTask);
        m_dialTask = 0;
        ++m_dial;
        m_mode = Mode::Command;
        m_editor.Clear();
        Reply("NO CARRIER");
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        // Echoed before the editor sees it, so the command's text precedes its reply.
        if (m_echo) Write(std::string(1, c));
        std::string line;
        if (!m_editor.Feed(c, line)) continue;
        if (!line.empty()) OnLine(line);
        if (m_mode == Mode::Dialing || m_mode == Mode::Online) {
            // The rest of the burst belongs to the dial or the data.
            if (i + 1 < n) OnBytes(data + i + 1, n - i - 1);
            return;
        }
    }
}

void ModemPort::OnLine(const std::string& raw) {
    const AtCommand cmd = ParseAtCommand(raw);
    const bool online = m_mode == Mode::OnlineCommand;
    switch (cmd.kind) {
    case AtKind::None: return;
    case AtKind::EchoOn: m_echo = true; return Reply("OK");
    case AtKind::EchoOff: m_echo = false; return Reply("OK");
    case AtKind::Ok: return Reply("OK");
    case AtKind::SetRate: m_rate = cmd.rate; return Reply("OK");
    case AtKind::QueryRate:
        Reply("+IPR: " + std::to_string(m_rate));
        return Reply("OK");
    case AtKind::Info:
        Reply("VM-3G virtual modem");
        return Reply("OK");
    case AtKind::Hangup:
        // Passing null keeps EndOnline quiet, since the OK below is the answer. Without a link,
        // ATH is still answered OK.
        if (online) EndOnline(nullptr);
        return Reply("OK");
    case AtKind::Online:
        if (!online) return Reply("NO CARRIER");
        // The link was kept during the escape, so only the mode changes and SetDataLink is not
        // called again.
        m_mode = Mode::Online;
        return Reply("CONNECT " + std::to_string(m_rate));
    case AtKind::Dial: {
        if (online) return Reply("ERROR");
        m_dialNumber = cmd.number;
        m_mode = Mode::Dialing;
        // The callback carries its own generation number. If dial 1 is aborted, m_dial becomes 2
        // and a late callback holding 1 is ignored.
        uint64_t dial = ++m_dial;
        m_dialTask = m_clock.After(m_config.dialDelayMs, [this, dial] { DialResult(dial); });
        return;
    }
    case AtKind::Error: break;
    }
    Reply("ERROR");
}

// Called by the clock once the dial delay is over. A scripted result comes first and is used up,
// then the busy list, then the no-answer list, and otherwise the call connects. With "error"
// queued, even a number on the busy list gets ERROR.
void ModemPort::DialResult(uint64_t dial) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (dial != m_dial || m_mode != Mode::Dialing || m_master < 0) return;
    m_dialTask = 0;
    std::string result = "connect";
    if (!m_scripted.empty()) {
        result = m_scripted.front();
        m_scripted.erase(m_scripted.begin());
    } else if (std::find(m_config.busyNumbers.begin(), m_config.busyNumbers.end(), m_dialNumber) !=
               m_config.busyNumbers.end()) {
        result = "busy";
    } else if (std::find(m_config.noAnswerNumbers.begin(), m_config.noAnswerNumbers.end(), m_dialNumber) !=
               m_config.noAnswerNumbers.end()) {
        result = "noanswer";
    }
    // Set before the outcome is examined, so each path that fails to connect leaves the port ready
    // for commands.
    m_mode = Mode::Command;
    if (result == "connect") {
        auto modem = m_modem();
        // No card, no service: the network does not answer the data call.
        if (!modem || modem->SetDataLink(true) != 0) return Reply("NO CARRIER");
        m_mode = Mode::Online;
        m_escape.Clear();
        // The port's thread may sit in a wait without a time-out from before
        // the dial: it watches the link from now on.
        Wake();
        return Reply("CONNECT " + std::to_string(m_rate));
    }
    if (result == "busy") return Reply("BUSY");
    if (result == "noanswer") return Reply("NO ANSWER");
    if (result == "nocarrier") return Reply("NO CARRIER");
    if (result == "error") return Reply("ERROR");
    // "silent": no answer at all (a hung modem); the dialler's time-out decides.
    m_mode = Mode::Command;
}

void ModemPort::EndOnline(const char* result) {
    m_mode = Mode::Command;
    if (auto modem = m_modem()) modem->SetDataLink(false);
    if (result) Reply(result);
}

// A missing modem or a failed query counts as idle, because state starts out that way. Leaving the
// online modes here means NO CARRIER is sent once per lost link.
void ModemPort::CheckLink() {
    if (m_mode != Mode::Online && m_mode != Mode::OnlineCommand) return;
    auto modem = m_modem();
    uint32_t state = RZ_DS_STATE_IDLE;
    if (modem && modem->GetDsState(&state) == 0 && state != RZ_DS_STATE_IDLE) return;
    // The link ended without us: the far end, the network or the device.
    m_mode = Mode::Command;
    Reply("NO CARRIER");
}

std::string ModemPort::Command(const std::vector<std::string>& w) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string sub = w.size() > 1 ? Lower(w[1]) : "";
    if (sub == "status") {
        // Indexed by the value of Mode, so the order must match the enum.
        const char* mode[] = {"command", "dialing", "online", "online-command"};
        return "OK open=" + std::to_string(m_master >= 0 ? 1 : 0) + " mode=" + mode[static_cast<int>(m_mode)] +
               " rate=" + std::to_string(m_rate) + " path=" + m_path;
    }
    if (sub == "next") {
        static const char* kResults[] = {"connect", "busy", "noanswer", "nocarrier", "error", "silent"};
        std::string r = w.size() > 2 ? Lower(w[2]) : "";
        if (std::find(std::begin(kResults), std::end(kResults), r) == std::end(kResults))
            return "ERR usage: port next connect|busy|noanswer|nocarrier|error|silent [n]";
        int64_t n = 1;
        // Without a count one result is queued; "port next busy 2" makes the next two dials answer
        // BUSY.
        if (w.size() > 3 && (!ParseInt(w[3], n) || n < 1 || n > 100)) return "ERR bad count";
        for (int64_t i = 0; i < n; ++i) m_scripted.push_back(r);
        return "OK";
    }
    if (sub == "clear") {
        m_scripted.clear();
        return "OK";
    }
    if (sub == "delay") {
        int64_t ms = 0;
        if (w.size() < 3 || !ParseInt(w[2], ms) || ms < 0) return "ERR usage: port delay <ms>";
        // Applies from the next dial on; one already pending keeps the delay it was started with.
        m_config.dialDelayMs = static_cast<uint64_t>(ms);
        return "OK";
    }
    if (sub == "drop") {
        if (m_mode != Mode::Online && m_mode != Mode::OnlineCommand) return "ERR not online";
        EndOnline("NO CARRIER");
        return "OK";
    }
    return "ERR usage: port status|next <result> [n]|clear|delay <ms>|drop";
}

}  // namespace hostapi
