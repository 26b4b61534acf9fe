// The DAO layer: database files, table definitions, queries and recordsets,
// with engine failures as CDaoException. Kept in SQLite files.
#pragma once

#include <dao/DaoTypes.h>
#include <dao/DaoException.h>
#include <dao/DaoDatabase.h>
#include <dao/DaoTableDef.h>
#include <dao/DaoQueryDef.h>
#include <dao/DaoRecordset.h>
