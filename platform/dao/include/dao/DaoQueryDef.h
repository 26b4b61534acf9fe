// A temporary query: one SQL statement run against the database.
#pragma once

#include <dao/DaoDatabase.h>

class CDaoQueryDef {
public:
    explicit CDaoQueryDef(CDaoDatabase* pDatabase);
    virtual ~CDaoQueryDef();
    CDaoQueryDef(const CDaoQueryDef&) = delete;
    CDaoQueryDef& operator=(const CDaoQueryDef&) = delete;

    // Queries are never stored in the file: a name is kept but not saved.
    void Create(LPCTSTR lpszName = nullptr, LPCTSTR lpszSQL = nullptr);
    void SetSQL(LPCTSTR lpszSQL) { m_strSQL = lpszSQL; }
    CString GetSQL() const { return m_strSQL; }
    CString GetName() const { return m_strName; }
    // Runs the statement; a failure always throws and changes nothing.
    void Execute(int nOptions = dbFailOnError);
    long GetRecordsAffected() const { return m_lRecordsAffected; }
    void Close() { m_open = false; }
    BOOL IsOpen() const { return m_open; }

    CDaoDatabase* m_pDatabase;

private:
    bool m_open = false;
    CString m_strName;
    CString m_strSQL;
    long m_lRecordsAffected = 0;
};
