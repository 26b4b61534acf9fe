// A database file of the DAO layer.
#pragma once

#include <dao/DaoException.h>
#include <dao/DaoTypes.h>

#include <memory>

namespace dao::detail {
class Connection;
}

class CDaoDatabase {
public:
    CDaoDatabase();
    virtual ~CDaoDatabase();
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;

    // Creates a new file (3204 when one is there) and opens it exclusively.
    // The locale text names the sort order; options are accepted and ignored.
    void Create(LPCTSTR lpszName, LPCTSTR lpszLocale = dbLangGeneral, int dwOptions = 0);
    // Opens a file (3024 when missing). Exclusive: no other opener, in this or
    // another process, until Close; an opener that finds it held gets 3051, as
    // does a read-write opener of a file that may not be written.
    void Open(LPCTSTR lpszName, BOOL bExclusive = FALSE, BOOL bReadOnly = FALSE, LPCTSTR lpszConnect = L"");
    // Closes the file; recordsets still open on it fail from then on (3420).
    virtual void Close();
    BOOL IsOpen() const;
    BOOL CanUpdate() const;
    CString GetName() const;

    // Runs one SQL statement (always fails on error, and then changes nothing).
    void Execute(LPCTSTR lpszSQL, int nOptions = dbFailOnError);
    long GetRecordsAffected() const { return m_lRecordsAffected; }

    // Tables in creation order, the layer's own system tables included (their
    // attributes carry dbSystemObject).
    short GetTableDefCount();
    void GetTableDefInfo(int nIndex, CDaoTableDefInfo& info, DWORD dwInfoOptions = 0);
    void GetTableDefInfo(LPCTSTR lpszName, CDaoTableDefInfo& info, DWORD dwInfoOptions = 0);
    void DeleteTableDef(LPCTSTR lpszName);

    // Transactions; they nest. A large batch of changes in one transaction is
    // one write to the file.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    // How many transactions are open (0 when none or when closed).
    int GetTransactionDepth() const;

    // The engine behind the layer's other classes.
    std::shared_ptr<dao::detail::Connection> Connection() const;

private:
    std::shared_ptr<dao::detail::Connection> m_conn;
    long m_lRecordsAffected = 0;
};

// Rolls back a transaction unless it was committed (for code that can throw).
class CDaoTransaction {
public:
    explicit CDaoTransaction(CDaoDatabase& db) : m_db(db) { m_db.BeginTrans(); }
    ~CDaoTransaction();
    void Commit() {
        m_db.CommitTrans();
        m_done = true;
    }
    CDaoTransaction(const CDaoTransaction&) = delete;
    CDaoTransaction& operator=(const CDaoTransaction&) = delete;

private:
    CDaoDatabase& m_db;
    bool m_done = false;
};
