// Recordsets: a cursor over the rows of "SELECT * FROM <table>" (a dynaset:
// updatable, live) or over the result of another SELECT (read-only).
//
// Dynaset behaviour the callers rely on:
// - after Open the cursor is on the first row; an empty result is both BOF and EOF;
// - MoveNext past the last row gives EOF, MovePrev before the first BOF; moving
//   further, or moving in an empty result, throws 3021 (no current record);
// - FindFirst/FindNext/FindLast/FindPrev search in the cursor's order and give
//   FALSE (position unchanged) when nothing matches; the criterion is parsed,
//   never pasted into SQL (see DaoQuoteText for writing a text value);
// - m_strSort and m_strFilter take effect at Open and at each Requery, and stay
//   until changed; Requery moves to the first row;
// - AddNew ... Update appends the new row at the end of this cursor and leaves
//   the position where it was; Edit ... Update rewrites the current row;
//   after Delete there is no current row until the next move, and MoveNext goes
//   to the row after the deleted one;
// - values are read from the table when asked, so rows changed or deleted
//   through other cursors show at once (reading a row deleted elsewhere throws
//   3167); rows others add appear after a Requery;
// - GetRecordCount gives the number of rows of the cursor.
#pragma once

#include <dao/DaoDatabase.h>

#include <memory>

namespace dao::detail {
class Cursor;
}

class CDaoRecordset {
public:
    explicit CDaoRecordset(CDaoDatabase* pDatabase = nullptr);
    virtual ~CDaoRecordset();
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    // lpszSQL: "SELECT ..." or a table name. dbOpenSnapshot gives a read-only
    // copy; DISTINCT or a field list also give a read-only result.
    virtual void Open(int nOpenType = dbOpenDynaset, LPCTSTR lpszSQL = nullptr, int nOptions = 0);
    virtual void Close();
    BOOL IsOpen() const;
    BOOL CanUpdate() const;

    BOOL IsBOF() const;
    BOOL IsEOF() const;
    void MoveFirst();
    void MoveNext();
    void MovePrev();
    void MoveLast();

    BOOL FindFirst(LPCTSTR lpszFilter);
    BOOL FindNext(LPCTSTR lpszFilter);
    BOOL FindLast(LPCTSTR lpszFilter);
    BOOL FindPrev(LPCTSTR lpszFilter);
    // One edit of every row FindFirst and then FindNext would reach: set the
    // values with SetFieldValue, and Update writes them to all those rows in
    // one statement and leaves the cursor on the last of them. FALSE, with
    // the position unchanged, when no row matches.
    BOOL EditMatching(LPCTSTR lpszFilter);

    COleVariant GetFieldValue(LPCTSTR lpszName);
    void GetFieldValue(LPCTSTR lpszName, COleVariant& varValue);
    COleVariant GetFieldValue(int nIndex);
    void SetFieldValue(LPCTSTR lpszName, const COleVariant& varValue);
    void SetFieldValue(LPCTSTR lpszName, LPCTSTR lpszValue);
    void SetFieldValue(LPCTSTR lpszName, const CString& strValue) { SetFieldValue(lpszName, COleVariant(strValue)); }
    void SetFieldValue(LPCTSTR lpszName, int nValue) { SetFieldValue(lpszName, COleVariant(nValue)); }
    void SetFieldValue(LPCTSTR lpszName, long lValue) { SetFieldValue(lpszName, COleVariant(lValue)); }
    void SetFieldValue(LPCTSTR lpszName, BYTE bValue) { SetFieldValue(lpszName, COleVariant(bValue)); }
    void SetFieldValueNull(LPCTSTR lpszName);

    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    short GetEditMode() const;
    virtual void Requery();

    long GetRecordCount();
    short GetFieldCount() const;
    void GetFieldInfo(int nIndex, CDaoFieldInfo& fieldinfo, DWORD dwInfoOptions = 0) const;
    void GetFieldInfo(LPCTSTR lpszName, CDaoFieldInfo& fieldinfo, DWORD dwInfoOptions = 0) const;
    CString GetSQL() const { return m_strSQL; }

    CString m_strSort;
    CString m_strFilter;
    CDaoDatabase* m_pDatabase;

private:
    dao::detail::Cursor& Cur() const;
    std::unique_ptr<dao::detail::Cursor> m_cursor;
    CString m_strSQL;
};
