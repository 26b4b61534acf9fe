// The line behind a dial. The built-in backend talks AT commands to a modem
// over its serial port; one that hands the line to pppd can sit beside it.
#pragma once

#include <ras/ras.h>

#include <functional>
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
    // A new state; an error other than 0 ends the dial.
    virtual DWORD OnState(RASCONNSTATE state) = 0;
    // The line fails in that state (authentication refused, say): returns error.
    virtual DWORD OnFailure(RASCONNSTATE state, DWORD error) = 0;
    // The dial was hung up: stop as soon as possible.
    virtual bool Aborted() = 0;
    // An AT line the line sent to its modem.
    virtual void OnCommand(const std::string&) {}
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
    // 0 when the line can be hung up now, else the error the hang-up answers (and it does nothing).
    virtual DWORD CanHangUp() { return 0; }
};

class IBackend {
public:
    virtual ~IBackend() = default;
    virtual bool Handles(const CString& deviceType) const = 0;
    // 0 and the line, or the error with which the dial is refused at once.
    virtual DWORD NewLine(const LineRequest& request, std::unique_ptr<ILine>& line) = 0;
};

struct Timeouts {
    DWORD commandMs = 3000;
    DWORD dialMs = 60000;
};

std::unique_ptr<IBackend> MakeAtModemBackend(const Timeouts& timeouts);

// Makes the backend of each dial; null puts the built-in AT modem backend back.
using BackendFactory = std::function<std::unique_ptr<IBackend>()>;
void SetBackendFactory(BackendFactory factory);

// The connection notifications: events registered for connections that come up or end.
class INotifications {
public:
    virtual ~INotifications() = default;
    virtual DWORD Register(HRASCONN conn, HANDLE event, DWORD flags) = 0;
    virtual void Remove(HANDLE event) = 0;
    // flag RASCN_Connection or RASCN_Disconnection, for conn.
    virtual void Signal(DWORD flag, HRASCONN conn) = 0;
};
// The built-in ones (SetEvent on every registered event that matches).
std::shared_ptr<INotifications> MakeEventNotifications();
// null puts the built-in ones back; registrations made before stay with the old ones.
void SetNotifications(std::shared_ptr<INotifications> notifications);

// Connections that other programs made (another dialler, a VPN): listed and hung up like
// the layer's own, their coming and going notified.
HRASCONN AddOtherConnection(LPCTSTR entryName, LPCTSTR deviceType, LPCTSTR deviceName);
// That connection has ended; FALSE when it is not one of those.
BOOL EndOtherConnection(HRASCONN conn);

// Hangs up every dial and waits (bounded) until their threads have let go of the lines.
void HangUpAll();

}  // namespace ras
