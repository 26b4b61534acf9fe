// Typed reads of the current row of a cursor. A field that holds the empty
// placeholder, or no value at all (a field added by an upgrade), reads as
// empty text, 0 or the character 0.
#pragma once

#include <dao/dao.h>
#include <win/win.h>

class CDBDataSet {
public:
    explicit CDBDataSet(CDaoRecordset* pRS) : m_pRS(pRS) {}
    virtual ~CDBDataSet() { m_pRS = nullptr; }

    CString& GetString(CString& strOut, LPCTSTR lpszField);
    long GetLong(LPCTSTR lpszField);
    BYTE GetByte(LPCTSTR lpszField);
    TCHAR GetChar(LPCTSTR lpszField);

private:
    CDaoRecordset* m_pRS;
};
