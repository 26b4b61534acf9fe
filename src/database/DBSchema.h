// The schema of the database file and the id pools, as constant tables.
#pragma once

#include <win/win.h>

// One row of the schema: a field of a table, or (both names empty) the end of
// the table being built.
struct SDBFIELDENTRY {
    LPCTSTR szTableName;
    LPCTSTR szFieldName;
    SHORT nType;          // DAO field type: 4 long, 10 text, 11 long binary (holds text), 2 byte
    LONG lSize;
    LONG lAttributes;     // 1 fixed-size, 2 variable-size
    LPCTSTR szDefault;    // empty: no default
};

// One id pool: its table, its one field and the number of ids.
struct SDBIDENTRY {
    LPCTSTR szTableName;
    LPCTSTR szFieldName;
    LONG lCount;
};

constexpr int DB_SCHEMA_ROWS = 41;
constexpr int DB_ID_TABLES = 3;

extern const SDBFIELDENTRY g_DBSchema[DB_SCHEMA_ROWS];
extern const SDBIDENTRY g_DBIDTables[DB_ID_TABLES];

// Index of each pool in g_DBIDTables.
enum { DB_POOL_SMS = 0, DB_POOL_CALL = 1, DB_POOL_ADDRESS = 2 };
