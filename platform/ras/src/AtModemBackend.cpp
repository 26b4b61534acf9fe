// Dialling a modem through its serial port with AT commands.
#include <devmgr/devmgr.h>
#include <serial/serial.h>

#include <chrono>
#include <string>

#include "AtReply.h"
#include "RasBackend.h"

namespace ras {

namespace {

// Each read in Watch and Await waits no longer than this before the abort flag is looked at again.
constexpr DWORD kSliceMs = 20;  // how soon a hang-up is noticed

// One dial over one port, used by a single thread: Connect first, Watch only if that gave 0, and
// Release in either case. Connect may fail at any step without cleaning up, since Release works
// out from the port and m_online what has to be undone.
class AtModemLine final : public ILine {
public:
    AtModemLine(const LineRequest& r, const Timeouts& t) : m_req(r), m_timeouts(t) {}

    DWORD Connect(ILineEvents& ev) override {
        // OnState gives a nonzero code once the dial has been hung up, so each report is also a
        // point where Connect can stop.
        if (DWORD e = ev.OnState(RASCS_OpenPort)) return e;
        UINT port = 0;
        if (!DevMgrGetModemPort(m_req.deviceName, &port)) return ERROR_DEVICE_DOES_NOT_EXIST;
        if (!m_port.Open(port)) return GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_PORT_ALREADY_OPEN
                                                                                 : ERROR_PORT_NOT_AVAILABLE;
        // Has to come before ATZ, or a stale OK in the port could be taken for its answer.
        Drain();
        if (DWORD e = ev.OnState(RASCS_PortOpened)) return e;
        if (DWORD e = ev.OnState(RASCS_ConnectDevice)) return e;
        std::string reply;
        if (DWORD e = Command(ev, "ATZ", m_timeouts.commandMs, reply)) return e;
        if (reply != "OK") return ERROR_FROM_DEVICE;
        // A late OK of an earlier command is no dial result.
        if (DWORD e = Command(ev, "ATD" + m_req.number.Utf8(), m_timeouts.dialMs, reply, true)) return e;
        if (DWORD e = DialReplyError(reply)) return e;
        // Set before the states are reported, so a hang-up during the loop makes Release leave
        // online mode first instead of sending a bare ATH into the link.
        m_online = true;
        // These states are only reported; nothing is sent to the port between them.
        for (RASCONNSTATE s : {RASCS_DeviceConnected, RASCS_AllDevicesConnected, RASCS_Authenticate,
                               RASCS_AuthNotify, RASCS_AuthProject, RASCS_Authenticated}) {
            if (ev.Aborted()) return ERROR_USER_DISCONNECTION;
            if (DWORD e = ev.OnState(s)) return e;
        }
        return 0;
    }

    DWORD Watch(ILineEvents& ev) override {
        std::string pending;
        while (!ev.Aborted()) {
            char buf[256];
            DWORD got = 0;
            // A read that merely times out succeeds with got at 0; FALSE ends the watch. What is
            // read is searched for the end of the link and then dropped.
            if (!m_port.Read(buf, sizeof buf, &got, kSliceMs)) {
                m_online = false;
                return ERROR_PORT_DISCONNECTED;  // the device went away
            }
            if (SeesNoCarrier(pending, buf, got)) {
                m_online = false;
                return ERROR_REMOTE_DISCONNECTION;
            }
        }
        return ERROR_USER_DISCONNECTION;
    }

    void Release(ILineEvents& ev) override {
        // Connect failed before it had a port, so there is nothing to undo.
        if (!m_port.IsOpen()) return;
        if (m_online) {
            // Back to command mode, then hang up; a line that is gone ends it anyway.
            std::string reply;
            Send(ev, "+++", false);
            // Not abortable, here and below: after a hang-up the abort flag is already set, and an
            // abortable wait would give up before the modem could answer.
            Await(ev, 1000, reply, false);
            Send(ev, "ATH", true);
            Await(ev, 1000, reply, false);
            m_online = false;
        } else {
            // A dial still running stops at any character; one that has just
            // connected is hung up as a link.
            std::string reply;
            Send(ev, "ATH", true);
            if (Await(ev, 300, reply, false) == 0 && reply.rfind("CONNECT", 0) == 0) {
                m_online = true;
                // Goes one level deep at most, since m_online is now set and the inner call takes
                // the first branch, which closes the port.
                Release(ev);
                return;
            }
        }
        m_port.Close();
    }

private:
    bool Send(ILineEvents& ev, const std::string& line, bool cr) {
        // The command is reported before it is written, so it is seen even when the write fails.
        ev.OnCommand(line);
        std::string bytes = cr ? line + "\r" : line;
        DWORD written = 0;
        return m_port.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written, 1000) != FALSE;
    }

    // The next result line; 0, ERROR_USER_DISCONNECTION when hung up,
    // ERROR_PORT_DISCONNECTED when the port went, ERROR_HARDWARE_FAILURE on a time-out.
    DWORD Await(ILineEvents& ev, DWORD timeoutMs, std::string& reply, bool abortable) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Looked at before the abort flag and the clock, so a reply already in the buffer wins
            // over both. Whatever follows that line stays in m_buffer for the next call.
            if (TakeReply(m_buffer, m_lastSent, reply)) return 0;
            if (abortable && ev.Aborted()) return ERROR_USER_DISCONNECTION;
            if (std::chrono::steady_clock::now() >= end) return ERROR_HARDWARE_FAILURE;
            char buf[256];
            DWORD got = 0;
            if (!m_port.Read(buf, sizeof buf, &got, kSliceMs)) return ERROR_PORT_DISCONNECTED;
            m_buffer.append(buf, got);
            BoundReplyBuffer(m_buffer);
        }
    }

    DWORD Command(ILineEvents& ev, const std::string& line, DWORD timeoutMs, std::string& reply, bool skipOk = false) {
        // Must be set before sending, because Await passes it to TakeReply to tell the modem's
        // echo from an answer.
        m_lastSent = line;
        if (!Send(ev, line, true)) return ERROR_PORT_DISCONNECTED;
        for (;;) {
            if (DWORD e = Await(ev, timeoutMs, reply, true)) return e;
            // With skipOk, the lines OK and BUSY give BUSY. Each OK passed over starts the full
            // time-out again.
            if (!skipOk || reply != "OK") return 0;
        }
    }

    // Answers to whoever used the port before are not ours: wait for the line to go quiet.
    void Drain() {
        m_port.PurgeInput();
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        char buf[256];
        // Starts at 1 only to enter the loop. The first 30 ms without a byte end it, and a port
        // that keeps sending is given up on after about 500 ms.
        DWORD got = 1;
        while (got > 0 && std::chrono::steady_clock::now() < end) {
            if (!m_port.Read(buf, sizeof buf, &got, 30)) return;
        }
        m_buffer.clear();
    }

    LineRequest m_req;
    Timeouts m_timeouts;
    CSerialPort m_port;
    std::string m_buffer, m_lastSent;
    bool m_online = false;
};

class AtModemBackend final : public IBackend {
public:
    explicit AtModemBackend(const Timeouts& t) : m_timeouts(t) {}
    bool Handles(const CString& type) const override { return type.CompareNoCase(RASDT_Modem) == 0; }
    // Never refuses: a missing device or a busy port shows up later, in Connect on the dial
    // thread.
    DWORD NewLine(const LineRequest& r, std::unique_ptr<ILine>& line) override {
        line = std::make_unique<AtModemLine>(r, m_timeouts);
        return 0;
    }

private:
    Timeouts m_timeouts;
};

}  // namespace

std::unique_ptr<IBackend> MakeAtModemBackend(const Timeouts& timeouts) {
    return std::make_unique<AtModemBackend>(timeouts);
}

}  // namespace ras
