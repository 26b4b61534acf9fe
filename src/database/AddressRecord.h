// One contact as a value: name, three numbers, free text, e-mail and id, all
// in fixed buffers, so it is copied without allocation. Every setter checks
// its value and keeps the old one when it refuses.
#pragma once

#include <win/win.h>

// Phone type letters of DB_Number.Type.
constexpr TCHAR DB_PHONE_HOME = L'H';
constexpr TCHAR DB_PHONE_OFFICE = L'O';
constexpr TCHAR DB_PHONE_MOBILE = L'M';

// Limits in UTF-16 units.
constexpr int ADDRESS_NAME_MAX = 64;
constexpr int ADDRESS_NUMBER_MAX = 32;
constexpr int ADDRESS_OTHER_MAX = 2048;
constexpr int ADDRESS_EMAIL_MAX = 128;
constexpr int ADDRESS_ID_MAX = 1000;

class CAddressRecord {
public:
    CAddressRecord();
    virtual ~CAddressRecord();
    CAddressRecord(const CAddressRecord& other);
    CAddressRecord& operator=(const CAddressRecord& other);

    int GetID() const { return PID; }
    BOOL SetID(int nID);                       // 1..1000
    LPTSTR GetName() { return name; }
    LPCTSTR GetName() const { return name; }
    BOOL SetName(LPCTSTR lpszName);            // at most 64
    LPTSTR GetNumberMobile() { return numberMobile; }
    LPCTSTR GetNumberMobile() const { return numberMobile; }
    BOOL SetNumberMobile(LPCTSTR lpszNumber);  // at most 32 of "0123456789#*+"
    LPTSTR GetNumberHome() { return numberHome; }
    LPCTSTR GetNumberHome() const { return numberHome; }
    BOOL SetNumberHome(LPCTSTR lpszNumber);
    LPTSTR GetNumberOffice() { return numberOffice; }
    LPCTSTR GetNumberOffice() const { return numberOffice; }
    BOOL SetNumberOffice(LPCTSTR lpszNumber);
    LPTSTR GetOther() { return other; }
    LPCTSTR GetOther() const { return other; }
    BOOL SetOther(LPCTSTR lpszOther);          // at most 2048
    LPTSTR GetEmail() { return email; }
    LPCTSTR GetEmail() const { return email; }
    BOOL SetEmail(LPCTSTR lpszEmail);          // empty, or at most 128 with an '@'

private:
    BOOL SetNumber(TCHAR* field, LPCTSTR lpszNumber, LPCTSTR lpszTooLongLog);

    // A character holds at most one UTF-16 unit of room, so each buffer has
    // room for its limit counted in UTF-16 units.
    TCHAR name[ADDRESS_NAME_MAX + 1];
    TCHAR numberMobile[ADDRESS_NUMBER_MAX + 1];
    TCHAR numberHome[ADDRESS_NUMBER_MAX + 1];
    TCHAR numberOffice[ADDRESS_NUMBER_MAX + 1];
    TCHAR other[ADDRESS_OTHER_MAX + 1];
    TCHAR email[ADDRESS_EMAIL_MAX + 1];
    int PID;
};

// Length of a text in UTF-16 units (the unit the record limits count in).
int DBTextUnits(LPCTSTR text);
// Copies text into a buffer of cap characters, always terminated.
void DBCopyText(TCHAR* dst, size_t cap, LPCTSTR text);
