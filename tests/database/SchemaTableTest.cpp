// The schema against its own table written out as test data (data/schema.txt): the program's
// schema rows, and the fields of a new database file as the engine reports them.
#include "DBTestUtil.h"

#include "database/DBDefine.h"
#include "database/DBSchema.h"

#include <dao/dao.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

// One field of one table, in the form both sides are brought to before comparing. The defaulted
// equality covers all six members, so comparing two vectors also checks row order.
struct FieldRow {
    std::string table, field;
    int type = 0;
    long size = 0, attributes = 0;
    std::string defaultValue;   // "" for none
    bool operator==(const FieldRow&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldRow. Without it a failed comparison would print raw bytes.
void PrintTo(const FieldRow& r, std::ostream* os) {
    *os << r.table << "." << r.field << " type " << r.type << " size " << r.size << " attr " << r.attributes
        << " default '" << r.defaultValue << "'";
}

// Reads one field per line as six words separated by blanks: "T f 3 4 1 -" gives table T, field f,
// type 3, size 4, attributes 1 and no default. It uses EXPECT because the ASSERT macros need a
// function that returns void.
std::vector<FieldRow> ReadSchemaText() {
    std::ifstream in(NKDM_SCHEMA_TEXT);
    EXPECT_TRUE(in.good()) << NKDM_SCHEMA_TEXT;
    std::vector<FieldRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        FieldRow r;
        words >> r.table >> r.field >> r.type >> r.size >> r.attributes >> r.defaultValue;
        // Reaching the end of the line after the last word does not set fail(); a missing word or
        // a non-numeric type, size or attribute does. That is why a field without a default needs
        // the "-" placeholder.
        EXPECT_FALSE(words.fail()) << "bad line: " << line;
        if (r.defaultValue == "-") r.defaultValue.clear();
        rows.push_back(r);
    }
    return rows;
}

// Compares each row only with the last name kept, so rows of A, A, B give A, B. The rows of a
// table must stand together, or its name appears twice.
std::vector<std::string> TablesInOrder(const std::vector<FieldRow>& rows) {
    std::vector<std::string> tables;
    for (const FieldRow& r : rows)
        if (tables.empty() || tables.back() != r.table) tables.push_back(r.table);
    return tables;
}

class SchemaTableTest : public DBTest {};

// In g_DBSchema the fields of each table are followed by an end row whose names are empty. The
// loop drops the end rows and compares the rest: 33 fields and 8 end rows make the 41 rows checked
// below.
TEST_F(SchemaTableTest, TheProgramsSchemaRowsAreTheTable) {
    const std::vector<FieldRow> want = ReadSchemaText();
    // Stops here when the text was not read in full, before a long list of differences hides the
    // cause.
    ASSERT_EQ(want.size(), 33u);
    std::vector<FieldRow> got;
    int endRows = 0;
    // Name of the table being read, empty between an end row and the next field. An empty value at
    // an end row therefore means two end rows in succession, or one at the very start.
    std::string table;
    for (int i = 0; i < DB_SCHEMA_ROWS; ++i) {
        const SDBFIELDENTRY& e = g_DBSchema[i];
        if (e.szTableName[0] == L'\0') {
            EXPECT_EQ(e.szFieldName[0], L'\0');
            EXPECT_FALSE(table.empty()) << "an end row without a table before it, at row " << i;
            table.clear();
            ++endRows;
            continue;
        }
        FieldRow r{CString(e.szTableName).Utf8(), CString(e.szFieldName).Utf8(), e.nType, e.lSize, e.lAttributes,
                   CString(e.szDefault).Utf8()};
        if (!table.empty()) {
            EXPECT_EQ(r.table, table) << "a table without its end row";
        }
        table = r.table;
        got.push_back(r);
    }
    EXPECT_EQ(endRows, 8);
    EXPECT_EQ(DB_SCHEMA_ROWS, 41);
    EXPECT_EQ(got, want);
}

TEST_F(SchemaTableTest, ANewFileHasExactlyTheFieldsOfTheTable) {
    const std::vector<FieldRow> want = ReadSchemaText();
    // Starting the facade creates the file. It is closed at once because the exclusive open below
    // fails while another connection holds the file.
    StartFacade()->CloseDB();

    CDaoDatabase db;
    // The flags ask for exclusive access and for a database that is not read-only.
    db.Open(CString(m_file.c_str()), TRUE, FALSE);
    std::set<std::string> tables;
    for (short i = 0; i < db.GetTableDefCount(); ++i) {
        CDaoTableDefInfo info;
        db.GetTableDefInfo(i, info);
        // The engine's own system tables carry attribute flags, so a value of 0 keeps the ordinary
        // local tables.
        if (info.m_lAttributes == 0) tables.insert(info.m_strName.Utf8());
    }
    const std::vector<std::string> ordered = TablesInOrder(want);
    // Compared as sets, because the order in which the engine lists tables does not matter here.
    EXPECT_EQ(tables, std::set<std::string>(ordered.begin(), ordered.end()));

    std::vector<FieldRow> got;
    // Walking the tables in the order of the text lines the two vectors up row by row, so the
    // order of fields within a table is checked too.
    for (const std::string& name : ordered) {
        CDaoTableDef td(&db);
        td.Open(CString(name.c_str()));
        for (short i = 0; i < td.GetFieldCount(); ++i) {
            CDaoFieldInfo f;
            td.GetFieldInfo(i, f);
            SCOPED_TRACE(name + "." + f.m_strName.Utf8());
            EXPECT_FALSE(f.m_bAllowZeroLength) << "zero-length values allowed";
            got.push_back({name, f.m_strName.Utf8(), f.m_nType, f.m_lSize, f.m_lAttributes, f.m_strDefaultValue.Utf8()});
        }
        td.Close();
    }
    // A text field of size 0 takes the engine's default size, 255.
    std::vector<FieldRow> stored = want;
    for (FieldRow& r : stored)
        if (r.type == dbText && r.size == 0) r.size = 255;
    EXPECT_EQ(got, stored);

    // The one version row: the current format.
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, L"SELECT * FROM DB_Version");
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetFieldValue(DB_FIELD_VERSION_HIGH).ToLong(), 2);
    EXPECT_EQ(rs.GetFieldValue(DB_FIELD_VERSION_LOW).ToLong(), 3);
    // Reaching the end after one step proves that there is a single version row.
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    // The recordset works through db, so it is closed first.
    rs.Close();
    db.Close();
}

}  // namespace
