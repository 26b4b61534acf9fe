/*
 * Validates and stores the fields of a contact. Each setter measures or checks the whole input
 * first and writes its buffer last, so a refused value leaves the old one in place and a log entry
 * behind. DBTextUnits and DBCopyText do the measuring and copying, and the call record uses them
 * too. A null text is taken as empty.
 */
#include "database/AddressRecord.h"

#include "database/DBDefine.h"
#include "util/WriteLog.h"

#include <cstring>
#include <cwchar>

#define RECLOG(text) WriteLog(DB_LOG_MODULE, LOG_ERROR, CString(text), __FILE__, __LINE__)

int DBTextUnits(LPCTSTR text) {
    if (text == nullptr) return 0;
    int units = 0;
    // A character above 0xFFFF needs a surrogate pair in UTF-16 and counts as 2: one such
    // character after "ab" gives 4.
    for (; *text; ++text) units += static_cast<unsigned long>(*text) > 0xFFFF ? 2 : 1;
    return units;
}

void DBCopyText(TCHAR* dst, size_t cap, LPCTSTR text) {
    if (cap == 0) return;
    size_t i = 0;
    // The bound leaves room for the terminator: with cap 4, "abcdef" is stored as "abc".
    if (text != nullptr)
        for (; i + 1 < cap && text[i]; ++i) dst[i] = text[i];
    dst[i] = 0;
}

CAddressRecord::CAddressRecord() : PID(0) {
    name[0] = numberMobile[0] = numberHome[0] = numberOffice[0] = other[0] = email[0] = 0;
}

CAddressRecord::~CAddressRecord() = default;

// Delegating to the default constructor gives the fields valid values before the assignment runs.
CAddressRecord::CAddressRecord(const CAddressRecord& o) : CAddressRecord() { *this = o; }

CAddressRecord& CAddressRecord::operator=(const CAddressRecord& o) {
    if (this == &o) return *this;
    std::memcpy(name, o.name, sizeof name);
    std::memcpy(numberMobile, o.numberMobile, sizeof numberMobile);
    std::memcpy(numberHome, o.numberHome, sizeof numberHome);
    std::memcpy(numberOffice, o.numberOffice, sizeof numberOffice);
    std::memcpy(other, o.other, sizeof other);
    std::memcpy(email, o.email, sizeof email);
    PID = o.PID;
    return *this;
}

BOOL CAddressRecord::SetID(int nID) {
    if (nID < 1 || nID > ADDRESS_ID_MAX) {
        RECLOG(L"address ID 设置非法");
        return FALSE;
    }
    PID = nID;
    return TRUE;
}

BOOL CAddressRecord::SetName(LPCTSTR lpszName) {
    if (DBTextUnits(lpszName) > ADDRESS_NAME_MAX) {
        RECLOG(L"设置联系人 name 字段超长");
        return FALSE;
    }
    DBCopyText(name, ADDRESS_NAME_MAX + 1, lpszName);
    return TRUE;
}

BOOL CAddressRecord::SetNumber(TCHAR* field, LPCTSTR lpszNumber, LPCTSTR lpszTooLongLog) {
    if (DBTextUnits(lpszNumber) > ADDRESS_NUMBER_MAX) {
        RECLOG(lpszTooLongLog);
        return FALSE;
    }
    // Null or empty input skips this loop and clears the field. The check ends before the copy, so
    // a bad last character cannot leave half a number stored.
    for (LPCTSTR p = lpszNumber; p && *p; ++p) {
        if (!((*p >= L'0' && *p <= L'9') || *p == L'#' || *p == L'*' || *p == L'+')) {
            RECLOG(L"联系人号码中有非法字符");
            return FALSE;
        }
    }
    DBCopyText(field, ADDRESS_NUMBER_MAX + 1, lpszNumber);
    return TRUE;
}

BOOL CAddressRecord::SetNumberMobile(LPCTSTR lpszNumber) {
    return SetNumber(numberMobile, lpszNumber, L"设置联系人 NumberMobile 字段超长");
}

BOOL CAddressRecord::SetNumberHome(LPCTSTR lpszNumber) {
    return SetNumber(numberHome, lpszNumber, L"设置联系人 NumberHome 字段超长");
}

BOOL CAddressRecord::SetNumberOffice(LPCTSTR lpszNumber) {
    return SetNumber(numberOffice, lpszNumber, L"设置联系人 numberOffice 字段超长");
}

BOOL CAddressRecord::SetOther(LPCTSTR lpszOther) {
    if (DBTextUnits(lpszOther) > ADDRESS_OTHER_MAX) {
        RECLOG(L"设置联系人 Other 字段超长");
        return FALSE;
    }
    DBCopyText(other, ADDRESS_OTHER_MAX + 1, lpszOther);
    return TRUE;
}

BOOL CAddressRecord::SetEmail(LPCTSTR lpszEmail) {
    // Empty is accepted before the '@' test, which would refuse it; this is how an address is
    // cleared.
    if (lpszEmail == nullptr || *lpszEmail == 0) {
        email[0] = 0;
        return TRUE;
    }
    if (DBTextUnits(lpszEmail) > ADDRESS_EMAIL_MAX) {
        RECLOG(L"设置联系人 Email 字段超长");
        return FALSE;
    }
    if (std::wcschr(lpszEmail, L'@') == nullptr) {
        RECLOG(L"Email 字段设置错误");
        return FALSE;
    }
    DBCopyText(email, ADDRESS_EMAIL_MAX + 1, lpszEmail);
    return TRUE;
}
