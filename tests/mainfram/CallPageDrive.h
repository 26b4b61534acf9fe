// Puts the call page into a call and out of it the way the device and the card do.
#pragma once

#include "call/CallDlg.h"
#include "framework/Messages.h"
#include "framework/QVMsg.h"

#include <cstring>

// A call ringing in, as the device's event brings it.
inline void RingCallPage(CCallDlg& page)
{
    SCallEventIncomType in{};
    in.hCall = 7;
    std::memcpy(in.szCallNumber, "5550100", 8);
    page.SendMessage(WM_QVMSG, 0,
                     reinterpret_cast<LPARAM>(
                         QVMsg::Create(RZ_CALL_EVENT_INCOM, reinterpret_cast<const BYTE*>(&in), sizeof in)));
}

// The card's loss ends the call without asking the device.
inline void EndCallPage(CCallDlg& page)
{
    page.SendMessage(WM_NONETCARD);
}
