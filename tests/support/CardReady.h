// The card-state store as it reads on a card that may send messages: card available, SIM
// usable with its message store ready, in service, nothing being sent.
#pragma once

#include "common/NetCardStatus.h"

namespace nkdm_test {

inline void CardReadyToSend()
{
    CNetCardStatus& store = CNetCardStatus::Instance();
    store.SetCardState(CNetCardStatus::CARD_AVAILABLE);
    store.SetSimState(CNetCardStatus::SIM_USABLE);
    store.SetSimSMSReady(TRUE);
    store.SetSrvStatus(RZ_SYS_SRV_STATUS_SRV);
    store.SetSMSSending(FALSE);
}

}  // namespace nkdm_test
