/*
 * Keeps a migration registered with the upgrade manager for the lifetime of the object; the two
 * database pointers are borrowed and never deleted here.
 */
#include "database/AbsDBUpgradeStrategy.h"

#include "database/UpgradeMgr.h"

CAbsDBUpgradeStrategy::CAbsDBUpgradeStrategy(LPCTSTR lpszKey) : key(lpszKey) {
    CUpgradeMgr::Instance()->RegisterStrategy(this);
}

CAbsDBUpgradeStrategy::~CAbsDBUpgradeStrategy() { CUpgradeMgr::Instance()->UnregisterStrategy(this); }

void CAbsDBUpgradeStrategy::SetDBs(CDBAPI* pOld, CDBAPI* pNew) {
    pOldDB = pOld;
    pNewDB = pNew;
}

void CAbsDBUpgradeStrategy::ClearDBs() {
    pOldDB = nullptr;
    pNewDB = nullptr;
}
