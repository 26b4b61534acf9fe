// A device message to the PC record and back, under the names the SIM jobs
// and the storage manager use; the record's own conversion does the work.
#pragma once

#include "HostAPI.h"
#include "database/SMSRecord.h"

// Kinds of device message (byMsgType) that the SMS windows tell apart.
constexpr BYTE kSmsKindReport = 1;
constexpr BYTE kSmsKindVoiceMail = 6;       // a voice-mail notice, only its count
constexpr BYTE kSmsKindVoiceMailText = 7;   // a voice-mail notice that may carry a text

// Fills the record from the device message (the sender's contact name
// included); FALSE when a field is refused.
inline BOOL SetSMSRecord(const SSmsMsgType& msg, CSMSRecord& record)
{
    return record.FromMessage(&msg);
}

// The opposite conversion, for writing a message to the SIM or the modem
// memory; FALSE when a field had to be cut.
inline BOOL ConvertSMSRecord(const CSMSRecord& record, SSmsMsgType& msg)
{
    return record.SaveToMessage(&msg);
}
