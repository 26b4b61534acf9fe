/*
 * Stores the three numbers in the order that GetNumber indexes them.
 */
#include "database/AddressRecordEx.h"

void CAddressRecordEx::SetNumbers(const CString& strFirst, const CString& strSecond, const CString& strThird) {
    m_strNumbers[0] = strFirst;
    m_strNumbers[1] = strSecond;
    m_strNumbers[2] = strThird;
}
