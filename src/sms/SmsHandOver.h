// What the jobs that move messages off a device store share: a worker thread
// hands each message to the window that stores it on the PC and deletes it
// on the device only once the PC has it.
//
//   WM_SMS_SIM_RECORD          sent; wParam a heap SSmsMsgType (new) that the
//                              window deletes, also when it refuses; lParam the
//                              device index. Result: nonzero once stored.
//   WM_SMS_IMPORT_INDEX_DONE   sent just before the message is deleted on the
//                              device; wParam the index. The window stops
//                              treating that index as its own, so a message the
//                              device files under it afterwards is read as new.
#pragma once

#include <win/win.h>

#include "HostAPI.h"

// How long the window may take to store one message.
constexpr UINT kSmsHandOverTimeoutMs = 15000;

// TRUE when the window answered that the PC stored the message. After a time
// limit passed the window may still get the block later (it frees it then);
// the message stays on the device, so at worst it comes in twice.
BOOL HandOverDeviceSms(HWND hOwner, const SSmsMsgType& msg, DWORD dwIndex);

// Tells the window the index is done with, then deletes the message on the
// device; a failed delete only logs (the message stays there).
void DeleteHandedOverSms(HWND hOwner, DWORD dwIndex);
