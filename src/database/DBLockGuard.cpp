/*
 * Pairs Lock with Unlock on one CDBAPI, which must outlive the guard.
 */
#include "database/DBLockGuard.h"

#include "database/DBAPI.h"

CDBLockGuard::CDBLockGuard(CDBAPI& db) : m_db(db) { m_db.Lock(); }

CDBLockGuard::~CDBLockGuard() { m_db.Unlock(); }
