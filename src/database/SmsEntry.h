// The device's 328-byte message entry read into the fields of the PC's message
// record. Pure: no database, log or clock, so raw entries can be tested and
// fuzzed; the record's FromMessage adds the contact name, the part head text,
// the time text and the log lines.
#pragma once

#include <HostAPI.h>
#include <win/win.h>

#include <cstddef>

// Box letters of DB_SMS.box.
constexpr TCHAR DB_BOX_INBOX = L'R';
constexpr TCHAR DB_BOX_OUTBOX = L'S';
constexpr TCHAR DB_BOX_DRAFT = L'B';
constexpr TCHAR DB_BOX_REPORT = L'N';
// Coding letters of DB_SMS.codeType.
constexpr TCHAR DB_CODE_GSM = L'G';
constexpr TCHAR DB_CODE_UCS2 = L'U';
constexpr TCHAR DB_CODE_8BIT = L'A';

// What a decoding had to settle for; the message is kept in every case.
enum SmsDecodeNote : unsigned {
    SMS_NOTE_LENGTH_CUT = 1,       // the data length was beyond the data field
    SMS_NOTE_CODING_UNKNOWN = 2,   // read as 8-bit text
    SMS_NOTE_GSM_STOPPED = 4,      // the GSM text ends at a code without a character
};

struct SmsContent {
    CString text;
    TCHAR code = 0;        // DB_CODE_...
    unsigned notes = 0;    // SmsDecodeNote bits
};

// Content bytes by coding: 0 GSM default alphabet with escapes to the extension
// table, 1 UCS-2 big-endian (up to a 0x0000 unit; an odd last byte is dropped),
// 2 the 8-bit code page codePage, 3 8-bit text of the locale up to its first
// NUL; any other coding is read as 3. Never reads past length.
SmsContent DecodeSmsContent(const BYTE* data, size_t length, BYTE coding, UINT codePage);

// A long message's part index and count that a part head can show: 1 <= index <= total.
inline bool IsSmsPartHeadSound(BYTE partIndex, BYTE totalParts) {
    return totalParts > 0 && partIndex > 0 && partIndex <= totalParts;
}

struct SmsEntryFields {
    SmsContent content;    // from at most the data field
    BOOL hasPartHead = FALSE;   // part index and count of a long message are sound
    int partIndex = 0;
    int totalParts = 0;
    SSmsTimeType time{};   // as the device gave it
    BOOL stampNow = FALSE; // an originated message without a time: stamped when stored
    TCHAR box = 0;         // DB_BOX_...
    TCHAR read = 0;        // 'Y' or 'N'
    CString number;        // at most the number field
    BYTE priority = 0;
    BYTE privacy = 0;
    BYTE msgType = 0;
};

// FALSE, and *out as it was, unless size is the entry's size.
BOOL DecodeSmsEntry(const void* bytes, size_t size, UINT codePage, SmsEntryFields* out);
