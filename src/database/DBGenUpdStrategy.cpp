/*
 * Copies the rows of an old database file into a newly created one. Upgrade counts the old rows
 * for the progress display, then goes through the tables of the new file and copies each inside
 * one transaction. The new file decides which tables are copied, the old file which fields. pOldDB
 * and pNewDB must both be set beforehand, or nothing is done.
 */
#include "database/DBGenUpdStrategy.h"

#include "ResMgr/ResMgr.h"
#include "database/DBAPI.h"
#include "util/WriteLog.h"

#define UPGLOG(level, text) WriteLog(LOG_MOD_DATABASE, (level), CString(text), __FILE__, __LINE__)
#define UPGLOGN(level, text, a, b) WriteLog(LOG_MOD_DATABASE, (level), CString(text), __FILE__, __LINE__, (long)(a), (long)(b))

// One copy routine serves all three old versions because it reads the field lists from the file;
// only the key differs.
CDBGenUpdStrategy g_Upd0100To0203(L"01.00->02.03");
CDBGenUpdStrategy g_Upd0200To0203(L"02.00->02.03");
CDBGenUpdStrategy g_Upd0202To0203(L"02.02->02.03");

namespace {

CString SelectAll(const CString& strTable) { return CString(L"SELECT * FROM ") + strTable; }

// Destroys the progress window however the copy ends.
struct ProgressWindowGuard {
    CProgressDlg& dlg;
    ~ProgressWindowGuard() {
        // The window exists only if Create succeeded.
        if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
    }
};

}  // namespace

CDBGenUpdStrategy::CDBGenUpdStrategy(LPCTSTR lpszKey) : CAbsDBUpgradeStrategy(lpszKey), m_dlgProgress(nullptr) {}

CDBGenUpdStrategy::~CDBGenUpdStrategy() = default;

BOOL CDBGenUpdStrategy::IsCopiedTable(const CDaoTableDefInfo& info) {
    // The version table is left out so that the new file keeps its own version. Attributes other
    // than 0 mark system, hidden or linked tables.
    return info.m_strName != DB_TABLE_VERSION && info.m_lAttributes == 0 ? TRUE : FALSE;
}

BOOL CDBGenUpdStrategy::Upgrade() {
    if (!pOldDB || !pNewDB) return FALSE;
    m_nTotalRows = 0;
    CountRows();
    m_nCopiedRows = 0;

    // Stands before Create so that the window also goes away when the copy throws.
    ProgressWindowGuard guard{m_dlgProgress};
    CString strText;
    CResMgr::Instance()->GetString(strText, QVIDS_COVERSION_DB);
    if (m_dlgProgress.Create(strText, nullptr)) m_dlgProgress.CenterWindow();

    CDaoDatabase* pNew = pNewDB->GetDatabase();
    CDaoTransaction trans(*pNew);
    const short nTables = pNew->GetTableDefCount();
    for (short i = 0; i < nTables; ++i) {
        CDaoTableDefInfo info;
        pNew->GetTableDefInfo(i, info);
        UPGLOGN(LOG_TRACE, L"正在升级表...", i, 0);
        UPGLOGN(LOG_TRACE, info.m_strName, info.m_lAttributes, info.m_lRecordCount);
        if (IsCopiedTable(info)) CopyTable(info.m_strName);
    }
    trans.Commit();
    return TRUE;
}

void CDBGenUpdStrategy::CountRows() {
    CDaoDatabase* pOld = pOldDB->GetDatabase();
    const short nTables = pOld->GetTableDefCount();
    for (short i = 0; i < nTables; ++i) {
        CDaoTableDefInfo info;
        pOld->GetTableDefInfo(i, info);
        if (!IsCopiedTable(info)) continue;
        CDaoRecordset rs(pOld);
        rs.Open(dbOpenDynaset, SelectAll(info.m_strName));
        if (!(rs.IsBOF() && rs.IsEOF())) {
            // The count of a dynaset is complete only after its last row was visited.
            rs.MoveFirst();
            rs.MoveLast();
            m_nTotalRows += rs.GetRecordCount();
        }
        rs.Close();
    }
}

void CDBGenUpdStrategy::GetFieldList(CDaoDatabase* pDB, const CString& strTable, std::vector<CDaoFieldInfo>& list) {
    list.clear();
    CDaoTableDef td(pDB);
    td.Open(strTable);
    const short n = td.GetFieldCount();
    for (short i = 0; i < n; ++i) {
        CDaoFieldInfo info;
        td.GetFieldInfo(i, info);
        list.push_back(info);
    }
    td.Close();
}

void CDBGenUpdStrategy::CopyTable(const CString& strTable) {
    std::vector<CDaoFieldInfo> fields;
    // The old file's list is used, so a field that only the new file has keeps its default.
    GetFieldList(pOldDB->GetDatabase(), strTable, fields);

    CDaoRecordset rsOld(pOldDB->GetDatabase());
    CDaoRecordset rsNew(pNewDB->GetDatabase());
    rsOld.Open(dbOpenDynaset, SelectAll(strTable));
    rsNew.Open(dbOpenDynaset, SelectAll(strTable));

    // The rows the new file was created with (the id pools) give way to the old file's.
    while (!rsNew.IsEOF()) {
        rsNew.Delete();
        // The deleted row stays current until the cursor moves; Requery puts it on the first row
        // left, or at EOF.
        rsNew.Requery();
    }

    while (!rsOld.IsEOF()) {
        rsNew.AddNew();
        for (const CDaoFieldInfo& field : fields) CopyField(rsOld, rsNew, field);
        rsNew.Update();
        rsOld.MoveNext();
        ++m_nCopiedRows;
        // Whole-number percent: 50 of 200 rows give 5000 / 200 = 25. The test avoids a division by
        // zero.
        if (m_nTotalRows > 0) m_dlgProgress.SetProgress(m_nCopiedRows * 100 / m_nTotalRows, CString());
    }
    rsOld.Close();
    rsNew.Close();
}

void CDBGenUpdStrategy::CopyField(CDaoRecordset& rsOld, CDaoRecordset& rsNew, const CDaoFieldInfo& field) {
    COleVariant value = rsOld.GetFieldValue(field.m_strName);
    // A missing value leaves the new row's default.
    if (value.IsNull()) return;
    // These two types are handed over as text, all others in the type they were read in.
    if (field.m_nType == dbText || field.m_nType == dbLongBinary)
        rsNew.SetFieldValue(field.m_strName, COleVariant(value.ToString()));
    else
        rsNew.SetFieldValue(field.m_strName, value);
}
