// The generic migration: every row of every table of the old file copied into
// the new one, field by field by name, under a progress window.
#pragma once

#include "controls/ProgressDlg.h"
#include "database/AbsDBUpgradeStrategy.h"

#include <dao/dao.h>

#include <vector>

class CDBGenUpdStrategy : public CAbsDBUpgradeStrategy {
public:
    explicit CDBGenUpdStrategy(LPCTSTR lpszKey);
    ~CDBGenUpdStrategy() override;

    // The whole copy is one transaction of the new file: it is there complete
    // or (after an engine error, which passes on) not at all.
    BOOL Upgrade() override;

    void CountRows();
    void CopyTable(const CString& strTable);
    static void GetFieldList(CDaoDatabase* pDB, const CString& strTable, std::vector<CDaoFieldInfo>& list);
    static void CopyField(CDaoRecordset& rsOld, CDaoRecordset& rsNew, const CDaoFieldInfo& field);

    int GetTotalRows() const { return m_nTotalRows; }
    int GetCopiedRows() const { return m_nCopiedRows; }
    // Tables the copy takes: neither the version table nor a system table.
    static BOOL IsCopiedTable(const CDaoTableDefInfo& info);

protected:
    int m_nTotalRows = 0;
    int m_nCopiedRows = 0;
    CProgressDlg m_dlgProgress;
};

extern CDBGenUpdStrategy g_Upd0100To0203;
extern CDBGenUpdStrategy g_Upd0200To0203;
extern CDBGenUpdStrategy g_Upd0202To0203;
