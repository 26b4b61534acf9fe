// Internal engine of the DAO layer: one SQLite connection, the field
// descriptions the layer keeps beside the tables, typed values and the
// mapping of SQLite failures to the engine's error numbers.
// Nothing here is visible through the public headers.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace dao::detail {

// Engine error numbers raised by the layer (the numbering the callers know).
enum : long {
    kErrGeneric = 3000,
    kErrInvalidArgument = 3001,
    kErrTransaction = 3003,
    kErrTableExists = 3010,
    kErrUpdateWithoutEdit = 3020,
    kErrNoCurrentRecord = 3021,
    kErrDuplicate = 3022,
    kErrFileNotFound = 3024,
    kErrDiskFull = 3026,
    kErrNoTransaction = 3034,
    kErrReadOnly = 3027,
    kErrIoError = 3043,
    kErrInvalidPath = 3044,
    kErrInUse = 3051,
    kErrUnknownName = 3070,
    kErrQuerySyntax = 3075,
    kErrCriterionSyntax = 3077,
    kErrTableNotFound = 3078,
    kErrTrailingText = 3142,
    kErrTooSmall = 3163,
    kErrRecordDeleted = 3167,
    kErrFieldExists = 3191,
    kErrDatabaseExists = 3204,
    kErrNotSupported = 3251,
    kErrInvalidFieldType = 3259,
    kErrLocked = 3260,
    kErrNoFields = 3264,
    kErrItemNotFound = 3265,
    kErrRequired = 3314,
    kErrZeroLength = 3315,
    kErrUnrecognizedFormat = 3343,
    kErrOverflow = 3349,
    kErrObjectClosed = 3420,
    kErrConversion = 3421,
};

// DAO field types the layer stores.
enum : short {
    kTypeBoolean = 1,
    kTypeByte = 2,
    kTypeInteger = 3,
    kTypeLong = 4,
    kTypeDouble = 7,
    kTypeText = 10,
    kTypeLongBinary = 11,
    kTypeMemo = 12,
};

// Throws the public exception type (defined with it).
[[noreturn]] void Raise(long code, const std::wstring& message);

std::string ToUtf8(const std::wstring& s);
std::wstring FromUtf8(const char* s, size_t n);
// The same into out, reusing its storage.
void FromUtf8Into(const char* s, size_t n, std::wstring& out);
inline std::wstring FromUtf8(const std::string& s) { return FromUtf8(s.data(), s.size()); }
std::string QuoteIdent(const std::wstring& name);         // "name" with quotes doubled
bool EqualNoCase(const wchar_t* a, size_t na, const wchar_t* b, size_t nb);
inline bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return EqualNoCase(a.data(), a.size(), b.data(), b.size());
}

struct Value {
    enum Kind { Null, Int, Real, Text } kind = Null;
    int64_t i = 0;
    double r = 0;
    std::wstring s;
    static Value MakeInt(int64_t v) { Value x; x.kind = Int; x.i = v; return x; }
    static Value MakeReal(double v) { Value x; x.kind = Real; x.r = v; return x; }
    static Value MakeText(std::wstring v) { Value x; x.kind = Text; x.s = std::move(v); return x; }
};

struct FieldMeta {
    std::wstring name;
    short type = kTypeText;
    long size = 0;
    long attributes = 0;
    bool required = false;
    bool allowZeroLength = true;
    std::wstring defaultValue;
    int ordinal = 0;
};

struct TableMeta {
    std::wstring name;
    long attributes = 0;
    std::vector<FieldMeta> fields;
    int Find(const std::wstring& field) const;             // -1 when absent
};

bool IsNumericType(short type);
bool IsTextType(short type);
long EffectiveTextSize(const FieldMeta& f);
// Converts a value to what the field stores; raises 3421/3349/3163 when it cannot.
Value ConvertForField(const FieldMeta& f, const Value& v);

class Connection;

// A prepared statement borrowed from the connection's cache (or owned when the
// cached one is busy). Reset and unbound when it goes out of scope.
class Stmt {
public:
    Stmt(Connection* c, sqlite3_stmt* s, bool* inUse);
    Stmt(Stmt&& o) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt();
    void Bind(int idx, const Value& v);
    void BindAll(const std::vector<Value>& v, int first = 1);
    bool Step();                                           // true: a row
    Value Column(int i) const;
    // The same into v, reusing its text's storage.
    void ColumnInto(int i, Value& v) const;
    int64_t ColumnInt(int i) const { return sqlite3_column_int64(m_s, i); }
    int ColumnCount() const { return sqlite3_column_count(m_s); }

private:
    Connection* m_c;
    sqlite3_stmt* m_s;
    bool* m_inUse;   // null: owned
};

class Connection {
public:
    static std::shared_ptr<Connection> Create(const std::wstring& path, const std::wstring& locale);
    static std::shared_ptr<Connection> Open(const std::wstring& path, bool exclusive, bool readOnly);
    ~Connection();

    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    void CheckOpen() const;
    const std::wstring& Path() const { return m_path; }
    bool ReadOnly() const { return m_readOnly; }
    std::recursive_mutex& Mutex() { return m_mutex; }

    Stmt Prepare(const std::string& sql);
    void Exec(const std::string& sql);                     // internal statements
    void ExecUser(const std::wstring& sql);                // one caller statement
    int64_t Changes() const { return sqlite3_changes64(m_db); }
    int64_t LastRowid() const { return sqlite3_last_insert_rowid(m_db); }

    const TableMeta& Table(const std::wstring& name);      // raises 3078
    std::vector<std::wstring> TableNames();                // creation order
    void CreateTable(const TableMeta& t);
    void ForgetMeta() { m_meta.clear(); }
    int64_t CountRows(const std::wstring& table);

    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int TransDepth() const { return m_depth; }
    // Counts the statements that may have changed the file (and rollbacks), so
    // a cursor knows when a row it read is still what the file holds.
    uint64_t Generation() const { return m_gen; }
    void Touch() { ++m_gen; }
    // An index on fields of a table; nothing when one of that name exists.
    void CreateIndex(const std::wstring& table, const std::wstring& name, const std::vector<std::wstring>& fields);

    [[noreturn]] void Fail(int rc, const std::wstring& context);

private:
    Connection() = default;
    static sqlite3* OpenHandle(const std::wstring& path, int flags);
    void Setup(bool exclusive);
    TableMeta LoadMeta(const std::wstring& name);

    struct CachedStmt {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    sqlite3* m_db = nullptr;
    std::wstring m_path;
    bool m_readOnly = false;
    int m_depth = 0;
    uint64_t m_gen = 0;
    std::recursive_mutex m_mutex;
    std::unordered_map<std::string, std::unique_ptr<CachedStmt>> m_cache;
    std::map<std::wstring, TableMeta> m_meta;   // key: lower-case name
};

// Name of the layer's own table that keeps the field descriptions.
extern const wchar_t* const kFieldsTable;
extern const wchar_t* const kInfoTable;
// Attributes reported for the layer's own tables (a system object).
constexpr long kSystemObject = static_cast<long>(0x80000002u);

}  // namespace dao::detail
