// The line behind a dial. The built-in backend talks AT commands to a modem
// over its serial port; one that hands the line to pppd can sit beside it.
#pragma once

#include <ras/ras.h>

#include <memory>

namespace ras {

struct LineRequest {
    CString deviceType;
    CString deviceName;
    CString number;    // checked: dial characters only
    CString user;      // for a backend that authenticates
    CString password;  // never logged; a pppd backend passes it through a pipe
};

// What a line tells the dial while it runs.
class ILineEvents {
public:
    virtual ~ILineEvents() = default;
    // A new state; an error other than 0 (injected for tests) ends the dial.
    virtual DWORD OnState(RASCONNSTATE state) = 0;
    // The dial was hung up: stop as soon as possible.
    virtual bool Aborted() = 0;
    // An AT line sent (for tests).
    virtual void OnCommand(const std::string& line) = 0;
};

class ILine {
public:
    virtual ~ILine() = default;
    // Runs the states up to a standing link; 0 or a remote-access error.
    virtual DWORD Connect(ILineEvents& events) = 0;
    // Blocks while the link stands: ERROR_USER_DISCONNECTION when hung up,
    // ERROR_REMOTE_DISCONNECTION or ERROR_PORT_DISCONNECTED when it ended.
    virtual DWORD Watch(ILineEvents& events) = 0;
    // Ends the call and frees the line; any state.
    virtual void Release(ILineEvents& events) = 0;
};

class IBackend {
public:
    virtual ~IBackend() = default;
    virtual bool Handles(const CString& deviceType) const = 0;
    virtual std::unique_ptr<ILine> NewLine(const LineRequest& request) = 0;
};

struct Timeouts {
    DWORD commandMs = 3000;
    DWORD dialMs = 60000;
};

std::unique_ptr<IBackend> MakeAtModemBackend(const Timeouts& timeouts);

}  // namespace ras
