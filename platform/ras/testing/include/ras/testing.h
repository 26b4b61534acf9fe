// Test hooks of the remote-access stand-in: failures on demand, connections of other
// programs, short modem time limits and the AT lines sent. For tests only: this library is
// never linked into the program. It takes its place in the layer when the test starts.
#pragma once

#include <ras/ras.h>

// Notifications: registration possible at all, and signalled at all.
void RasStandInSetNotifications(BOOL available, BOOL delivered);
// The next dial fails at once with error (RasDial returns it).
void RasStandInFailNextDial(DWORD error);
// The next dial fails with error when it reaches state.
void RasStandInFailAtState(RASCONNSTATE state, DWORD error);
// The next hang-up answers error (and does nothing).
void RasStandInFailNextHangUp(DWORD error);
// A connection made outside the program (another dialler, a VPN).
HRASCONN RasStandInAddExternal(LPCTSTR entryName, LPCTSTR deviceType, LPCTSTR deviceName);
// That connection ends by itself.
BOOL RasStandInDropExternal(HRASCONN hConn);
// Time limits of the modem dialogue in milliseconds (command answers, the
// dial result).
void RasStandInSetTimeouts(DWORD commandMs, DWORD dialMs);
// Hangs up everything, waits for the dial threads, clears the hooks.
void RasStandInReset();
// AT lines sent by dials since the last reset, "\n" after each.
CString RasStandInSentCommands();
