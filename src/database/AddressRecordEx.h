// A contact's name and numbers as the contact-name refresh hands them to the
// windows it tells (valid only while the message is handled).
#pragma once

#include <win/win.h>

class CAddressRecordEx {
public:
    CAddressRecordEx() = default;
    virtual ~CAddressRecordEx() = default;

    void SetName(const CString& strName) { m_strName = strName; }
    CString GetName() const { return m_strName; }
    void SetNumbers(const CString& strFirst, const CString& strSecond, const CString& strThird);
    CString GetNumber(int nIndex) const { return nIndex >= 0 && nIndex < 3 ? m_strNumbers[nIndex] : CString(); }

private:
    CString m_strName;
    CString m_strNumbers[3];
    CString m_strText1;
    CString m_strText2;
    int m_nValue = 0;
};
