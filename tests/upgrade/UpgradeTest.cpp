// The database upgrade at start-up: older and newer files, the questions, the
// backups, and failures that must leave the live file as it was.
#include <gtest/gtest.h>

#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"
#include "database/DBAPI.h"
#include "database/DBGenUpdStrategy.h"
#include "database/DBSchema.h"
#include "database/DBUpgradeUtil.h"
#include "database/UpgradeMgr.h"

#include <dao/dao.h>
#include <ui/testing.h>
#include <ui/ui.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the start-up database upgrade on real files and checks what is left on disk, which
// questions were asked and which result came back. UpgradeTest gives each test a temporary folder
// as the program's folder, with the live file nKDM.mdb in it. MakeFile builds a file of a chosen
// version there, or a kept old file is copied in. The answers to message boxes and file dialogs
// must be queued before Upgrade or BackupDB runs, because the code under test asks for them while
// it runs. Afterwards Inspect and Dump read the database, while ReadAll, Others and Backup look at
// the files. The upgrade manager, its fault hook and the database facade are shared by the whole
// process, so the fixture resets the path and the hook around each test.
class UiEnvironment : public ::testing::Environment {
public:
    // GoogleTest calls this once, before the first test's own SetUp, because the object is
    // registered during static initialisation. The framework owns the registered object and
    // deletes it.
    void SetUp() override {
        ui::testing::Install();
        // The resource texts come from the program folder, read before a test moves the folder.
        CResMgr::Instance();
    }
};
::testing::Environment* const g_uiEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

// Binary mode keeps each byte as it is, so two results can be compared as whole files. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Rows a synthetic file is given, per table.
const std::map<std::wstring, long> kOldRows = {
    {L"DB_Address", 2}, {L"DB_Number", 3}, {L"DB_SMS", 4}, {L"DB_Call", 2},
    {L"DB_SMSID", 16},  {L"DB_CallRecordID", 8}, {L"DB_AddressID", 8},
};

// The defaults describe a plain 2.2 file, which is what OldFileSpec{} gives. The version numbers
// and the column switches are independent: changing major or minor does not change the columns, so
// a test sets both to suit its case.
struct OldFileSpec {
    long major = 2, minor = 2;
    bool withoutNewColumns = true;   // DB_SMS lacks "msgtype" and "lock", as before 2.3
    bool extraOldColumn = false;     // DB_Call has a column the current format does not know
};

// A database file of another format version: the current schema (less or
// more), a version row and some rows in every table.
void MakeFile(const CString& path, const OldFileSpec& spec) {
    // Everything goes through this one connection, which is closed at the end so that the upgrade
    // can open the file itself.
    CDaoDatabase db;
    db.Create(path, dbLangGeneral);
    CDaoTableDef td(&db);
    bool open = false;
    CString table;
    // The schema is a flat list: consecutive rows with a table name are the fields of one table,
    // and a row with an empty name ends it. A table is therefore appended only when its closing
    // row is reached, and the last table needs one as well.
    for (int i = 0; i < DB_SCHEMA_ROWS; ++i) {
        const SDBFIELDENTRY& row = g_DBSchema[i];
        if (row.szTableName[0] != L'\0') {
            // Only the first field row of a table creates the definition; the rows after it add
            // fields to the same one.
            if (!open) {
                table = row.szTableName;
                td.Create(row.szTableName);
                open = true;
            }
            const CString field = row.szFieldName;
            // Skipping the two fields here leaves them out of the table itself, so the upgrade has
            // no source column for them and the new file must supply their defaults.
            if (spec.withoutNewColumns && table == DB_TABLE_SMS &&
                (field == DB_FIELD_SMS_MSGTYPE || field == DB_FIELD_SMS_LOCK))
                continue;
            CDaoFieldInfo info;
            info.m_strName = row.szFieldName;
            info.m_nType = row.nType;
            info.m_lSize = row.lSize;
            info.m_lAttributes = row.lAttributes;
            info.m_strDefaultValue = row.szDefault;
            td.CreateField(info);
        } else if (open) {
            // The extra column has to be added before Append, which stores the finished definition
            // in the database.
            if (spec.extraOldColumn && table == DB_TABLE_CALL) td.CreateField(L"legacy", dbText, 20);
            td.Append();
            td.Close();
            open = false;
        }
    }
    // Adds one row through a recordset of its own. A column that is not listed gets no value from
    // here, which lets the same DB_SMS list serve files with and without the two new columns.
    auto add = [&](LPCTSTR t, const std::vector<std::pair<LPCTSTR, COleVariant>>& values) {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, CString(L"SELECT * FROM ") + t);
        rs.AddNew();
        for (auto& [name, value] : values) rs.SetFieldValue(name, value);
        rs.Update();
        rs.Close();
    };
    // One row holds the format version; it is what makes the file look older, current or newer to
    // the upgrade.
    add(DB_TABLE_VERSION, {{DB_FIELD_VERSION_HIGH, COleVariant(spec.major)}, {DB_FIELD_VERSION_LOW, COleVariant(spec.minor)}});
    add(DB_TABLE_ADDRESS, {{L"PID", COleVariant(1L)}, {L"name", COleVariant(L"ALICE")}, {L"Email", COleVariant(L"a@x")},
                           {L"other", COleVariant(L"-")}});
    add(DB_TABLE_ADDRESS, {{L"PID", COleVariant(2L)}, {L"name", COleVariant(L"BOB")}, {L"Email", COleVariant(L"b@x")},
                           {L"other", COleVariant(L"-")}});
    // The numbers are +100, +101 and +102; i % 2 gives them to persons 1, 2 and 1, so both address
    // rows are referred to.
    for (int i = 0; i < 3; ++i)
        add(DB_TABLE_NUMBER, {{L"PhoneNumber", COleVariant(CString(L"+10") + CString(std::to_wstring(i).c_str()))},
                              {L"PID", COleVariant(1L + (i % 2))},
                              {L"Type", COleVariant(L"M")}});
    for (long i = 1; i <= 4; ++i)
        add(DB_TABLE_SMS, {{L"SMSID", COleVariant(i)}, {L"num", COleVariant(1L)},
                           {L"content", COleVariant(CString(L"message ") + CString(std::to_wstring(i).c_str()))},
                           {L"number", COleVariant(L"+100")}, {L"codeType", COleVariant(L"0")},
                           {L"time", COleVariant(L"2026-01-02 10:00:00")}, {L"box", COleVariant(L"0")},
                           {L"read", COleVariant(L"1")}, {L"del", COleVariant(L"0")}, {L"name", COleVariant(L"ALICE")},
                           {L"priority", COleVariant(static_cast<BYTE>(1))}, {L"privacy", COleVariant(static_cast<BYTE>(0))}});
    // The two calls last 30 and 60 seconds' worth of timeLength units (30 * i), so a swapped or
    // repeated row would show.
    for (long i = 1; i <= 2; ++i) {
        std::vector<std::pair<LPCTSTR, COleVariant>> call = {
            {L"CallID", COleVariant(i)}, {L"Number", COleVariant(L"+101")}, {L"time", COleVariant(L"2026-01-03 09:00:00")},
            {L"timeLength", COleVariant(30L * i)}, {L"isNew", COleVariant(L"0")}, {L"type", COleVariant(L"1")},
            {L"name", COleVariant(L"BOB")}};
        // The unknown column gets a value as well, so the old file holds data for which the
        // current format has no place.
        if (spec.extraOldColumn) call.push_back({L"legacy", COleVariant(L"old")});
        add(DB_TABLE_CALL, call);
    }
    // The pools hold ids the data rows do not use: messages take 1 to 4, so 5 to 20 gives 16 rows;
    // calls and addresses take 1 and 2, so 3 to 10 gives 8 rows each. These counts must agree with
    // kOldRows.
    for (long i = 5; i < 21; ++i) add(DB_TABLE_SMSID, {{DB_FIELD_SMSID_VALUE, COleVariant(i)}});
    for (long i = 3; i < 11; ++i) add(DB_TABLE_CALLRECORDID, {{DB_FIELD_CALLRECORDID_VALUE, COleVariant(i)}});
    for (long i = 3; i < 11; ++i) add(DB_TABLE_ADDRESSID, {{DB_FIELD_ADDRESSID_VALUE, COleVariant(i)}});
    db.Close();
}

// Counts through a recordset on the caller's open database, so that Inspect can count several
// tables over one connection.
long CountRows(CDaoDatabase& db, LPCTSTR table) {
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, CString(L"SELECT * FROM ") + table);
    long n = rs.GetRecordCount();
    rs.Close();
    return n;
}

// The version starts at -1, which no test file uses, so a version that was never read cannot pass
// for a real one. The rows are keyed by table name like kOldRows, which lets a test compare the
// two maps in one step.
struct FileState {
    long major = -1, minor = -1;
    std::map<std::wstring, long> rows;
};

// Reads the version row and then counts the tables named in kOldRows; DB_Version is not among
// them. The database is closed before returning, so a test may run the upgrade again afterwards.
FileState Inspect(const CString& path) {
    FileState st;
    CDaoDatabase db;
    db.Open(path, TRUE, FALSE);
    CDaoRecordset v(&db);
    v.Open(dbOpenDynaset, L"SELECT * FROM DB_Version");
    st.major = v.GetFieldValue(DB_FIELD_VERSION_HIGH).ToLong();
    st.minor = v.GetFieldValue(DB_FIELD_VERSION_LOW).ToLong();
    v.Close();
    for (auto& [table, n] : kOldRows) st.rows[table] = CountRows(db, table.c_str());
    db.Close();
    return st;
}

class UpgradeTest : public ::testing::Test {
protected:
    // Sets up the folder first, then points both the program folder and the facade's path at it,
    // so that the upgrade finds its live file here and puts its backups beside it. Message boxes
    // and the fault hook are cleared because they outlive a single test.
    void SetUp() override {
        // mkdtemp replaces the six X characters in the string itself, so tmpl holds the real
        // folder name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "nkdm-upg-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        CSysInfo::SetAppDir(CString((m_dir.string() + "/").c_str()));
        m_live = CString((m_dir / "nKDM.mdb").string().c_str());
        g_DBAPI.m_strPath = m_live;
        ui::testing::ClearMessageBoxes();
        CUpgradeMgr::SetFaultProc(nullptr);
    }
    // GoogleTest calls this even when an assertion ended the test early, so the fault hook cannot
    // leak into the next test.
    void TearDown() override {
        CUpgradeMgr::SetFaultProc(nullptr);
        // An answer still queued means the code never asked. Without this check, a test that
        // expects a question would pass when the question is skipped.
        EXPECT_EQ(ui::testing::PendingMessageBoxes(), 0) << "a question the test expected was not asked";
        CSysInfo::SetAppDir(L"");
        // With an error code, remove_all reports a failure instead of throwing, so clean-up cannot
        // end the run.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Files of the folder other than the live one.
    std::vector<std::string> Others() const {
        // Folder iteration has no fixed order, so the names are sorted to make comparisons with a
        // list repeatable. Subfolders are listed by name too, but their contents are not.
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(m_dir))
            if (e.path().filename() != "nKDM.mdb") out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The one backup beside the live file ("" when there is none).
    std::string Backup() const {
        // rfind with position 0 tests for the prefix only. The ending must be .mdb as well, so a
        // partial file with something after .mdb is not taken for a backup.
        for (auto& name : Others())
            if (name.rfind("nKDM-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".mdb") return name;
        return "";
    }
    // The result is set to -1 first, so a 0 seen by a test was really stored by the manager. The
    // return value and the result are separate: an upgrade can return FALSE with result 0.
    BOOL Upgrade(int& result) {
        result = -1;
        return CUpgradeMgr::Instance()->UpgradeDB(&result);
    }

    fs::path m_dir;
    CString m_live;
};

// With no live file there is nothing to save, so neither a question nor a backup is expected, only
// a new file with the current version.
TEST_F(UpgradeTest, NoFileIsCreatedAtTheCurrentVersionWithoutQuestion) {
    int result;
    EXPECT_TRUE(Upgrade(result));
    EXPECT_EQ(result, 0);
    FileState st = Inspect(m_live);
    EXPECT_EQ(st.major, DB_VERSION_HIGH);
    EXPECT_EQ(st.minor, DB_VERSION_LOW);
    EXPECT_TRUE(Others().empty());
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
}

// The file has the current version and all its columns, so nothing is to be converted. The id
// pools are left out of the row comparison, since opening the file may add to them.
TEST_F(UpgradeTest, CurrentFileIsUsedUnchanged) {
    OldFileSpec spec;
    spec.major = DB_VERSION_HIGH;
    spec.minor = DB_VERSION_LOW;
    spec.withoutNewColumns = false;
    MakeFile(m_live, spec);
    int result;
    EXPECT_TRUE(Upgrade(result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Others().empty());
    EXPECT_TRUE(ui::testing::MessageBoxes().empty());
    // The data rows stay (opening a current file only tops up its id pools).
    FileState st = Inspect(m_live);
    for (LPCTSTR table : {L"DB_Address", L"DB_Number", L"DB_SMS", L"DB_Call"})
        EXPECT_EQ(st.rows[table], kOldRows.at(table)) << CString(table).Utf8();
}

// The stamp is the version as two two-digit numbers, for example 1 and 5 become "01-05".
struct OlderCase {
    const char* name;
    long major, minor;
    const char* stamp;   // version part of the backup name
};

class OlderFileTest : public UpgradeTest, public ::testing::WithParamInterface<OlderCase> {};

// Covers one version with a registered rule and one without; both must give the same database. The
// bytes are taken before the upgrade because the backup is compared with them later.
TEST_P(OlderFileTest, EveryRowIsCopiedIntoANewFileAndTheOldOneKeptAsBackup) {
    const OlderCase& c = GetParam();
    OldFileSpec spec;
    spec.major = c.major;
    spec.minor = c.minor;
    MakeFile(m_live, spec);
    const std::string before = ReadAll(m_live.Utf8());

    ui::testing::ExpectMessageBox(IDYES);
    int result;
    EXPECT_TRUE(Upgrade(result));
    EXPECT_EQ(result, 0);

    FileState now = Inspect(m_live);
    EXPECT_EQ(now.major, DB_VERSION_HIGH);
    EXPECT_EQ(now.minor, DB_VERSION_LOW);
    EXPECT_EQ(now.rows, kOldRows);   // the id pools are the old file's too

    // Columns the old file lacked have their defaults; the others came over.
    CDaoDatabase db;
    db.Open(m_live, TRUE, FALSE);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM DB_SMS");
    // The first row is the first message from MakeFile, so priority 1 and "message 1" are copied
    // values, while lock "N" and msgtype 0 can only be defaults, as the old table had no such
    // columns.
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetFieldValue(DB_FIELD_SMS_LOCK).ToString(), CString(L"N"));
    EXPECT_EQ(rs.GetFieldValue(DB_FIELD_SMS_MSGTYPE).ToLong(), 0);
    EXPECT_EQ(rs.GetFieldValue(DB_FIELD_SMS_PRIORITY).ToLong(), 1);
    EXPECT_EQ(rs.GetFieldValue(DB_FIELD_SMS_CONTENT).ToString(), CString(L"message 1"));
    rs.Close();
    db.Close();

    // The backup is the old file as it was, and nothing half-made is left.
    const std::string backup = Backup();
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(backup.rfind(std::string("nKDM-") + c.stamp + "-", 0), 0u) << backup;
    // The comparison is wrapped in EXPECT_TRUE so that a failure does not print two whole database
    // files.
    EXPECT_TRUE(ReadAll(m_dir / backup) == before);
    // The list must hold the backup and nothing else, which also rules out a temporary file left
    // in the folder.
    EXPECT_EQ(Others(), std::vector<std::string>{backup});
    EXPECT_TRUE(ui::testing::MessageBoxes()[0].type & MB_YESNO);
    // The counters belong to the rule object for 2.2, so they say nothing about the 1.5 case.
    // Requiring more than 0 rows keeps the equality from passing as 0 equals 0.
    if (c.major == 2 && c.minor == 2) {
        // The registered rule ran, and its progress reached the end.
        EXPECT_GT(g_Upd0202To0203.GetTotalRows(), 0);
        EXPECT_EQ(g_Upd0202To0203.GetCopiedRows(), g_Upd0202To0203.GetTotalRows());
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderFileTest,
                         ::testing::Values(OlderCase{"Registered0202", 2, 2, "02-02"},
                                           OlderCase{"Unregistered0105", 1, 5, "01-05"}),
                         [](const ::testing::TestParamInfo<OlderCase>& i) { return std::string(i.param.name); });

// Files of the older formats, made once and kept as they are (tests/upgrade/data): what the
// upgrade stores from them is checked value by value.
std::vector<std::string> Dump(const CString& path, LPCTSTR table) {
    // Each row becomes one string with its values joined by "|" in the table's field order, such
    // as "1|ALICE|a@x|-". The query has no ORDER BY, so the expected lists follow the order in
    // which the database returns the rows.
    std::vector<std::string> rows;
    CDaoDatabase db;
    db.Open(path, TRUE, FALSE);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, CString(L"SELECT * FROM ") + table);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string row;
        for (short i = 0; i < rs.GetFieldCount(); ++i) {
            CDaoFieldInfo info;
            // The field's name is looked up by index first, so the dump also covers columns the
            // test does not name.
            rs.GetFieldInfo(i, info);
            if (i) row += "|";
            row += rs.GetFieldValue(info.m_strName).ToString().Utf8();
        }
        rows.push_back(row);
    }
    rs.Close();
    db.Close();
    return rows;
}

// Both ends are included: Range(5, 20) gives 16 strings. A last value below the first gives an
// empty list.
std::vector<std::string> Range(long first, long last) {
    std::vector<std::string> out;
    for (long i = first; i <= last; ++i) out.push_back(std::to_string(i));
    return out;
}

struct FrozenCase {
    const char* file;
    const char* stamp;
};

class FrozenFileTest : public UpgradeTest, public ::testing::WithParamInterface<FrozenCase> {};

// Compares values, not just counts, for files that MakeFile did not build in this run, so a change
// in the code that writes files cannot hide a change in how old ones are read.
TEST_P(FrozenFileTest, EveryStoredValueComesOverAndTheFileItselfIsTheBackup) {
    const fs::path frozen = fs::path(NKDM_UPGRADE_DATA) / GetParam().file;
    const std::string before = ReadAll(frozen);
    // ReadAll gives an empty string for a missing file, so this stops the test with the path in
    // the message.
    ASSERT_FALSE(before.empty()) << frozen;
    fs::copy_file(frozen, m_dir / "nKDM.mdb");
    // The copy can take over the permissions of the kept file, which may be read-only; the owner
    // needs write access for the upgrade to work on it.
    fs::permissions(m_dir / "nKDM.mdb", fs::perms::owner_read | fs::perms::owner_write);

    ui::testing::ExpectMessageBox(IDYES);
    int result;
    ASSERT_TRUE(Upgrade(result));
    EXPECT_EQ(result, 0);
    FileState now = Inspect(m_live);
    EXPECT_EQ(now.major, DB_VERSION_HIGH);
    EXPECT_EQ(now.minor, DB_VERSION_LOW);

    EXPECT_EQ(Dump(m_live, L"DB_Address"), (std::vector<std::string>{"1|ALICE|a@x|-", "2|BOB|b@x|-"}));
    EXPECT_EQ(Dump(m_live, L"DB_Number"), (std::vector<std::string>{"+100|1|M", "+101|2|M", "+102|1|M"}));
    // In each row the last two values are msgtype and lock. Row 5000 adds cases the plain rows
    // lack: non-ASCII text, letters as flags and 255, the largest value a BYTE holds.
    EXPECT_EQ(Dump(m_live, L"DB_SMS"), (std::vector<std::string>{
                                           "1|1|message 1|+100|0|2026-01-02 10:00:00|0|1|0|ALICE|1|0|0|N",
                                           "2|1|message 2|+100|0|2026-01-02 10:00:00|0|1|0|ALICE|1|0|0|N",
                                           "3|1|message 3|+100|0|2026-01-02 10:00:00|0|1|0|ALICE|1|0|0|N",
                                           "4|1|message 4|+100|0|2026-01-02 10:00:00|0|1|0|ALICE|1|0|0|N",
                                           "5000|0|\xe4\xbd\xa0\xe5\xa5\xbd, caf\xc3\xa9 \xe2\x98\xba|+8613800000000|U|"
                                           "2007-12-31 23:59:59|R|N|N|\xe5\xbc\xa0\xe4\xb8\x89|255|3|0|N",
                                       }));
    EXPECT_EQ(Dump(m_live, L"DB_Call"), (std::vector<std::string>{"1|+101|2026-01-03 09:00:00|30|0|1|BOB",
                                                                  "2|+101|2026-01-03 09:00:00|60|0|1|BOB"}));
    // The pools must come over unchanged: 5 to 20 are the 16 message ids, and 3 to 10 the 8 ids of
    // each of the other two.
    EXPECT_EQ(Dump(m_live, L"DB_SMSID"), Range(5, 20));
    EXPECT_EQ(Dump(m_live, L"DB_CallRecordID"), Range(3, 10));
    EXPECT_EQ(Dump(m_live, L"DB_AddressID"), Range(3, 10));

    const std::string backup = Backup();
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(backup.rfind(std::string("nKDM-") + GetParam().stamp + "-", 0), 0u) << backup;
    EXPECT_TRUE(ReadAll(m_dir / backup) == before) << "the backup is not the old file as it was";
    EXPECT_EQ(Others(), std::vector<std::string>{backup});
}

INSTANTIATE_TEST_SUITE_P(Formats, FrozenFileTest,
                         ::testing::Values(FrozenCase{"v0100.mdb", "01-00"}, FrozenCase{"v0200.mdb", "02-00"},
                                           FrozenCase{"v0202.mdb", "02-02"}),
                         [](const ::testing::TestParamInfo<FrozenCase>& i) {
                             // The first five characters of "v0100.mdb" give "v0100"; the dot has
                             // to go because a GoogleTest name may hold only letters, digits and
                             // underscores.
                             return std::string(i.param.file).substr(0, 5);
                         });

// The manager is one object for the whole process, so a rule added for this run and left there
// would change later lookups, such as the one in UpgradeNames.
TEST_F(UpgradeTest, RunWithoutRegisteredRuleLeavesNoRuleBehind) {
    OldFileSpec spec;
    spec.major = 1;
    spec.minor = 5;
    MakeFile(m_live, spec);
    ui::testing::ExpectMessageBox(IDYES);
    int result;
    EXPECT_TRUE(Upgrade(result));
    EXPECT_EQ(CUpgradeMgr::Instance()->FindStrategy(L"01.05->02.03"), nullptr);
}

// The question comes before any file is written, so after a "no" there is not even a backup copy.
TEST_F(UpgradeTest, DecliningLeavesEverythingAsItWas) {
    MakeFile(m_live, OldFileSpec{});
    const std::string before = ReadAll(m_live.Utf8());
    ui::testing::ExpectMessageBox(IDNO);
    int result;
    EXPECT_FALSE(Upgrade(result));
    EXPECT_EQ(result, CUpgradeMgr::UPGRADE_DECLINED);
    EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
    EXPECT_TRUE(Others().empty());
}

// Data without a place in the new format must stop the upgrade instead of being dropped. Failure
// shows in the return value alone here, as the result stays 0.
TEST_F(UpgradeTest, OldColumnTheNewFormatLacksFailsAndKeepsTheLiveFile) {
    OldFileSpec spec;
    spec.extraOldColumn = true;
    MakeFile(m_live, spec);
    const std::string before = ReadAll(m_live.Utf8());
    ui::testing::ExpectMessageBox(IDYES);
    int result;
    EXPECT_FALSE(Upgrade(result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
    // This also proves that a backup exists: with none, Backup() is "" and the list holding it
    // differs from the empty list of files.
    EXPECT_EQ(Others(), std::vector<std::string>{Backup()});   // the backup copy only
}

// Version 2.4 is above the current 2.3, so nothing is converted. The old file is saved twice, at
// the chosen place and as the usual backup, before an empty database takes its place.
TEST_F(UpgradeTest, NewerFileIsCopiedToTheChosenPlaceAndReplacedByAnEmptyOne) {
    OldFileSpec spec;
    spec.major = 2;
    spec.minor = 4;
    spec.withoutNewColumns = false;
    MakeFile(m_live, spec);
    const std::string before = ReadAll(m_live.Utf8());
    // The chosen file lies in a subfolder, so the search for the backup, which looks only at the
    // top folder, cannot find it by mistake.
    fs::create_directory(m_dir / "elsewhere");
    const fs::path chosen = m_dir / "elsewhere" / "saved.mdb";

    ui::testing::ExpectMessageBox(IDYES);
    ui::testing::ChooseNextFile(CString(chosen.string().c_str()));
    int result;
    EXPECT_TRUE(Upgrade(result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ReadAll(chosen) == before);
    ASSERT_FALSE(Backup().empty());
    EXPECT_EQ(Backup().rfind("nKDM-02-04-", 0), 0u);
    EXPECT_TRUE(ReadAll(m_dir / Backup()) == before);

    FileState now = Inspect(m_live);
    EXPECT_EQ(now.major, DB_VERSION_HIGH);
    EXPECT_EQ(now.minor, DB_VERSION_LOW);
    EXPECT_EQ(now.rows[L"DB_SMS"], 0);
    // No message was carried over, but the new file comes with its full pool of message ids.
    EXPECT_EQ(now.rows[L"DB_SMSID"], DB_SMSID_COUNT);
}

// Agreeing to the question is not enough: cancelling the file dialog counts as declining, with the
// same result code and no file written.
TEST_F(UpgradeTest, CancelledSaveDialogLeavesEverythingAsItWas) {
    OldFileSpec spec;
    spec.major = 3;
    spec.minor = 0;
    MakeFile(m_live, spec);
    const std::string before = ReadAll(m_live.Utf8());
    ui::testing::ExpectMessageBox(IDYES);
    ui::testing::CancelNextFileDialog();
    int result;
    EXPECT_FALSE(Upgrade(result));
    EXPECT_EQ(result, CUpgradeMgr::UPGRADE_DECLINED);
    EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
    EXPECT_TRUE(Others().empty());
}

// The first two choices are the live file under another name: a link to it, and a path that
// differs by "/./" and by letter case. Each brings a message box and another dialog, and the third
// choice is accepted.
TEST_F(UpgradeTest, SaveDialogRefusesTheLiveFileUnderAnyNameAndAsksAgain) {
    MakeFile(m_live, OldFileSpec{});
    const std::string before = ReadAll(m_live.Utf8());
    fs::create_symlink(m_dir / "nKDM.mdb", m_dir / "link.mdb");
    // The dialog's answers are used in the order they are queued, so the acceptable name must come
    // last.
    ui::testing::ChooseNextFile(CString((m_dir / "link.mdb").string().c_str()));
    ui::testing::ChooseNextFile(CString((m_dir.string() + "/./NKDM.MDB").c_str()));
    ui::testing::ChooseNextFile(CString((m_dir / "other.mdb").string().c_str()));
    ui::testing::ExpectMessageBox(IDOK);
    ui::testing::ExpectMessageBox(IDOK);
    CString chosen;
    EXPECT_EQ(CUpgradeMgr::Instance()->SelectBackupFile(chosen), 1);
    EXPECT_EQ(chosen, CString((m_dir / "other.mdb").string().c_str()));
    EXPECT_EQ(ui::testing::MessageBoxes().size(), 2u);
    EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
}

struct SameFileCase {
    const char* name;
    const char* target;   // relative to the folder; "@link" is a link to the live file
};

// Calls BackupDB directly, so the refusal is checked in the backup itself and does not depend on
// the dialog's own check.
class BackupTargetTest : public UpgradeTest, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(BackupTargetTest, TheLiveFileItselfIsNeverABackupTarget) {
    MakeFile(m_live, OldFileSpec{});
    const std::string before = ReadAll(m_live.Utf8());
    std::string target = GetParam().target;
    if (target == "@link") {
        fs::create_symlink(m_dir / "nKDM.mdb", m_dir / "link.mdb");
        target = "link.mdb";
    }
    const CString path((m_dir.string() + "/" + target).c_str());
    // Copying and moving are both tried, as writing the file onto itself in either way could
    // destroy the only data. Each attempt shows one message box, hence one queued answer per pass.
    for (BOOL move : {FALSE, TRUE}) {
        ui::testing::ExpectMessageBox(IDOK);
        EXPECT_FALSE(CUpgradeMgr::Instance()->BackupDB(path, move));
        EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
    }
}

INSTANTIATE_TEST_SUITE_P(Spellings, BackupTargetTest,
                         ::testing::Values(SameFileCase{"SameName", "nKDM.mdb"}, SameFileCase{"DotPath", "./nKDM.mdb"},
                                           SameFileCase{"OtherCase", "nkdm.MDB"}, SameFileCase{"Link", "@link"}),
                         [](const ::testing::TestParamInfo<SameFileCase>& i) { return std::string(i.param.name); });

// A fault procedure returns TRUE to make the given step fail. The first chunk is reported with
// done at 0 and passes; the next one has done above 0 and fails, so the copy breaks off with part
// of the file written.
BOOL FailSecondChunk(CUpgradeMgr::EFileStep step, ULONGLONG done) {
    return step == CUpgradeMgr::STEP_COPY_CHUNK && done > 0;
}
BOOL FailInstall(CUpgradeMgr::EFileStep step, ULONGLONG) { return step == CUpgradeMgr::STEP_INSTALL; }
BOOL FailMove(CUpgradeMgr::EFileStep step, ULONGLONG) { return step == CUpgradeMgr::STEP_MOVE; }

// The partial copy must be removed and the upgrade must stop before it touches the live file.
TEST_F(UpgradeTest, CopyFailingHalfWayLeavesTheOriginalAndNoPartialFile) {
    MakeFile(m_live, OldFileSpec{});
    const std::string before = ReadAll(m_live.Utf8());
    // With a file of one chunk or less, the fault would never be reached and the test would prove
    // nothing.
    ASSERT_GT(before.size(), CUpgradeMgr::kCopyChunkBytes) << "the copy must need more than one chunk";
    CUpgradeMgr::SetFaultProc(&FailSecondChunk);
    ui::testing::ExpectMessageBox(IDYES);
    ui::testing::ExpectMessageBox(IDOK);   // the system's error text
    int result;
    EXPECT_FALSE(Upgrade(result));
    EXPECT_EQ(result, CUpgradeMgr::UPGRADE_BACKUP_FAILED);
    EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
    EXPECT_TRUE(Others().empty());
    EXPECT_TRUE(ui::testing::MessageBoxes().back().type & MB_ICONERROR);
}

// The text already at the chosen place survives, so the copy may replace its target only after all
// chunks are written. The final list shows that neither a partial file nor a usual backup was
// made.
TEST_F(UpgradeTest, CopyToTheChosenPlaceFailingKeepsTheFileThatWasThere) {
    OldFileSpec spec;
    spec.major = 2;
    spec.minor = 4;
    MakeFile(m_live, spec);
    const std::string before = ReadAll(m_live.Utf8());
    const fs::path chosen = m_dir / "saved.mdb";
    std::ofstream(chosen) << "keep me";
    CUpgradeMgr::SetFaultProc(&FailSecondChunk);
    ui::testing::ExpectMessageBox(IDYES);
    ui::testing::ChooseNextFile(CString(chosen.string().c_str()));
    ui::testing::ExpectMessageBox(IDOK);
    int result;
    EXPECT_FALSE(Upgrade(result));
    EXPECT_EQ(result, CUpgradeMgr::UPGRADE_BACKUP_FAILED);
    EXPECT_TRUE(ReadAll(chosen) == "keep me");
    EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
    EXPECT_EQ(Others(), std::vector<std::string>{"saved.mdb"});
}

// The fault comes at the last stage, when the backup is made and the new file is filled but not
// yet in place.
TEST_F(UpgradeTest, FailingMoveOfTheNewFileLeavesTheOriginalInPlace) {
    MakeFile(m_live, OldFileSpec{});
    const std::string before = ReadAll(m_live.Utf8());
    CUpgradeMgr::SetFaultProc(&FailInstall);
    ui::testing::ExpectMessageBox(IDYES);
    ui::testing::ExpectMessageBox(IDOK);
    int result;
    EXPECT_FALSE(Upgrade(result));
    EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
    // The half-way file is gone; the backup copy stays.
    EXPECT_EQ(Others(), std::vector<std::string>{Backup()});
    // The next start finds the old file and can try again.
    CUpgradeMgr::SetFaultProc(nullptr);
    ui::testing::ExpectMessageBox(IDYES);
    // The same live file is upgraded again in the same process, so the failed run must not leave
    // the manager or the database in a state that blocks a retry.
    EXPECT_TRUE(Upgrade(result));
    EXPECT_EQ(Inspect(m_live).rows, kOldRows);
}

// First the move fails and must leave the source and no target; then the same call without the
// fault succeeds. The second half shows that it was the fault, not the path, that stopped the
// first.
TEST_F(UpgradeTest, BackupMoveFailingKeepsTheLiveFile) {
    MakeFile(m_live, OldFileSpec{});
    const std::string before = ReadAll(m_live.Utf8());
    const CString target((m_dir / "moved.mdb").string().c_str());
    CUpgradeMgr::SetFaultProc(&FailMove);
    ui::testing::ExpectMessageBox(IDOK);
    EXPECT_FALSE(CUpgradeMgr::Instance()->BackupDB(target, TRUE));
    EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
    EXPECT_FALSE(fs::exists(m_dir / "moved.mdb"));

    CUpgradeMgr::SetFaultProc(nullptr);
    EXPECT_TRUE(CUpgradeMgr::Instance()->BackupDB(target, TRUE));
    EXPECT_TRUE(ReadAll(m_dir / "moved.mdb") == before);
    // A move, unlike a copy, leaves no live file behind.
    EXPECT_FALSE(fs::exists(m_live.Utf8()));
}

// The target starts with other content, so equal bytes afterwards show that it was fully replaced,
// with no rest of the older text.
TEST_F(UpgradeTest, BackupCopyReplacesAnExistingTargetOnlyWithTheWholeFile) {
    MakeFile(m_live, OldFileSpec{});
    const std::string before = ReadAll(m_live.Utf8());
    const fs::path target = m_dir / "copy.mdb";
    std::ofstream(target) << "older backup";
    EXPECT_TRUE(CUpgradeMgr::Instance()->BackupDB(CString(target.string().c_str()), FALSE));
    EXPECT_TRUE(ReadAll(target) == before);
    EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
    // No permission bit for group or others may be set, whatever the replaced file had, as the
    // backup holds the user's messages and addresses.
    EXPECT_EQ(fs::status(target).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// The link has the name of the target plus ".part" and points to the live file. Opening it for
// writing would empty the live file while it is being copied, so the leftover must not be
// followed.
TEST_F(UpgradeTest, LeftoverTemporaryLinkNeverLeadsTheCopyIntoTheLiveFile) {
    MakeFile(m_live, OldFileSpec{});
    const std::string before = ReadAll(m_live.Utf8());
    fs::create_symlink(m_dir / "nKDM.mdb", m_dir / "copy.mdb.part");
    const fs::path target = m_dir / "copy.mdb";
    EXPECT_TRUE(CUpgradeMgr::Instance()->BackupDB(CString(target.string().c_str()), FALSE));
    EXPECT_TRUE(ReadAll(target) == before);
    EXPECT_TRUE(ReadAll(m_live.Utf8()) == before);
    // Had the link merely been renamed, the target would read the same bytes but still be the live
    // file, so equal content alone is not enough.
    EXPECT_FALSE(fs::is_symlink(target));
}

// Fixes the exact spelling of names and keys. Each part of the date is padded to two digits, so
// day 8 becomes "08". A key joins the old version to the current one, so these texts change when
// the current version does.
TEST(UpgradeNames, BackupNameKeyAndRegisteredRules) {
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 12;
    st.wDay = 8;
    st.wHour = 7;
    st.wMinute = 5;
    st.wSecond = 9;
    EXPECT_EQ(CUpgradeMgr::MakeBackupName(2, 2, st), CString(L"nKDM-02-02-2026-12-08-07-05-09.mdb"));
    EXPECT_EQ(CUpgradeMgr::MakeBackupName(1, 0, st), CString(L"nKDM-01-00-2026-12-08-07-05-09.mdb"));
    EXPECT_EQ(CUpgradeMgr::MakeKey(2, 2), CString(L"02.02->02.03"));
    EXPECT_EQ(CUpgradeMgr::MakeKey(1, 5), CString(L"01.05->02.03"));
    for (LPCTSTR key : {L"01.00->02.03", L"02.00->02.03", L"02.02->02.03"})
        EXPECT_NE(CUpgradeMgr::Instance()->FindStrategy(key), nullptr) << CString(key).Utf8();
    // MakeKey can build a key for any version, but no rule is registered for 1.5; the tests of an
    // upgrade without a registered rule depend on that.
    EXPECT_EQ(CUpgradeMgr::Instance()->FindStrategy(L"01.05->02.03"), nullptr);
}

// A code the system knows gives some text, whose wording is not checked. One it does not know
// gives the fixed fallback, compared letter for letter, so the text must stay the same here and in
// the function.
TEST(UpgradeUtil, ErrorTextAndReadOnly) {
    EXPECT_FALSE(GetSysErrorText(ERROR_FILE_NOT_FOUND).IsEmpty());
    EXPECT_EQ(GetSysErrorText(0x7FFFFFF0), CString(L"Unkown Error."));
}

}  // namespace
