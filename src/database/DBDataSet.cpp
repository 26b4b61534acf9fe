#include "database/DBDataSet.h"

#include "database/DBDefine.h"

CString& CDBDataSet::GetString(CString& strOut, const CString& strField) {
    COleVariant v = m_pRS->GetFieldValue(strField);
    strOut = v.IsNull() ? CString() : v.ToString();
    if (strOut == DB_EMPTY_TEXT) strOut.Empty();
    return strOut;
}

long CDBDataSet::GetLong(const CString& strField) {
    COleVariant v = m_pRS->GetFieldValue(strField);
    return v.IsNull() ? 0 : v.ToLong();
}

BYTE CDBDataSet::GetByte(const CString& strField) {
    COleVariant v = m_pRS->GetFieldValue(strField);
    return v.IsNull() ? 0 : v.ToByte();
}

TCHAR CDBDataSet::GetChar(const CString& strField) {
    CString s;
    GetString(s, strField);
    return s.IsEmpty() ? 0 : s[0];
}
