// Holds the facade lock for a scope and lets go however the scope is left,
// also when a database engine exception passes through it.
#pragma once

class CDBAPI;

class CDBLockGuard {
public:
    explicit CDBLockGuard(CDBAPI& db);
    ~CDBLockGuard();
    CDBLockGuard(const CDBLockGuard&) = delete;
    CDBLockGuard& operator=(const CDBLockGuard&) = delete;

private:
    CDBAPI& m_db;
};
