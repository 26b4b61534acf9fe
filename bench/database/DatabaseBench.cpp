// Messages stored, listed, marked read and deleted through the facade, against
// the same work done with SQLite directly, at 1000, 5000 and 20000 rows.
//
// The same work: each message takes an id from its pool and stores its first
// part in one transaction, every further part in one of its own, each after a
// duplicate check; a list reads every row in time order and joins the parts;
// marking read rewrites every part of a message in one transaction; a delete
// removes the parts and gives the id back in one. Both files use a rollback
// journal with full syncs, are opened exclusively and have the same indexes.
// The pool holds 5000 ids, so 20000 rows are 5000 messages of four parts.
//
// Each repetition times the four operations apart on a new file; the
// repetitions of all sizes and of both sides run interleaved in random order.
// At the end: per operation and size the medians per row and their ratio, and
// the growth of the facade's time per row from 1000 to 5000 to 20000 rows.
// Arguments are Google Benchmark's; by default 5 repetitions.
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "database/SMSRecord.h"

#include "../BenchArgs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The order is that of Phases::us: index 0 is insert, 1 list, 2 update, 3 delete, and both Run
// functions fill it so. The names also build the counter keys, such as insert_us_row, which
// BM_Side writes and main reads back, so a change here has to match both.
const char* const kOps[] = {"insert", "list", "update", "delete"};

// mkdtemp replaces the X's inside tmpl, so the returned string is the name of the folder it made.
// The caller removes the folder.
std::string ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dbbench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

// Rounds up, so that the messages fit in the pool of ids: with 5000 ids, 1000 and 5000 rows give 1
// part, and 20000 rows give (20000 + 4999) / 5000 = 4.
int PartsFor(int rows) { return (rows + static_cast<int>(DB_SMSID_COUNT) - 1) / static_cast<int>(DB_SMSID_COUNT); }

// Gives valid dates that do not rise steadily with i, so the list has real sorting to do. For i =
// 61 the text is 2024-01-02 08:01:07. Times can repeat: i = 0 and i = 1680 both give 2024-01-01
// 00:00:00.
void TimeText(int i, char* out, size_t n) {
    std::snprintf(out, n, "2024-%02d-%02d %02d:%02d:%02d", 1 + (i / 2000) % 12, 1 + (i / 60) % 28, (i / 7) % 24,
                  i % 60, (i * 7) % 60);
}

// Microseconds per row of each operation, one repetition.
struct Phases {
    double us[4] = {};
};

// Measures the block it is declared in and writes the result when it is destroyed, so each phase
// needs a block of its own, and out must outlive it. Locals declared after the timer are destroyed
// before it, and their clean-up counts as well. A block of 30000 microseconds over 1000 rows gives
// 30.
class PhaseTimer {
public:
    explicit PhaseTimer(double& out, int rows) : m_out(out), m_rows(rows), m_start(Clock::now()) {}
    ~PhaseTimer() {
        m_out = std::chrono::duration<double, std::micro>(Clock::now() - m_start).count() / m_rows;
    }

private:
    double& m_out;
    int m_rows;
    Clock::time_point m_start;
};

// ---- through the facade ----

Phases RunFacade(int rows) {
    // Whole messages only: 20000 rows with 4 parts are 5000 messages. The sizes in use divide
    // evenly, so the per-row figures rest on the true number of rows.
    const int parts = PartsFor(rows), messages = rows / parts;
    std::string dir = ScratchDir();
    Phases ph;
    {
        // The inner block destroys the database object before remove_all deletes its folder.
        // Opening it lies ahead of the first timer and is not measured.
        CDBAPI db(CString((dir + "/nKDM.mdb").c_str()));
        WORD err = 0;
        if (!db.InitDB(&err)) std::abort();
        {
            PhaseTimer t(ph.us[0], rows);
            for (int m = 0; m < messages; ++m) {
                // Taken anew for each message, so the cost of locking is part of the insert time.
                CDBLockGuard lock(db);
                CSMSRecord r;
                char time[32];
                TimeText(m, time, sizeof time);
                // One id for the whole message. The parts below reuse the record and change only
                // the part number, counted from 0, and the text.
                r.SetSMSID(db.AllocSMSID());
                r.SetBox(L'R');
                r.SetTime(CString(time));
                r.SetNumber(L"+8613800138000");
                r.SetRead(L'N');
                r.SetDel(L'N');
                r.SetLock(L'N');
                r.SetCodeType(L'G');
                r.SetPriority(0);
                r.SetPrivacy(0);
                r.SetMsgType(0);
                for (int p = 0; p < parts; ++p) {
                    CString text;
                    text.Format(L"message number %d part %d with some text in it", m, p);
                    r.SetSMSNum(p);
                    r.SetContent(text);
                    if (!db.InsertSMS(&r, &err)) std::abort();
                }
            }
        }
        std::vector<long> ids;
        {
            PhaseTimer t(ph.us[1], rows);
            CDBLockGuard lock(db);
            size_t chars = 0;
            db.MoveFirstSMS();
            // There is no separate step to the next record: the loop relies on GetSMS moving on. A
            // failed read aborts, so it cannot turn into an endless loop or a shorter list.
            while (db.IsSMSEOF() != 1) {
                CSMSRecord r;
                if (!db.GetSMS(&r, &err)) std::abort();
                chars += r.GetContent().GetLength() + r.GetNumber().GetLength();
                ids.push_back(r.GetSMSID());
            }
            // Makes the sum of the lengths count as used, so that the compiler cannot drop the
            // work done only to compute it.
            benchmark::DoNotOptimize(chars);
        }
        // The list must give one record per message, not one per row: 5000 at 20000 rows.
        // Otherwise the two sides would not be doing the same work.
        if (static_cast<int>(ids.size()) != messages) std::abort();
        {
            PhaseTimer t(ph.us[2], rows);
            // Update and delete go through the ids in list order, which is by time and not by
            // insertion. RunDirect does likewise.
            for (long id : ids) {
                CDBLockGuard lock(db);
                CSMSRecord r;
                r.SetSMSID(id);
                r.SetRead(L'Y');
                if (!db.UpdateSMS(&r, &err)) std::abort();
            }
        }
        {
            PhaseTimer t(ph.us[3], rows);
            for (long id : ids) {
                CDBLockGuard lock(db);
                CSMSRecord r;
                r.SetSMSID(id);
                if (!db.DelSMS(&r, &err)) std::abort();
            }
        }
        db.CloseDB();
    }
    std::filesystem::remove_all(dir);
    return ph;
}

// ---- SQLite directly ----

void Check(int rc, sqlite3* db) {
    // One check serves prepare, exec and step, so the two good results of a step, a row and the
    // end, pass as well. Anything else ends the bench, since times taken after an error would mean
    // nothing.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// Prepares each SQL text once and hands out the same statement on later calls, so the direct side
// does not pay for parsing on each row. The statements belong to this object and must be finalized
// before the connection is closed, hence the block around it in RunDirect.
struct Statements {
    sqlite3* db;
    std::map<std::string, sqlite3_stmt*> cache;
    sqlite3_stmt* operator()(const char* sql) {
        // A reference into the map: a new text gets a null entry, which the prepare call then
        // fills in place.
        sqlite3_stmt*& s = cache[sql];
        if (!s) Check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
        // A statement has to be reset before it can be bound again. The reset keeps the old
        // bindings, so callers bind each parameter anew.
        sqlite3_reset(s);
        return s;
    }
    ~Statements() {
        for (auto& [sql, s] : cache) sqlite3_finalize(s);
    }
};

void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }

// A text column as the program's text (the bench writes ASCII only).
CString Text(sqlite3_stmt* s, int col) {
    // The text is fetched before its size, so that the byte count belongs to the converted text.
    // Each byte then becomes one wide character, which is right for ASCII only.
    const unsigned char* t = sqlite3_column_text(s, col);
    const int n = sqlite3_column_bytes(s, col);
    std::wstring w(t, t + n);
    return CString(w.c_str(), n);
}

// True when the statement stands on a row, false when it has finished; errors do not return. For
// statements that yield no rows the result is ignored.
bool Step(sqlite3_stmt* s, sqlite3* db) {
    int rc = sqlite3_step(s);
    Check(rc, db);
    return rc == SQLITE_ROW;
}

Phases RunDirect(int rows) {
    const int parts = PartsFor(rows), messages = rows / parts;
    std::string dir = ScratchDir();
    std::string path = dir + "/direct.db";
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db);
    // The list phase reads SELECT * by position, so the order of the columns matters: 0 is SMSID,
    // 2 content, 5 time, 13 lock. The index on SMSID and num serves the duplicate check, the
    // update and the delete. There is none on time, so the list has to sort.
    Exec(db,
         "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
         "CREATE TABLE sms (SMSID INTEGER, num INTEGER, content TEXT, number TEXT, codeType TEXT, time TEXT,"
         " box TEXT, read TEXT, del TEXT, name TEXT, priority INTEGER DEFAULT 0, privacy INTEGER DEFAULT 0,"
         " msgtype INTEGER DEFAULT 0, lock TEXT DEFAULT 'N');"
         "CREATE TABLE pool (value INTEGER);"
         "CREATE INDEX sms_id ON sms (SMSID, num); CREATE INDEX pool_value ON pool (value);");
    // Filled before any timer starts. The table is new, so the ids 1 to 5000 get rising rowids and
    // are handed out in that order.
    Exec(db, "BEGIN");
    Exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 5000)"
             " INSERT INTO pool SELECT i FROM n");
    Exec(db, "COMMIT");
    Phases ph;
    {
        // This block ends before sqlite3_close, which refuses to close a connection that still has
        // unfinalized statements.
        Statements st{db, {}};
        {
            PhaseTimer t(ph.us[0], rows);
            for (int m = 0; m < messages; ++m) {
                char time[32];
                TimeText(m, time, sizeof time);
                // This transaction covers taking the id and storing part 0, and the COMMIT at the
                // end of the first pass closes it. Later parts open their own, so a message of
                // four parts makes four commits.
                Exec(db, "BEGIN");
                sqlite3_stmt* take = st("SELECT rowid, value FROM pool ORDER BY rowid LIMIT 1");
                if (!Step(take, db)) std::abort();
                // The rowid is kept beside the id so that the delete below hits exactly the slot
                // that was read.
                const sqlite3_int64 slot = sqlite3_column_int64(take, 0);
                const int id = sqlite3_column_int(take, 1);
                sqlite3_stmt* drop = st("DELETE FROM pool WHERE rowid=?");
                sqlite3_bind_int64(drop, 1, slot);
                Step(drop, db);
                for (int p = 0; p < parts; ++p) {
                    if (p > 0) Exec(db, "BEGIN");
                    sqlite3_stmt* dup = st("SELECT 1 FROM sms WHERE SMSID=? AND num=?");
                    sqlite3_bind_int(dup, 1, id);
                    sqlite3_bind_int(dup, 2, p);
                    // A row here means that this id and part are already stored. The pool holds
                    // each id once, so that would be an error in the bench itself.
                    if (Step(dup, db)) std::abort();
                    char text[96];
                    // The longest text, for message 4999 and part 3, has 47 characters and fits
                    // the buffer.
                    std::snprintf(text, sizeof text, "message number %d part %d with some text in it", m, p);
                    sqlite3_stmt* ins = st(
                        "INSERT INTO sms (SMSID, num, content, number, codeType, time, box, read, del, name,"
                        " priority, privacy, msgtype, lock) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
                    sqlite3_bind_int(ins, 1, id);
                    sqlite3_bind_int(ins, 2, p);
                    // SQLite copies text bound as SQLITE_TRANSIENT. The cached statement outlives
                    // this buffer and time, so it must not keep pointers to them. The literals
                    // below live as long as the program and can be bound as SQLITE_STATIC.
                    sqlite3_bind_text(ins, 3, text, -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(ins, 4, "+8613800138000", -1, SQLITE_STATIC);
                    sqlite3_bind_text(ins, 5, "G", -1, SQLITE_STATIC);
                    sqlite3_bind_text(ins, 6, time, -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(ins, 7, "R", -1, SQLITE_STATIC);
                    sqlite3_bind_text(ins, 8, "N", -1, SQLITE_STATIC);
                    sqlite3_bind_text(ins, 9, "N", -1, SQLITE_STATIC);
                    // An absent name is stored as this one-character mark. The list phase compares
                    // the column with DB_EMPTY_TEXT and gives an empty name on a match.
                    sqlite3_bind_text(ins, 10, "\x01", -1, SQLITE_STATIC);
                    sqlite3_bind_int(ins, 11, 0);
                    sqlite3_bind_int(ins, 12, 0);
                    sqlite3_bind_int(ins, 13, 0);
                    sqlite3_bind_text(ins, 14, "N", -1, SQLITE_STATIC);
                    Step(ins, db);
                    Exec(db, "COMMIT");
                }
            }
        }
        std::vector<int> ids;
        {
            PhaseTimer t(ph.us[1], rows);
            // Into the same records, the parts of a message joined, as the facade gives them.
            sqlite3_stmt* sel = st("SELECT * FROM sms ORDER BY time ASC, SMSID ASC, num ASC");
            size_t chars = 0;
            // more tells whether sel stands on a row not yet used. Reading one row ahead is what
            // lets the loop notice where a message ends.
            bool more = Step(sel, db);
            while (more) {
                CSMSRecord r;
                // The fields are taken from the first row of a message; from the further rows only
                // the content is used.
                const int id = sqlite3_column_int(sel, 0);
                r.SetSMSID(id);
                r.SetSMSNum(sqlite3_column_int(sel, 1));
                r.SetNumber(Text(sel, 3));
                r.SetCodeType(Text(sel, 4)[0]);
                r.SetTime(Text(sel, 5));
                r.SetBox(Text(sel, 6)[0]);
                r.SetRead(Text(sel, 7)[0]);
                r.SetDel(Text(sel, 8)[0]);
                r.SetLock(Text(sel, 13)[0]);
                CString name = Text(sel, 9);
                r.SetName(name == DB_EMPTY_TEXT ? CString() : name);
                r.SetPriority(static_cast<BYTE>(sqlite3_column_int(sel, 10)));
                r.SetPrivacy(static_cast<BYTE>(sqlite3_column_int(sel, 11)));
                r.SetMsgType(static_cast<BYTE>(sqlite3_column_int(sel, 12)));
                CString content;
                // Appends rows until the id changes or the rows run out: ids 7, 7, 7, 7, 8 give
                // one record of four parts and leave sel on the 8 for the next round. This needs
                // the parts side by side, which is why the query sorts by SMSID after time: two
                // messages can have the same time. more is tested first because there is no column
                // to read after the last row.
                do {
                    content += Text(sel, 2);
                    more = Step(sel, db);
                } while (more && sqlite3_column_int(sel, 0) == id);
                r.SetContent(content);
                chars += r.GetContent().GetLength() + r.GetNumber().GetLength();
                ids.push_back(id);
            }
            benchmark::DoNotOptimize(chars);
        }
        if (static_cast<int>(ids.size()) != messages) std::abort();
        {
            PhaseTimer t(ph.us[2], rows);
            for (int id : ids) {
                // No BEGIN is needed: a single statement is a transaction of its own, and it
                // changes all parts of the message at once.
                sqlite3_stmt* up = st("UPDATE sms SET read='Y' WHERE SMSID=?");
                sqlite3_bind_int(up, 1, id);
                Step(up, db);
                // No changed row would mean the id is not in the table, and the phase would be
                // timing empty work.
                if (sqlite3_changes(db) == 0) std::abort();
            }
        }
        {
            PhaseTimer t(ph.us[3], rows);
            for (int id : ids) {
                Exec(db, "BEGIN");
                sqlite3_stmt* del = st("DELETE FROM sms WHERE SMSID=?");
                sqlite3_bind_int(del, 1, id);
                Step(del, db);
                if (sqlite3_changes(db) == 0) std::abort();
                sqlite3_stmt* dup = st("SELECT 1 FROM pool WHERE value=?");
                sqlite3_bind_int(dup, 1, id);
                // The id must not be in the pool already, or it could later be given to two
                // messages.
                if (Step(dup, db)) std::abort();
                // The new rowid is one above the highest in the pool, so a returned id queues
                // behind the ones still there.
                sqlite3_stmt* back = st("INSERT INTO pool (value) VALUES (?)");
                sqlite3_bind_int(back, 1, id);
                Step(back, db);
                Exec(db, "COMMIT");
            }
        }
    }
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
    return ph;
}

// The side is a template argument, so both sides run through the same body and differ only in the
// function called.
template <Phases (*Run)(int)>
void BM_Side(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Phases ph = Run(rows);
        double total = 0;
        for (int i = 0; i < 4; ++i) {
            state.counters[std::string(kOps[i]) + "_us_row"] = ph.us[i];
            total += ph.us[i] * rows;
        }
        // Only the four phases count, not creating or removing the file. Phases of 30, 2, 25 and
        // 40 microseconds per row at 1000 rows make 97000 microseconds, reported as 0.097 seconds.
        state.SetIterationTime(total / 1e6);
    }
}

// One iteration per repetition, because each run builds and empties its own file; the samples come
// from the repetitions. main looks the sizes up as text, so its lists must change together with
// these.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The names are the keys under which main finds the medians.
BENCHMARK(BM_Side<RunFacade>)->Name("Facade")->Apply(Sizes);
BENCHMARK(BM_Side<RunDirect>)->Name("Direct")->Apply(Sizes);

// Keeps the medians of the counters for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Each counter has its own median, so the four need not add up to the median of the whole
    // time. With a single repetition the library makes no aggregates, the map stays empty, and
    // main prints only the headings.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                for (const auto& [name, c] : r.counters) medians[r.run_name.function_name][r.run_name.args][name] = c.value;
        ConsoleReporter::ReportRuns(runs);
    }
    // side -> size -> counter -> median
    std::map<std::string, std::map<std::string, std::map<std::string, double>>> medians;
};

}  // namespace

int main(int argc, char** argv) {
    BenchArgs args(argc, argv, 5);
    benchmark::Initialize(args.Argc(), args.Argv());
    MedianReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);

    // Looking up a side that did not run creates an empty entry, which the count checks below then
    // skip.
    auto& f = rep.medians["Facade"];
    auto& d = rep.medians["Direct"];
    std::printf("\nfacade / direct SQLite, median time per row (lower is better; goal at most 2):\n");
    std::printf("%-8s %8s %12s %12s %7s\n", "op", "rows", "facade us", "direct us", "ratio");
    for (const char* op : kOps) {
        std::string key = std::string(op) + "_us_row";
        for (const char* size : {"1000", "5000", "20000"}) {
            // A command-line filter can leave out a size or a side; a ratio needs both.
            if (!f.count(size) || !d.count(size)) continue;
            double a = f[size][key], b = d[size][key];
            std::printf("%-8s %8s %12.1f %12.1f %7.2f\n", op, size, a, b, b > 0 ? a / b : 0.0);
        }
    }
    std::printf("\ngrowth of the time per row from 1000 rows, facade (direct) (1.00 is linear; at 20000 rows a"
                " message has four parts, so update and delete write four rows a message):\n");
    for (const char* op : kOps) {
        std::string key = std::string(op) + "_us_row";
        // The 1000-row figures are the divisors, so without them, or with zero, the line is left
        // out. A median of 40 microseconds at 1000 rows and 60 at 20000 gives x1.50.
        if (!f.count("1000") || !d.count("1000") || f["1000"][key] <= 0 || d["1000"][key] <= 0) continue;
        std::printf("%-8s", op);
        for (const char* size : {"5000", "20000"})
            if (f.count(size) && d.count(size))
                std::printf("  at %5s: x%.2f (x%.2f)", size, f[size][key] / f["1000"][key], d[size][key] / d["1000"][key]);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
