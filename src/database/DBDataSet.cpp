/*
 * Reads single fields of a recordset's current row and replaces missing values with empty text or
 * 0.
 */
#include "database/DBDataSet.h"

#include "database/DBDefine.h"

#include <utility>

CString& CDBDataSet::GetString(CString& strOut, LPCTSTR lpszField) {
    COleVariant v = m_pRS->GetFieldValue(lpszField);
    if (v.vt == VT_BSTR) strOut = std::move(v.strVal);   // the text as read, not a copy
    else strOut = v.IsNull() ? CString() : v.ToString();
    // Turns the stored marker back into empty text, the reverse of TextOrEmpty.
    if (strOut == DB_EMPTY_TEXT) strOut.Empty();
    return strOut;
}

long CDBDataSet::GetLong(LPCTSTR lpszField) {
    COleVariant v = m_pRS->GetFieldValue(lpszField);
    return v.IsNull() ? 0 : v.ToLong();
}

BYTE CDBDataSet::GetByte(LPCTSTR lpszField) {
    COleVariant v = m_pRS->GetFieldValue(lpszField);
    return v.IsNull() ? 0 : v.ToByte();
}

TCHAR CDBDataSet::GetChar(LPCTSTR lpszField) {
    // Going through GetString makes the marker read as 0, not as character 1.
    CString s;
    GetString(s, lpszField);
    return s.IsEmpty() ? 0 : s[0];
}
