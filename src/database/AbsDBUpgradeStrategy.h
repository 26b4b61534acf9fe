// A migration of the database file from one format version to another,
// registered with the upgrade manager under a key naming both versions
// ("02.02->02.03").
#pragma once

#include <win/win.h>

class CDBAPI;

class CAbsDBUpgradeStrategy {
public:
    // Registers the strategy under the key (replacing an earlier one).
    explicit CAbsDBUpgradeStrategy(LPCTSTR lpszKey);
    // Withdraws the registration, so the manager never keeps a strategy that is gone.
    virtual ~CAbsDBUpgradeStrategy();
    CAbsDBUpgradeStrategy(const CAbsDBUpgradeStrategy&) = delete;
    CAbsDBUpgradeStrategy& operator=(const CAbsDBUpgradeStrategy&) = delete;

    // Copies the old file's data into the new one; engine errors pass as CDaoException.
    virtual BOOL Upgrade() = 0;

    void SetDBs(CDBAPI* pOld, CDBAPI* pNew);
    void ClearDBs();
    CString GetKey() const { return key; }

protected:
    CDBAPI* pOldDB = nullptr;
    CDBAPI* pNewDB = nullptr;
    CString key;
};
