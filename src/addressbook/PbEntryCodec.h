// The phonebook entry record as the device passes it, turned into a contact's texts and back.
// Pure functions: no device, window or file.
//
// Name coding, one rule for every reader and writer of entries: coding 0 and 3 carry one
// GSM default-alphabet code per byte (0x1B before an extension code); every other coding
// carries UCS-2 big-endian. The program writes 3 for the first and 1 for the second.
#pragma once

#include <HostAPI.h>
#include <win/win.h>

constexpr BYTE PB_CODING_GSM = 3;
constexpr BYTE PB_CODING_UCS2 = 1;
constexpr DWORD PB_NAME_BYTES = sizeof(SPbItemType::abyName);   // 66
constexpr int PB_NUMBER_MAX = 32;

// TRUE when the coding byte names one GSM code per byte.
BOOL PbIsGsmCoding(BYTE coding);

// The entry's name. FALSE when the bytes are not a name in their coding (the caller then
// uses its default name). The length field is held to the name field, and to whole units for
// UCS-2; a GSM name that ends in a lone escape loses it. An empty name is TRUE and empty.
BOOL PbDecodeName(const SPbItemType& item, CString& name);
// The entry's number: the bytes up to the terminator, at most 32. FALSE (and empty) when the
// field holds no terminator within 33 bytes or more than 32 characters.
BOOL PbDecodeNumber(const SPbItemType& item, CString& number);

struct SPbEntryText {
    CString name;
    BOOL nameOk = FALSE;
    CString number;
    BOOL numberOk = FALSE;
};
// Both texts of an entry given as its raw bytes; FALSE (nothing decoded) unless size is the
// record's size.
BOOL PbDecodeEntry(const BYTE* bytes, size_t size, SPbEntryText* out);

// Writes the name into the entry, GSM where every character has a code, else UCS-2, never
// longer than maxNameBytes as the device reports it nor than the name field. truncated is
// set when the name had to be cut.
void PbEncodeName(const CString& name, DWORD maxNameBytes, SPbItemType* item, BOOL* truncated);
// Writes the number (ANSI, terminated). FALSE, and the field left empty, for a number of
// more than 32 characters.
BOOL PbEncodeNumber(const CString& number, SPbItemType* item);
