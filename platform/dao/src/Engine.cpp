/*
 * Keeps tables of typed, size-limited fields in an SQLite file and turns SQLite's result codes
 * into the layer's own errors. Create or Open hands out a Connection; its Prepare lends Stmt
 * objects from a statement cache, and these bind values, step and read columns, converting between
 * wide strings and UTF-8 on the way. CreateTable stores field descriptions in a table of the same
 * file, and Table reads them back through LoadMeta and remembers them in m_meta. A Stmt points
 * back to its Connection and may point into its cache, so it must be gone before Close runs.
 */
#include "Engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwctype>
#include <new>
#include <string_view>

namespace dao::detail {

// Both names are also spelled out inside SQL strings in Create, LoadMeta and CreateTable, so a
// change here has to be made there too. LoadMeta compares against these constants to recognise the
// layer's own tables.
const wchar_t* const kFieldsTable = L"MSysDaoFields";
const wchar_t* const kInfoTable = L"MSysDaoInfo";

namespace {

// Rollback journal: the file alone always holds every committed change, so it
// can be copied or moved whenever it is closed. The exclusive lock keeps the
// journal's hot-file check away from other processes.
const char* const kSetupPragmas =
    "PRAGMA journal_mode=DELETE;"
    "PRAGMA synchronous=FULL;";

// A failing stat counts as absent whatever the cause, such as a directory that may not be
// searched. A directory at the path counts as present.
bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::wstring Narrow2Wide(const char* s) { return s ? FromUtf8(s, std::char_traits<char>::length(s)) : std::wstring(); }

}  // namespace

// ---------------------------------------------------------------- text

std::string ToUtf8(const std::wstring& s) {
    // Each wchar_t is taken as one whole code point, not as half of a surrogate pair. Surrogates
    // and values beyond U+10FFFF have no UTF-8 form and become U+FFFD, so the output stays well
    // formed. The three-byte branch turns U+20AC into E2 82 AC: 0x20AC >> 12 is 2, the middle six
    // bits are 0x02 and the low six are 0x2C.
    std::string out;
    out.reserve(s.size());
    for (wchar_t wc : s) {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring FromUtf8(const char* s, size_t n) {
    std::wstring out;
    FromUtf8Into(s, n, out);
    return out;
}

// Decodes into the caller's string so that a loop over many rows can reuse its buffer. Malformed
// input does not raise: it leaves U+FFFD in the text and decoding goes on.
void FromUtf8Into(const char* s, size_t n, std::wstring& out) {
    // Never more characters than bytes: written in place, then cut to length.
    out.resize(n);
    wchar_t* o = out.data();
    size_t i = 0;
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            *o++ = static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        uint32_t c;
        int extra;
        // The lead byte's high bits tell how many continuation bytes follow, and its remaining low
        // bits start the code point. A stray continuation byte matches none of the three patterns
        // and is replaced on its own.
        if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
        else { *o++ = L'\xFFFD'; ++i; continue; }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n) { ok = false; break; }
            unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) { ok = false; break; }
            c = (c << 6) | (cb & 0x3F);
        }
        // Skips just the lead byte, so a valid character right after a broken sequence is kept.
        // The bytes E2 82 41 give U+FFFD for E2, U+FFFD for the now stray 82, then 'A'.
        if (!ok) { *o++ = L'\xFFFD'; ++i; continue; }
        *o++ = static_cast<wchar_t>(c);
        i += extra + 1;
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

// Doubles embedded quotes, so a"b becomes "a""b"; a single quote mark would end the identifier
// early and let the rest of the name be read as SQL. Names that are put into statement text go
// through here because SQLite cannot bind an identifier as a parameter.
std::string QuoteIdent(const std::wstring& name) {
    std::string u = ToUtf8(name);
    std::string out = "\"";
    for (char ch : u) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
    return out;
}

bool EqualNoCase(const wchar_t* a, size_t na, const wchar_t* b, size_t nb) {
    if (na != nb) return false;
    for (size_t i = 0; i < na; ++i) {
        wchar_t x = a[i], y = b[i];
        if (x == y) continue;
        // Field names are ASCII: spare the locale's case table for them.
        if (x < 0x80 && y < 0x80) {
            // Setting bit 0x20 folds ASCII capitals to small letters, but it also maps '[' (0x5B)
            // onto '{' (0x7B). The range test therefore accepts the match for a to z only.
            if ((x | 0x20) != (y | 0x20) || (x | 0x20) < L'a' || (x | 0x20) > L'z') return false;
        } else if (std::towlower(x) != std::towlower(y)) {
            return false;
        }
    }
    return true;
}

// Builds the keys of m_meta, so Table and CreateTable must both pass names through it to reach the
// same entry.
static std::wstring Lower(const std::wstring& s) {
    std::wstring r = s;
    for (auto& c : r) c = static_cast<wchar_t>(std::towlower(c));
    return r;
}

// Returns the position of the first field that matches without regard to case, or -1 when there is
// none; test for -1 before using the result as an index.
int TableMeta::Find(const std::wstring& field) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (EqualNoCase(fields[i].name, field)) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- values

bool IsNumericType(short t) {
    return t == kTypeBoolean || t == kTypeByte || t == kTypeInteger || t == kTypeLong || t == kTypeDouble;
}
// kTypeLongBinary belongs here because its values are kept as text: ConvertForField gives it a
// text value and CreateTable declares its column TEXT.
bool IsTextType(short t) { return t == kTypeText || t == kTypeMemo || t == kTypeLongBinary; }

// Zero means that no limit applies, which is the answer for every type but kTypeText. A text size
// outside 1 to 255 falls back to 255, so 0 and 300 both give 255 while 50 stays 50.
// ConvertForField and the dao_sz_ constraint both use this result, which keeps the two limits
// equal.
long EffectiveTextSize(const FieldMeta& f) {
    if (f.type != kTypeText) return 0;
    return (f.size <= 0 || f.size > 255) ? 255 : f.size;
}

// Accepts optional outer white space, one sign and decimal digits, nothing else; an empty string
// or a lone sign fails. The output is written only on success.
static bool ParseInteger(std::wstring t, int64_t& out) {
    size_t b = 0, e = t.size();
    while (b < e && std::iswspace(t[b])) ++b;
    while (e > b && std::iswspace(t[e - 1])) --e;
    t = t.substr(b, e - b);
    if (t.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (t[0] == L'-' || t[0] == L'+') { neg = t[0] == L'-'; i = 1; }
    if (i >= t.size()) return false;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < L'0' || t[i] > L'9') return false;
        // Tested before the multiplication, because signed overflow is undefined in C++. The bound
        // leaves room for a last digit of 9 whatever digit comes next, so the largest number
        // accepted is 9223372036854775799, slightly under INT64_MAX. Callers narrow the result to
        // 32 bits or less anyway.
        if (v > (INT64_MAX - 9) / 10) return false;
        v = v * 10 + (t[i] - L'0');
    }
    out = neg ? -v : v;
    return true;
}

static std::wstring IntToText(int64_t v) { return std::to_wstring(v); }

// Brings a value into the form that the CHECK constraints written by CreateTable expect, or raises
// an error that names the field. Null passes through untouched, even for a required field; the
// column's NOT NULL rejects it later.
Value ConvertForField(const FieldMeta& f, const Value& v) {
    if (v.kind == Value::Null) return v;
    if (IsTextType(f.type)) {
        Value out;
        if (v.kind == Value::Text) out = v;
        else if (v.kind == Value::Int) out = Value::MakeText(IntToText(v.i));
        else {
            // std::to_wstring prints six decimals, so 1.5 becomes "1.500000", and those characters
            // count towards the field's size limit below.
            std::wstring s = std::to_wstring(v.r);
            out = Value::MakeText(s);
        }
        long max = EffectiveTextSize(f);
        if (max > 0 && static_cast<long>(out.s.size()) > max)
            Raise(kErrTooSmall, L"The field '" + f.name + L"' is too small for the value (at most " +
                                    std::to_wstring(max) + L" characters).");
        return out;
    }
    if (f.type == kTypeDouble) {
        if (v.kind == Value::Real) return v;
        if (v.kind == Value::Int) return Value::MakeReal(static_cast<double>(v.i));
        // std::stod throws on text that is not a number or is out of range. The empty handler lets
        // that case fall through to the same Raise as a partly read string.
        try {
            size_t used = 0;
            double d = std::stod(v.s, &used);
            // Demands that the whole string was consumed: "12abc" would otherwise be stored as 12.
            // Leading white space is accepted by std::stod, trailing white space is not.
            if (used == v.s.size()) return Value::MakeReal(d);
        } catch (...) {
        }
        Raise(kErrConversion, L"Data type conversion error for the field '" + f.name + L"'.");
    }
    int64_t n = 0;
    // Real values are rounded to the nearest whole number, halves away from zero, before the range
    // test. For a kTypeByte field 255.4 becomes 255 and is kept, while 255.5 becomes 256 and
    // overflows.
    if (v.kind == Value::Int) n = v.i;
    else if (v.kind == Value::Real) n = static_cast<int64_t>(std::llround(v.r));
    else if (!ParseInteger(v.s, n))
        Raise(kErrConversion, L"Data type conversion error for the field '" + f.name + L"'.");
    int64_t lo = INT32_MIN, hi = INT32_MAX;
    // A Boolean returns from this chain before the range test, so a non-zero number such as 5 is
    // stored as -1. The column's constraint allows only -1 and 0.
    if (f.type == kTypeByte) { lo = 0; hi = 255; }
    else if (f.type == kTypeInteger) { lo = -32768; hi = 32767; }
    else if (f.type == kTypeBoolean) return Value::MakeInt(n ? -1 : 0);
    if (n < lo || n > hi)
        Raise(kErrOverflow, L"Numeric field overflow in the field '" + f.name + L"'.");
    return Value::MakeInt(n);
}

// ---------------------------------------------------------------- statements

Stmt::Stmt(Connection* c, sqlite3_stmt* s, bool* inUse) : m_c(c), m_s(s), m_inUse(inUse) {}

// The source gives up both the statement and the in-use flag; otherwise two destructors would
// reset or finalize the same statement.
Stmt::Stmt(Stmt&& o) noexcept : m_c(o.m_c), m_s(o.m_s), m_inUse(o.m_inUse) {
    o.m_s = nullptr;
    o.m_inUse = nullptr;
}

// With an in-use flag the statement belongs to the connection's cache: it is reset, its bindings
// are dropped and it becomes free for the next Prepare. Without a flag this object is the owner
// and finalizes it. The reset also ends a query that was not read to its last row, which would
// otherwise hold its read lock.
Stmt::~Stmt() {
    if (!m_s) return;
    if (m_inUse) {
        sqlite3_reset(m_s);
        sqlite3_clear_bindings(m_s);
        *m_inUse = false;
    } else {
        sqlite3_finalize(m_s);
    }
}

void Stmt::Bind(int idx, const Value& v) {
    int rc = SQLITE_OK;
    switch (v.kind) {
        case Value::Null: rc = sqlite3_bind_null(m_s, idx); break;
        case Value::Int: rc = sqlite3_bind_int64(m_s, idx, v.i); break;
        case Value::Real: rc = sqlite3_bind_double(m_s, idx, v.r); break;
        case Value::Text: {
            std::string u = ToUtf8(v.s);
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. It is needed because u
            // is destroyed at the end of this case, before the statement is stepped.
            rc = sqlite3_bind_text(m_s, idx, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    if (rc != SQLITE_OK) m_c->Fail(rc, L"binding a value");
}

// SQL parameters are numbered from 1, whereas Column counts from 0. The value v[i] lands in
// parameter first + i.
void Stmt::BindAll(const std::vector<Value>& v, int first) {
    for (size_t i = 0; i < v.size(); ++i) Bind(first + static_cast<int>(i), v[i]);
}

// True means that a row is ready to be read, false that the statement has finished; other results
// raise through Fail. SQLite reports SAVEPOINT, RELEASE and ROLLBACK as read-only, so they do not
// reach Touch here, and the paths that undo changes call it themselves.
bool Stmt::Step() {
    if (!sqlite3_stmt_readonly(m_s)) m_c->Touch();
    int rc = sqlite3_step(m_s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    m_c->Fail(rc, L"running a statement");
}

Value Stmt::Column(int i) const {
    Value v;
    ColumnInto(i, v);
    return v;
}

// Fills an existing Value so that a row loop can reuse its string buffer. Both numbers are zeroed
// first and the text is cleared or overwritten, so nothing from the previous row remains under a
// new kind.
void Stmt::ColumnInto(int i, Value& v) const {
    v.i = 0;
    v.r = 0;
    switch (sqlite3_column_type(m_s, i)) {
        case SQLITE_INTEGER:
            v.kind = Value::Int;
            v.i = sqlite3_column_int64(m_s, i);
            v.s.clear();
            break;
        case SQLITE_FLOAT:
            v.kind = Value::Real;
            v.r = sqlite3_column_double(m_s, i);
            v.s.clear();
            break;
        case SQLITE_NULL:
            v.kind = Value::Null;
            v.s.clear();
            break;
        default: {
            v.kind = Value::Text;
            // The text must be fetched before its length: sqlite3_column_text may convert the
            // value to UTF-8, and sqlite3_column_bytes then counts the converted bytes. Blobs also
            // arrive in this branch and are decoded as UTF-8.
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(m_s, i));
            int n = sqlite3_column_bytes(m_s, i);
            FromUtf8Into(t ? t : "", static_cast<size_t>(n), v.s);
        }
    }
}

// ---------------------------------------------------------------- connection

Connection::~Connection() { Close(); }

// Safe to repeat, since a second call finds m_db null and returns. Borrowed Stmt objects must
// already be destroyed, because the cached statements are finalized here and the flags they point
// to are freed.
void Connection::Close() {
    if (!m_db) return;
    for (auto& [sql, c] : m_cache)
        if (c->stmt) sqlite3_finalize(c->stmt);
    m_cache.clear();
    m_meta.clear();
    // SQLite rolls back a transaction that is still open when the handle closes, which is why the
    // depth can simply return to zero.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_depth = 0;
}

void Connection::CheckOpen() const {
    if (!m_db) Raise(kErrObjectClosed, L"The database is not open.");
}

// Maps a result code to one of the layer's error codes and raises it with SQLite's message. The
// message is read from the handle, so call this straight after the failing call, before another
// use of the connection replaces it. Running out of memory becomes std::bad_alloc instead.
void Connection::Fail(int rc, const std::wstring& context) {
    int ext = m_db ? sqlite3_extended_errcode(m_db) : rc;
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_CHECK is 275, and
    // 275 & 0xFF gives 19, SQLITE_CONSTRAINT. The finer code is still needed below to tell the
    // constraints apart.
    int prim = rc & 0xFF;
    if (prim == SQLITE_NOMEM) throw std::bad_alloc();
    std::wstring msg = m_db ? Narrow2Wide(sqlite3_errmsg(m_db)) : Narrow2Wide(sqlite3_errstr(rc));
    std::wstring what = L"Database engine error while " + context + L": " + msg;
    long code = kErrGeneric;
    switch (prim) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: code = kErrLocked; break;
        case SQLITE_FULL: code = kErrDiskFull; break;
        case SQLITE_IOERR: code = kErrIoError; break;
        case SQLITE_READONLY: code = kErrReadOnly; break;
        case SQLITE_NOTADB: code = kErrUnrecognizedFormat; break;
        case SQLITE_CORRUPT: code = kErrUnrecognizedFormat; break;
        case SQLITE_CANTOPEN: code = kErrInvalidPath; break;
        case SQLITE_PERM:
        case SQLITE_AUTH: code = kErrInUse; break;
        case SQLITE_CONSTRAINT:
            // SQLite quotes the name of a failed CHECK in its message, so the prefixes that
            // CreateTable gives its constraints show which rule was broken. Changing dao_zl_ or
            // dao_sz_ there without changing them here would turn those errors into
            // kErrConversion.
            if (ext == SQLITE_CONSTRAINT_NOTNULL) code = kErrRequired;
            else if (ext == SQLITE_CONSTRAINT_CHECK) {
                if (msg.find(L"dao_zl_") != std::wstring::npos) code = kErrZeroLength;
                else if (msg.find(L"dao_sz_") != std::wstring::npos) code = kErrTooSmall;
                else code = kErrConversion;
            } else code = kErrDuplicate;
            break;
        // SQLITE_ERROR covers many unrelated faults under one code, so the message text is the
        // only way to separate them. Text that matches none of the patterns stays kErrGeneric.
        case SQLITE_ERROR:
            if (msg.rfind(L"no such table", 0) == 0) code = kErrTableNotFound;
            else if (msg.rfind(L"no such column", 0) == 0 || msg.find(L"has no column named") != std::wstring::npos)
                code = kErrUnknownName;
            else if (msg.find(L"syntax error") != std::wstring::npos || msg.find(L"incomplete input") != std::wstring::npos)
                code = kErrQuerySyntax;
            else if (msg.find(L"already exists") != std::wstring::npos) code = kErrTableExists;
            break;
        default: break;
    }
    Raise(code, what);
}

sqlite3* Connection::OpenHandle(const std::wstring& path, int flags) {
    sqlite3* db = nullptr;
    std::string u = ToUtf8(path);
    // Every use of a connection holds its own mutex (Connection::Mutex), so the
    // engine need not lock again on each call.
    int rc = sqlite3_open_v2(u.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        // Saved first, because the calls below may change errno.
        int err = errno;
        std::wstring msg = db ? Narrow2Wide(sqlite3_errmsg(db)) : Narrow2Wide(sqlite3_errstr(rc));
        // SQLite usually hands back a handle even when opening fails, and it has to be closed. The
        // message is copied before that, since it belongs to the handle; closing a null handle
        // does nothing.
        sqlite3_close_v2(db);
        if ((rc & 0xFF) == SQLITE_NOMEM) throw std::bad_alloc();
        if (err == EACCES || err == EPERM || err == EROFS)
            Raise(kErrInUse, L"The file '" + path + L"' cannot be opened for writing (" + msg + L").");
        Raise(kErrInvalidPath, L"The file '" + path + L"' cannot be opened (" + msg + L").");
    }
    // Without extended codes a statement would report just SQLITE_CONSTRAINT, with no sign of
    // which kind of constraint failed.
    sqlite3_extended_result_codes(db, 1);
    return db;
}

void Connection::Setup(bool exclusive) {
    // With no waiting time a lock held elsewhere is reported at once as SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 0);
    // Has to come before the transaction below: in this mode SQLite keeps the lock it takes when
    // the transaction ends, so BEGIN EXCLUSIVE followed by COMMIT leaves the file locked. A plain
    // BEGIN takes no lock, hence the SELECT in the other case, which makes SQLite read the file.
    if (exclusive) Exec("PRAGMA locking_mode=EXCLUSIVE;");
    // Take the file's lock now: an exclusive opener holds it until it closes.
    int rc = sqlite3_exec(m_db, exclusive && !m_readOnly ? "BEGIN EXCLUSIVE; COMMIT;"
                                                          : "BEGIN; SELECT count(*) FROM sqlite_master; COMMIT;",
                          nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Handled here and not by Fail, which would report a busy file as kErrLocked. While
        // opening, the same condition means that the file is in use.
        int prim = rc & 0xFF;
        if (prim == SQLITE_BUSY || prim == SQLITE_LOCKED)
            Raise(kErrInUse, L"The file '" + m_path +
                                 L"' is already opened exclusively by another user, or it may not be opened for writing.");
        Fail(rc, L"opening the database");
    }
    if (!m_readOnly) Exec(kSetupPragmas);
}

std::shared_ptr<Connection> Connection::Create(const std::wstring& path, const std::wstring& locale) {
    std::string u = ToUtf8(path);
    // An empty name must be refused because SQLite would open a private temporary database for it,
    // not a file.
    if (path.empty()) Raise(kErrInvalidPath, L"No file name was given.");
    if (FileExists(u)) Raise(kErrDatabaseExists, L"The database '" + path + L"' already exists.");
    // A journal beside a file that does not exist is left over from a crash of
    // an earlier file of that name: it must not be played into the new one.
    for (const char* sfx : {"-journal", "-wal", "-shm"}) ::unlink((u + sfx).c_str());
    std::shared_ptr<Connection> c(new Connection);
    // Once the handle is stored in the connection, the shared pointer owns it: if a later step
    // raises, the destructor closes it.
    c->m_path = path;
    c->m_db = OpenHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Messages and contacts are the user's own: owner-only from the start.
    ::chmod(u.c_str(), 0600);
    c->Setup(true);
    // The column order of MSysDaoFields matters, because CreateTable inserts its rows by position
    // without naming the columns.
    c->Exec(
        "CREATE TABLE \"MSysDaoFields\" (TableName TEXT NOT NULL, Ordinal INTEGER NOT NULL, Name TEXT NOT NULL,"
        " Type INTEGER NOT NULL, Size INTEGER NOT NULL, Attributes INTEGER NOT NULL, Required INTEGER NOT NULL,"
        " AllowZeroLength INTEGER NOT NULL, DefaultValue TEXT NOT NULL);"
        "CREATE TABLE \"MSysDaoInfo\" (Name TEXT PRIMARY KEY, Value TEXT);");
    Stmt s = c->Prepare("INSERT INTO \"MSysDaoInfo\" (Name, Value) VALUES ('Locale', ?)");
    s.Bind(1, Value::MakeText(locale));
    s.Step();
    return c;
}

std::shared_ptr<Connection> Connection::Open(const std::wstring& path, bool exclusive, bool readOnly) {
    std::string u = ToUtf8(path);
    if (path.empty() || !FileExists(u)) Raise(kErrFileNotFound, L"Could not find the file '" + path + L"'.");
    std::shared_ptr<Connection> c(new Connection);
    c->m_path = path;
    c->m_readOnly = readOnly;
    c->m_db = OpenHandle(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    // SQLite falls back to read-only access when a file cannot be opened for writing and still
    // reports success, so the mode actually obtained has to be asked for.
    if (!readOnly && sqlite3_db_readonly(c->m_db, "main") == 1)
        Raise(kErrInUse, L"The file '" + path + L"' may not be opened for writing.");
    c->Setup(exclusive);
    return c;
}

// Looks the statement up by its exact SQL text, so callers gain from the cache when they bind
// values and keep the text constant. If the cached statement is in use, for example by an outer
// loop with the same SQL, a separate one is prepared that its Stmt finalizes. The same happens
// once the cache holds 512 entries; nothing is evicted.
Stmt Connection::Prepare(const std::string& sql) {
    CheckOpen();
    auto it = m_cache.find(sql);
    if (it != m_cache.end() && !it->second->inUse) {
        it->second->inUse = true;
        return Stmt(this, it->second->stmt, &it->second->inUse);
    }
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                                nullptr);
    if (rc != SQLITE_OK) Fail(rc, L"preparing a statement");
    if (it == m_cache.end() && m_cache.size() < 512) {
        auto slot = std::make_unique<CachedStmt>();
        slot->stmt = st;
        slot->inUse = true;
        // The flag lives in a slot with its own heap allocation, so its address stays valid when
        // the slot is moved into the cache and when the cache grows.
        bool* flag = &slot->inUse;
        m_cache.emplace(sql, std::move(slot));
        return Stmt(this, st, flag);
    }
    return Stmt(this, st, nullptr);
}

// Runs one or more statements without parameters and ignores their rows. Descriptions in m_meta
// are left alone, so a caller that alters a described table has to drop its entry itself.
void Connection::Exec(const std::string& sql) {
    CheckOpen();
    Touch();
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err);
    // The separate message is not needed, since Fail reads the same text from the handle, but it
    // must be freed here on success and failure alike.
    sqlite3_free(err);
    if (rc != SQLITE_OK) Fail(rc, L"running an internal statement");
}

// Runs exactly one statement given by the caller and discards its rows. Text such as "DELETE FROM
// a; DELETE FROM b" is refused before the first part runs, because sqlite3_prepare_v2 compiles
// only that part and leaves the rest in tail.
void Connection::ExecUser(const std::wstring& text) {
    CheckOpen();
    std::string sql = ToUtf8(text);
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &st, &tail);
    if (rc != SQLITE_OK) Fail(rc, L"preparing '" + text + L"'");
    // Takes ownership before the checks below, so the statement is finalized when one of them
    // raises. Empty text yields a null statement, which the destructor skips.
    Stmt s(this, st, nullptr);
    if (!st) Raise(kErrQuerySyntax, L"The statement is empty.");
    for (const char* p = tail; p && *p; ++p)
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            Raise(kErrTrailingText, L"Characters found after the end of the statement '" + text + L"'.");
    while (s.Step()) {
    }
    // The statement may have created, altered or dropped a table. References obtained from Table
    // earlier are invalid from here on.
    m_meta.clear();
}

TableMeta Connection::LoadMeta(const std::wstring& name) {
    TableMeta t;
    {
        Stmt s = Prepare("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
        s.Bind(1, Value::MakeText(name));
        if (!s.Step() || name.rfind(L"sqlite_", 0) == 0)
            Raise(kErrTableNotFound, L"Cannot find the table '" + name + L"'.");
        // Keeps the spelling found in the schema, not the caller's. The lookup in MSysDaoFields
        // compares TableName exactly, so it would miss rows if the case differed.
        t.name = s.Column(0).s;
    }
    // The layer's own tables have no rows in MSysDaoFields, so they go straight to SQLite's column
    // list below. Their non-zero attributes also make CreateIndex refuse them.
    bool system = EqualNoCase(t.name, kFieldsTable) || EqualNoCase(t.name, kInfoTable);
    t.attributes = system ? kSystemObject : 0;
    if (!system) {
        Stmt s = Prepare(
            "SELECT Name, Type, Size, Attributes, Required, AllowZeroLength, DefaultValue, Ordinal FROM "
            "\"MSysDaoFields\" WHERE TableName=? ORDER BY Ordinal");
        s.Bind(1, Value::MakeText(t.name));
        while (s.Step()) {
            FieldMeta f;
            f.name = s.Column(0).s;
            f.type = static_cast<short>(s.ColumnInt(1));
            f.size = static_cast<long>(s.ColumnInt(2));
            f.attributes = static_cast<long>(s.ColumnInt(3));
            f.required = s.ColumnInt(4) != 0;
            f.allowZeroLength = s.ColumnInt(5) != 0;
            f.defaultValue = s.Column(6).s;
            f.ordinal = static_cast<int>(s.ColumnInt(7));
            t.fields.push_back(std::move(f));
        }
    }
    if (t.fields.empty()) {
        // A table the layer did not describe: take SQLite's own column list.
        Stmt s = Prepare("SELECT name, type, \"notnull\" FROM pragma_table_info(?)");
        s.Bind(1, Value::MakeText(t.name));
        int ord = 0;
        while (s.Step()) {
            FieldMeta f;
            f.name = s.Column(0).s;
            std::wstring decl = Lower(s.Column(1).s);
            // Guesses the type from the declared column type, testing for "int" first: INTEGER
            // becomes kTypeLong, REAL and DOUBLE become kTypeDouble, and VARCHAR or an empty
            // declaration becomes kTypeMemo.
            f.type = decl.find(L"int") != std::wstring::npos ? kTypeLong
                     : (decl.find(L"real") != std::wstring::npos || decl.find(L"doub") != std::wstring::npos)
                         ? kTypeDouble
                         : kTypeMemo;
            f.size = f.type == kTypeLong ? 4 : (f.type == kTypeDouble ? 8 : 0);
            f.attributes = f.type == kTypeMemo ? 2 : 1;
            f.required = s.ColumnInt(2) != 0;
            f.ordinal = ord++;
            t.fields.push_back(std::move(f));
        }
    }
    return t;
}

// Loads a description on first use and serves it from m_meta afterwards. The reference lasts only
// while the entry does: ExecUser, Rollback, a failed CommitTrans, Close, or CreateTable for that
// name remove it. An unknown table raises in LoadMeta, so nothing is stored for it.
const TableMeta& Connection::Table(const std::wstring& name) {
    CheckOpen();
    std::wstring key = Lower(name);
    auto it = m_meta.find(key);
    if (it != m_meta.end()) return it->second;
    TableMeta t = LoadMeta(name);
    return m_meta.emplace(key, std::move(t)).first->second;
}

std::vector<std::wstring> Connection::TableNames() {
    CheckOpen();
    std::vector<std::wstring> out;
    // The underscore is escaped because LIKE treats it as a wildcard for one character. The
    // layer's own two tables are part of the result.
    Stmt s = Prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                     "ORDER BY rowid");
    while (s.Step()) out.push_back(s.Column(0).s);
    return out;
}

int64_t Connection::CountRows(const std::wstring& table) {
    const TableMeta& t = Table(table);
    Stmt s = Prepare("SELECT count(*) FROM " + QuoteIdent(t.name));
    return s.Step() ? s.ColumnInt(0) : 0;
}

// Needed for DEFAULT clauses, where SQLite accepts no bound parameter. Embedded quotes are
// doubled, so it's becomes 'it''s'.
static std::string SqlTextLiteral(const std::wstring& v) {
    std::string u = ToUtf8(v), out = "'";
    for (char ch : u) {
        if (ch == '\'') out += '\'';
        out += ch;
    }
    return out + "'";
}

// Builds the whole statement before it opens a transaction, so a bad name, type or default raises
// while the file is still unchanged. Each column carries CHECK constraints that repeat the field's
// rules inside the database, which makes them hold for ExecUser as well.
void Connection::CreateTable(const TableMeta& t) {
    CheckOpen();
    if (t.name.empty()) Raise(kErrInvalidArgument, L"The table has no name.");
    if (t.fields.empty()) Raise(kErrNoFields, L"No field defined for the table '" + t.name + L"'.");
    {
        // Looks at every kind of schema entry, so the name of an existing index is refused too.
        // The inner scope resets the query before the schema is changed.
        Stmt s = Prepare("SELECT 1 FROM sqlite_master WHERE name=? COLLATE NOCASE");
        s.Bind(1, Value::MakeText(t.name));
        if (s.Step()) Raise(kErrTableExists, L"The table '" + t.name + L"' already exists.");
    }
    std::string sql = "CREATE TABLE " + QuoteIdent(t.name) + " (";
    for (size_t i = 0; i < t.fields.size(); ++i) {
        const FieldMeta& f = t.fields[i];
        if (f.name.empty()) Raise(kErrInvalidArgument, L"A field of the table '" + t.name + L"' has no name.");
        for (size_t j = 0; j < i; ++j)
            if (EqualNoCase(t.fields[j].name, f.name))
                Raise(kErrFieldExists, L"The field '" + f.name + L"' is defined more than once.");
        std::string q = QuoteIdent(f.name);
        std::string check;
        if (i) sql += ", ";
        sql += q;
        switch (f.type) {
            case kTypeBoolean:
            case kTypeByte:
            case kTypeInteger:
            case kTypeLong: {
                const char* range = f.type == kTypeByte      ? "0 AND 255"
                                    : f.type == kTypeInteger ? "-32768 AND 32767"
                                    : f.type == kTypeBoolean ? "-1 AND 0"
                                                             : "-2147483648 AND 2147483647";
                sql += " INTEGER";
                check = " CONSTRAINT " + QuoteIdent(L"dao_ty_" + f.name) + " CHECK (" + q + " IS NULL OR (typeof(" + q +
                        ")='integer' AND " + q + " BETWEEN " + range + "))";
                break;
            }
            case kTypeDouble:
                sql += " REAL";
                check = " CONSTRAINT " + QuoteIdent(L"dao_ty_" + f.name) + " CHECK (" + q + " IS NULL OR typeof(" + q +
                        ") IN ('real','integer'))";
                break;
            case kTypeText:
            case kTypeMemo:
            case kTypeLongBinary:
                sql += " TEXT";
                check = " CONSTRAINT " + QuoteIdent(L"dao_ty_" + f.name) + " CHECK (" + q + " IS NULL OR typeof(" + q +
                        ")='text')";
                // Neither length test blocks Null: length of Null is Null, and SQLite lets a CHECK
                // pass unless its result is false. Whether Null is allowed is decided by NOT NULL
                // alone.
                if (f.type == kTypeText)
                    check += " CONSTRAINT " + QuoteIdent(L"dao_sz_" + f.name) + " CHECK (length(" + q +
                             ") <= " + std::to_string(EffectiveTextSize(f)) + ")";
                if (!f.allowZeroLength)
                    check += " CONSTRAINT " + QuoteIdent(L"dao_zl_" + f.name) + " CHECK (length(" + q + ") > 0)";
                break;
            default:
                Raise(kErrInvalidFieldType, L"The field '" + f.name + L"' has a type the engine does not keep (" +
                                                std::to_wstring(f.type) + L").");
        }
        if (f.required) sql += " NOT NULL";
        if (!f.defaultValue.empty()) {
            std::wstring d = f.defaultValue;
            // Strips one pair of matching quotes, so "abc" in quotes yields abc. The size test
            // keeps a single quote character from being taken as both ends of a pair.
            if (d.size() >= 2 && (d.front() == L'"' || d.front() == L'\'') && d.back() == d.front())
                d = d.substr(1, d.size() - 2);
            // A default goes through the same conversion as stored values, so 300 for a kTypeByte
            // field raises here and not at the first insert.
            Value dv = ConvertForField(f, Value::MakeText(d));
            if (dv.kind == Value::Int) sql += " DEFAULT " + std::to_string(dv.i);
            else if (dv.kind == Value::Real) sql += " DEFAULT " + std::to_string(dv.r);
            else sql += " DEFAULT " + SqlTextLiteral(dv.s);
        }
        sql += check;
    }
    sql += ")";
    // One savepoint covers the table and its description rows. Without the rows LoadMeta would
    // fall back to SQLite's column list and lose sizes, defaults and the finer types.
    BeginTrans();
    try {
        Exec(sql);
        for (size_t i = 0; i < t.fields.size(); ++i) {
            const FieldMeta& f = t.fields[i];
            Stmt s = Prepare("INSERT INTO \"MSysDaoFields\" VALUES (?,?,?,?,?,?,?,?,?)");
            // The nine values follow the column order set in Create. The default is stored as
            // given, with its quotes, not in the converted form used in the DEFAULT clause.
            s.BindAll({Value::MakeText(t.name), Value::MakeInt(static_cast<int64_t>(i)), Value::MakeText(f.name),
                       Value::MakeInt(f.type), Value::MakeInt(f.size), Value::MakeInt(f.attributes),
                       Value::MakeInt(f.required ? 1 : 0), Value::MakeInt(f.allowZeroLength ? 1 : 0),
                       Value::MakeText(f.defaultValue)});
            s.Step();
        }
        CommitTrans();
    } catch (...) {
        Rollback();
        throw;
    }
    m_meta.erase(Lower(t.name));
}

void Connection::CreateIndex(const std::wstring& table, const std::wstring& name,
                             const std::vector<std::wstring>& fields) {
    const TableMeta& t = Table(table);
    if (t.attributes != 0) Raise(kErrReadOnly, L"The layer's own tables cannot be indexed.");
    if (name.empty() || fields.empty()) Raise(kErrInvalidArgument, L"The index has no name or no field.");
    std::string cols;
    for (const std::wstring& f : fields) {
        // Checked here because SQLite can read a double-quoted name that matches no column as a
        // string literal, not as an error. The stored spelling of the field is used in the
        // statement.
        int i = t.Find(f);
        if (i < 0) Raise(kErrUnknownName, L"The engine does not recognise '" + f + L"' as a valid field name.");
        cols += (cols.empty() ? "" : ", ") + QuoteIdent(t.fields[i].name);
    }
    // An existing index of that name makes this a silent no-op, so the call can be repeated.
    // SQLite compares the name alone, not the table or the fields.
    Exec("CREATE INDEX IF NOT EXISTS " + QuoteIdent(name) + " ON " + QuoteIdent(t.name) + " (" + cols + ");");
}

// Transactions nest through savepoints named after the depth: the first is dao_t0, one inside it
// dao_t1. The outermost savepoint starts the real SQLite transaction. The depth grows only after
// the step succeeds, so a failure leaves it matching the open savepoints.
void Connection::BeginTrans() {
    CheckOpen();
    // Prepared once per depth: a transaction per change costs no parsing.
    Prepare("SAVEPOINT dao_t" + std::to_string(m_depth)).Step();
    ++m_depth;
}

void Connection::CommitTrans() {
    CheckOpen();
    if (m_depth == 0) Raise(kErrNoTransaction, L"Commit without a transaction.");
    // Lowered first because BeginTrans named the savepoint before raising the depth: at depth 2
    // the innermost is dao_t1. Releasing an inner savepoint merges its changes into the outer one;
    // releasing dao_t0 commits to the file.
    --m_depth;
    try {
        Prepare("RELEASE dao_t" + std::to_string(m_depth)).Step();
    } catch (...) {
        // A failed outermost commit leaves nothing half done: the engine may
        // have rolled back already; otherwise roll back here.
        if (m_depth == 0 && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
        Touch();
        // Cached descriptions may include tables that were created in the transaction and no
        // longer exist.
        m_meta.clear();
        throw;
    }
}

void Connection::Rollback() {
    CheckOpen();
    if (m_depth == 0) Raise(kErrNoTransaction, L"Rollback without a transaction.");
    --m_depth;
    std::string n = "dao_t" + std::to_string(m_depth);
    Touch();
    // A failed statement may already have ended the transaction.
    if (!sqlite3_get_autocommit(m_db)) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow to
        // remove it. For dao_t0 that also ends the SQLite transaction, while at a greater depth
        // the outer transaction goes on with its earlier changes intact.
        sqlite3_exec(m_db, ("ROLLBACK TO " + n + "; RELEASE " + n + ";").c_str(), nullptr, nullptr, nullptr);
    }
    m_meta.clear();
}

}  // namespace dao::detail
