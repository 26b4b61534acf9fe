// 5000 one-part messages stored the way the message rows are stored (an id
// from the pool, a duplicate check, one row with every column) and read back
// in time order, through the facade; and the same rows through SQLite with
// prepared statements. Both write each change as its own transaction on a file
// opened exclusively with the same journal settings.
#include "database/DBAPI.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr int kRows = 5000;

std::string ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dbbench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

CString TimeText(int i) {
    CString t;
    t.Format(L"2024-%02d-%02d %02d:%02d:%02d", 1 + (i / 2000) % 12, 1 + (i / 60) % 28, (i / 7) % 24, i % 60,
             (i * 7) % 60);
    return t;
}

void FacadeInsertAndRead(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = ScratchDir();
        CDBAPI db(CString((dir + "/nKDM.mdb").c_str()));
        WORD err = 0;
        if (!db.InitDB(&err)) std::abort();
        state.ResumeTiming();

        CDaoRecordset* rs = db.m_pDSSMS;
        for (int i = 0; i < kRows; ++i) {
            long id = db.AllocSMSID();
            CString crit;
            crit.Format(L"DB_SMS.SMSID=%ld AND DB_SMS.num=%d", id, 0);
            if (rs->FindFirst(crit)) std::abort();
            CString text;
            text.Format(L"message number %d with some text in it", i);
            rs->AddNew();
            rs->SetFieldValue(DB_FIELD_SMS_SMSID, COleVariant(id, VT_I4));
            rs->SetFieldValue(DB_FIELD_SMS_NUM, COleVariant(0, VT_I4));
            rs->SetFieldValue(DB_FIELD_SMS_CONTENT, text);
            rs->SetFieldValue(DB_FIELD_SMS_NUMBER, L"+8613800138000");
            rs->SetFieldValue(DB_FIELD_SMS_CODETYPE, L"G");
            rs->SetFieldValue(DB_FIELD_SMS_TIME, TimeText(i));
            rs->SetFieldValue(DB_FIELD_SMS_BOX, L"R");
            rs->SetFieldValue(DB_FIELD_SMS_READ, L"N");
            rs->SetFieldValue(DB_FIELD_SMS_DEL, L"N");
            rs->SetFieldValue(DB_FIELD_SMS_NAME, DB_EMPTY_TEXT);
            rs->SetFieldValue(DB_FIELD_SMS_PRIORITY, COleVariant(BYTE(0)));
            rs->SetFieldValue(DB_FIELD_SMS_PRIVACY, COleVariant(BYTE(0)));
            rs->SetFieldValue(DB_FIELD_SMS_MSGTYPE, COleVariant(BYTE(0)));
            rs->SetFieldValue(DB_FIELD_SMS_LOCK, L"N");
            rs->Update();
        }
        rs->m_strSort = L"time ASC, SMSID ASC, num ASC";
        rs->Requery();
        long sum = 0;
        int n = 0;
        const wchar_t* fields[] = {DB_FIELD_SMS_CONTENT, DB_FIELD_SMS_NUMBER, DB_FIELD_SMS_CODETYPE,
                                   DB_FIELD_SMS_TIME, DB_FIELD_SMS_BOX, DB_FIELD_SMS_READ, DB_FIELD_SMS_DEL,
                                   DB_FIELD_SMS_NAME, DB_FIELD_SMS_LOCK};
        for (; !rs->IsEOF(); rs->MoveNext(), ++n) {
            sum += rs->GetFieldValue(DB_FIELD_SMS_SMSID).lVal + rs->GetFieldValue(DB_FIELD_SMS_NUM).lVal;
            for (const wchar_t* f : fields) sum += rs->GetFieldValue(f).strVal.GetLength();
            sum += rs->GetFieldValue(DB_FIELD_SMS_PRIORITY).bVal + rs->GetFieldValue(DB_FIELD_SMS_PRIVACY).bVal +
                   rs->GetFieldValue(DB_FIELD_SMS_MSGTYPE).bVal;
        }
        if (n != kRows) std::abort();
        benchmark::DoNotOptimize(sum);

        state.PauseTiming();
        db.CloseDB();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

void SqliteInsertAndRead(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = ScratchDir();
        std::string path = dir + "/direct.db";
        sqlite3* db = nullptr;
        Check(sqlite3_open(path.c_str(), &db), db);
        Check(sqlite3_exec(db,
                           "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
                           "CREATE TABLE sms (SMSID INTEGER, num INTEGER, content TEXT, number TEXT, codeType TEXT,"
                           " time TEXT, box TEXT, read TEXT, del TEXT, name TEXT, priority INTEGER DEFAULT 0,"
                           " privacy INTEGER DEFAULT 0, msgtype INTEGER DEFAULT 0, lock TEXT DEFAULT 'N');",
                           nullptr, nullptr, nullptr),
              db);
        state.ResumeTiming();

        sqlite3_stmt* ins = nullptr;
        Check(sqlite3_prepare_v2(db,
                                 "INSERT INTO sms (SMSID, num, content, number, codeType, time, box, read, del, name,"
                                 " priority, privacy, msgtype, lock) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                 -1, &ins, nullptr),
              db);
        for (int i = 0; i < kRows; ++i) {
            char text[64], time[32];
            std::snprintf(text, sizeof text, "message number %d with some text in it", i);
            std::snprintf(time, sizeof time, "2024-%02d-%02d %02d:%02d:%02d", 1 + (i / 2000) % 12, 1 + (i / 60) % 28,
                          (i / 7) % 24, i % 60, (i * 7) % 60);
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_int(ins, 2, 0);
            sqlite3_bind_text(ins, 3, text, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, "+8613800138000", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 5, "G", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 6, time, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 7, "R", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 8, "N", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 9, "N", -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 10, "\x01", -1, SQLITE_STATIC);
            sqlite3_bind_int(ins, 11, 0);
            sqlite3_bind_int(ins, 12, 0);
            sqlite3_bind_int(ins, 13, 0);
            sqlite3_bind_text(ins, 14, "N", -1, SQLITE_STATIC);
            Check(sqlite3_step(ins), db);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_stmt* sel = nullptr;
        Check(sqlite3_prepare_v2(db, "SELECT * FROM sms ORDER BY time ASC, SMSID ASC, num ASC", -1, &sel, nullptr),
              db);
        long sum = 0;
        int n = 0;
        while (sqlite3_step(sel) == SQLITE_ROW) {
            sum += sqlite3_column_int(sel, 0) + sqlite3_column_int(sel, 1);
            for (int c = 2; c <= 9; ++c) sum += sqlite3_column_bytes(sel, c);
            sum += sqlite3_column_int(sel, 10) + sqlite3_column_int(sel, 11) + sqlite3_column_int(sel, 12);
            sum += sqlite3_column_bytes(sel, 13);
            ++n;
        }
        sqlite3_finalize(sel);
        if (n != kRows) std::abort();
        benchmark::DoNotOptimize(sum);

        state.PauseTiming();
        sqlite3_close(db);
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(FacadeInsertAndRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SqliteInsertAndRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps the real time per iteration of each run to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                times[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double facade = 0, direct = 0;
    for (const auto& [name, t] : reporter.times) {
        if (name.rfind("FacadeInsertAndRead", 0) == 0) facade = t;
        if (name.rfind("SqliteInsertAndRead", 0) == 0) direct = t;
    }
    if (facade > 0 && direct > 0)
        std::printf("facade / direct SQLite, 5000 messages stored and read: %.2f\n", facade / direct);
    benchmark::Shutdown();
    return 0;
}
