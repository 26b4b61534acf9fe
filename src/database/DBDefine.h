// Names, letters and limits of the program's database file.
#pragma once

#include <win/win.h>

// ---- file ----
#define DB_FILE_NAME L"nKDM.mdb"
#define DB_VERSION_HIGH 2
#define DB_VERSION_LOW 3
// The locale text a new file is created with (the engine's general sort order).
#define DB_LOCALE_TEXT L";LANGID=0x0409;CP=1252;COUNTRY=0"

// ---- error letters written through the error out-parameter ----
constexpr WORD DB_ERR_CREATE = 'C';      // creating the file failed
constexpr WORD DB_ERR_OPEN = 'O';        // opening the file or reading its version failed
constexpr WORD DB_ERR_READONLY = 'R';    // engine error 3051: in use exclusively elsewhere, or not writable
constexpr WORD DB_ERR_FAIL = 'F';        // no cursor, empty table, unusable value, id out of range, engine failure
constexpr WORD DB_ERR_PARAM = 'S';       // a field or id given by the caller is invalid
constexpr WORD DB_ERR_DUPLICATE = 'H';   // the row or pool id exists already
constexpr WORD DB_ERR_NOTFOUND = 'N';    // no such row, or the end of the table

// Result of the pickers and id allocations when there is nothing to give.
constexpr long DB_INVALID_ID = 0xFFFF;
// Engine error number of a file held exclusively elsewhere.
constexpr long DB_ENGINE_ERR_INUSE = 3051;

// Text fields refuse zero-length values: an empty text is stored as this one
// character and read back as empty.
#define DB_EMPTY_TEXT L"\x0001"
#define DB_EMPTY_CHAR L'\x0001'

// ---- log module of the database ----
constexpr WORD DB_LOG_MODULE = 1;

// ---- tables ----
#define DB_TABLE_VERSION L"DB_Version"
#define DB_TABLE_NUMBER L"DB_Number"
#define DB_TABLE_SMS L"DB_SMS"
#define DB_TABLE_ADDRESS L"DB_Address"
#define DB_TABLE_CALL L"DB_Call"
#define DB_TABLE_SMSID L"DB_SMSID"
#define DB_TABLE_CALLRECORDID L"DB_CallRecordID"
#define DB_TABLE_ADDRESSID L"DB_AddressID"

// ---- fields ----
#define DB_FIELD_VERSION_HIGH L"High"
#define DB_FIELD_VERSION_LOW L"Low"

#define DB_FIELD_NUMBER_PHONENUMBER L"PhoneNumber"
#define DB_FIELD_NUMBER_PID L"PID"
#define DB_FIELD_NUMBER_TYPE L"Type"

#define DB_FIELD_SMS_SMSID L"SMSID"
#define DB_FIELD_SMS_NUM L"num"
#define DB_FIELD_SMS_CONTENT L"content"
#define DB_FIELD_SMS_NUMBER L"number"
#define DB_FIELD_SMS_CODETYPE L"codeType"
#define DB_FIELD_SMS_TIME L"time"
#define DB_FIELD_SMS_BOX L"box"
#define DB_FIELD_SMS_READ L"read"
#define DB_FIELD_SMS_DEL L"del"
#define DB_FIELD_SMS_NAME L"name"
#define DB_FIELD_SMS_PRIORITY L"priority"
#define DB_FIELD_SMS_PRIVACY L"privacy"
#define DB_FIELD_SMS_MSGTYPE L"msgtype"
#define DB_FIELD_SMS_LOCK L"lock"

#define DB_FIELD_ADDRESS_PID L"PID"
#define DB_FIELD_ADDRESS_NAME L"name"
#define DB_FIELD_ADDRESS_EMAIL L"Email"
#define DB_FIELD_ADDRESS_OTHER L"other"

#define DB_FIELD_CALL_CALLID L"CallID"
#define DB_FIELD_CALL_NUMBER L"Number"
#define DB_FIELD_CALL_TIME L"time"
#define DB_FIELD_CALL_TIMELENGTH L"timeLength"
#define DB_FIELD_CALL_ISNEW L"isNew"
#define DB_FIELD_CALL_TYPE L"type"
#define DB_FIELD_CALL_NAME L"name"

#define DB_FIELD_SMSID_VALUE L"SMSIDvalue"
#define DB_FIELD_CALLRECORDID_VALUE L"CallRecordIDvalue"
#define DB_FIELD_ADDRESSID_VALUE L"AddressIDvalue"

// ---- id ranges (the pool sizes) ----
constexpr long DB_SMSID_COUNT = 5000;
constexpr long DB_CALLID_COUNT = 3000;
constexpr long DB_ADDRESSID_COUNT = 1000;
