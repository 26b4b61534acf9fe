/*
 * Keeps a named SQL text and runs it through the database object, whose affected-row count it then
 * copies.
 */
#include <dao/DaoQueryDef.h>

#include "Convert.h"

using namespace dao::detail;

CDaoQueryDef::CDaoQueryDef(CDaoDatabase* pDatabase) : m_pDatabase(pDatabase) {}

CDaoQueryDef::~CDaoQueryDef() = default;

// Stores the text without running or checking it, so a mistake in the SQL does not show up before
// Execute.
void CDaoQueryDef::Create(LPCTSTR lpszName, LPCTSTR lpszSQL) {
    if (!m_pDatabase || !m_pDatabase->IsOpen()) Raise(kErrObjectClosed, L"The database is not open.");
    m_strName = lpszName;
    m_strSQL = lpszSQL;
    m_open = true;
}

void CDaoQueryDef::Execute(int nOptions) {
    if (!m_open) Raise(kErrObjectClosed, L"The query is not open.");
    if (!m_pDatabase) Raise(kErrObjectClosed, L"The query has no database.");
    m_pDatabase->Execute(m_strSQL, nOptions);
    m_lRecordsAffected = m_pDatabase->GetRecordsAffected();
}
