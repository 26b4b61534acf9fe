// The short-message module's calls on the device's message stores.
//
// GetSmsList and GetSmsTag serve the unread-message check that runs when a
// store becomes ready. They run on the user-interface thread: a failure is
// shown in an error box over the active window.
#pragma once

#include <win/win.h>

#include "HostAPI.h"

// The indexes of the messages of one store (0 the SIM, 1 the modem's memory).
// The list belongs to the device library until SMSReleaseMsgList gives it back.
BOOL GetSmsList(BYTE byMemory, SSmsListType* pList);
// The status of one message (2 = unread).
BOOL GetSmsTag(DWORD dwIndex, BYTE* pbyTag);
