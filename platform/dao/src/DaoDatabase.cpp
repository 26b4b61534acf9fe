/*
 * Opens or creates a database file and runs SQL, table and transaction work on the one connection
 * it holds. Work on tables and SQL first calls Connection(), which raises when the database is
 * closed and otherwise returns a shared pointer that keeps the connection alive for the call. It
 * then holds the connection's mutex until it returns. Errors leave as exceptions through Raise,
 * except in the destructors, which swallow them.
 */
#include <dao/DaoDatabase.h>

#include "Convert.h"

using namespace dao::detail;

CDaoDatabase::CDaoDatabase() = default;

CDaoDatabase::~CDaoDatabase() {
    try {
        Close();
    } catch (...) {
    }
}

void CDaoDatabase::Create(LPCTSTR lpszName, LPCTSTR lpszLocale, int) {
    if (IsOpen()) Raise(kErrInvalidArgument, L"The database object is already open.");
    std::wstring locale = W(lpszLocale);
    // rfind with position 0 looks at the start of the text alone: ";LANGID=x" passes, while
    // "x;LANGID=" gives npos and is refused.
    if (locale.rfind(L";LANGID=", 0) != 0)
        Raise(kErrInvalidArgument, L"Invalid locale text '" + locale + L"'.");
    m_conn = Connection::Create(W(lpszName), locale);
}

void CDaoDatabase::Open(LPCTSTR lpszName, BOOL bExclusive, BOOL bReadOnly, LPCTSTR) {
    if (IsOpen()) Raise(kErrInvalidArgument, L"The database object is already open.");
    m_conn = Connection::Open(W(lpszName), bExclusive != FALSE, bReadOnly != FALSE);
}

void CDaoDatabase::Close() {
    if (!m_conn) return;
    // Moving the pointer out first makes IsOpen false even if closing the connection throws. The
    // guard is declared after c and so is destroyed before it, which releases the mutex while the
    // connection that owns it still exists.
    std::shared_ptr<dao::detail::Connection> c = std::move(m_conn);
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    c->Close();
}

BOOL CDaoDatabase::IsOpen() const { return m_conn && m_conn->IsOpen() ? TRUE : FALSE; }

BOOL CDaoDatabase::CanUpdate() const { return IsOpen() && !m_conn->ReadOnly() ? TRUE : FALSE; }

CString CDaoDatabase::GetName() const { return m_conn ? CString(m_conn->Path()) : CString(); }

std::shared_ptr<dao::detail::Connection> CDaoDatabase::Connection() const {
    if (!IsOpen()) Raise(kErrObjectClosed, L"The database is not open.");
    return m_conn;
}

void CDaoDatabase::Execute(LPCTSTR lpszSQL, int) {
    auto c = Connection();
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    c->ExecUser(W(lpszSQL));
    // Read under the same lock as the statement, so another thread using this mutex cannot change
    // the count in between. If ExecUser throws, the earlier count stays.
    m_lRecordsAffected = static_cast<long>(c->Changes());
}

short CDaoDatabase::GetTableDefCount() {
    auto c = Connection();
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    return static_cast<short>(c->TableNames().size());
}

void CDaoDatabase::GetTableDefInfo(int nIndex, CDaoTableDefInfo& info, DWORD dwInfoOptions) {
    auto c = Connection();
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    std::vector<std::wstring> names = c->TableNames();
    if (nIndex < 0 || nIndex >= static_cast<int>(names.size()))
        Raise(kErrItemNotFound, L"Item not found in this collection.");
    // The overload called here locks the mutex again, which works because it is recursive; holding
    // it throughout keeps the index and the table list in step.
    GetTableDefInfo(names[nIndex].c_str(), info, dwInfoOptions);
}

void CDaoDatabase::GetTableDefInfo(LPCTSTR lpszName, CDaoTableDefInfo& info, DWORD) {
    auto c = Connection();
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    const TableMeta& t = c->Table(W(lpszName));
    info.m_strName = CString(t.name);
    info.m_lAttributes = t.attributes;
    info.m_bUpdatable = t.attributes == 0 && !c->ReadOnly();
    info.m_lRecordCount = static_cast<long>(c->CountRows(t.name));
}

void CDaoDatabase::DeleteTableDef(LPCTSTR lpszName) {
    auto c = Connection();
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    // A copy rather than a reference, because the name is still needed after the table has been
    // dropped.
    const TableMeta t = c->Table(W(lpszName));
    if (t.attributes != 0) Raise(kErrReadOnly, L"The layer's own tables cannot be deleted.");
    // The table and its rows in MSysDaoFields go in one transaction, so a failure in either
    // statement leaves both in place. The metadata is forgotten only after the commit; a failed
    // delete rethrows before reaching that call.
    c->BeginTrans();
    try {
        c->Exec("DROP TABLE " + QuoteIdent(t.name) + ";");
        Stmt s = c->Prepare("DELETE FROM \"MSysDaoFields\" WHERE TableName=?");
        s.Bind(1, Value::MakeText(t.name));
        s.Step();
        c->CommitTrans();
    } catch (...) {
        c->Rollback();
        throw;
    }
    c->ForgetMeta();
}

void CDaoDatabase::BeginTrans() {
    auto c = Connection();
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    c->BeginTrans();
}

void CDaoDatabase::CommitTrans() {
    auto c = Connection();
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    c->CommitTrans();
}

void CDaoDatabase::Rollback() {
    auto c = Connection();
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    c->Rollback();
}

int CDaoDatabase::GetTransactionDepth() const {
    // A closed database reports depth 0 here instead of raising.
    if (!IsOpen()) return 0;
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    return m_conn->TransDepth();
}

// Leaving the scope without m_done set rolls back, which covers early returns and exceptions.
// Nothing may escape, since a throw from a destructor during unwinding would end the program.
CDaoTransaction::~CDaoTransaction() {
    if (m_done) return;
    try {
        if (m_db.IsOpen()) m_db.Rollback();
    } catch (...) {
    }
}
