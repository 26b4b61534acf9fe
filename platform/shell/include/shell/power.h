// Power state and power broadcasts.
//
// SetThreadExecutionState with ES_CONTINUOUS | ES_SYSTEM_REQUIRED holds a sleep and idle inhibitor
// of the desktop session until ES_CONTINUOUS alone releases it. The inhibitor is taken through the
// session manager (systemd-inhibit) where there is one; elsewhere the state is only kept and
// logged. The state is process-wide: the program sets it from its user-interface thread only.
//
// Power broadcasts: the windows registered with PowerRegisterWindow receive WM_POWERBROADCAST
// (posted, or sent for the suspend query) from PowerBroadcast. Nothing here detects a real suspend:
// the desktop's sleep signals reach the program only where PowerBroadcast is called for them.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <win/message.h>
#include <win/types.h>

typedef DWORD EXECUTION_STATE;

#define ES_SYSTEM_REQUIRED ((EXECUTION_STATE)0x00000001)
#define ES_DISPLAY_REQUIRED ((EXECUTION_STATE)0x00000002)
#define ES_AWAYMODE_REQUIRED ((EXECUTION_STATE)0x00000040)
#define ES_CONTINUOUS ((EXECUTION_STATE)0x80000000)

// Returns the previous state; 0 when flags are not understood (nothing changes then).
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags);

#ifndef PBT_APMQUERYSUSPEND
#define PBT_APMQUERYSUSPEND 0x0000
#define PBT_APMSUSPEND 0x0004
#define PBT_APMRESUMESUSPEND 0x0007
#define PBT_APMRESUMEAUTOMATIC 0x0012
#endif
#ifndef BROADCAST_QUERY_DENY
#define BROADCAST_QUERY_DENY 0x424D5144
#endif

// Windows that hear the power broadcasts (the main window registers itself).
void PowerRegisterWindow(HWND wnd);
void PowerUnregisterWindow(HWND wnd);
// Delivers one power event to the registered windows. The suspend query is sent and answers
// FALSE when a window answers BROADCAST_QUERY_DENY; other events are posted and answer TRUE.
BOOL PowerBroadcast(WPARAM event, LPARAM data = 0);

namespace shell {

// What holds the PC awake.
class Inhibitor {
public:
    virtual ~Inhibitor() = default;
    // Takes the inhibitor; FALSE when the session refuses or has no manager.
    virtual bool Acquire(const std::string& why) = 0;
    virtual void Release() = 0;
    virtual const char* Name() const = 0;
};

// The session manager's inhibitor, or null when the machine has none.
std::unique_ptr<Inhibitor> MakeSessionInhibitor();

// Replaces the inhibitor (the current state is re-applied to the new one). Null means
// "keep and log only". Without a call, the first use takes the session manager's.
void SetInhibitor(std::shared_ptr<Inhibitor> inhibitor);
// Whether the PC is currently asked to stay awake.
bool IsStayAwakeRequested();

void SetLogHook(void (*hook)(const char* text));

}  // namespace shell
